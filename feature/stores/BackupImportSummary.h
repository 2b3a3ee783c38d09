#pragma once

#include <QMap>
#include <QString>

#include <numeric>

// What a restore added and passed over, per record kind key ("accounts", ...). A key is
// present only once something of that kind was counted. Transactions whose texts the
// ledger kept shorter, and those left out for an amount above its limit
// (TransactionEntryLimits), are counted apart, and so are the other records of which a
// text was kept shorter.
struct BackupImportSummary
{
    QMap<QString, qint64> inserted;
    QMap<QString, qint64> skipped;
    bool settingsRestored = false;
    qint64 textsCut = 0;
    qint64 recordTextsCut = 0;
    qint64 amountsLeftOut = 0;

    // The summary the user reads: inserted and skipped, then a line for each of the three
    // counts above that is not 0.
    QString description() const;

    qint64 totalInserted() const { return std::accumulate(inserted.cbegin(), inserted.cend(), qint64(0)); }
    qint64 totalSkipped() const { return std::accumulate(skipped.cbegin(), skipped.cend(), qint64(0)); }

    bool operator==(const BackupImportSummary &) const = default;
};
