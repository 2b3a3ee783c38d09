/*
 * Gives each import source its raw text, matched by position in the enum.
 */
#include "import/ImportSourceType.h"

#include "core/RawValueIndex.h"

namespace {

// Declaration order.
constexpr QStringView kRawValues[] = {u"csv", u"ofx", u"coda", u"mt940", u"tink", u"yaxi"};

} // namespace
TILLWISE_RAW_VALUES(ImportSourceType, kRawValues)

