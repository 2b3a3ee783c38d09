// The planning sections over 10,000 and 100,000 stored rows, offscreen: the FIRE
// projection after an assumption changes (worked out in the pool, to painted), the
// what-if load after a change of the ledger, a what-if slider move to the effect card
// (GUI thread only), and the net-worth history with two years of daily snapshots.
#include "BenchLedger.h"
#include "BenchMemory.h"
#include "QtBenchmarkMain.h"

#include "core/Clock.h"
#include "core/HugePageHeap.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "scope/MacScope.h"
#include "sections/fire/MacFIREView.h"
#include "sections/netWorth/MacNetWorthView.h"
#include "sections/whatIf/MacWhatIfView.h"
#include "widgets/TimeSeriesChart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QSlider>
#include <QThreadPool>

#include <algorithm>
#include <ctime>

namespace {

// A fixed noon for the what-if benchmarks, used both as the clock and as the load's reference
// date, so that the figures do not shift with the day of the run.
const QDateTime benchToday(QDate(2024, 12, 15), QTime(12, 0));

// One section's view over its own copy of a ledger. The members are destroyed in reverse order of
// declaration: the view goes first, then the scope and the open store it was built from, and the
// temporary directory with the files last. Reordering them would pull the store from under a
// living view.
template<typename View>
struct Open
{
    QTemporaryDir dir;
    std::unique_ptr<benchledger::OpenStore> open;
    std::unique_ptr<MacScope> scope;
    std::unique_ptr<View> view;

