#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <cstddef>

// Memory figures for the benchmarks' counters.
namespace benchmemory {

// Peak resident set size of the process so far, in MB.
inline double peakRssMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Bytes currently handed out by malloc: the difference across a step is what it keeps.
inline std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

}  // namespace benchmemory
