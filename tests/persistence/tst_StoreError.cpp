/*
 * Puts store files into states that make opening or saving go wrong, then checks which cause a
 * StoreError carries and which text the user gets to read. The free functions build a store, run
 * raw SQL on it, change its bytes or mount a small file system around it; a test then opens the
 * file again through open() and reads the cause from the failed result or from readOnlyCause().
 * Tests share no state, as each file test has a temporary folder of its own. Where a container is
 * held in an inner block, the end of that block closes the store, and the checks after it rely on
 * that.
 */
#include "core/SettingsStore.h"
#include "localization/L10n.h"
#include "localization/L10nBundle.h"
#include "model/ModelContainerFactory.h"
#include "model/SavingsGoalEntity.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContainer.h"
#include "persistence/FetchDescriptor.h"
#include "persistence/ModelContext.h"
#include "stores/TransactionStore.h"

#include "TransactionStoreTesting.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

// addColumn and QFETCH carry the enum in a QVariant, so it needs a metatype. The macro has to
// stand outside any namespace and before the first use of the type in a column.
Q_DECLARE_METATYPE(StoreError::Cause)

namespace {

// Uses the factory's schema for each store, so a failure comes from the file and its surroundings
// and not from a difference between schemas. The store stays open as long as the caller keeps the
// returned container.
StoreResult<std::shared_ptr<ModelContainer>> open(const QString &path)
{
    return ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
}

// Runs SQL statements on a connection of their own, as another program would.
bool execute(const QString &path, const QStringList &statements)
{
    // Qt keeps connection names for the whole process, and adding a name twice replaces the first
    // connection; the random number keeps the calls apart.
    const QString name = QStringLiteral("raw-%1").arg(QRandomGenerator::global()->generate());
    bool ok = true;
    {
        // The handle and its queries live in this block because removeDatabase() below may only
        // run once nothing refers to the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &sql : statements) {
            QSqlQuery query(db);
            // After the first failure the rest are skipped. No transaction is opened here, so
            // statements that ran before the failure stay in the file.
            ok = ok && query.exec(sql);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A file that can't be opened gives an empty array, so two unreadable files would compare as
// equal. A test that compares digests needs to know that the first one came from a readable file.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// With a negative `at` the file is cut to nothing and written anew. Otherwise it is opened for
// reading and writing, which keeps its length and the bytes around the range: 2000 bytes at 100
// replace bytes 100 to 2099 only.
bool writeBytes(const QString &path, const QByteArray &bytes, qint64 at = -1)
{
    QFile file(path);
    if (!file.open(at < 0 ? QIODevice::WriteOnly : QIODevice::ReadWrite))
        return false;
    if (at >= 0 && !file.seek(at))
        return false;
    return file.write(bytes) == bytes.size();
}

// A closed store with one savings goal.
bool makeStore(const QString &path)
{
    // The container belongs to this function, so the store is closed when it returns, after the
    // result of the save has been taken.
    auto created = open(path);
    if (!created)
        return false;
    auto goal = std::make_shared<SavingsGoalEntity>();
    goal->setName(QStringLiteral("Holiday"));
    created.value()->mainContext().insert(goal);
    return created.value()->mainContext().save().ok();
}

// `count` transactions saved in one commit.
bool addRows(ModelContext &context, int count)
{
    // The rows stay in the context until the save after the loop. Their texts run from "row 0" to
    // "row count-1", so a count of 3000 ends at "row 2999".
    for (int i = 0; i < count; ++i) {
        auto row = std::make_shared<TransactionEntity>();
        row->setTransactionDescription(QStringLiteral("row %1").arg(i));
        context.insert(row);
    }
    return context.save().ok();
}

// True only for a program that started, ended by itself within ten seconds and returned 0. A
// missing program or a refused mount gives false, which the tests turn into a skip.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A small file system of its own, where the test may mount one (as root); unmounted on
// destruction.
class Mount
{
public:
    // A failed mount is kept as a state and not raised, so the test can ask isMounted() and skip.
    // The folder must exist beforehand, as mount does not create it.
    explicit Mount(const QString &folder, const QString &size) : m_folder(folder)
    {
        m_mounted = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                  QStringLiteral("size=") + size, QStringLiteral("tmpfs"), folder});
    }
    ~Mount()
    {
        // The -l detaches the mount at once even if a file in it is still open. Tests declare the
        // temporary folder before the Mount, so the unmount comes first and the folder can then be
        // deleted.
        if (m_mounted)
            run(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
    }
    bool isMounted() const { return m_mounted; }
    bool makeReadOnly()
    {
        // A remount keeps the files already there. Linux refuses it while a file on the mount is
        // open for writing, so a store in it has to be closed first.
        return run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder});
    }

private:
    QString m_folder;
    // Stays false unless the mount succeeded, so the destructor never unmounts something this
    // object did not mount.
    bool m_mounted = false;
};

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data fills the table
// for the slot of the same name. There are no data members, so a single test can be run alone.
class TestStoreError : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void causeOfSQLiteCodes_data()
    {
        // Columns come before rows, and each row gives its values in this order. QFETCH finds them
        // by these names.
        QTest::addColumn<int>("code");
        QTest::addColumn<StoreError::Cause>("cause");
        QTest::newRow("full") << SQLITE_FULL << StoreError::Cause::diskFull;
        QTest::newRow("read-only") << SQLITE_READONLY << StoreError::Cause::readOnly;
        // An extended code holds the primary code in its low byte: 1032 here is 4 * 256 + 8, and 8
        // is SQLITE_READONLY. The extended busy code below works the same way, 517 being 2 * 256 +
        // 5.
        QTest::newRow("read-only, moved (extended)") << SQLITE_READONLY_DBMOVED << StoreError::Cause::readOnly;
        QTest::newRow("not a database") << SQLITE_NOTADB << StoreError::Cause::notAStore;
        QTest::newRow("corrupt") << SQLITE_CORRUPT << StoreError::Cause::damaged;
        QTest::newRow("busy") << SQLITE_BUSY << StoreError::Cause::locked;
        QTest::newRow("busy, snapshot (extended)") << SQLITE_BUSY_SNAPSHOT << StoreError::Cause::locked;
        QTest::newRow("locked") << SQLITE_LOCKED << StoreError::Cause::locked;
        // Input/output and constraint failures have no cause of their own and must end up in the
        // general one.
        QTest::newRow("i/o") << SQLITE_IOERR << StoreError::Cause::other;
        QTest::newRow("constraint") << SQLITE_CONSTRAINT << StoreError::Cause::other;
    }
    void causeOfSQLiteCodes()
    {
        QFETCH(int, code);
        QFETCH(StoreError::Cause, cause);
        QCOMPARE(StoreError::causeOfSqliteCode(code), cause);
    }

    // What happened and what to do, with the file, in the user's language; the database's
    // text only on the details line.
    void theTextNamesTheFileAndKeepsTheDetailApart()
    {
        const StoreError error(StoreError::Kind::saveFailed, StoreError::Cause::diskFull,
                               QStringLiteral("database or disk is full"), QStringLiteral("/home/an/ledger.store"));
        QCOMPARE(error.localizedReason(), L10n::store_error_disk_full(QStringLiteral("/home/an/ledger.store")));
        QVERIFY(!error.localizedReason().contains(u"database or disk is full"));
        // The description is the reason, a line break and the details line, so a reader can stop
        // after the first part.
        QCOMPARE(error.localizedDescription(),
                 error.localizedReason() + u'\n' + L10n::store_error_details(QStringLiteral("database or disk is full")));
    }

    void everyTextIsInEveryLanguage_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key : {"store_error_disk_full", "store_error_read_only", "store_error_not_a_store",
                                "store_error_damaged", "store_error_locked", "store_error_newer_version",
                                "store_error_other", "store_error_details"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void everyTextIsInEveryLanguage()
    {
        QFETCH(QString, key);
        const auto english = L10nBundle::module().text(QStringLiteral("en"), key);
        // The %@ is where the path or the database's text goes in. A translation without it would
        // lose that part unnoticed.
        QVERIFY(english && english->contains(u"%@"));
        for (const char *language : {"nl", "fr", "de"}) {
            const auto text = L10nBundle::module().text(QString::fromLatin1(language), key);
            QVERIFY2(text && !text->isEmpty() && text->contains(u"%@"), language);
            // The word for details can be the same in two languages, so that key is only checked
            // for being there with its placeholder. The others must differ from the English text,
            // which shows that they were translated.
            if (key != u"store_error_details")
                QVERIFY2(*text != *english, language);
        }
    }

    void notAStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.store"));
        // Random bytes, since an empty file would not do: SQLite takes that for a new database.
        // The chance that 8192 of them begin with SQLite's 16-byte file signature is negligible.
        QByteArray noise(8192, '\0');
        for (char &c : noise)
            c = char(QRandomGenerator::global()->generate());
        QVERIFY(writeBytes(path, noise));
        const QByteArray before = digestOf(path);
        auto opened = open(path);
        QVERIFY(!opened);
        QCOMPARE(opened.error().kind(), StoreError::Kind::openFailed);
        QCOMPARE(opened.error().cause(), StoreError::Cause::notAStore);
        // Only the start is compared, as a details line may follow.
        QVERIFY(opened.error().localizedDescription().startsWith(L10n::store_error_not_a_store(path)));
        QCOMPARE(digestOf(path), before);
    }

    void damaged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.store"));
        QVERIFY(makeStore(path));
        // The table of tables, past the file's header, overwritten.
        QVERIFY(writeBytes(path, QByteArray(2000, '\x5a'), 100));
        auto opened = open(path);
        QVERIFY(!opened);
        QVERIFY2(opened.error().cause() == StoreError::Cause::damaged, qPrintable(opened.error().detail()));
        QCOMPARE(opened.error().localizedReason(), L10n::store_error_damaged(path));
    }

    void lockedByAnotherProgram()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.store"));
        // Opened before the lock is taken, since the file doesn't exist yet and creating it needs
        // to write.
        auto opened = open(path);
        QVERIFY(opened);
        ModelContext &context = opened.value()->mainContext();
        const QString name = QStringLiteral("holder");
        {
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            holder.setDatabaseName(path);
            QVERIFY(holder.open());
            QSqlQuery lock(holder);
            // IMMEDIATE takes the write lock at once. A plain BEGIN would take none until its
            // first statement, and the save below would meet no obstacle.
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
            context.insert(std::make_shared<SavingsGoalEntity>());
            const auto saved = context.save();
            QVERIFY(!saved);
            QCOMPARE(saved.error().cause(), StoreError::Cause::locked);
            QCOMPARE(saved.error().localizedReason(), L10n::store_error_locked(path));
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            holder.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // A store of a later schema: read as it is, never written.
    void aNewerStoreOpensReadOnlyAndStaysAsItIs()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.store"));
        QVERIFY(makeStore(path));
        const int ours = ModelContainerFactory::schema().version().userVersion();
        // The later schema differs in both directions: it has a column and a table this one lacks,
        // and lacks a column this one has. The version goes up by one, so if ours were 7 the file
        // would say 8.
        QVERIFY(execute(path, {QStringLiteral("ALTER TABLE SavingsGoalEntity ADD COLUMN laterField TEXT"),
                               QStringLiteral("CREATE TABLE LaterRecord (\"_pk\" INTEGER PRIMARY KEY, name TEXT)"),
                               QStringLiteral("ALTER TABLE TransactionEntity DROP COLUMN linkedGoalId"),
                               QStringLiteral("PRAGMA user_version = %1").arg(ours + 1)}));
        const QByteArray before = digestOf(path);
        // Without this, two failed reads would pass the comparison at the end.
        QVERIFY(!before.isEmpty());
        {
            auto opened = open(path);
            // The message may be built even when the check passes, so error() is asked only of a
            // failed result.
            QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().localizedDescription()));
            ModelContainer &container = *opened.value();
            QCOMPARE(container.readOnlyCause(), std::optional(StoreError::Cause::newerVersion));
            ModelContext &context = container.mainContext();
            const auto goals = context.fetch(FetchDescriptor<SavingsGoalEntity>());
            QVERIFY(goals);
            QCOMPARE(goals.value().size(), 1);
            QCOMPARE(goals.value().first()->name(), QStringLiteral("Holiday"));

            // A changed object and a new one, so the refused save covers updates as well as
            // inserts.
            goals.value().first()->setName(QStringLiteral("Renamed"));
            context.insert(std::make_shared<SavingsGoalEntity>());
            const auto saved = context.save();
            QVERIFY(!saved);
            QCOMPARE(saved.error().kind(), StoreError::Kind::saveNotAllowed);
            QCOMPARE(saved.error().cause(), StoreError::Cause::newerVersion);
            // Compared whole and not by its start: this refusal comes with no details line.
            QCOMPARE(saved.error().localizedDescription(), L10n::store_error_newer_version(path));

            // The store's own writes say the same.
            SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
            TransactionStore::Services services;
            services.widgetFeed = std::make_shared<RecordingWidgetFeed>();
            services.contributions = std::make_shared<FakeContributionService>();
            services.reviewGate = std::make_shared<RecordingReviewGate>();
            TransactionStore store(context, settings, services);
            // clearAll() tells of failure by its result and leaves the reason in lastError(),
            // which must give the same text as the direct save above.
            QVERIFY(!store.clearAll());
            QVERIFY(store.lastError());
            QCOMPARE(store.lastError()->localizedDescription(), L10n::store_error_newer_version(path));
        }
        QCOMPARE(digestOf(path), before);
        // The digest covers the main file only. Changes could also sit in the log beside it, so
        // that has to be absent or empty.
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")) || QFileInfo(path + QStringLiteral("-wal")).size() == 0);
    }

    // As root no mode keeps a file from being written: a file system of its own stands in
    // for a folder the user may not write to, and for a full disk.
    void aReadOnlyFolderIsShownReadOnly()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("mounted"));
        QVERIFY(QDir().mkpath(folder));
        Mount mount(folder, QStringLiteral("4m"));
        // Mounting needs rights that an ordinary run lacks; the test is then skipped and not
        // failed.
        if (!mount.isMounted())
            QSKIP("no file system can be mounted here");
        const QString path = folder + QStringLiteral("/ledger.store");
        QVERIFY(makeStore(path));
        // The order matters: the store is made and closed while the folder can still be written
        // to.
        QVERIFY(mount.makeReadOnly());

        auto opened = open(path);
        QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().localizedDescription()));
        // Opening succeeds although nothing can be written; the cause is given beside the usable
        // container, and only the save fails.
        QCOMPARE(opened.value()->readOnlyCause(), std::optional(StoreError::Cause::readOnly));
        ModelContext &context = opened.value()->mainContext();
        const auto goals = context.fetch(FetchDescriptor<SavingsGoalEntity>());
        QVERIFY(goals);
        QCOMPARE(goals.value().size(), 1);
        context.insert(std::make_shared<SavingsGoalEntity>());
        const auto saved = context.save();
        QVERIFY(!saved);
        QCOMPARE(saved.error().cause(), StoreError::Cause::readOnly);
        QCOMPARE(saved.error().localizedReason(), L10n::store_error_read_only(path));
    }

    // A store closed while another program still has it open: the log is copied back
    // into the file and emptied, so that the file alone (a copy of it, a backup tool's)
    // holds every row.
    void aCloseLeavesEveryRowInTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.store"));
        QVERIFY(makeStore(path));
        auto other = open(path);  // another window or a command-line run
        QVERIFY(other);
        // Makes the second connection really read the file and then finish. A read still going on
        // would keep the log from being emptied.
        QVERIFY(other.value()->mainContext().fetch(FetchDescriptor<SavingsGoalEntity>()));
        {
            auto writer = open(path);
            QVERIFY(writer);
            QVERIFY(addRows(writer.value()->mainContext(), 3000));
            // Shows that the log held something before the close, so the size of 0 below is the
            // work of the close.
            QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
        }
        // QFileInfo also gives 0 for a file that doesn't exist, so a deleted log would pass too.
        QCOMPARE(QFileInfo(path + QStringLiteral("-wal")).size(), qint64(0));
        const QString copy = dir.filePath(QStringLiteral("copy.store"));
        // Only the main file is copied, without its log; a row still in the log would be missing
        // from the count.
        QVERIFY(QFile::copy(path, copy));
        auto copied = open(copy);
        QVERIFY(copied);
        QCOMPARE(copied.value()->mainContext().fetch(FetchDescriptor<TransactionEntity>()).value().size(), 3000);
    }

    // A store closed while another program is reading it: the log cannot be emptied then,
    // and the close neither waits for that reader (it would keep every other writer out
    // meanwhile) nor says anything. The rows are in the log, which every connection reads,
    // and the last connection to close copies them into the file.
    void aCloseBesideAReaderLeavesTheLogQuietly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.store"));
        QVERIFY(makeStore(path));
        sqlite3 *reader = nullptr;
        // A failed check returns from the test early, and this still closes the reader. It
        // captures the pointer by reference to see its value at that time, and sqlite3_close()
        // does nothing with null.
        const auto closing = qScopeGuard([&reader] { sqlite3_close(reader); });
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // BEGIN alone takes no lock; the SELECT starts the read, and the open transaction keeps
        // that view of the file until COMMIT.
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Set before the writer closes, so a warning about the checkpoint during that close fails
        // the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("checkpoint")));
        {
            auto writer = open(path);
            QVERIFY(writer);
            QVERIFY(addRows(writer.value()->mainContext(), 3000));
        }
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
        QCOMPARE(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_close(reader), SQLITE_OK);
        // Keeps the scope guard from closing the same connection twice.
        reader = nullptr;
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")) || QFileInfo(path + QStringLiteral("-wal")).size() == 0);
        const QString copy = dir.filePath(QStringLiteral("copy.store"));
        QVERIFY(QFile::copy(path, copy));
        auto copied = open(copy);
        QVERIFY(copied);
        QCOMPARE(copied.value()->mainContext().fetch(FetchDescriptor<TransactionEntity>()).value().size(), 3000);
    }

    // A folder copied with its log but without the log's shared-memory file, then made
    // read-only: the log cannot be read there. The store shows every row, or says that
    // its newest changes cannot be shown, in the user's language; never the rows before
    // them as if they were all.
    void aReadOnlyCopyWithAnUnreadableLogSaysSo()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("ledger.store"));
        QVERIFY(makeStore(source));
        // Kept open during the copying below: a close would move the rows into the main file and
        // empty the log, and the copy would have nothing unread.
        auto writer = open(source);
        QVERIFY(writer);
        QVERIFY(addRows(writer.value()->mainContext(), 3000));
        QVERIFY(QFileInfo(source + QStringLiteral("-wal")).size() > 0);

        const QString folder = dir.filePath(QStringLiteral("mounted"));
        QVERIFY(QDir().mkpath(folder));
        Mount mount(folder, QStringLiteral("16m"));
        if (!mount.isMounted())
            QSKIP("no file system can be mounted here");
        const QString path = folder + QStringLiteral("/ledger.store");
        QVERIFY(QFile::copy(source, path));
        QVERIFY(QFile::copy(source + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
        QVERIFY(mount.makeReadOnly());

        auto opened = open(path);
        QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().localizedDescription()));
        const qsizetype rows = opened.value()->mainContext().fetch(FetchDescriptor<TransactionEntity>()).value().size();
        // Two outcomes are accepted. Either all 3000 rows are there, or the count is short and the
        // container must name the unread log as the cause.
        if (rows == 3000)
            return;  // every row shown: nothing to say
        QCOMPARE(opened.value()->readOnlyCause(), std::optional(StoreError::Cause::readOnlyLog));
        const StoreError why(StoreError::Kind::saveNotAllowed, *opened.value()->readOnlyCause(), QString(), path);
        QCOMPARE(why.localizedReason(), L10n::store_error_read_only_log_unread(path));
        // If the lookup fell back to the key for a missing text, both sides of the comparison
        // above would hold that key and agree; this line catches it.
        QVERIFY(!why.localizedReason().startsWith(u"store_error"));
    }

    void aFullDiskSaysSo()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("mounted"));
        QVERIFY(QDir().mkpath(folder));
        Mount mount(folder, QStringLiteral("600k"));
        if (!mount.isMounted())
            QSKIP("no file system can be mounted here");
        const QString path = folder + QStringLiteral("/ledger.store");
        auto opened = open(path);
        QVERIFY(opened);
        ModelContext &context = opened.value()->mainContext();
        std::optional<StoreError> failure;
        // A round adds about 40,000 characters, so 50 rounds come to some 2 million, far beyond
        // 600 KB. The limit ends the loop even if no save ever fails.
        for (int round = 0; round < 50 && !failure; ++round) {
            for (int i = 0; i < 200; ++i) {
                auto row = std::make_shared<TransactionEntity>();
                // The letter follows i, so i = 27 gives 'b'. The number differs for each row, as i
                // stays below 1000: round 2 with i = 27 ends in 2027.
                row->setTransactionDescription(QString(200, QChar(u'a' + i % 26)) + QString::number(round * 1000 + i));
                context.insert(row);
            }
            if (auto saved = context.save(); !saved)
                failure = saved.error();
        }
        QVERIFY(failure);
        QCOMPARE(failure->cause(), StoreError::Cause::diskFull);
        QVERIFY(failure->localizedDescription().startsWith(L10n::store_error_disk_full(path)));
    }

    // A ledger on a disk that has filled up since it was closed: there is no room for its
    // log, but reading needs none. It opens read-only, is read whole, and a save says the
    // disk is full (not that another program holds it); with room again it is written.
    void aFullDiskStillShowsTheLedger()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("mounted"));
        QVERIFY(QDir().mkpath(folder));
        Mount mount(folder, QStringLiteral("2m"));
        if (!mount.isMounted())
            QSKIP("no file system can be mounted here");
        const QString path = folder + QStringLiteral("/ledger.store");
        QVERIFY(makeStore(path));
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")) || QFileInfo(path + QStringLiteral("-wal")).size() == 0);
        // The log was just found absent or empty, so no row is lost. With both files gone, the
        // next open would have to create them and needs room for that.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        {
            QFile filler(folder + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray chunk(4096, 'x');
            // QFile buffers, so write() can succeed on a full disk; the flush hands each chunk to
            // the file system and brings the failure out. At 2 MB the loop ends after at most 512
            // chunks of 4096 bytes.
            while (filler.write(chunk) == chunk.size() && filler.flush()) {
            }
        }
        // Confirms that the disk is full before the store is opened, so a wrong result below can't
        // come from space left over.
        QVERIFY(ModelContainer::hasNoRoomBeside(path));
        {
            auto opened = open(path);
            QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().localizedDescription()));
            QCOMPARE(opened.value()->readOnlyCause(), std::optional(StoreError::Cause::diskFull));
            ModelContext &context = opened.value()->mainContext();
            const auto goals = context.fetch(FetchDescriptor<SavingsGoalEntity>());
            QVERIFY(goals);
            QCOMPARE(goals.value().size(), 1);
            context.insert(std::make_shared<SavingsGoalEntity>());
            const auto saved = context.save();
            QVERIFY(!saved);
            QCOMPARE(saved.error().cause(), StoreError::Cause::diskFull);
            QCOMPARE(saved.error().localizedReason(), L10n::store_error_disk_full(path));
        }
        // The read-only container was closed by the end of the block above. Its state belongs to
        // that one opening, so the store has to be opened again to become writable.
        QVERIFY(QFile::remove(folder + QStringLiteral("/filler")));
        auto opened = open(path);
        QVERIFY(opened);
        QVERIFY(!opened.value()->readOnlyCause());
        opened.value()->mainContext().insert(std::make_shared<SavingsGoalEntity>());
        QVERIFY(opened.value()->mainContext().save());
    }
};

// Needs no display, as it runs the tests with a QCoreApplication. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStoreError)

#include "tst_StoreError.moc"
