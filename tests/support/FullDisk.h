#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

// A small file system of its own (tmpfs, mounted in a temporary folder: root only), which
// fill() leaves without a byte of room, as a full disk. isValid() false where it cannot be
// mounted: the test skips then. Unmounted when it goes.
class FullDisk
{
public:
    explicit FullDisk(const QByteArray &size = "2m")
    {
        if (::geteuid() != 0 || !m_mountPoint.isValid())
            return;
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=%1,mode=0700").arg(QString::fromLatin1(size)),
                                              QStringLiteral("tillwise-full-disk"), m_mountPoint.path()});
        m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
    }
    ~FullDisk()
    {
        if (!m_mounted)
            return;
        QProcess unmount;
        unmount.start(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint.path()});
        unmount.waitForFinished(10000);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isValid() const { return m_mounted; }
    QString path() const { return m_mountPoint.path(); }
    QString filePath(const QString &name) const { return QDir(path()).filePath(name); }

    // Takes every free byte, in a file of its own.
    void fill()
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::Append))
            return;
        const QByteArray chunk(4096, 'x');
        while (filler.write(chunk) == chunk.size() && filler.flush()) {
        }
        filler.close();
        // The last blocks of a partial page.
        QFile tail(filePath(QStringLiteral(".filler-tail")));
        if (tail.open(QIODevice::WriteOnly)) {
            while (tail.write("x", 1) == 1 && tail.flush()) {
            }
        }
    }
    // Gives the room back.
    void free()
    {
        QFile::remove(filePath(QStringLiteral(".filler")));
        QFile::remove(filePath(QStringLiteral(".filler-tail")));
    }
    // The names in the folder besides the filler.
    QStringList entries() const
    {
        QStringList names = QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral(".filler"));
        names.removeAll(QStringLiteral(".filler-tail"));
        return names;
    }

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
};
