/*
 * Times store operations on a ledger: bulk and single corrections, additions, deletions, a full
 * erase, the search for similar rows, the counterpart suggestion and a month's income. Benchmarks
 * that write work on their own copy through CopiedStore, while the others open the shared ledger's
 * files directly. Where two variants differ only in the state of the cache, thin BM_ functions
 * pass a flag to one common helper.
 */
#include "categorization/LearnedRulesService.h"
#include "model/LearnedCategoryRule.h"
#include "stores/InterEntityTransferService.h"

#include "BenchLedger.h"
#include "BenchMemory.h"
#include "QtBenchmarkMain.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

using namespace benchledger;

// A store over a fresh copy of the shared ledger, for operations that write.
struct CopiedStore
{
    // Declared before `open` so that it is destroyed after it: the store is closed before its
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<OpenStore> open;
    explicit CopiedStore(LedgerFile &file)
    {
        const CopiedFiles copied = copyInto(file, dir);
        open = std::make_unique<OpenStore>(copied.store, copied.settings);
    }
};

// The correction changes the rows it touches, so each iteration starts from a new copy, made while
// the timer is paused.
void BM_BulkCorrection1000WithRules(benchmark::State &state)
{
    LedgerFile &file = ledger(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        CopiedStore copy(file);
        const QList<Transaction> all = copy.open->store->transactions();
        QSet<QUuid> ids;
        // Spreads the ids evenly over the ledger: 10000 rows give a stride of 10 and the rows 0,
        // 10, ... 9990. Below 1000 rows the stride would be 0 and the set would hold a single id.
        for (qsizetype i = 0; i < 1000 && i < all.size(); ++i)
            ids.insert(all[i * (all.size() / 1000)].id());
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            copy.open->store->updateCategory(ids, TransactionCategory::restaurants, std::nullopt).ok());
        state.PauseTiming();
        // Closes the store while the timer is paused; left to the destructor, this would run after
        // timing has resumed.
        copy.open.reset();
        state.ResumeTiming();
    }
    report(state);
}
BENCHMARK(BM_BulkCorrection1000WithRules)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Without the ledger cache (right after an invalidation) the rows are fetched.
void findSimilarUncorrected(benchmark::State &state, bool ledgerCached)
{
    LedgerFile &file = ledger(int(state.range(0)));
    OpenStore open(file.storePath, file.settingsPath);
    // This read also fills the ledger cache, on which the cached variant relies.
    const Transaction first = open.store->transactions().first();
    const QString key = LearnedCategoryRule::merchantKey(first.counterparty(), first.description());
    for (auto _ : state) {
        // Repeated before each call, because the previous one may have filled the cache again;
        // paused, so that only the fetch and the search are timed.
        if (!ledgerCached) {
            state.PauseTiming();
            open.store->invalidateCaches();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(
            open.store->findSimilarUncorrected(key, first.id(), QStringLiteral("restaurants"), std::nullopt).size());
    }
    report(state);
}
void BM_FindSimilarUncorrected(benchmark::State &state)
{
    findSimilarUncorrected(state, true);
}
void BM_FindSimilarUncorrectedFetched(benchmark::State &state)
{
    findSimilarUncorrected(state, false);
}
BENCHMARK(BM_FindSimilarUncorrected)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindSimilarUncorrectedFetched)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SuggestCounterpart(benchmark::State &state)
{
    LedgerFile &file = ledger(int(state.range(0)));
    OpenStore open(file.storePath, file.settingsPath);
    const Transaction first = open.store->transactions().first();
    // Only whether a suggestion came back is consumed, so finding none is a valid outcome here.
    for (auto _ : state)
        benchmark::DoNotOptimize(InterEntityTransferService::suggestCounterpart(first, *open.store).has_value());
    report(state);
}
BENCHMARK(BM_SuggestCounterpart)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// With the ledger read first, as in the window: the context then holds every row's record.
void eraseAllKinds(benchmark::State &state, bool ledgerRead)
{
    LedgerFile &file = ledger(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        CopiedStore copy(file);
        // The list itself is dropped; the read matters for the records it leaves in the context,
        // and it stays untimed.
        if (ledgerRead)
            (void)copy.open->store->transactions();
        state.ResumeTiming();
        benchmark::DoNotOptimize(copy.open->store->eraseAllUserData().ok());
        state.PauseTiming();
        copy.open.reset();
        state.ResumeTiming();
    }
    report(state);
}
void BM_EraseAllKinds(benchmark::State &state)
{
    eraseAllKinds(state, false);
}
void BM_EraseAllKindsAfterLedgerRead(benchmark::State &state)
{
    eraseAllKinds(state, true);
}
BENCHMARK(BM_EraseAllKindsAfterLedgerRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EraseAllKinds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A change made through the store, then the next read of the ledger, as a section does
// after the refresh; a view keeps the previous list meanwhile. Kind 0: a correction of
// one row, 1: a row added, 2: a row deleted. `reread`: the ledger dropped and read whole
// again after the change, as every save did before the cache was patched.
void changeThenRead(benchmark::State &state, bool reread)
{
    LedgerFile &file = ledger(int(state.range(0)));
    const int kind = int(state.range(1));
    CopiedStore copy(file);
    TransactionStore &store = *copy.open->store;
    // Plays the part of the view: it holds the old list across the change, so the memory of both
    // lists can show up in `extraKB`.
    QList<Transaction> kept = store.transactions();
    qsizetype next = 0;
    // Hands free heap pages back to the system first; otherwise memory left over from opening the
    // copy would raise the baseline and hide later growth.
    malloc_trim(0);
    const double before = benchmemory::statusKilobytes("VmRSS:");
    // Must follow the baseline and precede the loop, so that the peak read at the end covers the
    // iterations alone.
    benchmemory::resetPeak();
    QElapsedTimer clock;
    qint64 changeNs = 0;
    for (auto _ : state) {
        // Jumps through the list instead of walking it: with 10000 rows the corrections hit 0,
        // 7919, 5838, 3757. The reference points into `kept`, so it may be used only until `kept`
        // is assigned again below.
        const Transaction &row = kept.at((next++ * 7919) % kept.size());
        bool ok = false;
        clock.start();
        if (kind == 0) {
            // `next` has already been incremented, so the first iteration sets restaurants, the
            // second groceries, and so on in turn.
            ok = store.updateCategory(row.id(), next % 2 ? TransactionCategory::restaurants : TransactionCategory::groceries,
                                      std::nullopt)
                     .ok();
        } else if (kind == 1) {
            ok = store.addTransaction(Decimal(-3), QStringLiteral("bench row"), row.date(), std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt);
        } else {
            ok = store.delete_({row.id()}).ok();
        }
        // Inside the clock's span, so `change_ms` includes dropping the cache, but not the reading
        // that follows.
        if (reread)
            store.invalidateCaches();
        changeNs += clock.nsecsElapsed();
        kept = store.transactions();
        benchmark::DoNotOptimize(ok);
    }
    // Peak resident memory during the loop above the baseline, held at 0 if the peak came out
    // lower.
    state.counters["extraKB"] = std::max(0.0, benchmemory::statusKilobytes("VmHWM:") - before);
    // The change alone (with the patch of the ledger), the rest is the next read.
    state.counters["change_ms"] = double(changeNs) / 1e6 / double(std::max<qint64>(1, state.iterations()));
    report(state);
}
void BM_ChangeThenRead(benchmark::State &state)
{
    changeThenRead(state, false);
}
void BM_ChangeThenReread(benchmark::State &state)
{
    changeThenRead(state, true);
}
BENCHMARK(BM_ChangeThenRead)->ArgsProduct({{10000, 100000}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ChangeThenReread)->ArgsProduct({{10000, 100000}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IncomeForMonth(benchmark::State &state)
{
    LedgerFile &file = ledger(int(state.range(0)));
    OpenStore open(file.storePath, file.settingsPath);
    // Taken from an existing row, so the month queried holds at least one transaction.
    const QDateTime month = open.store->transactions().first().date();
    (void)open.store->income(month);
    // The call before the loop takes any first-time work, so the iterations measure repeated
    // queries for the same month.
    for (auto _ : state)
        benchmark::DoNotOptimize(open.store->income(month));
    report(state);
}
BENCHMARK(BM_IncomeForMonth)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

TILLWISE_QT_BENCHMARK_MAIN()
