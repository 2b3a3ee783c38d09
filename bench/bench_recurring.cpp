/*
 * Times five analysis services on ledgers that hold known monthly series, with a fixed reference
 * moment and time zone so that runs can be compared. Each benchmark takes its ledger from a shared
 * table, made at the first request for a size, repeats one service call and hands the row count
 * and the last result to a common report. Detection and forecast drop the shared caches in every
 * iteration, while the bills benchmark gets its series from one detection before the loop.
 */
#include "BenchData.h"
#include "BenchMemory.h"
#include "QtBenchmarkMain.h"

#include "analysis/RecurringTransactionDetector.h"
#include "analysis/TransactionIdIndex.h"
#include "analysis/SpendingAwarenessService.h"
#include "analysis/SpendingForecastService.h"
#include "analysis/SpendingStreakService.h"
#include "analysis/SubscriptionsService.h"
#include "analysis/UpcomingBillsService.h"

#include <QHash>

// The recurring side of the analysis over synthetic ledgers of five years with recurring
// series among the card payments. Run one size per process to read the peak memory:
//   bench_recurring --benchmark_filter='/100000$'
namespace {

// Must stay above the reference moment, which is built from it: globals in one file are
// initialised in the order they are written.
const QTimeZone zone("Europe/Brussels");
const QDateTime reference(QDate(2028, 12, 15), QTime(12, 0), zone);

// Returns a reference into the table. Inserting another size may move the entries, so a caller
// should fetch its ledger at the start and not keep it across a call with a new count.
const QList<Transaction> &ledger(int count)
{
    static QHash<int, QList<Transaction>> made;
    auto found = made.find(count);
    if (found != made.end())
        return *found;
    QList<Transaction> lines = benchdata::ledger(count, 2000, 60);
    const QList<TransactionCategory> &categories = allCases<TransactionCategory>();
    // Rows 0, 7, 14 and so on keep the category they were generated with; the others go round all
    // categories by index.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i % 7 != 0)
            lines[i].setCategory(categories[i % categories.size()]);
    }
    // 40 monthly subscriptions and bills, a salary and a savings transfer, every month up to
    // November 2028: the December instalments are still to come.
    const QDateTime first(QDate(2024, 1, 3), QTime(9, 0), zone);
    // Adds 59 monthly rows, the last in November 2028. Each date is counted from the start and not
    // from the previous row, so a series on the 29th falls on 28 February 2025 and returns to the
    // 29th in March. The day offset must stay at 28 or less: a start in February would push the
    // last row into December.
    const auto series = [&](const QString &name, Decimal amount, TransactionCategory category, int day) {
        for (int m = 0; m < 59; ++m)
            lines.append(Transaction(QUuid::createUuid(), first.addDays(day).addMonths(m), QStringLiteral("Domiciliëring"),
                                     amount, QStringLiteral("EUR"), name, std::nullopt, category, std::nullopt,
                                     std::nullopt, false, BankSource::kbc, first));
    };
    const TransactionCategory kinds[] = {TransactionCategory::subscriptions, TransactionCategory::telecom,
                                         TransactionCategory::insurance, TransactionCategory::utilities};
    // Amounts run from -4.99 (s = 0) to -102.49 (s = 39). The number after the letter keeps names
    // apart once the letters repeat: SERVICE A0 and SERVICE A26. With the salary and the savings
    // transfer, 42 series add 2,478 rows.
    for (int s = 0; s < 40; ++s)
        series(QStringLiteral("SERVICE %1").arg(QChar(u'A' + s % 26)) + QString::number(s), Decimal::fromParts(-(499 + 250 * s), -2),
               kinds[s % 4], s % 27);
    series(QStringLiteral("WERKGEVER NV"), Decimal(3200), TransactionCategory::salary, 24);
    series(QStringLiteral("EIGEN SPAARREKENING"), Decimal(-500), TransactionCategory::transfers, 25);
    return *made.insert(count, lines);
}

// The rate counts ledger rows per second, the added series included. The found figure comes from
// the last iteration and shows that the service had something to work on.
void report(benchmark::State &state, qsizetype rows, qsizetype found)
{
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peakMB"] = benchmemory::peakRssMB();
    state.counters["found"] = double(found);
}

void BM_Detect(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    const SubscriptionsService service;
    qsizetype found = 0;
    for (auto _ : state) {
        // Without dropping both caches, later iterations could reuse the first one's detection and
        // time only a lookup.
        RecurringTransactionDetector::forgetSharedDetections();
        TransactionIdIndex::forgetKeptIndexes();
        const SubscriptionsSummary summary = service.detect(lines, reference, {}, zone);
        found = summary.subscriptions.size();
        benchmark::DoNotOptimize(found);
    }
    report(state, lines.size(), found);
}

void BM_Forecast(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    const SpendingForecastService service(3);
    qsizetype found = 0;
    for (auto _ : state) {
        // The forecast is measured cold as well, so its time includes any detection and indexing
        // it needs.
        RecurringTransactionDetector::forgetSharedDetections();
        TransactionIdIndex::forgetKeptIndexes();
        const SpendingForecast forecast = service.forecast(lines, reference, zone);
        found = forecast.expectedCharges.size();
        benchmark::DoNotOptimize(found);
    }
    report(state, lines.size(), found);
}

void BM_Bills(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    // Detected once outside the loop, so the time is that of matching bills to known series.
    const QList<RecurringTransaction> series = RecurringTransactionDetector().detect(lines, reference, zone);
    qsizetype found = 0;
    for (auto _ : state) {
        found = UpcomingBillsService::upcomingBills(lines, series, reference, zone).size();
        benchmark::DoNotOptimize(found);
    }
    report(state, lines.size(), found);
}

void BM_Streaks(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    // Only these four categories get a limit, 400 each; the other settings keep their defaults.
    AlertSettingsSnapshot settings;
    for (const TransactionCategory c : {TransactionCategory::groceries, TransactionCategory::restaurants,
                                        TransactionCategory::shopping, TransactionCategory::transport})
        settings.limits.insert(c, Decimal(400));
    qsizetype found = 0;
    for (auto _ : state) {
        const SpendingStreakResult result = SpendingStreakService::streaks(lines, settings, reference, zone);
        // Here the reported figure is the length of a streak, not a number of items.
        found = result.bestDailyStreak();
        benchmark::DoNotOptimize(found);
    }
    report(state, lines.size(), found);
}

void BM_Nudges(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    qsizetype found = 0;
    for (auto _ : state) {
        found = SpendingAwarenessService::weeklyNudges(lines, reference, zone).nudges.size();
        benchmark::DoNotOptimize(found);
    }
    report(state, lines.size(), found);
}

} // namespace

BENCHMARK(BM_Detect)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Forecast)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bills)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Streaks)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nudges)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

TILLWISE_QT_BENCHMARK_MAIN();
