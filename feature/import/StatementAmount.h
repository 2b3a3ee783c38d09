#pragma once

#include "core/Decimal.h"

#include <QStringView>

#include <optional>

// An amount as statement files write it, once currency signs and blanks are gone:
// an optional leading sign, digits, and "," or "." as marks. With both marks the
// rightmost is the decimal mark and the other groups thousands (1.234,56 and
// 1,234.56 are both 1234.56); a mark written more than once groups thousands
// (1.234.567); a single mark of one kind is the decimal mark (12,50). None when the
// text is no amount, for example when the decimal mark comes twice or before a
// grouping mark. No locale, no floating point.
std::optional<Decimal> parseStatementAmount(QStringView text);
