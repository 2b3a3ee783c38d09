// A save of the store's own while its ledger is being read in the pool, over 10,000 and
// 100,000 stored rows. The window's thread time (CPU time of this thread) from the save to
// the window holding the ledger again: the save, a view that reads the ledger each time
// refreshTrigger changes, every event-loop pass until the read in the pool has landed,
// and one read of the ledger after it. Waiting for the pool is not counted.
//
// Second argument: 0 a correction of one row, 1 a quick entry, 2 a delete, each right
// after another program's commit started the read (the window holds the previous list);
// 3 a correction while a read runs with no ledger held (nothing reads it until it lands).
// Reported: the window's time in all (the benchmark's time), its longest pass, the
// ledger reads the window's thread made itself; peak memory.
#include "BenchLedger.h"
#include "BenchMemory.h"
#include "QtBenchmarkMain.h"

#include "core/HugePageHeap.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <ctime>

namespace {

using namespace benchledger;

void BM_OwnSaveDuringPoolRead(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const int kind = int(state.range(1));
    const bool ledgerHeld = kind != 3;
    LedgerFile &file = ledger(rows);
    benchmemory::resetPeak();
    QTemporaryDir dir;
    const CopiedFiles copied = copyInto(file, dir);
    OpenStore open(copied.store, copied.settings);
    TransactionStore &store = *open.store;
    // Another program on the same file: a connection of its own, no store over it (whose
    // reads would run on this thread too).
    auto otherContainer = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(copied.store));
    if (!otherContainer)
        qFatal("bench store not opened twice");
    ModelContext &elsewhere = otherContainer.value()->mainContext();
    const QList<Transaction> picks = store.transactions();

    // A view: reads the ledger whenever the store says it changed.
    bool viewReads = false;
    QObject::connect(&store, &TransactionStore::refreshTriggerChanged, &store, [&] {
        if (viewReads)
            (void)store.transactions();
    });

    // The first correction of a process loads what it learns with; not what is measured.
    if (!store.updateCategory(picks.last().id(), TransactionCategory::transport, std::nullopt).ok())
        qFatal("bench warm-up not saved");
    (void)store.transactions();

    qsizetype next = 0;
    qint64 longest = 0;
    qint64 windowReads = 0;
    for (auto _ : state) {
        // Not counted: the other program's commit, and the poll that starts the read.
        const Transaction &row = picks.at((next++ * 7919) % picks.size());
        const Transaction &edited = picks.at((next * 104729 + 17) % picks.size());
        if (ledgerHeld) {
            (void)store.transactions();
            auto found = elsewhere.fetch(FetchDescriptor<TransactionEntity>(TransactionEntity::Field::id == row.id()));
            if (!found || found.value().isEmpty())
                qFatal("bench row not found");
            found.value().first()->setAmount(Decimal(-int(next % 997) - 1));
            if (!elsewhere.save())
                qFatal("bench change not saved");
            store.modelContext().checkForRemoteChanges();
        } else {
            store.invalidateCaches();
            store.refreshInPool();
        }
        if (!store.isRefreshingInPool())
            qFatal("no read in the pool");
        const quint64 readsBefore = store.ledgerReadsOnThisThread();
        viewReads = ledgerHeld;

        qint64 window = 0;
        qint64 longestPass = 0;
        const auto timed = [&](auto step) {
            const qint64 before = benchmemory::threadCpuNanoseconds();
            step();
            const qint64 spent = benchmemory::threadCpuNanoseconds() - before;
            window += spent;
            longestPass = std::max(longestPass, spent);
        };
        timed([&] {
            bool ok = false;
            if (kind == 1) {
                ok = store.addTransaction(Decimal(-3), QStringLiteral("bench row"), edited.date(), std::nullopt,
                                          std::nullopt, std::nullopt, std::nullopt);
            } else if (kind == 2) {
                ok = store.delete_({edited.id()}).ok();
            } else {
                ok = store.updateCategory(edited.id(),
                                          next % 2 ? TransactionCategory::restaurants : TransactionCategory::groceries,
                                          std::nullopt)
                         .ok();
            }
            if (!ok)
                qFatal("bench save failed");
        });
        while (store.isRefreshingInPool()) {
            QThreadPool::globalInstance()->waitForDone(1);
            timed([] { QCoreApplication::processEvents(); });
        }
        timed([] { QCoreApplication::processEvents(); });
        timed([&] { benchmark::DoNotOptimize(store.transactions().size()); });
        viewReads = false;
        windowReads += qint64(store.ledgerReadsOnThisThread() - readsBefore);
        longest = std::max(longest, longestPass);
        state.SetIterationTime(double(window) / 1e9);
        // Not counted: what the pass freed in the pool.
        QThreadPool::globalInstance()->waitForDone();
    }
    state.counters["longest_pass_ms"] = double(longest) / 1e6;
    state.counters["window_reads"] =
        benchmark::Counter(double(windowReads), benchmark::Counter::kAvgIterations);
    report(state);
}
BENCHMARK(BM_OwnSaveDuringPoolRead)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2, 3}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

TILLWISE_QT_BENCHMARK_MAIN()
