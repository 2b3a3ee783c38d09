/*
 * Builds lists of made-up transactions in three shapes: ledger() draws from a fixed set of names,
 * variedLedger() takes its texts from variedtext::Lines, and categorisedLedger() extends a
 * ledger() with categories and regular series. The random generators start from fixed seeds, while
 * the transaction ids are created anew on each call. The lists are not sorted by date.
 */
#pragma once

#include "core/CalendarDates.h"
#include "model/Transaction.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QTimeZone>

#include "devtools/VariedStatementText.h"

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
        // There are 20 shops and four forms, so a shop keeps one form and the number tells its
        // names apart: i = 0 and i = 20 give the same shop, ending in 1000 and 1020.
        const QString shop = QString::fromUtf8(shops[i % std::size(shops)]);
        switch (i % 4) {
        case 0: result.append(QStringLiteral("%1 %2").arg(shop).arg(1000 + i)); break;
        case 1: result.append(QStringLiteral("%1 REF %2").arg(shop).arg(i)); break;
        // The remainder keeps the ending at four digits; from i = 9000 on, the endings start over.
        case 2: result.append(QStringLiteral("%1 123456******%2").arg(shop).arg(1000 + i % 9000)); break;
        default: result.append(QStringLiteral("%1 NR%2 BRUSSEL").arg(shop).arg(i)); break;
        }
    }
    return result;
}

inline QList<Transaction> ledger(int count, int distinctCounterparties, int months = 12)
{
    // At least one name is needed as soon as `count` is above 0, since each line picks one.
    const QList<QString> names = counterparties(distinctCounterparties);
    // Every draw below advances this one generator, so adding, removing or reordering a draw
    // changes all the data after it.
    QRandomGenerator random(20250314);
    const QTimeZone zone("Europe/Brussels");
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), zone);
    // Measured between two calendar dates: 12 months from January 2024 are 366 days, or 31,622,400
    // seconds.
    const qint64 span = start.secsTo(QDateTime(QDate(2024, 1, 1).addMonths(months), QTime(0, 0), zone));
    QList<Transaction> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString &name = names[random.bounded(names.size())];
        // The upper bound is excluded: 1 to 24999 cents, so 0.01 to 249.99. About one line in ten
        // is income; the others are negative.
        const int cents = int(random.bounded(1, 25000));
        const bool income = random.bounded(10) == 0;
        const Decimal amount = Decimal::fromParts(income ? cents : -cents, -2);
        // The running number makes each description unique within the list, even where
        // counterparties repeat.
        const QString description = QStringLiteral("Betaling Bancontact %1 %2 om 14.31 uur met KBC-debetkaart 6703 XXXX XXXX X452")
                                        .arg(name).arg(100000 + i);
        const std::optional<QString> counterparty = name;
        result.append(Transaction(QUuid::createUuid(), start.addSecs(random.bounded(span)), description, amount,
                                  QStringLiteral("EUR"), counterparty, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, false, BankSource::kbc, start));
    }
    return result;
}

// `count` lines over `months` months as real statements give them: nearly every
// counterparty its own (card payments at branches, transfers with people and companies),
// a few creditors' series among them; amounts spread from a coffee to a month's rent.
inline QList<Transaction> variedLedger(int count, int months = 12)
{
    variedtext::Lines lines(20250314);
    const QTimeZone zone("Europe/Brussels");
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), zone);
    const qint64 span = start.secsTo(QDateTime(QDate(2024, 1, 1).addMonths(months), QTime(0, 0), zone));
    QList<Transaction> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The last second drawn is span - 1, because `span` itself already belongs to the month
        // after the period.
        const QDateTime date = start.addSecs(lines.between(0, span - 1));
        const variedtext::Line line = lines.any(date.date());
        // Mostly small sums, now and then a large one.
        const qint64 scale = lines.between(0, 9) == 0 ? 200000 : 9000;
        // Cents again: from 0.50 up to 90.00, or up to 2000.00 when the scale is the large one.
        const qint64 cents = lines.between(50, scale);
        const bool income = lines.between(0, 9) == 0;
        result.append(Transaction(QUuid::createUuid(), date, line.description,
                                  Decimal::fromParts(income ? cents : -cents, -2), QStringLiteral("EUR"),
                                  line.counterparty, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                                  BankSource::kbc, start));
    }
    return result;
}

// A year of `count` lines, six in seven categorised, with 30 monthly and 10 weekly
// subscription series (12 and 50 payments) among them.
inline QList<Transaction> categorisedLedger(int count)
{
    const QTimeZone zone("Europe/Brussels");
    QList<Transaction> lines = ledger(count, 2000);
    const QList<TransactionCategory> &categories = allCases<TransactionCategory>();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Indexes 0, 7, 14 and so on stay without a category; the others go through the categories
        // in turn by index.
        if (i % 7 != 0)
            lines[i].setCategory(categories[i % categories.size()]);
    }
    // These payments come on top of `count`: 30 times 12 plus 10 times 50 adds 860 lines, so a
    // count of 1000 returns 1860.
    const auto series = [&](const QString &name, const QDateTime &first, CalendarDates::Component unit, int steps,
                            qint64 cents) {
        for (int s = 0; s < steps; ++s) {
            // Each date is counted from the first payment, not from the previous one, so an
            // adjusted date could not shift those after it.
            const QDateTime date = *CalendarDates::adding(first, unit, s, zone);
            lines.append(Transaction(QUuid::createUuid(), date, QStringLiteral("Domiciliering %1").arg(name),
                                     Decimal::fromParts(-cents, -2), QStringLiteral("EUR"), name, std::nullopt,
                                     TransactionCategory::subscriptions, std::nullopt, std::nullopt, false,
                                     BankSource::kbc, date));
        }
    };
    // The first payments fall on days 1 to 28, which every month has; m = 28 is back on day 1.
    // Amounts run from 4.99 to 33.99.
    for (int m = 0; m < 30; ++m)
        series(QStringLiteral("ABONNEMENT %1").arg(m), QDateTime(QDate(2024, 1, 1 + m % 28), QTime(9, 0), zone),
               CalendarDates::Component::month, 12, 499 + 100 * m);
    // The last payment comes 49 weeks after the first, so even the series starting on 10 January
    // ends on 18 December. Amounts run from 3.50 to 4.40.
    for (int w = 0; w < 10; ++w)
        series(QStringLiteral("WEEKBLAD %1").arg(w), QDateTime(QDate(2024, 1, 1 + w), QTime(7, 30), zone),
               CalendarDates::Component::weekOfYear, 50, 350 + 10 * w);
    return lines;
}

} // namespace benchdata
