/*
 * Covers savings goals from card to storage: the grid, the editor that creates and changes goals,
 * and the sheet that shows linked transactions and unlinks them. A Goals helper owns the ledger
 * fixture, and the views and sheets work on its store, so a test can change the store behind an
 * open window and see whether the window follows or keeps its hands off. Stored goals are read
 * back by id, because the SavingsGoal objects passed around are copies that do not follow the
 * store. Two tests make the database refuse a write to check that the failure is shown and nothing
 * is lost.
 */
#include "LedgerViewTesting.h"

#include "core/Clock.h"
#include "data/ScreenshotDemo.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/SavingsGoalEntity.h"
#include "persistence/ModelContext.h"
#include "sections/goals/MacGoalCard.h"
#include "sections/goals/MacGoalDetailSheet.h"
#include "sections/goals/MacGoalsView.h"
#include "sheets/MacGoalEditor.h"
#include "stores/FinancialEntityStore.h"
#include "stores/SavingsGoalEdits.h"
#include "widgets/AppTheme.h"
#include "widgets/MacProgressBar.h"
#include "widgets/SymbolIcons.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// Owns the fixture and with it the store that views refer to. Tests declare it before any view, so
// that it is destroyed after them.
struct Goals
{
    LedgerViewFixture fixture;

    TransactionStore &store() { return *fixture.store; }
    // Only builds the goal in memory; add() stores it. The icon and colour are the same values
    // that the editor gives a new goal, and both amounts must be valid decimals.
    SavingsGoal make(const char *name, const char *target, const char *current = "0", bool completed = false)
    {
        const QDateTime now = Clock::now();
        return SavingsGoal(QUuid::createUuid(), QString::fromLatin1(name), *Decimal::parse(QString::fromLatin1(target)),
                           *Decimal::parse(QString::fromLatin1(current)), QStringLiteral("EUR"), std::nullopt, completed,
                           false, now, now, std::nullopt, QStringLiteral("target"), QStringLiteral("#4078D9"), std::nullopt,
                           false, std::nullopt);
    }
    // Warns instead of using QVERIFY, which contains a plain return and so does not compile in a
    // function with a result. A goal that was not stored shows up as a failure later in the test.
    QUuid add(const SavingsGoal &goal)
    {
        if (!store().createSavingsGoal(goal, std::nullopt))
            qWarning("goal not stored");
        return goal.id();
    }
    // Reads the goal anew from the store. The id must exist, since the result is dereferenced
    // without a check.
    SavingsGoal stored(const QUuid &id) { return *SavingsGoalEdits::stored(store(), id); }
    // Amounts are negative: money that leaves the account for savings. Linking a row of -250
    // raises the goal's current amount by 250.
    QUuid linkedRow(const QUuid &goal, const char *amount)
    {
        auto row = fixture.addRow(LedgerViewFixture::day(3, 4), *Decimal::parse(QString::fromLatin1(amount)),
                                  QStringLiteral("to savings"));
        if (!store().linkTransaction(row->id(), goal))
            qWarning("row not linked");
        return row->id();
    }
};

} // namespace

class TestMacGoalsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cardPercentages_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("target");
        QTest::addColumn<double>("bar");
        QTest::addColumn<int>("spoken");
        // The bar stops at full, but the spoken percentage goes on: 150 of 100 is read as 150
        // percent.
        QTest::newRow("over the target") << "150" << "100" << 1.0 << 150;
        QTest::newRow("a third") << "1" << "3" << 1.0 / 3 << 33;
        // A target of zero must give 0 for both and not a division by zero.
        QTest::newRow("no target") << "10" << "0" << 0.0 << 0;
    }
    void cardPercentages()
    {
        QFETCH(QString, current);
        QFETCH(QString, target);
        QFETCH(double, bar);
        QFETCH(int, spoken);
        Goals goals;
        SavingsGoal goal = goals.make("Auto", "1");
        goal.currentAmount = *Decimal::parse(current);
        goal.targetAmount = *Decimal::parse(target);
        MacGoalCard card(goal);
        QCOMPARE(card.bar()->value(), bar);
        QCOMPARE(card.percentText(), macPercent(bar));
        QCOMPARE(card.accessibleName(),
                 L10n::a11y_goal_card(QStringLiteral("Auto"), MoneyText::euroFormatted(goal.currentAmount),
                                      MoneyText::euroFormatted(goal.targetAmount), spoken));
        QCOMPARE(MacGoalCard::colour(goal), QColor(QStringLiteral("#4078D9")));
        // "blue" is a colour name that QColor itself would accept, so the fallback shows that the
        // card takes hex values only.
        goal.colorHex = QStringLiteral("blue");
        QCOMPARE(MacGoalCard::colour(goal), AppTheme::gradientStart());
    }

    void gridAndEmptyState()
    {
        Goals goals;
        MacGoalsView view(goals.store(), goals.fixture.scope);
        QVERIFY(view.showsEmptyState());
        // A completed goal gets no card, so with nothing else stored the empty state stays.
        goals.add(goals.make("Done", "10", "10", true));
        QVERIFY(view.showsEmptyState());
        goals.add(goals.make("Holiday", "1000"));
        QCOMPARE(view.cards().size(), 1);
        QVERIFY(!view.showsEmptyState());
    }

    // Tab after New Goal reaches the first card, which shows that it holds the focus; Space
    // opens it.
    void tabAfterNewGoalShowsTheFocus()
    {
        Goals goals;
        goals.add(goals.make("Holiday", "1000"));
        MacGoalsView view(goals.store(), goals.fixture.scope);
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.cards().size(), 1);
        MacGoalCard *card = view.cards().constFirst();
        // Taken before the focus moves, as the reference picture: the card has to look different
        // once it has the focus.
        const QImage before = card->grab().toImage();
        view.newGoalButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view.newGoalButton(), Qt::Key_Tab);
        QTRY_VERIFY(card->hasFocus());
        QVERIFY(card->grab().toImage() != before);
        QTest::keyClick(card, Qt::Key_Space);
        QVERIFY(view.detailSheet());
    }

    // The goals a new user first meets, those of the demonstration ledger, each draw their
    // own icon (the emergency fund's shield drew the fallback page).
    void demonstrationGoalsHaveTheirIcons()
    {
        LedgerViewFixture fixture;
        ScreenshotDemo::seed(fixture.context(), Clock::now());
        // The demonstration data is written through the context, past the store, so the store must
        // drop what it has cached before it is asked for goals.
        fixture.store->invalidateCaches();
        const QList<SavingsGoal> goals = fixture.store->savingsGoals(ScreenshotDemo::householdEntityId());
        QVERIFY(!goals.isEmpty());
        // An empty theme name means that the symbol has no icon of its own.
        for (const SavingsGoal &goal : goals)
            QVERIFY2(!SymbolIcons::themeName(goal.iconName).isEmpty(), qPrintable(goal.iconName));
    }

    void newGoalFromTheEditor()
    {
        Goals goals;
        // With the unassigned group chosen, the editor is opened with an id that stands for "no
        // entity" and must not end up in the record.
        goals.fixture.scope.setEntityId(FinancialEntityStore::unassignedID());
        MacGoalsView view(goals.store(), goals.fixture.scope);
        MacGoalEditor *editor = view.openEditor();
        QVERIFY(!editor->confirmButton()->isEnabled());
        // The spaces around the name are trimmed on saving, and the dot in "1.500" groups
        // thousands, so the target is 1500 and not 1.5.
        editor->nameField()->setText(QStringLiteral("  Car  "));
        editor->targetField()->setText(QStringLiteral("1.500"));
        QVERIFY(editor->confirmButton()->isEnabled());
        QVERIFY(editor->save());
        const QList<SavingsGoal> stored = goals.store().savingsGoals(std::nullopt);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].name, QStringLiteral("Car"));
        QCOMPARE(stored[0].targetAmount, Decimal(1500));
        QCOMPARE(stored[0].iconName, QStringLiteral("target"));
        QCOMPARE(stored[0].colorHex, QStringLiteral("#4078D9"));
        QVERIFY(!stored[0].isEmergencyFund);
        QCOMPARE(stored[0].deadline, std::nullopt);
        // The unassigned sentinel is stored as no entity.
        const auto records = goals.fixture.context().fetch(FetchDescriptor<SavingsGoalEntity>());
        QVERIFY(records);
        QCOMPARE(records.value().size(), 1);
        QCOMPARE(records.value().first()->entityId(), std::nullopt);
        // A goal without entity is the default entity's; with no entity chosen every goal shows.
        goals.fixture.scope.setEntityId(std::nullopt);
        QCOMPARE(view.cards().size(), 1);
    }

    // Each row has one fault and a valid other field, so it is that fault alone that keeps the
    // button disabled.
    void invalidInputKeepsCreateDisabled_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target");
        QTest::newRow("blank name") << "   " << "100";
        QTest::newRow("zero") << "Car" << "0";
        QTest::newRow("negative") << "Car" << "-5";
        QTest::newRow("no digits") << "Car" << "abc";
    }
    void invalidInputKeepsCreateDisabled()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        Goals goals;
        MacGoalEditor editor(goals.store(), std::nullopt, std::nullopt);
        editor.nameField()->setText(name);
        editor.targetField()->setText(target);
        QVERIFY(!editor.confirmButton()->isEnabled());
    }

    void monthlyNeededIsTheWholeTarget()
    {
        const ScopedFixedClock clock(QDateTime(QDate(2025, 3, 10), QTime(12, 0)));
        Goals goals;
        SavingsGoal goal = goals.make("Car", "1200", "600");
        // From 10 March to 14 September is six whole months, and 1200 / 6 = 200. The 600 already
        // saved is not subtracted, which would give 100.
        goal.deadline = QDateTime(QDate(2025, 9, 14), QTime(12, 0));
        MacGoalEditor editor(goals.store(), std::nullopt, goal);
        QCOMPARE(editor.monthlyNeeded(), std::optional<Decimal>(Decimal(200)));
        // "Needed per month" and its amount stand apart, not as "Needed per month€ 200,00".
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        const QLabel *amount = editor.monthlyLine();
        QLabel *label = nullptr;
        // Goes through all labels without stopping; label stays null if none has the text, and the
        // check after the loop catches that.
        for (QLabel *candidate : editor.findChildren<QLabel *>())
            label = candidate->text() == L10n::mac_goal_monthly_needed() ? candidate : label;
        QVERIFY(label && amount->isVisible());
        // Where the text ends, not the widget: the label may be stretched up to the amount, so its
        // own right edge would say nothing about the visible gap. Both positions are mapped to the
        // editor to be comparable.
        const int labelEnd = label->mapTo(&editor, QPoint(label->contentsRect().left(), 0)).x()
            + label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(amount->mapTo(&editor, QPoint(0, 0)).x() - labelEnd >= 8,
                 qPrintable(QString::number(amount->mapTo(&editor, QPoint(0, 0)).x() - labelEnd)));
        // Without a deadline there is no monthly amount, and the line is hidden along with it.
        editor.deadlineSwitch()->setChecked(false);
        QCOMPARE(editor.monthlyNeeded(), std::nullopt);
        QVERIFY(!editor.monthlyLine()->isVisibleTo(&editor));
        // 10 March to 9 April is one day short of a month, so it counts as none.
        QCOMPARE(MacGoalEditor::wholeMonths(Clock::now(), QDateTime(QDate(2025, 4, 9), QTime(12, 0))), 0);
    }

    // Months as people count them, from today's day to the deadline's, the hour aside.
    void wholeMonthsCountsDays_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("deadline");
        QTest::addColumn<int>("months");
        const QDateTime morning(QDate(2026, 12, 17), QTime(10, 0));
        // An hour short of a full year by the clock, yet twelve months by the calendar: only the
        // days are compared.
        QTest::newRow("a year ahead, an hour earlier") << morning << QDateTime(QDate(2027, 12, 17), QTime(9, 0)) << 12;
        QTest::newRow("a year ahead, at midnight") << morning << QDateTime(QDate(2027, 12, 17), QTime(0, 0)) << 12;
        QTest::newRow("a year ahead, later that day") << morning << QDateTime(QDate(2027, 12, 17), QTime(23, 0)) << 12;
        QTest::newRow("the day before") << morning << QDateTime(QDate(2027, 12, 16), QTime(23, 59)) << 11;
        QTest::newRow("the day after") << morning << QDateTime(QDate(2027, 12, 18), QTime(0, 0)) << 12;
        QTest::newRow("next month's day") << morning << QDateTime(QDate(2027, 1, 17), QTime(8, 0)) << 1;
        QTest::newRow("a day short of a month") << morning << QDateTime(QDate(2027, 1, 16), QTime(12, 0)) << 0;
        QTest::newRow("later today") << morning << QDateTime(QDate(2026, 12, 17), QTime(18, 0)) << 0;
        // A deadline in the past gives 0, not -1.
        QTest::newRow("past") << morning << QDateTime(QDate(2026, 11, 17), QTime(10, 0)) << 0;
        // February 2027 has no 31st, so its last day completes the month; the 27th, in the next
        // row, does not.
        QTest::newRow("31 January to 28 February")
            << QDateTime(QDate(2027, 1, 31), QTime(12, 0)) << QDateTime(QDate(2027, 2, 28), QTime(12, 0)) << 1;
        QTest::newRow("31 January to 27 February")
            << QDateTime(QDate(2027, 1, 31), QTime(12, 0)) << QDateTime(QDate(2027, 2, 27), QTime(12, 0)) << 0;
        // The same rule over a leap year: 2029 has no 29 February, so the 28th completes the
        // twelfth month.
        QTest::newRow("29 February to 28 February")
            << QDateTime(QDate(2028, 2, 29), QTime(12, 0)) << QDateTime(QDate(2029, 2, 28), QTime(12, 0)) << 12;
    }
    void wholeMonthsCountsDays()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, deadline);
        QFETCH(int, months);
        QCOMPARE(MacGoalEditor::wholeMonths(now, deadline), months);
    }

    // 1500 due a year from today is 125 a month, the sheet built a moment before.
    void monthlyNeededForADeadlineAYearAhead()
    {
        ScopedFixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
        Goals goals;
        MacGoalEditor editor(goals.store(), std::nullopt, std::nullopt);
        // The clock moves on by half a minute after the editor was built. If the time of day
        // counted, a deadline set at 10:00:00 would be just short of a year: eleven months and
        // about 136.36 instead of 1500 / 12 = 125.
        Clock::setFixed(QDateTime(QDate(2026, 12, 17), QTime(10, 0, 30)));
        editor.targetField()->setText(QStringLiteral("1500"));
        editor.deadlineSwitch()->setChecked(true);
        QCOMPARE(editor.deadlineField()->date(), QDate(2027, 12, 17));
        QCOMPARE(editor.monthlyNeeded(), std::optional<Decimal>(Decimal(125)));
    }

    void editKeepsMoneyLinkedMeanwhile()
    {
        Goals goals;
        const QUuid id = goals.add(goals.make("Holiday", "1000"));
        // The editor gets a copy of the goal with a current amount of 0. Saving must write only
        // what was edited: putting back the whole copy would wipe out the 250 linked in the
        // meantime.
        MacGoalEditor editor(goals.store(), std::nullopt, goals.stored(id));
        goals.linkedRow(id, "-250");  // while the sheet is open
        editor.nameField()->setText(QStringLiteral("Summer"));
        editor.targetField()->setText(QStringLiteral("1200"));
        QVERIFY(editor.save());
        const SavingsGoal saved = goals.stored(id);
        QCOMPARE(saved.name, QStringLiteral("Summer"));
        QCOMPARE(saved.targetAmount, Decimal(1200));
        QCOMPARE(saved.currentAmount, Decimal(250));
    }

    void failedSaveKeepsTheEditorOpen()
    {
        Goals goals;
        MacGoalEditor editor(goals.store(), std::nullopt, std::nullopt);
        editor.open();
        editor.nameField()->setText(QStringLiteral("Car"));
        editor.targetField()->setText(QStringLiteral("100"));
        // Set up after the editor is open, so the refused insert is the one that save() attempts.
        QVERIFY(goals.fixture.refuse(QStringLiteral("SavingsGoalEntity"), QStringLiteral("INSERT")));
        QVERIFY(!editor.save());
        QVERIFY(editor.isVisible());
        // The input has to survive the failure, so that saving can be tried again without typing
        // it anew.
        QCOMPARE(editor.nameField()->text(), QStringLiteral("Car"));
        QVERIFY(editor.findChild<QMessageBox *>(QStringLiteral("storeErrorAlert")));
    }

    void unlinkReopensACompletedGoal()
    {
        Goals goals;
        const QUuid id = goals.add(goals.make("Laptop", "1000"));
        // 800 and 200 together reach the target of 1000, and linking the second row marks the goal
        // as completed without a further call.
        goals.linkedRow(id, "-800");
        goals.linkedRow(id, "-200");
        QVERIFY(goals.stored(id).isCompleted);
        MacGoalsView view(goals.store(), goals.fixture.scope);
        QVERIFY(view.cards().isEmpty());
        MacGoalDetailSheet sheet(goals.store(), goals.stored(id));
        QCOMPARE(sheet.linked().size(), 2);
        // Dividers stand between rows, so two rows have one.
        QCOMPARE(sheet.dividerCount(), 1);
        // A copy, so that it stays valid when unlinking changes the sheet's list.
        const Transaction small = *std::find_if(sheet.linked().begin(), sheet.linked().end(),
                                                [](const Transaction &t) { return t.amount() == Decimal(-200); });
        // askUnlink() only puts the question; the test calls unlink() itself below instead of
        // answering it. The amount is named without its sign, 200 for a row of -200.
        QMessageBox *question = sheet.askUnlink(small);
        QCOMPARE(question->text() + question->informativeText(),
                 L10n::unlink() + L10n::unlink_confirm(MoneyText::euroFormatted(Decimal(200))));
        QVERIFY(sheet.unlink(small));
        // 1000 - 200 = 800 is below the target again, so the goal reopens and its card returns to
        // the grid, which was built while the goal was completed.
        QCOMPARE(goals.stored(id).currentAmount, Decimal(800));
        QVERIFY(!goals.stored(id).isCompleted);
        QCOMPARE(sheet.amountsText(), MoneyText::euroFormatted(Decimal(800)) + QStringLiteral(" / ")
                                          + MoneyText::euroFormatted(Decimal(1000)));
        QCOMPARE(view.cards().size(), 1);
    }

    void failedUnlinkIsShown()
    {
        Goals goals;
        const QUuid id = goals.add(goals.make("Laptop", "1000"));
        goals.linkedRow(id, "-50");
        MacGoalDetailSheet sheet(goals.store(), goals.stored(id));
        sheet.show();
        // Unlinking updates the transaction's record, so refusing that update makes the whole step
        // fail.
        QVERIFY(goals.fixture.refuse(QStringLiteral("TransactionEntity"), QStringLiteral("UPDATE")));
        QVERIFY(!sheet.unlink(sheet.linked().first()));
        QVERIFY(sheet.window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert")));
        // Row and goal must stay in step: if the link could not be removed, the 50 has to remain
        // counted as well.
        QCOMPARE(sheet.linked().size(), 1);
        QCOMPARE(goals.stored(id).currentAmount, Decimal(50));
    }

    void sheetFollowsAnEdit()
    {
        Goals goals;
        const QUuid id = goals.add(goals.make("Laptop", "1000"));
        MacGoalDetailSheet sheet(goals.store(), goals.stored(id));
        QVERIFY(sheet.showsEmptyState());
        // Edited through the store and not through the sheet. The sheet was given a copy of the
        // goal, so it has to read the new name and target by itself.
        QVERIFY(SavingsGoalEdits::edit(goals.store(), id, QStringLiteral("Desktop"), Decimal(1500), std::nullopt));
        QCOMPARE(sheet.nameText(), QStringLiteral("Desktop"));
        QCOMPARE(sheet.amountsText(), MoneyText::euroFormatted(Decimal(0)) + QStringLiteral(" / ")
                                          + MoneyText::euroFormatted(Decimal(1500)));
    }
};

QTEST_MAIN(TestMacGoalsView)
#include "tst_MacGoalsView.moc"
