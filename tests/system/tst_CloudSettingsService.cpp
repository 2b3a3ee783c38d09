// The alert settings carried between two machines over one shared key-value file, and
// the service's handling of each change reason.
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "platform/CloudKeyValueStore.h"
#include "system/CloudSettingsService.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The keys are spelled out as literals rather than taken from the service, so renaming one there
// makes these tests fail instead of following along.
const QString period = QStringLiteral("spendingAlert.comparisonPeriod");
const QString thresholds = QStringLiteral("spendingAlert.categoryThresholds");
const QString maxAlerts = QStringLiteral("spendingAlert.maxAlerts");
const QString enabled = QStringLiteral("spendingAlert.enabled");

// One simulated computer: its own settings file, named after it, beside a cloud.json that every
// Machine given the same folder shares. Two of them can therefore reach each other through that
// file alone.
struct Machine
{
    // The order matters: members are built top to bottom, and the service is handed the other two,
    // so it has to come last. It is also destroyed first, before what it was given.
    SettingsStore settings;
    FileCloudKeyValueStore cloud;
    CloudSettingsService service;
    // The comma expression in the last initializer stores the switch and then yields cloud, so the
    // switch is already in the settings when the service's constructor runs.
    Machine(const QTemporaryDir &dir, const QString &name, bool syncOn)
        : settings(dir.filePath(name + QStringLiteral(".json")))
        , cloud(dir.filePath(QStringLiteral("cloud.json")))
        , service((settings.setBool(QStringLiteral("icloud.settingsSyncEnabled"), syncOn), cloud), settings)
    {
    }
};

} // namespace

