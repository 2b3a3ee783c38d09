/*
 * Pulls changed categories from the backend, checks them and stores them locally. sync() reads the
 * cursor from the settings, asks the client for newer rows, decodes the whole answer, and only
 * then passes each usable row to upsert(). One save follows, and the sync date and cursor move
 * only when it succeeds, so a failed pull is repeated from the same point. Every way out of a
 * started pull goes through finish(), which ends the busy state and the caller's future.
 */
#include "backend/CategorySyncService.h"

#include "backend/BackendErrors.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "model/SyncedCategoryEntity.h"
#include "persistence/ModelContext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPromise>
#include <QRegularExpression>

#include <memory>

namespace {

// The promise must be finished before it goes out of scope, since a QPromise destroyed unfinished
// cancels its future.
QFuture<void> finishedVoid()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// Needs both brackets, so a label such as "Under < 50" is still accepted.
bool hasMarkup(const QString &label)
{
    return label.contains(u'<') && label.contains(u'>');
}

// Converts to UTC so that stamps with different offsets compare as instants: 12:00+02:00 becomes
// 10:00 UTC. Empty or malformed text gives none.
std::optional<QDateTime> parsedTime(const QString &text)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? std::optional<QDateTime>(time.toUTC()) : std::nullopt;
}

} // namespace

CategorySyncService::CategorySyncService(SupabaseClientProviding &client, ModelContext &context, SettingsStore &settings,
                                         QObject *parent)
    : QObject(parent), m_client(client), m_context(context), m_settings(settings)
{
    m_lastSyncDate = m_settings.date(QLatin1String(lastSyncKey));
    recount();
}

QMap<QString, QString> CategorySyncService::query(const std::optional<QString> &cursor)
{
    QMap<QString, QString> filters{{u"source"_qs, u"eq.community"_qs}, {u"status"_qs, u"eq.active"_qs}};
    // "gt." is strict, so the row whose stamp became the cursor is not sent again.
    if (cursor)
        filters.insert(u"updated_at"_qs, u"gt."_qs + *cursor);
    return filters;
}

std::optional<SyncedCategoryDTO> CategorySyncService::usable(const SyncedCategoryDTO &row)
{
    for (const QString *label : {&row.key, &row.labelEn, &row.labelNl, &row.labelFr}) {
        if (label->trimmed().isEmpty() || label->size() > maximumLabelLength)
            return std::nullopt;
    }
    for (const QString *label : {&row.labelEn, &row.labelNl, &row.labelFr}) {
        if (hasMarkup(*label))
            return std::nullopt;
    }
    // \A and \z match only the very ends of the text, whereas $ would also accept a trailing line
    // break. "cart.fill" passes; "Cart" and "cart..fill" do not.
    static const QRegularExpression symbol(u"\\A[a-z0-9]+(\\.[a-z0-9]+)*\\z"_qs);
    static const QRegularExpression colour(u"\\A#[0-9A-Fa-f]{6}\\z"_qs);
    SyncedCategoryDTO stored = row;
    if (stored.iconName.size() > 64 || !symbol.match(stored.iconName).hasMatch())
        stored.iconName = QStringLiteral("tag");
    // Upper case gives one stored form per colour: "#ff8800" is kept as "#FF8800".
    stored.colorHex = colour.match(stored.colorHex).hasMatch() ? stored.colorHex.toUpper() : QStringLiteral("#8E8E93");
    return stored;
}

QFuture<void> CategorySyncService::syncIfNeeded()
{
    // A sync 3599 seconds ago is still fresh, one 3600 seconds ago is not. A failed pull leaves
    // m_lastSyncDate alone, so it does not start a new waiting time.
    if (m_lastSyncDate && m_lastSyncDate->secsTo(Clock::now()) < minimumIntervalSeconds)
        return finishedVoid();
    return sync();
}

// The flag is cleared before the signal so that listeners read isSyncing() as false, and the
// future finishes last.
void CategorySyncService::finish(const std::shared_ptr<QPromise<void>> &promise)
{
    m_syncing = false;
    Q_EMIT changed();
    promise->finish();
}

