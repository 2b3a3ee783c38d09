// The journal and insights sections over 10,000 and 100,000 stored rows, offscreen: a
// search keystroke (table and selection card), a month step (tiles, notable changes and
// chart, worked out in the pool, to painted), new chart points, and the insights slices
// after a filter change, the budgets' spend map, and the goals and emergency-fund sections
// after a change of the store. Peak memory of the process with the journal open.
#include "BenchLedger.h"
#include "BenchMemory.h"

#include "core/HugePageHeap.h"
#include "ledger/MacTransactionTable.h"
#include "ledger/TransactionTableModel.h"
#include "model/SavingsGoal.h"
#include "scope/MacScope.h"
#include "scope/WindowSelection.h"
#include "sections/budgets/MacBudgetsView.h"
#include "sections/emergencyFund/MacEmergencyFundView.h"
#include "sections/goals/MacGoalsView.h"
#include "sections/insights/MacInsightsView.h"
#include "sections/journal/MacIncomeSpendingChart.h"
#include "sections/journal/MacJournalView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTextStream>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

template<typename View>
struct Open
{
    QTemporaryDir dir;
    std::unique_ptr<benchledger::OpenStore> open;
    std::unique_ptr<MacScope> scope;
    WindowSelection selection;
    std::unique_ptr<View> view;

