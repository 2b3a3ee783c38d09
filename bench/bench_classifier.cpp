// The classifier step on 50,000 statement lines: sentence vector and prediction with
// the built-in model, with a cold merchant-name cache (names never seen before) and a
// warm one (the same names again); and the whole cascade with the model. Per-line time
// is the "per_line" counter; peak memory (getrusage) is "peak_rss_MB".
#include "categorization/MLCategorizationService.h"
#include "categorization/SmartCategorizationService.h"
#include "persistence/ModelContainer.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContext.h"

#include "BenchData.h"
#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

constexpr int lines = 50000;

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Every call names merchants that no earlier call named.
QList<Transaction> freshLines()
{
    static int round = 0;
    ++round;
    QList<Transaction> list = benchdata::ledger(lines, lines);
    for (qsizetype i = 0; i < list.size(); ++i) {
        Transaction &t = list[i];
        t = Transaction(t.id(), t.date(), t.description(), t.amount(), t.currency(),
                        QStringLiteral("%1 R%2").arg(*t.counterparty()).arg(round), std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, false, BankSource::kbc, t.date());
    }
    return list;
}

void report(benchmark::State &state)
{
    state.counters["per_line"] =
        benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_MB"] = peakMegabytes();
}

void BM_ClassifierColdCache(benchmark::State &state)
{
    MLCategorizationService service;
    (void)service.loadModel(std::nullopt);
    for (auto _ : state) {
        state.PauseTiming();
        const QList<Transaction> list = freshLines();
        state.ResumeTiming();
        for (const Transaction &t : list)
            benchmark::DoNotOptimize(service.categorize(t));
    }
    report(state);
}
BENCHMARK(BM_ClassifierColdCache)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ClassifierWarmCache(benchmark::State &state)
{
    MLCategorizationService service;
    (void)service.loadModel(std::nullopt);
    const QList<Transaction> list = benchdata::ledger(lines, 2000);
    for (const Transaction &t : list)
        benchmark::DoNotOptimize(service.categorize(t));
    for (auto _ : state) {
        for (const Transaction &t : list)
            benchmark::DoNotOptimize(service.categorize(t));
    }
    report(state);
}
BENCHMARK(BM_ClassifierWarmCache)->Unit(benchmark::kMillisecond);

void BM_CascadeWithModel(benchmark::State &state)
{
    QTemporaryDir dir;
    auto container = ModelContainer::create(ModelContainerFactory::schema(),
                                            ModelConfiguration::onDisk(dir.filePath(QStringLiteral("bench.store"))))
                         .value();
    SmartCategorizationService service(container->mainContext());
    service.initializeML().waitForFinished();
    const QList<Transaction> list = benchdata::ledger(lines, 2000);
    for (auto _ : state) {
        auto results = service.categorize(list);
        benchmark::DoNotOptimize(results);
    }
    state.counters["classifier_share"] =
        double(service.mlModelCount()) / double(std::max<qint64>(1, service.totalCategorizations()));
    report(state);
}
BENCHMARK(BM_CascadeWithModel)->Unit(benchmark::kMillisecond);

void BM_LoadBuiltInModel(benchmark::State &state)
{
    for (auto _ : state) {
        MLCategorizationService service;
        benchmark::DoNotOptimize(service.loadModel(std::nullopt));
    }
    report(state);
}
BENCHMARK(BM_LoadBuiltInModel)->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace

TILLWISE_QT_BENCHMARK_MAIN()
