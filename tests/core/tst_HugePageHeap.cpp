/*
 * Checks the decision whether a process restarts itself with glibc malloc tunables for huge pages,
 * and then that this very program was restarted that way. The decision takes its facts from an
 * Inputs value, so the table can try any combination without touching the environment. The restart
 * is tested through a main of its own, which calls enableForProcess before anything else; the last
 * test then looks for the traces in the environment.
 */
#include "core/HugePageHeap.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

using HugePageHeap::Inputs;

class TestHugePageHeap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decidesWhenToRestart_data()
    {
        QTest::addColumn<QByteArray>("tunables");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("blocker"); // 0 none, 1 opted out, 2 restarted, 3 secure, 4 valgrind
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QByteArray>("expected");

        // The kernel lists the modes and puts brackets around the one in force.
        const QByteArray madvise = "always [madvise] never\n";
        QTest::newRow("madvise, nothing set") << QByteArray() << madvise << 0 << true
                                              << QByteArray("glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1");
        // Additions go after what the user had set, joined by colons, so nothing of the user's is
        // lost.
        QTest::newRow("other tunables kept") << QByteArray("glibc.malloc.tcache_count=0") << madvise << 0 << true
                                             << QByteArray("glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1"
                                                           ":glibc.malloc.arena_max=1");
        QTest::newRow("user's arenas kept") << QByteArray("glibc.malloc.arena_max=2") << madvise << 0 << true
                                            << QByteArray("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
        // Having set hugetlb at all is the user's choice, even when the value is 0, and prevents
        // the restart.
        QTest::newRow("user chose the tunable") << QByteArray("glibc.malloc.hugetlb=0") << madvise << 0 << false
                                                << QByteArray();
        QTest::newRow("always: already huge") << QByteArray() << QByteArray("[always] madvise never") << 0 << false
                                              << QByteArray();
        QTest::newRow("never") << QByteArray() << QByteArray("always madvise [never]") << 0 << false << QByteArray();
        QTest::newRow("no kernel file") << QByteArray() << QByteArray() << 0 << false << QByteArray();
        QTest::newRow("opted out") << QByteArray() << madvise << 1 << false << QByteArray();
        // The mark of an earlier restart prevents another; without it the program could restart
        // forever.
        QTest::newRow("second start") << QByteArray() << madvise << 2 << false << QByteArray();
        QTest::newRow("secure execution") << QByteArray() << madvise << 3 << false << QByteArray();
        QTest::newRow("under valgrind") << QByteArray() << madvise << 4 << false << QByteArray();
    }

    void decidesWhenToRestart()
    {
        QFETCH(QByteArray, tunables);
        QFETCH(QByteArray, mode);
        QFETCH(int, blocker);
        QFETCH(bool, restart);
        QFETCH(QByteArray, expected);

        Inputs inputs;
        // The views do not own their characters: tunables and mode must stay alive and unchanged
        // until plan has returned.
        inputs.tunables = std::string_view(tunables.constData(), size_t(tunables.size()));
        inputs.transparentHugePages = std::string_view(mode.constData(), size_t(mode.size()));
        // One number sets at most one flag. As the first row restarts with the same mode and no
        // flag, each blocked row shows that its flag alone is enough.
        inputs.optedOut = blocker == 1;
        inputs.alreadyRestarted = blocker == 2;
        inputs.secureExecution = blocker == 3;
        inputs.underValgrind = blocker == 4;
        const HugePageHeap::Plan planned = HugePageHeap::plan(inputs);
        QCOMPARE(planned.restart, restart);
        // Without a restart the planned tunables have no use, so the expected column is not
        // compared.
        if (restart)
            QCOMPARE(QByteArray::fromStdString(planned.tunables), expected);
    }

    // This test's own main restarted it; the arguments it was given survived.
    void thisProcessRestartedWithTheTunable()
    {
        QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
        // Outside madvise mode no restart is planned, so there would be nothing to find.
        if (!mode.open(QIODevice::ReadOnly) || !mode.readAll().contains("[madvise]"))
            QSKIP("transparent huge pages are not in madvise mode here");
        // Valgrind loads its own libraries through LD_PRELOAD, which is how a run under it is
        // recognised here.
        if (!qEnvironmentVariableIsEmpty("TILLWISE_NO_HUGE_PAGES") || qgetenv("LD_PRELOAD").contains("vgpreload"))
            QSKIP("huge pages turned off for this run");
        QVERIFY(qgetenv("GLIBC_TUNABLES").contains("glibc.malloc.hugetlb=1"));
        QVERIFY(qgetenv("GLIBC_TUNABLES").contains("glibc.malloc.arena_max=1"));
        QCOMPARE(qgetenv("TILLWISE_HUGE_PAGE_HEAP"), QByteArray("1"));
    }
};

int main(int argc, char **argv)
{
    // Comes before QCoreApplication, so that a restart happens before any Qt set-up and with the
    // arguments as they were given.
    HugePageHeap::enableForProcess(argv);
    QCoreApplication app(argc, argv);
    TestHugePageHeap test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HugePageHeap.moc"
