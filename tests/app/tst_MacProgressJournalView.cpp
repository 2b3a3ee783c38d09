/*
 * Checks the journal of past months: which months get a card, in what order, and which figures and
 * colours a card shows. Most tests put rows in a LedgerViewFixture, build the view over its store
 * and scope, and call settle() before they read the cards, because a new view shows nothing at
 * first. The clock is fixed around each test, so the current month is March 2025 throughout.
 * cardRows skips store and view and builds a card straight from an entry.
 */
#include "SectionTesting.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "sections/progressJournal/MacProgressJournalView.h"
#include "widgets/AppTheme.h"
#include "widgets/MacEmptyState.h"

#include <QTest>

using sectiontesting::addRows;
using sectiontesting::monthly;
using sectiontesting::settle;

// Makes the type known to Qt's meta-type system, so that cardRows_data can use it as a column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Noon on 10 March 2025: rows dated in March belong to the current month and must not get a card.
const QDateTime today(QDate(2025, 3, 10), QTime(12, 0));

// Builds the expected title with the active locale and calendar instead of a literal, so the
// comparisons hold in whatever language the tests run.
QString monthTitle(int year, int month)
{
    return IcuFormat::date(QDateTime(QDate(year, month, 1), QTime(0, 0)), u"MMMMy", L10n::activeLocale(),
                           CalendarDates::current());
}

} // namespace