    explicit Open(int rows)
    {
        const benchledger::CopiedFiles copied = benchledger::copyInto(benchledger::ledger(rows), dir);
        open = std::make_unique<benchledger::OpenStore>(copied.store, copied.settings);
        scope = std::make_unique<MacScope>(QDateTime(QDate(2024, 6, 1), QTime(0, 0)), *open->settings, QStringList());
        if constexpr (std::is_same_v<View, MacJournalView>)
            view = std::make_unique<View>(*open->store, *scope, selection, nullptr);
        else
            view = std::make_unique<View>(*open->store, *scope);
        view->resize(1280, 900);
        view->show();
        settle();
    }
    // The scope's queued notice handled, the pool's work delivered, everything painted.
    void settle()
    {
        QCoreApplication::processEvents();
        while (view->isComputing()) {
            QThreadPool::globalInstance()->waitForDone(1);
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        view->repaint();
    }
};

void BM_JournalKeystroke(benchmark::State &state)
{
    // The ledger file is made first: its making is no part of the window's memory.
    benchledger::ledger(int(state.range(0)));
    benchmemory::resetPeak();
    Open<MacJournalView> journal(int(state.range(0)));
    state.counters["peak_rss_MB_journal_open"] = benchmemory::peakRssMB();
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(journal.view->searchField(), &focus);
    QThreadPool::globalInstance()->waitForDone();
    const QStringList steps = {"c", "ca", "caf", "cafe"};
    qint64 worstGui = 0;
    qint64 sumGui = 0;
    qint64 count = 0;
    qint64 stepWorst[4] = {};
    for (auto _ : state) {
        state.PauseTiming();
        journal.scope->setSearchText(QString());
        journal.settle();
        state.ResumeTiming();
        for (int i = 0; i < int(steps.size()); ++i) {
            const QString &step = steps[i];
            const qint64 before = benchmemory::threadCpuNanoseconds();
            journal.scope->setSearchText(step);
            // The scope's queued notice: filter, table model, selection card.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            const qint64 gui = benchmemory::threadCpuNanoseconds() - before;
            worstGui = std::max(worstGui, gui);
            stepWorst[i] = std::max(stepWorst[i], gui);
            sumGui += gui;
            ++count;
            journal.view->repaint();
        }
    }
    state.counters["gui_ms_mean"] = double(sumGui) / 1e6 / double(std::max<qint64>(count, 1));
    state.counters["gui_ms_worst"] = double(worstGui) / 1e6;
    for (int i = 0; i < 4; ++i)
        state.counters["gui_ms_worst_" + steps[i].toStdString()] = double(stepWorst[i]) / 1e6;
    state.counters["rows_listed"] = journal.view->table()->model()->rowCount();
    benchledger::report(state);
}

// A fresh process that opens the ledger on the journal (every row, no entity chosen)
// and paints it once: its peak memory, and how long that took.
int openJournal(const QString &storePath, const QString &settingsPath)
{
    QElapsedTimer clock;
    clock.start();
    benchledger::OpenStore open(storePath, settingsPath);
    MacScope scope(QDateTime(QDate(2024, 6, 1), QTime(0, 0)), *open.settings, QStringList());
    WindowSelection selection;
    MacJournalView view(*open.store, scope, selection, nullptr);
    view.resize(1280, 900);
    view.show();
    while (view.isComputing()) {
        QThreadPool::globalInstance()->waitForDone(1);
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    view.repaint();
    // VmHWM starts afresh with the new program.
    QTextStream(stdout) << double(clock.nsecsElapsed()) / 1e6 << ' ' << benchmemory::statusKilobytes("VmHWM:") / 1024.0
                        << Qt::endl;
    return 0;
}

void BM_JournalFreshOpen(benchmark::State &state)
{
    QTemporaryDir dir;
    const benchledger::CopiedFiles copied = benchledger::copyInto(benchledger::ledger(int(state.range(0))), dir);
    double peak = 0;
    double openMs = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--open-journal"), copied.store, copied.settings});
        child.waitForFinished(-1);
        const QStringList fields = QString::fromLocal8Bit(child.readAllStandardOutput()).simplified().split(u' ');
        if (fields.size() >= 2) {
            openMs = fields[0].toDouble();
            peak = std::max(peak, fields[1].toDouble());
        }
    }
    state.counters["child_open_ms"] = openMs;
    state.counters["child_peak_rss_MB"] = peak;
}

void BM_JournalMonthStep(benchmark::State &state)
{
    Open<MacJournalView> journal(int(state.range(0)));
    int step = 1;
    qint64 worstGui = 0;
    for (auto _ : state) {
        const qint64 before = benchmemory::threadCpuNanoseconds();
        journal.scope->stepMonth(step);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        worstGui = std::max(worstGui, benchmemory::threadCpuNanoseconds() - before);
        // Until the tiles, the notable changes and the chart are painted.
        journal.settle();
        step = -step;
    }
    state.counters["gui_ms_worst_step"] = double(worstGui) / 1e6;
    benchledger::report(state);
}

// New points into the chart's two series: the part of a month step on the GUI thread.
void BM_ChartNewPoints(benchmark::State &state)
{
    Open<MacJournalView> journal(int(state.range(0)));
    MacIncomeSpendingChart *chart = journal.view->chart();
    const QList<Transaction> rows = journal.open->store->transactions(journal.scope->entityId());
    const auto plotOf = [&](int day) {
        return MacIncomeSpendingChart::plot({rows, std::nullopt, journal.scope->month(),
                                             QDateTime(QDate(2024, 1, day), QTime(0, 0)),
                                             QDateTime(QDate(2024, 3, 1), QTime(0, 0)), CalendarDates::current()});
    };
    const MacIncomeSpendingChart::Plot a = plotOf(1);
    const MacIncomeSpendingChart::Plot b = plotOf(2);
    bool flip = false;
    for (auto _ : state) {
        chart->setPlot(flip ? a : b);
        chart->repaint();
        flip = !flip;
    }
    state.counters["points"] = double(a.buckets.size() * 2);
}

void BM_InsightsSlices(benchmark::State &state)
{
    Open<MacInsightsView> insights(int(state.range(0)));
    bool outgoing = false;
    for (auto _ : state) {
        insights.scope->setDirection(outgoing ? TransactionScope::Direction::outgoing : TransactionScope::Direction::all);
        insights.settle();
        outgoing = !outgoing;
    }
    state.counters["slices"] = double(insights.view->slices().size());
    benchledger::report(state);
}

// The budgets' spending per category after a filter change, summed in the pool; the GUI
// thread's share (key, copies, rows) is its CPU time over the whole change.
void BM_BudgetsSpendMap(benchmark::State &state)
{
    Open<MacBudgetsView> budgets(int(state.range(0)));
    bool outgoing = false;
    qint64 worstGui = 0;
    for (auto _ : state) {
        const qint64 before = benchmemory::threadCpuNanoseconds();
        budgets.scope->setDirection(outgoing ? TransactionScope::Direction::outgoing : TransactionScope::Direction::all);
        budgets.settle();
        worstGui = std::max(worstGui, benchmemory::threadCpuNanoseconds() - before);
        outgoing = !outgoing;
    }
    state.counters["gui_ms_worst"] = double(worstGui) / 1e6;
    state.counters["rows"] = double(budgets.view->displayedCategories().size());
    benchledger::report(state);
}

// The category sheet's lines when it opens (and after each change of the store).
void BM_InsightsDetailLines(benchmark::State &state)
{
    Open<MacInsightsView> insights(int(state.range(0)));
    qint64 worstGui = 0;
    qsizetype lines = 0;
    for (auto _ : state) {
        const qint64 before = benchmemory::threadCpuNanoseconds();
        lines = insights.view->transactions(TransactionCategory::groceries).size();
        worstGui = std::max(worstGui, benchmemory::threadCpuNanoseconds() - before);
    }
    state.counters["gui_ms_worst"] = double(worstGui) / 1e6;
    state.counters["lines"] = double(lines);
}

// A section that re-reads on the GUI thread after every change of the store: one category
// change at a time, its notice handled, the section re-read and painted. "gui_ms_worst" is
// the whole change on the GUI thread (the store's own patch of its cached ledger included),
// "section_ms_worst" the section's re-read alone.
template<typename View>
void afterStoreChange(benchmark::State &state)
{
    QTemporaryDir dir;
    const benchledger::CopiedFiles copied = benchledger::copyInto(benchledger::ledger(int(state.range(0))), dir);
    benchledger::OpenStore open(copied.store, copied.settings);
    TransactionStore &store = *open.store;
    const QDateTime made(QDate(2024, 1, 1), QTime(9, 0));
    (void)store.createSavingsGoal(SavingsGoal(QUuid::createUuid(), QStringLiteral("Emergency fund"), Decimal(12000),
                                              Decimal(4200), QStringLiteral("EUR"), std::nullopt, false, false, made,
                                              made, std::nullopt, QStringLiteral("shield"), QStringLiteral("#3FA75E"),
                                              std::nullopt, true, 6),
                                  std::nullopt);
    for (int g = 0; g < 6; ++g)
        (void)store.createSavingsGoal(QStringLiteral("Goal %1").arg(g), Decimal(1000 * (g + 1)), made.addMonths(6 + g),
                                      QStringLiteral("target"), QStringLiteral("#4078D9"), std::nullopt);
    MacScope scope(QDateTime(QDate(2024, 6, 1), QTime(0, 0)), *open.settings, QStringList());
    View view(store, scope);
    view.resize(1280, 900);
    view.show();
    QCoreApplication::processEvents();
    const QList<Transaction> ledger = store.allTransactions();
    qint64 worstGui = 0;
    qint64 worstSection = 0;
    qsizetype next = 0;
    for (auto _ : state) {
        const Transaction &row = ledger.at((next++ * 7919) % ledger.size());
        const qint64 before = benchmemory::threadCpuNanoseconds();
        (void)store.updateCategory(row.id(), next % 2 ? TransactionCategory::restaurants : TransactionCategory::groceries,
                                   std::nullopt);
        QCoreApplication::processEvents();
        view.repaint();
        worstGui = std::max(worstGui, benchmemory::threadCpuNanoseconds() - before);
        const qint64 section = benchmemory::threadCpuNanoseconds();
        view.reload();
        worstSection = std::max(worstSection, benchmemory::threadCpuNanoseconds() - section);
    }
    state.counters["gui_ms_worst"] = double(worstGui) / 1e6;
    state.counters["section_ms_worst"] = double(worstSection) / 1e6;
    benchledger::report(state);
}

void BM_GoalsGridAfterStoreChange(benchmark::State &state) { afterStoreChange<MacGoalsView>(state); }
void BM_EmergencyFundAfterStoreChange(benchmark::State &state) { afterStoreChange<MacEmergencyFundView>(state); }

} // namespace

BENCHMARK(BM_GoalsGridAfterStoreChange)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EmergencyFundAfterStoreChange)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_InsightsDetailLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JournalKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JournalFreshOpen)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_JournalMonthStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartNewPoints)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsightsSlices)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetsSpendMap)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    HugePageHeap::enableForProcess(argv);
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--open-journal") == 0)
        return openJournal(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
