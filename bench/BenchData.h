#pragma once

#include "model/Transaction.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QTimeZone>

// Synthetic ledgers shaped like Belgian statements, the same on every run.
namespace benchdata {

inline QList<QString> counterparties(int distinct)
{
    static const char *const shops[] = {
        "COLRUYT HALLE", "OK COLRUYT", "DELHAIZE GENT", "PROXY HALLE", "LIDL", "ALDI MARKT",
        "CARREFOUR MARKET", "BAKKERIJ JANSSENS", "GARAGE PEETERS", "APOTHEEK DE LINDE",
        "CAFÉ DU PARC", "BRASSERIE L'ÉTOILE", "ÉCOLE SAINT-JEAN", "BOEKHANDEL MARKT",
        "SPAR MERKSEM", "MEGA SA", "TRANSACTION FEE", "SNCB", "DE LIJN", "PROXIMUS",
    };
    QList<QString> result;
    result.reserve(distinct);
    for (int i = 0; i < distinct; ++i) {
        const QString shop = QString::fromUtf8(shops[i % std::size(shops)]);
        switch (i % 4) {
        case 0: result.append(QStringLiteral("%1 %2").arg(shop).arg(1000 + i)); break;
        case 1: result.append(QStringLiteral("%1 REF %2").arg(shop).arg(i)); break;
        case 2: result.append(QStringLiteral("%1 123456******%2").arg(shop).arg(1000 + i % 9000)); break;
        default: result.append(QStringLiteral("%1 NR%2 BRUSSEL").arg(shop).arg(i)); break;
        }
    }
    return result;
}

inline QList<Transaction> ledger(int count, int distinctCounterparties, int months = 12)
{
    const QList<QString> names = counterparties(distinctCounterparties);
    QRandomGenerator random(20250314);
    const QTimeZone zone("Europe/Brussels");
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), zone);
    const qint64 span = start.secsTo(QDateTime(QDate(2024, 1, 1).addMonths(months), QTime(0, 0), zone));
    QList<Transaction> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString &name = names[random.bounded(names.size())];
        const int cents = int(random.bounded(1, 25000));
        const bool income = random.bounded(10) == 0;
        const Decimal amount = Decimal::fromParts(income ? cents : -cents, -2);
        const QString description = QStringLiteral("Betaling Bancontact %1 %2 om 14.31 uur met KBC-debetkaart 6703 XXXX XXXX X452")
                                        .arg(name).arg(100000 + i);
        const std::optional<QString> counterparty = name;
        result.append(Transaction(QUuid::createUuid(), start.addSecs(random.bounded(span)), description, amount,
                                  QStringLiteral("EUR"), counterparty, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, false, BankSource::kbc, start));
    }
    return result;
}

} // namespace benchdata
