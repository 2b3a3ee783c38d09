/*
 * Drives the budgets view as a user would, by keys, clicks and focus changes over seeded ledger
 * data, and checks the rows, the summary and the limits that end up stored. Most tests build a
 * Budgets, call open() to create the view and wait for its computation, then enter limits through
 * type(). Results are read twice where it matters: from the view's own settings and from a
 * separate settings holder under a key prefix. The last tests rerun the order check in child
 * processes and check that formatted amounts can be read back.
 */
#include "LedgerViewTesting.h"

#include "analysis/SpendingAlertSettings.h"
#include "core/DecimalInput.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/FinancialEntity.h"
#include "sections/budgets/MacBudgetsView.h"
#include "widgets/EditableAmount.h"
#include "widgets/ViewText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

using C = TransactionCategory;

namespace {

struct Budgets
{
    LedgerViewFixture fixture;
    // Declared after the fixture, so it is destroyed first, while the store and scope it was built
    // from still exist. It stays null until open() is called, and the other helpers, except
    // stored(), need it.
    std::unique_ptr<MacBudgetsView> view;

    Budgets() { fixture.seed(); }
    // Scope changes meant to hold from the start must be made before this call, as the draft test
    // does with its first entity.
    MacBudgetsView &open()
    {
        view = std::make_unique<MacBudgetsView>(*fixture.store, fixture.scope);
        settle();
        return *view;
    }
    // Events are processed before the loop so that work already queued can start, and again after
    // it so that late results reach the view. The wait is bounded at ten seconds; the result is
    // false if the view is still computing then.
    bool settle()
    {
        QCoreApplication::processEvents();
        QElapsedTimer waited;
        waited.start();
        while (view->isComputing() && waited.elapsed() < 10000)
            QTest::qWait(5);
        QCoreApplication::processEvents();
        return !view->isComputing();
    }
    // Types `text` into the category's field and commits it as Return does.
    void type(C category, const QString &text)
    {
        // A category without a row gets one for the typing only.
        const bool all = view->showsAllCategories();
        if (!view->limitField(category))
            view->setShowsAllCategories(true);
        view->beginEditing(category);
        // Looked up only now, because the row may have come into being with the toggle above.
        QLineEdit *field = view->limitField(category);
        QVERIFY(field);
        // The typed keys replace the old amount instead of joining it. An empty text would press
        // no key and leave that amount in place, which is why the removal case types two spaces.
        field->selectAll();
        QTest::keyClicks(field, text);
        view->commitLimit(category);
        view->setShowsAllCategories(all);
    }
    std::optional<Decimal> limit(C category) const { return view->settings().budgetLimit(category); }
    // Reads through a fresh holder over the same settings, so it shows what was written there and
    // not merely what the view remembers. The prefix selects whose limits are read.
    std::optional<Decimal> stored(const QString &prefix, C category)
    {
        SpendingAlertSettings holder(fixture.settings(), prefix);
        return holder.budgetLimit(category);
    }
};

// The text must be a valid decimal, since the parse result is dereferenced unchecked.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

} // namespace

