/*
 * Tests the rules section over a real store with two entities, one of them the default. A test
 * first fills the store through RulesFixture, then calls open() with an entity, with none or with
 * the unassigned selection, and works the learned rules pane or the custom categories pane through
 * their widgets and methods. Deleting and adopting pass through a question box, which answer()
 * settles, and afterwards pane and store are compared with what should be left. A rule or category
 * without an entity id belongs to no entity; the tests call such a rule global.
 */
#include "categorization/LearnedRulesService.h"
#include "categorization/SmartCategorizationService.h"
#include "core/Color.h"
#include "localization/L10n.h"
#include "scope/MacScope.h"
#include "sections/rules/CustomCategoriesPane.h"
#include "sections/rules/LearnedRulesPane.h"
#include "sections/rules/MacRulesView.h"
#include "sections/rules/PaneHeader.h"
#include "sections/rules/PaneRowDelegate.h"
#include "stores/CustomCategoryStore.h"
#include "widgets/AppTheme.h"

#include "../support/TransactionStoreTesting.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

namespace {

// A store with two entities (Household the default, Company the other), a scope, and
// the real rules section over them.
struct RulesFixture
{
    // Members are destroyed in reverse order, so the view goes first, then the scope, then the
    // ledger. View and scope are built on what stands above them, so this order must stay.
    TransactionStoreFixture ledger;
    QUuid household;
    QUuid company;
    std::unique_ptr<MacScope> scope;
    std::unique_ptr<MacRulesView> view;

    RulesFixture()
    {
        household = ledger.addEntity(u"Household"_qs, true);
        company = ledger.addEntity(u"Company"_qs);
        scope = std::make_unique<MacScope>(QDateTime::currentDateTime(), ledger.settings(), QStringList());
    }
    // The service of the fixture's own store, the store the view is built over, so a rule learned
    // here is one the pane can load.
    LearnedRulesService &rules() { return ledger.store->categorizationService().learnedRulesService(); }
    // Records a rule for the key, global when no entity is given, and then looks the key up `uses`
    // times to raise its count. flushUsage() comes last so that the counts are written before a
    // pane reads them.
    void learn(const QString &key, TransactionCategory category, std::optional<QUuid> entity, int uses = 0)
    {
        rules().recordCorrection(key, category, std::nullopt, entity);
        for (int i = 0; i < uses; ++i)
            rules().categorize(key, entity);
        rules().flushUsage();
    }
    // The scope is set before the view is built, so the panes start with the right entity. Rules
    // learned before this call are there at the first load. A second call would replace the view
    // and make earlier references to its panes invalid.
    void open(std::optional<QUuid> entity)
    {
        scope->setEntityId(entity);
        view = std::make_unique<MacRulesView>(*ledger.store, *scope, MacModelUpdateSection::Account{});
        view->resize(1000, 700);
    }
    // Only valid after open(), since the view is null until then; the same goes for custom().
    LearnedRulesPane &pane() { return *view->rulesPane(); }
    CustomCategoriesPane &custom() { return *view->customPane(); }
};

// Keeps the order of the rows, so comparing the result checks the sorting as well as the content.
QStringList keysOf(const QList<LearnedRuleRow> &rows)
{
    QStringList keys;
    for (const LearnedRuleRow &row : rows)
        keys.append(row.merchantKey);
    return keys;
}

// Chooses the action or cancel of the question open over `question`.
void answer(QMessageBox *question, bool action)
{
    // A failed check leaves only this function. The test is marked as failed but the caller goes
    // on, so later failures in the same test may stem from this one.
    QVERIFY(question);
    auto *button = question->findChild<QPushButton *>(action ? u"questionAction"_qs : u"questionCancel"_qs);
    QVERIFY(button);
    button->click();
    // Lets work queued by the click run before the caller looks at the result.
    QCoreApplication::processEvents();
}

} // namespace

