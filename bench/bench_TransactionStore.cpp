#include "core/SettingsStore.h"
#include "model/BankAccount.h"
#include "model/BankAccountEntity.h"
#include "model/FinancialEntity.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContext.h"
#include "model/TransactionEntity.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include "BenchData.h"
#include "BenchMemory.h"
#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace {

// A ledger file of `rows` transactions over three entities with two accounts each, a
// few rows without account, old category texts and repeated ids for the start-up passes.
struct LedgerFile
{
    QTemporaryDir dir;
    QString storePath;
    QString settingsPath;
    QList<QUuid> entities;

    explicit LedgerFile(int rows)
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
        const QList<Transaction> values = benchdata::ledger(rows, 400);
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

LedgerFile &ledger(int rows)
{
    static std::map<int, std::unique_ptr<LedgerFile>> files;
    auto &file = files[rows];
    if (!file)
        file = std::make_unique<LedgerFile>(rows);
    return *file;
}

// A store over a file of its own (a copy, so writes leave the shared ledger alone).
struct OpenStore
{
    std::shared_ptr<ModelContainer> container;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<TransactionStore> store;

    OpenStore(const QString &storePath, const QString &settingsPath)
    {
        auto created = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(storePath));
        if (!created)
            qFatal("bench store not opened");
        container = created.value();
        settings = std::make_unique<SettingsStore>(settingsPath);
        store = std::make_unique<TransactionStore>(container->mainContext(), *settings);
    }
    ~OpenStore()
    {
        store.reset();
        settings.reset();
        container.reset();
    }
};

void report(benchmark::State &state)
{
    state.counters["peak_rss_MB"] = benchmemory::peakRssMB();
}

// A new process opening the file: nothing of the ledger is in memory yet.
void BM_ColdFirstRead(benchmark::State &state)
{
    LedgerFile &file = ledger(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenStore>(file.storePath, file.settingsPath);
        state.ResumeTiming();
        benchmark::DoNotOptimize(open->store->transactions().size());
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
    report(state);
}
BENCHMARK(BM_ColdFirstRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a view pays after any write: the ledger fetched and converted again.
void BM_FirstReadAfterInvalidation(benchmark::State &state)
{
    LedgerFile &file = ledger(int(state.range(0)));
    OpenStore open(file.storePath, file.settingsPath);
    (void)open.store->transactions();
    for (auto _ : state) {
        open.store->invalidateCaches();
        benchmark::DoNotOptimize(open.store->transactions().size());
    }
    report(state);
}
BENCHMARK(BM_FirstReadAfterInvalidation)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// One entity's list once the whole ledger is cached (time per entity).
void BM_EntityListFromCachedLedger(benchmark::State &state)
{
    LedgerFile &file = ledger(int(state.range(0)));
    OpenStore open(file.storePath, file.settingsPath);
    for (auto _ : state) {
        state.PauseTiming();
        open.store->invalidateCaches();
        (void)open.store->transactions();
        state.ResumeTiming();
        for (const QUuid &entity : file.entities)
            benchmark::DoNotOptimize(open.store->transactions(std::optional<QUuid>(entity)).size());
    }
    state.SetItemsProcessed(state.iterations() * file.entities.size());
    report(state);
}
BENCHMARK(BM_EntityListFromCachedLedger)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Heap kept by one cached snapshot of the ledger, per row.
void BM_SnapshotMemory(benchmark::State &state)
{
    LedgerFile &file = ledger(int(state.range(0)));
    OpenStore open(file.storePath, file.settingsPath);
    double bytesPerRow = 0;
    for (auto _ : state) {
        open.store->invalidateCaches();
        const std::size_t before = benchmemory::heapInUse();
        const QList<Transaction> snapshot = open.store->transactions();
        const std::size_t after = benchmemory::heapInUse();
        bytesPerRow = double(after - before) / double(snapshot.size());
    }
    state.counters["snapshot_bytes_per_row"] = bytesPerRow;
    report(state);
}
BENCHMARK(BM_SnapshotMemory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The window's start: both passes, then the first read, on a copy of the file.
void BM_StartupPassesAndFirstRead(benchmark::State &state)
{
    LedgerFile &file = ledger(int(state.range(0)));
    QTemporaryDir dir;
    const QString copyPath = dir.filePath(QStringLiteral("copy.store"));
    const QString settingsPath = dir.filePath(QStringLiteral("settings.json"));
    qint64 removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copyPath);
        QFile::remove(settingsPath);
        QFile::copy(file.storePath, copyPath);
        QFile::copy(file.settingsPath, settingsPath);
        auto open = std::make_unique<OpenStore>(copyPath, settingsPath);
        state.ResumeTiming();
        open->store->migrateOldCategories();
        removed = open->store->removeDuplicateTransactions();
        benchmark::DoNotOptimize(open->store->transactions().size());
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
    state.counters["duplicates_removed"] = double(removed);
    report(state);
}
BENCHMARK(BM_StartupPassesAndFirstRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

TILLWISE_QT_BENCHMARK_MAIN()
