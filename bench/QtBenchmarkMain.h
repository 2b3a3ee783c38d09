#pragma once

#include "core/HugePageHeap.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

// BENCHMARK_MAIN() for benchmarks that need an application object (the store's
// contexts and timers do).
#define TILLWISE_QT_BENCHMARK_MAIN()                                                                                  \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        HugePageHeap::enableForProcess(argv);                                                                          \
        QCoreApplication app(argc, argv);                                                                              \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
