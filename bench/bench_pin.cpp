#include "system/PinVerifier.h"

#include <benchmark/benchmark.h>

namespace {

// One PIN derivation as setting or checking the app-lock PIN does it.
void BM_PinDerivation(benchmark::State &state)
{
    const QByteArray salt(PinVerifier::saltBytes, 's');
    for (auto _ : state)
        benchmark::DoNotOptimize(PinVerifier::derive(QStringLiteral("2580"), salt, PinVerifier::iterations));
}

} // namespace

BENCHMARK(BM_PinDerivation)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
