/*
 * Checks that the data folder, the store with its side files and the settings end up with
 * owner-only modes, read back through stat. Three starting points are covered: a folder that does
 * not exist yet, a store opened without the start-up steps, and a folder whose contents are
 * already too open. The umask belongs to the whole process, so init sets it to 022 before each
 * test and cleanup puts the old one back; a mask changed inside one test does not reach the next.
 */
#include "core/PrivateFiles.h"
#include "core/SettingsStore.h"
#include "model/ModelContainerFactory.h"
#include "model/SavingsGoalEntity.h"
#include "persistence/ModelContainer.h"
#include "persistence/ModelContext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info {};
    // The failure value equals none of the expected modes, so a missing file fails the comparison.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    // Drops the file type and keeps the permission bits with setuid, setgid and sticky.
    return info.st_mode & 07777;
}

bool writeFile(const QString &path, mode_t mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        return false;
    file.close();
    // The umask cuts the mode given at creation: under 022, 0664 would become 0644. chmod sets the
    // exact bits.
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// The program's files in `folder`: a store with a saved record (so its log and shared
// memory exist while it is open) and a settings file with a value.
struct OpenFiles
{
    std::shared_ptr<ModelContainer> container;
    std::unique_ptr<SettingsStore> settings;
};

OpenFiles openFilesIn(const QString &folder)
{
    OpenFiles files;
    auto created = ModelContainer::create(ModelContainerFactory::schema(),
                                          ModelConfiguration::onDisk(folder + QStringLiteral("/default.store")));
    if (!created)
        return files;
    files.container = created.value();
    auto goal = std::make_shared<SavingsGoalEntity>();
    files.container->mainContext().insert(goal);
    // A failed save drops the container, which the caller sees as null; the settings are still
    // made.
    if (!files.container->mainContext().save().ok())
        files.container.reset();
    files.settings = std::make_unique<SettingsStore>(folder + QStringLiteral("/settings.json"));
    files.settings->setBool(QStringLiteral("icloud.dataSyncEnabled"), true);
    // The file itself is looked at next, so the value has to be on disk by then.
    files.settings->synchronize();
    return files;
}

} // namespace

class TestPrivateFiles : public QObject
{
    Q_OBJECT

    mode_t m_umask = 0;

private Q_SLOTS:
    void init() { m_umask = ::umask(022); }
    void cleanup() { ::umask(m_umask); }

    void firstStartUnderAnOpenUmaskMakesEverythingPrivate()
    {
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        // The order follows a start of the program: first the mask, then the folder, then the
        // files inside it. The folder does not exist yet, and tighten still has to succeed.
        PrivateFiles::restrictNewFiles();
        QVERIFY(PrivateFiles::tighten(home));
        OpenFiles files = openFilesIn(home);
        QVERIFY(files.container && files.settings);

        QCOMPARE(modeOf(home), mode_t(0700));
        // SQLite's write-ahead log and shared memory files belong to the store's data, so they
        // need the same mode as the main file.
        for (const char *name : {"default.store", "default.store-wal", "default.store-shm", "settings.json"}) {
            const QString path = home + QLatin1Char('/') + QLatin1String(name);
            QVERIFY2(QFile::exists(path), name);
            // The message prints the mode in octal, the form in which it is usually read.
            QVERIFY2(modeOf(path) == 0600, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(modeOf(path), 0, 8)));
        }
    }

    void aNewStoreIsPrivateWhateverTheUmask()
    {
        // Without the start-up's umask, as a library user opens a store.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.store"));
        // Neither restrictNewFiles nor tighten has run, and under 022 a plain new file would get
        // 0644. The 0600 below therefore comes from opening the store itself.
        auto created = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
        QVERIFY(created);
        created.value()->mainContext().insert(std::make_shared<SavingsGoalEntity>());
        QVERIFY(created.value()->mainContext().save().ok());
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(path + QStringLiteral("-wal")), mode_t(0600));
        QCOMPARE(modeOf(path + QStringLiteral("-shm")), mode_t(0600));
    }

    void aStartOverAnOpenFolderClosesItUp()
    {
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/suites")));
        QVERIFY(::chmod(QFile::encodeName(home).constData(), 0755) == 0);
        // mkpath obeys the umask and could not give group write under 022, so the wide modes are
        // set explicitly.
        QVERIFY(::chmod(QFile::encodeName(home + QStringLiteral("/suites")).constData(), 0775) == 0);
        QVERIFY(writeFile(home + QStringLiteral("/default.store"), 0644));
        QVERIFY(writeFile(home + QStringLiteral("/settings.json"), 0664));
        QVERIFY(writeFile(home + QStringLiteral("/suites/widget.json"), 0644));
        QVERIFY(writeFile(home + QStringLiteral("/owner-only.txt"), 0400));

        QVERIFY(PrivateFiles::tighten(home));
        QCOMPARE(modeOf(home), mode_t(0700));
        // The subfolder and the file in it change too, so tighten works through the whole tree:
        // 0775 becomes 0700 and 0644 becomes 0600.
        QCOMPARE(modeOf(home + QStringLiteral("/suites")), mode_t(0700));
        QCOMPARE(modeOf(home + QStringLiteral("/default.store")), mode_t(0600));
        QCOMPARE(modeOf(home + QStringLiteral("/settings.json")), mode_t(0600));
        QCOMPARE(modeOf(home + QStringLiteral("/suites/widget.json")), mode_t(0600));
        // The owner's own rights are left as they are.
        QCOMPARE(modeOf(home + QStringLiteral("/owner-only.txt")), mode_t(0400));
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)

#include "tst_PrivateFiles.moc"
