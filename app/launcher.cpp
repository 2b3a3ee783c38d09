// The program's executable. It needs none of the window's libraries: the restart that
// puts the heap on huge pages (core/HugePageHeap.h) happens before they are loaded, so
// that they are mapped and relocated once, not once before and once after it. Then it
// loads the program's own library and runs its main (main.cpp).
#include "core/HugePageHeap.h"

#include <dlfcn.h>

#include <cstdio>

int main(int argc, char *argv[])
{
    HugePageHeap::enableForProcess(argv);
    // Found through this executable's RUNPATH, beside the program's other libraries.
    void *program = dlopen("libtillwise_program.so", RTLD_NOW | RTLD_GLOBAL);
    using Main = int (*)(int, char **);
    const auto programMain = program ? reinterpret_cast<Main>(dlsym(program, "tillwise_main")) : nullptr;
    if (!programMain) {
        const char *why = dlerror();
        std::fprintf(stderr, "tillwise: the program cannot be loaded: %s\n", why ? why : "no tillwise_main");
        return 1;
    }
    return programMain(argc, argv);
}
