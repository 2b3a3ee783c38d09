/*
 * Copies whole values of a fixed set of keys between local settings and the cloud, keeping no
 * record of which side is newer. Turning the switch on leads to a push, a server or initial-sync
 * change leads to a pull, and set() writes a mirrored key to both sides at once. Push, pull and
 * the change handler return at once while the switch is off; otherwise they raise m_syncing and
 * end in finishSync(), which stamps the date and notifies.
 */
#include "system/CloudSettingsService.h"

#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "core/StoredField.h"
#include "platform/CloudKeyValueStore.h"

namespace {

const QString comparisonPeriodKey = QStringLiteral("spendingAlert.comparisonPeriod");
const QString thresholdsKey = QStringLiteral("spendingAlert.categoryThresholds");
const QString maxAlertsKey = QStringLiteral("spendingAlert.maxAlerts");
const QString alertsEnabledKey = QStringLiteral("spendingAlert.enabled");

bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

CloudSettingsService::CloudSettingsService(CloudKeyValueStore &cloudStore, SettingsStore &localDefaults,
                                           QObject *parent)
    : QObject(parent), m_cloud(cloudStore), m_local(localDefaults)
{
    m_enabled = m_local.boolValue(QString::fromLatin1(enabledKey));
    // A missing date, or a stored value of another type, leaves m_lastSyncDate empty, so
    // lastSyncDate() reports no sync.
    if (m_local.value(QString::fromLatin1(lastSyncDateKey)).typeId() == QMetaType::QDateTime)
        m_lastSyncDate = m_local.date(QString::fromLatin1(lastSyncDateKey));
    // Connected before synchronize(), so a change reported during that call already reaches the
    // handler.
    connect(&m_cloud, &CloudKeyValueStore::externalChange, this, &CloudSettingsService::handleExternalChange);
    if (m_enabled)
        m_cloud.synchronize();
}

const QSet<QString> &CloudSettingsService::syncedKeys()
{
    static const QSet<QString> keys{comparisonPeriodKey, thresholdsKey, maxAlertsKey, alertsEnabledKey};
    return keys;
}

void CloudSettingsService::setEnabled(bool enabled)
{
    // A false result ends the call here, so nothing is pushed. The push also tests m_enabled, so
    // the member has to hold the new value by then.
    if (!assignStored(m_enabled, enabled, [&] { return m_local.setBool(QString::fromLatin1(enabledKey), enabled); },
                      [this] { Q_EMIT stateChanged(); }))
        return;
    if (enabled)
        pushToCloud();
}

void CloudSettingsService::pushToCloud()
{
    if (!m_enabled)
        return;
    m_syncing = true;
    m_lastError.reset();
    for (const QString &key : syncedKeys()) {
        const QVariant local = m_local.value(key);
        // A key without a local value is skipped, so a push leaves the cloud's value in place;
        // removal from the cloud goes through set() alone.
        if (local.isValid())
            m_cloud.setObject(key, local);
    }
    m_cloud.synchronize();
    finishSync();
}

void CloudSettingsService::pullFromCloud()
{
    if (!m_enabled)
        return;
    m_syncing = true;
    m_lastError.reset();
    bool changed = false;
    for (const QString &key : syncedKeys()) {
        const QVariant cloud = m_cloud.object(key);
        // A key absent from the cloud keeps its local value: a pull never deletes a setting.
        if (!cloud.isValid() || !hasExpectedKind(key, cloud))
            continue;
        if (!valuesEqual(cloud, m_local.value(key))) {
            // Written straight to the local store, since set() would send the value back to the
            // cloud it came from.
            m_local.setValue(key, cloud);
            changed = true;
        }
    }
    if (changed)
        Q_EMIT cloudSettingsDidChange();
    finishSync();
}

void CloudSettingsService::handleExternalChange(std::optional<int> reason)
{
    if (!m_enabled)
        return;
    m_syncing = true;
    // An empty reason equals none of these constants, so it only reaches finishSync().
    if (reason == CloudKeyValueStore::serverChange || reason == CloudKeyValueStore::initialSyncChange)
        pullFromCloud();
    else if (reason == CloudKeyValueStore::quotaViolation)
        m_lastError = QStringLiteral("iCloud storage quota exceeded");
    else if (reason == CloudKeyValueStore::accountChange)
        m_lastError.reset();
    finishSync();
}

void CloudSettingsService::set(const QVariant &value, const QString &key)
{
    const bool mirrored = m_enabled && syncedKeys().contains(key);
    if (value.isValid()) {
        m_local.setValue(key, value);
        if (mirrored)
            m_cloud.setObject(key, value);
    } else {
        m_local.remove(key);
        if (mirrored)
            m_cloud.removeObject(key);
    }
    if (mirrored)
        m_cloud.synchronize();
}

bool CloudSettingsService::valuesEqual(const QVariant &cloud, const QVariant &local)
{
    if (!cloud.isValid() || !local.isValid())
        return cloud.isValid() == local.isValid();
    // Integers compare across widths: Int 3 and LongLong 3 are equal here, while the type check
    // below would call them different and make a pull rewrite the setting.
    if (isInteger(cloud) && isInteger(local))
        return cloud.toLongLong() == local.toLongLong();
    if (cloud.typeId() != local.typeId())
        return false;
    switch (cloud.typeId()) {
    case QMetaType::QByteArray: return cloud.toByteArray() == local.toByteArray();
    case QMetaType::QString: return cloud.toString() == local.toString();
    case QMetaType::Bool: return cloud.toBool() == local.toBool();
    case QMetaType::Double: return cloud.toDouble() == local.toDouble();
    // Other types count as different even when their contents match; hasExpectedKind() keeps them
    // from reaching this point in a pull.
    default: return false;
    }
}

bool CloudSettingsService::hasExpectedKind(const QString &key, const QVariant &value)
{
    if (key == comparisonPeriodKey)
        return value.typeId() == QMetaType::QString;
    // The limit is inclusive: 65536 bytes pass, 65537 do not.
    if (key == thresholdsKey)
        return value.typeId() == QMetaType::QByteArray && value.toByteArray().size() <= maximumThresholdsBytes;
    if (key == maxAlertsKey)
        return isInteger(value);
    if (key == alertsEnabledKey)
        return value.typeId() == QMetaType::Bool;
    return false;
}

void CloudSettingsService::finishSync()
{
    // Cleared before the signal, so a slot that reads isSyncing() sees false.
    m_syncing = false;
    m_lastSyncDate = Clock::now();
    m_local.setValue(QString::fromLatin1(lastSyncDateKey), *m_lastSyncDate);
    Q_EMIT stateChanged();
}
