#include "BenchData.h"

#include "model/MerchantNormalizationService.h"

#include <benchmark/benchmark.h>

namespace {

const QList<Transaction> &transactions()
{
    static const QList<Transaction> list = [] {
        QList<Transaction> l = benchdata::ledger(200000, 8000);
        // Warm the cache: every distinct text is computed once before timing.
        for (const Transaction &t : l)
            benchmark::DoNotOptimize(t.merchantKey());
        return l;
    }();
    return list;
}

void BM_MerchantKeyWarm(benchmark::State &state)
{
    const QList<Transaction> &list = transactions();
    for (auto _ : state) {
        for (const Transaction &t : list)
            benchmark::DoNotOptimize(t.merchantKey());
    }
    state.SetItemsProcessed(state.iterations() * list.size());
}

void BM_MerchantNameCold(benchmark::State &state)
{
    const QList<QString> names = benchdata::counterparties(8000);
    for (auto _ : state) {
        for (const QString &n : names)
            benchmark::DoNotOptimize(MerchantNormalizationService::computeNormalized(n));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}

} // namespace

BENCHMARK(BM_MerchantKeyWarm)->Setup([](const benchmark::State &) { transactions(); })
    ->Threads(1)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MerchantNameCold)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
