/*
 * Checks that names coming from outside are drawn without the Unicode controls that change reading
 * direction. initTestCase() builds one window and fills its store with an entity, an account, a
 * category and rows whose names start with such a control; the later tests share that window. Each
 * data row then brings up a section or a sheet, and unsafeTexts() collects the texts under it that
 * still hold a control. The two helpers of ViewText are also checked directly against expected
 * strings.
 */
#include "core/Clock.h"
#include "core/DisplaySafeText.h"
#include "core/SettingsStore.h"
#include "model/AccountType.h"
#include "model/AnyCategory.h"
#include "model/BankAccount.h"
#include "model/EntityKind.h"
#include "model/FinancialEntity.h"
#include "model/ModelContainerFactory.h"
#include "model/NetWorthCategory.h"
#include "model/NetWorthItemEntity.h"
#include "persistence/ModelContext.h"
#include "sections/entities/MacEntityWizard.h"
#include "sheets/MacCategoryPicker.h"
#include "sheets/MacEntityOnboardingSheet.h"
#include "shell/CommandCenter.h"
#include "shell/MacAccountScopePicker.h"
#include "shell/MacEntityPicker.h"
#include "shell/MacMainWindow.h"
#include "shell/MacRootView.h"
#include "shell/MacSection.h"
#include "shell/ShellServices.h"
#include "shell/TillwiseApp.h"
#include "stores/BankAccountStore.h"
#include "stores/CustomCategoryStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"
#include "widgets/ViewText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace {

// Names as they might come from a statement, a backup or a server, each with an override
// that would make it read backwards.
const QString merchant = QStringLiteral("\u202Etnahcrem Shop");
// The escape ends after 202E, so the name begins with a right-to-left override followed by
// "tnuocca Savings". Drawn as it stands, it would read "sgnivaS account".
const QString accountName = QStringLiteral("\u202Etnuocca Savings");
const QString categoryName = QStringLiteral("\u202Eyrogetac Club");
const QString entityName = QStringLiteral("\u202Eytitne Ltd");

bool holdsControls(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The first range holds the embeddings, the overrides and the mark that ends them, the
        // second the isolates and theirs. The plain direction marks U+200E and U+200F lie outside
        // both.
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            return true;
    }
    return false;
}

// Class name and, where there is one, object name, so that a failure message points to the widget
// that drew the text.
QString describe(const QObject *object)
{
    return QString::fromLatin1(object->metaObject()->className()) + u' '
        + (object->objectName().isEmpty() ? QString() : object->objectName() + u' ');
}

// Every text the window draws now under `root`: labels, buttons, drop-down items, menu
// items and the cells of lists and tables (edit fields hold what the user types, and are
// left out). Each one that still holds a direction control, with where it is.
QStringList unsafeTexts(const QWidget *root)
{
    QStringList found;
    auto check = [&found](const QObject *where, const QString &text) {
        if (holdsControls(text))
            found.append(describe(where) + u'"' + text + u'"');
    };
    // findChildren() searches the whole tree below root but leaves out root itself. Hidden widgets
    // are included, as nothing here asks for visibility.
    for (const QLabel *label : root->findChildren<QLabel *>())
        check(label, label->text());
    for (const QAbstractButton *button : root->findChildren<QAbstractButton *>())
        check(button, button->text());
    // Every item is read, not just the chosen one, so the list need not be opened.
    for (const QComboBox *box : root->findChildren<QComboBox *>())
        for (int i = 0; i < box->count(); ++i)
            check(box, box->itemText(i));
    for (const QMenu *menu : root->findChildren<QMenu *>())
        for (const QAction *action : menu->actions())
            check(menu, action->text());
    for (const QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
        const QAbstractItemModel *model = view->model();
        if (!model)
            continue;
        // At most 200 rows of a view are read, and of a tree just its top level, which bounds the
        // time spent on long lists.
        for (int row = 0; row < std::min(model->rowCount(), 200); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                check(view, model->index(row, column).data(Qt::DisplayRole).toString());
    }
    return found;
}

} // namespace

class TestViewText : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<TillwiseApp> m_app;
    // Becomes null by itself if the window is destroyed elsewhere, so the delete in
    // cleanupTestCase() cannot hit it twice.
    QPointer<MacMainWindow> m_window;
    // Borrowed from the window and valid as long as that lives.
    MacRootView *m_root = nullptr;
    // Kept from initTestCase() because the category picker is given its custom categories
    // directly.
    CustomCategory m_custom;

