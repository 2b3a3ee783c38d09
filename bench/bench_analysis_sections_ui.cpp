// The forecast, subscriptions, financial-health and progress-journal sections over
// 10,000 and 100,000 stored rows (every row, no entity chosen), offscreen: from a change
// of the store (the ledger read again on the GUI thread, a correction the store saves
// itself, or another program's change, after which the store reads the ledger in the
// pool), and from a month step, to the new result painted. Reported: the time end
// to end; on the GUI thread (CPU time) the store's own change and ledger reread, the
// section's start of its run (key, copies, settings), and the longest pass of the event
// loop that delivered and painted the result; peak memory.
#include "BenchLedger.h"
#include "BenchMemory.h"
#include "QtBenchmarkMain.h"

#include "core/HugePageHeap.h"
#include "scope/MacScope.h"
#include "sections/financialHealth/MacFinancialHealthView.h"
#include "sections/forecast/MacForecastView.h"
#include "sections/progressJournal/MacProgressJournalView.h"
#include "sections/subscriptions/MacSubscriptionsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QThreadPool>

#include <algorithm>
#include <ctime>

namespace {

template<typename View>
struct Open
{
    QTemporaryDir dir;
    std::unique_ptr<benchledger::OpenStore> open;
    std::unique_ptr<MacScope> scope;
    std::unique_ptr<View> view;
    qint64 worstStep = 0;
    qint64 worstPaint = 0;

