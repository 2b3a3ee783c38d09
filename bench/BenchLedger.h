#pragma once

#include "core/SettingsStore.h"
#include "model/BankAccount.h"
#include "model/BankAccountEntity.h"
#include "model/FinancialEntity.h"
#include "model/ModelContainerFactory.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include "BenchData.h"
#include "BenchMemory.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <utility>

// On-disk ledgers for the store benchmarks, built once per size and process.
namespace benchledger {

// A ledger file of `rows` transactions over three entities with two accounts each, a
// few rows without account, old category texts and repeated ids for the start-up passes;
// `varied`: with the counterparties and descriptions of real statements
// (benchdata::variedLedger) instead of 400 counterparties.
struct LedgerFile
{
    QTemporaryDir dir;
    QString storePath;
    QString settingsPath;
    QList<QUuid> entities;

    explicit LedgerFile(int rows, bool varied = false)
    {
        storePath = dir.filePath(QStringLiteral("ledger.store"));
        settingsPath = dir.filePath(QStringLiteral("settings.json"));
        auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(storePath));
        ModelContext &context = container.value()->mainContext();
        SettingsStore settings(settingsPath);
        FinancialEntityStore entityStore(context, settings);
        QList<QUuid> accounts;
        for (int e = 0; e < 3; ++e) {
            auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Entity %1").arg(e),
                                                            EntityKind::personal, QStringLiteral("BE"),
                                                            QStringLiteral("EUR"), std::nullopt,
                                                            QStringLiteral("blue"), e);
            (void)entityStore.create(entity);
            entities.append(entity->id());
            for (int a = 0; a < 2; ++a) {
                BankAccount account(QStringLiteral("Account %1.%2").arg(e).arg(a), BankSource::kbc, std::nullopt,
                                    std::nullopt, AccountType::current, QStringLiteral("building.columns"),
                                    QStringLiteral("#336699"), false, Decimal(0), std::nullopt, entity->id());
                context.insert(std::make_shared<BankAccountEntity>(account));
                accounts.append(account.id());
            }
        }
        entityStore.setDefaultEntityId(entities.first());
        const QList<Transaction> values = varied ? benchdata::variedLedger(rows) : benchdata::ledger(rows, 400);
        for (int i = 0; i < values.size(); ++i) {
            Transaction value = values[i];
            if (i % 50 != 0)
                value.setAccountId(accounts[i % accounts.size()]);
            value.setCategory(TransactionCategory::groceries);
            auto row = std::make_shared<TransactionEntity>(value);
            if (i % 100 == 1)
                row->setCategoryRawValue(QStringLiteral("income"));
            context.insert(row);
            // One row in a thousand is stored twice, the copy modified later.
            if (i % 1000 == 2) {
                auto copy = std::make_shared<TransactionEntity>(value);
                copy->setModifiedAt(row->modifiedAt().addSecs(60));
                context.insert(copy);
            }
        }
        if (!context.save())
            qFatal("bench ledger not saved");
    }
};

inline LedgerFile &ledger(int rows, bool varied = false)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<LedgerFile>> files;
    auto &file = files[{rows, varied}];
    if (!file)
        file = std::make_unique<LedgerFile>(rows, varied);
    return *file;
}

// A ledger's store and settings copied into `dir`, so that writes and fresh opens leave
// the shared files alone.
struct CopiedFiles
{
    QString store;
    QString settings;
};

inline CopiedFiles copyInto(const LedgerFile &file, const QTemporaryDir &dir)
{
    CopiedFiles copied{dir.filePath(QStringLiteral("ledger.store")), dir.filePath(QStringLiteral("settings.json"))};
    if (!QFile::copy(file.storePath, copied.store) || !QFile::copy(file.settingsPath, copied.settings))
        qFatal("bench ledger not copied");
    return copied;
}

// A store over a file of its own (a copy, so writes leave the shared ledger alone).
struct OpenStore
{
    std::shared_ptr<ModelContainer> container;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<TransactionStore> store;

    // With `classifier` in the cascade's model step (none: no model), as the window's store has one.
    OpenStore(const QString &storePath, const QString &settingsPath,
              std::shared_ptr<TransactionClassifying> classifier = nullptr)
    {
        auto created = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(storePath));
        if (!created)
            qFatal("bench store not opened");
        container = created.value();
        settings = std::make_unique<SettingsStore>(settingsPath);
        TransactionStore::Services services;
        services.classifier = std::move(classifier);
        store = std::make_unique<TransactionStore>(container->mainContext(), *settings, std::move(services));
    }
    ~OpenStore()
    {
        store.reset();
        settings.reset();
        container.reset();
    }
};

inline void report(benchmark::State &state)
{
    state.counters["peak_rss_MB"] = benchmemory::peakRssMB();
}

}  // namespace benchledger
