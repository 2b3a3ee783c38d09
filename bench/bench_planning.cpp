/*
 * Times the planning calculations over generated ledgers of 10,000 to 100,000 rows, one simulation
 * over a ready baseline, and the recording of net-worth snapshots in an on-disk store. Ledgers are
 * built once per row count and shared by the benchmarks, so setup stays outside the timing loops.
 * All calculations that need a date get the same fixed reference and zone, which keeps results
 * independent of the day and machine of the run.
 */
#include "BenchData.h"
#include "QtBenchmarkMain.h"

#include "analysis/RecurringTransactionDetector.h"
#include "analysis/TransactionIdIndex.h"
#include "core/SettingsStore.h"
#include "persistence/ModelContainer.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContext.h"
#include "model/NetWorthItemEntity.h"
#include "planning/FIRECalculatorService.h"
#include "planning/IncomeDetectionService.h"
#include "planning/NetWorthHistoryService.h"
#include "planning/WhatIfService.h"
#include "planning/WhatIfSimulator.h"

#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

const QTimeZone zone("Europe/Brussels");
// Built from zone, so it must stay below it: objects in one file are initialised in order of
// declaration.
const QDateTime reference(QDate(2024, 12, 15), QTime(12, 0), zone);

// A year of lines with every built-in category in turn.
const QList<Transaction> &ledger(int count)
{
    // Kept for the whole process, one list per count. A later call with a new count can rehash the
    // table and move its entries, so a returned reference must not be used after such a call; each
    // benchmark here asks for one ledger per run.
    static QHash<int, QList<Transaction>> made;
    auto found = made.find(count);
    if (found == made.end()) {
        QList<Transaction> lines = benchdata::ledger(count, 2000);
        const QList<TransactionCategory> &categories = allCases<TransactionCategory>();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Rows 0, 7, 14 and so on keep what the generator gave them; row 8 gets category 8
            // modulo the number of categories. Were that number a multiple of 7, every seventh
            // category would never be assigned.
            if (i % 7 != 0)  // some stay uncategorised
                lines[i].setCategory(categories[i % categories.size()]);
        }
        found = made.insert(count, lines);
    }
    return *found;
}

// Peak resident memory of the process so far, in kilobytes.
double peakKilobytes()
{
    // A high-water mark that never falls: after a run over 100,000 rows, a later run over 10,000
    // still reports at least that peak. Filter to a single benchmark to compare memory.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss);
}

// Call it after the timing loop, when the iteration count is final: 10 iterations over 10,000 rows
// count as 100,000 items.
void report(benchmark::State &state, qsizetype rows)
{
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peakKB"] = peakKilobytes();
}

void BM_Averages(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    for (auto _ : state) {
        // Both averages run in each iteration, so the reported time is their sum.
        benchmark::DoNotOptimize(FIRECalculatorService::averageMonthlyExpenses(lines, reference, zone));
        benchmark::DoNotOptimize(FIRECalculatorService::averageMonthlyIncome(lines, reference, zone));
    }
    report(state, lines.size());
}

void BM_Baseline(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    const WhatIfSimulator::FIRESettingsSnapshot settings{0.04, 0.05, 35, 65, std::nullopt, std::nullopt, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            WhatIfSimulator::baseline(lines, {}, Decimal(50000), std::nullopt, settings, reference, zone));
    }
    report(state, lines.size());
}

void BM_DetectIncome(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    // Destroyed in reverse order: the service first, then its settings, then the folder that holds
    // the settings file.
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
    IncomeDetectionService service(settings);
    for (auto _ : state)
        benchmark::DoNotOptimize(service.detectIncome(lines, reference, zone));
    report(state, lines.size());
}

