#pragma once
// The checkout's folders for tests that read files of the project or the shared samples.
// Kept out of every test's command line so that a compile is the same in any checkout.
#include <QString>

namespace TestPaths {
QString sourceDir(); // the checkout
QString sharedDir(); // the shared sample files beside it (may be absent)
QString binaryDir(); // the build folder
}
