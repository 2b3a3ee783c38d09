/*
 * Runs ICU regular expressions over Qt strings without copying the searched text. The constructor
 * compiles the pattern once; each search then borrows the calling thread's matcher for it, points
 * it at an alias of the text, reads the match offsets and detaches it again. ICU offsets count
 * UTF-16 units, as Qt's do, so they index the QStringView directly.
 */
#include "core/IcuRegex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <atomic>
#include <unordered_map>

// The compiled pattern is shared by all threads, while the state of a search lives in the
// per-thread matcher. The serial must be set before the first call of matcher().
struct IcuRegex::Impl
{
    std::unique_ptr<icu::RegexPattern> pattern;
    quint64 serial = 0;

    // Matchers are not thread-safe; keep one per thread and pattern. Keyed by a
    // serial number rather than the address, which a later pattern may reuse.
    icu::RegexMatcher &matcher() const
    {
        thread_local std::unordered_map<quint64, std::unique_ptr<icu::RegexMatcher>> matchers;
        std::unique_ptr<icu::RegexMatcher> &slot = matchers[serial];
        if (!slot) {
            UErrorCode status = U_ZERO_ERROR;
            slot.reset(pattern->matcher(status));
            Q_ASSERT(U_SUCCESS(status));
        }
        return *slot;
    }
};

namespace {

// Relaxed increments are enough, since the numbers only have to differ and order no other data.
std::atomic<quint64> nextSerial{1};

// The result points into the caller's buffer, so it must not outlive the text.
icu::UnicodeString alias(QStringView text)
{
    // Read-only alias of the UTF-16 buffer: no copy.
    return icu::UnicodeString(false, reinterpret_cast<const UChar *>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

} // namespace

IcuRegex::IcuRegex(QStringView pattern, uint32_t options)
    : d(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    // Only the caseInsensitive bit is passed on; other option bits have no effect.
    const uint32_t flags = (options & caseInsensitive) ? UREGEX_CASE_INSENSITIVE : 0;
    d->pattern.reset(icu::RegexPattern::compile(alias(pattern), flags, parseError, status));
    Q_ASSERT_X(U_SUCCESS(status), "IcuRegex", "pattern does not compile");
    d->serial = nextSerial.fetch_add(1, std::memory_order_relaxed);
}

// Defaulted here, where Impl is a complete type and can be deleted.
IcuRegex::~IcuRegex() = default;

QString IcuRegex::removingMatches(QStringView text) const
{
    return replacingMatches(text, {});
}

// Copies the stretch before each match, then the replacement, and finally the tail. With a pattern
// for digit runs and "-" as replacement, "a1b22" matches at 1–2 and 3–5 and gives "a-b-". The
// replacement is literal: "$1" is inserted as it stands.
QString IcuRegex::replacingMatches(QStringView text, QStringView replacement) const
{
    if (!d->pattern)
        return text.toString();
    const icu::UnicodeString input = alias(text);
    icu::RegexMatcher &m = d->matcher();
    m.reset(input);
    QString result;
    qsizetype copied = 0;
    bool matched = false;
    UErrorCode status = U_ZERO_ERROR;
    while (m.find(status) && U_SUCCESS(status)) {
        const qsizetype start = m.start(status);
        const qsizetype end = m.end(status);
        if (U_FAILURE(status))
            break;
        if (!matched)
            result.reserve(text.size());
        matched = true;
        result.append(text.mid(copied, start - copied));
        result.append(replacement);
        copied = end;
    }
    // Drop the matcher's reference to the input before it goes away.
    m.reset(icu::UnicodeString());
    if (!matched)
        return text.toString();
    result.append(text.mid(copied));
    return result;
}

// The pair is start and end, with the end exclusive, so the match is end - start units long.
std::optional<std::pair<qsizetype, qsizetype>> IcuRegex::firstMatch(QStringView text) const
{
    if (!d->pattern)
        return std::nullopt;
    const icu::UnicodeString input = alias(text);
    icu::RegexMatcher &m = d->matcher();
    m.reset(input);
    UErrorCode status = U_ZERO_ERROR;
    std::optional<std::pair<qsizetype, qsizetype>> result;
    if (m.find(status) && U_SUCCESS(status)) {
        const qsizetype start = m.start(status);
        const qsizetype end = m.end(status);
        if (U_SUCCESS(status))
            result = std::make_pair(start, end);
    }
    m.reset(icu::UnicodeString());
    return result;
}

std::optional<QStringList> IcuRegex::firstMatchGroups(QStringView text) const
{
    if (!d->pattern)
        return std::nullopt;
    const icu::UnicodeString input = alias(text);
    icu::RegexMatcher &m = d->matcher();
    m.reset(input);
    UErrorCode status = U_ZERO_ERROR;
    std::optional<QStringList> result;
    if (m.find(status) && U_SUCCESS(status)) {
        QStringList groups;
        // Group 0 is the whole match, hence the <=.
        for (int32_t g = 0; g <= m.groupCount(); ++g) {
            const int32_t start = m.start(g, status);
            const int32_t end = m.end(g, status);
            if (U_FAILURE(status))
                break;
            // A group that took no part starts at -1 and gives a null string, which keeps later
            // groups at their own index: (a)|(b) on "b" gives "b", null, "b".
            groups.append(start < 0 ? QString() : text.sliced(start, end - start).toString());
        }
        if (U_SUCCESS(status))
            result = std::move(groups);
    }
    m.reset(icu::UnicodeString());
    return result;
}

bool IcuRegex::matchesAtStart(QStringView text) const
{
    if (!d->pattern)
        return false;
    const icu::UnicodeString input = alias(text);
    icu::RegexMatcher &m = d->matcher();
    m.reset(input);
    UErrorCode status = U_ZERO_ERROR;
    // lookingAt() ties the match to the start but not to the end: "ab" matches "abc" but not
    // "xab".
    const bool matched = m.lookingAt(status) && U_SUCCESS(status);
    m.reset(icu::UnicodeString());
    return matched;
}
