// The main() of every test program whose test lives in a folder's shared test library:
// the program's own file name (tst_<Type>) says which test to run, so a test that starts
// itself again (QCoreApplication::applicationFilePath()) runs the same test.
#include "GroupedTest.h"

int main(int argc, char **argv)
{
    return TestGroup::run(argc > 0 ? argv[0] : "", argc, argv);
}
