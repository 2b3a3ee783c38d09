// The transactions section over 10,000 and 100,000 stored rows, offscreen: a search
// keystroke across all months, a stable sort, resetting the rows with 5,000 selected, a
// page of scrolling, and a fresh process opening the store to the filled table.
#include "BenchLedger.h"
#include "BenchMemory.h"

#include "core/HugePageHeap.h"
#include "ledger/MacTransactionTable.h"
#include "ledger/TransactionTableModel.h"
#include "scope/MacScope.h"
#include "scope/WindowSelection.h"
#include "sections/transactions/MacTransactionsView.h"
#include "widgets/MacFilterBar.h"
#include "widgets/MacFilterBarLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTextStream>
#include <QThreadPool>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// What one step cost, to tell a slow step's cause: the GUI thread's own CPU apart from
// the other threads', kernel time and page faults (fresh memory, huge-page compaction).
struct StepProbe
{
    qint64 cpu = 0;       // process, all threads, ns
    qint64 mainCpu = 0;   // this thread, ns
    qint64 userUs = 0;
    qint64 systemUs = 0;
    long minorFaults = 0;
    long involuntarySwitches = 0;
    qint64 monotonicNs = 0;

    static StepProbe now()
    {
        StepProbe probe;
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        probe.userUs = qint64(usage.ru_utime.tv_sec) * 1000000 + usage.ru_utime.tv_usec;
        probe.systemUs = qint64(usage.ru_stime.tv_sec) * 1000000 + usage.ru_stime.tv_usec;
        probe.minorFaults = usage.ru_minflt;
        probe.involuntarySwitches = usage.ru_nivcsw;
        timespec mono {};
        clock_gettime(CLOCK_MONOTONIC, &mono);
        probe.monotonicNs = qint64(mono.tv_sec) * 1000000000 + mono.tv_nsec;
        probe.mainCpu = benchmemory::threadCpuNanoseconds();
        probe.cpu = benchmemory::cpuNanoseconds();
        return probe;
    }
    StepProbe operator-(const StepProbe &before) const
    {
        StepProbe d;
        d.cpu = cpu - before.cpu;
        d.mainCpu = mainCpu - before.mainCpu;
        d.userUs = userUs - before.userUs;
        d.systemUs = systemUs - before.systemUs;
        d.minorFaults = minorFaults - before.minorFaults;
        d.involuntarySwitches = involuntarySwitches - before.involuntarySwitches;
        d.monotonicNs = monotonicNs - before.monotonicNs;
        return d;
    }
};

// The section over its own copy of a ledger file of `rows` transactions.
struct OpenSection
{
    QTemporaryDir dir;
    std::unique_ptr<benchledger::OpenStore> open;
    std::unique_ptr<MacScope> scope;
    WindowSelection selection;
    std::unique_ptr<MacTransactionsView> view;

