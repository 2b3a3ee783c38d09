#include "core/Decimal.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <random>

static constexpr int kCount = 1000000;

// Amounts as statements carry them: up to 6 digits before the point, 2 after, either sign.
static QStringList amountTexts()
{
    std::mt19937_64 random(42);
    std::uniform_int_distribution<qint64> cents(-99999999, 99999999);
    QStringList texts;
    texts.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        texts.append(Decimal::fromParts(cents(random), -2).toString());
    return texts;
}

static void sumEachIteration(benchmark::State &state, const std::vector<Decimal> &values)
{
    for (auto _ : state) {
        Decimal sum;
        for (const Decimal &v : values)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * qint64(values.size()));
}

static void BM_SumOfOneMillion(benchmark::State &state)
{
    std::vector<Decimal> values;
    values.reserve(kCount);
    for (const QString &text : amountTexts())
        values.push_back(*Decimal::parse(text));
    sumEachIteration(state, values);
}
BENCHMARK(BM_SumOfOneMillion)->Unit(benchmark::kMillisecond);

static void BM_ParseOneMillion(benchmark::State &state)
{
    const QStringList texts = amountTexts();
    for (auto _ : state) {
        int parsed = 0;
        for (const QString &text : texts)
            parsed += Decimal::parse(text).has_value();
        benchmark::DoNotOptimize(parsed);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ParseOneMillion)->Unit(benchmark::kMillisecond);

static void BM_SumMixedScales(benchmark::State &state)
{
    // Values of scale 0 to 4 mixed, so most additions align exponents first.
    std::mt19937_64 random(7);
    std::uniform_int_distribution<qint64> mantissa(-99999999, 99999999);
    std::uniform_int_distribution<int> scale(0, 4);
    std::vector<Decimal> values;
    values.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        values.push_back(Decimal::fromParts(mantissa(random), -scale(random)));
    sumEachIteration(state, values);
}
BENCHMARK(BM_SumMixedScales)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