class TestMacProgressJournalView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so the time is fixed before a view is built;
    // cleanup() undoes it, or the fixed time would leak into the next test.
    void init() { Clock::setFixed(today); }
    void cleanup() { Clock::reset(); }

    void earlierMonthsNewestFirstWithoutTheCurrentOne()
    {
        LedgerViewFixture fixture;
        addRows(fixture, monthly(QStringLiteral("Colruyt"), "-40", "groceries", QDate(2025, 1, 4), 3));
        MacProgressJournalView view(*fixture.store, fixture.scope);
        QVERIFY(view.showsNothing());
        QVERIFY(settle(view));
        // The rows fall in January, February and March; March is the current month, which leaves
        // two cards.
        QCOMPARE(view.cards().size(), 2);
        QCOMPARE(view.cards().at(0)->titleText(), monthTitle(2025, 2));
        QCOMPARE(view.cards().at(1)->titleText(), monthTitle(2025, 1));
    }

    void twelveOfTwentyMonths()
    {
        LedgerViewFixture fixture;
        // Twenty months from July 2023 end in February 2025, the month before the current one, so
        // the whole run lies in the past.
        QList<sectiontesting::Row> rows = monthly(QStringLiteral("Colruyt"), "-40", "groceries", QDate(2023, 7, 4), 20);
        // No row in December 2024: that month gets no card and does not count.
        rows.removeIf([](const sectiontesting::Row &row) { return row.date.date().month() == 12 && row.date.date().year() == 2024; });
        addRows(fixture, rows);
        MacProgressJournalView view(*fixture.store, fixture.scope);
        QVERIFY(settle(view));
        QCOMPARE(view.cards().size(), 12);
        QCOMPARE(view.cards().at(0)->titleText(), monthTitle(2025, 2));
        QCOMPARE(view.cards().at(1)->titleText(), monthTitle(2025, 1));
        QCOMPARE(view.cards().at(2)->titleText(), monthTitle(2024, 11));
        // Counting back from February 2025 and skipping December, the twelfth month with rows is
        // February 2024. If the gap took up a place, the last card would be March 2024.
        QCOMPARE(view.cards().at(11)->titleText(), monthTitle(2024, 2));
    }

    void onlyThisMonthShowsTheEmptyState()
    {
        LedgerViewFixture fixture;
        // The only row lies in the current month, so the ledger is not empty and yet there is no
        // month to show.
        addRows(fixture, {{QDateTime(QDate(2025, 3, 3), QTime(12, 0)), Decimal(-20), "Colruyt", "groceries"}});
        MacProgressJournalView view(*fixture.store, fixture.scope);
        QVERIFY(settle(view));
        QVERIFY(view.showsEmptyState());
        QCOMPARE(view.emptyState()->symbol(), QStringLiteral("book"));
        QCOMPARE(view.emptyState()->title(), L10n::mac_journal_empty());
        QVERIFY(view.emptyState()->minimumHeight() >= 400);
    }

    // After a change of one month's rows that month's card shows the new figures, the
    // other months' cards stay as they were, in order.
    void aChangedMonthShowsItsNewFiguresTheOthersStay()
    {
        LedgerViewFixture fixture;
        addRows(fixture, monthly(QStringLiteral("Colruyt"), "-40", "groceries", QDate(2025, 1, 4), 3));
        MacProgressJournalView view(*fixture.store, fixture.scope);
        QVERIFY(settle(view));
        // Keeps the card pointers, to compare the objects themselves after the change.
        const QList<MacJournalEntryCard *> before = view.cards();
        QCOMPARE(before.size(), 2);
        // Adds 60 of spending to February, which already has 40; January is left alone.
        QVERIFY(fixture.store->addTransaction(Decimal(-60), QStringLiteral("Garage"),
                                              QDateTime(QDate(2025, 2, 20), QTime(12, 0)),
                                              std::optional<TransactionCategory>(TransactionCategory::transport),
                                              std::nullopt, std::nullopt, std::nullopt));
        QVERIFY(settle(view));
        const QList<MacJournalEntryCard *> after = view.cards();
        QCOMPARE(after.size(), 2);
        // This compares pointers: January's card must be the same object as before, not a new one
        // with equal content.
        QCOMPARE(after.at(1), before.at(1));
        QCOMPARE(after.at(0)->titleText(), monthTitle(2025, 2));
        QCOMPARE(after.at(1)->titleText(), monthTitle(2025, 1));
        // Figure 1 is the spending, shown without a sign: 40 + 60 = 100 for February, while
        // January keeps its 40.
        QCOMPARE(after.at(0)->figureTexts().at(1), MoneyText::euroFormatted(Decimal(100)));
        QCOMPARE(after.at(1)->figureTexts().at(1), MoneyText::euroFormatted(Decimal(40)));
        // The cards hold the new journal's entries.
        QCOMPARE(after.at(1)->entry().id, view.result()->entries.at(1).id);
    }

    // Income 2000 and spending 2500: 500 short, in the accent colour; the rate in the
    // warning colour.
    void overspentMonth()
    {
        LedgerViewFixture fixture;
        addRows(fixture, {{QDateTime(QDate(2025, 2, 25), QTime(12, 0)), Decimal(2000), "Werkgever", "salary"},
                          {QDateTime(QDate(2025, 2, 10), QTime(12, 0)), Decimal(-2500), "Garage", "car"}});
        MacProgressJournalView view(*fixture.store, fixture.scope);
        QVERIFY(settle(view));
        QCOMPARE(view.cards().size(), 1);
        const MacJournalEntryCard *card = view.cards().at(0);
        // The figures come in the order income, spending, difference: 2000 - 2500 = -500. The
        // colours below follow the same order.
        QCOMPARE(card->figureTexts(), (QStringList{MoneyText::euroFormatted(Decimal(2000)),
                                                   MoneyText::euroFormatted(Decimal(2500)),
                                                   MoneyText::euroFormatted(Decimal(-500))}));
        QCOMPARE(card->figureColours(), (QList<QColor>{AppTheme::income(), AppTheme::expense(), AppTheme::gradientStart()}));
        // The rate is optional, so its presence is checked before the next lines dereference it.
        QVERIFY(card->entry().savingsRate);
        QVERIFY(*card->entry().savingsRate < 0);
        QCOMPARE(card->savingsRateText(), L10n::mac_journal_savings_rate(*card->entry().savingsRate));
        QCOMPARE(card->savingsRateColour(), AppTheme::expense());
    }

    void cardRows_data()
    {
        QTest::addColumn<std::optional<int>>("rate");
        QTest::addColumn<bool>("highlights");
        // A rate of 0 is a value and must still be shown; only an empty optional leaves the text
        // out.
        QTest::newRow("rate 0, a poor highlight") << std::optional<int>(0) << true;
        QTest::newRow("no rate, no highlight") << std::optional<int>() << false;
    }

    void cardRows()
    {
        QFETCH(std::optional<int>, rate);
        QFETCH(bool, highlights);
        MonthlyJournalEntry entry;
        entry.month = QDateTime(QDate(2025, 2, 1), QTime(0, 0));
        entry.totalIncome = Decimal(100);
        entry.totalExpenses = Decimal(100);
        entry.savingsRate = rate;
        if (highlights) {
            JournalHighlight good{.id = QUuid::createUuid(), .type = JournalHighlightType::budgetAdherenceGood(),
                                  .iconName = QStringLiteral("checkmark.shield.fill"), .isPositive = true,
                                  .value = {}, .percentage = {}, .category = {}, .goalName = {}};
            // Copied from the good highlight and then given its own id, type, icon and sign, so
            // that the two differ in what the card should tell apart.
            JournalHighlight poor = good;
            poor.id = QUuid::createUuid();
            poor.type = JournalHighlightType::budgetAdherencePoor();
            poor.iconName = QStringLiteral("exclamationmark.shield.fill");
            poor.isPositive = false;
            entry.highlights = {good, poor};
        }
        MacJournalEntryCard card(entry);
        QCOMPARE(card.savingsRateText().isEmpty(), !rate.has_value());
        // A rate of 0 still takes the income colour; overspentMonth covers the negative side,
        // which takes the expense colour.
        if (rate)
            QCOMPARE(card.savingsRateColour(), AppTheme::income());
        // The divider belongs to the highlights: without them there is nothing to set apart from
        // the figures.
        QCOMPARE(card.showsDivider(), highlights);
        if (highlights) {
            QCOMPARE(card.highlightTexts(), (QStringList{JournalHighlightType::budgetAdherenceGood().text(),
                                                         JournalHighlightType::budgetAdherencePoor().text()}));
            QCOMPARE(card.highlightTints(), (QList<QColor>{AppTheme::income(), AppTheme::expense()}));
        } else {
            QVERIFY(card.highlightTexts().isEmpty());
        }
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMacProgressJournalView)
#include "tst_MacProgressJournalView.moc"
