#include "core/HugePageHeap.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <sys/auxv.h>
#include <unistd.h>

namespace HugePageHeap {

namespace {

constexpr std::string_view kTunable = "glibc.malloc.hugetlb";
// Only the main arena gets huge pages; a thread's own arena stays on small ones, and
// every statement is read in the pool. One arena for all threads keeps their strings
// on huge pages too, and memory freed by one thread reusable by the next.
constexpr std::string_view kArenas = "glibc.malloc.arena_max";
constexpr const char *kMarker = "TILLWISE_HUGE_PAGE_HEAP";

std::string_view environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

std::string readSmallFile(const char *path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

Plan plan(const Inputs &inputs)
{
    Plan result;
    if (inputs.optedOut || inputs.alreadyRestarted || inputs.secureExecution || inputs.underValgrind)
        return result;
    // "always" already gives the heap huge pages; "never" (or no such file) gives none.
    if (inputs.transparentHugePages.find("[madvise]") == std::string_view::npos)
        return result;
    // Whoever set the tunable themselves has the last word.
    if (inputs.tunables.find(kTunable) != std::string_view::npos)
        return result;
    result.restart = true;
    result.tunables = std::string(inputs.tunables);
    if (!result.tunables.empty())
        result.tunables += ':';
    result.tunables += kTunable;
    result.tunables += "=1";
    if (inputs.tunables.find(kArenas) == std::string_view::npos) {
        result.tunables += ':';
        result.tunables += kArenas;
        result.tunables += "=1";
    }
    return result;
}

void enableForProcess(char **argv)
{
    Inputs inputs;
    inputs.tunables = environment("GLIBC_TUNABLES");
    inputs.optedOut = !environment("TILLWISE_NO_HUGE_PAGES").empty();
    inputs.alreadyRestarted = !environment(kMarker).empty();
    inputs.secureExecution = getauxval(AT_SECURE) != 0;
    inputs.underValgrind = environment("LD_PRELOAD").find("vgpreload") != std::string_view::npos;
    const std::string mode = readSmallFile("/sys/kernel/mm/transparent_hugepage/enabled");
    inputs.transparentHugePages = mode;

    const Plan planned = plan(inputs);
    if (!planned.restart || !argv || !argv[0])
        return;
    if (setenv("GLIBC_TUNABLES", planned.tunables.c_str(), 1) != 0 || setenv(kMarker, "1", 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Still here: the restart failed; carry on with the heap as it is.
}

} // namespace HugePageHeap