// The rules section: the learned rules and the custom categories over a two-entity ledger.
class TestMacRulesView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set again before each test, because deleteMessageNamesOther changes the default locale for
    // the whole process.
    void init() { QLocale::setDefault(QLocale(u"en"_qs)); }

    void splitsModelAboveTheTwoPanes()
    {
        RulesFixture f;
        f.open(f.household);
        auto *vertical = f.view->findChild<QSplitter *>(u"rulesVerticalSplit"_qs);
        QVERIFY(vertical);
        QCOMPARE(vertical->orientation(), Qt::Vertical);
        // The outer splitter has the model section on top and, as its second widget, an inner
        // splitter that holds the two panes side by side.
        QCOMPARE(vertical->widget(0), f.view->modelSection());
        QCOMPARE(f.view->modelSection()->minimumHeight(), 200);
        auto *horizontal = qobject_cast<QSplitter *>(vertical->widget(1));
        QVERIFY(horizontal);
        QCOMPARE(horizontal->minimumHeight(), 280);
        QCOMPARE(horizontal->widget(0), &f.pane());
        QCOMPARE(horizontal->widget(1), &f.custom());
        QCOMPARE(f.pane().minimumWidth(), 340);
        QCOMPARE(f.custom().minimumWidth(), 320);
    }

    void emptyStateHasNoFiltersNorBanner()
    {
        RulesFixture f;
        f.open(f.household);
        QVERIFY(f.pane().rules().isEmpty());
        QCOMPARE(f.pane().findChild<PaneHeader *>()->subtitle(), L10n::rules_count(0));
        // With no rules there is nothing to filter, so the filter row is hidden and the stack
        // shows its page for the empty case.
        QVERIFY(f.pane().findChild<QWidget *>(u"rulesFilterRow"_qs)->isHidden());
        QVERIFY(!f.pane().isBannerShown());
        auto *content = f.pane().findChild<QStackedWidget *>();
        QCOMPARE(content->currentWidget()->objectName(), u"unavailable"_qs);
    }

    void filtersAndSearch_data()
    {
        QTest::addColumn<bool>("scopeCompany");  // else no entity
        // The numbers are cast to the pane's filter enums. For usage, 0 is all, 1 used and 2
        // unused; for scope, 0 is all, 1 owned by an entity and 2 global.
        QTest::addColumn<int>("usage");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");

        // Most used first; equal counts most recently used first.
        QTest::newRow("entity, all") << true << 0 << 0 << QString()
                                     << QStringList{u"big shop"_qs, u"bar"_qs, u"ga  s"_qs, u"delta"_qs};
        // From the uses given in the test, big shop has 3 and bar 1, while the other two have none
        // and drop out.
        QTest::newRow("entity, used") << true << 1 << 0 << QString() << QStringList{u"big shop"_qs, u"bar"_qs};
        QTest::newRow("entity, unused") << true << 2 << 0 << QString() << QStringList{u"ga  s"_qs, u"delta"_qs};
        QTest::newRow("entity, this entity") << true << 0 << 1 << QString() << QStringList{u"big shop"_qs, u"ga  s"_qs};
        QTest::newRow("entity, global") << true << 0 << 2 << QString() << QStringList{u"bar"_qs, u"delta"_qs};
        QTest::newRow("entity, unused global") << true << 2 << 2 << QString() << QStringList{u"delta"_qs};
        QTest::newRow("search, any case") << true << 0 << 0 << u"SHO"_qs << QStringList{u"big shop"_qs};
        QTest::newRow("search with used") << true << 1 << 0 << u"a"_qs << QStringList{u"bar"_qs};
        // The search text is not trimmed: two spaces are looked for as they stand, and only "ga
        // s" has two in a row. The single space of the next row is found in "big shop" as well.
        QTest::newRow("search of spaces") << true << 0 << 0 << u"  "_qs << QStringList{u"ga  s"_qs};
        QTest::newRow("search of one space") << true << 0 << 0 << u" "_qs << QStringList{u"big shop"_qs, u"ga  s"_qs};
        // The search looks at the rule's key only: big shop is in the groceries category and still
        // is not found.
        QTest::newRow("search of category name") << true << 0 << 0 << u"Groceries"_qs << QStringList{};
        // Without a selected entity the same filter means "has an owner", so rules of both
        // entities are listed and only the global ones are left out.
        QTest::newRow("no entity: every owner") << false << 0 << 1 << QString()
                                                << QStringList{u"other firm"_qs, u"big shop"_qs, u"ga  s"_qs};
        QTest::newRow("no entity, used") << false << 1 << 0 << QString()
                                         << QStringList{u"other firm"_qs, u"big shop"_qs, u"bar"_qs};
    }
    void filtersAndSearch()
    {
        QFETCH(bool, scopeCompany);
        QFETCH(int, usage);
        QFETCH(int, scope);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);

        RulesFixture f;
        // Learned first on purpose: delta and "ga  s" both have no uses, and the later one has to
        // come first in the list.
        f.learn(u"delta"_qs, TransactionCategory::transport, std::nullopt);
        f.learn(u"ga  s"_qs, TransactionCategory::transport, f.company);
        f.learn(u"bar"_qs, TransactionCategory::restaurants, std::nullopt, 1);
        f.learn(u"big shop"_qs, TransactionCategory::groceries, f.company, 3);
        // Belongs to Household, so it is not loaded while Company is selected, although it has the
        // most uses of all.
        f.learn(u"other firm"_qs, TransactionCategory::business, f.household, 5);
        f.open(scopeCompany ? std::optional(f.company) : std::nullopt);
        f.pane().setUsageFilter(LearnedRulesPane::UsageFilter(usage));
        f.pane().setScopeFilter(LearnedRulesPane::ScopeFilter(scope));
        // Goes through the search field and not through setSearch(), so the link between field and
        // filter is tested too.
        f.pane().findChild<QLineEdit *>(u"rulesSearch"_qs)->setText(search);

        QCOMPARE(keysOf(f.pane().filteredRules()), expected);
        auto *list = f.pane().findChild<QListView *>(u"rulesList"_qs);
        // The list must show the filtered rows, not merely be able to compute them.
        QCOMPARE(list->model()->rowCount(), expected.size());
        // The header counts what was loaded, not what is shown.
        QCOMPARE(f.pane().findChild<PaneHeader *>()->subtitle(), L10n::rules_count(scopeCompany ? 4 : 5));
        // The badge marks global rules only while an entity is selected.
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            // Bar and delta are the two rules learned without an entity.
            const bool global = index.data().toString() == u"bar"_qs || index.data().toString() == u"delta"_qs;
            // Empty unless the rule is global and Company is selected. Without a selected entity
            // no rule has a badge, not even a global one.
            QCOMPARE(index.data(PaneRowDelegate::BadgeRole).toString().isEmpty(), !(global && scopeCompany));
        }
    }

    void deletingOneKeepsTheOtherOwner_data()
    {
        QTest::addColumn<bool>("deleteGlobal");
        QTest::newRow("global") << true;
        QTest::newRow("entity") << false;
    }
    void deletingOneKeepsTheOtherOwner()
    {
        QFETCH(bool, deleteGlobal);
        RulesFixture f;
        // The same key is learned for two owners. Company's rule has 2 uses and the global one
        // none, so Company's is row 0 and the global one row 1.
        f.learn(u"shop"_qs, TransactionCategory::groceries, std::nullopt);
        f.learn(u"shop"_qs, TransactionCategory::shopping, f.company, 2);
        f.open(f.company);
        QCOMPARE(f.pane().rules().size(), 2);
        // The id has to include the owner in some way, since the key is equal; otherwise deleting
        // one could hit the other.
        QVERIFY(f.pane().rules().at(0).id() != f.pane().rules().at(1).id());
        const LearnedRuleRow doomed = f.pane().rules().at(deleteGlobal ? 1 : 0);
        QCOMPARE(doomed.entityId.has_value(), !deleteGlobal);

        // Through the row's trash button.
        auto *list = f.pane().findChild<QListView *>(u"rulesList"_qs);
        // The list has to be on screen and laid out before the position of a row can be used for a
        // click.
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        const QRect rect = list->visualRect(list->model()->index(deleteGlobal ? 1 : 0, 0));
        // The button is a place within the row worked out by the delegate, so the click goes to
        // the viewport at the centre of that rectangle.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, PaneRowDelegate::trashRect(rect).center());
        // The rule is only marked at this point; it is deleted once the question is answered.
        QCOMPARE(f.pane().pendingDelete(), std::optional(doomed));
        answer(f.pane().openQuestion(), true);

        QCOMPARE(f.pane().rules().size(), 1);
        // The rule left must be the one of the other owner, which a check of the count alone would
        // not show.
        QCOMPARE(f.pane().rules().first().entityId.has_value(), deleteGlobal);
        QVERIFY(!f.pane().pendingDelete());
        // The service is asked as well, since the pane could drop a row while the rule stays
        // stored.
        QCOMPARE(f.rules().getAllRules().size(), 1);
    }

    void cancellingADeleteKeepsTheRule()
    {
        RulesFixture f;
        f.learn(u"shop"_qs, TransactionCategory::groceries, f.household);
        f.open(f.household);
        f.pane().askToDelete(f.pane().rules().first());
        // Escape has to count as cancelling: the mark is cleared and the rule stays.
        QTest::keyClick(f.pane().openQuestion(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(!f.pane().pendingDelete());
        QCOMPARE(f.rules().getAllRules().size(), 1);
    }

    void deleteUnusedAlsoTakesHiddenRules()
    {
        RulesFixture f;
        f.learn(u"alpha"_qs, TransactionCategory::groceries, f.company);
        f.learn(u"beta"_qs, TransactionCategory::groceries, std::nullopt);
        f.learn(u"gamma"_qs, TransactionCategory::groceries, f.company, 2);
        f.learn(u"other entity"_qs, TransactionCategory::groceries, f.household);
        f.open(f.company);
        // Filter and search together leave only gamma in view, so the two unused rules, alpha and
        // beta, are hidden when the button is pressed.
        f.pane().setUsageFilter(LearnedRulesPane::UsageFilter::used);
        f.pane().setSearch(u"gam"_qs);
        auto *button = f.pane().findChild<QPushButton *>(u"rulesDeleteUnused"_qs);
        QVERIFY(!button->isHidden());
        // The count comes from the loaded rules, not from those in view: alpha and beta make 2.
        // The rule of Household is unused too but is not loaded, so it is not counted.
        QCOMPARE(button->text(), L10n::rules_delete_unused(2));
        button->click();
        QCOMPARE(f.pane().openQuestion()->text(), L10n::rules_delete_unused(2));
        answer(f.pane().openQuestion(), true);

        QCOMPARE(keysOf(f.pane().rules()), QStringList{u"gamma"_qs});
        // With no unused rules left the button has nothing to offer and goes.
        QVERIFY(button->isHidden());
        // The rule of the entity not selected was not loaded, so it stays.
        QCOMPARE(f.rules().getAllRules().size(), 2);
    }

    void adoptionBanner_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("shown");
        QTest::newRow("entity") << u"company"_qs << true;
        QTest::newRow("no entity") << u"none"_qs << false;
        QTest::newRow("unassigned") << u"unassigned"_qs << false;
        // An id that belongs to no entity, as when the selected entity has been removed in the
        // meantime.
        QTest::newRow("gone entity") << u"gone"_qs << false;
    }
    void adoptionBanner()
    {
        QFETCH(QString, selection);
        QFETCH(bool, shown);
        RulesFixture f;
        // Two global rules, shop and cafe, of which cafe also exists for Company, so adopting
        // meets one free key and one that is taken.
        f.learn(u"shop"_qs, TransactionCategory::groceries, std::nullopt);
        f.learn(u"cafe"_qs, TransactionCategory::restaurants, std::nullopt);
        f.learn(u"cafe"_qs, TransactionCategory::groceries, f.company);
        // Stays empty for "none", the one selection without a branch below.
        std::optional<QUuid> entity;
        if (selection == u"company")
            entity = f.company;
        else if (selection == u"unassigned")
            entity = FinancialEntityStore::unassignedID();
        else if (selection == u"gone")
            entity = QUuid::createUuid();
        f.open(entity);
        QCOMPARE(f.pane().isBannerShown(), shown);
        if (shown) {
            auto *button = f.pane().findChild<QPushButton *>(u"rulesAdoptButton"_qs);
            QCOMPARE(button->text(), L10n::rules_adopt_globals(u"Company"_qs));
            // Both global rules are counted, also the one that cannot be adopted because Company
            // has its own.
            QCOMPARE(f.pane().findChild<QLabel *>(u"rulesBannerText"_qs)->text(), L10n::rules_global_warning(2));
            button->click();
        } else {
            // There is no banner to press here, so the question is opened directly. Even when it
            // is confirmed, the two global rules must remain as they are.
            f.pane().askToAdoptGlobals();
        }
        answer(f.pane().openQuestion(), true);

        // Counts the rules without an owner. With Company selected only shop moves to it, so 1 is
        // left; in the other cases both stay.
        int global = 0;
        for (const LearnedRule &rule : f.rules().getAllRules())
            global += rule.entityId ? 0 : 1;
        // The entity's own "cafe" rule wins; the global one stays global.
        QCOMPARE(global, shown ? 1 : 2);
    }

    void reloadsOnEntityChangeAndNewRules()
    {
        RulesFixture f;
        f.learn(u"house rule"_qs, TransactionCategory::groceries, f.household);
        f.open(f.company);
        // The rule belongs to Household, so nothing is listed while Company is selected.
        QVERIFY(f.pane().rules().isEmpty());
        // The view stays the same object: the pane has to notice the change of scope and load
        // again by itself. The wait allows for a reload that comes a little later.
        f.scope->setEntityId(f.household);
        QTRY_COMPARE(keysOf(f.pane().rules()), QStringList{u"house rule"_qs});
        // Learned through the service, without touching the pane, which must pick up the new rule
        // all the same.
        f.learn(u"second"_qs, TransactionCategory::groceries, f.household);
        QTRY_COMPARE(f.pane().rules().size(), 2);
    }

    // --- Custom categories ---------------------------------------------------------

    void addingByName_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("useReturn");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("leftInField");
        // A name of white space alone adds nothing, and the text stays in the field as typed.
        QTest::newRow("spaces and tabs") << QStringList{u" \t  "_qs} << true << QStringList{} << u" \t  "_qs;
        QTest::newRow("spaces, button") << QStringList{u"   "_qs} << false << QStringList{} << u"   "_qs;
        QTest::newRow("trimmed") << QStringList{u"  Coffee\t"_qs} << false << QStringList{u"Coffee"_qs} << QString();
        QTest::newRow("by Return") << QStringList{u"Coffee"_qs} << true << QStringList{u"Coffee"_qs} << QString();
        // Equal names are allowed; each addition makes a category with an id of its own.
        QTest::newRow("duplicate") << QStringList{u"Coffee"_qs, u"Coffee"_qs} << false
                                   << QStringList{u"Coffee"_qs, u"Coffee"_qs} << QString();
    }
    void addingByName()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, useReturn);
        QFETCH(QStringList, stored);
        QFETCH(QString, leftInField);
        RulesFixture f;
        f.open(f.household);
        QLineEdit *field = f.custom().nameField();
        for (const QString &name : typed) {
            field->setText(name);
            // The button follows the trimmed name, so it is off for a name of blanks. A click on a
            // disabled button does nothing, which is what the row "spaces, button" relies on.
            QCOMPARE(f.custom().addButton()->isEnabled(), !CustomCategoriesPane::trimmedName(name).isEmpty());
            // Return does not depend on the state of the button, so the blank name has to be
            // refused on this way as well.
            if (useReturn)
                QTest::keyClick(field, Qt::Key_Return);
            else
                f.custom().addButton()->click();
        }
        // Empty after a successful addition, ready for the next name.
        QCOMPARE(field->text(), leftInField);
        QStringList names;
        // A set drops equal ids, so its size matches the number of categories only if they all
        // differ.
        QSet<QUuid> ids;
        for (const CustomCategory &category : f.custom().categories()) {
            names.append(category.name);
            ids.insert(category.id);
            // The user gives only a name, so each new category starts with the same icon and
            // colour.
            QCOMPARE(category.iconName, u"tag.fill"_qs);
            QCOMPARE(category.colorHex, u"#4078D9"_qs);
        }
        QCOMPARE(names, stored);
        QCOMPARE(ids.size(), stored.size());
    }

    void sortOrderCountsEveryEntity()
    {
        RulesFixture f;
        f.open(f.company);
        f.custom().nameField()->setText(u"First"_qs);
        f.custom().add();
        // The same view and field are used again under another entity; the new category must go to
        // the entity selected now.
        f.scope->setEntityId(f.household);
        f.custom().nameField()->setText(u"Second"_qs);
        f.custom().add();
        f.scope->setEntityId(std::nullopt);
        f.custom().nameField()->setText(u"Third"_qs);
        f.custom().add();
        QList<qint64> orders;
        QList<std::optional<QUuid>> owners;
        // Read from the store and not from the pane, because the pane lists only what fits the
        // selection.
        for (const CustomCategory &category : f.ledger.store->customCategoryStore().categories()) {
            orders.append(category.sortOrder);
            owners.append(category.entityId);
        }
        // The numbering runs on across owners: 0 for Company, 1 for Household, 2 for none. If each
        // entity were counted by itself, all three would be 0.
        QCOMPARE(orders, (QList<qint64>{0, 1, 2}));
        QCOMPARE(owners, (QList<std::optional<QUuid>>{f.company, f.household, std::nullopt}));
    }

    void listFollowsTheScope_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("no entity") << u"none"_qs << QStringList{u"Loose"_qs, u"Home"_qs, u"Firm"_qs};
        // The default entity also lists categories without an owner, next to its own; the other
        // entity lists only its own.
        QTest::newRow("default entity") << u"household"_qs << QStringList{u"Loose"_qs, u"Home"_qs};
        QTest::newRow("other entity") << u"company"_qs << QStringList{u"Firm"_qs};
        // Only categories without an owner, followed by the one added during the test.
        QTest::newRow("unassigned") << u"unassigned"_qs << QStringList{u"Loose"_qs, u"Added"_qs};
    }
    void listFollowsTheScope()
    {
        QFETCH(QString, selection);
        QFETCH(QStringList, listed);
        RulesFixture f;
        CustomCategoryStore &store = f.ledger.store->customCategoryStore();
        QVERIFY(store.create(u"Loose"_qs, u"tag.fill"_qs, u"#112233"_qs, std::nullopt).ok());
        QVERIFY(store.create(u"Home"_qs, u"tag.fill"_qs, u"#112233"_qs, f.household).ok());
        QVERIFY(store.create(u"Firm"_qs, u"tag.fill"_qs, u"#112233"_qs, f.company).ok());
        std::optional<QUuid> entity;
        if (selection == u"household")
            entity = f.household;
        else if (selection == u"company")
            entity = f.company;
        else if (selection == u"unassigned")
            entity = FinancialEntityStore::unassignedID();
        f.open(entity);
        if (selection == u"unassigned") {
            // Added here, it must stay in view.
            f.custom().nameField()->setText(u"Added"_qs);
            f.custom().add();
        }
        QStringList names;
        for (const CustomCategory &category : f.custom().categories())
            names.append(category.name);
        QCOMPARE(names, listed);
    }

    void badColourFallsBackToTheAccent()
    {
        RulesFixture f;
        // The store accepts a text that is no hex colour, so the pane has to cope with it when it
        // draws the row.
        QVERIFY(f.ledger.store->customCategoryStore().create(u"Odd"_qs, u"tag.fill"_qs, u"blue"_qs, f.household).ok());
        QVERIFY(f.ledger.store->customCategoryStore().create(u"Fine"_qs, u"tag.fill"_qs, u"#00FF00"_qs, f.household).ok());
        f.open(f.household);
        auto *list = f.custom().findChild<QListView *>(u"customCategoryList"_qs);
        QCOMPARE(list->model()->index(0, 0).data(PaneRowDelegate::TintRole).value<QColor>(), AppTheme::gradientStart());
        // A valid colour is used as given: 00FF00 is red 0, green 255, blue 0.
        QCOMPARE(list->model()->index(1, 0).data(PaneRowDelegate::TintRole).value<QColor>(), QColor(0, 255, 0));
    }

    void deleteMovesTransactionsToOther_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("delete") << true;
        QTest::newRow("escape") << false;
    }
    void deleteMovesTransactionsToOther()
    {
        QFETCH(bool, confirm);
        RulesFixture f;
        CustomCategoryStore &store = f.ledger.store->customCategoryStore();
        const CustomCategory doomed = store.create(u"Hobby"_qs, u"tag.fill"_qs, u"#112233"_qs, f.household).value();
        const CustomCategory kept = store.create(u"Pets"_qs, u"tag.fill"_qs, u"#112233"_qs, f.household).value();
        const QDateTime day(QDate(2025, 3, 3), QTime(12, 0));
        // Two rows use the category to be deleted and one uses the other, so the test can see that
        // only the first two move.
        f.ledger.addRow(day, Decimal(-5), u"one"_qs, std::nullopt, doomed.identifier());
        f.ledger.addRow(day, Decimal(-6), u"two"_qs, std::nullopt, doomed.identifier());
        f.ledger.addRow(day, Decimal(-7), u"three"_qs, std::nullopt, kept.identifier());
        f.open(f.household);
        // The count shown beside the category is also the number that the question names.
        QCOMPARE(f.custom().countShown(doomed.id), 2);
        QCOMPARE(f.ledger.store->transactions().size(), 3);  // cached before the delete

        f.custom().askToDelete(doomed);
        QCOMPARE(f.custom().openQuestion()->informativeText(), L10n::delete_category_message(2));
        if (confirm) {
            answer(f.custom().openQuestion(), true);
        } else {
            QTest::keyClick(f.custom().openQuestion(), Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
        // Cleared after either answer, so that nothing stays marked for deletion.
        QVERIFY(!f.custom().pendingDelete());
        QStringList categories;
        for (const Transaction &transaction : f.ledger.store->transactions())
            categories.append(transaction.categoryRawValue().value_or(QString()));
        // Sorted because only the set of categories matters here, not the order of the rows.
        categories.sort();
        if (confirm) {
            // Both rows of the deleted category now carry "other", and the row of the kept one is
            // unchanged. The literal is already in sorted order.
            QCOMPARE(categories, (QStringList{kept.identifier(), u"other"_qs, u"other"_qs}));
            QCOMPARE(f.custom().categories(), QList<CustomCategory>{kept});
        } else {
            // After Escape all rows keep their category. The ids are made afresh on each run, so
            // which one sorts first varies and the expected list has to be sorted too.
            QStringList expected{doomed.identifier(), doomed.identifier(), kept.identifier()};
            expected.sort();
            QCOMPARE(categories, expected);
            QCOMPARE(f.custom().categories().size(), 2);
        }
        // The kept category has its one row in both cases.
        QCOMPARE(f.custom().countShown(kept.id), 1);
    }

    void deleteMessageNamesOther_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("other");
        QTest::newRow("en") << u"en"_qs << u"Other"_qs;
        QTest::newRow("nl") << u"nl"_qs << u"Overige"_qs;
        QTest::newRow("fr") << u"fr"_qs << u"Autres"_qs;
        QTest::newRow("de") << u"de"_qs << u"Sonstiges"_qs;
    }
    void deleteMessageNamesOther()
    {
        QFETCH(QString, language);
        QFETCH(QString, other);
        // Set before the message is made; init() restores English for the next row.
        QLocale::setDefault(QLocale(language));
        const QString message = L10n::delete_category_message(3);
        // The message has to name the category that takes over the rows and also give their
        // number, here 3.
        QVERIFY2(message.contains(other) && message.contains(u'3'), qPrintable(message));
        // Ties the word in the message to the name the category has elsewhere, so the two cannot
        // drift apart in a translation.
        QCOMPARE(L10n::categoryName(u"other"), other);
    }
};

QTEST_MAIN(TestMacRulesView)
#include "tst_MacRulesView.moc"
