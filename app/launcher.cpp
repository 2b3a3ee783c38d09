// The program's executable. It needs none of the window's libraries: the restart that
// puts the heap on huge pages (core/HugePageHeap.h) happens before they are loaded, so
// that they are mapped and relocated once, not once before and once after it. Then it
// loads the program's own library and runs its main (main.cpp), or for a command the
// commands' library, which links no window library (commands.cpp), bound lazily; a
// command that adds one row skips the restart.
#include "core/HugePageHeap.h"
#include "system/CommandNames.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The library in `folder`, relative to this executable's own folder. A sanitizer's dlopen
// takes the search for itself and so reads its own RUNPATH, not ours: the same folders are
// then tried by hand, the build tree's (beside it) and the installed tree's.
void *nearThisExecutable(const char *folder, const char *library, int mode)
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return nullptr;
    path[length] = '\0';
    char *slash = std::strrchr(path, '/');
    if (!slash)
        return nullptr;
    slash[1] = '\0';
    const int written = std::snprintf(slash + 1, sizeof path - std::size_t(slash + 1 - path), "%s/%s", folder, library);
    if (written < 0 || std::size_t(written) >= sizeof path - std::size_t(slash + 1 - path))
        return nullptr;
    return dlopen(path, mode);
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (!CommandNames::writesOneRow(first))
        HugePageHeap::enableForProcess(argv);
    const bool command = CommandNames::runsWithoutWindow(first);
    const char *library = command ? "libtillwise_commands.so" : "libtillwise_program.so";
    const char *entry = command ? "tillwise_command_main" : "tillwise_main";
    // A command calls few of the functions its libraries import: each is bound when first
    // called, not every one of them before the command starts.
    const int mode = (command ? RTLD_LAZY : RTLD_NOW) | RTLD_GLOBAL;
    // Found through this executable's RUNPATH, beside the program's other libraries.
    void *program = dlopen(library, mode);
    if (!program)
        program = nearThisExecutable(".", library, mode);
#ifdef TILLWISE_LIBRARIES_FROM_BIN
    if (!program)
        program = nearThisExecutable(TILLWISE_LIBRARIES_FROM_BIN, library, mode);
#endif
    using Main = int (*)(int, char **);
    const auto programMain = program ? reinterpret_cast<Main>(dlsym(program, entry)) : nullptr;
    if (!programMain) {
        const char *why = dlerror();
        std::fprintf(stderr, "tillwise: the program cannot be loaded: %s\n", why ? why : entry);
        return 1;
    }
    return programMain(argc, argv);
}
