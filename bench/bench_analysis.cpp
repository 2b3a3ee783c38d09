/*
 * Times the analysis code over generated ledgers of 10,000, 50,000 and 100,000 lines held in
 * memory, plus the formatting of a period title. The ledger benchmarks prepare their lines and
 * settings first and pass just the analysis to run, which hands it to the shared measuring helper.
 * A fixed zone and reference moment take the place of the current time, so the results do not
 * depend on the day the program runs.
 */
#include "BenchData.h"
#include "BenchMemory.h"

#include "analysis/AnomalyDetectionService.h"
#include "analysis/IncomeSpendingSeries.h"
#include "analysis/MonthComparison.h"
#include "analysis/RecurringTransactionDetector.h"
#include "analysis/SelectionPeriod.h"
#include "analysis/SpendingAlertsService.h"

#include <benchmark/benchmark.h>

#include <QHash>

namespace {

// Defined before reference, which uses it: within one source file such objects are initialised in
// order of definition.
const QTimeZone zone("Europe/Brussels");
const QDateTime reference(QDate(2024, 12, 15), QTime(12, 0), zone);

// A year of lines, most categorised, with 30 monthly and 10 weekly series among them.
const QList<Transaction> &ledger(int count)
{
    // Kept by line count, so the six ledger benchmarks share one list per size. The function
    // returns a reference into the hash, and inserting another size may move its entries, so do
    // not ask for a new size while still using an earlier list.
    static QHash<int, QList<Transaction>> made;
    auto found = made.find(count);
    if (found != made.end())
        return *found;
    return *made.insert(count, benchdata::categorisedLedger(count));
}

AlertSettingsSnapshot settings()
{
    AlertSettingsSnapshot snapshot;
    snapshot.comparisonPeriod = ComparisonPeriod::threeMonthAverage;
    // Four categories get a limit of 400. The budgetStatus call below asks about groceries, which
    // must be among them to have one.
    for (TransactionCategory category : {TransactionCategory::groceries, TransactionCategory::restaurants,
                                         TransactionCategory::shopping, TransactionCategory::subscriptions})
        snapshot.limits.insert(category, Decimal(400));
    return snapshot;
}

template<typename Work>
void run(benchmark::State &state, qsizetype rows, Work work)
{
    benchmemory::measured(state, rows, work);
}

void BM_Detector(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    const RecurringTransactionDetector detector;
    // Lives outside the lambda so that the last pass's count is still there for the label.
    qsizetype found = 0;
    run(state, lines.size(), [&] {
        const QList<RecurringTransaction> series = detector.detect(lines, reference, zone);
        found = series.size();
        benchmark::DoNotOptimize(found);
    });
    state.SetLabel(std::to_string(found) + " series");
}

void BM_MonthlyComparison(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    const AlertSettingsSnapshot snapshot = settings();
    run(state, lines.size(), [&] {
        benchmark::DoNotOptimize(SpendingAlertsService::monthlyComparison(lines, snapshot, reference, zone));
    });
}

void BM_BudgetAlertsAndStatus(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    const AlertSettingsSnapshot snapshot = settings();
    run(state, lines.size(), [&] {
        // Both calls fall in one measured pass, so the time reported is their sum.
        benchmark::DoNotOptimize(SpendingAlertsService::budgetAlerts(lines, snapshot.limits, reference, zone));
        benchmark::DoNotOptimize(SpendingAlertsService::budgetStatus(TransactionCategory::groceries, lines,
                                                                      snapshot.limits, reference, zone));
    });
}

void BM_Anomalies(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    const AnomalyDetectionService service;
    run(state, lines.size(), [&] { benchmark::DoNotOptimize(service.detect(lines, reference, zone)); });
}

void BM_MonthComparison(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    // The same list serves as both sides, so a pass is given twice the lines that the row count
    // states.
    run(state, lines.size(), [&] { benchmark::DoNotOptimize(MonthComparison(lines, lines)); });
}

// The journal chart over the whole year (months, the bucket size it picks) and over
// the last 60 days (days).
void BM_Series(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    const QDateTime yearStart(QDate(2024, 1, 1), QTime(0, 0), zone);
    // Sixty days before 15 December 2024 is 16 October 2024.
    const QDateTime sixtyDaysBack = *CalendarDates::adding(reference, CalendarDates::Component::day, -60, zone);
    run(state, lines.size(), [&] {
        // Choosing the bucket size is part of the measured work.
        const auto unit = IncomeSpendingSeries::bucketComponent(yearStart, reference, zone);
        benchmark::DoNotOptimize(IncomeSpendingSeries::buckets(lines, yearStart, reference, unit, std::nullopt, zone));
        benchmark::DoNotOptimize(IncomeSpendingSeries::buckets(lines, sixtyDaysBack, reference,
                                                               CalendarDates::Component::day, std::nullopt, zone));
    });
}

// Warm: the formatters are cached after the first call.
void BM_DisplayTitle(benchmark::State &state)
{
    SelectionPeriod period;
    period.month = reference;
    period.start = QDateTime(QDate(2024, 12, 3), QTime(9, 0), zone);
    period.end = QDateTime(QDate(2024, 12, 10), QTime(18, 0), zone);
    const QLocale locale(QStringLiteral("nl_BE"));
    benchmark::DoNotOptimize(period.displayTitle(locale, zone));
    for (auto _ : state)
        benchmark::DoNotOptimize(period.displayTitle(locale, zone));
    // There is no row count to give run, so this benchmark loops by itself and sets its own memory
    // counter.
    state.counters["peakMB"] = benchmemory::peakRssMB();
}

} // namespace

BENCHMARK(BM_Detector)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthlyComparison)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetAlertsAndStatus)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Anomalies)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthComparison)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Series)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayTitle)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
