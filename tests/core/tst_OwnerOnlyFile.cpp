/*
 * Checks that a written file and a new temporary folder are open to their owner alone, whether the
 * file is new or already there with wider rights. The write call returns an empty optional on
 * success and a value on failure. One umask is set for the whole run, so the permissions found
 * come from the code under test and not from the environment.
 */
#include "core/OwnerOnlyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Qt reports the rights of the owner and of the current user separately; both sets are needed for
// an exact comparison.
constexpr QFileDevice::Permissions readWrite =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

} // namespace

class TestOwnerOnlyFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Under 022 a plain new file would be readable by everyone, so the tests cannot pass by luck
    // of a strict umask.
    void initTestCase() { m_umask = ::umask(022); }
    void cleanupTestCase() { ::umask(m_umask); }

    void aNewFileIsTheUsersAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("books.json");
        QCOMPARE(OwnerOnlyFile::write(path, "{}"), std::nullopt);
        QCOMPARE(QFile::permissions(path), readWrite);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{}"));
    }

    void anExistingReadableFileBecomesPrivate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("books.csv");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // Starts from mode 0644: new content alone is not enough, the old rights must go too.
        QVERIFY(QFile::setPermissions(path, readWrite | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QCOMPARE(OwnerOnlyFile::write(path, "new"), std::nullopt);
        QCOMPARE(QFile::permissions(path), readWrite);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("new"));
    }

    void aFailedWriteLeavesNothing()
    {
        QTemporaryDir dir;
        // The parent folder does not exist, and write must report that instead of creating it.
        const QString path = dir.filePath("missing/books.json");
        QVERIFY(OwnerOnlyFile::write(path, "{}").has_value());
        QVERIFY(!QFileInfo::exists(path));
    }

    void temporaryFolderIsPrivate()
    {
        const QString folder = OwnerOnlyFile::makeTemporaryFolder();
        QVERIFY(!folder.isEmpty());
        QVERIFY(folder.startsWith(QDir::tempPath()));
        // A folder needs the execute right to be entered, hence 0700 and not 0600.
        QCOMPARE(QFileInfo(folder).permissions(),
                 readWrite | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        QVERIFY(OwnerOnlyFile::makeTemporaryFolder() != folder);
        QVERIFY(QDir(folder).removeRecursively());
    }

private:
    mode_t m_umask = 022;
};

QTEST_GUILESS_MAIN(TestOwnerOnlyFile)
#include "tst_OwnerOnlyFile.moc"