// With recurring series (monthly subscriptions) and the recurring-payment detection.
void BM_Scenarios(benchmark::State &state)
{
    // A copy, because the rows appended below must not end up in the ledger the other benchmarks
    // share.
    QList<Transaction> lines = ledger(int(state.range(0)));
    const QDateTime first(QDate(2024, 1, 3), QTime(9, 0), zone);
    // Adds 72 rows: six series from 4.99 (499) to 19.99 (499 + 300 * 5) a month, dated 3 January
    // to 3 December 2024, all before the reference date.
    for (int s = 0; s < 6; ++s) {
        for (int m = 0; m < 12; ++m)
            lines.append(Transaction(QUuid::createUuid(), first.addMonths(m), QStringLiteral("abonnement"),
                                     Decimal::fromParts(-(499 + 300 * s), -2), QStringLiteral("EUR"),
                                     QStringLiteral("STREAMING %1").arg(s), std::nullopt,
                                     TransactionCategory::subscriptions, std::nullopt, std::nullopt, false,
                                     BankSource::kbc, first));
    }
    const QList<SavingsGoal> goals{SavingsGoal(QUuid::createUuid(), QStringLiteral("House"), Decimal(10000), Decimal(2500),
                                               QStringLiteral("EUR"), std::nullopt, false, false, first, first,
                                               std::nullopt, QStringLiteral("house"), QStringLiteral("#4078D9"),
                                               std::nullopt, false, std::nullopt)};
    qsizetype found = 0;
    for (auto _ : state) {
        // Without these two calls, iterations after the first could reuse kept detections and
        // indexes instead of doing the work being measured.
        RecurringTransactionDetector::forgetSharedDetections();
        TransactionIdIndex::forgetKeptIndexes();
        const QList<WhatIfScenario> list = WhatIfService::scenarios(lines, goals, reference, zone);
        benchmark::DoNotOptimize(list.constData());
        found = list.size();
    }
    // The count from the last iteration; it shows whether a fast run really produced scenarios.
    state.SetLabel(std::to_string(found) + " ideas");
    report(state, lines.size());
}

void BM_Simulate(benchmark::State &state)
{
    const WhatIfSimulator::FIRESettingsSnapshot settings{0.04, 0.05, 35, 65, std::nullopt, std::nullopt, 0.02};
    QList<WhatIfSimulator::SubscriptionLine> subscriptions;
    for (int i = 0; i < 8; ++i)
        subscriptions.append({QString::number(i), QStringLiteral("Sub %1").arg(i), Decimal(5 + i)});
    // Made once outside the loop, so only simulate is timed and the ledger's size does not count.
    const WhatIfSimulator::Baseline baseline =
        WhatIfSimulator::baseline(ledger(10000), subscriptions, Decimal(20000), WhatIfSimulator::EmergencyFund{1000, 9000},
                                  settings, reference, zone);
    WhatIfSimulator::Adjustments adjustments;
    adjustments.categoryCuts.insert(TransactionCategory::restaurants, 0.3);
    adjustments.categoryCuts.insert(TransactionCategory::shopping, 0.5);
    // These match the keys given above by QString::number: the lines of 7 and 10, out of 68 for
    // all eight.
    adjustments.cancelledSubscriptionKeys = {QStringLiteral("2"), QStringLiteral("5")};
    adjustments.extraMonthlyDeposit = Decimal(50);
    for (auto _ : state)
        benchmark::DoNotOptimize(WhatIfSimulator::simulate(baseline, adjustments, WhatIfSimulator::defaultHorizonYears));
    state.counters["peakKB"] = peakKilobytes();
}

// 1,000 items in three entities, today's snapshots already there (the start-up case), or
// written afresh after every item changed (the editor case).
void BM_RecordSnapshot(benchmark::State &state)
{
    const bool changeItems = state.range(0) != 0;
    QTemporaryDir dir;
    auto created = ModelContainer::create(ModelContainerFactory::schema(),
                                          ModelConfiguration::onDisk(dir.filePath(QStringLiteral("ledger.store"))));
    if (!created) {
        state.SkipWithError("store not opened");
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is needed before the container is used.
        return;
    }
    ModelContext &context = created.value()->mainContext();
    const QUuid entities[] = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    QList<std::shared_ptr<NetWorthItemEntity>> items;
    for (int i = 0; i < 1000; ++i) {
        const auto category = allCases<NetWorthCategory>()[i % 12];
        auto item = std::make_shared<NetWorthItemEntity>(QStringLiteral("item %1").arg(i), category, Decimal(100 + i),
                                                         std::nullopt);
        // Every fourth item stays without an entity; the other 750 split evenly, 250 to each of
        // the three.
        if (i % 4 != 0)
            item->setEntityId(entities[i % 3]);
        context.insert(item);
        items.append(item);
    }
    if (!context.save()) {
        state.SkipWithError("items not saved");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        if (changeItems) {
            state.PauseTiming();
            // One item changes per iteration, in turn, and always to a new amount: item 1 goes
            // from 101 to 1, then to 1001 on the next round. The edit and its save are kept out of
            // the time.
            items[step % items.size()]->setAmount(Decimal(step));
            (void)context.save();
            ++step;
            state.ResumeTiming();
        }
        if (!NetWorthHistoryService::recordSnapshot(context, entities[0], reference, zone))
            state.SkipWithError("snapshot not recorded");
    }
    state.counters["peakKB"] = peakKilobytes();
}

}  // namespace

BENCHMARK(BM_Averages)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectIncome)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scenarios)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

TILLWISE_QT_BENCHMARK_MAIN();
