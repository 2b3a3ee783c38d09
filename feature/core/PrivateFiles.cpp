#include "core/PrivateFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>

#include <sys/stat.h>

namespace {

Q_LOGGING_CATEGORY(lcPrivateFiles, "PrivateFiles")

// Group and other bits off; the owner's stay as they are.
bool tightenOne(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return true;
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return true;
    const mode_t wanted = info.st_mode & S_IRWXU;
    if (::chmod(name.constData(), wanted) == 0)
        return true;
    qCWarning(lcPrivateFiles) << "could not make private:" << path;
    return false;
}

} // namespace

void PrivateFiles::restrictNewFiles()
{
    ::umask(S_IRWXG | S_IRWXO);
}

bool PrivateFiles::tighten(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    if (!QDir().mkpath(folder))
        return false;
    bool ok = tightenOne(folder);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        ok &= tightenOne(entries.next());
    return ok;
}
