#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

// The keys of the localisation manifest, as generated, with the kinds of the
// arguments that each key's text receives ("int", "count", "text", "double",
// comma-separated, in order; a count is an int that also chooses the plural form). Used to check that every shipped table is complete and well-formed.
class L10nCatalog
{
public:
    struct Entry
    {
        QStringView key;
        QStringView kinds;
    };

    static std::span<const Entry> entries();

    // Why `text` does not fit a key whose text receives `kinds`, or an empty string
    // when it fits. A text without arguments must hold no conversion (and no "%%",
    // which it would show doubled); a text with arguments must use each argument
    // with a conversion of its kind, either all in turn or all by position. A
    // singular text ("…_one") may leave out its one count.
    static QString mismatch(QStringView key, QStringView kinds, QStringView text);
};
