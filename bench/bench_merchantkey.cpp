#include "BenchData.h"

#include "categorization/EmbeddingService.h"
#include "categorization/TransactionCategorizer.h"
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

// 100,000 rows as real statements give them: nearly every counterparty its own.
const QList<Transaction> &variedRows()
{
    static const QList<Transaction> list = benchdata::variedLedger(100000);
    return list;
}

// The model's text form of each row's counterparty, as the cascade makes it (the
// process-wide name cache meets new texts all the time); each thread takes its share of
// the rows, as the cascade's chunks do.
void BM_ModelTextVaried(benchmark::State &state)
{
    const QList<Transaction> &list = variedRows();
    const qsizetype share = list.size() / state.threads();
    const qsizetype from = share * state.thread_index();
    for (auto _ : state) {
        for (qsizetype i = from; i < from + share; ++i)
            benchmark::DoNotOptimize(EmbeddingService::normalizeText(*list[i].counterparty()));
    }
    state.SetItemsProcessed(state.iterations() * share);
}

// The cascade's keyword step on the same rows, the cost the text form is held to.
void BM_KeywordStepVaried(benchmark::State &state)
{
    const QList<Transaction> &list = variedRows();
    const TransactionCategorizer categorizer;
    const qsizetype share = list.size() / state.threads();
    const qsizetype from = share * state.thread_index();
    for (auto _ : state) {
        for (qsizetype i = from; i < from + share; ++i)
            benchmark::DoNotOptimize(categorizer.categorize(list[i]));
    }
    state.SetItemsProcessed(state.iterations() * share);
}

// A varied row's merchant key (its counterparty), as the window's sections group by it.
void BM_MerchantKeyVaried(benchmark::State &state)
{
    const QList<Transaction> &list = variedRows();
    for (auto _ : state) {
        for (const Transaction &t : list)
            benchmark::DoNotOptimize(t.merchantKey());
    }
    state.SetItemsProcessed(state.iterations() * list.size());
}

} // namespace

BENCHMARK(BM_ModelTextVaried)->Setup([](const benchmark::State &) { variedRows(); })
    ->Threads(1)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeywordStepVaried)->Setup([](const benchmark::State &) { variedRows(); })
    ->Threads(1)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MerchantKeyVaried)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MerchantKeyWarm)->Setup([](const benchmark::State &) { transactions(); })
    ->Threads(1)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MerchantNameCold)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