    explicit OpenSection(int rows)
    {
        benchledger::LedgerFile &file = benchledger::ledger(rows);
        const benchledger::CopiedFiles copied = benchledger::copyInto(file, dir);
        open = std::make_unique<benchledger::OpenStore>(copied.store, copied.settings);
        scope = std::make_unique<MacScope>(QDateTime(QDate(2024, 6, 15), QTime(12, 0)), *open->settings, QStringList());
        view = std::make_unique<MacTransactionsView>(*open->store, *scope, selection, nullptr);
        view->resize(1100, 800);
        view->show();
        QCoreApplication::processEvents();
    }
    void settle()
    {
        // The scope tells its watchers once per event-loop turn.
        QCoreApplication::processEvents();
    }
    MacTransactionTable *table() const { return view->table(); }
    // Every row: a range over all the stored dates.
    void showEverything()
    {
        scope->setStartDate(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        scope->setEndDate(QDateTime(QDate(2100, 1, 1), QTime(0, 0)));
        settle();
    }
};

void BM_FilterKeystroke(benchmark::State &state)
{
    OpenSection section(int(state.range(0)));
    // The texts of a snapshot are folded once, on a worker thread, from when the search
    // field takes the focus; a search that comes sooner waits for the rest. Here: the
    // fold from the focus on, then the first search.
    QElapsedTimer fold;
    fold.start();
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(section.view->searchField(), &focus);
    QThreadPool::globalInstance()->waitForDone();
    state.counters["background_fold_wait_ms"] = double(fold.nsecsElapsed()) / 1e6;
    fold.restart();
    section.scope->setSearchText(QStringLiteral("x"));
    section.settle();
    state.counters["first_search_ms"] = double(fold.nsecsElapsed()) / 1e6;
    const QStringList steps = {"c", "ca", "caf", "cafe"};
    // Wall time, and the process's CPU time, which a loaded machine does not stretch;
    // per step also the listing (the scope's queued call: filter, model, selection) apart
    // from the repaint that follows.
    qint64 worst = 0;
    qint64 worstCpu = 0;
    constexpr int stepCount = 5;
    qint64 listCpu[stepCount] = {};
    qint64 paintCpu[stepCount] = {};
    std::vector<qint64> stepCpu;
    static const char *const names[stepCount] = {"c", "ca", "caf", "cafe", "month"};
    // BENCH_SLOW_STEP_MS=n prints every step of more CPU than that, with its monotonic
    // start, for lining it up with a profile (perf record -k CLOCK_MONOTONIC).
    const double slowMs = qEnvironmentVariableIsSet("BENCH_SLOW_STEP_MS")
                              ? qEnvironmentVariable("BENCH_SLOW_STEP_MS").toDouble()
                              : -1;
    qint64 otherThreadsCpu = 0;
    StepProbe worstProbe;
    qint64 worstRound = -1;
    int worstIndex = 0;
    qint64 rounds = 0;
    auto timed = [&](int index, const auto &step) {
        QElapsedTimer one;
        one.start();
        const StepProbe before = StepProbe::now();
        step();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        const qint64 listed = benchmemory::cpuNanoseconds();
        section.settle();
        const StepProbe cost = StepProbe::now() - before;
        listCpu[index] += listed - before.cpu;
        paintCpu[index] += cost.cpu - (listed - before.cpu);
        worst = std::max(worst, one.nsecsElapsed());
        if (cost.cpu > worstCpu) {
            worstCpu = cost.cpu;
            worstProbe = cost;
            worstRound = rounds;
            worstIndex = index;
        }
        stepCpu.push_back(cost.cpu);
        otherThreadsCpu += cost.cpu - cost.mainCpu;
        if (slowMs >= 0 && double(cost.cpu) / 1e6 > slowMs)
            std::fprintf(stderr, "slow step round %lld %s: cpu %.2f ms (gui thread %.2f, user %.2f, sys %.2f), "
                                 "%ld minor faults, %ld preempted, wall %.2f ms, from %.6f s\n",
                         (long long)rounds, names[index], double(cost.cpu) / 1e6, double(cost.mainCpu) / 1e6,
                         double(cost.userUs) / 1e3, double(cost.systemUs) / 1e3, cost.minorFaults,
                         cost.involuntarySwitches, double(cost.monotonicNs) / 1e6, double(before.monotonicNs) / 1e9);
    };
    int listed = 0;
    int month = 1;
    for (auto _ : state) {
        state.PauseTiming();
        section.scope->setSearchText(QString());
        section.settle();
        state.ResumeTiming();
        for (int i = 0; i < int(steps.size()); ++i)
            timed(i, [&] { section.scope->setSearchText(steps[i]); });
        timed(stepCount - 1, [&] { section.scope->stepMonth(month); });
        month = -month;
        listed = section.table()->model()->rowCount();
        ++rounds;
    }
    for (int i = 0; i < stepCount; ++i) {
        state.counters[std::string("list_cpu_ms_") + names[i]] = double(listCpu[i]) / 1e6 / double(rounds);
        state.counters[std::string("paint_cpu_ms_") + names[i]] = double(paintCpu[i]) / 1e6 / double(rounds);
    }
    // The worst of many steps on a shared machine is mostly its noise: the 90th and 99th
    // percentiles beside it.
    std::sort(stepCpu.begin(), stepCpu.end());
    if (!stepCpu.empty()) {
        state.counters["p90_step_cpu_ms"] = double(stepCpu[stepCpu.size() * 9 / 10]) / 1e6;
        state.counters["p99_step_cpu_ms"] = double(stepCpu[stepCpu.size() * 99 / 100]) / 1e6;
        state.counters["p999_step_cpu_ms"] = double(stepCpu[stepCpu.size() * 999 / 1000]) / 1e6;
    }
    state.counters["worst_step_ms"] = double(worst) / 1e6;
    state.counters["worst_step_cpu_ms"] = double(worstCpu) / 1e6;
    // Where the worst step was and what it spent: its round, its step (0 "c" … 4 month),
    // the GUI thread's share, kernel time and page faults.
    state.counters["worst_step_round"] = double(worstRound);
    state.counters["worst_step_index"] = worstIndex;
    state.counters["worst_step_gui_cpu_ms"] = double(worstProbe.mainCpu) / 1e6;
    state.counters["worst_step_sys_ms"] = double(worstProbe.systemUs) / 1e3;
    state.counters["worst_step_faults"] = double(worstProbe.minorFaults);
    state.counters["listed"] = listed;
    // CPU of threads other than the GUI thread (Qt's paint helpers) per round.
    state.counters["other_threads_cpu_ms_per_round"] = double(otherThreadsCpu) / 1e6 / double(rounds);
    benchledger::report(state);
}

void BM_StableSort(benchmark::State &state)
{
    OpenSection section(int(state.range(0)));
    section.showEverything();
    TransactionTableModel *model = section.table()->model();
    const int columns[] = {TransactionTableModel::amountColumn, TransactionTableModel::counterpartyColumn,
                           TransactionTableModel::dateColumn};
    // Merchant ranks are worked out once per snapshot.
    model->clickHeader(TransactionTableModel::counterpartyColumn);
    int turn = 0;
    for (auto _ : state) {
        model->clickHeader(columns[turn % 3]);
        ++turn;
    }
    state.counters["rows"] = model->rowCount();
    benchledger::report(state);
}

void BM_ResetAndRestoreSelection(benchmark::State &state)
{
    OpenSection section(int(state.range(0)));
    section.showEverything();
    TransactionTableModel *model = section.table()->model();
    // 5,000 selected in 50 ranges of 100 rows.
    MacSelection ids;
    const int stride = std::max(1, model->rowCount() / 50);
    for (int range = 0; range < 50; ++range) {
        for (int row = range * stride; row < range * stride + 100 && row < model->rowCount(); ++row)
            ids.insert(model->idAt(row));
    }
    section.selection.setIds(ids);
    const std::vector<uint32_t> rows = model->hostRows();
    for (auto _ : state) {
        section.table()->setRows(rows, section.scope->periodLabel(), MacTransactionTable::EmptyContext::noData);
    }
    state.counters["selected"] = double(section.table()->view()->selectionModel()->selectedRows().size());
    benchledger::report(state);
}

void BM_PageScroll(benchmark::State &state)
{
    OpenSection section(int(state.range(0)));
    section.showEverything();
    QTableView *view = section.table()->view();
    QScrollBar *bar = view->verticalScrollBar();
    for (auto _ : state) {
        int next = bar->value() + bar->pageStep();
        if (next >= bar->maximum())
            next = 0;
        bar->setValue(next);
        view->viewport()->repaint();
    }
    state.counters["rows"] = section.table()->model()->rowCount();
    benchledger::report(state);
}

// A process of its own opens the store the way the window does and fills the table.
void BM_FreshOpen(benchmark::State &state)
{
    benchledger::LedgerFile &file = benchledger::ledger(int(state.range(0)));
    double peak = 0;
    double openMs = 0;
    double anon = 0;
    double mapped = 0;
    int listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const benchledger::CopiedFiles copied = benchledger::copyInto(file, dir);
        state.ResumeTiming();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-ledger"), copied.store, copied.settings});
        child.waitForFinished(120000);
        const QStringList fields = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (fields.size() == 5) {
            openMs = fields[0].toDouble();
            peak = fields[1].toDouble();
            listed = fields[2].toInt();
            anon = fields[3].toDouble();
            mapped = fields[4].toDouble();
        }
    }
    state.counters["open_ms"] = openMs;
    state.counters["child_peak_rss_MB"] = peak;
    // At the end: memory of its own, and mapped files (libraries, the store file).
    state.counters["child_rss_anon_MB"] = anon;
    state.counters["child_rss_file_MB"] = mapped;
    state.counters["listed"] = listed;
}

