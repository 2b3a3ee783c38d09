#include "core/SettingsStore.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContainer.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include "StoreTesting.h"
#include "TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Two minutes in milliseconds, for one child and not for the whole test.
constexpr int childWaitMs = 120'000;

struct Run
{
    // Stays -1 when the child could not be started or ran out of time, which matches none of the
    // codes 0, 1 and 2 that the tests compare with.
    int exitCode = -1;
    QString out;
    QString err;
};

QString program()
{
    return TestPaths::binaryDir() + QStringLiteral("/app/tillwise-devseed");
}

// The tool with the given arguments; TILLWISE_HOME only when `home` is not empty, and a
// HOME of the test's own so that a slip could not reach the user's data.
Run run(const QStringList &arguments, const QString &home, const QString &userHome)
{
    // On a timeout the early return destroys this object, and QProcess kills a child that still
    // runs, so no process outlives the test.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The copied environment may already hold these two. Without the removal, a value set in the
    // shell that starts the tests would reach the child in the very cases that pass no home.
    environment.remove(QStringLiteral("TILLWISE_HOME"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.insert(QStringLiteral("HOME"), userHome);
    if (!home.isEmpty())
        environment.insert(QStringLiteral("TILLWISE_HOME"), home);
    child.setProcessEnvironment(environment);
    child.start(program(), arguments);
    if (!child.waitForFinished(childWaitMs))
        return {};
    return {child.exitCode(), QString::fromUtf8(child.readAllStandardOutput()),
            QString::fromUtf8(child.readAllStandardError())};
}

int modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type bits: a regular file with st_mode 0100600 gives 0600. The -1 of
    // a failed stat equals no mode.
    return int(info.st_mode & 0777);
}

// What the seeded ledger holds, as text: one line a row, in date order.
QStringList ledgerOf(const QString &home, qsizetype *entityCount = nullptr,
                     std::optional<QUuid> *defaultEntity = nullptr)
{
    // The store works on this container's context and on the settings object, so both are declared
    // before it; locals are destroyed in reverse order and the store goes first.
    auto container =
        openLedgerContainer(ModelConfiguration::onDisk(QDir(home).filePath(QString::fromLatin1(
            ModelContainerFactory::storeFileName))));
    SettingsStore settings(QDir(home).filePath(QStringLiteral("settings.json")));
    TransactionStore store(container->mainContext(), settings);
    if (entityCount)
        *entityCount = store.financialEntityStore().allEntities().size();
    if (defaultEntity)
        *defaultEntity = store.financialEntityStore().defaultEntityId();
    QStringList lines;
    for (const Transaction &row : store.transactions())
        lines.append(row.date().toString(Qt::ISODate) + u' ' + row.amount().toString() + u' ' + row.description());
    // The rows start with an ISO date, so sorting the text sorts by time, and rows of the same
    // moment fall in order of their amount text. The result then does not depend on the order in
    // which the store lists them.
    lines.sort();
    return lines;
}

} // namespace

