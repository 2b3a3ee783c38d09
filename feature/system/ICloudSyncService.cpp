/*
 * Combines three inputs into one status: the stored sync switch, the account's last answer and the
 * container's last sync error. An account check records availability first, then either derives
 * the status through updateStatus or sets a more specific one itself. Flipping the switch derives
 * the status again from the remembered availability, without a new account request. Both setters
 * drop equal values, so the signals mark real changes.
 */
#include "system/ICloudSyncService.h"

#include "core/SettingsStore.h"
#include "core/StoredField.h"
#include "localization/L10n.h"
#include "model/ModelContainerFactory.h"
#include "platform/CloudAccountStatus.h"

QString SyncStatus::displayName() const
{
    switch (m_kind) {
    case Kind::error: return m_message;
    case Kind::disabled: return L10n::sync_disabled();
    case Kind::syncing: return L10n::syncing();
    case Kind::synced: return L10n::synced_with_icloud();
    case Kind::noAccount: return L10n::no_icloud_account();
    }
    return {};
}

QString SyncStatus::iconName() const
{
    switch (m_kind) {
    case Kind::error: return QStringLiteral("exclamationmark.icloud");
    case Kind::disabled: return QStringLiteral("icloud.slash");
    case Kind::syncing: return QStringLiteral("arrow.triangle.2.circlepath.icloud");
    case Kind::synced: return QStringLiteral("checkmark.icloud");
    case Kind::noAccount: return QStringLiteral("person.crop.circle.badge.exclamationmark");
    }
    return {};
}

iCloudSyncService::iCloudSyncService(SettingsStore &settings, CloudAccountStatus &account, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_account(account)
    , m_dataSyncEnabled(settings.boolValue(QString::fromLatin1(dataSyncKey)))
{
    connect(&m_account, &CloudAccountStatus::accountChanged, this, &iCloudSyncService::checkAccountStatus);
    checkAccountStatus();
}

void iCloudSyncService::setDataSyncEnabled(bool enabled)
{
    assignStored(m_dataSyncEnabled, enabled, [&] { return m_settings.setBool(QString::fromLatin1(dataSyncKey), enabled); },
                 [this] { Q_EMIT dataSyncEnabledChanged(); });
    // Derived even when the switch kept its value; setStatus drops a result equal to the current
    // status.
    updateStatus();
}

void iCloudSyncService::checkAccountStatus()
{
    // The answer may arrive after this object is destroyed. The guarded pointer is null by then,
    // and the callback leaves without touching a member.
    const QPointer<iCloudSyncService> alive(this);
    m_account.requestStatus([alive](const CloudAccountStatus::Answer &answer) {
        if (!alive)
            return;
        using Status = CloudAccountStatus::Status;
        if (!answer.error.isEmpty()) {
            alive->setAvailable(false);
            alive->setStatus(SyncStatus::error(answer.error));
            return;
        }
        // Stored before the cases below because updateStatus reads m_available. The other way
        // round, a first "available" answer with sync on would come out as noAccount.
        alive->setAvailable(answer.status == Status::available);
        switch (answer.status) {
        case Status::available: alive->updateStatus(); break;
        case Status::noAccount: alive->setStatus(SyncStatus::noAccount()); break;
        case Status::restricted: alive->setStatus(SyncStatus::error(L10n::icloud_restricted())); break;
        case Status::temporarilyUnavailable:
            alive->setStatus(SyncStatus::error(L10n::icloud_temporarily_unavailable()));
            break;
        case Status::couldNotDetermine: alive->setStatus(SyncStatus::error(L10n::icloud_status_unknown())); break;
        }
    });
}

void iCloudSyncService::refresh()
{
    // Each outcome of the check sets a status, so syncing stays only until the answer comes.
    if (m_dataSyncEnabled && m_available)
        setStatus(SyncStatus::syncing());
    checkAccountStatus();
}

void iCloudSyncService::updateStatus()
{
    // The order sets the precedence: a switch that is off hides a missing account, and a missing
    // account hides a sync error left by the container.
    if (!m_dataSyncEnabled)
        setStatus(SyncStatus::disabled());
    else if (!m_available)
        setStatus(SyncStatus::noAccount());
    else if (const std::optional<QString> error = ModelContainerFactory::lastCloudSyncError())
        setStatus(SyncStatus::error(*error));
    else
        setStatus(SyncStatus::synced());
}

void iCloudSyncService::setStatus(const SyncStatus &status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void iCloudSyncService::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    Q_EMIT availabilityChanged();
}
