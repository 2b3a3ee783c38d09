#include "stores/BackupError.h"

#include "localization/L10n.h"

QString BackupError::restoreFailureDescription() const
{
    switch (m_kind) {
    case Kind::unsupportedVersion:
        return L10n::backup_import_newer();
    case Kind::store:
        if (m_storeError)
            return m_storeError->localizedDescription();
        break;
    case Kind::notABackup:
    case Kind::unavailable:
        break;
    }
    return L10n::backup_import_failed();
}

QString BackupError::backupFailureDescription() const
{
    if (m_kind == Kind::store && m_storeError)
        return L10n::mac_export_failed(m_storeError->localizedReason());
    return L10n::mac_export_failed(L10n::common_error());
}
