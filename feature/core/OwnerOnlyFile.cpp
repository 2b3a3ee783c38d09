#include "core/OwnerOnlyFile.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

std::optional<QString> OwnerOnlyFile::write(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Set on the file being written, before its content, so no other reader ever sees it
    // open; the commit's rename keeps it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString OwnerOnlyFile::makeTemporaryFolder()
{
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("Tillwise-XXXXXX")));
    if (!folder.isValid())
        return QString();
    folder.setAutoRemove(false);
    return folder.path();
}
