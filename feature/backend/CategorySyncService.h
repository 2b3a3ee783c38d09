#pragma once

#include "backend/SupabaseClientProviding.h"
#include "model/SyncedCategoryDTO.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>

class ModelContext;
class SettingsStore;

// Pulls the active community categories from the backend's "categories" into the stored
// synced categories, upserting by key in one save; nothing is ever deleted. After the first
// run only rows changed since the newest "updated_at" already received are asked for (the
// server's clock, so neither clock skew nor rows changed during a sync are lost). Rows with
// an empty key or label, markup in a label, or a label over maximumLabelLength are skipped;
// an unknown symbol name becomes "tag", a colour that is not #RRGGBB the standard grey.
// Failures land in lastError(); nothing escapes. GUI thread; the client, context and
// settings must outlive it.
class CategorySyncService final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *lastSyncKey = "categorySyncService.lastSync";
    static constexpr const char *cursorKey = "categorySyncService.cursor";
    static constexpr qint64 minimumIntervalSeconds = 3600;
    static constexpr qsizetype maximumLabelLength = 100;

    CategorySyncService(SupabaseClientProviding &client, ModelContext &context, SettingsStore &settings,
                        QObject *parent = nullptr);

    bool isSyncing() const { return m_syncing; }
    std::optional<QDateTime> lastSyncDate() const { return m_lastSyncDate; }
    std::optional<QString> lastError() const { return m_lastError; }
    qint64 syncedCategoryCount() const { return m_count; }

    // Syncs when none ran yet or the last one is at least an hour old.
    QFuture<void> syncIfNeeded();
    // One pull; a call while one runs returns at once.
    QFuture<void> sync();

    // The filters of one pull: community rows that are active, newer than `cursor`.
    static QMap<QString, QString> query(const std::optional<QString> &cursor);
    // Whether a row may be stored, and the row as stored.
    static std::optional<SyncedCategoryDTO> usable(const SyncedCategoryDTO &row);

Q_SIGNALS:
    void changed();

private:
    void upsert(const SyncedCategoryDTO &row, const QDateTime &now);
    void recount();
    void finish(const std::shared_ptr<QPromise<void>> &promise);

    SupabaseClientProviding &m_client;
    ModelContext &m_context;
    SettingsStore &m_settings;
    bool m_syncing = false;
    std::optional<QDateTime> m_lastSyncDate;
    std::optional<QString> m_lastError;
    qint64 m_count = 0;
};
