#include "BenchData.h"
#include "BenchMemory.h"

#include "analysis/RecurringTransactionDetector.h"
#include "analysis/TransactionIdIndex.h"
#include "guidance/FinancialHealthService.h"
#include "guidance/GuidanceMath.h"
#include "guidance/MilestoneService.h"
#include "guidance/MonthlyChallengeService.h"
#include "guidance/PersonalizedTipsService.h"
#include "guidance/ProgressJournalService.h"

#include <benchmark/benchmark.h>

#include <QHash>

namespace {

const QTimeZone zone("Europe/Brussels");
const QDateTime reference(QDate(2024, 12, 15), QTime(12, 0), zone);

const QList<Transaction> &ledger(int count)
{
    static QHash<int, QList<Transaction>> made;
    auto found = made.find(count);
    if (found != made.end())
        return *found;
    return *made.insert(count, benchdata::categorisedLedger(count));
}

QHash<TransactionCategory, Decimal> limits()
{
    QHash<TransactionCategory, Decimal> map;
    for (TransactionCategory category : {TransactionCategory::groceries, TransactionCategory::restaurants,
                                         TransactionCategory::shopping, TransactionCategory::subscriptions})
        map.insert(category, Decimal(400));
    return map;
}

QList<SavingsGoal> goals()
{
    QList<SavingsGoal> list;
    for (int i = 0; i < 5; ++i)
        list.append(SavingsGoal(QUuid::createUuid(), QStringLiteral("Goal %1").arg(i), Decimal(1000 * (i + 1)),
                                Decimal(400 * i), QStringLiteral("EUR"), std::nullopt, false, false, reference,
                                reference, std::nullopt, QStringLiteral("star"), QStringLiteral("#3366FF"),
                                std::nullopt, false, std::nullopt));
    return list;
}

// The whole score: one recurring detection and the bills from it, the month sums.
void BM_HealthScore(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    const auto map = limits();
    benchmemory::measured(state, lines.size(), [&] {
        guidance::LedgerMonths::forgetKeptCuts();
        RecurringTransactionDetector::forgetSharedDetections();
        TransactionIdIndex::forgetKeptIndexes();
        benchmark::DoNotOptimize(FinancialHealthService::score(lines, map, reference, reference, zone));
    });
}

void BM_ProgressJournal(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    const auto map = limits();
    const QList<SavingsGoal> list = goals();
    benchmemory::measured(state, lines.size(), [&] {
        guidance::LedgerMonths::forgetKeptCuts();
        benchmark::DoNotOptimize(ProgressJournalService::journal(lines, map, list, reference, zone));
    });
}

void BM_Challenges(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    benchmemory::measured(state, lines.size(), [&] {
        guidance::LedgerMonths::forgetKeptCuts();
        benchmark::DoNotOptimize(MonthlyChallengeService::challenges(lines, reference, zone));
    });
}

// One recurring detection inside (the subscription reminder).
void BM_Tips(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    const auto map = limits();
    benchmemory::measured(state, lines.size(), [&] {
        guidance::LedgerMonths::forgetKeptCuts();
        RecurringTransactionDetector::forgetSharedDetections();
        TransactionIdIndex::forgetKeptIndexes();
        benchmark::DoNotOptimize(PersonalizedTipsService::tips(lines, map, reference, zone));
    });
}

void BM_Milestones(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    const QList<SavingsGoal> list = goals();
    benchmemory::measured(state, lines.size(), [&] {
        guidance::LedgerMonths::forgetKeptCuts();
        benchmark::DoNotOptimize(MilestoneService::milestones(lines, list, {}, reference, zone));
    });
}

} // namespace

BENCHMARK(BM_HealthScore)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressJournal)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Challenges)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tips)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Milestones)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
