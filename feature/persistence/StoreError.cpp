/*
 * Turns a store failure into the text a user reads. Depending on the constructor, an error carries
 * a message key or a cause with a path; key() chooses the text from these, localizedReason fills
 * in the path, and localizedDescription adds the technical detail.
 */
#include "persistence/StoreError.h"

#include "localization/L10n.h"

#include <sqlite3.h>

// Leaves the cause at other and the path empty, so without a key the message becomes common_error.
StoreError::StoreError(Kind kind, QString detail, QString key)
    : m_kind(kind), m_detail(std::move(detail)), m_key(std::move(key))
{
}

StoreError::StoreError(Kind kind, Cause cause, QString detail, QString storePath)
    : m_kind(kind), m_cause(cause), m_detail(std::move(detail)), m_storePath(std::move(storePath))
{
}

StoreError::Cause StoreError::causeOfSqliteCode(int code)
{
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517 = 2 * 256
    // + 5, which masks to 5, SQLITE_BUSY, and gives locked. The causes newerVersion, readOnlyLog
    // and notAFolder never come from here; the creator of the error has to set them.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return Cause::diskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return Cause::readOnly;
    case SQLITE_NOTADB:
        return Cause::notAStore;
    case SQLITE_CORRUPT:
        return Cause::damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Cause::locked;
    default:
        return Cause::other;
    }
}

QString StoreError::key() const
{
    // An explicit key wins over the cause.
    if (!m_key.isEmpty())
        return m_key;
    switch (m_cause) {
    case Cause::diskFull:
        return QStringLiteral("store_error_disk_full");
    case Cause::readOnly:
        return QStringLiteral("store_error_read_only");
    case Cause::notAStore:
        return QStringLiteral("store_error_not_a_store");
    case Cause::damaged:
        return QStringLiteral("store_error_damaged");
    case Cause::locked:
        return QStringLiteral("store_error_locked");
    case Cause::newerVersion:
        return QStringLiteral("store_error_newer_version");
    case Cause::readOnlyLog:
        return QStringLiteral("store_error_read_only_log_unread");
    case Cause::notAFolder:
        return QStringLiteral("store_error_not_a_folder");
    case Cause::other:
        break;
    }
    // Without a file to name (a store in memory, a failure of no store call).
    return m_storePath.isEmpty() ? QStringLiteral("common_error") : QStringLiteral("store_error_other");
}

QString StoreError::localizedReason() const
{
    const QString textKey = key();
    // These texts are looked up without arguments, while those chosen by a cause,
    // store_error_other included, are given the path.
    if (!m_key.isEmpty() || textKey == u"common_error")
        return L10n::string(textKey);
    return L10n::format(textKey, {m_storePath});
}

QString StoreError::localizedDescription() const
{
    const QString reason = localizedReason();
    if (m_detail.isEmpty())
        return reason;
    return reason + QLatin1Char('\n') + L10n::store_error_details(m_detail);
}

// Bypasses key(), so neither the cause nor an explicit key affects the text.
QString StoreError::localizedDescription(const QString &textKey) const
{
    const QString reason = L10n::format(textKey, {m_storePath});
    if (m_detail.isEmpty())
        return reason;
    return reason + QLatin1Char('\n') + L10n::store_error_details(m_detail);
}
