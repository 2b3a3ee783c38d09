/*
 * Checks that two processes importing the same statement into one store file at the same time keep
 * each row once. The test binary starts itself twice as a child; a child parses the statement,
 * creates its ready file and waits. When both are ready the parent creates the go file, so both
 * commit with rows read before the other had stored any. Their printed counts are added up and
 * compared with the rows found in the store.
 */
#include "core/SettingsStore.h"
#include "model/ModelContainerFactory.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "stores/TransactionStore.h"
#include "stores/TransactionStoreImportInPool.h"

#include "FutureTesting.h"
#include "TransactionStoreTesting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace {

// An MT940 statement of `rows` movements, every one of them different.
QByteArray mt940Statement(int rows)
{
    // The header of the statement: reference, account, statement number and opening balance, with
    // the CRLF line ends used throughout.
    QByteArray data = ":20:STMT\r\n:25:BE68539007547034\r\n:28C:1/1\r\n:60F:C240101EUR1000,00\r\n";
    for (int i = 0; i < rows; ++i) {
        const QByteArray day = QByteArray::number(1 + i % 28).rightJustified(2, '0');
        const QByteArray cents = QByteArray::number(i % 100).rightJustified(2, '0');
        // The amount is unique for every i, whatever the day: i = 1234 gives day 03 and 10 + 12 =
        // 22 with cents 34, so 22,34. Two equal rows could be taken for duplicates and spoil the
        // counts.
        data += ":61:2401" + day + "01" + day + "D" + QByteArray::number(10 + i / 100) + "," + cents
                + "NTRFNONREF\r\n:86:/CNTP/BE71096123456769/GKCCBEBB/LEVERANCIER " + QByteArray::number(i)
                + "/GENT//REMI/BETALING " + QByteArray::number(i) + "\r\n";
    }
    return data + ":62F:C240131EUR1000,00\r\n-\r\n";
}

// Only existence is checked, so an empty file is signal enough. Polls every 5 ms without running
// an event loop and returns false after the given time.
bool waitForFile(const QString &path, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path)) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// A child: reads the statement into a store over the file, says it is ready, waits for the
// word and commits, as the import sheet ("pool") or a command-line run ("direct") does.
// Prints "inserted skipped".
int importChild(const QStringList &args)
{
    // The order must match the argument list the test builds; args[0] is the program and args[1]
    // the "--import" switch.
    const QString &mode = args[2], &storePath = args[3], &statement = args[4], &ready = args[5], &go = args[6];
    auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(storePath));
    if (!container)
        return 2;
    // The mode is part of the name, so a pool child and a direct child have separate settings
    // files.
    SettingsStore settings(storePath + QStringLiteral(".") + mode + QStringLiteral(".json"));
    TransactionStore::Services services;
    services.widgetFeed = std::make_shared<RecordingWidgetFeed>();
    services.contributions = std::make_shared<FakeContributionService>();
    services.reviewGate = std::make_shared<RecordingReviewGate>();
    TransactionStore store(container.value()->mainContext(), settings, services);
    const auto read = store.importFile(statement);
    // A future can finish without a result, so the count is tested before result() is asked for.
    // Each failing step has its own exit code, from 2 to 6.
    if (!waitFor(read, 60000) || read.resultCount() == 0 || !read.result())
        return 3;
    const ImportResult result = *read.result();
    // Told only now, with the statement parsed, so that reading time does not separate the two
    // commits.
    QFile(ready).open(QIODevice::WriteOnly);
    if (!waitForFile(go, 60000))
        return 4;
    TransactionStore::CommitOutcome outcome;
    if (mode == u"pool") {
        // The pool path takes just the transactions and answers through a future; the direct path
        // below takes the whole result and returns when it is done.
        const auto committed = commitImportInPool(store, result.transactions, std::nullopt, false);
        if (!waitFor(committed, 120000))
            return 5;
        outcome = committed.result();
    } else {
        outcome = store.commitImport(result, std::nullopt, false);
    }
    if (outcome.failed) {
        // The parent shows this text as the failure message, so the reason survives the child.
        std::fprintf(stderr, "%s\n", qPrintable(store.lastError()->localizedDescription()));
        return 6;
    }
    // The parent splits the output at the space and expects exactly two parts, so nothing else may
    // be printed to stdout.
    std::printf("%lld %lld\n", qlonglong(outcome.inserted), qlonglong(outcome.skipped));
    return 0;
}

} // namespace

class TestImportAcrossProcesses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twoProcessesStoreEachRowOnce_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("two import sheets") << "pool" << "pool";
        QTest::newRow("a sheet and a command-line run") << "pool" << "direct";
        QTest::newRow("two command-line runs") << "direct" << "direct";
    }

    void twoProcessesStoreEachRowOnce()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
#if defined(__SANITIZE_ADDRESS__)
        // Imports run many times slower under the sanitizers: a write held past the other
        // process's wait for the lock would be the refusal a user is shown, not this test's case.
        constexpr int rows = 1000;
#else
        constexpr int rows = 10000;
#endif
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString storePath = dir.filePath(QStringLiteral("ledger.store"));
        const QString statement = dir.filePath(QStringLiteral("statement.sta"));
        {
            QFile file(statement);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(mt940Statement(rows));
        }
        {
            // The store exists before either child opens it.
            auto created = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(storePath));
            // The container is closed at the end of this block, before a child starts.
            QVERIFY(created);
        }
        const QString go = dir.filePath(QStringLiteral("go"));
        QList<QProcess *> children;
        for (const QString &mode : {first, second}) {
            // Owned by the test object, so a child is still cleaned up when a failed QVERIFY
            // returns early.
            auto *child = new QProcess(this);
            child->setProcessChannelMode(QProcess::SeparateChannels);
            // The list has not grown yet, so the children get ready-0 and ready-1.
            const QString ready = dir.filePath(QStringLiteral("ready-%1").arg(children.size()));
            child->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--import"), mode, storePath, statement, ready, go});
            children.append(child);
        }
        QVERIFY(waitForFile(dir.filePath(QStringLiteral("ready-0")), 60000));
        QVERIFY(waitForFile(dir.filePath(QStringLiteral("ready-1")), 60000));
        QFile(go).open(QIODevice::WriteOnly);

        qint64 inserted = 0, skipped = 0;
        for (QProcess *child : std::as_const(children)) {
            QVERIFY(child->waitForFinished(180000));
            const QByteArray errors = child->readAllStandardError();
            QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0, errors.constData());
            const QList<QByteArray> counts = child->readAllStandardOutput().trimmed().split(' ');
            QCOMPARE(counts.size(), 2);
            // How the rows split between the children is left to chance, so only the sums are
            // checked: of the 2 * rows offered, half go in and half are skipped.
            inserted += counts[0].toLongLong();
            skipped += counts[1].toLongLong();
            delete child;
        }
        QCOMPARE(inserted, qint64(rows));
        QCOMPARE(skipped, qint64(rows));

        // Opens the file anew and counts for itself, so the result does not rest on what the
        // children reported.
        auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(storePath));
        QVERIFY(container);
        const auto stored = container.value()->mainContext().fetchCount(FetchDescriptor<TransactionEntity>());
        QVERIFY(stored);
        QCOMPARE(stored.value(), qint64(rows));
    }
};

// Written out instead of a QTest main macro because the program has two roles, test and child.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly seven arguments, so importChild() can index up to args[6]; other command lines go to
    // QTest.
    if (args.size() == 7 && args[1] == u"--import")
        return importChild(args);
    TestImportAcrossProcesses test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ImportAcrossProcesses.moc"
