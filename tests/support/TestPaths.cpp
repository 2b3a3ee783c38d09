/*
 * Each path is a string literal the build defines at compile time.
 */
#include "TestPaths.h"

namespace TestPaths {
QString sourceDir() { return QStringLiteral(TILLWISE_SOURCE_DIR); }
QString sharedDir() { return QStringLiteral(TILLWISE_SHARED_DIR); }
QString binaryDir() { return QStringLiteral(TILLWISE_BINARY_DIR); }
}
