#pragma once

#include "core/Decimal.h"
#include "model/TransactionEntity.h"
#include "scope/MacScope.h"
#include "scope/WindowSelection.h"

#include "TransactionStoreTesting.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <memory>
#include <optional>

// A seeded on-disk ledger for the transaction views: a store, a scope on March 2025 and
// a selection. Rows of March and February 2025, newest first in the store.
class LedgerViewFixture : public TransactionStoreFixture
{
public:
    struct Seed
    {
        QDateTime date;
        const char *amount;
        const char *counterparty;
        const char *description;
        std::optional<QString> category;
        const char *currency = "EUR";
        std::optional<QUuid> accountId = std::nullopt;
    };

    LedgerViewFixture()
        : scope(QDateTime(QDate(2025, 3, 15), QTime(12, 0)), settings(), QStringList())
    {
    }

    static QDateTime day(int month, int day, int hour = 12) { return QDateTime(QDate(2025, month, day), QTime(hour, 0)); }

    // The standard rows; ids by counterparty in `ids`.
    void seed()
    {
        const QString deletedCustom = QStringLiteral("custom:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QList<Seed> rows = {
            {day(3, 2), "-50.00", "Colruyt", "COLRUYT 123", QStringLiteral("groceries")},
            {day(3, 5), "-5.00", "colruyt", "colruyt small", QStringLiteral("groceries")},
            {day(3, 10), "0", "eToro", "zero", std::nullopt},
            {day(3, 12), "1500", "Employer", "SALARY MARCH", QStringLiteral("salary")},
            {day(3, 20), "-12.50", "Café Central", "Coffee", QStringLiteral("restaurants")},
            {day(3, 15), "-50.00", "Zeta", "zeta", deletedCustom},
            {day(2, 14), "-30.00", "Cafe Luxembourg", "CAFE LUX", QStringLiteral("groceries")},
            {day(2, 1), "-50.00", "Alpha", "alpha", QStringLiteral("community:xyz")},
        };
        for (const Seed &seed : rows)
            add(seed);
    }

    QUuid add(const Seed &seed)
    {
        auto row = std::make_shared<TransactionEntity>();
        row->setDate(seed.date);
        row->setAmount(*Decimal::parse(QString::fromUtf8(seed.amount)));
        row->setTransactionDescription(QString::fromUtf8(seed.description));
        row->setCounterparty(QString::fromUtf8(seed.counterparty));
        row->setCurrency(QString::fromLatin1(seed.currency));
        row->setCategoryRawValue(seed.category);
        row->setAccountId(seed.accountId);
        row->setSignature(TransactionEntity::makeSignature(row->date(), row->amount(), row->transactionDescription()));
        context().insert(row);
        if (!context().save().ok())
            qWarning("fixture row not saved");
        ids.insert(QString::fromUtf8(seed.counterparty), row->id());
        store->invalidateCaches();
        return row->id();
    }

    MacScope scope;
    WindowSelection selection;
    QHash<QString, QUuid> ids;
};