// The tests set up the service in two ways. File-backed stores pass changes on asynchronously, so
// those tests wait with QTRY_COMPARE; the in-memory store lets a test call the handler directly
// and check the result at once. Each test that stores something makes its own temporary folder, so
// no state passes between them.
class tst_CloudSettingsService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twoMachinesOverOneFile()
    {
        QTemporaryDir dir;
        // The laptop starts switched off so that its values can be written locally first;
        // setEnabled(true) is then the single step that sends them all.
        Machine laptop(dir, QStringLiteral("laptop"), false);
        Machine desktop(dir, QStringLiteral("desktop"), true);
        // The spy is attached before the laptop sends anything, or the one expected announcement
        // could be missed.
        QSignalSpy pulled(&desktop.service, &CloudSettingsService::cloudSettingsDidChange);

        laptop.settings.setString(period, QStringLiteral("threeMonthAverage"));
        laptop.settings.setValue(thresholds, QByteArray("{\"groceries\":{}}"));
        laptop.settings.setInteger(maxAlerts, 5);
        laptop.settings.setBool(enabled, false);
        // This key ends like a mirrored one but has a prefix. Matching keys by their ending would
        // carry it over, which the desktop's check for its absence catches.
        laptop.settings.setString(QStringLiteral("entity.1234.spendingAlert.maxAlerts"), QStringLiteral("2"));
        laptop.service.setEnabled(true);
        QVERIFY(laptop.service.lastSyncDate());
        // By the time setEnabled returns the sending is over, so nothing has to be awaited on the
        // laptop's side.
        QVERIFY(!laptop.service.isSyncing());

        QTRY_COMPARE(pulled.count(), 1);
        QCOMPARE(desktop.settings.value(period), QVariant(QStringLiteral("threeMonthAverage")));
        QCOMPARE(desktop.settings.value(thresholds), QVariant(QByteArray("{\"groceries\":{}}")));
        QCOMPARE(desktop.settings.integer(maxAlerts), 5);
        // The type is checked besides the number: after its way through the file the value must
        // still be a 64-bit integer, not a real.
        QCOMPARE(desktop.settings.value(maxAlerts).typeId(), QMetaType::LongLong);
        QCOMPARE(desktop.settings.value(enabled), QVariant(false));
        QVERIFY(!desktop.settings.contains(QStringLiteral("entity.1234.spendingAlert.maxAlerts")));
        QVERIFY(desktop.service.lastSyncDate());

        // The same values again change nothing and announce nothing.
        laptop.service.setEnabled(true);
        // That nothing happens can be seen only by waiting: the event loop runs for 300 ms so that
        // a late announcement would still be counted.
        QTest::qWait(300);
        QCOMPARE(pulled.count(), 1);
    }

    // What another machine wrote while this one was off arrives when it starts: the
    // first synchronisation announces what the file holds, and only what differs is pulled.
    void whatWasWrittenWhileOffIsPulledAtStart()
    {
        QTemporaryDir dir;
        {
            // The inner block destroys the laptop before the desktop exists, so only the file can
            // carry the values over.
            Machine laptop(dir, QStringLiteral("laptop"), false);
            laptop.settings.setInteger(maxAlerts, 7);
            laptop.settings.setBool(enabled, true);
            laptop.service.setEnabled(true);
        }
        // The desktop is put together by hand instead of as a Machine, because the spy on the
        // store has to be attached before the service is constructed and starts the first
        // synchronisation.
        SettingsStore desktopSettings(dir.filePath(QStringLiteral("desktop.json")));
        desktopSettings.setBool(QStringLiteral("icloud.settingsSyncEnabled"), true);
        // The same value as the laptop's: this key is announced with the rest but needs no change,
        // unlike maxAlerts, which is missing here and becomes 7.
        desktopSettings.setBool(enabled, true);
        FileCloudKeyValueStore cloud(dir.filePath(QStringLiteral("cloud.json")));
        QSignalSpy announced(&cloud, &CloudKeyValueStore::externalChange);
        CloudSettingsService desktop(cloud, desktopSettings);
        QSignalSpy pulled(&desktop, &CloudSettingsService::cloudSettingsDidChange);
        // Announced after the call, not inside it.
        QCOMPARE(announced.count(), 0);
        QTRY_COMPARE(pulled.count(), 1);
        QCOMPARE(desktopSettings.integer(maxAlerts), 7);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.first().at(0).value<std::optional<int>>(), std::optional<int>(1));
        // The order of the announced keys is not part of the contract, so they are sorted before
        // the comparison; "enabled" sorts before "maxAlerts".
        QStringList keys = announced.first().at(1).toStringList();
        keys.sort();
        QCOMPARE(keys, (QStringList{enabled, maxAlerts}));

        // Nothing new since: the next synchronisation announces nothing.
        QVERIFY(cloud.synchronize());
        QTest::qWait(200);
        QCOMPARE(announced.count(), 1);

        // Another machine writes while this one does not watch: seen at the next look.
        FileCloudKeyValueStore other(dir.filePath(QStringLiteral("cloud.json")));
        other.setObject(maxAlerts, qint64(2));
        QVERIFY(other.synchronize());
        QVERIFY(cloud.synchronize());
        QTRY_COMPARE(desktopSettings.integer(maxAlerts), 2);
        QCOMPARE(announced.last().at(0).value<std::optional<int>>(), std::optional<int>(0));
        // Only the changed key is named this time, and the reason is 0 where the first look at the
        // file gave 1.
        QCOMPARE(announced.last().at(1).toStringList(), QStringList{maxAlerts});
    }

    // One synchronisation carries two unusable values and one good one. The good one must still be
    // taken and announced, and the others must leave the local settings as they were.
    void aValueOfTheWrongKindIsPassedOver()
    {
        QTemporaryDir dir;
        Machine desktop(dir, QStringLiteral("desktop"), true);
        desktop.settings.setInteger(maxAlerts, 3);
        QSignalSpy pulled(&desktop.service, &CloudSettingsService::cloudSettingsDidChange);
        FileCloudKeyValueStore other(dir.filePath(QStringLiteral("cloud.json")));
        other.setObject(maxAlerts, QStringLiteral("lots"));
        // One byte more than the limit, so this tests the size check alone: the type is the right
        // one for thresholds.
        other.setObject(thresholds, QByteArray(CloudSettingsService::maximumThresholdsBytes + 1, 'x'));
        other.setObject(enabled, false);
        QVERIFY(other.synchronize());
        QTRY_COMPARE(pulled.count(), 1);
        QCOMPARE(desktop.settings.value(maxAlerts), QVariant::fromValue(qint64(3)));
        QVERIFY(!desktop.settings.contains(thresholds));
        QCOMPARE(desktop.settings.value(enabled), QVariant(false));
    }

    void reasons()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        InMemoryCloudKeyValueStore cloud;
        CloudSettingsService service(cloud, settings);
        // With the time standing still, a synchronisation date can be compared exactly with
        // Clock::now().
        ScopedFixedClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 0)));

        // Off: nothing at all.
        cloud.setObject(maxAlerts, qint64(4));
        service.handleExternalChange(0);
        QVERIFY(!settings.contains(maxAlerts));
        QVERIFY(!service.lastSyncDate());

        settings.setBool(QStringLiteral("icloud.settingsSyncEnabled"), true);
        // The switch was written straight to the settings, so a new service is built on them to
        // start in the switched-on state.
        CloudSettingsService on(cloud, settings);
        // The counter belongs to the store both services share, so 1 also shows that the
        // switched-off service did not synchronise.
        QCOMPARE(cloud.synchronizations, 1);
        on.handleExternalChange(2);
        QCOMPARE(on.lastError(), QStringLiteral("iCloud storage quota exceeded"));
        QCOMPARE(on.lastSyncDate(), Clock::now());
        on.handleExternalChange(0);
        QVERIFY(!on.lastError());
        QCOMPARE(settings.integer(maxAlerts), 4);
        // The error is raised again so that reason 3 has something to clear.
        on.handleExternalChange(2);
        on.handleExternalChange(3);
        QVERIFY(!on.lastError());
        on.handleExternalChange(std::nullopt);
        QCOMPARE(settings.date(QStringLiteral("icloud.lastSyncDate")), Clock::now());

        // A text "3" locally and the integer 3 in the cloud differ: the integer is taken.
        settings.setString(maxAlerts, QStringLiteral("3"));
        cloud.setObject(maxAlerts, qint64(3));
        QSignalSpy pulled(&on, &CloudSettingsService::cloudSettingsDidChange);
        on.pullFromCloud();
        QCOMPARE(settings.value(maxAlerts).typeId(), QMetaType::LongLong);
        QCOMPARE(pulled.count(), 1);
        // After the first pull both sides hold the integer 3, so a second one finds no difference
        // and the count stays at 1.
        on.pullFromCloud();
        QCOMPARE(pulled.count(), 1);

        // A key the cloud lost keeps its local value.
        settings.setBool(enabled, true);
        cloud.removeObject(enabled);
        on.pullFromCloud();
        QCOMPARE(settings.value(enabled), QVariant(true));

        // set(): both sides for a mirrored key, only local for another.
        on.set(QVariant(), enabled);
        // An invalid QVariant stands for removal, so the key is gone rather than stored empty.
        QVERIFY(!settings.contains(enabled));
        on.set(QVariant(true), enabled);
        QCOMPARE(cloud.object(enabled), QVariant(true));
        on.set(QVariant(true), QStringLiteral("other.key"));
        QVERIFY(!cloud.object(QStringLiteral("other.key")).isValid());
    }

    void aNewInstanceReadsItsStateBack()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        InMemoryCloudKeyValueStore cloud;
        // A text where a date belongs must read as no date, not as an error or an invalid date.
        settings.setString(QStringLiteral("icloud.lastSyncDate"), QStringLiteral("yesterday"));
        QVERIFY(!CloudSettingsService(cloud, settings).lastSyncDate());
        const QDateTime when(QDate(2026, 1, 2), QTime(3, 4));
        settings.setValue(QStringLiteral("icloud.lastSyncDate"), when);
        settings.setBool(QStringLiteral("icloud.settingsSyncEnabled"), true);
        CloudSettingsService again(cloud, settings);
        QVERIFY(again.isEnabled());
        QCOMPARE(again.lastSyncDate(), when);
    }

    void valuesEqual_data()
    {
        QTest::addColumn<QVariant>("cloud");
        QTest::addColumn<QVariant>("local");
        QTest::addColumn<bool>("equal");
        QTest::newRow("both absent") << QVariant() << QVariant() << true;
        QTest::newRow("one absent") << QVariant(1) << QVariant() << false;
        // The widths differ, 64 bits against int, but the number is the same; settings written as
        // int must not look changed beside the cloud's qint64.
        QTest::newRow("integers") << QVariant::fromValue(qint64(3)) << QVariant(3) << true;
        QTest::newRow("integer and text") << QVariant::fromValue(qint64(3)) << QVariant(QStringLiteral("3")) << false;
        // 1 and true convert to each other, yet count as different, so a value of the wrong kind
        // is not mistaken for an equal one.
        QTest::newRow("integer and Boolean") << QVariant::fromValue(qint64(1)) << QVariant(true) << false;
        QTest::newRow("data") << QVariant(QByteArray("a")) << QVariant(QByteArray("a")) << true;
        QTest::newRow("texts") << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("b")) << false;
        QTest::newRow("reals") << QVariant(1.5) << QVariant(1.5) << true;
    }
    void valuesEqual()
    {
        QFETCH(QVariant, cloud);
        QFETCH(QVariant, local);
        QFETCH(bool, equal);
        QCOMPARE(CloudSettingsService::valuesEqual(cloud, local), equal);
    }
};

QTEST_GUILESS_MAIN(tst_CloudSettingsService)
#include "tst_CloudSettingsService.moc"
