/*
 * Times TransactionScope::filter over 100000 generated rows, within one month or across all of
 * them, for several search texts. The rows are built once, on first use, and shared by the runs;
 * the benchmark's argument is an index into `queries`.
 */
#include "BenchData.h"

#include "model/TransactionScope.h"

#include <benchmark/benchmark.h>

namespace {

const QList<Transaction> &transactions()
{
    static const QList<Transaction> list = [] {
        QList<Transaction> l = benchdata::ledger(100000, 8000);
        // Any work a row does on its first key request happens here, outside the timed loops.
        for (const Transaction &t : l)
            benchmark::DoNotOptimize(t.merchantKey());
        return l;
    }();
    return list;
}

// The third literal is split because a hex escape takes in every hex digit after it, and the "c"
// of "cole" is one.
const char *const queries[] = {"", "cafe", "\xC3\xA9" "cole", "12,50"};

void run(benchmark::State &state, bool allMonths)
{
    const QList<Transaction> &list = transactions();
    const QTimeZone zone("Europe/Brussels");
    TransactionScope scope;
    scope.month = QDateTime(QDate(2024, 6, 15), QTime(12, 0), zone);
    scope.searchText = QString::fromUtf8(queries[state.range(0)]);
    scope.searchesAllMonths = allMonths;
    qsizetype kept = 0;
    for (auto _ : state) {
        const QList<Transaction> result = scope.filter(list, zone, {});
        kept = result.size();
        benchmark::DoNotOptimize(kept);
    }
    state.SetLabel(QStringLiteral("'%1' kept %2").arg(scope.searchText).arg(kept).toStdString());
    state.SetItemsProcessed(state.iterations() * list.size());
}

void BM_ScopeMonth(benchmark::State &state) { run(state, false); }
void BM_ScopeAllMonths(benchmark::State &state) { run(state, true); }

} // namespace

BENCHMARK(BM_ScopeMonth)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
// Starts at 1: query 0 is timed only within the month.
BENCHMARK(BM_ScopeAllMonths)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
