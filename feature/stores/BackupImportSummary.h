#pragma once

#include <QMap>
#include <QString>

#include <numeric>

// What a restore added and passed over, per record kind key ("accounts", ...). A key is
// present only once something of that kind was counted.
struct BackupImportSummary
{
    QMap<QString, qint64> inserted;
    QMap<QString, qint64> skipped;
    bool settingsRestored = false;

    qint64 totalInserted() const { return std::accumulate(inserted.cbegin(), inserted.cend(), qint64(0)); }
    qint64 totalSkipped() const { return std::accumulate(skipped.cbegin(), skipped.cend(), qint64(0)); }

    bool operator==(const BackupImportSummary &) const = default;
};
