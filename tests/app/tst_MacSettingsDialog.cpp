/*
 * Drives the settings dialog through its child widgets, found by object name, and checks both what
 * it shows and what reaches the settings behind it. Before each test init() opens a new store in a
 * temporary folder and makes it the standard one; cleanup() takes this down in reverse and sets
 * the locale back. A dialog is built over a ShellServices that the test fills first and
 * completeWith() then completes, so a replacement service has to be set before that call. The sync
 * tests also change static state of ModelContainerFactory, which outlives a test and is put back
 * by hand. Later tests use the program's own account, analytics and crash-reporting services over
 * a fake backend, a fake keyring or a full disk.
 */
#include "core/SettingsStore.h"
#include "localization/L10n.h"
#include "model/ModelContainerFactory.h"
#include "platform/CloudMirror.h"
#include "platform/UnavailableCloudMirror.h"
#include "shell/MacSettingsDialog.h"
#include "shell/SpendingAlertSettingsSource.h"
#include "shell/SpendingAlertSettingsBridge.h"
#include "backend/AnalyticsService.h"
#include "backend/AuthSessionStore.h"
#include "backend/CrashReporter.h"
#include "backend/LiveSupabaseClient.h"
#include "core/Clock.h"
#include "shell/BackendAccountSession.h"
#include "backend/BackendErrors.h"
#include "platform/InMemorySecretStore.h"
#include "shell/ShellServices.h"

#include "../support/BackendTesting.h"
#include "../support/FullDisk.h"
#include "../support/FutureTesting.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTest>

namespace {

// With TILLWISE_SCREENSHOT_DIR set, the widget as drawn goes there as <name>-<language>.png.
void grabIfAsked(QWidget &widget, const QString &name)
{
    // Without the variable this returns at once, so an ordinary run writes no pictures.
    const QString folder = qEnvironmentVariable("TILLWISE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    widget.show();
    // Gives the window time to be laid out and painted before it is grabbed.
    QTest::qWait(200);
    // Keeps the language part of the locale name: nl_BE gives "nl", so "settings-sync" becomes
    // settings-sync-nl.png.
    const QString language = L10n::activeLocale().name().left(2);
    // The folder must exist, as save() does not create it. A failed QVERIFY leaves just this
    // helper: the failure is recorded, but the calling test goes on.
    QVERIFY(widget.grab().save(QDir(folder).filePath(name + u'-' + language + QStringLiteral(".png"))));
}

// Alert settings in memory, with the default rules of the spending analysis.
class FakeAlertSettings : public SpendingAlertSettingsSource
{
public:
    bool alertsEnabled() const override { return m_enabled; }
    void setAlertsEnabled(bool enabled) override { m_enabled = enabled; }
    Comparison comparisonPeriod() const override { return m_period; }
    void setComparisonPeriod(Comparison period) override { m_period = period; }
    int maxAlerts() const override { return m_max; }
    void setMaxAlerts(int count) override { m_max = count; }
    Threshold threshold(TransactionCategory category) const override
    {
        // A category without an entry reads as 30 percent and enabled, so the hash holds just what
        // was changed.
        return m_thresholds.value(int(category), Threshold{30, true});
    }
    void setThreshold(double percentage, TransactionCategory category) override
    {
        // Reads the current pair, changes one half and stores it back, so a new percentage leaves
        // the category's switch as it was; setEnabled() does the same the other way round.
        Threshold t = threshold(category);
        t.threshold = percentage;
        m_thresholds.insert(int(category), t);
    }
    void setEnabled(bool enabled, TransactionCategory category) override
    {
        Threshold t = threshold(category);
        t.enabled = enabled;
        m_thresholds.insert(int(category), t);
    }
    bool isCustomised(TransactionCategory category) const override
    {
        // A disabled category does not count as customised, even with a number of its own. The
        // exact comparison works because 30 has an exact representation as a double.
        const Threshold t = threshold(category);
        return t.enabled && t.threshold != 30;
    }
    int customisedCategoryCount() const override
    {
        int count = 0;
        // Walks the displayed categories rather than the hash, so an entry set back to 30 is not
        // counted.
        for (TransactionCategory category : displayCategories())
            count += isCustomised(category) ? 1 : 0;
        return count;
    }
    void resetToDefaults() override
    {
        // Clearing the hash returns each category to its default at once, through the fallback in
        // threshold(). The other values repeat the members' initial ones and must be kept equal to
        // them.
        m_thresholds.clear();
        m_max = 3;
        m_enabled = true;
        m_period = Comparison::lastMonth;
    }

private:
    bool m_enabled = true;
    Comparison m_period = Comparison::lastMonth;
    int m_max = 3;
    // Keyed by the category's enum value; a missing key means the default pair.
    QHash<int, Threshold> m_thresholds;
};

// An account session that begins signed in, needs no backend and counts how often the dialog asks
// for a restore.
class SignedIn : public AccountSession
{
public:
    bool isAuthenticated() const override { return m_in; }
    void restoreSession() override { ++restores; }
    void signOut() override
    {
        // The state changes before the signal goes out, so a listener that asks isAuthenticated()
        // in its slot already gets the new answer.
        m_in = false;
        Q_EMIT stateChanged();
    }
    int restores = 0;

private:
    bool m_in = true;
};

// A system with a cloud mirror (the platform's own; Linux has none).
class AvailableMirror final : public CloudMirror
{
public:
    // Does nothing with the container: the tests need a mirror to be present and set the sync
    // state themselves.
    PlatformResult<void> attach(ModelContainer &, const QString &) override { return {}; }
};

} // namespace

class TestMacSettingsDialog : public QObject
{
    Q_OBJECT

private:
    // Declared before the store, so that the folder would also outlive it if the members were
    // destroyed in their natural order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    ShellServices m_services;
    // The same object that m_services holds, kept so that a test can read what the dialog wrote.
    // It is replaced in the fake mode alone, so do not read it in a test that built its dialog
    // another way.
    std::shared_ptr<FakeAlertSettings> m_alerts;

