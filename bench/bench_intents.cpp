// The command-line balance over a ledger of 10,000 and 100,000 rows spread over the
// twelve months up to this one: the whole program as a shortcut runs it (start, open,
// fetch the month, answer), and the intent alone in this process.
#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "model/ModelContainerFactory.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "system/GetBalanceIntent.h"
#include "system/WidgetDataProvider.h"

#include "BenchData.h"
#include "BenchMemory.h"
#include "QtBenchmarkMain.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include <sys/resource.h>

namespace {

// A data folder whose store holds `rows` transactions, the last twelfth in this month.
struct DataFolder
{
    // Deleted with this object, so the folder must outlive each run that opens the store in it.
    QTemporaryDir dir;

    explicit DataFolder(int rows)
    {
        const QString store = QDir(dir.path()).filePath(QString::fromLatin1(ModelContainerFactory::storeFileName));
        auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(store));
        if (!container)
            qFatal("bench store not created");
        ModelContext &context = container.value()->mainContext();
        const QTimeZone zone = CalendarDates::current();
        const QDateTime now = Clock::now();
        // Whole months from December 2024 to the current month, so a row dated December 2024 lands
        // in this month. In June 2025 the shift is 1 * 12 + 6 - 12 = 6; in October 2024 it is -2.
        const int shift = (now.date().year() - 2024) * 12 + now.date().month() - 12;
        for (const Transaction &t : benchdata::ledger(rows, 400)) {
            const QDateTime date = *CalendarDates::adding(t.date(), CalendarDates::Component::month, shift, zone);
            Transaction moved(t.id(), date, t.description(), t.amount(), t.currency(), t.counterparty(), std::nullopt,
                              TransactionCategory::groceries, std::nullopt, std::nullopt, false, t.bankSource(), date);
            context.insert(std::make_shared<TransactionEntity>(moved));
        }
        // One save after all the inserts; without it the rows would not be on disk for the program
        // or intent that opens the store later.
        if (!context.save())
            qFatal("bench store not saved");
    }
};

// Builds the store for a size on first use and keeps it until the process ends, so both balance
// benchmarks share one folder per size and its creation is never timed.
DataFolder &folder(int rows)
{
    static std::map<int, std::unique_ptr<DataFolder>> folders;
    // For a new size, operator[] inserts a null pointer, which the check below fills through the
    // reference.
    auto &made = folders[rows];
    if (!made)
        made = std::make_unique<DataFolder>(rows);
    return *made;
}

void BM_BalanceProgram(benchmark::State &state)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/tillwise");
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError("the tillwise program is not built");
        return;
    }
    DataFolder &data = folder(int(state.range(0)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the child's environment changes here; the entry replaces a TILLWISE_HOME inherited from
    // this process.
    environment.insert(QStringLiteral("TILLWISE_HOME"), data.dir.path());
    for (auto _ : state) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(program, {QStringLiteral("balance")});
        // Also false when the program could not be started or runs longer than 60 seconds.
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("tillwise balance failed");
            return;
        }
        benchmark::DoNotOptimize(child.readAllStandardOutput());
    }
    rusage children {};
    // The peak is that of the largest child waited for so far, not a sum, so a later size's figure
    // can't fall below an earlier one's. Linux gives it in kilobytes: 51200 becomes 50 MB.
    getrusage(RUSAGE_CHILDREN, &children);
    state.counters["child_peak_rss_MB"] = double(children.ru_maxrss) / 1024.0;
}
// Wall-clock time is what counts, since the work happens in the child and this process mostly
// waits.
BENCHMARK(BM_BalanceProgram)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_BalanceIntent(benchmark::State &state)
{
    DataFolder &data = folder(int(state.range(0)));
    // Set for the whole process, and before the loop, so that each perform() finds this size's
    // store.
    qputenv("TILLWISE_HOME", data.dir.path().toUtf8());
    for (auto _ : state)
        benchmark::DoNotOptimize(GetBalanceIntent().perform().ok());
    state.counters["peak_rss_MB"] = benchmemory::peakRssMB();
}
BENCHMARK(BM_BalanceIntent)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The widget's summary of a ledger of 50,000 lines, as the feed builds it in the pool.
void BM_WidgetBuild(benchmark::State &state)
{
    const QList<Transaction> ledger = benchdata::categorisedLedger(int(state.range(0)));
    // A fixed moment, unlike the clock used for the stores above, keeps the summary independent of
    // the day of the run.
    const QDateTime now(QDate(2024, 12, 14), QTime(12, 0), QTimeZone("Europe/Brussels"));
    const QTimeZone zone("Europe/Brussels");
    for (auto _ : state)
        benchmark::DoNotOptimize(WidgetDataProvider::build(ledger, now, zone));
    state.counters["peak_rss_MB"] = benchmemory::peakRssMB();
}
BENCHMARK(BM_WidgetBuild)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

TILLWISE_QT_BENCHMARK_MAIN();
