/*
 * Times reads of the transaction store at 10,000 and 100,000 rows: the first read of a newly
 * opened store, a read after its caches are dropped, lists for single entities, and the startup
 * passes. The ledger files are shared between benchmarks, so the one that runs the startup passes
 * works on a copy. Opening and closing a store happen outside the timed part. Calling
 * invalidateCaches before a read is what makes the store fetch again; without it a repeated read
 * could be served from the cache.
 */
#include "core/SettingsStore.h"
#include "model/BankAccount.h"
#include "model/BankAccountEntity.h"
#include "model/FinancialEntity.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContext.h"
#include "model/TransactionEntity.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include "BenchLedger.h"
#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace {

using namespace benchledger;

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
        // Closed while the clock is stopped, and before the next iteration opens the same files.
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
        // Drops what the previous iteration cached, then loads the ledger untimed, so the loop
        // below measures the per-entity work alone.
        open.store->invalidateCaches();
        (void)open.store->transactions();
        state.ResumeTiming();
        for (const QUuid &entity : file.entities)
            benchmark::DoNotOptimize(open.store->transactions(std::optional<QUuid>(entity)).size());
    }
    // Counting entities as items makes the rate come out per entity.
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
        // Must stay alive until the second heap reading. Growth of 30,000,000 bytes over 100,000
        // rows would give 300 bytes per row; the last iteration's figure is the one reported.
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
        // QFile::copy refuses to overwrite an existing file, so the old copies go first. Starting
        // from a new copy also gives the duplicate pass the same rows to find in each iteration.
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
        // Released before the next iteration deletes and replaces the files under it.
        open.reset();
        state.ResumeTiming();
    }
    state.counters["duplicates_removed"] = double(removed);
    report(state);
}
BENCHMARK(BM_StartupPassesAndFirstRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

TILLWISE_QT_BENCHMARK_MAIN()