    // The seed writes to the open store before the view exists, so the view is built over the
    // seeded rows; an empty function is skipped. The constructor ends settled, which keeps the
    // first load and paint out of a benchmark's loop.
    explicit Open(int rows, const std::function<void(ModelContext &)> &seed = {})
    {
        const benchledger::CopiedFiles copied = benchledger::copyInto(benchledger::ledger(rows), dir);
        open = std::make_unique<benchledger::OpenStore>(copied.store, copied.settings);
        if (seed)
            seed(open->store->modelContext());
        scope = std::make_unique<MacScope>(QDateTime(QDate(2024, 12, 1), QTime(0, 0)), *open->settings, QStringList());
        view = std::make_unique<View>(*open->store, *scope);
        view->resize(1280, 900);
        view->show();
        settle();
    }
    // Runs the event loop until the view reports no more work, then paints it. Benchmarks call it
    // inside the timed loop to stretch an iteration up to the painted result.
    void settle()
    {
        QCoreApplication::processEvents();
        // The branch is discarded at compile time for MacNetWorthView, so that type needs no
        // isComputing().
        if constexpr (!std::is_same_v<View, MacNetWorthView>) {
            while (view->isComputing()) {
                // Waits at most 1 ms at a time, because a result finished in the pool may still
                // need this thread's event loop before the view counts as done.
                QThreadPool::globalInstance()->waitForDone(1);
                QCoreApplication::processEvents();
            }
        }
        QCoreApplication::processEvents();
        // repaint() draws before it returns, where update() would only queue a paint that the
        // timing could miss.
        view->repaint();
    }
};

void BM_FIREAfterSettingsChange(benchmark::State &state)
{
    // Makes the ledger before the peak is reset, so that generating the rows does not count in the
    // peak since opening.
    benchledger::ledger(int(state.range(0)));
    benchmemory::resetPeak();
    Open<MacFIREView> fire(int(state.range(0)));
    int step = 5;
    qint64 worstGui = 0;
    for (auto _ : state) {
        const qint64 before = benchmemory::threadCpuNanoseconds();
        // The counter takes only this thread's CPU time within setValue(); the work in the pool
        // shows in the iteration's wall time, through settle().
        fire.view->withdrawalSlider()->setValue(step);
        worstGui = std::max(worstGui, benchmemory::threadCpuNanoseconds() - before);
        // Until the new projection is painted.
        fire.settle();
        // Alternates 5, 4, 5, 4: a slider emits valueChanged only when its value differs, so
        // repeating one step would start no new projection.
        step = step == 5 ? 4 : 5;
    }
    state.counters["gui_ms_worst"] = double(worstGui) / 1e6;
    state.counters["peak_rss_MB_since_open"] = benchmemory::statusKilobytes("VmHWM:") / 1024.0;
    benchledger::report(state);
}

// A change of entity (all entities, then the first) reloads: the GUI thread's share is
// the start (key, holders, copies); the time is until the new baseline is painted.
void BM_WhatIfLoad(benchmark::State &state)
{
    ScopedFixedClock clock(benchToday);
    const QUuid first = benchledger::ledger(int(state.range(0))).entities.first();
    benchmemory::resetPeak();
    Open<MacWhatIfView> whatIf(int(state.range(0)));
    // Starting from the first entity makes the loop's first step, to all entities, a real change.
    // Settling here keeps this load out of the timings.
    whatIf.scope->setEntityId(first);
    whatIf.settle();
    bool all = true;
    qint64 worstGui = 0;
    for (auto _ : state) {
        const qint64 before = benchmemory::threadCpuNanoseconds();
        whatIf.scope->setEntityId(all ? std::nullopt : std::optional<QUuid>(first));
        worstGui = std::max(worstGui, benchmemory::threadCpuNanoseconds() - before);
        whatIf.settle();
        all = !all;
    }
    state.counters["gui_ms_worst_start"] = double(worstGui) / 1e6;
    state.counters["loads_shown"] = whatIf.view->loadsShown();
    state.counters["peak_rss_MB_since_open"] = benchmemory::statusKilobytes("VmHWM:") / 1024.0;
    benchledger::report(state);
}

// The load's work in the pool over every row: subscriptions, baseline and ideas.
void BM_WhatIfLoadWork(benchmark::State &state)
{
    // Calls the static load() on this thread with inputs gathered once, so neither reading the
    // store nor painting is part of the measured call.
    Open<MacWhatIfView> whatIf(int(state.range(0)));
    MacWhatIfView::LoadInputs in;
    in.transactions = whatIf.open->store->transactions(std::nullopt);
    // Answers each question with the default it is given, as if the user had decided nothing.
    in.verdict = [](const QString &, bool byDefault) { return byDefault; };
    in.settings = {0.04, 0.05, 35, 65, std::nullopt, std::nullopt, 0};
    in.referenceDate = benchToday;
    in.calendar = QTimeZone("Europe/Brussels");
    benchmemory::measured(state, in.transactions.size(), [&] { benchmark::DoNotOptimize(MacWhatIfView::load(in)); });
}

void BM_WhatIfSliderMove(benchmark::State &state)
{
    ScopedFixedClock clock(benchToday);
    Open<MacWhatIfView> whatIf(int(state.range(0)));
    const QList<TransactionCategory> categories = whatIf.view->sliderCategories();
    // SkipWithError() does not leave the function, so the return is needed: first() below must not
    // be called on an empty list.
    if (categories.isEmpty()) {
        state.SkipWithError("no spending category to cut");
        return;
    }
    QSlider *slider = whatIf.view->cutSlider(categories.first());
    int value = 0;
    qint64 worstUpdate = 0;
    qint64 worstPainted = 0;
    for (auto _ : state) {
        // Steps through the range and wraps round. Two values in a row differ as long as
        // sliderSteps does not divide 37, so each move is a real change.
        value = (value + 37) % MacWhatIfView::sliderSteps;
        const qint64 before = benchmemory::threadCpuNanoseconds();
        slider->setValue(value);
        const qint64 updated = benchmemory::threadCpuNanoseconds();
        whatIf.view->repaint();
        const qint64 painted = benchmemory::threadCpuNanoseconds();
        // Both spans start at the same moment, so the painted figure includes the update. The two
        // maxima may come from different iterations.
        worstUpdate = std::max(worstUpdate, updated - before);
        worstPainted = std::max(worstPainted, painted - before);
    }
    state.counters["gui_ms_worst_effect_updated"] = double(worstUpdate) / 1e6;
    state.counters["gui_ms_worst_painted"] = double(worstPainted) / 1e6;
    benchledger::report(state);
}

// Two years of daily snapshots and a few items.
void seedHistory(ModelContext &context)
{
    const QDateTime first(QDate(2023, 1, 1), QTime(0, 0));
    for (int d = 0; d < 730; ++d) {
        // The three amounts move in straight lines: day 0 has 300000, 200000 and 20000, and day
        // 729 (30 December 2024) has 336450, 178130 and 34580.
        context.insert(std::make_shared<NetWorthSnapshotEntity>(first.addDays(d), Decimal(300000 + 50 * d),
                                                                Decimal(200000 - 30 * d), Decimal(20000 + 20 * d)));
    }
    context.insert(std::make_shared<NetWorthItemEntity>(QStringLiteral("Home"), NetWorthCategory::property,
                                                        Decimal(300000), std::nullopt));
    context.insert(std::make_shared<NetWorthItemEntity>(QStringLiteral("Mortgage"), NetWorthCategory::mortgage,
                                                        Decimal(180000), std::nullopt));
    // Stops the whole program, since a chart without its history would give a time that means
    // nothing.
    if (!context.save())
        qFatal("bench history not saved");
}

void BM_NetWorthHistoryChart(benchmark::State &state)
{
    benchmemory::resetPeak();
    Open<MacNetWorthView> netWorth(int(state.range(0)), seedHistory);
    qint64 worstGui = 0;
    for (auto _ : state) {
        const qint64 before = benchmemory::threadCpuNanoseconds();
        // Both calls run on this thread and nothing is waited for, so the thread's CPU time covers
        // the rebuild and the paint.
        netWorth.view->rebuild();
        netWorth.view->repaint();
        worstGui = std::max(worstGui, benchmemory::threadCpuNanoseconds() - before);
    }
    state.counters["gui_ms_worst"] = double(worstGui) / 1e6;
    state.counters["points"] = double(netWorth.view->chart()->series(0)->count());
    benchledger::report(state);
}

} // namespace

// Each Arg is the row count that the function reads as state.range(0), so every benchmark here
// runs once per ledger size.
BENCHMARK(BM_FIREAfterSettingsChange)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhatIfLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhatIfLoadWork)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhatIfSliderMove)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetWorthHistoryChart)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

TILLWISE_QT_WIDGETS_BENCHMARK_MAIN()
