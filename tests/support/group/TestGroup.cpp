#include "GroupedTest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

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
    // Started by hand rather than through tests/run-test, a test would write into the
    // user's own data folder, and the tests that clear their folder would clear that one:
    // it gets a folder of its own instead, gone when it ends.
    std::string ownHome;
    const char *home = std::getenv("TILLWISE_HOME");
    if (!home || !*home) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tillwise-test.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "TILLWISE_HOME is not set and no folder could be made for it\n");
            return 2;
        }
        ownHome = pattern;
        ::setenv("TILLWISE_HOME", ownHome.c_str(), 1);
    }
    const std::string wanted = baseName(name);
    for (const Entry &entry : entries()) {
        if (entry.name == wanted) {
            const int result = entry.main(argc, argv);
            if (!ownHome.empty()) {
                std::error_code ignored;
                std::filesystem::remove_all(ownHome, ignored);
            }
            return result;
        }
    }
    std::fprintf(stderr, "%s: no test of that name in this library; it holds:", wanted.c_str());
    for (const Entry &entry : entries())
        std::fprintf(stderr, " %s", entry.name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}
