// The cloud-sync status: the switch, the account's answer and the container's outcome.
#include "core/SettingsStore.h"
#include "localization/L10n.h"
#include "model/ModelContainerFactory.h"
#include "platform/CloudAccountStatus.h"
#include "system/ICloudSyncService.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Status = CloudAccountStatus::Status;
// Lets a SyncStatus travel in a QVariant, which the "expected" column of the test data needs.
Q_DECLARE_METATYPE(SyncStatus)

class tst_ICloudSyncService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The container's error is set through a static function and outlives each service, so without
    // this the "mirror failed" row would turn later rows into errors. It runs after every row.
    void cleanup() { ModelContainerFactory::setLastCloudSyncError(std::nullopt); }

    // The rows fix which answer wins. A failed request comes first, even with an available
    // account; then the account's own state, whatever the switch says; then the switch; and the
    // container's error shows only with an available account and the switch on.
    void statuses_data()
    {
        // The account state travels as an int and is cast back in the test, so that enum needs no
        // registration of its own.
        QTest::addColumn<int>("account");
        QTest::addColumn<QString>("requestError");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("containerError");
        QTest::addColumn<SyncStatus>("expected");
        QTest::addColumn<bool>("available");
        QTest::newRow("available, off") << int(Status::available) << "" << false << "" << SyncStatus::disabled() << true;
        QTest::newRow("available, on") << int(Status::available) << "" << true << "" << SyncStatus::synced() << true;
        QTest::newRow("available, on, mirror failed") << int(Status::available) << "" << true << "no mirror"
                                                      << SyncStatus::error(QStringLiteral("no mirror")) << true;
        QTest::newRow("no account, off") << int(Status::noAccount) << "" << false << "" << SyncStatus::noAccount() << false;
        QTest::newRow("no account, on") << int(Status::noAccount) << "" << true << "" << SyncStatus::noAccount() << false;
        QTest::newRow("restricted") << int(Status::restricted) << "" << false << ""
                                    << SyncStatus::error(L10n::icloud_restricted()) << false;
        QTest::newRow("temporarily unavailable") << int(Status::temporarilyUnavailable) << "" << true << ""
                                                 << SyncStatus::error(L10n::icloud_temporarily_unavailable()) << false;
        QTest::newRow("could not determine") << int(Status::couldNotDetermine) << "" << true << ""
                                             << SyncStatus::error(L10n::icloud_status_unknown()) << false;
        QTest::newRow("request failed") << int(Status::available) << "The network is down." << true << ""
                                        << SyncStatus::error(QStringLiteral("The network is down.")) << false;
    }
    void statuses()
    {
        QFETCH(int, account);
        QFETCH(QString, requestError);
        QFETCH(bool, switchOn);
        QFETCH(QString, containerError);
        QFETCH(SyncStatus, expected);
        QFETCH(bool, available);
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        settings.setBool(QStringLiteral("icloud.dataSyncEnabled"), switchOn);
        // Set before the service is built, since the status it works out in its constructor is the
        // one compared below.
        if (!containerError.isEmpty())
            ModelContainerFactory::setLastCloudSyncError(containerError);
        FakeCloudAccountStatus fake;
        fake.answer = {Status(account), requestError};
        iCloudSyncService service(settings, fake);
        QCOMPARE(service.status(), expected);
        QCOMPARE(service.isICloudAvailable(), available);
        QCOMPARE(service.isDataSyncEnabled(), switchOn);
    }

    // At the start the missing account is reported although the switch was never stored. Turning
    // the switch off by hand, however, gives "disabled" at once, and turning it on without an
    // account stores true but leaves the status at "no account".
    void theSwitchIsStoredAndDecides()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        UnavailableCloudAccountStatus noCloud;
        iCloudSyncService service(settings, noCloud);
        QCOMPARE(service.status(), SyncStatus::noAccount());
        service.setDataSyncEnabled(true);
        QCOMPARE(service.status(), SyncStatus::noAccount());
        QCOMPARE(settings.value(QStringLiteral("icloud.dataSyncEnabled")), QVariant(true));
        service.setDataSyncEnabled(false);
        QCOMPARE(service.status(), SyncStatus::disabled());
        QCOMPARE(settings.value(QStringLiteral("icloud.dataSyncEnabled")), QVariant(false));
    }

    // Holding back the fake's answer makes the state between question and answer visible; when it
    // answers directly, the service is already at its final status once the call returns.
    void refreshShowsSyncingUntilTheAnswer()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        settings.setBool(QStringLiteral("icloud.dataSyncEnabled"), true);
        FakeCloudAccountStatus fake;
        iCloudSyncService service(settings, fake);
        QCOMPARE(service.status(), SyncStatus::synced());
        fake.holdAnswers = true;
        // Attached after construction, so it counts just the two steps of this refresh: to
        // syncing, and back to synced.
        QSignalSpy changes(&service, &iCloudSyncService::statusChanged);
        service.refresh();
        QCOMPARE(service.status(), SyncStatus::syncing());
        fake.release();
        QCOMPARE(service.status(), SyncStatus::synced());
        QCOMPARE(changes.count(), 2);
        fake.holdAnswers = false;
        fake.answer = {Status::noAccount, {}};
        // No refresh() is called here: the service has to ask again by itself when the account
        // changes. Answers are no longer held, so the new status is there as soon as the call
        // returns.
        fake.announceAccountChange();
        QCOMPARE(service.status(), SyncStatus::noAccount());
    }

    // Two errors are equal only with the same message, and an error without a message is still not
    // "disabled". An error's display name is its message itself, while the other states have a
    // text of their own.
    void statusesCompare()
    {
        QCOMPARE(SyncStatus::error(QStringLiteral("a")), SyncStatus::error(QStringLiteral("a")));
        QVERIFY(!(SyncStatus::error(QStringLiteral("a")) == SyncStatus::error(QStringLiteral("b"))));
        QVERIFY(!(SyncStatus::error(QString()) == SyncStatus::disabled()));
        QCOMPARE(SyncStatus::synced().iconName(), QStringLiteral("checkmark.icloud"));
        QCOMPARE(SyncStatus::disabled().displayName(), L10n::sync_disabled());
        QCOMPARE(SyncStatus::error(QStringLiteral("x")).displayName(), QStringLiteral("x"));
    }
};

QTEST_GUILESS_MAIN(tst_ICloudSyncService)
#include "tst_ICloudSyncService.moc"