    // Which alert settings the dialog gets: the fake above, none at all, or those that
    // completeWith() puts in by itself.
    enum class Alerts { fake, none, standard };
    // Order matters here. The fake goes in before completeWith(), which then leaves it alone;
    // "none" has to be taken out afterwards, because completeWith() would otherwise fill the gap.
    // The caller owns the dialog, and as a local of the test it is gone before cleanup() resets
    // the services and the store.
    std::unique_ptr<MacSettingsDialog> makeDialog(Alerts alerts = Alerts::fake)
    {
        m_services = ShellServices();
        if (alerts == Alerts::fake) {
            m_alerts = std::make_shared<FakeAlertSettings>();
            m_services.alertSettings = m_alerts;
        }
        m_services.completeWith(*m_settings);
        if (alerts == Alerts::none)
            m_services.alertSettings.reset();
        return std::make_unique<MacSettingsDialog>(*m_settings, m_services);
    }

    // The program's own account service over `client`, with a session stored for it.
    std::shared_ptr<BackendAccountSession> signedInAccount(LiveSupabaseClient &client, FakeSupabaseBackend &backend)
    {
        // The session is stored under the client's key before the account service exists, so that
        // the service finds it when it restores. A failure ends the program, since QVERIFY cannot
        // be used in a function that returns a value.
        if (!waitFor(client.sessionStorage().store(client.sessionKey(), backend.issueSession({QUuid::createUuid(), {}}, 3600))))
            qFatal("the session was not stored");
        m_services = ShellServices();
        // Shared with m_services, so a test that calls signOut() on the returned pointer acts on
        // the very account the dialog shows.
        auto account = std::make_shared<BackendAccountSession>(client, *m_settings, QStringList{u"tillwise"_qs});
        m_services.account = account;
        m_services.completeWith(*m_settings);
        return account;
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so no setting carries over from one row to
    // the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("settings.json")));
        // Passes a plain pointer: m_settings stays the owner, and the standard store must be unset
        // or replaced before that object goes.
        SettingsStore::setStandard(m_settings.get());
    }
    void cleanup()
    {
        // Taken down from the outside in: first the standard pointer, then the services that were
        // completed with the store, then the store, and last the folder that holds its file. Qt
        // Test calls this after a failed test too.
        SettingsStore::setStandard(nullptr);
        m_services = ShellServices();
        m_settings.reset();
        m_dir.reset();
        // Several tests change the default locale; without this, their choice would decide the
        // texts and number formats of the tests after them.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    }

    void fixedSizeAndNothingWrittenOnOpening()
    {
        auto dialog = makeDialog();
        QCOMPARE(dialog->size(), QSize(620, 460));
        // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->tabs()->count(), 5);
        // Both privacy switches start off: nothing is sent without consent.
        QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("analyticsSwitch"))->isChecked());
        QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("crashReportingSwitch"))->isChecked());
        // The defaults on show are not saved: here "off" means that there is no key, not that
        // false was stored.
        QVERIFY(m_settings->storedKeys().isEmpty());
    }

    // Every tab title shows whole in every language: the dialog keeps its 620 points where
    // they fit and grows to its tab bar where they do not (Dutch, French and German ones
    // hid behind the scroll arrows).
    void everyTabTitleShows_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char *locale : {"en_GB", "nl_BE", "fr_BE", "de_DE"})
            QTest::newRow(locale) << QString::fromLatin1(locale);
    }
    void everyTabTitleShows()
    {
        QFETCH(QString, locale);
        // Set before the dialog is built, so that its titles are made in this language.
        QLocale::setDefault(QLocale(locale));
        auto dialog = makeDialog();
        dialog->show();
        // The tab bar has its real geometry only once the window has been shown and laid out, and
        // the checks below compare widths.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTabBar *bar = dialog->tabs()->tabBar();
        // The size hint is the width the bar would like for its tabs; if it exceeds the actual
        // width, scroll arrows appear. The message gives both numbers.
        QVERIFY2(bar->sizeHint().width() <= bar->width(),
                 qPrintable(QStringLiteral("%1 of %2").arg(bar->sizeHint().width()).arg(bar->width())));
        // right() is the last pixel inside the rectangle, so in a bar 620 wide the last tab may
        // end at 619 at most.
        QVERIFY(bar->tabRect(bar->count() - 1).right() < bar->width());
        // Just the width may grow with the titles; the height stays, and the size is still fixed
        // afterwards.
        QCOMPARE(dialog->height(), 460);
        QVERIFY(dialog->width() >= 620);
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    }

    // The expected state follows from the first two columns: not enabled is "off", enabled and
    // active is "on", enabled but not active is "failed". The last two rows show that a missing
    // reason changes the detail line but not the state.
    void syncStates_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("state");
        QTest::newRow("off") << false << false << QString() << "off";
        QTest::newRow("on") << true << true << QString() << "on";
        QTest::newRow("failed with a reason") << true << false << "No account" << "failed";
        QTest::newRow("failed, switched on since launch") << true << false << QString() << "failed";
    }
    void syncStates()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, active);
        QFETCH(QString, error);
        QFETCH(QString, state);
        // Without a mirror the dialog would report "unavailable" whatever the flags say, as the
        // next test shows.
        ModelContainerFactory::setCloudMirror(std::make_shared<AvailableMirror>());
        // A failed QCOMPARE returns from the function at once; the guard still takes the mirror
        // away then, which the next test depends on.
        const auto noMirror = qScopeGuard([] { ModelContainerFactory::setCloudMirror(std::make_shared<UnavailableCloudMirror>()); });
        ModelContainerFactory::setCloudSyncEnabled(enabled);
        ModelContainerFactory::setCloudSyncActive(active);
        // The column holds a plain text, so an empty one is translated into "no error". All three
        // flags are set before the dialog is built.
        ModelContainerFactory::setLastCloudSyncError(error.isEmpty() ? std::nullopt : std::optional<QString>(error));
        auto dialog = makeDialog();
        QCOMPARE(dialog->syncState(), state);
        QCOMPARE(dialog->tabs()->tabText(0), L10n::mac_icloud_sync());
        auto *detail = dialog->findChild<QLabel *>(QStringLiteral("syncDetail"));
        // This dialog is never shown, so isVisible() would be false in each case; isVisibleTo()
        // tells whether the label would appear along with it.
        QCOMPARE(detail->isVisibleTo(dialog.get()), !error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(detail->text(), error);

        // The switch writes only when it changes.
        auto *sync = dialog->findChild<QCheckBox *>(QStringLiteral("dataSyncSwitch"));
        QCOMPARE(sync->isChecked(), enabled);
        // Toggling to the opposite value makes the checkbox report a change in each row, whichever
        // way the setting began.
        sync->setChecked(!enabled);
        QCOMPARE(ModelContainerFactory::isCloudSyncEnabled(), !enabled);
        // Static state that would otherwise reach the tests that follow.
        ModelContainerFactory::setCloudSyncActive(false);
        ModelContainerFactory::setLastCloudSyncError(std::nullopt);
    }

    // Without a cloud mirror the tab says that the ledger stays on this computer, even with
    // the setting on from elsewhere, and its switch cannot be used; settings sync keeps its own.
    void withoutACloudMirrorTheLedgerStaysHere_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("setting off") << false;
        QTest::newRow("setting on") << true;
    }
    void withoutACloudMirrorTheLedgerStaysHere()
    {
        QFETCH(bool, enabled);
        // A precondition: a mirror left over from another test would make the rest meaningless.
        QVERIFY(!ModelContainerFactory::isCloudMirrorAvailable());
        ModelContainerFactory::setCloudSyncEnabled(enabled);
        ModelContainerFactory::setCloudSyncActive(false);
        // An error is set on purpose. With a mirror, the "setting on" row would read as "failed"
        // with this detail; here "unavailable" has to win and the detail has to stay hidden.
        ModelContainerFactory::setLastCloudSyncError(L10n::no_icloud_account());
        auto dialog = makeDialog();
        QCOMPARE(dialog->syncState(), QStringLiteral("unavailable"));
        // The tab is named by what it holds here, not by the switch that cannot be used.
        QCOMPARE(dialog->tabs()->tabText(0), L10n::mac_sync_tab());
        auto *status = dialog->findChild<QLabel *>(QStringLiteral("syncStatus"));
        QCOMPARE(status->text(), L10n::mac_sync_unavailable());
        QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("syncDetail"))->isVisibleTo(dialog.get()));
        auto *sync = dialog->findChild<QCheckBox *>(QStringLiteral("dataSyncSwitch"));
        QVERIFY(!sync->isEnabled());
        // Holds in the "setting on" row as well: the box shows what happens on this computer,
        // while the stored setting keeps its value, as the next line checks.
        QVERIFY(!sync->isChecked());
        QCOMPARE(ModelContainerFactory::isCloudSyncEnabled(), enabled);  // nothing written
        // The footer is looked up by its text among the labels of the first tab, since the test
        // has no object name for it.
        bool footerSaysSo = false;
        for (const QLabel *label : dialog->tabs()->widget(0)->findChildren<QLabel *>())
            footerSaysSo = footerSaysSo || label->text() == L10n::mac_sync_local_only();
        QVERIFY(footerSaysSo);
        QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("settingsSyncSwitch"))->isEnabled());
        grabIfAsked(*dialog, QStringLiteral("settings-sync"));
        // Both values are static and were changed above, so they are put back for later tests.
        ModelContainerFactory::setLastCloudSyncError(std::nullopt);
        ModelContainerFactory::setCloudSyncEnabled(false);
    }

    void settingsSyncWritesItsKey()
    {
        auto dialog = makeDialog();
        // Named for what it does here: the alert settings through a shared file.
        QCOMPARE(dialog->findChild<QCheckBox *>(QStringLiteral("settingsSyncSwitch"))->text(), L10n::mac_sync_settings_file());
        QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("settingsSyncSwitch"))->text().contains(u"iCloud"));
        // One toggle must reach the store directly; there is no button to confirm it.
        dialog->findChild<QCheckBox *>(QStringLiteral("settingsSyncSwitch"))->setChecked(true);
        QVERIFY(m_settings->boolValue(QLatin1String(MacSettingsDialog::settingsSyncKey)));
    }

    void thresholdSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("enableText");
        // Taken from the source, so this row follows the list of categories; the test itself pins
        // the list at 29.
        const int all = int(SpendingAlertSettingsSource::displayCategories().size());
        QTest::newRow("empty: every alertable category") << QString() << all << L10n::settings_enable_all();
        // The enable button has one text for the full list and another with a count for a filtered
        // one. The expected texts are built once, before init() runs for the first row, so they
        // hold only while the rows run in the same locale.
        QTest::newRow("capitals match") << displayName(TransactionCategory::groceries).toUpper() << 1
                                        << L10n::settings_enable_shown(1);
        QTest::newRow("nothing") << QStringLiteral("zzzz") << 0 << L10n::settings_enable_shown(0);
        // The search text is not trimmed: with a blank in front, the name of a category matches
        // nothing, not even that category.
        QTest::newRow("a leading blank is kept") << QStringLiteral(" ") + displayName(TransactionCategory::groceries)
                                                 << 0 << L10n::settings_enable_shown(0);
    }
    void thresholdSearch()
    {
        QFETCH(QString, search);
        QFETCH(int, shown);
        QFETCH(QString, enableText);
        auto dialog = makeDialog();
        QCOMPARE(SpendingAlertSettingsSource::displayCategories().size(), 29);
        dialog->findChild<QLineEdit *>(QStringLiteral("thresholdSearch"))->setText(search);
        QCOMPARE(dialog->filteredCategories().size(), shown);
        auto *enable = dialog->findChild<QPushButton *>(QStringLiteral("enableShown"));
        QCOMPARE(enable->text(), enableText);
        // With nothing shown there is nothing to enable, so the button is off although its text
        // still gives the count 0.
        QCOMPARE(enable->isEnabled(), shown > 0);
        if (shown > 0) {
            // The click does not touch the search, so filteredCategories() still returns the same
            // categories afterwards. They are read back from the fake, not from the widgets.
            dialog->findChild<QPushButton *>(QStringLiteral("disableShown"))->click();
            for (TransactionCategory category : dialog->filteredCategories())
                QVERIFY(!m_alerts->threshold(category).enabled);
        }
    }

    void thresholdInTheUsersLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::newRow("nl_BE comma") << "nl_BE" << "12,5" << 12.5;
        QTest::newRow("en point") << "en_GB" << "12.5" << 12.5;
        // Text that is not a number leaves the default of 30 in place; the test uses that value to
        // recognise this row.
        QTest::newRow("not a number") << "nl_BE" << "abc" << 30.0;
    }
    void thresholdInTheUsersLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QLocale::setDefault(QLocale(locale));
        auto dialog = makeDialog();
        // The row has to be found first: its children carry names such as "threshold" and
        // "enabled" that are repeated in the row of another category.
        auto *row = dialog->findChild<QWidget *>(QStringLiteral("threshold.groceries"));
        auto *field = row->findChild<QLineEdit *>(QStringLiteral("threshold"));
        field->setText(typed);
        // setText() does not emit editingFinished, which is the signal for a completed entry, so
        // it is sent by hand.
        Q_EMIT field->editingFinished();
        QCOMPARE(m_alerts->threshold(TransactionCategory::groceries).threshold, stored);
        // Lets pending updates run. The old row and field pointers must not be used after this, as
        // the change may have replaced the row; that is why it is looked up again.
        QCoreApplication::processEvents();
        if (stored != 30.0) {
            // Shown again in the locale, with the customised marker and the header count.
            row = dialog->findChild<QWidget *>(QStringLiteral("threshold.groceries"));
            QCOMPARE(row->findChild<QLineEdit *>(QStringLiteral("threshold"))->text(), typed);
            QVERIFY(row->findChild<QLabel *>(QStringLiteral("customised")));
            // One category was changed, so the header counts 1, and with something to reset the
            // button becomes usable.
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("customisedCount"))->text(),
                     L10n::custom_thresholds_count(1));
            QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("resetAll"))->isEnabled());
        }
    }

    void alertsSwitchDisablesTheRest()
    {
        auto dialog = makeDialog();
        auto *master = dialog->findChild<QCheckBox *>(QStringLiteral("alertsSwitch"));
        auto *maxAlerts = dialog->findChild<QSpinBox *>(QStringLiteral("maxAlerts"));
        // Nothing is customised yet, so there is nothing to reset.
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("resetAll"))->isEnabled());
        QCOMPARE(maxAlerts->minimum(), 1);
        QCOMPARE(maxAlerts->maximum(), 5);
        // The number once, in the spin box; its label names it.
        auto *maxLabel = dialog->findChild<QLabel *>(QStringLiteral("maxAlertsLabel"));
        QVERIFY(maxLabel);
        maxAlerts->setValue(4);
        QCOMPARE(maxLabel->text(), L10n::max_alerts_to_show());
        QCOMPARE(maxAlerts->text(), QStringLiteral("4"));
        // Turning the alerts off disables the other controls but not the switch itself, or they
        // could not be turned on again.
        master->setChecked(false);
        QVERIFY(!m_alerts->alertsEnabled());
        QVERIFY(!maxAlerts->isEnabled());
        QVERIFY(!dialog->findChild<QLineEdit *>(QStringLiteral("thresholdSearch"))->isEnabled());
        QVERIFY(master->isEnabled());
        master->setChecked(true);
        QVERIFY(maxAlerts->isEnabled());
        // A category switched off keeps its switch but not its number.
        auto *row = dialog->findChild<QWidget *>(QStringLiteral("threshold.restaurants"));
        row->findChild<QCheckBox *>(QStringLiteral("enabled"))->setChecked(false);
        // As with the thresholds, the row may be replaced after a change, so it is fetched afresh
        // before its children are checked.
        QCoreApplication::processEvents();
        row = dialog->findChild<QWidget *>(QStringLiteral("threshold.restaurants"));
        QVERIFY(!row->findChild<QLineEdit *>(QStringLiteral("threshold"))->isEnabled());
        QVERIFY(row->findChild<QCheckBox *>(QStringLiteral("enabled"))->isEnabled());
    }

    void alertsWaitForTheirSettings()
    {
        // With no alert settings in the services, the second tab shows a placeholder instead of
        // its controls.
        auto dialog = makeDialog(Alerts::none);
        QVERIFY(dialog->tabs()->widget(1)->findChild<QLabel *>(QStringLiteral("comingSoonTitle")));
    }

    // Without a holder of its own the window edits the default entity's plain keys.
    void standardAlertsWriteThePlainKeys()
    {
        // Leaves the alert settings to completeWith(), so the edits below go to the store and not
        // to the fake.
        auto dialog = makeDialog(Alerts::standard);
        QVERIFY(!dialog->tabs()->widget(1)->findChild<QLabel *>(QStringLiteral("comingSoonTitle")));
        auto *row = dialog->findChild<QWidget *>(QStringLiteral("threshold.groceries"));
        QVERIFY(row);
        auto *field = row->findChild<QLineEdit *>(QStringLiteral("threshold"));
        // Differs from the default of 30, so that the category also counts as customised, and has
        // no decimal sign that a locale could read differently.
        field->setText(QStringLiteral("45"));
        Q_EMIT field->editingFinished();
        dialog->findChild<QCheckBox *>(QStringLiteral("alertsSwitch"))->setChecked(false);
        QVERIFY(m_settings->storedKeys().contains(QStringLiteral("spendingAlert.categoryThresholds")));
        QCOMPARE(m_settings->storedKeys().contains(QStringLiteral("spendingAlert.enabled")), true);
        // A second bridge over the same store sees what was written there, not what the dialog or
        // its own bridge remembers.
        SpendingAlertSettingsBridge reread(*m_settings);
        QCOMPARE(reread.threshold(TransactionCategory::groceries).threshold, 45.0);
        QVERIFY(reread.isCustomised(TransactionCategory::groceries));
        QVERIFY(!reread.alertsEnabled());
    }

    void accountWithoutSignInWithApple()
    {
        auto dialog = makeDialog();
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("accountStatus"))->text(), L10n::mac_account_not_signed_in());
        // isHidden() asks for the widget's own flag, so it works although the dialog is not shown
        // and another tab is in front.
        QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("signInUnavailable"))->isHidden());
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("signOut"))->isHidden());
        QVERIFY(!AccountSession::hasSignInWithAppleEntitlement);
    }

    void signOutAsksFirst()
    {
        m_services = ShellServices();
        auto session = std::make_shared<SignedIn>();
        // Set before completeWith(), so that this session is used; makeDialog() offers no way to
        // pass one in.
        m_services.account = session;
        m_services.completeWith(*m_settings);
        MacSettingsDialog dialog(*m_settings, m_services);
        dialog.tabs()->setCurrentIndex(2);
        // Once the account tab is open the session has been restored exactly once, not again for
        // each refresh.
        QCOMPARE(session->restores, 1);
        auto *signOut = dialog.findChild<QPushButton *>(QStringLiteral("signOut"));
        QVERIFY(signOut->isVisibleTo(&dialog));
        signOut->click();
        // The question must not block: click() returns with the message box still open as a child
        // of the dialog, which is how the test can find and answer it.
        auto *confirm = dialog.findChild<QMessageBox *>(QStringLiteral("signOutConfirmation"));
        QVERIFY(confirm);
        QCOMPARE(confirm->informativeText(), L10n::mac_sign_out_message_direct());
        // The click alone changes nothing; just the answer signs out.
        QVERIFY(session->isAuthenticated());
        // The button is found by its role, because its text depends on the language.
        for (QAbstractButton *button : confirm->buttons())
            if (confirm->buttonRole(button) == QMessageBox::DestructiveRole)
                button->click();
        QVERIFY(!session->isAuthenticated());
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("accountStatus"))->text(), L10n::mac_account_not_signed_in());
    }

    // A readable installed version is shown as it is. With none, or with one that does not parse
    // such as "5.x", the built-in 4.6.1 appears.
    void aboutShowsTheModelVersion_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none: built-in") << QString() << "4.6.1";
        QTest::newRow("installed") << "5.0.2" << "5.0.2";
        QTest::newRow("unreadable: built-in") << "5.x" << "4.6.1";
    }
    void aboutShowsTheModelVersion()
    {
        QFETCH(QString, installed);
        QFETCH(QString, shown);
        m_services = ShellServices();
        // Captures the text by value, as the function is called later by others, and turns an
        // empty text into "none installed".
        m_services.installedModelVersion = [installed] {
            return installed.isEmpty() ? std::nullopt : std::optional<QString>(installed);
        };
        m_services.completeWith(*m_settings);
        MacSettingsDialog dialog(*m_settings, m_services);
        QCOMPARE(dialog.modelVersionText(), shown);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("modelVersion"))->text(),
                 L10n::model_version() + QStringLiteral(" v") + shown);
    }

    // The account tab over the program's own account service and a backend of our own:
    // a stored session shows as signed in; signing out clears it.
    void accountTabOnTheRealService()
    {
        FakeSupabaseBackend backend;
        // Kept apart from the client, so that the test can look into the storage after signing
        // out.
        auto store = std::make_shared<EphemeralSessionStorage>();
        LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey), store);
        auto account = signedInAccount(client, backend);
        MacSettingsDialog dialog(*m_settings, m_services);
        dialog.tabs()->setCurrentIndex(2);
        auto *status = dialog.findChild<QLabel *>(QStringLiteral("accountStatus"));
        // Restoring the session takes a trip through the event loop, so the text is polled instead
        // of compared once.
        QTRY_COMPARE(status->text(), L10n::signed_in());
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("signOut"))->isVisibleTo(&dialog));
        grabIfAsked(dialog, u"settings-account-signed-in"_qs);
        // Called on the service and not through the button, so no confirmation appears; the dialog
        // has to follow the change of state by itself.
        account->signOut();
        QTRY_COMPARE(status->text(), L10n::mac_account_not_signed_in());
        // Two things are checked: the lookup finishes, and it yields no value, so the session is
        // gone from storage and not just from the pane. The backend must also have received
        // exactly one logout.
        auto kept = store->retrieve(client.sessionKey());
        QVERIFY(waitFor(kept));
        QVERIFY(!kept.result().value);
        QCOMPARE(backend.requestsTo(FakeSupabaseBackend::Route::logout), 1);
        grabIfAsked(dialog, u"settings-account-signed-out"_qs);
    }

    // A keyring that will not let the kept session go: signed out, and the pane says what
    // was left behind.
    void aKeptSessionIsNamedAfterSigningOut()
    {
        FakeSupabaseBackend backend;
        // Declared before the client, whose storage works on it by reference, and therefore
        // destroyed after it.
        InMemorySecretStore keyring;
        LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey),
                                  std::make_shared<KeychainSessionStorage>(keyring));
        auto account = signedInAccount(client, backend);
        MacSettingsDialog dialog(*m_settings, m_services);
        dialog.tabs()->setCurrentIndex(2);
        auto *status = dialog.findChild<QLabel *>(QStringLiteral("accountStatus"));
        auto *problem = dialog.findChild<QLabel *>(QStringLiteral("accountProblem"));
        QTRY_COMPARE(status->text(), L10n::signed_in());
        QVERIFY(!problem->isVisibleTo(&dialog));
        // The same object is injected as the fault and used to build the expected text, so the
        // message must pass on what the keyring reported.
        const SecretResult locked = SecretResult::failure(SecretResult::Status::failed, 7, u"QtKeychain error 7"_qs);
        // Makes removal alone fail, and not until the session has been stored and restored, so
        // signing in works as usual.
        keyring.failAlways(InMemorySecretStore::Operation::remove, locked);
        account->signOut();
        QTRY_COMPARE(status->text(), L10n::mac_account_not_signed_in());
        QVERIFY(problem->isVisibleTo(&dialog));
        QCOMPARE(problem->text(), L10n::format(u"error_sign_out_session_kept", {BackendErrors::secretStoreText(locked)}));
        // The server is told once, even though the local copy could not be removed.
        QCOMPARE(backend.requestsTo(FakeSupabaseBackend::Route::logout), 1);
        grabIfAsked(dialog, u"settings-account-session-kept"_qs);
    }

    // The privacy tab over the real analytics and crash reporting: both off until
    // switched on, the day counters from the analytics service.
    void privacyTabOnTheRealServices()
    {
        {
            // Each block fixes the clock for one day, and the two days are consecutive. That gives
            // 2 active days and a streak of 2, which the dialog must show although it is opened
            // outside both blocks.
            ScopedFixedClock clock(QDateTime(QDate(2025, 5, 1), QTime(9, 0)));
            // The service object is a temporary; its counts live in the store, where the dialog's
            // own service finds them. Both days must therefore be recorded before the dialog is
            // built.
            AnalyticsService(*m_settings).recordActiveDay();
        }
        {
            ScopedFixedClock clock(QDateTime(QDate(2025, 5, 2), QTime(9, 0)));
            AnalyticsService(*m_settings).recordActiveDay();
        }
        auto dialog = makeDialog();
        // Makes sure that completeWith() supplied the real services; a null or another
        // implementation would fail here.
        QVERIFY(dynamic_cast<AnalyticsService *>(m_services.analytics.get()));
        QVERIFY(dynamic_cast<CrashReporter *>(m_services.crashReporting.get()));
        dialog->tabs()->setCurrentIndex(3);
        QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("analyticsSwitch"))->isChecked());
        QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("crashReportingSwitch"))->isChecked());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("activeDays"))->text(), u"2"_qs);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("activeStreak"))->text(), u"2"_qs);
        grabIfAsked(*dialog, u"settings-privacy"_qs);
    }

    void privacySwitchesWriteOnChange()
    {
        auto dialog = makeDialog();
        dialog->findChild<QCheckBox *>(QStringLiteral("crashReportingSwitch"))->setChecked(true);
        // Read from the store instead of the service, which shows that the switch really wrote its
        // key.
        QVERIFY(m_settings->boolValue(QLatin1String(CrashReporting::enabledKey)));
        dialog->findChild<QCheckBox *>(QStringLiteral("analyticsSwitch"))->setChecked(true);
        QVERIFY(m_settings->boolValue(QLatin1String(UsageAnalytics::enabledKey)));
        // An absent crash-reporting setting is off.
        m_settings->remove(QLatin1String(CrashReporting::enabledKey));
        // A new reporter over the same store has to work from the missing key, not from a state
        // remembered by the dialog's one.
        QVERIFY(!CrashReporter(*m_settings).isEnabled());
    }

    // A switch whose setting cannot be saved on a full disk says so over the window, once
    // for a run of writes; the file stays as it was, the switches show what it holds, and
    // once there is room again another setting's write takes none of them along.
    void aSettingOnAFullDiskIsNamed()
    {
        // Needs a small file system of its own that can be filled up; where none can be mounted,
        // the test is skipped.
        FullDisk disk;
        if (!disk.isValid())
            QSKIP("no file system can be mounted here");
        const QString path = disk.filePath(QStringLiteral("settings.json"));
        // Replaces the store from init(). The assignment destroys the old one, which the standard
        // pointer still names until the next line, so nothing may come between the two.
        m_settings = std::make_unique<SettingsStore>(path);
        SettingsStore::setStandard(m_settings.get());
        // Written while there is room, so that a file exists and holds one setting that must
        // survive the failed writes.
        QVERIFY(m_settings->setBool(QStringLiteral("kept"), true));
        auto dialog = makeDialog(Alerts::standard);
        dialog->show();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // Not filled until the dialog is open, so that the failures below come from the switches.
        disk.fill();
        // Three changes in a row, to analytics, to the thresholds and to crash reporting, each
        // fail to save, but together they may raise just one alert.
        dialog->findChild<QCheckBox *>(QStringLiteral("analyticsSwitch"))->setChecked(true);
        dialog->findChild<QPushButton *>(QStringLiteral("disableShown"))->click();
        dialog->findChild<QCheckBox *>(QStringLiteral("crashReportingSwitch"))->setChecked(true);
        const QList<QMessageBox *> alerts = dialog->findChildren<QMessageBox *>(QStringLiteral("storeErrorAlert"));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first()->text(), L10n::mac_save_failed_title());
        QCOMPARE(alerts.first()->informativeText(), L10n::format(u"store_error_disk_full", {path}));
        // A failed save must not leave a temporary file beside the settings.
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("settings.json")});
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        // Neither does this process keep them: the switches go back to what holds.
        auto *analytics = dialog->findChild<QCheckBox *>(QStringLiteral("analyticsSwitch"));
        auto *crash = dialog->findChild<QCheckBox *>(QStringLiteral("crashReportingSwitch"));
        // The switches go back a little later, so the first check polls; after that the others can
        // be compared directly.
        QTRY_VERIFY(!analytics->isChecked());
        QVERIFY(!crash->isChecked());
        QVERIFY(!m_services.analytics->isEnabled());
        QVERIFY(!m_services.crashReporting->isEnabled());
        const auto *groceries = dialog->findChild<QWidget *>(QStringLiteral("threshold.groceries"));
        QVERIFY(groceries);
        // The button was clicked with an empty search and so addressed each displayed category;
        // groceries being enabled shows that the change was dropped.
        QVERIFY(groceries->findChild<QCheckBox *>(QStringLiteral("enabled"))->isChecked());
        const QStringList storedBefore = m_settings->storedKeys();
        // Removes the old alert, so that the search below would find just a new one.
        delete alerts.first();
        disk.free();
        auto *maxAlerts = dialog->findChild<QSpinBox *>(QStringLiteral("maxAlerts"));
        // Picks a value other than the current one, because a spin box reports nothing when its
        // value stays the same: 3 becomes 5, and 5 would become 4.
        maxAlerts->setValue(maxAlerts->value() == 5 ? 4 : 5);
        QVERIFY(dialog->findChildren<QMessageBox *>(QStringLiteral("storeErrorAlert")).isEmpty());
        {
            SettingsStore reread(path);
            // Exactly one key more than before: the number just set. Any of the three failed
            // changes saved along with it would raise the count or show up in the checks below.
            QCOMPARE(reread.storedKeys().size(), storedBefore.size() + 1);
            QCOMPARE(reread.integer(QStringLiteral("spendingAlert.maxAlerts")), qint64(maxAlerts->value()));
            QVERIFY(!reread.boolValue(QLatin1String(AnalyticsService::enabledKey)));
            QVERIFY(!reread.boolValue(QLatin1String(CrashReporter::enabledKey)));
            QVERIFY(!reread.contains(QStringLiteral("spendingAlert.categoryThresholds")));
        }
        // The disk is a local of this test and goes when the function returns, before cleanup()
        // runs. So the dialog, the standard pointer, the services and the store are released here;
        // cleanup() then finds them empty, which does no harm.
        dialog.reset();
        // The store goes before its disk.
        SettingsStore::setStandard(nullptr);
        m_services = ShellServices();
        m_settings.reset();
    }
};

// Supplies main() with the application object that the widgets need.
QTEST_MAIN(TestMacSettingsDialog)
#include "tst_MacSettingsDialog.moc"