int openLedger(const QString &storePath, const QString &settingsPath)
{
    QElapsedTimer clock;
    clock.start();
    benchledger::OpenStore open(storePath, settingsPath);
    open.store->migrateOldCategories();
    open.store->removeDuplicateTransactions();
    MacScope scope(QDateTime(QDate(2024, 6, 15), QTime(12, 0)), *open.settings, QStringList());
    // As the window starts: the default entity's rows (a third of the ledger here).
    TransactionStore &store = *open.store;
    scope.reconcile(store.financialEntityStore(), [&store](const std::optional<QUuid> &id) { return store.accountIds(id); });
    scope.snapToLatestMonth(store.transactions(scope.entityId()));
    WindowSelection selection;
    MacTransactionsView view(*open.store, scope, selection, nullptr);
    view.resize(1100, 800);
    view.show();
    QCoreApplication::processEvents();
    view.repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // VmHWM starts afresh with the new program; getrusage's peak would carry the parent's over exec.
    QTextStream(stdout) << ms << ' ' << benchmemory::statusKilobytes("VmHWM:") / 1024.0 << ' '
                        << view.table()->model()->rowCount() << ' ' << benchmemory::statusKilobytes("RssAnon:") / 1024.0
                        << ' ' << benchmemory::statusKilobytes("RssFile:") / 1024.0 << Qt::endl;
    return 0;
}

} // namespace

