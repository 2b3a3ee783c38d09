#pragma once

#include "LedgerViewTesting.h"

#include "core/Decimal.h"
#include "model/TransactionEntity.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QTest>
#include <QThreadPool>

#include <optional>

namespace sectiontesting {

// Until the section's newest computation has delivered and every pool task has ended
// (so that a superseded one has had its chance to deliver too); false after 20 s.
template<typename View>
bool settle(View &view)
{
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone(5);
        QCoreApplication::processEvents();
    } while ((view.isComputing() || QThreadPool::globalInstance()->activeThreadCount() > 0) && waited.elapsed() < 20000);
    QCoreApplication::processEvents();
    return !view.isComputing();
}

struct Row
{
    QDateTime date;
    Decimal amount;
    QString counterparty;
    std::optional<QString> category{};
    std::optional<QUuid> account = std::nullopt;
};

// Stores the rows in one save.
inline void addRows(LedgerViewFixture &fixture, const QList<Row> &rows)
{
    for (const Row &spec : rows) {
        auto row = std::make_shared<TransactionEntity>();
        row->setDate(spec.date);
        row->setAmount(spec.amount);
        const QString description = spec.counterparty + QStringLiteral(" ") + spec.date.toString(Qt::ISODate);
        row->setTransactionDescription(description);
        row->setCounterparty(spec.counterparty);
        row->setCurrency(QStringLiteral("EUR"));
        row->setAccountId(spec.account);
        row->setCategoryRawValue(spec.category);
        row->setSignature(TransactionEntity::makeSignature(spec.date, spec.amount, description));
        fixture.context().insert(row);
    }
    if (!fixture.context().save().ok())
        qWarning("fixture rows not saved");
    fixture.store->invalidateCaches();
}

// `count` charges (or incomes) of `amount` on `day` of each month from `first` on.
inline QList<Row> monthly(const QString &counterparty, const char *amount, const char *category, QDate first, int count,
                          std::optional<QUuid> account = std::nullopt)
{
    QList<Row> rows;
    for (int i = 0; i < count; ++i) {
        rows.append({QDateTime(first.addMonths(i), QTime(12, 0)), *Decimal::parse(QString::fromLatin1(amount)),
                     counterparty, QString::fromLatin1(category), account});
    }
    return rows;
}

// A large ledger of everyday spending, for computations that take a while.
inline QList<Row> bulk(int count, QDate last, std::optional<QUuid> account = std::nullopt)
{
    static const char *const shops[] = {"Colruyt", "Delhaize", "Aldi", "Carrefour", "Lidl", "Bakkerij", "Apotheek"};
    QList<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        rows.append({QDateTime(last.addDays(-(i % 700)), QTime(9 + i % 10, 0)),
                     Decimal::fromParts(-(1000 + (i * 37) % 9000), -2), QString::fromLatin1(shops[i % 7]) + QString::number(i % 50),
                     QStringLiteral("groceries"), account});
    }
    return rows;
}

} // namespace sectiontesting
