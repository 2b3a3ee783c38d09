/*
 * Drives the whole application shell through real windows: launch arguments, sidebar, toolbar
 * pickers, shortcuts, sheets, exports, several windows on one ledger, and a ledger that cannot be
 * opened. init() gives each case an empty data folder and fresh settings; makeApp() builds the
 * application with counting fakes, and open() makes a window and runs its start-up pass. Commands
 * travel through the one CommandCenter, which names the window meant, and the case then reads the
 * root view, its scope or its widgets. cleanup() takes down the windows, the application and the
 * process-wide hooks, in that order.
 */
#include "core/Clock.h"
#include "core/DisplaySafeText.h"
#include "core/SettingsStore.h"
#include "import/ImportResult.h"
#include "import/StatementRowChecks.h"
#include "ledger/MacInspectorView.h"
#include "ledger/MacTextViewer.h"
#include "ledger/MacTransactionTable.h"
#include "ledger/TransactionTableModel.h"
#include "localization/L10n.h"
#include "model/AccountType.h"
#include "model/BankAccount.h"
#include "model/EntityKind.h"
#include "model/FinancialEntity.h"
#include "model/ModelContainerFactory.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContainer.h"
#include "persistence/ModelContext.h"
#include "platform/CloudKeyValueStore.h"
#include "sections/data/MacDataView.h"
#include "sections/entities/MacEntitiesView.h"
#include "sections/entities/MacEntityWizard.h"
#include "sections/journal/MacJournalView.h"
#include "sections/transactions/MacTransactionsView.h"
#include "sheets/MacEraseDataSheet.h"
#include "shell/AppLinks.h"
#include "shell/CommandCenter.h"
#include "shell/ContainerFailureView.h"
#include "shell/MacAccountScopePicker.h"
#include "shell/MacEntityPicker.h"
#include "shell/MacExport.h"
#include "shell/MacMainWindow.h"
#include "shell/MacPeriodPicker.h"
#include "shell/MacRootView.h"
#include "shell/MacSidebar.h"
#include "shell/MacWindowFrame.h"
#include "shell/RootLaunchOptions.h"
#include "shell/TillwiseApp.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Counts what the shell hands to crash reporting and analytics; sends nothing.
class FakeCrashReporting : public CrashReporting
{
public:
    // Reporting counts as switched off, yet the shell's calls are still counted below. The cases
    // check what the shell asks for, not what a user's consent lets through.
    bool isEnabled() const override { return false; }
    void setEnabled(bool) override {}
    void observeConsentChanges() override { ++observed; }
    void start() override { ++started; }
    // Keeps the error together with its tags, so that a case can check the phase a failure was
    // reported under.
    void capture(const QString &error, const QHash<QString, QString> &tags) override { captures.append({error, tags}); }

    int observed = 0;
    int started = 0;
    QList<std::pair<QString, QHash<QString, QString>>> captures;
};

// Counts how often the shell configures analytics and reports an opening. The day counts stay at
// zero and nothing is stored.
class FakeAnalytics : public UsageAnalytics
{
public:
    bool isEnabled() const override { return false; }
    void setEnabled(bool) override {}
    void configure() override { ++configured; }
    void trackAppOpen() override { ++opens; }
    int totalActiveDays() const override { return 0; }
    int activeStreak() const override { return 0; }

    int configured = 0;
    int opens = 0;
};

// Stands in for the real drawing of exports. It returns a few fixed bytes at once and remembers
// how many rows it was handed.
class FakeRenderer : public ExportRendering
{
public:
    QByteArray csv(const QList<Transaction> &transactions, const QHash<QUuid, QString> &) override
    {
        rows = transactions.size();
        return "csv";
    }
    QByteArray pdf(const QList<Transaction> &transactions, const QDateTime &) override
    {
        rows = transactions.size();
        return "%PDF";
    }
    // -1 means that neither method ran. An empty ledger gives 0, so a case can tell "drawn with no
    // rows" from "never drawn".
    qsizetype rows = -1;
};

// Draws only once the test lets it, noting the thread it draws on.
class HeldRenderer : public ExportRendering
{
public:
    QByteArray csv(const QList<Transaction> &, const QHash<QUuid, QString> &) override { return hold("csv"); }
    QByteArray pdf(const QList<Transaction> &, const QDateTime &) override { return hold("%PDF"); }

    // Written on the drawing thread and read on the test's thread, hence the atomic types here and
    // for the thread pointer.
    QAtomicInt calls;
    QAtomicPointer<QThread> thread;
    // Starts without permits, so a draw blocks until the case releases one. One permit lets
    // exactly one draw finish.
    QSemaphore release;

private:
    QByteArray hold(const char *data)
    {
        // The thread is stored before the counter goes up. The case waits for the counter and then
        // reads the thread, so it can't see a count of 1 with no thread behind it.
        thread.storeRelease(QThread::currentThread());
        calls.fetchAndAddOrdered(1);
        // Parks the drawing thread here, which gives the case a steady moment in the middle of an
        // export to look at the window.
        release.acquire();
        return data;
    }
};

// A fresh id on each call, so two entities with the same name stay apart. Country, currency and
// colour are the same for all, since the cases differ by name and kind.
std::shared_ptr<FinancialEntity> makeEntity(const QString &name, EntityKind kind)
{
    return std::make_shared<FinancialEntity>(QUuid::createUuid(), name, kind, QStringLiteral("BE"),
                                             QStringLiteral("EUR"), std::nullopt, QStringLiteral("blue"), 0);
}

// Null when the ledger could not be opened: such a window shows a failure view in place of the
// root view.
MacRootView *rootOf(MacMainWindow *window)
{
    return window->rootView();
}

} // namespace

// The cases share only what init() sets up and cleanup() takes down. Both run around each data row
// as well as each case, so no row sees the ledger or the settings of the one before.
class TestMacMainWindow : public QObject
{
    Q_OBJECT

private:
    // Declared before the application, which holds a reference to it. The settings must outlive
    // the application in cleanup() and in the implicit destruction alike.
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<TillwiseApp> m_app;
    std::shared_ptr<FakeCrashReporting> m_crash;
    std::shared_ptr<FakeAnalytics> m_analytics;
    // Guarded pointers, because a case may delete a window itself. The entry then turns null, and
    // deleting null in cleanup() does nothing.
    QList<QPointer<MacMainWindow>> m_windows;

    // The first argument is the program name, as in a real argument list. Call this after setting
    // the clock, the locale and the settings, since the application and its windows take them up
    // from here on.
    void makeApp(const QStringList &arguments = {QStringLiteral("tillwise")})
    {
        ShellServices services;
        // New fakes for each application, so the counters start at zero. The case keeps its own
        // share of them to read the counts later.
        m_crash = std::make_shared<FakeCrashReporting>();
        m_analytics = std::make_shared<FakeAnalytics>();
        services.crashReporting = m_crash;
        services.analytics = m_analytics;
        m_app = std::make_unique<TillwiseApp>(*m_settings, arguments, services);
    }

    // Opens a window and has its store ready on return. A case that wants to look at the window
    // before its start-up pass calls openWindow() itself instead.
    MacMainWindow *open()
    {
        MacMainWindow *window = m_app->openWindow();
        m_windows.append(window);
        // Start-up is called directly rather than left to the event loop, so that the caller can
        // use store() at once. There is no root view to start when the ledger failed to open.
        if (MacRootView *root = window->rootView())
            root->startUp();
        return window;
    }

