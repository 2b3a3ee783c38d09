/*
 * Times the making of merchant keys from 100,000 statement descriptions in three shapes. The list
 * is built once and shared, so an iteration is one pass over all of it and the rate is in
 * descriptions per second.
 */
#include "BenchData.h"

#include "model/LearnedCategoryRule.h"

#include <benchmark/benchmark.h>

namespace {

const QList<QString> &descriptions()
{
    static const QList<QString> list = [] {
        QList<QString> l;
        const QList<Transaction> ledger = benchdata::ledger(100000, 8000);
        l.reserve(ledger.size());
        int i = 0;
        for (const Transaction &t : ledger) {
            // A mix of the shapes statements use: card payments, direct debits with a
            // structured reference, transfers with a long bank reference.
            switch (i++ % 3) {
            case 0: l.append(t.description()); break;
            case 1: l.append(QStringLiteral("DOMICILIERING %1 +++090/1234/%2+++").arg(*t.counterparty()).arg(10000 + i % 90000)); break;
            default: l.append(QStringLiteral("Overschrijving naar %1 BANKREFERENTIE : 214194143%2").arg(*t.counterparty()).arg(i)); break;
            }
        }
        return l;
    }();
    return list;
}

void BM_NormalizedMerchantKey(benchmark::State &state)
{
    const QList<QString> &list = descriptions();
    for (auto _ : state) {
        for (const QString &d : list)
            benchmark::DoNotOptimize(LearnedCategoryRule::normalizedMerchantKey(d));
    }
    state.SetItemsProcessed(state.iterations() * list.size());
}

} // namespace

// Building the list in the setup keeps its cost out of the timed loop.
BENCHMARK(BM_NormalizedMerchantKey)->Setup([](const benchmark::State &) { descriptions(); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