    explicit Open(int rows)
    {
        const benchledger::CopiedFiles copied = benchledger::copyInto(benchledger::ledger(rows), dir);
        open = std::make_unique<benchledger::OpenStore>(copied.store, copied.settings);
        scope = std::make_unique<MacScope>(QDateTime(QDate(2024, 6, 1), QTime(0, 0)), *open->settings, QStringList());
        view = std::make_unique<View>(*open->store, *scope);
        view->resize(1280, 900);
        view->show();
        settle();
    }
    // Until the result is delivered and painted; each GUI-thread pass timed.
    void settle()
    {
        const auto timed = [this](auto step) {
            const qint64 before = benchmemory::threadCpuNanoseconds();
            step();
            worstStep = std::max(worstStep, benchmemory::threadCpuNanoseconds() - before);
        };
        // Another program's change: the store's read in the pool lands first.
        while (open->store->isRefreshingInPool()) {
            QThreadPool::globalInstance()->waitForDone(1);
            timed([] { QCoreApplication::processEvents(); });
        }
        timed([] { QCoreApplication::processEvents(); });
        while (view->isComputing()) {
            QThreadPool::globalInstance()->waitForDone(1);
            timed([] { QCoreApplication::processEvents(); });
        }
        timed([] { QCoreApplication::processEvents(); });
        const qint64 before = benchmemory::threadCpuNanoseconds();
        view->repaint();
        worstPaint = std::max(worstPaint, benchmemory::threadCpuNanoseconds() - before);
        worstStep = std::max(worstStep, worstPaint);
    }
};

// Second argument 0: the ledger dropped and read again whole on the GUI thread; 1: a
// correction of one row saved by the store, which patches its ledger; 2: a correction
// saved by another program (a second connection to the file), which the store notices
// and reads in the pool.
template<typename View>
void storeChange(benchmark::State &state)
{
    benchledger::ledger(int(state.range(0)));
    benchmemory::resetPeak();
    Open<View> section(int(state.range(0)));
    const bool ownEdit = state.range(1) == 1;
    const bool otherProgram = state.range(1) == 2;
    const QList<Transaction> rows = section.open->store->transactions();
    std::unique_ptr<benchledger::OpenStore> other;
    if (otherProgram)
        other = std::make_unique<benchledger::OpenStore>(section.dir.filePath(QStringLiteral("ledger.store")),
                                                        section.dir.filePath(QStringLiteral("other.json")));
    qsizetype next = 0;
    qint64 worstStore = 0;
    qint64 worstStart = 0;
    qint64 worstDeliver = 0;
    double endToEnd = 0;
    qint64 iterations = 0;
    for (auto _ : state) {
        section.worstStep = 0;
        QElapsedTimer clock;
        clock.start();
        qint64 before = benchmemory::threadCpuNanoseconds();
        if (otherProgram) {
            const Transaction &row = rows.at((next++ * 7919) % rows.size());
            ModelContext &elsewhere = other->container->mainContext();
            auto found = elsewhere.fetch(FetchDescriptor<TransactionEntity>(TransactionEntity::Field::id == row.id()));
            if (!found || found.value().isEmpty())
                qFatal("bench row not found");
            found.value().first()->setCategory(next % 2 ? TransactionCategory::restaurants
                                                         : TransactionCategory::groceries);
            if (!elsewhere.save())
                qFatal("bench change not saved");
            // What the poll does: the store starts its read in the pool and returns.
            before = benchmemory::threadCpuNanoseconds();
            section.open->store->modelContext().checkForRemoteChanges();
            worstStore = std::max(worstStore, benchmemory::threadCpuNanoseconds() - before);
            section.settle();
            worstDeliver = std::max(worstDeliver, section.worstStep);
            endToEnd += double(clock.nsecsElapsed()) / 1e6;
            ++iterations;
            continue;
        }
        {
            // The store's own part, the same for every view over it: the change and the
            // ledger read again.
            const QSignalBlocker quiet(section.open->store.get());
            if (ownEdit) {
                const Transaction &row = rows.at((next++ * 7919) % rows.size());
                (void)section.open->store->updateCategory(
                    row.id(), next % 2 ? TransactionCategory::restaurants : TransactionCategory::groceries,
                    std::nullopt);
            } else {
                section.open->store->invalidateCaches();
            }
            (void)section.open->store->transactions();
        }
        worstStore = std::max(worstStore, benchmemory::threadCpuNanoseconds() - before);
        before = benchmemory::threadCpuNanoseconds();
        section.view->reload();  // what the store's change signal starts
        worstStart = std::max(worstStart, benchmemory::threadCpuNanoseconds() - before);
        section.settle();
        worstDeliver = std::max(worstDeliver, section.worstStep);
        endToEnd += double(clock.nsecsElapsed()) / 1e6;
        ++iterations;
    }
    state.counters["end_to_end_ms"] = endToEnd / double(std::max<qint64>(iterations, 1));
    state.counters["gui_ms_store_change_and_reread"] = double(worstStore) / 1e6;
    state.counters["gui_ms_section_start"] = double(worstStart) / 1e6;
    state.counters["gui_ms_section_deliver_paint"] = double(worstDeliver) / 1e6;
    state.counters["gui_ms_paint"] = double(section.worstPaint) / 1e6;
    benchledger::report(state);
}

template<typename View>
void monthStep(benchmark::State &state)
{
    Open<View> section(int(state.range(0)));
    int step = 1;
    qint64 worstStart = 0;
    qint64 worstDeliver = 0;
    for (auto _ : state) {
        section.worstStep = 0;
        const qint64 before = benchmemory::threadCpuNanoseconds();
        section.scope->stepMonth(step);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        worstStart = std::max(worstStart, benchmemory::threadCpuNanoseconds() - before);
        section.settle();
        worstDeliver = std::max(worstDeliver, section.worstStep);
        step = -step;
    }
    state.counters["gui_ms_section_start"] = double(worstStart) / 1e6;
    state.counters["gui_ms_section_deliver_paint"] = double(worstDeliver) / 1e6;
    state.counters["gui_ms_paint"] = double(section.worstPaint) / 1e6;
    benchledger::report(state);
}

void BM_ForecastStoreChange(benchmark::State &state) { storeChange<MacForecastView>(state); }
void BM_ForecastMonthStep(benchmark::State &state) { monthStep<MacForecastView>(state); }
void BM_SubscriptionsStoreChange(benchmark::State &state) { storeChange<MacSubscriptionsView>(state); }
void BM_SubscriptionsMonthStep(benchmark::State &state) { monthStep<MacSubscriptionsView>(state); }
void BM_HealthStoreChange(benchmark::State &state) { storeChange<MacFinancialHealthView>(state); }
void BM_HealthMonthStep(benchmark::State &state) { monthStep<MacFinancialHealthView>(state); }
void BM_ProgressJournalStoreChange(benchmark::State &state) { storeChange<MacProgressJournalView>(state); }
void BM_ProgressJournalMonthStep(benchmark::State &state) { monthStep<MacProgressJournalView>(state); }

} // namespace

BENCHMARK(BM_ForecastStoreChange)->ArgsProduct({{10000, 100000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForecastMonthStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubscriptionsStoreChange)->ArgsProduct({{10000, 100000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubscriptionsMonthStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HealthStoreChange)->ArgsProduct({{10000, 100000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HealthMonthStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressJournalStoreChange)->ArgsProduct({{10000, 100000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressJournalMonthStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

TILLWISE_QT_WIDGETS_BENCHMARK_MAIN()