class TestDevSeed : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString userHome() const { return m_dir.filePath(QStringLiteral("user")); }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips the test functions of the whole class, so a build without
        // the tool does not count as a failure.
        if (!QFileInfo(program()).isExecutable())
            QSKIP("the tillwise-devseed tool is not built");
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(userHome()));
    }

    // Every refusal exits with 2 and writes nothing; without a data folder of its own the
    // tool never falls back on the user's.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // False passes no TILLWISE_HOME, so the missing folder is the reason to refuse. True
        // passes a usable one, which leaves the bad argument as the reason.
        QTest::addColumn<bool>("withHome");
        QTest::addColumn<QString>("says");
        QTest::newRow("no TILLWISE_HOME, no --home") << QStringList{} << false << "refusing to seed without";
        QTest::newRow("rows, still no home") << QStringList{"--rows", "10"} << false << "refusing to seed without";
        QTest::newRow("an empty --home") << QStringList{"--home", ""} << false << "--home needs a folder";
        QTest::newRow("rows below zero") << QStringList{"--rows", "-1"} << true << "--rows takes a whole number";
        QTest::newRow("rows not a number") << QStringList{"--rows", "many"} << true << "--rows takes a whole number";
        QTest::newRow("too many entities") << QStringList{"--entities", "9"} << true << "--entities takes";
        QTest::newRow("no years") << QStringList{"--years", "0"} << true << "--years takes";
        QTest::newRow("a seed below zero") << QStringList{"--seed", "-3"} << true << "--seed takes";
        QTest::newRow("an unknown option") << QStringList{"--bogus"} << true << "Unknown option";
        QTest::newRow("a stray word") << QStringList{"ledger"} << true << "unexpected";
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withHome);
        QFETCH(QString, says);
        const QString home = m_dir.filePath(QStringLiteral("refused"));
        const Run refused = run(arguments, withHome ? home : QString(), userHome());
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains(says), qPrintable(refused.err));
        // The rows share this path and nothing removes it, so a row that created the folder would
        // make the rows after it fail as well.
        QVERIFY(!QFileInfo::exists(home));
        // Hidden entries are listed too, since a data folder under HOME commonly starts with a
        // dot.
        QCOMPARE(QDir(userHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void helpSaysWhatItTakes()
    {
        // No folder is given here, so exit code 0 also shows that help is answered before a home
        // is demanded.
        const Run help = run({QStringLiteral("--help")}, QString(), userHome());
        QCOMPARE(help.exitCode, 0);
        for (const char *option : {"--home", "--rows", "--entities", "--years", "--seed", "TILLWISE_HOME"})
            QVERIFY2(help.out.contains(QLatin1String(option)), option);
    }

    // An explicit --home is seeded (created when missing) with private files, once.
    void seedsTheFolderItIsGivenPrivately()
    {
        // Two levels are missing, "made" and "here", so the tool has to create the whole path.
        const QString home = m_dir.filePath(QStringLiteral("made/here"));
        const Run seeded = run({"--home", home, "--rows", "200", "--entities", "3", "--years", "2"}, QString(),
                               userHome());
        QCOMPARE(seeded.exitCode, 0);
        QVERIFY2(seeded.err.contains(QStringLiteral("seeded 200 transactions")), qPrintable(seeded.err));
        // The modes are read before ledgerOf() opens the store in this process, so they are the
        // ones the tool left.
        QCOMPARE(modeOf(home), 0700);
        QCOMPARE(modeOf(QDir(home).filePath(QStringLiteral("settings.json"))), 0600);
        QCOMPARE(modeOf(QDir(home).filePath(QString::fromLatin1(ModelContainerFactory::storeFileName))), 0600);
        qsizetype entities = 0;
        std::optional<QUuid> defaultEntity;
        const QStringList rows = ledgerOf(home, &entities, &defaultEntity);
        QCOMPARE(rows.size(), 200);
        QCOMPARE(entities, 3);
        QVERIFY(defaultEntity);

        // A ledger with something in it is left alone.
        const Run again = run({"--home", home}, QString(), userHome());
        // Code 1 tells a ledger that already has rows from bad arguments, which give 2.
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("not empty")), qPrintable(again.err));
        QCOMPARE(ledgerOf(home).size(), 200);
    }

    // The seed fixes the ledger; TILLWISE_HOME serves as the folder as well.
    void theSeedFixesTheLedger()
    {
        // A folder that has been seeded is refused the next time, so comparing runs takes a new
        // folder for each.
        const QString first = m_dir.filePath(QStringLiteral("seed-a"));
        const QString second = m_dir.filePath(QStringLiteral("seed-b"));
        const QString other = m_dir.filePath(QStringLiteral("seed-c"));
        QCOMPARE(run({"--rows", "120", "--seed", "7"}, first, userHome()).exitCode, 0);
        QCOMPARE(run({"--rows", "120", "--seed", "7"}, second, userHome()).exitCode, 0);
        QCOMPARE(run({"--rows", "120", "--seed", "8"}, other, userHome()).exitCode, 0);
        const QStringList rows = ledgerOf(first);
        QCOMPARE(rows.size(), 120);
        // Date, amount and description have to agree; ledgerOf() leaves out identifiers, so those
        // are not compared.
        QCOMPARE(ledgerOf(second), rows);
        QVERIFY(ledgerOf(other) != rows);
    }
};

QTEST_GUILESS_MAIN(TestDevSeed)
#include "tst_DevSeed.moc"
