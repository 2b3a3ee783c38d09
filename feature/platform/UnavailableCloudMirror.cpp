#include "platform/UnavailableCloudMirror.h"

StoreResult<void> UnavailableCloudMirror::attach(ModelContainer &container, const QString &cloudContainerIdentifier)
{
    Q_UNUSED(container);
    Q_UNUSED(cloudContainerIdentifier);
    return StoreError(StoreError::Kind::cloudUnavailable, QString(), QStringLiteral("no_icloud_account"));
}
