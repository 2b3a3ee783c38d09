/*
 * Converts the line before taking the lock, then writes text, newline and flush as one unit.
 */
#include "categorization/StatusLine.h"

#include <cstdio>
#include <mutex>

void writeStatusLine(const QString &line)
{
    static std::mutex mutex;
    const QByteArray bytes = line.toUtf8();
    const std::lock_guard lock(mutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
