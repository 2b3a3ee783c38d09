#pragma once

#include <string>
#include <string_view>

// Puts the process's malloc heap on transparent huge pages. On the virtual machines
// this program often runs on, the first touch of every fresh 4 KB page costs tens of
// microseconds, which outweighs the work of reading a large statement or ledger; with
// 2 MB pages the same memory is faulted in ~500 times less often (one malloc arena for
// all threads, so that the pool's allocations get them too). glibc reads its
// malloc tunables only at process start, so the process restarts itself once with the
// tunable set.
//
// Call `enableForProcess` first thing in `main`, before any thread or Qt object exists.
// It returns normally when no restart is wanted or the restart failed (the program then
// runs as before, on small pages). `TILLWISE_NO_HUGE_PAGES=1` opts out.
namespace HugePageHeap {

struct Inputs
{
    std::string_view tunables;      // GLIBC_TUNABLES as found, empty when unset
    std::string_view transparentHugePages; // contents of the kernel's "enabled" file
    bool optedOut = false;          // TILLWISE_NO_HUGE_PAGES set
    bool alreadyRestarted = false;  // our own marker: never restart twice
    bool secureExecution = false;   // setuid and the like: glibc ignores tunables
    bool underValgrind = false;     // a restart would leave the tool behind
};

struct Plan
{
    bool restart = false;
    std::string tunables; // the GLIBC_TUNABLES value to restart with
};

Plan plan(const Inputs &inputs);

void enableForProcess(char **argv);

} // namespace HugePageHeap