private Q_SLOTS:
    void initTestCase()
    {
        QDir(ModelContainerFactory::dataFolder()).removeRecursively();
        QDir().mkpath(ModelContainerFactory::dataFolder());
        m_settings = std::make_unique<SettingsStore>(
            QDir(ModelContainerFactory::dataFolder()).filePath(QStringLiteral("settings.json")));
        SettingsStore::setStandard(m_settings.get());
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        ShellServices services;
        // The hook is replaced by a function that does nothing, so it creates no client here.
        services.createBackendClient = [] {};
        m_app = std::make_unique<TillwiseApp>(*m_settings, QStringList{QStringLiteral("tillwise")}, services);
        m_window = m_app->openWindow();
        m_root = m_window->rootView();
        m_root->startUp();
        TransactionStore &store = *m_root->store();

        // An entity, its account, a custom category and a month of rows at a merchant, all
        // named from outside.
        const auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), entityName, EntityKind::personal,
                                                              QStringLiteral("BE"), QStringLiteral("EUR"),
                                                              QStringLiteral("person.fill"), QStringLiteral("blue"), 1);
        // The entity comes first because the account, the custom category and the net worth item
        // all carry its id.
        QVERIFY(store.financialEntityStore().create(entity).ok());
        const BankAccount account(accountName, BankSource::unknown, QStringLiteral("BE68539007547034"), std::nullopt,
                                  AccountType::current, QStringLiteral("building.columns"), QStringLiteral("#2196F3"),
                                  false, Decimal(1000), std::nullopt, entity->id());
        QVERIFY(store.bankAccountStore().upsert(account).ok());
        const StoreResult<CustomCategory> custom = store.customCategoryStore().create(
            categoryName, QStringLiteral("star"), QStringLiteral("#FF8800"), entity->id());
        QVERIFY(custom.ok());
        m_custom = custom.value();
        const QDateTime now = Clock::now();
        // Six days, from today to 30 days back in steps of 6, with amounts from -25 to -30. Each
        // day also gets a row in a built-in category, so both kinds of category appear beside the
        // same merchant.
        for (int i = 0; i < 6; ++i) {
            const QDateTime day = now.addDays(-i * 6);
            QVERIFY(store.addTransaction(Decimal(-25 - i), merchant, day,
                                         std::optional<AnyCategory>(AnyCategory::custom(m_custom)), std::nullopt,
                                         account.id(), std::nullopt));
            QVERIFY(store.addTransaction(Decimal(-12), merchant, day, TransactionCategory::groceries, std::nullopt,
                                         account.id(), std::nullopt));
        }
        QVERIFY(store.addTransaction(Decimal(2400), merchant, now.addDays(-2), TransactionCategory::salary,
                                     std::nullopt, account.id(), std::nullopt));
        auto item = std::make_shared<NetWorthItemEntity>(accountName, NetWorthCategory::savingsAccount, Decimal(500),
                                                         std::nullopt);
        item->setEntityId(entity->id());
        store.modelContext().insert(item);
        QVERIFY(store.modelContext().save().ok());
        // The net worth item was inserted through the model context rather than through a store
        // method, so cached results are dropped before the window is shown.
        store.invalidateCaches();
        m_root->scope().setEntityId(entity->id());
        m_window->resize(1280, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    }
    void cleanupTestCase()
    {
        // The window is deleted before the application object, and the settings go last, after the
        // shared pointer to them has been cleared.
        delete m_window.data();
        m_app.reset();
        SettingsStore::setStandard(nullptr);
        m_settings.reset();
    }

    void helpersDrawOutsideTextSafely_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("action");
        // Qt reads a single "&" in an action's text as the mark of a shortcut letter, so the
        // action form doubles it while the item form leaves it alone.
        QTest::newRow("plain") << "Restaurants & Bars" << "Restaurants & Bars" << "Restaurants && Bars";
        QTest::newRow("override") << "\u202Eevilb-ledom" << "evilb-ledom" << "evilb-ledom";
        // The two isolate controls vanish and the line break becomes a space: "A", "b", a space
        // and "c" remain.
        QTest::newRow("isolate and break") << "A\u2067b\u2069\nc" << "Ab c" << "Ab c";
        // A text of 5000 characters is cut to cellCharacters and gets an ellipsis (U+2026) after
        // them, in both forms.
        QTest::newRow("long") << QString(5000, u'x') << QString(cellCharacters, u'x') + QChar(0x2026)
                              << QString(cellCharacters, u'x') + QChar(0x2026);
    }
    void helpersDrawOutsideTextSafely()
    {
        QFETCH(QString, name);
        QFETCH(QString, item);
        QFETCH(QString, action);
        QCOMPARE(ViewText::itemText(name), item);
        QCOMPARE(ViewText::actionText(name), action);
    }

    // Each section, the toolbar's pickers and the category picker, with an account, a
    // merchant, a custom category and an entity named from outside.
    void everyWidgetDrawsOutsideTextSafely_data()
    {
        QTest::addColumn<int>("section");
        for (MacSection section : allCases<MacSection>())
            QTest::newRow(qPrintable(rawValue(section))) << int(section);
        // Negative numbers stand for the sheets, which have no MacSection value; the branches of
        // the test tell them apart.
        QTest::newRow("category picker") << -1;
        QTest::newRow("quick entry") << -2;
        QTest::newRow("entity wizard") << -3;
        QTest::newRow("entity onboarding") << -4;
    }
    void everyWidgetDrawsOutsideTextSafely()
    {
        QFETCH(int, section);
        QWidget *scanned = m_window;
        // Owns a sheet that the test builds itself. It stays empty for sections and for quick
        // entry, where the window is scanned instead.
        std::unique_ptr<QWidget> sheet;
        if (section >= 0) {
            m_root->setSection(MacSection(section));
            QTest::qWait(400);  // the section's computations land
        } else if (section == -1) {
            sheet = std::make_unique<MacCategoryPicker>(QList<CustomCategory>{m_custom}, std::nullopt);
        } else if (section == -2) {
            CommandCenter::instance().requestQuickEntry(m_window);
            // Without an open sheet the scan would look at the window alone and pass without
            // having tested quick entry.
            QVERIFY(m_root->openSheet());
        } else if (section == -3) {
            // Moving the account away from its environment names both.
            sheet = std::make_unique<MacEntityWizard>(*m_root->store(), nullptr);
        } else {
            sheet = std::make_unique<MacEntityOnboardingSheet>(*m_root->store(), m_root->scope());
        }
        if (sheet)
            scanned = sheet.get();
        const QStringList found = unsafeTexts(scanned);
        // Closed before the check, because a failing QVERIFY2 returns at once and would leave the
        // sheet open over the shared window for the next data row.
        if (QDialog *open = m_root->openSheet())
            open->reject();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestViewText)
#include "tst_ViewText.moc"
