#pragma once

#include "data/BackupDocument.h"
#include "stores/BackupServicing.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ModelContext;
class SettingsStore;
class TransactionStore;

// The whole ledger to one backup document and back.
//
// exportData() writes every record of the store (each kind in the order it was stored),
// the settings of the plain keys and, when the ledger holds an entity (version 2), the
// entities (by sortOrder, then createdAt), the transfers and the settings of every entity
// but the owner of the plain keys. Two exports of an unchanged ledger are identical.
//
// importData() adds what the ledger lacks and changes nothing stored: the document is read
// whole first (notABackup, unsupportedVersion: nothing written), then every record goes in
// one save, so all are stored or none (store(error): ledger, settings and default entity
// as they were). Only after that save are the default entity chosen (the first backup
// entity marked default, when the ledger has none) and the settings written. A record
// whose identity is stored already, or came earlier in the same backup, is counted
// skipped, as are net-worth items and learned rules of an unknown category. A value
// that cannot be written (a date beyond year 9999, a NaN) fails the export as a store
// error that says so ("backup_export_value_unwritable").
//
// Thread: made and used on the thread of `context` (the GUI thread), as are the settings.
// The *InPool operations read or write the store on a context of the thread pool's own
// over the same container (the settings and the entities are read here first, the
// default entity and the settings written here after), so a large ledger does not hold
// the window; their futures finish on this thread. The service waits for work under way
// (and finishes it) when it goes. Ownership: the context and the settings are the
// caller's and outlive the service.
class BackupService final : public QObject, public BackupServicing
{
    Q_OBJECT

public:
    BackupService(ModelContext &context, SettingsStore &settings, QObject *parent = nullptr);
    ~BackupService() override;

    BackupResult<QByteArray> exportData(const QDateTime &exportedAt) override;
    BackupResult<BackupImportSummary> importData(const QByteArray &data) override;
    QFuture<BackupResult<QByteArray>> exportDataInPool(const QDateTime &exportedAt);
    // `recordsStored` runs on this thread once the records are stored, with what was
    // counted, before their settings are written; `afterRestore` once the settings are
    // written, before the future finishes (neither when the service goes meanwhile). The
    // bytes are let go in the pool once the records are written: a caller that moves them
    // in holds none of them after.
    QFuture<BackupResult<BackupImportSummary>> importDataInPool(
        QByteArray data, std::function<void()> afterRestore = {},
        std::function<void(const BackupImportSummary &)> recordsStored = {});

    // The store's backup (TransactionStore::makeBackup()) and restore (restoreBackup():
    // custom categories reloaded and caches invalidated after a restore) through the pool
    // road when the store's backup service is this one, else on this thread. A restore in
    // the pool also reads the ledger again there (TransactionStore::refreshInPool(), begun
    // as the settings are written) and finishes once the store holds it. The futures
    // finish on the store's thread. For the data section.
    static QFuture<BackupResult<QByteArray>> backupInPool(TransactionStore &store);
    static QFuture<BackupResult<BackupImportSummary>> restoreInPool(TransactionStore &store, QByteArray data);

    // The document of the store as it is now (export without the encoding).
    BackupResult<BackupDocument> makeDocument(const QDateTime &exportedAt);

    // The settings of one key prefix, through the settings holders: every member present,
    // the category budgets and the subscription decisions sorted by code point (after
    // canonical normalisation). GUI thread.
    static BackupDocument::Settings currentSettings(SettingsStore &settings, const QString &prefix);
    // Writes the settings back through the holders, each section only when present. A
    // value outside its holder's range (a count of alerts, a threshold, a FIRE rate or
    // age) is passed over and the stored one stays; an unknown category or decision text
    // is passed over; an unknown global period leaves the period; a limit or override
    // that is not a plain decimal ("12.5") reads as none, which clears an override; the
    // contribution raise only when present; decisions merge under the stored ones.
    // GUI thread.
    static void restoreSettings(SettingsStore &settings, const BackupDocument::Settings &backup,
                                const QString &prefix);

private:
    struct Captured;
    struct Written;
    struct Run;

    Captured capture(const QDateTime &exportedAt);
    BackupResult<BackupImportSummary> finishRestore(const BackupDocument &document, BackupImportSummary summary);
    void settle(Run &run, bool going);
    // Starts `run`'s work in the pool; it is settled on this thread when the work ends.
    void start(const std::shared_ptr<Run> &run, std::function<void()> work);

    ModelContext &m_context;
    SettingsStore &m_settings;
    std::vector<std::shared_ptr<Run>> m_runs;
};
