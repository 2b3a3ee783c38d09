#include "core/HugePageHeap.h"
#include "model/BankAccountEntity.h"
#include "scope/MacScope.h"
#include "sections/accounts/AccountsTableModel.h"
#include "sections/accounts/MacAccountsView.h"
#include "sections/entities/MacEntitiesView.h"
#include "sections/portfolio/MacPortfolioView.h"
#include "shell/ExportRenderers.h"
#include "shell/MacExport.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"

#include "BenchLedger.h"
#include "BenchMemory.h"
#include "QtBenchmarkMain.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <ctime>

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

}  // namespace

TILLWISE_QT_WIDGETS_BENCHMARK_MAIN()