    // Entities and accounts written through the first window's stores.
    void seed(TransactionStore &store, const QList<std::shared_ptr<FinancialEntity>> &entities)
    {
        // A failing QVERIFY leaves only the function it stands in, which must return void. It ends
        // this helper and marks the case as failed, but the caller goes on from its next line.
        for (const auto &entity : entities)
            QVERIFY(store.financialEntityStore().create(entity).ok());
        // The entities were written through one store object. Dropping the caches makes the open
        // windows read the ledger again and bring their pickers up to date.
        store.invalidateCaches();
    }

private Q_SLOTS:
    // Qt Test calls this before each case and again before each data row of a case.
    void init()
    {
        // Each case gets its own data folder: the store file lives there.
        QDir(ModelContainerFactory::dataFolder()).removeRecursively();
        // Put back at once, because the settings file is named inside this folder just below and
        // the ledger's file is made there too.
        QDir().mkpath(ModelContainerFactory::dataFolder());
        m_settings = std::make_unique<SettingsStore>(QDir(ModelContainerFactory::dataFolder()).filePath(QStringLiteral("settings.json")));
        // A plain pointer with no ownership. It has to be cleared before m_settings goes, which
        // cleanup() does.
        SettingsStore::setStandard(m_settings.get());
        // Texts, dates and month names follow the default locale, so it is fixed here rather than
        // taken from the machine the tests run on.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    }
    // Runs after a failed case too, so what is undone here needs no undoing at the end of each
    // case.
    void cleanup()
    {
        // Windows go first: they work with the application's services and the ledger, which are
        // released on the next lines.
        for (const QPointer<MacMainWindow> &window : m_windows)
            delete window.data();
        m_windows.clear();
        m_app.reset();
        // The renderer and the chooser are process-wide. The choosers are lambdas holding
        // references to a case's local variables, so one left in place would reach into a finished
        // function.
        MacExport::setRenderer(nullptr);
        MacExport::setChooser({});
        // Cleared before the object itself is destroyed, so that the standard settings never point
        // at freed memory.
        SettingsStore::setStandard(nullptr);
        m_settings.reset();
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        // Takes back a clock fixed by the case, also when a failed check ended it early.
        Clock::reset();
    }

    void launchArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("monthsBack");
        const QString s = QStringLiteral("-ScreenshotSection");
        const QString m = QStringLiteral("-ScreenshotMonthsBack");
        QTest::newRow("net worth") << QStringList{"app", s, "netWorth"} << "netWorth" << 0;
        // Section names are matched with their case, so "networth" is not "netWorth" and the
        // window falls back to the journal.
        QTest::newRow("a bad word") << QStringList{"app", s, "networth"} << "journal" << 0;
        // A flag without a value after it must neither read past the end of the list nor change
        // the section.
        QTest::newRow("the flag last") << QStringList{"app", s} << "journal" << 0;
        // With the flag given twice, the first value wins and the second is passed over.
        QTest::newRow("first occurrence counts") << QStringList{"app", s, "fire", s, "data"} << "fire" << 0;
        QTest::newRow("three back") << QStringList{"app", m, "3"} << "journal" << 3;
        QTest::newRow("plus three") << QStringList{"app", m, "+3"} << "journal" << 3;
        // The number counts months back, so a negative one goes forward: -2 from May leads to
        // July.
        QTest::newRow("minus two: forward") << QStringList{"app", m, "-2"} << "journal" << -2;
        QTest::newRow("not a number") << QStringList{"app", m, "x"} << "journal" << 0;
        // Spaces are not trimmed away: " 3" counts as no number and leaves the month where it is.
        QTest::newRow("spaces") << QStringList{"app", m, " 3"} << "journal" << 0;
        // Too large for a 32-bit int. It is treated like any other unreadable value, as 0, and is
        // not cut off or wrapped round.
        QTest::newRow("overflow") << QStringList{"app", m, "99999999999"} << "journal" << 0;
        QTest::newRow("sign only") << QStringList{"app", m, "-"} << "journal" << 0;
    }
    void launchArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, section);
        QFETCH(int, monthsBack);
        QCOMPARE(rawValue(RootLaunchOptions::section(arguments)), section);
        // The last day of a long month shows how the day is handled: 3 months back from 31 May
        // 2025 is 28 February 2025. The start date keeps the day, clamped to the month's length,
        // and is not moved to the first.
        const QDateTime now(QDate(2025, 5, 31), QTime(12, 0));
        QCOMPARE(RootLaunchOptions::startMonth(arguments, now).date(), now.date().addMonths(-monthsBack));
    }

    void emptyStoreOpensOnTheJournal()
    {
        makeApp();
        // openWindow() directly and not open(), because the case first looks at the window before
        // its start-up pass has run.
        MacMainWindow *window = m_app->openWindow();
        m_windows.append(window);
        MacRootView *root = rootOf(window);
        QVERIFY(root);
        // Before the start-up pass: no store, the busy indicator.
        QVERIFY(!root->store());
        // isVisibleTo() asks whether the widget would show if its parent did, which works whether
        // or not the window itself is on screen.
        QVERIFY(root->findChild<QWidget *>(QStringLiteral("busyIndicator"))->isVisibleTo(root));
        root->startUp();
        QVERIFY(root->store());
        QCOMPARE(root->section(), MacSection::journal);
        // Without an entity no section is held back, so all 19 are in the sidebar.
        QCOMPARE(root->sidebar()->sections().size(), 19);
        QCOMPARE(window->windowTitle(), L10n::tab_journal());
        QVERIFY(window->minimumSize().width() >= 1100 && window->minimumSize().height() >= 700);
        QVERIFY(!root->entityPicker()->isVisibleTo(window));
        // The one row is the choice of all accounts, which is there even when the ledger has none.
        QCOMPARE(root->accountPicker()->rows().size(), 1);
        QVERIFY(!root->sidebar()->onboardingButton()->isVisibleTo(root));
        QVERIFY(!m_crash->captures.size());
        // Each of these must happen exactly once for an application with one window; a second call
        // would show as a count of 2.
        QCOMPARE(m_crash->observed, 1);
        QCOMPARE(m_crash->started, 1);
        QCOMPARE(m_analytics->configured, 1);
        // The opening is reported from a later turn of the event loop, so the count is polled
        // rather than read straight away.
        QTRY_COMPARE(m_analytics->opens, 1);
        // The home section itself, with its search field in the toolbar.
        QVERIFY(qobject_cast<MacJournalView *>(root->sectionView()));
        QVERIFY(window->findChild<QLineEdit *>(QStringLiteral("journalSearch")));
    }

    void sidebarClicks()
    {
        makeApp();
        MacMainWindow *window = open();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MacRootView *root = rootOf(window);
        QTreeWidget *list = root->sidebar()->list();
        // Goes through the whole enumeration, so a section added later without a sidebar row fails
        // here.
        for (MacSection section : allCases<MacSection>()) {
            QTreeWidgetItem *item = nullptr;
            // Rows are recognised by the raw section name kept in their accessible-text role. The
            // visible title depends on the language, and the headings are top-level items in the
            // same list.
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->data(0, Qt::AccessibleTextRole).toString() == rawValue(section))
                    item = list->topLevelItem(i);
            QVERIFY(item);
            // An item scrolled out of view has its rectangle outside the viewport, and a click
            // there would hit nothing.
            list->scrollToItem(item);
            // Item views take mouse events on their viewport, so both the target and the
            // coordinates are the viewport's.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
            QCOMPARE(root->section(), section);
            QCOMPARE(root->sectionView()->objectName(), QStringLiteral("section.") + rawValue(section));
            // Only the start is compared, since a subtitle can follow the section's title.
            QVERIFY(window->windowTitle().startsWith(MacSectionInfo::title(section)));
            // The uncategorised switch and the inspector belong to the two lists.
            QCOMPARE(root->uncategorizedAction()->isVisible(), MacSectionInfo::listsTransactions(section));
            QCOMPARE(root->inspectorAction()->isVisible(), MacSectionInfo::listsTransactions(section));
        }
    }

    // The keys move between sections only: the group headings are never the current row,
    // and the highlighted row is always the section on screen. "" expects any section.
    void sidebarKeys_data()
    {
        QTest::addColumn<QString>("from");
        // The key is kept as one int with its modifiers folded in, so plain keys and Ctrl
        // combinations fit in the same column.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::newRow("down over a heading") << "budgets" << int(Qt::Key_Down) << "insights";
        QTest::newRow("up over a heading") << "insights" << int(Qt::Key_Up) << "budgets";
        QTest::newRow("down within a group") << "journal" << int(Qt::Key_Down) << "goals";
        QTest::newRow("down into the last group") << "progressJournal" << int(Qt::Key_Down) << "transactions";
        QTest::newRow("home") << "data" << int(Qt::Key_Home) << "journal";
        QTest::newRow("end") << "journal" << int(Qt::Key_End) << "data";
        // At either end the selection stays put: it neither wraps round nor moves up onto the
        // heading above the first section.
        QTest::newRow("up from the first section") << "journal" << int(Qt::Key_Up) << "journal";
        QTest::newRow("down from the last section") << "data" << int(Qt::Key_Down) << "data";
        QTest::newRow("page up") << "data" << int(Qt::Key_PageUp) << "";
        QTest::newRow("page down") << "journal" << int(Qt::Key_PageDown) << "";
        // The month keys: at the current month Ctrl+Page Down steps nowhere and moves nothing.
        QTest::newRow("ctrl+page down") << "journal" << (Qt::ControlModifier | Qt::Key_PageDown).toCombined()
                                        << "journal";
        // Ctrl+Page Up does step the month back here, but it must not also move the list by a
        // page.
        QTest::newRow("ctrl+page up") << "data" << (Qt::ControlModifier | Qt::Key_PageUp).toCombined() << "data";
    }
    void sidebarKeys()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        makeApp();
        MacMainWindow *window = open();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MacRootView *root = rootOf(window);
        // Dereferenced unchecked, so the names in the data rows have to be exact raw section
        // names.
        root->setSection(*fromRawValue<MacSection>(from));
        QTreeWidget *list = root->sidebar()->list();
        list->setFocus();
        // Splits the int back into key and modifiers, because keyClick() takes them separately.
        const QKeyCombination press = QKeyCombination::fromCombined(key);
        QTest::keyClick(list, press.key(), press.keyboardModifiers());
        QTreeWidgetItem *current = list->currentItem();
        QVERIFY(current);
        // Headings carry no value in this role, so a valid one proves that the current row is a
        // section.
        QVERIFY2(current->data(0, Qt::AccessibleTextRole).isValid(), qPrintable(current->text(0)));
        if (!to.isEmpty())
            QCOMPARE(rawValue(root->section()), to);
        // Checked for the page keys too, where the target depends on the list's height: whichever
        // row they reach, the screen must show that section.
        QCOMPARE(current->data(0, Qt::AccessibleTextRole).toString(), rawValue(root->section()));
        // The highlight and the current row are separate things in Qt, so the selection must hold
        // this one item and no leftover.
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem *>{current});
    }

    // Tab from the sidebar goes through the toolbar's pickers from left to right: the
    // environment, the account, the month (the environment picker, made once the first
    // environment exists, came after the month buttons).
    void toolbarTabOrderIsLeftToRight()
    {
        makeApp();
        MacMainWindow *window = open();
        window->show();
        // Tab moves the focus within the active window only, so the case waits for activation and
        // not just for the window to be exposed.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        MacRootView *root = rootOf(window);
        seed(*root->store(), {makeEntity(QStringLiteral("Home"), EntityKind::household)});
        // The environment picker comes into view only after the first entity exists, that is after
        // the other toolbar widgets were made. That late arrival is what could put it in the wrong
        // place.
        QTRY_VERIFY(root->entityPicker() && root->entityPicker()->isVisibleTo(window));
        QTreeWidget *list = root->sidebar()->list();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QList<QWidget *> reached;
        for (int i = 0; i < 3; ++i) {
            // Each press goes to the widget that has the focus at that moment, as a user's would,
            // and not three times to the list.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.append(QApplication::focusWidget());
        }
        QCOMPARE(reached, (QList<QWidget *>{root->entityPicker(), root->accountPicker(),
                                             window->findChild<QToolButton *>(QStringLiteral("previousMonth"))}));
    }

    // A click on a heading leaves the section and its highlight as they were.
    void sidebarHeadingsTakeNoClick()
    {
        makeApp();
        MacMainWindow *window = open();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MacRootView *root = rootOf(window);
        root->setSection(MacSection::budgets);
        QTreeWidget *list = root->sidebar()->list();
        QTreeWidgetItem *heading = nullptr;
        // Found by its translated group title, since headings have no section name to go by.
        for (int i = 0; i < list->topLevelItemCount() && !heading; ++i)
            if (list->topLevelItem(i)->text(0) == MacSectionInfo::title(MacSectionGroup::understand))
                heading = list->topLevelItem(i);
        QVERIFY(heading);
        const QPoint where = list->visualItemRect(heading).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where);
        // A double click is tried as well, since an item view treats it as an activation on top of
        // the selection.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where);
        QCOMPARE(root->section(), MacSection::budgets);
        QCOMPARE(list->currentItem()->data(0, Qt::AccessibleTextRole).toString(), QStringLiteral("budgets"));
        // The heading must not have joined the selection beside the section, nor replaced it.
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->selectedItems().first(), list->currentItem());
    }

    void leavingTheListsSwitchesUncategorisedOff()
    {
        makeApp();
        MacRootView *root = rootOf(open());
        root->setSection(MacSection::transactions);
        root->scope().setUncategorizedOnly(true);
        root->setSection(MacSection::journal);
        // The journal lists transactions too, so going there from the transactions keeps the
        // switch. It is dropped on the way to a section without a list.
        QVERIFY(root->scope().uncategorizedOnly());
        root->setSection(MacSection::insights);
        QVERIFY(!root->scope().uncategorizedOnly());
        // The toolbar's action has to follow the scope, or it would look pressed while nothing is
        // filtered.
        QVERIFY(!root->uncategorizedAction()->isChecked());
    }

    void businessEntityHidesThreeSections()
    {
        makeApp();
        MacRootView *root = rootOf(open());
        auto home = makeEntity(QStringLiteral("Home"), EntityKind::household);
        auto shop = makeEntity(QStringLiteral("Shop"), EntityKind::company);
        auto foundation = makeEntity(QStringLiteral("Fonds"), EntityKind::foundation);
        seed(*root->store(), {home, shop, foundation});
        root->scope().setEntityId(home->id());
        // The section opened here is one of those a company does not have, so the change of entity
        // below happens while it is on screen.
        root->setSection(MacSection::fire);
        QCOMPARE(root->sidebar()->sections().size(), 19);
        QCOMPARE(root->sectionTitle(MacSection::emergencyFund), L10n::mac_nav_emergency_fund());

        root->scope().setEntityId(shop->id());
        // The section on show no longer exists for this entity, so the root view falls back to the
        // journal; 19 - 3 = 16 sections remain.
        QCOMPARE(root->section(), MacSection::journal);
        QCOMPARE(root->sidebar()->sections().size(), 16);
        QVERIFY(!root->sidebar()->sections().contains(MacSection::financialHealth));
        QCOMPARE(root->sectionTitle(MacSection::emergencyFund), L10n::cash_reserve());
        QCOMPARE(root->subtitle(), QStringLiteral("Shop · ") + displayName(EntityKind::company));

        // The same section takes a third title here: the wording depends on the kind of entity and
        // not just on household or business.
        root->scope().setEntityId(foundation->id());
        QCOMPARE(root->sectionTitle(MacSection::emergencyFund), L10n::operating_reserve());
    }

    // An account without entity shows the set-up button at once, and its text wraps to
    // fit the sidebar in every language.
    void setUpButtonFollowsTheAccountsAndFits_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en_GB";
        QTest::newRow("nl") << "nl_BE";
        QTest::newRow("fr") << "fr_BE";
        QTest::newRow("de") << "de_BE";
    }
    void setUpButtonFollowsTheAccountsAndFits()
    {
        QFETCH(QString, locale);
        // Set before the application is built, so the button gets its text in this language from
        // the start.
        QLocale::setDefault(QLocale(locale));
        makeApp();
        MacMainWindow *window = open();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MacRootView *root = rootOf(window);
        TransactionStore &store = *root->store();
        // The ledger needs an entity first: the button is about accounts that belong to none while
        // there is one to assign them to.
        seed(store, {makeEntity(QStringLiteral("Home"), EntityKind::household)});
        QPushButton *button = root->sidebar()->onboardingButton();
        QVERIFY(!button->isVisibleTo(root));

        // The last argument is the owning entity; nullopt leaves the account without one.
        const BankAccount loose(QStringLiteral("Loose"), BankSource::kbc, std::nullopt, std::nullopt,
                                AccountType::current, QStringLiteral("building.columns"), QStringLiteral("#3F77D8"),
                                false, Decimal(0), std::nullopt, std::nullopt);
        QVERIFY(store.bankAccountStore().upsert(loose).ok());
        // Checked with no refresh in between, so the sidebar has to react to the write by itself.
        QVERIFY(button->isVisibleTo(root));
        QCOMPARE(button->text(), L10n::entity_onboarding_cta());

        // At the sidebar's narrowest and widest, the whole text shows inside the button.
        for (int width : {root->sidebar()->minimumWidth(), root->sidebar()->maximumWidth()}) {
            // Pins the width instead of resizing, so the layout can't choose another one. Both
            // extremes are tried, as wrapping differs most between them.
            root->sidebar()->setFixedWidth(width);
            // The new width reaches the button and its label through queued layout requests, so
            // the geometry is read only after they have run.
            QCoreApplication::processEvents();
            QVERIFY(button->minimumSizeHint().width() <= width);
            // QRect::right() is the last pixel inside, x + width - 1, so an edge within the
            // sidebar is strictly less than its width.
            QVERIFY(button->geometry().right() < width);
            auto *text = button->findChild<QLabel *>(QStringLiteral("wrappedText"));
            QVERIFY(text);
            QCOMPARE(text->text(), L10n::entity_onboarding_cta());
            QVERIFY(text->geometry().right() <= button->width());
            // The label must be as high as its text needs when wrapped to the width it got, or the
            // last line would be cut off.
            QVERIFY(text->height() >= text->heightForWidth(text->width()));
            QVERIFY(button->height() >= text->height());
        }
    }

    void subtitles_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("entity and kind") << "Home" << "journal" << "Home · " + displayName(EntityKind::household);
        // When the name says the same as the kind, the kind is left out rather than shown twice.
        QTest::newRow("named like its kind") << "household" << "journal" << "household";
        // Accounts and the portfolio are not narrowed by the chosen entity, so the subtitle must
        // not name it.
        QTest::newRow("accounts span every entity") << "Home" << "accounts" << L10n::section_scope_global();
        QTest::newRow("portfolio spans every entity") << "Home" << "portfolio" << L10n::section_scope_global();
        QTest::newRow("unassigned") << "unassigned" << "journal" << L10n::entity_unassigned();
    }
    void subtitles()
    {
        QFETCH(QString, entity);
        QFETCH(QString, section);
        QFETCH(QString, subtitle);
        makeApp();
        MacRootView *root = rootOf(open());
        QCOMPARE(root->subtitle(), QString());  // no entity yet
        // The unassigned row still needs a real entity in the ledger: without one there is no
        // subtitle, as the check above shows. The scope then gets the reserved id instead of the
        // stored one.
        auto stored = makeEntity(entity == QLatin1String("unassigned") ? QStringLiteral("Home") : entity,
                                 EntityKind::household);
        seed(*root->store(), {stored});
        root->scope().setEntityId(entity == QLatin1String("unassigned") ? FinancialEntityStore::unassignedID()
                                                                         : stored->id());
        root->setSection(*fromRawValue<MacSection>(section));
        QCOMPARE(root->subtitle(), subtitle);
        // The window's title is made of the same two parts, so it has to change along with the
        // entity and not just with the section.
        QCOMPARE(root->window()->windowTitle(), root->sectionTitle(root->section()) + QStringLiteral(" — ") + subtitle);
    }

    void pickers()
    {
        makeApp();
        MacRootView *root = rootOf(open());
        TransactionStore &store = *root->store();
        auto home = makeEntity(QStringLiteral("Home"), EntityKind::household);
        auto shop = makeEntity(QStringLiteral("Shop"), EntityKind::company);
        seed(store, {home, shop});
        const BankAccount homeAccount(QStringLiteral("Home account"), BankSource::kbc, std::nullopt, std::nullopt,
                                      AccountType::current, QStringLiteral("building.columns"),
                                      QStringLiteral("#3F77D8"), false, Decimal(0), std::nullopt, home->id());
        // Belongs to no entity, so it should turn up only under the unassigned choice further
        // down.
        const BankAccount loose(QStringLiteral("Loose account"), BankSource::kbc, std::nullopt, std::nullopt,
                                AccountType::current, QStringLiteral("building.columns"), QStringLiteral("#3F77D8"),
                                false, Decimal(0), std::nullopt, std::nullopt);
        QVERIFY(store.bankAccountStore().upsert(homeAccount).ok());
        QVERIFY(store.bankAccountStore().upsert(loose).ok());
        // The accounts were written straight through the account store; this makes the open window
        // build its pickers from them.
        store.refreshAfterEntityChange();

        MacEntityPicker *entities = root->entityPicker();
        QVERIFY(entities->isVisibleTo(root->window()));
        // Two entities and the unassigned choice, which comes last.
        QCOMPARE(entities->rows().size(), 3);
        QCOMPARE(entities->rows().last().second, FinancialEntityStore::unassignedID());
        entities->choose(home->id());
        QCOMPARE(root->scope().entityId(), std::optional<QUuid>(home->id()));
        QCOMPARE(entities->labelText(), QStringLiteral("Home"));
        QCOMPARE(entities->accessibleName(), L10n::a11y_entity_selected(QStringLiteral("Home"), 1));

        MacAccountScopePicker *accounts = root->accountPicker();
        // All accounts plus the one account of the chosen entity. The loose account is not offered
        // here.
        QCOMPARE(accounts->rows().size(), 2);
        QCOMPARE(accounts->text(), L10n::mac_all_accounts());
        accounts->choose(homeAccount.id());
        QCOMPARE(root->scope().accountId(), std::optional<QUuid>(homeAccount.id()));
        // The button names the account shown, however the scope came to it.
        QCOMPARE(accounts->text(), QStringLiteral("Home account"));
        // Setting the scope directly, past the picker, must change the button's text just as a
        // choice in its menu does.
        root->scope().setAccountId(std::nullopt);
        QCOMPARE(accounts->text(), L10n::mac_all_accounts());
        root->scope().setAccountId(homeAccount.id());
        QCOMPARE(accounts->text(), QStringLiteral("Home account"));
        // Only the entity is written; the root view's reconciliation drops the account.
        entities->choose(FinancialEntityStore::unassignedID());
        // The account chosen belongs to Home, so it can't stay in force for the unassigned choice:
        // the combination would match no rows.
        QVERIFY(!root->scope().accountId());
        QCOMPARE(accounts->text(), L10n::mac_all_accounts());
        QCOMPARE(entities->labelText(), L10n::entity_unassigned());
        QCOMPARE(entities->labelSymbol(), QStringLiteral("tray.full"));
        QCOMPARE(accounts->rows().size(), 2);
        QCOMPARE(accounts->rows().last().first, QStringLiteral("Loose account"));
        // A long name ends in an ellipsis; "&" is no shortcut mark.
        BankAccount longName = loose;
        // The copy keeps the loose account's id, so the upsert renames that account and does not
        // add another, and the id of the original still finds it.
        longName.setName(QStringLiteral("Zichtrekening & spaarrekening van de vereniging voor het hele jaar door"));
        QVERIFY(store.bankAccountStore().upsert(longName).ok());
        store.refreshAfterEntityChange();
        root->scope().setAccountId(loose.id());
        QCOMPARE(accounts->shownName(), longName.name());
        QVERIFY(accounts->text().endsWith(QChar(0x2026)));
        // A single ampersand in a button's text marks a shortcut letter and is not drawn. It is
        // doubled to show as one, while shownName() keeps the plain name.
        QVERIFY(accounts->text().startsWith(QStringLiteral("Zichtrekening && spaar")));
        // Measured in the button's own font. The few pixels on top of the maximum leave room for
        // the ellipsis and the doubled ampersand in the measured text.
        QVERIFY(accounts->fontMetrics().horizontalAdvance(accounts->text()) <= MacAccountScopePicker::maximumTextWidth + 10);

        // The period picker: forward is off on the current month.
        MacPeriodPicker *period = root->periodPicker();
        // Set from the clock, so the case holds on whatever day it runs.
        root->scope().setMonth(MacScope::startOfMonth(Clock::now()));
        QVERIFY(!period->nextButton()->isEnabled());
        period->previousButton()->click();
        QVERIFY(period->nextButton()->isEnabled());
        QCOMPARE(period->label()->text(), root->scope().monthLabel());
    }

    void shortcuts_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QVariant>("payload");
        // An invalid QVariant marks a command that carries nothing, and the payload check is then
        // skipped. For the others the type counts too: a string for an export, an int for a month
        // step.
        QTest::newRow("new transaction") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N) << "quickEntry" << QVariant();
        QTest::newRow("import") << QKeySequence(Qt::CTRL | Qt::Key_I) << "import" << QVariant();
        QTest::newRow("csv month") << QKeySequence(Qt::CTRL | Qt::Key_E) << "export" << QVariant(QStringLiteral("csv-month"));
        QTest::newRow("csv all") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E) << "export"
                                 << QVariant(QStringLiteral("csv-all"));
        QTest::newRow("pdf month") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P) << "export"
                                   << QVariant(QStringLiteral("pdf-month"));
        QTest::newRow("previous month") << QKeySequence(Qt::CTRL | Qt::Key_BracketLeft) << "step" << QVariant(-1);
        // Two key combinations for the same command, each with a row of its own, so that losing
        // one of them is noticed.
        QTest::newRow("previous month, page up") << QKeySequence(Qt::CTRL | Qt::Key_PageUp) << "step" << QVariant(-1);
        QTest::newRow("next month") << QKeySequence(Qt::CTRL | Qt::Key_BracketRight) << "step" << QVariant(1);
        QTest::newRow("next month, page down") << QKeySequence(Qt::CTRL | Qt::Key_PageDown) << "step" << QVariant(1);
    }
    void shortcuts()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, command);
        QFETCH(QVariant, payload);
        makeApp();
        MacMainWindow *window = open();
        window->show();
        // Key sequences reach a window's shortcuts only while it is active, hence the wait for
        // activation below.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        CommandCenter &center = CommandCenter::instance();
        // All four signals are watched at once, not just the expected one, so that a combination
        // which sets off a second command is caught.
        QSignalSpy quick(&center, &CommandCenter::quickEntryRequested);
        QSignalSpy import(&center, &CommandCenter::importRequested);
        QSignalSpy exports(&center, &CommandCenter::exportRequested);
        QSignalSpy steps(&center, &CommandCenter::stepMonthRequested);
        // The next month is offered only before the current month.
        if (payload == QVariant(1))
            window->rootView()->scope().stepMonth(-1);
        QTest::keySequence(window, keys);
        QSignalSpy *spy = command == QLatin1String("quickEntry") ? &quick
            : command == QLatin1String("import")                 ? &import
            : command == QLatin1String("export")                 ? &exports
                                                                 : &steps;
        // Exactly one signal in total; the next check says which one. Two actions sharing a
        // combination would make it ambiguous and give none.
        QCOMPARE(quick.count() + import.count() + exports.count() + steps.count(), 1);
        QCOMPARE(spy->count(), 1);
        // The request names the window the keys went to, which is how the other windows know to
        // leave it alone.
        QCOMPARE(spy->first().at(0).value<QWidget *>(), window);
        if (payload.isValid())
            QCOMPARE(spy->first().at(1), payload);
    }

    // Forward, the menu's command and its two shortcuts go as far as the toolbar's button:
    // to the current month. Back they always go.
    void nextMonthStopsAtTheCurrentMonth_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("toolbar") << "toolbar";
        QTest::newRow("menu") << "menu";
        QTest::newRow("Ctrl+]") << "brackets";
        QTest::newRow("Ctrl+Page Down") << "pageDown";
        QTest::newRow("command") << "command";
    }
    void nextMonthStopsAtTheCurrentMonth()
    {
        QFETCH(QString, way);
        // Fixed before the application is built, so the window opens on March 2026 and the current
        // month can't change during the case.
        Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(10, 0)));
        makeApp();
        MacMainWindow *window = open();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        MacScope &scope = window->rootView()->scope();
        const QDateTime current = MacScope::startOfMonth(Clock::now());
        QCOMPARE(scope.month(), current);
        auto *button = window->findChild<QToolButton *>(QStringLiteral("nextMonth"));
        auto *action = window->findChild<QAction *>(QStringLiteral("action.nextMonth"));
        QVERIFY(button && action);
        // One step forward by the way under test. The last way goes straight to the command
        // centre, past the disabled button and menu entry, so the limit must hold in the handling
        // of the command as well.
        const auto next = [&] {
            if (way == u"toolbar")
                button->click();
            else if (way == u"menu")
                action->trigger();
            else if (way == u"brackets")
                QTest::keySequence(window, QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
            else if (way == u"pageDown")
                QTest::keySequence(window, QKeySequence(Qt::CTRL | Qt::Key_PageDown));
            else
                CommandCenter::instance().stepMonth(window, 1);
        };
        QVERIFY(!button->isEnabled());
        QVERIFY(!action->isEnabled());
        // Two tries from the current month: neither may move it, nor may the first one make the
        // second possible.
        next();
        next();
        QCOMPARE(scope.month(), current);

        CommandCenter::instance().stepMonth(window, -1);
        // The first of March less 20 days is 9 February, whose month starts on 1 February, so this
        // is the month before without any counting of days.
        QCOMPARE(scope.month(), MacScope::startOfMonth(current.addDays(-20)));
        QVERIFY(button->isEnabled());
        QVERIFY(action->isEnabled());
        // From February one step is allowed and brings back March. The step after it has to stop
        // there, with the action disabled again.
        next();
        QCOMPARE(scope.month(), current);
        next();
        QCOMPARE(scope.month(), current);
        QVERIFY(!action->isEnabled());
    }

    // The Period menu's way home, by its shortcut wherever the focus is (a table, a text
    // field), and named where the month buttons step away.
    void thisMonthGoesHome_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("menu") << "menu";
        QTest::newRow("window") << "window";
        QTest::newRow("table") << "table";
        QTest::newRow("search field") << "search";
    }
    void thisMonthGoesHome()
    {
        QFETCH(QString, focus);
        // A day in the middle of December, so that going home is distinct from January or from the
        // end of a year.
        Clock::setFixed(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
        makeApp();
        MacMainWindow *window = open();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        MacScope &scope = window->rootView()->scope();
        const QDateTime current = MacScope::startOfMonth(Clock::now());
        auto *action = window->findChild<QAction *>(QStringLiteral("action.thisMonth"));
        QVERIFY(action);
        // The action is looked up by its object name, which does not depend on the language. Its
        // text and its place in the Period menu are checked separately.
        QCOMPARE(action->text(), L10n::mac_this_month_command());
        QVERIFY(window->findChild<QMenu *>(QStringLiteral("menu.period"))->actions().contains(action));
        const QKeySequence keys = action->shortcut();
        QVERIFY(!keys.isEmpty());
        // Tables and text fields use Ctrl+Home to go to their start, so they would take it before
        // the window saw it.
        QVERIFY(keys != QKeySequence(Qt::CTRL | Qt::Key_Home));
        // No standard editing or moving key of a table, list or text field (a new tab is
        // no widget's).
        for (int standard = QKeySequence::HelpContents; standard < 100; ++standard)
            QVERIFY(standard == QKeySequence::AddTab
                    || !QKeySequence::keyBindings(QKeySequence::StandardKey(standard)).contains(keys));
        // The native spelling, as the tooltips show it, so the buttons are checked against the
        // real shortcut and not a copy typed in here.
        const QString named = keys.toString(QKeySequence::NativeText);
        QVERIFY(window->findChild<QToolButton *>(QStringLiteral("previousMonth"))->toolTip().contains(named));
        QVERIFY(window->findChild<QToolButton *>(QStringLiteral("nextMonth"))->toolTip().contains(named));

        // Many years away, so stepping month by month could not pass for going home.
        scope.setMonth(QDateTime(QDate(2011, 5, 1), QTime(0, 0)));
        QVERIFY(scope.month() != current);
        if (focus == u"menu") {
            action->trigger();
        } else {
            if (focus == u"table") {
                auto *table = window->findChild<MacTransactionTable *>();
                QVERIFY(table);
                table->setFocus();
            } else if (focus == u"search") {
                auto *field = window->findChild<QLineEdit *>(QStringLiteral("journalSearch"));
                QVERIFY(field);
                field->setFocus();
            }
            // Sent to the widget with the focus where there is one, so that a table or text field
            // gets its chance to swallow the keys before the shortcut acts.
            QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : window, keys);
        }
        QCOMPARE(scope.month(), current);
        Clock::reset();
    }

    void menusHaveNoUndo()
    {
        makeApp();
        MacMainWindow *window = open();
        QStringList texts;
        for (QAction *action : window->findChildren<QAction *>())
            texts.append(action->objectName());
        QVERIFY(texts.contains(QStringLiteral("action.exportPdfAll")));
        // Exporting everything as PDF and erasing are reached through the menu alone; erasing in
        // particular must not be a key press away.
        QVERIFY(window->findChild<QAction *>(QStringLiteral("action.exportPdfAll"))->shortcuts().isEmpty());
        QVERIFY(window->findChild<QAction *>(QStringLiteral("action.erase"))->shortcuts().isEmpty());
        QCOMPARE(window->findChild<QAction *>(QStringLiteral("action.newWindow"))->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_N));
        QCOMPARE(window->findChild<QAction *>(QStringLiteral("action.settings"))->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_Comma));
        // Goes through all actions under the window, not just those of the menus, as a shortcut
        // acts wherever its action hangs.
        for (QAction *action : window->findChildren<QAction *>())
            QVERIFY2(action->shortcut() != QKeySequence::Undo && action->shortcut() != QKeySequence::Redo,
                     qPrintable(action->objectName()));
    }

    void onlyTheAddressedWindowActs()
    {
        makeApp();
        MacRootView *first = rootOf(open());
        MacRootView *second = rootOf(open());
        // Each window has a scope of its own, so both months are noted before either is moved.
        const QDateTime firstMonth = first->scope().month();
        const QDateTime secondMonth = second->scope().month();
        CommandCenter &center = CommandCenter::instance();

        center.stepMonth(first->window(), -1);
        QCOMPARE(first->scope().month(), MacScope::startOfMonth(firstMonth.addMonths(-1)));
        QCOMPARE(second->scope().month(), secondMonth);

        // No window named: the one that was active last.
        center.setLastActiveWindow(second->window());
        center.requestSection(nullptr, QStringLiteral("netWorth"));
        QCOMPARE(second->section(), MacSection::netWorth);
        QCOMPARE(first->section(), MacSection::journal);
        // The second window moves while the first keeps the one step it made above: a request
        // without a window goes to one window, not to all.
        center.stepMonth(nullptr, -1);
        QCOMPARE(second->scope().month(), MacScope::startOfMonth(secondMonth.addMonths(-1)));
        QCOMPARE(first->scope().month(), MacScope::startOfMonth(firstMonth.addMonths(-1)));

        // Objects of the wrong type are ignored.
        center.stepMonth(second->window(), QStringLiteral("1"));
        // A section is asked for by its raw name. Its number is of the wrong type, and a name in
        // the wrong case on the next line matches none, so both leave the section alone.
        center.requestSection(second->window(), QVariant::fromValue(int(MacSection::fire)));
        center.requestSection(second->window(), QStringLiteral("NetWorth"));
        QCOMPARE(second->scope().month(), MacScope::startOfMonth(secondMonth.addMonths(-1)));
        QCOMPARE(second->section(), MacSection::netWorth);
    }

    // Ctrl+N's window is seen: the saved frame is the first window's, a second one is
    // cascaded from it.
    void aSecondWindowIsCascaded()
    {
        const QRect saved(10, 20, 1150, 720);
        // Stored before the application starts, because the first window reads its frame when it
        // is made.
        m_settings->setString(QLatin1String(MacWindowFrame::frameKey), MacWindowFrame::toText(saved));
        makeApp();
        MacMainWindow *first = open();
        QCOMPARE(first->geometry(), saved);
        QAction *newWindow = first->findChild<QAction *>(QStringLiteral("action.newWindow"));
        QVERIFY(newWindow);
        // Goes through the real menu action, so the application makes the window and this case has
        // to find it.
        newWindow->trigger();
        MacMainWindow *second = nullptr;
        // The new window is the visible main window that isn't the first one. The cast skips menus
        // and other top-level widgets.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<MacMainWindow *>(top); window && window != first && window->isVisible())
                second = window;
        QVERIFY(second);
        // Handed to cleanup(), which deletes only the windows in this list.
        m_windows.append(second);
        QVERIFY(second->geometry() != first->geometry());
        // The offset of the top left corners must be at least one cascade step both ways, or the
        // second window would hide the first one's edge or title bar.
        const QPoint offset = second->geometry().topLeft() - first->geometry().topLeft();
        QVERIFY2(offset.x() >= MacWindowFrame::defaultCascadeStep && offset.y() >= MacWindowFrame::defaultCascadeStep,
                 qPrintable(MacWindowFrame::toText(second->geometry())));
        // The first window's frame stays the one to restore.
        QCOMPARE(m_settings->string(QLatin1String(MacWindowFrame::frameKey)),
                 std::optional<QString>(MacWindowFrame::toText(saved)));
    }

    // The first environment made through the entities section is the default and the one
    // both windows show at once; a later one changes neither.
    void theFirstEnvironmentIsTheOneInUse()
    {
        makeApp();
        MacRootView *root = rootOf(open());
        // A second window, open from the start, has to pick up the first environment without being
        // touched.
        MacRootView *other = rootOf(open());
        FinancialEntityStore &entities = root->store()->financialEntityStore();
        root->setSection(MacSection::entities);
        auto *section = qobject_cast<MacEntitiesView *>(root->sectionView());
        QVERIFY(section);
        // Goes through the wizard's own field and buttons rather than the store, since choosing
        // the first environment is part of what happens around saving.
        const auto addThroughTheWizard = [&](const QString &name) {
            section->addButton()->click();
            MacEntityWizard *wizard = root->window()->findChild<MacEntityWizard *>();
            QVERIFY(wizard);
            wizard->nameField()->setText(name);
            wizard->saveButton()->click();
            // The wizard goes away a little after saving. Waiting for that keeps the next call
            // from finding the old one again.
            QTRY_VERIFY(!root->window()->findChild<MacEntityWizard *>());
        };
        addThroughTheWizard(QStringLiteral("Thuis"));
        QCOMPARE(entities.allEntities().size(), 1);
        const QUuid first = entities.allEntities().first()->id();
        // Saving the first entity sets three things: the ledger's default, and the scope of each
        // of the two windows.
        QCOMPARE(entities.defaultEntityId(), std::optional<QUuid>(first));
        QCOMPARE(root->scope().entityId(), std::optional<QUuid>(first));
        QVERIFY(root->entityPicker()->isVisibleTo(root->window()));
        QCOMPARE(root->entityPicker()->text(), QStringLiteral("Thuis"));
        QCOMPARE(other->scope().entityId(), std::optional<QUuid>(first));
        QCOMPARE(other->entityPicker()->text(), QStringLiteral("Thuis"));

        // A second entity is stored but takes over neither the default nor the scope, so the user
        // isn't moved elsewhere by adding one.
        addThroughTheWizard(QStringLiteral("Zaak"));
        QCOMPARE(entities.allEntities().size(), 2);
        QCOMPARE(entities.defaultEntityId(), std::optional<QUuid>(first));
        QCOMPARE(root->scope().entityId(), std::optional<QUuid>(first));
        QCOMPARE(root->entityPicker()->text(), QStringLiteral("Thuis"));
    }

    void aSaveInOneWindowShowsInTheOther()
    {
        makeApp();
        MacRootView *first = rootOf(open());
        MacRootView *second = rootOf(open());
        // The legacy mode holds as long as the ledger has no entity. Asking the second window here
        // also makes it look at the ledger before the change.
        QVERIFY(second->store()->financialEntityStore().isLegacyMode());
        auto home = makeEntity(QStringLiteral("Home"), EntityKind::household);
        QVERIFY(first->store()->financialEntityStore().create(home).ok());
        // Called on the first window's store alone. The second window has its own view of the
        // ledger and must hear of the change from this.
        first->store()->invalidateCaches();
        QVERIFY(!second->store()->financialEntityStore().isLegacyMode());
        QVERIFY(second->entityPicker()->isVisibleTo(second->window()));
    }

    // Opening a window records today's net-worth snapshot from the items kept so far.
    void startUpRecordsTodaysNetWorth()
    {
        Clock::setFixed(QDateTime(QDate(2025, 6, 14), QTime(10, 0)));
        makeApp();
        MacRootView *first = rootOf(open());
        ModelContext &context = first->store()->modelContext();
        // -1 stands for a failed read, so an error can't pass for an empty table. The first window
        // opened with no items and therefore recorded nothing.
        QCOMPARE(context.fetchCount<NetWorthSnapshotEntity>().valueOr(-1), qint64(0));
        context.insert(std::make_shared<NetWorthItemEntity>(QStringLiteral("Savings"), NetWorthCategory::savingsAccount,
                                                            Decimal(1500), std::nullopt));
        QVERIFY(context.save().ok());

        // The start-up pass of a second window is what records the snapshot, now that there is an
        // item to add up.
        rootOf(open());
        const auto snapshots = context.fetch<NetWorthSnapshotEntity>().valueOr({});
        QCOMPARE(snapshots.size(), 1);
        // Turned into local time before the date is taken: a moment stored in another zone could
        // fall on the day before or after.
        QCOMPARE(snapshots.first()->day().toLocalTime().date(), QDate(2025, 6, 14));
        QCOMPARE(snapshots.first()->assets(), Decimal(1500));
    }

    // A ledger whose rows all lie in the past opens on the month of its newest row, however
    // its rows and entities stand.
    void startUpShowsTheNewestMonthOfPastRows_data()
    {
        // The four combinations matter because a default entity narrows the rows a window counts,
        // and rows without an account belong to none of them.
        QTest::addColumn<bool>("onAccount");
        QTest::addColumn<bool>("withEntity");
        QTest::newRow("rows without account, no entity") << false << false;
        QTest::newRow("rows on an account, no entity yet") << true << false;
        QTest::newRow("rows without account, a default entity") << false << true;
        QTest::newRow("rows on an account of the default entity") << true << true;
    }
    void startUpShowsTheNewestMonthOfPastRows()
    {
        QFETCH(bool, onAccount);
        QFETCH(bool, withEntity);
        Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        makeApp();
        // This window starts on the empty ledger and only lends its store. The month is judged on
        // the window opened after the import.
        MacRootView *first = rootOf(open());
        TransactionStore &store = *first->store();
        std::optional<QUuid> entity;
        if (withEntity) {
            auto made = makeEntity(QStringLiteral("Gezin"), EntityKind::personal);
            QVERIFY(store.financialEntityStore().create(made).ok());
            // Creating an entity through the store does not by itself go through the wizard's
            // path, so the default is named here.
            store.financialEntityStore().setDefaultEntityId(made->id());
            entity = made->id();
        }
        std::optional<QUuid> account;
        // The account gets the entity only where there is one; otherwise it is a loose account in
        // a ledger without entities.
        if (onAccount) {
            BankAccount made(QStringLiteral("Zicht"), BankSource::kbc, std::nullopt, std::nullopt, AccountType::current,
                             QStringLiteral("building.columns"), QStringLiteral("blue"), false, Decimal(0),
                             std::nullopt, entity);
            QVERIFY(store.bankAccountStore().upsert(made).ok());
            account = made.id();
        }
        // 26 rows, one a day from 1 May 2011.
        QList<Transaction> rows;
        // Each row has its own day, name and amount, so none can pass for a duplicate and all 26
        // are inserted.
        for (int day = 1; day <= 26; ++day)
            rows.append(Transaction(QUuid::createUuid(), QDate(2011, 5, day).startOfDay(),
                                    QStringLiteral("Bakker %1").arg(day), Decimal(-day), QStringLiteral("EUR"),
                                    std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                                    BankSource::kbc, Clock::now()));
        ImportResult statement;
        statement.transactions = rows;
        QCOMPARE(store.commitImport(statement, account, false).inserted, qint64(26));

        MacRootView *second = rootOf(open());
        QCOMPARE(second->store()->transactionCount(), qint64(26));
        // The clock says December 2026, but the newest row is of 26 May 2011, so the window opens
        // on May 2011 and not on an empty month.
        QCOMPARE(second->scope().month(), QDate(2011, 5, 1).startOfDay());
    }

    // A row selected under one scope is dropped when the scope the lists show changes, so
    // that neither the inspector nor the bulk bar acts on a row out of view.
    void aSelectionOutOfViewIsDropped_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("away");  // the section the change is made in
        QTest::addColumn<QString>("back");  // the list opened afterwards
        // Tells whether the selection survives. The last row changes nothing in the scope and
        // guards against a selection that is lost just by changing sections.
        QTest::addColumn<bool>("kept");
        QTest::newRow("entity, then the journal") << "entity" << "transactions" << "journal" << false;
        QTest::newRow("entity in another section") << "entity" << "budgets" << "transactions" << false;
        QTest::newRow("month in another section") << "month" << "budgets" << "journal" << false;
        QTest::newRow("account in the list itself") << "account" << "transactions" << "transactions" << false;
        QTest::newRow("nothing: the row stays selected") << "none" << "budgets" << "journal" << true;
    }
    void aSelectionOutOfViewIsDropped()
    {
        QFETCH(QString, change);
        QFETCH(QString, away);
        QFETCH(QString, back);
        QFETCH(bool, kept);
        Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        makeApp();
        MacRootView *root = rootOf(open());
        TransactionStore &store = *root->store();
        auto home = makeEntity(QStringLiteral("Household"), EntityKind::household);
        auto studio = makeEntity(QStringLiteral("Delta Studio"), EntityKind::company);
        seed(store, {home, studio});
        // Stores an account for the given entity and hands back its id, which the scope and the
        // imports need.
        const auto account = [&](const char *name, const QUuid &entity) {
            const BankAccount made(QString::fromLatin1(name), BankSource::kbc, std::nullopt, std::nullopt,
                                   AccountType::current, QStringLiteral("building.columns"), QStringLiteral("#3F77D8"),
                                   false, Decimal(0), std::nullopt, entity);
            // QVERIFY contains a plain return, which does not compile in a lambda that returns an
            // id. The inner lambda returns void and takes it.
            [&] { QVERIFY(store.bankAccountStore().upsert(made).ok()); }();
            return made.id();
        };
        const QUuid current = account("Current", home->id());
        const QUuid savings = account("Savings", home->id());
        const QUuid studioAccount = account("Studio", studio->id());
        // Puts one row of -20 on the given account through the same import path a statement takes.
        const auto import = [&](const QUuid &onto, const QString &text, int day) {
            ImportResult statement;
            statement.transactions.append(Transaction(QUuid::createUuid(), QDate(2026, 12, day).startOfDay(), text,
                                                      Decimal(-20), QStringLiteral("EUR"), text, std::nullopt,
                                                      std::nullopt, std::nullopt, std::nullopt, false, BankSource::kbc,
                                                      Clock::now()));
            QCOMPARE(store.commitImport(statement, onto, false).inserted, qint64(1));
        };
        import(current, QStringLiteral("Decathlon"), 14);
        import(studioAccount, QStringLiteral("Printer ink"), 10);
        store.refreshAfterEntityChange();
        // The entity is set before the month and the section, so the list below opens on the rows
        // of Home in December.
        root->scope().setEntityId(home->id());
        root->scope().setMonth(QDate(2026, 12, 1).startOfDay());
        root->setSection(MacSection::transactions);
        QCoreApplication::processEvents();

        // The id is taken from the stored row, looked up by its text, and not from the one handed
        // to the import.
        QUuid decathlon;
        for (const Transaction &row : store.transactions(home->id()))
            if (row.description() == u"Decathlon")
                decathlon = row.id();
        QVERIFY(!decathlon.isNull());
        root->selection().setIds({decathlon});
        // A selected row brings up the inspector, so its absence later says that the selection is
        // really gone.
        QVERIFY(root->isInspectorShown());

        // The section is left before the scope changes, so in those rows no list is on screen to
        // notice that the selected row went out of view.
        root->setSection(*fromRawValue<MacSection>(away));
        if (change == u"entity")
            root->scope().setEntityId(studio->id());
        else if (change == u"month")
            root->scope().stepMonth(-1);
        else if (change == u"account")
            root->scope().setAccountId(savings);
        // The events are run before the list opens again, so the selection must already be settled
        // by then.
        QCoreApplication::processEvents();
        root->setSection(*fromRawValue<MacSection>(back));
        QCoreApplication::processEvents();

        // The two lists are different classes with a table each. The cast relies on the section
        // that was just set.
        MacTransactionTable *table = back == u"journal"
            ? qobject_cast<MacJournalView *>(root->sectionView())->table()
            : qobject_cast<MacTransactionsView *>(root->sectionView())->table();
        QVERIFY(table);
        QCOMPARE(root->selection().ids().contains(decathlon), kept);
        // The selection, the bulk bar, the inspector's content and its visibility are checked
        // apart, since each could hold on to the old row by itself.
        QCOMPARE(table->bulkBar()->isVisibleTo(table), kept);
        auto *inspector = root->inspectorPane()->findChild<MacInspectorView *>();
        QVERIFY(inspector);
        QCOMPARE(inspector->selectedTransaction().has_value(), kept);
        QCOMPARE(root->isInspectorShown(), kept);
    }

    // A statement whose row has a name and a memo of 20 MB each: stored capped, and the
    // window, opened again on that ledger, shows the row and its notes in bounded text.
    // A ledger that already holds such a row (stored whole before the readers capped
    // texts) is shown the same way. The time each takes is bench_long_text_ui's.
    void textsOfAnyLengthAreShownInPart()
    {
        makeApp();
        {
            // The first window lives in this block only, so that its store and the long strings
            // are gone before the ledger is opened again.
            MacRootView *root = rootOf(open());
            TransactionStore &store = *root->store();
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("long.ofx"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The least a statement needs: a currency and one debit of 99.99 whose name and memo
            // are filled in below.
            file.write("OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n<STMTRS>\n<CURDEF>EUR\n<BANKTRANLIST>\n"
                       "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20240630\n<TRNAMT>-99.99\n<NAME>");
            file.write(QByteArray(20'000'000, 'n'));
            file.write("\n<MEMO>");
            file.write(QByteArray(20'000'000, 'm'));
            file.write("\n</STMTTRN>\n</BANKTRANLIST></STMTRS>\n</OFX>\n");
            // Closed before the import, so everything is written out when the reader opens the
            // file.
            file.close();
            auto read = store.importFile(path);
            // Reading 40 MB runs in the background and may take a while on a slow machine, hence a
            // limit well above the default.
            QTRY_VERIFY_WITH_TIMEOUT(read.isFinished(), 60000);
            QVERIFY(read.result().has_value());
            // Cut texts must not pass in silence: the import has to come with at least one
            // warning.
            QVERIFY(!read.result()->warnings.isEmpty());
            QCOMPARE(store.commitImport(*read.result(), std::nullopt, false).inserted, qint64(1));
            // A row as the readers never stored it: whole texts of 20 MB.
            Transaction whole(QUuid::createUuid(), QDateTime(QDate(2024, 6, 29), QTime(12, 0)),
                              QString(20'000'000, u'd'), Decimal(-42), QStringLiteral("EUR"),
                              QString(20'000'000, u'c'), QString(20'000'000, u'w'), std::nullopt, std::nullopt,
                              std::nullopt, false, BankSource::unknown, Clock::now());
            // Its texts set on the stored record itself, as an older version wrote them: a
            // record made from a value keeps the ledger's caps.
            auto stored = std::make_shared<TransactionEntity>(whole);
            stored->setTransactionDescription(whole.description());
            stored->setCounterparty(whole.counterparty());
            stored->setCommunication(whole.communication());
            store.modelContext().insert(stored);
            QVERIFY(store.modelContext().save().ok());
            // Closes the window by hand; its entry in the window list turns null. The next window
            // then starts on a ledger that already holds both rows.
            delete root->window();
        }
        MacRootView *root = rootOf(open());
        TransactionStore &store = *root->store();
        root->setSection(MacSection::transactions);
        QCOMPARE(store.transactionCount(), qint64(2));
        for (const Transaction &row : store.transactions()) {
            // -9999 with two decimals is -99.99, the imported row. The other one has -42, so the
            // amount tells them apart without comparing their huge texts.
            const bool imported = row.amount() == Decimal::fromParts(-9999, -2);
            if (imported) {
                QCOMPARE(row.description().size(), StatementRowChecks::descriptionLimit);
                QCOMPARE(row.communication()->size(), StatementRowChecks::communicationLimit);
            }
            root->selection().setIds({row.id()});
            // The inspector is made once there is something to show, so it is waited for before it
            // is fetched.
            QTRY_VERIFY(root->inspectorPane()->findChild<MacInspectorView *>());
            auto *inspector = root->inspectorPane()->findChild<MacInspectorView *>();
            QTRY_VERIFY(!inspector->showsPlaceholder());
            auto *merchant = inspector->content()->findChild<QLabel *>(QStringLiteral("inspectorMerchant"));
            // One character more than the limit leaves room for the ellipsis at the cut.
            QVERIFY(merchant->text().size() <= cellCharacters + 1);
            auto *notes = inspector->content()->findChild<QLabel *>(QStringLiteral("inspectorNotes"));
            // Both notes are longer than a paragraph may show, so the length is exact here: the
            // limit plus the ellipsis.
            QCOMPARE(notes->text().size(), paragraphCharacters + 1);
            QVERIFY(notes->text().endsWith(QChar(0x2026)));
            // The whole text a click away, put into the viewer a piece at a time.
            QVERIFY(inspector->wholeNotesButton());
            inspector->wholeNotesButton()->click();
            auto *viewer = inspector->findChild<MacTextViewer *>();
            QVERIFY(viewer);
            if (imported) {
                QTRY_VERIFY(viewer->isFilled());
                // The viewer's text can hold line breaks between its pieces, so they are taken out
                // before counting. What is left is the whole stored memo.
                QCOMPARE(viewer->view()->toPlainText().remove(u'\n').size(), StatementRowChecks::communicationLimit);
            } else {
                // A text of 20 MB must still be coming in right after the click: filling it in one
                // go would hold up the window.
                QVERIFY(!viewer->isFilled());
                // The bound after one pass: its pieces, one break for each of them, and the final
                // paragraph mark that QTextDocument counts even in an empty document.
                QVERIFY(viewer->view()->document()->characterCount()
                        <= MacTextViewer::piece * MacTextViewer::piecesPerPass + MacTextViewer::piecesPerPass + 1);
            }
            viewer->reject();
            // Deleted at once, so that findChild() in the next round finds the new viewer and not
            // this one.
            delete viewer;
        }
        // The table draws a cell's start, and a tooltip's.
        auto *table = root->findChild<MacTransactionTable *>();
        QVERIFY(table);
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QModelIndex cell = table->model()->index(row, TransactionTableModel::counterpartyColumn);
            QVERIFY(cell.data().toString().size() <= cellCharacters + 1);
            QVERIFY(cell.data(Qt::ToolTipRole).toString().size() <= tooltipCharacters + 1);
        }
    }

    void sheetsOpenOverTheWindow()
    {
        makeApp();
        MacRootView *root = rootOf(open());
        CommandCenter::instance().requestImport(root->window());
        QVERIFY(root->openSheet());
        QCOMPARE(root->openSheet()->windowTitle(), L10n::mac_import_statement());
        QCOMPARE(root->openSheet()->windowModality(), Qt::WindowModal);
        // The first sheet is closed before the next is asked for, so that openSheet() can only
        // mean the new one.
        root->openSheet()->accept();
        CommandCenter::instance().requestErase(root->window());
        QVERIFY(qobject_cast<MacEraseDataSheet *>(root->openSheet()));
        QCOMPARE(root->openSheet()->windowModality(), Qt::WindowModal);
    }

    // After a sheet closes, the window has the keyboard again: at the widget that had it,
    // so typing goes on there and the shortcuts (Ctrl+I) work at once.
    void keyboardReturnsAfterASheet_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("import") << "import";
        QTest::newRow("quick entry") << "quickEntry";
        QTest::newRow("erase") << "erase";
        QTest::newRow("category picker") << "picker";
    }
    void keyboardReturnsAfterASheet()
    {
        QFETCH(QString, sheet);
        makeApp();
        MacMainWindow *window = open();
        MacRootView *root = window->rootView();
        TransactionStore &store = *root->store();
        auto row = std::make_shared<TransactionEntity>();
        // The third day of the month on show, so the row is in the list and can be selected.
        row->setDate(root->scope().month().addDays(2));
        row->setAmount(Decimal(-20));
        row->setTransactionDescription(QStringLiteral("Colruyt Leuven"));
        row->setCounterparty(QStringLiteral("Colruyt"));
        row->setCategoryRawValue(QStringLiteral("groceries"));
        store.modelContext().insert(row);
        QVERIFY(store.modelContext().save().ok());
        store.invalidateCaches();
        root->setSection(MacSection::transactions);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *search = window->findChild<QLineEdit *>(QStringLiteral("transactionsSearch"));
        QVERIFY(search);
        search->setFocus();
        // The case is about the focus coming back to this field, so it must be there before a
        // sheet opens.
        QTRY_COMPARE(QApplication::focusWidget(), search);

        if (sheet == u"picker") {
            root->selection().setIds({row->id()});
            QTRY_VERIFY(root->inspectorPane()->findChild<MacInspectorView *>());
            auto *inspector = root->inspectorPane()->findChild<MacInspectorView *>();
            // Selecting the row brings up the inspector, which may move the focus, so it is put
            // back. click() on a button does not take the focus by itself.
            search->setFocus();
            inspector->categoryButton()->click();
            QVERIFY(inspector->categoryPicker());
        } else if (sheet == u"import") {
            CommandCenter::instance().requestImport(window);
        } else if (sheet == u"quickEntry") {
            CommandCenter::instance().requestQuickEntry(window);
        } else {
            CommandCenter::instance().requestErase(window);
        }
        QDialog *dialog = nullptr;
        // The four sheets come about in different ways, so the open one is found as the visible
        // dialog among the top-level widgets.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *shown = qobject_cast<QDialog *>(top); shown && shown->isVisible())
                dialog = shown;
        }
        QVERIFY(dialog);
        dialog->activateWindow();
        // The dialog must really have been active, or the window's return to the front below would
        // prove nothing.
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        dialog->reject();

        QTRY_COMPARE(QApplication::activeWindow(), window);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        // Typing shows that the field takes keys again, which is more than having the focus on
        // paper.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("col"));
        QCOMPARE(search->text(), QStringLiteral("col"));
        // Made after the sheet has closed, so the request that opened the import sheet in the
        // first row is not counted.
        QSignalSpy import(&CommandCenter::instance(), &CommandCenter::importRequested);
        QTest::keySequence(window, QKeySequence(Qt::CTRL | Qt::Key_I));
        QCOMPARE(import.count(), 1);
    }

    void exportWithoutRenderersWritesNothing()
    {
        // cleanup() leaves no renderer set, so this application starts without one.
        makeApp();
        MacRootView *root = rootOf(open());
        bool asked = false;
        MacExport::setChooser([&](QWidget *, const QString &, MacExportKind) {
            asked = true;
            return QString();
        });
        CommandCenter::instance().requestExport(root->window(), QStringLiteral("csv-month"));
        // Nobody is asked for a file that can't be filled. A sheet titled after the export appears
        // instead.
        QVERIFY(!asked);
        QVERIFY(root->openSheet());
        QCOMPARE(root->openSheet()->windowTitle(), L10n::mac_export_csv_month());
    }

    void exportWritesTheChosenFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("csv month") << "csv-month" << false;
        QTest::newRow("pdf all") << "pdf-all" << false;
        QTest::newRow("parent is a file") << "csv-all" << true;
    }
    void exportWritesTheChosenFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, blocked);
        makeApp();
        MacRootView *root = rootOf(open());
        // The ledger is empty, so the renderer is handed no rows, which is checked below as 0.
        auto renderer = std::make_shared<FakeRenderer>();
        MacExport::setRenderer(renderer);
        QTemporaryDir dir;
        QString proposed;
        QString target = dir.filePath(QStringLiteral("out"));
        if (blocked) {
            // A plain file where a folder is needed: a path below it can't be created on any
            // platform, so the write has to fail.
            QFile blocker(dir.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            target = blocker.fileName() + QStringLiteral("/out");
        }
        MacExport::setChooser([&](QWidget *, const QString &name, MacExportKind) {
            proposed = name;
            return target;
        });
        CommandCenter::instance().requestExport(root->window(), kind);
        QVERIFY(proposed.startsWith(QStringLiteral("Tillwise-")));
        // The proposed name carries the first word of the month's label exactly for the exports of
        // one month, and not for those of everything.
        QCOMPARE(proposed.contains(root->scope().monthLabel().section(QLatin1Char(' '), 0, 0)), kind.endsWith("-month"));
        // Written in the pool: done once the window's export state ends.
        QTRY_VERIFY(!CommandCenter::instance().isExporting(root->window()));
        // The chosen name has no extension, so the export adds the one that fits the kind.
        const QString written = target + (kind.startsWith(QLatin1String("csv")) ? QStringLiteral(".csv") : QStringLiteral(".pdf"));
        QCOMPARE(QFile::exists(written), !blocked);
        // Zero and not -1 in the blocked row as well: the rows are drawn first, and only the
        // writing fails.
        QCOMPARE(renderer->rows, 0);
        auto *alert = root->window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert"));
        // The two messages exclude each other: an error where the file could not be written, a
        // confirmation where it was.
        QCOMPARE(alert != nullptr, blocked);
        if (blocked)
            QVERIFY(alert->text().startsWith(L10n::mac_export_failed(QString()).left(10)));
        // A written file is named, and its folder is a click away.
        auto *done = root->window()->findChild<QMessageBox *>(QStringLiteral("exportDone"));
        QCOMPARE(done != nullptr, !blocked);
        if (blocked)
            return;
        QCOMPARE(done->text(), L10n::mac_export_done(QFileInfo(written).fileName()));
        QCOMPARE(done->informativeText(), QDir::toNativeSeparators(dir.path()));
        QUrl opened;
        // Catches the address instead of opening a file manager during the test; returning true
        // reports it as opened.
        AppLinks::setOpener([&opened](const QUrl &url) {
            opened = url;
            return true;
        });
        // The opener refers to a local variable and cleanup() does not reset it, so it is taken
        // away here even when a later check fails.
        const auto restore = qScopeGuard([] { AppLinks::setOpener({}); });
        done->findChild<QPushButton *>(QStringLiteral("openFolder"))->click();
        QCOMPARE(opened, QUrl::fromLocalFile(dir.path()));
    }

    // The file is asked for first, so a cancelled export draws nothing; then the rows are
    // drawn and written in the pool while the window goes on, its export commands and the
    // data section's buttons waiting until the file is written.
    void exportAsksFirstThenDrawsInThePool_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("pdf month, cancelled") << "pdf-month" << true;
        QTest::newRow("csv all, cancelled") << "csv-all" << true;
        QTest::newRow("pdf all") << "pdf-all" << false;
        QTest::newRow("csv month") << "csv-month" << false;
    }
    void exportAsksFirstThenDrawsInThePool()
    {
        QFETCH(QString, kind);
        QFETCH(bool, cancel);
        makeApp();
        MacRootView *root = rootOf(open());
        QWidget *window = root->window();
        // The data section has export buttons of its own, so it is opened to check that they wait
        // together with the menu.
        root->setSection(MacSection::data);
        auto *data = qobject_cast<MacDataView *>(root->sectionView());
        QVERIFY(data);
        auto renderer = std::make_shared<HeldRenderer>();
        MacExport::setRenderer(renderer);
        // A failed check must not leave the pool's thread waiting.
        const auto unhold = qScopeGuard([&renderer] { renderer->release.release(8); });
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out"));
        int asked = 0;
        // -1 means that the chooser never ran. A 0 taken inside the chooser shows that it ran
        // before any drawing.
        int drawnBeforeAsked = -1;
        MacExport::setChooser([&](QWidget *, const QString &, MacExportKind) {
            ++asked;
            drawnBeforeAsked = renderer->calls.loadAcquire();
            return cancel ? QString() : target;
        });
        CommandCenter &center = CommandCenter::instance();
        center.requestExport(window, kind);
        QCOMPARE(asked, 1);
        // Nothing is drawn before the file is known.
        QCOMPARE(drawnBeforeAsked, 0);
        const QList<QAction *> commands = {window->findChild<QAction *>(QStringLiteral("action.exportCsvMonth")),
                                           window->findChild<QAction *>(QStringLiteral("action.exportCsvAll")),
                                           window->findChild<QAction *>(QStringLiteral("action.exportPdfMonth")),
                                           window->findChild<QAction *>(QStringLiteral("action.exportPdfAll"))};
        // True while the section, the command centre, the menu's actions and the section's buttons
        // all say that an export is running.
        const auto waiting = [&] {
            bool all = data->isExporting() && center.isExporting(window);
            for (QAction *action : commands)
                all = all && !action->isEnabled();
            for (QAbstractButton *button : data->exportButtons())
                all = all && !button->isEnabled();
            return all;
        };
        if (cancel) {
            // A short wait gives a draw started by mistake the time to show up in the counter.
            QTest::qWait(20);
            QCOMPARE(renderer->calls.loadAcquire(), 0);
            QVERIFY(!center.isExporting(window));
            QVERIFY(commands.constFirst()->isEnabled());
            return;
        }
        // Drawing (held here) runs away from the window's thread, and the window waits for it.
        QTRY_COMPARE(renderer->calls.loadAcquire(), 1);
        // The renderer noted the thread it was called on; if that were this one, drawing would
        // block the window.
        QVERIFY(renderer->thread.loadAcquire() != QThread::currentThread());
        QVERIFY(waiting());
        // A second request during an export is dropped before the chooser, so the count of
        // questions stays at 1.
        center.requestExport(window, QStringLiteral("csv-month"));
        QCOMPARE(asked, 1);
        // The draw is still held, so no file may stand under the final name yet, not even an empty
        // one.
        QVERIFY(!QFile::exists(MacExport::withSuffix(target, MacExport::parseRequest(kind)->kind)));
        // One permit for the one draw in progress. From here the file can be written and the
        // window's export can end.
        renderer->release.release();
        QTRY_VERIFY(!center.isExporting(window));
        QVERIFY(QFile::exists(MacExport::withSuffix(target, MacExport::parseRequest(kind)->kind)));
        QVERIFY(!data->isExporting());
        for (QAction *action : commands)
            QVERIFY(action->isEnabled());
        for (QAbstractButton *button : data->exportButtons())
            QVERIFY(button->isEnabled());
        // Still 1 after the end: the request made in between was dropped and not kept for later.
        QCOMPARE(renderer->calls.loadAcquire(), 1);
    }

    void containerFailure()
    {
        // A folder where the store file belongs: the ledger cannot be opened.
        QVERIFY(QDir().mkpath(ModelContainerFactory::storeFilePath()));
        makeApp();
        MacMainWindow *window = m_app->openWindow();
        m_windows.append(window);
        // A window is made all the same, with a failure view as its centre and no root view, so
        // callers must expect null here.
        QVERIFY(!window->rootView());
        auto *failure = qobject_cast<ContainerFailureView *>(window->centralWidget());
        QVERIFY(failure);
        QVERIFY(failure->minimumWidth() >= 520 && failure->minimumHeight() >= 320);
        QCOMPARE(failure->findChild<QLabel *>(QStringLiteral("failureTitle"))->text(), L10n::mac_container_failure_title());
        QCOMPARE(failure->findChild<QLabel *>(QStringLiteral("failureMessage"))->text(),
                 L10n::mac_container_failure_message());
        QVERIFY(!failure->findChild<QLabel *>(QStringLiteral("failureError"))->text().isEmpty());
        // The failure view offers no button, so nothing in it invites a user to repair or erase a
        // ledger that might still be readable.
        QVERIFY(failure->findChildren<QAbstractButton *>().isEmpty());
        QCOMPARE(m_crash->captures.size(), 1);
        // Reported once, with the phase it happened in, so that this failure can be told from
        // others.
        QCOMPARE(m_crash->captures.first().second,
                 (QHash<QString, QString>{{QStringLiteral("phase"), QStringLiteral("model_container_init")}}));
        QTest::qWait(20);
        // In a normal start the opening is reported from the event loop. The wait above gives it
        // the chance, and it must still be 0.
        QCOMPARE(m_analytics->opens, 0);
        // The menu still posts; nothing acts.
        CommandCenter::instance().requestImport(window);
    }

    // With its switch on, the settings sync pulls at start-up what another machine wrote
    // meanwhile; the settings window need not be opened. With it off, nothing is read.
    void settingsSyncPullsAtStartUp_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void settingsSyncPullsAtStartUp()
    {
        QFETCH(bool, on);
        const QString maxAlerts = QStringLiteral("spendingAlert.maxAlerts");
        {
            // Plays the other machine: it writes 7 to the shared store and is gone again before
            // the application starts.
            FileCloudKeyValueStore elsewhere;
            elsewhere.setObject(maxAlerts, qint64(7));
            QVERIFY(elsewhere.synchronize());
        }
        m_settings->setBool(QStringLiteral("icloud.settingsSyncEnabled"), on);
        // The local value differs from the shared one, so 7 or 3 at the end says whether anything
        // was read.
        m_settings->setInteger(maxAlerts, 3);
        makeApp();
        // The pull finishes some time after start-up, so the value is polled until it turns into
        // 7.
        if (on)
            QTRY_COMPARE(m_settings->integer(maxAlerts), 7);
        // With the sync off there is no event to wait for. The pause gives an unwanted pull time
        // to show before the value is compared with 3.
        QTest::qWait(on ? 0 : 200);
        QCOMPARE(m_settings->integer(maxAlerts), on ? 7 : 3);
        // The settings window has not been made yet, so the pull can't have come from opening it.
        QVERIFY(!m_app->settingsDialog());
        // The settings window uses that same sync.
        m_app->showSettings();
        QCOMPARE(m_app->services().settingsSync != nullptr, true);
        // Closed so that the dialog doesn't stay open over the cases that follow.
        m_app->settingsDialog()->close();
    }

    void dutchWindow()
    {
        // Set before the application is built, because menus and sidebar take their texts when
        // they are made.
        QLocale::setDefault(QLocale(QStringLiteral("nl_BE")));
        makeApp();
        MacMainWindow *window = open();
        QStringList menus;
        for (QAction *action : window->menuBar()->actions())
            menus.append(action->text());
        // The menu titles are written out in Dutch, so they do not depend on the lookup that is
        // being tested.
        QCOMPARE(menus, (QStringList{QStringLiteral("Bestand"), QStringLiteral("Bewerken"), QStringLiteral("Periode"),
                                     QStringLiteral("Help")}));
        MacRootView *root = window->rootView();
        QCOMPARE(root->sidebar()->list()->topLevelItem(0)->text(0), L10n::mac_group_overview());
        // The comparison above would also hold if both sides were English. This one proves that
        // the lookup gives a translation.
        QVERIFY(L10n::mac_group_overview() != QStringLiteral("Overview"));
        // The home section in Dutch.
        QVERIFY(root->sectionView()->findChild<QLabel *>(QStringLiteral("monthOverviewHeading"))->text().startsWith(
            L10n::mac_month_overview() + QStringLiteral(" \u00B7 ")));
        // The same guard for the heading: it has to differ from the English text, or the check
        // before it would say nothing about Dutch.
        QVERIFY(L10n::mac_month_overview() != QStringLiteral("This Month"));
        QCOMPARE(root->periodPicker()->label()->text(), root->scope().monthLabel());
    }
};

// Supplies main() with the application object for the widgets. The moc output follows, as the
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestMacMainWindow)
#include "tst_MacMainWindow.moc"
