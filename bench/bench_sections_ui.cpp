#include "core/HugePageHeap.h"
#include "core/SettingsStore.h"
#include "model/BankAccountEntity.h"
#include "scope/MacScope.h"
#include "sections/accounts/AccountsTableModel.h"
#include "sections/accounts/MacAccountsView.h"
#include "sections/entities/MacEntitiesView.h"
#include "sections/portfolio/MacPortfolioView.h"
#include "shell/ExportRenderers.h"
#include "shell/MacExport.h"
#include "shell/MacMainWindow.h"
#include "shell/MacPeriodPicker.h"
#include "shell/MacRootView.h"
#include "shell/ShellServices.h"
#include "shell/TillwiseApp.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"

#include "BenchLedger.h"
#include "BenchMemory.h"
#include "BenchSeededHome.h"
#include "QtBenchmarkMain.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QToolButton>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <ctime>
#include <map>

namespace {

using namespace benchledger;

// The shared ledger (3 entities, 6 accounts) with four more accounts: 10 in all.
struct Window
{
    QTemporaryDir dir;
    std::unique_ptr<OpenStore> open;
    std::unique_ptr<MacScope> scope;

    explicit Window(int rows)
    {
        LedgerFile &file = ledger(rows);
        const CopiedFiles copied = copyInto(file, dir);
        open = std::make_unique<OpenStore>(copied.store, copied.settings);
        BankAccountStore &accounts = open->store->bankAccountStore();
        if (accounts.allAccounts().size() < 10) {
            for (int a = 0; a < 4; ++a) {
                const BankAccount account(QStringLiteral("Extra %1").arg(a), BankSource::belfius, std::nullopt,
                                          std::nullopt, AccountType::savings, QStringLiteral("banknote"),
                                          QStringLiteral("#4A90D9"), a == 3, Decimal(100 * a), std::nullopt,
                                          file.entities.at(a % 3));
                if (!accounts.upsert(account).ok())
                    qFatal("bench account not saved");
            }
        }
        open->store->bankAccountsDidChange();
        scope = std::make_unique<MacScope>(QDateTime::currentDateTime(), *open->settings, QStringList());
    }
    TransactionStore &store() { return *open->store; }
};

// What the accounts section computes in the pool after a store change: counts and
// balances of the ten accounts over the ledger, then the rows on the GUI thread.
void BM_AccountsFigures(benchmark::State &state)
{
    Window window(int(state.range(0)));
    TransactionStore &store = window.store();
    const QList<BankAccount> accounts = store.bankAccountStore().allAccounts();
    const QList<Transaction> transactions = store.allTransactions();
    for (auto _ : state)
        benchmark::DoNotOptimize(AccountsTableModel::figures(accounts, transactions).size());
    state.counters["accounts"] = double(accounts.size());
    report(state);
}
BENCHMARK(BM_AccountsFigures)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The GUI thread's share of an accounts-table rebuild: the rows from the accounts, the
// entity names and the last figures.
void BM_AccountsRowsOnGuiThread(benchmark::State &state)
{
    Window window(int(state.range(0)));
    TransactionStore &store = window.store();
    AccountsTableModel model;
    const AccountsTableModel::FigureMap figures =
        AccountsTableModel::figures(store.bankAccountStore().allAccounts(), store.allTransactions());
    for (auto _ : state) {
        // A store change: the lists are read again.
        store.bankAccountStore().refresh();
        QHash<QUuid, AccountsTableModel::EntityCell> entities;
        for (const auto &entity : store.financialEntityStore().allEntities())
            entities.insert(entity->id(), {AccountsTableModel::EntityCell::Kind::entity, entity->displayName(),
                                           entity->iconName(), QColor()});
        model.setRows(AccountsTableModel::rows(store.bankAccountStore().allAccounts(), entities, figures, true));
    }
    report(state);
}
BENCHMARK(BM_AccountsRowsOnGuiThread)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The whole section after a store change, as the user waits for it: GUI-thread step,
// the pool's run and the delivery.
void BM_AccountsViewRefresh(benchmark::State &state)
{
    Window window(int(state.range(0)));
    MacAccountsView view(window.store(), *window.scope);
    for (auto _ : state) {
        window.store().invalidateCaches();
        (void)window.store().allTransactions();
        window.store().bankAccountStore().refresh();
        while (!view.isUpToDate())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    report(state);
}
BENCHMARK(BM_AccountsViewRefresh)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same after a correction of one row made through the store, the change a user makes
// most; `gui_ms` is the GUI thread's step (the change and the next read of the ledger),
// `gui_cpu_ms` its CPU time, `gui_worst_pass_ms` the CPU time of the longest pass of the
// event loop that followed, up to the table shown again. Second argument 1: the ledger
// dropped after the change, as every save did before the store patched it.
void BM_AccountsViewRefreshAfterEdit(benchmark::State &state)
{
    Window window(int(state.range(0)));
    const bool reread = state.range(1) != 0;
    MacAccountsView view(window.store(), *window.scope);
    const QList<Transaction> ledger = window.store().allTransactions();
    QElapsedTimer clock;
    qint64 guiNs = 0;
    qint64 guiCpuNs = 0;
    qint64 worstPass = 0;
    qsizetype next = 0;
    for (auto _ : state) {
        const Transaction &row = ledger.at((next++ * 7919) % ledger.size());
        clock.start();
        const qint64 cpu = benchmemory::threadCpuNanoseconds();
        (void)window.store().updateCategory(
            row.id(), next % 2 ? TransactionCategory::restaurants : TransactionCategory::groceries, std::nullopt);
        if (reread)
            window.store().invalidateCaches();
        (void)window.store().allTransactions();
        guiNs += clock.nsecsElapsed();
        guiCpuNs += benchmemory::threadCpuNanoseconds() - cpu;
        while (!view.isUpToDate()) {
            const qint64 before = benchmemory::threadCpuNanoseconds();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            worstPass = std::max(worstPass, benchmemory::threadCpuNanoseconds() - before);
        }
    }
    const double iterations = double(std::max<qint64>(1, state.iterations()));
    state.counters["gui_ms"] = double(guiNs) / 1e6 / iterations;
    state.counters["gui_cpu_ms"] = double(guiCpuNs) / 1e6 / iterations;
    state.counters["gui_worst_pass_ms"] = double(worstPass) / 1e6;
    report(state);
}
BENCHMARK(BM_AccountsViewRefreshAfterEdit)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The portfolio's rows in the pool: each entity's rows and balances over the ledger.
void BM_PortfolioRows(benchmark::State &state)
{
    Window window(int(state.range(0)));
    TransactionStore &store = window.store();
    MacPortfolioView view(store);
    const auto inputs = view.entityInputs();
    const QList<BankAccount> accounts = store.bankAccountStore().allAccounts();
    const QList<Transaction> transactions = store.allTransactions();
    for (auto _ : state)
        benchmark::DoNotOptimize(MacPortfolioView::computeRows(inputs, accounts, transactions).size());
    report(state);
}
BENCHMARK(BM_PortfolioRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The GUI-thread part of a portfolio refresh: the inputs copied out of the store.
void BM_PortfolioInputsOnGuiThread(benchmark::State &state)
{
    Window window(int(state.range(0)));
    TransactionStore &store = window.store();
    MacPortfolioView view(store);
    for (auto _ : state) {
        store.bankAccountsDidChange();
        benchmark::DoNotOptimize(view.entityInputs().size());
    }
    report(state);
}
BENCHMARK(BM_PortfolioInputsOnGuiThread)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The entities section's counts: four counting queries per entity and the global rules,
// on the GUI thread.
void BM_EntitiesCounts(benchmark::State &state)
{
    Window window(int(state.range(0)));
    TransactionStore &store = window.store();
    FinancialEntityStore &entities = store.financialEntityStore();
    for (auto _ : state) {
        qint64 sum = 0;
        for (const auto &entity : entities.allEntities())
            sum += entities.ownedCounts(entity->id()).total;
        sum += entities.globalRuleCount();
        benchmark::DoNotOptimize(sum);
    }
    report(state);
}
BENCHMARK(BM_EntitiesCounts)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// An export of the whole ledger as the window makes it once the file is chosen: the job
// gathered on the GUI thread (the entity's rows, the scope, the account names), then the
// rows drawn and written in the pool. `gui_ms` is the GUI thread's CPU time for the job
// and the start, `gui_worst_pass_ms` the CPU time of the longest pass of the event loop
// until the file is written. Second argument 0: the CSV, 1: the PDF report.
void BM_ExportOnGuiThread(benchmark::State &state)
{
    Window window(int(state.range(0)));
    const MacExport::Request request{state.range(1) == 0 ? MacExportKind::csv : MacExportKind::pdf, false};
    const auto renderer = std::make_shared<ExportRenderers>();
    (void)window.store().transactions(window.scope->entityId());
    const QString path = window.dir.filePath(QStringLiteral("export"));
    qint64 guiNs = 0;
    qint64 worstPass = 0;
    for (auto _ : state) {
        const qint64 cpu = benchmemory::threadCpuNanoseconds();
        QFuture<std::optional<QString>> written =
            MacExport::writeInPool(MacExport::job(window.store(), *window.scope, request, path, renderer));
        guiNs += benchmemory::threadCpuNanoseconds() - cpu;
        while (!written.isFinished()) {
            const qint64 before = benchmemory::threadCpuNanoseconds();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            worstPass = std::max(worstPass, benchmemory::threadCpuNanoseconds() - before);
            QThread::msleep(1);
        }
        if (written.result())
            qFatal("bench export not written");
    }
    const double iterations = double(std::max<qint64>(1, state.iterations()));
    state.counters["gui_ms"] = double(guiNs) / 1e6 / iterations;
    state.counters["gui_worst_pass_ms"] = double(worstPass) / 1e6;
    report(state);
}
BENCHMARK(BM_ExportOnGuiThread)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The program's own window over a ledger that tillwise-devseed wrote (BenchSeededHome.h;
// `varied`: with its --varied texts): the shell, its toolbar and every section as the
// user reaches them.
struct ProgramWindow
{
    QTemporaryDir home;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<TillwiseApp> app;
    MacMainWindow *window = nullptr;

    ProgramWindow(int rows, bool varied)
    {
        benchhome::copySeededHome(rows, home.path(), varied);
        qputenv("TILLWISE_HOME", QFile::encodeName(home.path()));
        const QStringList arguments = {QStringLiteral("tillwise"), QStringLiteral("-hasCompletedOnboarding"),
                                       QStringLiteral("YES"), QStringLiteral("-hasChosenAuthPath"),
                                       QStringLiteral("YES")};
        settings = std::make_unique<SettingsStore>(SettingsStore::standardFilePath(), arguments);
        SettingsStore::setStandard(settings.get());
        app = std::make_unique<TillwiseApp>(*settings, arguments, ShellServices());
        window = app->openWindow();
        window->resize(1280, 800);
        settle();
    }
    ~ProgramWindow()
    {
        settle();
        delete window;
        QThreadPool::globalInstance()->waitForDone();
        app.reset();
        SettingsStore::setStandard(nullptr);
        settings.reset();
    }
    MacRootView &root() const { return *window->rootView(); }

    // Until the window has nothing left to do: every run in the pool delivered, every
    // posted event handled, then drawn. Returns the CPU time of the longest pass of the
    // event loop (the drawing included).
    qint64 settle()
    {
        qint64 worst = 0;
        int quiet = 0;
        while (quiet < 2) {
            const qint64 before = benchmemory::threadCpuNanoseconds();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            worst = std::max(worst, benchmemory::threadCpuNanoseconds() - before);
            if (QThreadPool::globalInstance()->waitForDone(0)) {
                ++quiet;
            } else {
                quiet = 0;
                QThreadPool::globalInstance()->waitForDone(1);
            }
        }
        const qint64 before = benchmemory::threadCpuNanoseconds();
        window->repaint();
        return std::max(worst, benchmemory::threadCpuNanoseconds() - before);
    }
};

// Ten times one step of the user's: the window's thread (CPU time of the step's own call
// and of the longest pass of the event loop after it, the worst of ten) and the time
// from the click to the section drawn with its new figures (worst and median).
struct StepTimes
{
    std::vector<double> wallMs;
    double guiWorstMs = 0;

    void time(ProgramWindow &program, const std::function<void()> &step)
    {
        QElapsedTimer clock;
        clock.start();
        const qint64 before = benchmemory::threadCpuNanoseconds();
        step();
        const qint64 own = benchmemory::threadCpuNanoseconds() - before;
        const qint64 pass = program.settle();
        wallMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        guiWorstMs = std::max(guiWorstMs, double(std::max(own, pass)) / 1e6);
    }
    void report(benchmark::State &state, const std::string &name) const
    {
        if (wallMs.empty())
            return;
        std::vector<double> sorted = wallMs;
        std::sort(sorted.begin(), sorted.end());
        state.counters[name + "_gui_ms_worst"] = guiWorstMs;
        state.counters[name + "_ms_worst"] = sorted.back();
        state.counters[name + "_ms_median"] = sorted[sorted.size() / 2];
    }
};

// One section of the window, second argument its place in the sidebar's order, third 1
// for the varied ledger (every counterparty its own) and 0 for the seeder's few texts: ten
// switches to it from the journal (from the goals for the journal), ten month steps in
// it (back one, forward one) and ten entity switches in it (the household and the
// company in turn; none where the company has no such section).
void BM_WindowSection(benchmark::State &state)
{
    const MacSection section = allCases<MacSection>().at(state.range(1));
    state.SetLabel(rawValue(section).toStdString());
    ProgramWindow program(int(state.range(0)), state.range(2) != 0);
    MacRootView &root = program.root();
    const MacSection away = section == MacSection::journal ? MacSection::goals : MacSection::journal;
    StepTimes switches, months, entities;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            root.setSection(away);
            program.settle();
            switches.time(program, [&] { root.setSection(section); });
        }
        for (int i = 0; i < 10; ++i) {
            QToolButton *button =
                i % 2 == 0 ? root.periodPicker()->previousButton() : root.periodPicker()->nextButton();
            months.time(program, [button] { button->click(); });
        }
        const std::optional<QUuid> household = root.scope().entityId();
        std::optional<QUuid> company;
        for (const auto &entity : root.store()->financialEntityStore().allEntities()) {
            if (entity->id() != household)
                company = entity->id();
        }
        if (company && !MacSectionInfo::isHidden(section, root.store()->financialEntityStore().entity(company))) {
            for (int i = 0; i < 10; ++i)
                entities.time(program, [&root, id = i % 2 == 0 ? company : household] { root.scope().setEntityId(id); });
        }
    }
    switches.report(state, "switch");
    months.report(state, "month");
    entities.report(state, "entity");
    benchledger::report(state);
}
BENCHMARK(BM_WindowSection)
    ->ArgsProduct({{10000, 100000, 1000000}, benchmark::CreateDenseRange(0, 18, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The program itself, started afresh on a copy of the seeded ledger, offscreen: the time
// from its start to the journal drawn with its figures (the line it logs then, under
// "tillwise.startup.info=true") and its peak memory by then; median, best and worst of
// the runs. Second argument 1: the varied ledger.
void BM_ProgramFirstScreen(benchmark::State &state)
{
    std::vector<double> wallMs;
    double peakMiB = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        benchhome::copySeededHome(int(state.range(0)), home.path(), state.range(1) != 0);
        QProcess program;
        const benchhome::FirstScreen shown = benchhome::startWindow(program, home.path());
        const QByteArray &err = shown.log;
        const double ms = shown.ms;
        const qsizetype at = err.indexOf("peak memory ");
        if (at < 0)
            qFatal("the program drew no first screen: %s", err.constData());
        peakMiB = std::max(peakMiB, err.mid(at + 12).split(' ').value(0).toDouble());
        wallMs.push_back(ms);
        program.kill();
        program.waitForFinished();
    }
    std::sort(wallMs.begin(), wallMs.end());
    state.counters["first_screen_ms_median"] = wallMs[wallMs.size() / 2];
    state.counters["first_screen_ms_best"] = wallMs.front();
    state.counters["first_screen_ms_worst"] = wallMs.back();
    state.counters["peak_MiB_worst"] = peakMiB;
}
BENCHMARK(BM_ProgramFirstScreen)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

}  // namespace

TILLWISE_QT_WIDGETS_BENCHMARK_MAIN()
