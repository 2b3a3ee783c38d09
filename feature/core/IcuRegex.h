#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

// A regular expression in ICU syntax, compiled once and shareable between
// threads; each thread matches with a matcher of its own.
class IcuRegex
{
public:
    enum Option : uint32_t { none = 0, caseInsensitive = 1 };

    // The pattern is a constant of the program and must compile.
    explicit IcuRegex(QStringView pattern, uint32_t options = none);
    ~IcuRegex();
    IcuRegex(const IcuRegex &) = delete;
    IcuRegex &operator=(const IcuRegex &) = delete;

    // The text with every match removed.
    QString removingMatches(QStringView text) const;
    // The text with every match replaced by `replacement` (taken as it is, no groups).
    QString replacingMatches(QStringView text, QStringView replacement) const;
    // UTF-16 start and end of the first match, if any.
    std::optional<std::pair<qsizetype, qsizetype>> firstMatch(QStringView text) const;
    // The first match and its capture groups: entry 0 is the whole match, entry n the
    // text of group n (empty when the group took no part). None without a match.
    std::optional<QStringList> firstMatchGroups(QStringView text) const;
    // Whether the pattern matches at the very start of the text.
    bool matchesAtStart(QStringView text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
