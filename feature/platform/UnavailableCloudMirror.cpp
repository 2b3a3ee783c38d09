#include "platform/UnavailableCloudMirror.h"

PlatformResult<void> UnavailableCloudMirror::attach(ModelContainer &container, const QString &cloudContainerIdentifier)
{
    Q_UNUSED(container);
    Q_UNUSED(cloudContainerIdentifier);
    return PlatformError{};
}
