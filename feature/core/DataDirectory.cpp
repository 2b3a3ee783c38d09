/*
 * Looks the folder up anew on each call; an empty TILLWISE_HOME counts as unset.
 */
#include "core/DataDirectory.h"

#include <QDir>
#include <QStandardPaths>

QString dataDirectory()
{
    const QString home = qEnvironmentVariable("TILLWISE_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
