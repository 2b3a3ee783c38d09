/*
 * Supplies the main functions that the benchmark programs expand from a macro, and the time zone
 * setting both share. The order of the steps matters: the heap setup comes first, as it may
 * restart the process, and the environment is changed before the application object exists. Qt
 * picks its platform plugin while QApplication is constructed, so a later "offscreen" would have
 * no effect. The application object takes its own options out of argc and argv before the
 * benchmark library parses the rest, and it outlives the benchmark runs.
 */
#pragma once

#include "core/HugePageHeap.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

// As the program does: without TZ every local-time conversion re-reads the zone file.
inline void benchmarkZoneAsTheProgram()
{
    // A zone given by the caller is kept, while an unset or empty TZ counts as none. The leading
    // colon tells the C library that a file name follows, so local times still come from the
    // system's zone. Call this before other threads run, because changing the environment while
    // another thread reads it is a data race.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

// BENCHMARK_MAIN() for benchmarks that need an application object (the store's
// contexts and timers do).
#define TILLWISE_QT_BENCHMARK_MAIN()                                                                                  \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        HugePageHeap::enableForProcess(argv);                                                                          \
        benchmarkZoneAsTheProgram();                                                                                   \
        QCoreApplication app(argc, argv);                                                                              \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }

// The same for benchmarks of the window's widgets, drawn offscreen. Include <QApplication>.
#define TILLWISE_QT_WIDGETS_BENCHMARK_MAIN()                                                                          \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        HugePageHeap::enableForProcess(argv);                                                                          \
        benchmarkZoneAsTheProgram();                                                                                   \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                                       \
        QApplication app(argc, argv);                                                                                  \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
