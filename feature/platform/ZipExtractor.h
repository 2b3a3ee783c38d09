#pragma once

#include "platform/PlatformResult.h"

#include <QString>

// Extracts a ZIP archive into an existing folder, entry by entry, and refuses what could
// reach outside it or flood the disk: absolute names, drive or backslash names, ".."
// components, symbolic links, more entries or more bytes actually read than the caps.
// A damaged archive or a CRC mismatch (seen when an entry is closed) fails as well.
// On failure what was extracted so far stays in the folder; the caller removes it.
// The error texts are plain English, shown inside a localised download error.
// Stateless; any thread.
class ZipExtractor
{
public:
    struct Limits
    {
        int maximumEntries = 256;
        qint64 maximumBytes = 64 * 1024 * 1024;
    };

    static PlatformResult<void> extract(const QString &archive, const QString &targetDirectory, const Limits &limits);
    static PlatformResult<void> extract(const QString &archive, const QString &targetDirectory)
    {
        return extract(archive, targetDirectory, Limits());
    }

    // Whether an entry name stays inside the folder it is extracted into.
    static bool isSafeEntryName(const QString &name);
};
