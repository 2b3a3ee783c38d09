#pragma once
// The build puts this first (-include) in every test file it compiles into a folder's shared
// test library. Qt Test's QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN then register
// the test under its file's name instead of defining main(); the test's own small program
// (tst_<Type>, the same name) runs it, alone in its process as before. The body is Qt's own.
// Registration runs before main() on the loading thread; it never fails.

#include <QtTest/qtest.h>

namespace TestGroup {
using Main = int (*)(int argc, char **argv);
// Records `main` under the base name of `file` (its __FILE__, without the extension).
bool add(const char *file, Main main);
// Runs the test registered as `name` with the program's arguments; 2 when there is none.
int run(const char *name, int argc, char **argv);
}

#ifndef QTEST_MAIN_WRAPPER
#error "Qt Test defines its main() differently here: build with -DTILLWISE_GROUP_TESTS=OFF"
#endif
#undef QTEST_MAIN_WRAPPER
// The names carry the test's class: a batched build compiles several tests as one unit.
#define QTEST_MAIN_WRAPPER(TestObject, ...) \
    static int groupedTestMain_##TestObject(int argc, char *argv[]) \
    { \
        TESTLIB_SELFCOVERAGE_START(#TestObject) \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
        __VA_ARGS__ \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    } \
    [[maybe_unused]] static const bool groupedTestAdded_##TestObject = \
        TestGroup::add(__FILE__, &groupedTestMain_##TestObject);
