#pragma once

#include <QByteArray>
#include <QFile>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <ctime>

// Memory figures for the benchmarks' counters.
namespace benchmemory {

// Peak resident set size of the process so far, in MB.
inline double peakRssMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Bytes currently handed out by malloc, large (mmap'd) blocks included: the difference
// across a step is what it keeps.
inline std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Resident set figures of this process in kB ("VmRSS:", "VmHWM:").
inline double statusKilobytes(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

// CPU time of the process so far (all its threads), in ns.
inline qint64 cpuNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// CPU time of the calling thread so far, in ns.
inline qint64 threadCpuNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Resets the peak of "VmHWM:" so that each benchmark reports its own.
inline void resetPeak()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Time per call comes from the benchmark itself; memory from one extra call before the
// timed loop: the peak above what the process held before it, per input line, and the
// process peak (getrusage).
template<typename State, typename Work>
void measured(State &state, qsizetype rows, Work work)
{
    // Hand freed pages back first, or what earlier runs left in the heap hides the peak.
    malloc_trim(0);
    const double before = statusKilobytes("VmRSS:");
    resetPeak();
    work();
    const double extraKB = std::max(0.0, statusKilobytes("VmHWM:") - before);
    for (auto _ : state)
        work();
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["extraKB"] = extraKB;
    state.counters["bytesPerRow"] = extraKB * 1024.0 / double(rows);
    state.counters["peakMB"] = peakRssMB();
}

}  // namespace benchmemory