BENCHMARK(BM_FilterKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSort)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResetAndRestoreSelection)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageScroll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshOpen)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    HugePageHeap::enableForProcess(argv);
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--open-ledger") == 0)
        return openLedger(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // A ledger left in a folder, for looking at one fresh open with a profiler.
    if (argc == 4 && std::strcmp(argv[1], "--make-ledger") == 0) {
        QTemporaryDir kept(QString::fromLocal8Bit(argv[3]) + QStringLiteral("/ledger-XXXXXX"));
        kept.setAutoRemove(false);
        const benchledger::CopiedFiles copied = benchledger::copyInto(benchledger::ledger(std::atoi(argv[2])), kept);
        QTextStream(stdout) << copied.store << ' ' << copied.settings << Qt::endl;
        return 0;
    }
    // The section at a width, with a search typed, saved as a picture; the filter bar's
    // group widths and rows on standard output (LANGUAGE=nl or fr for the other texts).
    if (argc == 6 && std::strcmp(argv[1], "--grab") == 0) {
        OpenSection section(std::atoi(argv[2]));
        section.view->resize(std::atoi(argv[3]), 800);
        section.scope->setSearchText(QString::fromLocal8Bit(argv[4]));
        section.settle();
        section.settle();
        MacFilterBar *bar = section.view->filterBar();
        QTextStream out(stdout);
        out << "bar " << bar->width() << 'x' << bar->height() << " groups";
        for (int i = 0; i < 4; ++i)
            out << ' ' << bar->group(i)->sizeHint().width() << 'x' << bar->group(i)->sizeHint().height() << (bar->group(i)->isVisible() ? "" : "(hidden)");
        out << " rows";
        for (const QList<int> &row : bar->barLayout()->rows(bar->contentsRect().width() - 24)) {
            out << " (";
            for (int member : row)
                out << member;
            out << ')';
        }
        out << Qt::endl;
        return section.view->grab().save(QString::fromLocal8Bit(argv[5]), "PNG") ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