QFuture<void> CategorySyncService::sync()
{
    // The finished future given here says nothing about the pull that is still running.
    if (m_syncing)
        return finishedVoid();
    m_syncing = true;
    m_lastError.reset();
    Q_EMIT changed();
    // Shared because a QPromise can only be moved, while the continuation has to finish it after
    // this function has returned.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The server's own time stamp of the newest row seen; an older build's local date
    // stands in until the first rows arrive.
    std::optional<QString> cursor = m_settings.string(QLatin1String(cursorKey));
    if (!cursor && m_lastSyncDate)
        cursor = m_lastSyncDate->toUTC().toString(Qt::ISODate);
    m_client.select(u"categories"_qs, query(cursor)).then(this, [this, promise, cursor](const BackendResult<QJsonArray> &rows) {
        if (!rows.ok()) {
            m_lastError = rows.error.description;
            return finish(promise);
        }
        QList<SyncedCategoryDTO> decoded;
        std::optional<QDateTime> newest = cursor ? parsedTime(*cursor) : std::nullopt;
        std::optional<QString> newestText = cursor;
        for (const QJsonValue &value : *rows.value) {
            const std::optional<SyncedCategoryDTO> row = value.isObject() ? SyncedCategoryDTO::decode(value.toObject())
                                                                         : std::nullopt;
            // One undecodable row rejects the whole answer. Nothing has been upserted at this
            // point, so the store and the cursor stay as they were.
            if (!row) {
                m_lastError = BackendErrors::badAnswer();
                return finish(promise);
            }
            decoded.append(*row);
            const QString stamp = value.toObject().value(u"updated_at").toString();
            // Rows may come in any order, so the latest instant is searched for. The server's own
            // text is kept beside it, because QDateTime holds only milliseconds and the next
            // filter should carry the stamp unchanged.
            if (const std::optional<QDateTime> time = parsedTime(stamp); time && (!newest || *time > *newest)) {
                newest = time;
                newestText = stamp;
            }
        }
        const QDateTime now = Clock::now();
        for (const SyncedCategoryDTO &row : std::as_const(decoded)) {
            // Rows refused here have already counted towards the cursor, so they are not asked for
            // again until the server changes them.
            if (const std::optional<SyncedCategoryDTO> stored = usable(row))
                upsert(*stored, now);
        }
        if (const StoreResult<void> saved = m_context.save(); !saved) {
            m_lastError = saved.error().localizedDescription();
            return finish(promise);
        }
        // Date and cursor follow the save. Moved earlier, a failing save would leave rows behind
        // the cursor that the next pull no longer asks for.
        m_lastSyncDate = now;
        m_settings.setValue(QLatin1String(lastSyncKey), now);
        if (newestText)
            m_settings.setString(QLatin1String(cursorKey), *newestText);
        recount();
        finish(promise);
    });
    return promise->future();
}

// Changes only the context; sync() saves all rows together afterwards. Rows received twice update
// the entity found by key, which makes repeating a pull harmless.
void CategorySyncService::upsert(const SyncedCategoryDTO &row, const QDateTime &now)
{
    FetchDescriptor<SyncedCategoryEntity> descriptor(SyncedCategoryEntity::Field::key == row.key);
    const auto found = m_context.fetch(descriptor);
    if (found && !found.value().isEmpty()) {
        const std::shared_ptr<SyncedCategoryEntity> &entity = found.value().first();
        entity->setLabelNl(row.labelNl);
        entity->setLabelFr(row.labelFr);
        entity->setLabelEn(row.labelEn);
        entity->setIconName(row.iconName);
        entity->setColorHex(row.colorHex);
        entity->setSource(row.source);
        entity->setSyncVersion(row.sortOrder);
        entity->setLastSyncedAt(now);
        return;
    }
    m_context.insert(std::make_shared<SyncedCategoryEntity>(row.key, row.labelNl, row.labelFr, row.labelEn, row.iconName,
                                                            row.colorHex, row.source, row.sortOrder, now));
}

// Signals only when the number differs; a count that fails is taken as zero.
void CategorySyncService::recount()
{
    const StoreResult<qint64> counted = m_context.fetchCount<SyncedCategoryEntity>();
    const qint64 count = counted ? counted.value() : 0;
    if (count != m_count) {
        m_count = count;
        Q_EMIT changed();
    }
}
