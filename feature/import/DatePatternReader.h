#pragma once

#include <QDate>
#include <QStringView>

#include <optional>

// Reads a calendar day from a text with one fixed ICU date pattern ("dd/MM/yyyy"):
// the whole text must be consumed, the day must exist (no lenient roll-over), and a
// two-digit year ("yy") falls in the hundred years from 1 January 1950. The result is
// the day as written, free of any time zone. ICU formatters are not thread-safe, so
// each thread keeps its own set, made on first use; safe to call from any thread.
namespace DatePatternReader {

std::optional<QDate> read(QStringView text, QStringView pattern, const char *locale = "en_US_POSIX");

} // namespace DatePatternReader