// Qt Test calls each function ending in _data first, then runs the slot of the same name once per
// row it added.
class TestMacBudgetsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsAndSummary()
    {
        Budgets budgets;
        MacBudgetsView &view = budgets.open();
        // Spent in March: groceries 55, restaurants 12.50; the salary and the custom line count nowhere.
        QCOMPARE(view.displayedCategories(), (QList<C>{C::groceries, C::restaurants}));
        budgets.type(C::restaurants, QStringLiteral("10"));
        // Health has no spending and so no row yet; type() shows all categories for the typing and
        // then restores the toggle.
        budgets.type(C::health, QStringLiteral("40"));
        // Rows with a limit come before those with spending only, so groceries drops to last
        // despite having the largest amount.
        QCOMPARE(view.displayedCategories(), (QList<C>{C::restaurants, C::health, C::groceries}));
        // Groceries' 55 has no limit: said apart, not left out.
        QCOMPARE(view.summaryText(),
                 L10n::budgets_summary(MoneyText::euroFormatted(Decimal(50)), MoneyText::euroFormatted(dec("12.5")),
                                       MoneyText::euroFormatted(dec("37.5")), 1)
                     + QStringLiteral(" \u00B7 ") + L10n::budgets_spent_without_limit(MoneyText::euroFormatted(Decimal(55))));
        QVERIFY(!view.showsEmptyState());
        view.setShowsAllCategories(true);
        QCOMPARE(view.displayedCategories().size(), SpendingAlertSettings::alertableCategories().size());
    }

    // With no limit set the summary shows what was spent, not "0 spent".
    void spendingWithoutLimitsIsShown()
    {
        Budgets budgets;
        MacBudgetsView &view = budgets.open();
        // Groceries 55 and restaurants 12.50 together make 67.50.
        QCOMPARE(view.summaryText(), L10n::budgets_spent_without_limit(MoneyText::euroFormatted(dec("67.5"))));
        // Every category under a limit: the limits' line alone.
        budgets.type(C::groceries, QStringLiteral("100"));
        budgets.type(C::restaurants, QStringLiteral("10"));
        // Limits 100 + 10 = 110, less 67.50 spent, leaves 42.50. Restaurants still counts as over
        // its own limit although the total is not exceeded.
        QCOMPARE(view.summaryText(),
                 L10n::budgets_summary(MoneyText::euroFormatted(Decimal(110)), MoneyText::euroFormatted(dec("67.5")),
                                       MoneyText::euroFormatted(dec("42.5")), 1));
    }

    void committedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");  // "none" for no limit
        QTest::addColumn<bool>("marked");
        QTest::newRow("Dutch grouping") << QStringLiteral("1.234,56") << QStringLiteral("1234.56") << false;
        QTest::newRow("English grouping") << QStringLiteral("1,234.56") << QStringLiteral("1234.56") << false;
        // A typed 0 is kept as a limit of 0, unlike blank text, which leaves no limit at all.
        QTest::newRow("zero is no budget") << QStringLiteral("0") << QStringLiteral("0") << false;
        QTest::newRow("empty removes") << QStringLiteral("  ") << QStringLiteral("none") << false;
        // In the marked rows the text is refused and the earlier limit of 200 stays.
        QTest::newRow("letter O for zero") << QStringLiteral("1OO") << QStringLiteral("200") << true;
        QTest::newRow("letters only") << QStringLiteral("abc") << QStringLiteral("200") << true;
        QTest::newRow("negative refused") << QStringLiteral("-50") << QStringLiteral("200") << true;
    }
    void committedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(bool, marked);
        Budgets budgets;
        MacBudgetsView &view = budgets.open();
        // Starting from 200 tells the outcomes apart: a refused text leaves 200, while a removal
        // leaves nothing.
        budgets.type(C::groceries, QStringLiteral("200"));
        QCOMPARE(budgets.limit(C::groceries), std::optional<Decimal>(Decimal(200)));
        budgets.type(C::groceries, text);
        const std::optional<Decimal> expected =
            stored == u"none" ? std::nullopt : std::optional<Decimal>(*Decimal::parse(stored));
        QCOMPARE(budgets.limit(C::groceries), expected);
        QCOMPARE(budgets.stored(QString(), C::groceries), expected);
        QCOMPARE(view.isMarked(C::groceries), marked);
        if (marked)  // the user's text stays to be corrected
            QCOMPARE(view.limitField(C::groceries)->text(), text);
    }

    // The field gains the focus by Tab or by a click alike: it shows the stored limit,
    // selected, so that what is typed replaces it.
    void typedTextIsWhatIsStored_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::addColumn<QString>("stored");  // empty: no limit
        QTest::addColumn<QString>("typed");
        QTest::newRow("Tab over a limit of 300") << false << "300" << "50";
        QTest::newRow("click over a limit of 300") << true << "300" << "50";
        QTest::newRow("Tab into no limit") << false << "" << "80";
        QTest::newRow("click into no limit") << true << "" << "80";
    }
    void typedTextIsWhatIsStored()
    {
        QFETCH(bool, byMouse);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        Budgets budgets;
        MacBudgetsView &view = budgets.open();
        if (!stored.isEmpty())
            budgets.type(C::groceries, stored);
        view.show();
        view.activateWindow();
        // Keyboard focus is only given within an active window, so the focus checks below depend
        // on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QLineEdit *field = view.limitField(C::groceries);
        QVERIFY(field);
        if (byMouse)
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 4, field->height() / 2));
        else
            field->setFocus(Qt::TabFocusReason);
        QVERIFY(field->hasFocus());
        QCOMPARE(field->text(), stored.isEmpty() ? QString() : editableAmount(*Decimal::parse(stored), L10n::activeLocale()));
        // With no limit both sides are empty, so this check says something only in the rows with
        // 300.
        QCOMPARE(field->selectedText(), field->text());
        // Unlike Budgets::type, nothing is selected here first. Had the view not selected the 300
        // itself, the typed 50 would be inserted into it instead of replacing it.
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(budgets.limit(C::groceries), Decimal::parse(typed));
        QCOMPARE(budgets.stored(QString(), C::groceries), Decimal::parse(typed));
    }

    // Rows keep their places while a limit field has the focus, so Tab goes to the row
    // below; they take their order once the focus leaves the fields.
    void rowsStayWhileTyping()
    {
        Budgets budgets;
        MacBudgetsView &view = budgets.open();
        view.setShowsAllCategories(true);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        const QList<C> before = view.displayedCategories();
        QCOMPARE(before.mid(0, 2), (QList<C>{C::groceries, C::restaurants}));
        // Whichever category comes third serves here; the test relies only on its place right
        // below restaurants.
        const C third = before.at(2);
        view.limitField(C::restaurants)->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(view.limitField(C::restaurants), QStringLiteral("10"));
        // Sent to whatever widget has the focus, as a real key press would be. Leaving the field
        // by Tab must commit the 10.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(budgets.limit(C::restaurants), std::optional<Decimal>(Decimal(10)));
        QCOMPARE(view.displayedCategories(), before);
        QVERIFY(view.limitField(third)->hasFocus());
        QTest::keyClicks(view.limitField(third), QStringLiteral("5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(budgets.limit(third), std::optional<Decimal>(Decimal(5)));
        // Return commits the 5 but the order still holds, though two rows now have limits and
        // groceries above them has none.
        QCOMPARE(view.displayedCategories(), before);

        // The toggle is not a limit field, so moving the focus there is what releases the new
        // order.
        view.showAllToggle()->setFocus(Qt::TabFocusReason);
        QList<C> budgeted;
        // The expected order is built from allCases because the test does not fix whether the
        // third category comes before or after restaurants.
        for (C category : allCases<C>()) {
            if (category == C::restaurants || category == third)
                budgeted.append(category);
        }
        QCOMPARE(view.displayedCategories().mid(0, 3), budgeted + QList<C>{C::groceries});
    }

    // Switching the entity in the middle of typing must store the draft under the entity that was
    // selected when it was typed.
    void draftGoesToTheEntityItWasTypedFor()
    {
        Budgets budgets;
        const auto entity = [](const char *name, EntityKind kind, int order) {
            return std::make_shared<FinancialEntity>(QUuid::createUuid(), QString::fromLatin1(name), kind,
                                                     QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                     QStringLiteral("blue"), order);
        };
        const auto first = entity("Gezin", EntityKind::household, 0);
        const auto other = entity("Zaak", EntityKind::company, 1);
        QVERIFY(budgets.fixture.store->financialEntityStore().create(first).ok());
        QVERIFY(budgets.fixture.store->financialEntityStore().create(other).ok());
        budgets.fixture.scope.setEntityId(first->id());
        MacBudgetsView &view = budgets.open();
        // Taken before the switch, because the scope names the other entity afterwards.
        const QString firstPrefix = budgets.fixture.store->financialEntityStore().settingsKeyPrefix(budgets.fixture.scope.entityId());
        view.setShowsAllCategories(true);
        view.beginEditing(C::groceries);
        QLineEdit *field = view.limitField(C::groceries);
        QVERIFY(field);
        // No Return follows, so 75 is still an uncommitted draft when the scope changes.
        QTest::keyClicks(field, QStringLiteral("75"));
        budgets.fixture.scope.setEntityId(other->id());
        // The focus leaving the field afterwards commits nothing more.
        field = view.limitField(C::groceries);
        if (field)
            field->clearFocus();
        QVERIFY(budgets.settle());
        const QString otherPrefix = budgets.fixture.store->financialEntityStore().settingsKeyPrefix(other->id());
        // With equal prefixes the two checks below would read the same key and could not tell the
        // entities apart.
        QVERIFY(firstPrefix != otherPrefix);
        QCOMPARE(budgets.stored(firstPrefix, C::groceries), std::optional<Decimal>(Decimal(75)));
        QCOMPARE(budgets.stored(otherPrefix, C::groceries), std::nullopt);
        QCOMPARE(view.settings().budgetLimit(C::groceries), std::nullopt);
    }

    void budgetedInCategoryOrder()
    {
        Budgets budgets;
        MacBudgetsView &view = budgets.open();
        // Deliberately not sorted by anything the view uses, with one equal limit for all, so that
        // neither entry order nor amount can produce the expected result by chance.
        const QList<C> set = {C::travel, C::groceries, C::health, C::restaurants, C::utilities, C::education};
        for (C category : set)
            budgets.type(category, QStringLiteral("5"));
        QList<C> expected;
        for (C category : allCases<C>()) {
            if (set.contains(category))
                expected.append(category);
        }
        QCOMPARE(view.displayedCategories().mid(0, set.size()), expected);
    }

    // Qt settles its hash seed once per process, so each run needs a process of its own. An order
    // taken from iterating a hash could differ between runs.
    void budgetedOrderUnderTwoHashSeeds()
    {
        for (const char *seed : {"1", "12345"}) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_HASH_SEED"), QString::fromLatin1(seed));
            child.setProcessEnvironment(environment);
            // Starts this same test program with a single function named, which also keeps the
            // child from running this test again.
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("budgetedInCategoryOrder")});
            QVERIFY(child.waitForFinished(60000));
            // A Qt Test program exits with 0 only if nothing failed; otherwise the child's output
            // becomes the failure message.
            QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
        }
    }

    void editableAmountReadsBack_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("nl") << "nl_BE" << "1234.5" << "1.234,5";
        QTest::newRow("en") << "en_GB" << "1234567.25" << "1,234,567.25";
        QTest::newRow("fr") << "fr_BE" << "1234" << "1 234";
        // The tie 0.125 goes to 0,12 and not 0,13, and rounded(2) has to agree for the amount to
        // read back.
        QTest::newRow("rounded") << "nl_BE" << "0.125" << "0,12";
    }
    void editableAmountReadsBack()
    {
        QFETCH(QString, locale);
        QFETCH(QString, amount);
        QFETCH(QString, text);
        const QString shown = editableAmount(*Decimal::parse(amount), QLocale(locale));
        QCOMPARE(shown, text);
        // The parser is given no locale, so it must recognise each of these notations from the
        // text alone. The comparison is with the amount rounded to two decimals, since that is all
        // the text carries.
        QCOMPARE(DecimalInput::parse(shown), Decimal::parse(amount)->rounded(2));
    }
};

// Supplies a main() that creates the application object before the tests run. The moc file is
// included because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestMacBudgetsView)
#include "tst_MacBudgetsView.moc"
