#include "GroupedTest.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry
{
    std::string name;
    TestGroup::Main main;
};

// Filled while the library loads, before any test runs.
std::vector<Entry> &entries()
{
    static std::vector<Entry> registered;
    return registered;
}

std::string baseName(const char *path)
{
    std::string name(path);
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const auto dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

}

bool TestGroup::add(const char *file, Main main)
{
    entries().push_back({baseName(file), main});
    return true;
}

int TestGroup::run(const char *name, int argc, char **argv)
{
    const std::string wanted = baseName(name);
    for (const Entry &entry : entries()) {
        if (entry.name == wanted)
            return entry.main(argc, argv);
    }
    std::fprintf(stderr, "%s: no test of that name in this library; it holds:", wanted.c_str());
    for (const Entry &entry : entries())
        std::fprintf(stderr, " %s", entry.name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}
