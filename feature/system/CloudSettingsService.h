#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

class CloudKeyValueStore;
class SettingsStore;

// Mirrors the four spending-alert settings of the default entity between the local
// settings and the cloud key-value store, under the user's switch: the switch turned on
// copies local to cloud, a change from elsewhere copies differing cloud values to local.
// No merge: the side that acts last wins. A cloud value of the wrong kind for its key (a
// text for maxAlerts), or a thresholds blob beyond maximumThresholdsBytes, is passed
// over. The application starts it at start-up when the switch is on. Both stores must
// outlive the service; GUI thread.
class CloudSettingsService : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *enabledKey = "icloud.settingsSyncEnabled";
    static constexpr const char *lastSyncDateKey = "icloud.lastSyncDate";
    static constexpr qsizetype maximumThresholdsBytes = 64 * 1024;

    // Reads the switch and the last sync date, follows the cloud's changes, and when the
    // switch is on asks the cloud to synchronise.
    CloudSettingsService(CloudKeyValueStore &cloudStore, SettingsStore &localDefaults, QObject *parent = nullptr);

    static const QSet<QString> &syncedKeys();

    bool isEnabled() const { return m_enabled; }
    // Stores the switch (every time); on pushes to the cloud (every time).
    void setEnabled(bool enabled);
    std::optional<QDateTime> lastSyncDate() const { return m_lastSyncDate; }
    bool isSyncing() const { return m_syncing; }
    std::optional<QString> lastError() const { return m_lastError; }

    void pushToCloud();
    void pullFromCloud();
    void handleExternalChange(std::optional<int> reason);
    // Writes (or, for an invalid value, removes) locally, and for a mirrored key while on
    // in the cloud too.
    void set(const QVariant &value, const QString &key);

    // Same kind and same value; both absent is equal.
    static bool valuesEqual(const QVariant &cloud, const QVariant &local);
    // Whether `value` is of the kind the alert settings write under `key`.
    static bool hasExpectedKind(const QString &key, const QVariant &value);

Q_SIGNALS:
    // After a pull changed at least one local value ("cloudSettingsDidChange").
    void cloudSettingsDidChange();
    void stateChanged();

private:
    void finishSync();

    CloudKeyValueStore &m_cloud;
    SettingsStore &m_local;
    bool m_enabled = false;
    bool m_syncing = false;
    std::optional<QDateTime> m_lastSyncDate;
    std::optional<QString> m_lastError;
};
