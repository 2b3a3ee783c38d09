#pragma once

#include <QByteArray>
#include <QFile>

// Resident set figures of this process in kB ("VmRSS:", "VmHWM:").
inline double statusKilobytes(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

// Resets the peak so that each benchmark reports its own.
inline void resetPeak()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
