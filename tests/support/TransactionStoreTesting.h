#pragma once

#include "core/Decimal.h"
#include "model/BankAccount.h"
#include "model/TransactionEntity.h"
#include "stores/BankAccountStore.h"
#include "backend/ContributionSubmitting.h"
#include "stores/FinancialEntityStore.h"
#include "stores/ReviewGate.h"
#include "stores/TransactionStore.h"
#include "stores/WidgetFeed.h"

#include "StoreTesting.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QUuid>

#include <memory>
#include <optional>

// Keeps every ledger the widget feed was given, with when it came.
class RecordingWidgetFeed final : public WidgetFeed
{
public:
    void update(const QList<Transaction> &transactions) override
    {
        updates.append(transactions);
        elapsedMs.append(clock.isValid() ? clock.elapsed() : -1);
    }
    QList<QList<Transaction>> updates;
    QList<qint64> elapsedMs;
    QElapsedTimer clock;  // started by the test
};

// A contribution service with a chosen signed-in user that keeps what it was sent.
class FakeContributionService final : public ContributionSubmitting
{
public:
    void currentUserId(std::function<void(std::optional<QUuid>)> answer) override
    {
        ++lookups;
        answer(userId);
    }
    void submit(const Contribution &contribution) override { submitted.append(contribution); }

    std::optional<QUuid> userId;
    QList<Contribution> submitted;
    int lookups = 0;
};

// Keeps the ledger sizes it was asked with.
class RecordingReviewGate final : public ReviewGate
{
public:
    void requestReviewIfAppropriate(qint64 transactionCount) override { requests.append(transactionCount); }
    QList<qint64> requests;
};

// A transaction store on a temporary on-disk store and settings file, with recording
// fakes for its services.
class TransactionStoreFixture : public StoreFixture
{
public:
    TransactionStoreFixture()
        : feed(std::make_shared<RecordingWidgetFeed>()),
          contributions(std::make_shared<FakeContributionService>()),
          reviewGate(std::make_shared<RecordingReviewGate>())
    {
        if (isValid())
            makeStore();
    }

    // A new store over the same files (the old one is dropped first), with the classifier
    // given (none: no model) and the ledger read ahead (none: it reads it).
    void makeStore(std::shared_ptr<TransactionClassifying> classifier = nullptr,
                   std::shared_ptr<TransactionStore::ReadAhead> readAhead = nullptr)
    {
        store.reset();
        TransactionStore::Services services;
        services.classifier = std::move(classifier);
        services.readAhead = std::move(readAhead);
        services.widgetFeed = feed;
        services.contributions = contributions;
        services.reviewGate = reviewGate;
        store = std::make_unique<TransactionStore>(context(), settings(), services);
    }

    // Stores a row through the store's context (and saves it).
    std::shared_ptr<TransactionEntity> addRow(const QDateTime &date, const Decimal &amount,
                                              const QString &description = QStringLiteral("row"),
                                              std::optional<QUuid> accountId = std::nullopt,
                                              std::optional<QString> category = std::nullopt)
    {
        auto row = std::make_shared<TransactionEntity>();
        row->setDate(date);
        row->setAmount(amount);
        row->setTransactionDescription(description);
        row->setCurrency(QStringLiteral("EUR"));
        row->setAccountId(accountId);
        row->setCategoryRawValue(std::move(category));
        row->setSignature(TransactionEntity::makeSignature(date, amount, description));
        context().insert(row);
        if (!context().save().ok())
            qWarning("fixture row not saved");
        return row;
    }

    // A stored entity (made default when asked).
    QUuid addEntity(const QString &name, bool makeDefault = false)
    {
        auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), name, EntityKind::personal,
                                                        QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                        QStringLiteral("blue"), 0);
        if (!store->financialEntityStore().create(entity).ok())
            qWarning("fixture entity not saved");
        if (makeDefault)
            store->financialEntityStore().setDefaultEntityId(entity->id());
        return entity->id();
    }

    // A stored bank account of an entity (none: without entity).
    QUuid addAccount(const QString &name, std::optional<QUuid> entityId,
                     AccountType type = AccountType::notSet)
    {
        BankAccount account(name, BankSource::kbc, std::nullopt, std::nullopt, type,
                            QStringLiteral("building.columns"), QStringLiteral("#336699"), false, Decimal(0),
                            std::nullopt, entityId);
        if (!store->bankAccountStore().upsert(account).ok())
            qWarning("fixture account not saved");
        return account.id();
    }

    std::shared_ptr<RecordingWidgetFeed> feed;
    std::shared_ptr<FakeContributionService> contributions;
    std::shared_ptr<RecordingReviewGate> reviewGate;
    std::unique_ptr<TransactionStore> store;
};

inline QList<QUuid> idsOf(const QList<Transaction> &transactions)
{
    QList<QUuid> ids;
    for (const Transaction &transaction : transactions)
        ids.append(transaction.id());
    return ids;
}
