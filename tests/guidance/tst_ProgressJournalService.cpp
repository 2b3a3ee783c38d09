/*
 * Checks the monthly journal built from a list of transactions: which months get an entry, their
 * totals and savings rate, and which highlights are chosen and in what order. Most tests put data
 * in February and March 2025 and read the first entry, since entries run from newest to oldest and
 * a month is judged against the calendar month before it. Helpers build the input, search
 * highlights by kind, or turn a whole result into text without ids so that two runs can be
 * compared. The last tests cover month edges, time zones and the month cuts kept between calls.
 */
#include "AnalysisTesting.h"
#include "DateTesting.h"

#include "guidance/GuidanceMath.h"
#include "guidance/ProgressJournalService.h"

#include <QHashSeed>
#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;
using Case = JournalHighlightType::Case;
using Limits = QHash<TransactionCategory, Decimal>;

namespace {

// Expected month starts are built in the system zone, which is also how calls to journal() without
// a calendar argument are expected to cut the months.
QTimeZone zone() { return QTimeZone::systemTimeZone(); }

Transaction income(const QDateTime &date, const QString &amount)
{
    return make(Line{date, dec(amount.toLatin1()), QStringLiteral("Employer"), C::salary});
}

// The positive text is negated here. The default category is groceries, so tests that must keep
// categories out of play pass std::nullopt.
Transaction spend(const QDateTime &date, const QString &amount, std::optional<C> category = C::groceries)
{
    return make(Line{date, -dec(amount.toLatin1()), QStringLiteral("Shop"), category});
}

// A spending of 1 (uncategorised) on every day of the month: no no-spend days.
QList<Transaction> everyDay(int year, int month)
{
    QList<Transaction> list;
    for (int d = 1; d <= QDate(year, month, 1).daysInMonth(); ++d)
        list.append(spend(at(year, month, d), QStringLiteral("1"), std::nullopt));
    return list;
}

// Only the name, the target, the saved amount and the completed flag differ between the goals of
// these tests. The id is new on each call, so goals are told apart by name.
SavingsGoal goal(const QString &name, const char *target, const char *current, bool completed = false)
{
    const QDateTime now = at(2025, 1, 1);
    return SavingsGoal(QUuid::createUuid(), name, dec(target), dec(current), QStringLiteral("EUR"), std::nullopt,
                       completed, false, now, now, std::nullopt, QStringLiteral("star"), QStringLiteral("#3366FF"),
                       std::nullopt, false, std::nullopt);
}

// Returns a copy of the first highlight of that kind. Tests that dereference the result directly
// rely on the highlight being there.
std::optional<JournalHighlight> find(const QList<JournalHighlight> &highlights, Case kind)
{
    for (const JournalHighlight &h : highlights) {
        if (h.type.kind() == kind)
            return h;
    }
    return std::nullopt;
}

// Keeps the list order, so a comparison checks the ranking as well as the selection.
QList<Case> kinds(const QList<JournalHighlight> &highlights)
{
    QList<Case> list;
    for (const JournalHighlight &h : highlights)
        list.append(h.type.kind());
    return list;
}

// What a journal says, without its fresh ids.
QString describe(const ProgressJournalResult &result)
{
    // Entries, top categories and highlights are written in the order they come, so two equal
    // texts mean the same order as well as the same figures.
    QString text;
    for (const MonthlyJournalEntry &e : result.entries) {
        text += e.month.toString(Qt::ISODate) + u' ' + e.totalIncome.toString() + u' ' + e.totalExpenses.toString();
        for (const auto &top : e.topSpendingCategories)
            text += u' ' + rawValue(top.category) + u'=' + top.amount.toString();
        // A missing category is written as empty text and a missing percentage as -1, which keeps
        // it apart from a real 0.
        for (const JournalHighlight &h : e.highlights)
            text += QStringLiteral(" [%1 %2 %3]")
                        .arg(int(h.type.kind()))
                        .arg(h.category ? rawValue(*h.category) : QString())
                        .arg(h.percentage.value_or(-1));
        text += u'\n';
    }
    return text;
}

} // namespace

// With the reference on 10 April 2025, March is the newest month that can have an entry and
// February is the month it is compared with. April itself is still running and gets none.
class TestProgressJournalService : public QObject
{
    Q_OBJECT

    const QDateTime m_reference = at(2025, 4, 10);

private Q_SLOTS:
    // The second row starts at midnight on 1 April, the first instant of the reference month, so
    // it pins the edge: that instant no longer belongs to an earlier month.
    void noMonthsBeforeTheReference_data()
    {
        QTest::addColumn<QList<Transaction>>("transactions");
        QTest::newRow("nothing") << QList<Transaction>{};
        QTest::newRow("only the reference month and later")
            << QList<Transaction>{spend(at(2025, 4, 1, 0, 0), QStringLiteral("5")),
                                  spend(at(2025, 6, 1), QStringLiteral("5"))};
    }
    void noMonthsBeforeTheReference()
    {
        QFETCH(QList<Transaction>, transactions);
        const ProgressJournalResult result = ProgressJournalService::journal(transactions, Limits{}, {}, m_reference);
        QVERIFY(result.entries.isEmpty());
        QVERIFY(!result.hasEnoughData);
        // With no entries the most recent one is an empty optional, which callers have to test
        // before use.
        QVERIFY(!result.mostRecentEntry());
        QCOMPARE(result.entryCount(), 0);
    }

    void fourteenMonths()
    {
        QList<Transaction> all;
        // March 2025 back to February 2024; the thirteenth month (March 2024) saved 20 %,
        // the twelfth (April 2024) 30 %.
        for (int i = 1; i <= 14; ++i) {
            // Counts back from 10 April 2025, so i = 1 gives 10 March 2025, i = 12 gives 10 April
            // 2024 and i = 14 gives 10 February 2024.
            const QDateTime day = *CalendarDates::adding(m_reference, CalendarDates::Component::month, -i, zone());
            all.append(income(day, QStringLiteral("1000")));
            all.append(spend(day, i == 12 ? QStringLiteral("700") : QStringLiteral("800")));
        }
        const ProgressJournalResult result = ProgressJournalService::journal(all, Limits{}, {}, m_reference);
        QVERIFY(result.hasEnoughData);
        // Fourteen months have data but the journal stops at twelve, from March 2025 back to April
        // 2024.
        QCOMPARE(result.entryCount(), 12);
        QCOMPARE(result.entries.first().month, CalendarDates::startOfDay(QDate(2025, 3, 1), zone()));
        QCOMPARE(result.entries.last().month, CalendarDates::startOfDay(QDate(2024, 4, 1), zone()));
        QCOMPARE(result.mostRecentEntry()->id, result.entries.first().id);
        // The oldest entry shown still has its comparison, although March 2024 has no entry of its
        // own: 30 % against 20 % is an improvement of 10. Cutting the list to twelve before
        // comparing would lose this highlight.
        const std::optional<JournalHighlight> improved = find(result.entries.last().highlights, Case::savingsRateImproved);
        QVERIFY(improved);
        QCOMPARE(improved->percentage, 10);
        // The limit of twelve belongs to journal(); journalMonths() returns all fourteen months,
        // newest first.
        const QList<QDateTime> months = ProgressJournalService::journalMonths(all, m_reference, zone());
        QCOMPARE(months.size(), 14);
        QVERIFY(std::is_sorted(months.begin(), months.end(), std::greater<QDateTime>()));
    }

    // A month compares only with the calendar month before: after a gap, or years after
    // an imported sample, the card says nothing about change.
    void comparesOnlyWithTheCalendarMonthBefore_data()
    {
        QTest::addColumn<QDate>("older");
        QTest::addColumn<QDate>("newer");
        QTest::addColumn<bool>("compared");
        QTest::newRow("the month before") << QDate(2025, 2, 1) << QDate(2025, 3, 1) << true;
        QTest::newRow("across the new year") << QDate(2024, 12, 1) << QDate(2025, 1, 1) << true;
        QTest::newRow("a month without transactions between") << QDate(2025, 1, 1) << QDate(2025, 3, 1) << false;
        // Guards against matching on the month number alone, without the year.
        QTest::newRow("the same month a year before") << QDate(2024, 3, 1) << QDate(2025, 3, 1) << false;
        QTest::newRow("years before") << QDate(2016, 10, 1) << QDate(2025, 3, 1) << false;
    }
    void comparesOnlyWithTheCalendarMonthBefore()
    {
        QFETCH(QDate, older);
        QFETCH(QDate, newer);
        QFETCH(bool, compared);
        const auto on = [](const QDate &month, int day) { return at(month.year(), month.month(), day); };
        // The older month saves 100 of 1000 (10 %) and the newer one 300 (30 %), a gain of 20
        // points. Groceries fall from 900 to 700, about 22 %. Both changes are large enough to be
        // highlighted, so when they are missing it is because the months were not compared.
        const QList<Transaction> all = {income(on(older, 5), QStringLiteral("1000")),
                                        spend(on(older, 6), QStringLiteral("900")),
                                        income(on(newer, 5), QStringLiteral("1000")),
                                        spend(on(newer, 6), QStringLiteral("700"))};
        const ProgressJournalResult result = ProgressJournalService::journal(all, Limits{}, {}, m_reference);
        QCOMPARE(result.entryCount(), 2);
        const MonthlyJournalEntry &card = result.entries[0];
        QCOMPARE(card.month, CalendarDates::startOfDay(newer, zone()));
        QCOMPARE(card.savingsRate, 30);
        const std::optional<JournalHighlight> improved = find(card.highlights, Case::savingsRateImproved);
        // The savings rate and the category change must appear or vanish together, since both
        // depend on the same month before.
        QCOMPARE(bool(improved), compared);
        QCOMPARE(bool(find(card.highlights, Case::categorySpendingReduced)), compared);
        if (improved)
            QCOMPARE(improved->percentage, 20);
        // Either way the month keeps its own highlights.
        QVERIFY(find(card.highlights, Case::highestSpendingCategory));
        // The oldest month: no comparison, but its own highlights.
        QVERIFY(!find(result.entries[1].highlights, Case::savingsRateDeclined));
        QVERIFY(find(result.entries[1].highlights, Case::highestSpendingCategory));
    }

    void transfersOnlyMonth()
    {
        // Transfers out and savings in are left out of income and expenses, but they still give
        // the month an entry.
        const QList<Transaction> all = {spend(at(2025, 2, 5), QStringLiteral("500"), C::transfers),
                                        make(Line{at(2025, 2, 6), dec("500"), QStringLiteral("Me"), C::savings})};
        const ProgressJournalResult result = ProgressJournalService::journal(all, Limits{}, {}, m_reference);
        QCOMPARE(result.entryCount(), 1);
        const MonthlyJournalEntry &entry = result.entries.first();
        QCOMPARE(entry.totalIncome, Decimal());
        QCOMPARE(entry.totalExpenses, Decimal());
        // Without income there is no rate to work out, so it is empty rather than 0.
        QVERIFY(!entry.savingsRate);
        QVERIFY(entry.topSpendingCategories.isEmpty());
        // The transfer on the 5th does not count as spending, so all 28 days of February 2025 are
        // free of it.
        QCOMPARE(find(entry.highlights, Case::noExpenseDay)->type.days(), 28);
    }

    // A change of 5 points is highlighted and one of 4 is not, in both directions. A decline is
    // reported as a positive number: from 30 to 25 gives 5.
    void savingsRateChange_data()
    {
        QTest::addColumn<QString>("previousSpending");
        QTest::addColumn<QString>("spending");
        QTest::addColumn<int>("kind");  // -1: none
        QTest::addColumn<int>("percentage");
        QTest::newRow("30 to 35") << "700" << "650" << int(Case::savingsRateImproved) << 5;
        QTest::newRow("30 to 34") << "700" << "660" << -1 << 0;
        QTest::newRow("30 to 25") << "700" << "750" << int(Case::savingsRateDeclined) << 5;
        // 0.145 × 100 is 14.499… in floating point; the rate must round to 15.
        QTest::newRow("10 to 14.5") << "900" << "855" << int(Case::savingsRateImproved) << 5;
        // Each rate is rounded before the subtraction: 9.4 becomes 9 and 14.5 becomes 15, which
        // gives 6. Subtracting first would give 5.1, and so 5.
        QTest::newRow("9.4 to 14.5") << "906" << "855" << int(Case::savingsRateImproved) << 6;
    }
    void savingsRateChange()
    {
        QFETCH(QString, previousSpending);
        QFETCH(QString, spending);
        QFETCH(int, kind);
        QFETCH(int, percentage);
        const QList<Transaction> all = {income(at(2025, 2, 5), QStringLiteral("1000")),
                                        spend(at(2025, 2, 6), previousSpending),
                                        income(at(2025, 3, 5), QStringLiteral("1000")), spend(at(2025, 3, 6), spending)};
        // The list is copied by value. first() refers into a temporary result that is gone at the
        // end of this statement, so a reference would dangle.
        const QList<JournalHighlight> highlights =
            ProgressJournalService::journal(all, Limits{}, {}, m_reference).entries.first().highlights;
        const bool improved = find(highlights, Case::savingsRateImproved).has_value();
        const bool declined = find(highlights, Case::savingsRateDeclined).has_value();
        QCOMPARE(improved, kind == int(Case::savingsRateImproved));
        QCOMPARE(declined, kind == int(Case::savingsRateDeclined));
        // A kind of -1 is no valid Case, so the cast is made only when a highlight is expected.
        if (kind >= 0)
            QCOMPARE(find(highlights, Case(kind))->percentage, percentage);
    }

    // Halves round away from zero. 29 of 200 is 14.5 % and gives 15, -29 of 200 gives -15, and 5
    // of 1000 is 0.5 % and gives 1.
    void savingsRateRoundsInDecimal_data()
    {
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("spending");
        QTest::addColumn<int>("rate");
        QTest::newRow("0.145") << "200" << "171" << 15;
        QTest::newRow("0.29") << "1000" << "710" << 29;
        QTest::newRow("-0.145") << "200" << "229" << -15;
        QTest::newRow("0.005") << "1000" << "995" << 1;
    }
    void savingsRateRoundsInDecimal()
    {
        QFETCH(QString, income);
        QFETCH(QString, spending);
        QFETCH(int, rate);
        // The :: reaches the helper, because the fetched variable of the same name hides it here.
        const QList<Transaction> all = {::income(at(2025, 3, 5), income), spend(at(2025, 3, 6), spending)};
        QCOMPARE(ProgressJournalService::journal(all, Limits{}, {}, m_reference).entries.first().savingsRate, rate);
    }

    // Three of four (75 %) is good, two of four (50 %) earns neither highlight, and one of three
    // is poor, with 33.3 rounded to 33. None of one is poor with a percentage of 0, which is a
    // real value and not a missing one.
    void budgetAdherence_data()
    {
        QTest::addColumn<int>("budgeted");
        QTest::addColumn<int>("under");
        QTest::addColumn<int>("kind");  // -1: none
        QTest::addColumn<int>("percentage");
        QTest::newRow("3 of 4") << 4 << 3 << int(Case::budgetAdherenceGood) << 75;
        QTest::newRow("2 of 4") << 4 << 2 << -1 << 0;
        QTest::newRow("1 of 3") << 3 << 1 << int(Case::budgetAdherencePoor) << 33;
        QTest::newRow("0 of 1") << 1 << 0 << int(Case::budgetAdherencePoor) << 0;
    }
    // Spending exactly the limit counts as under budget here. The budget wins in
    // tst_PositiveReinforcementService.cpp follow another rule, where 100 spent of 100 does not
    // count, so the two must not be merged carelessly.
    void budgetAdherence()
    {
        QFETCH(int, budgeted);
        QFETCH(int, under);
        QFETCH(int, kind);
        QFETCH(int, percentage);
        const QList<C> categories = {C::groceries, C::restaurants, C::shopping, C::health};
        Limits limits;
        QList<Transaction> all;
        for (int i = 0; i < budgeted; ++i) {
            limits.insert(categories[i], Decimal(100));
            // Those within spend exactly their limit; the others one cent more.
            all.append(spend(at(2025, 3, 5), i < under ? QStringLiteral("100") : QStringLiteral("100.01"),
                             categories[i]));
        }
        const MonthlyJournalEntry entry =
            ProgressJournalService::journal(all, limits, {}, m_reference).entries.first();
        QCOMPARE(entry.totalBudgetedCategories, budgeted);
        QCOMPARE(entry.categoriesUnderBudget, under);
        // Each budgeted category is either under or over, so the two counts add up to the total.
        QCOMPARE(entry.categoriesOverBudget, budgeted - under);
        // Both kinds are checked for each row, so a middling month must show neither and a good
        // one must not show the poor highlight too.
        const bool good = find(entry.highlights, Case::budgetAdherenceGood).has_value();
        const bool poor = find(entry.highlights, Case::budgetAdherencePoor).has_value();
        QCOMPARE(good, kind == int(Case::budgetAdherenceGood));
        QCOMPARE(poor, kind == int(Case::budgetAdherencePoor));
        if (kind >= 0)
            QCOMPARE(find(entry.highlights, Case(kind))->percentage, percentage);
    }

    // A change of 10 % of the earlier amount is enough, and the exact share decides: 19 of 200 is
    // 9.5 %, which would round to 10, yet it is not highlighted. The value is the size of the
    // change without a sign, so a rise and a fall of 20 both give 20.
    void categoryChange_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");  // "0": no spending
        QTest::addColumn<int>("kind");  // -1: none
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("percentage");
        QTest::newRow("200 to 180") << "200" << "180" << int(Case::categorySpendingReduced) << "20" << 10;
        QTest::newRow("200 to 181") << "200" << "181" << -1 << "" << 0;
        QTest::newRow("200 to 220") << "200" << "220" << int(Case::categorySpendingIncreased) << "20" << 10;
        QTest::newRow("200 to 219") << "200" << "219" << -1 << "" << 0;
        QTest::newRow("100 to nothing") << "100" << "0" << int(Case::categorySpendingReduced) << "100" << 100;
        // 0.03 of 0.30 is exactly 10 % in decimal. Binary floating point lands just below that,
        // and the highlight would be lost.
        QTest::newRow("0.30 to 0.27") << "0.30" << "0.27" << int(Case::categorySpendingReduced) << "0.03" << 10;
        QTest::newRow("3 to 3.87: 29% exactly") << "3" << "3.87" << int(Case::categorySpendingIncreased) << "0.87"
                                                 << 29;
    }
    void categoryChange()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, kind);
        QFETCH(QString, value);
        QFETCH(int, percentage);
        // The uncategorised 1 gives March an entry even when restaurants has no spending there.
        // Without it, the "100 to nothing" row would have February as its first entry. Having no
        // category, it does not compete as a category change.
        QList<Transaction> all = {spend(at(2025, 2, 5), before, C::restaurants),
                                  spend(at(2025, 3, 5), QStringLiteral("1"), std::nullopt)};
        if (after != u"0")
            all.append(spend(at(2025, 3, 6), after, C::restaurants));
        const QList<JournalHighlight> highlights =
            ProgressJournalService::journal(all, Limits{}, {}, m_reference).entries.first().highlights;
        const std::optional<JournalHighlight> reduced = find(highlights, Case::categorySpendingReduced);
        const std::optional<JournalHighlight> increased = find(highlights, Case::categorySpendingIncreased);
        QCOMPARE(reduced.has_value(), kind == int(Case::categorySpendingReduced));
        QCOMPARE(increased.has_value(), kind == int(Case::categorySpendingIncreased));
        if (kind >= 0) {
            const JournalHighlight h = *find(highlights, Case(kind));
            QCOMPARE(h.value, dec(value.toLatin1()));
            QCOMPARE(h.percentage, percentage);
            // The category is held twice, in the highlight and inside its type, and the two must
            // agree.
            QCOMPARE(h.category, C::restaurants);
            QCOMPARE(h.type.category(), C::restaurants);
            QCOMPARE(h.iconName, iconName(C::restaurants));
        }
    }

    void largerFallInMoneyWins()
    {
        // Shopping falls 50 of 1000 (5 %, no candidate), groceries 60 of 300, restaurants
        // 40 of 50: groceries wins on money.
        const QList<Transaction> all = {
            spend(at(2025, 2, 5), QStringLiteral("300"), C::groceries),
            spend(at(2025, 2, 5), QStringLiteral("50"), C::restaurants),
            spend(at(2025, 3, 5), QStringLiteral("240"), C::groceries),
            spend(at(2025, 3, 5), QStringLiteral("10"), C::restaurants),
        };
        const QList<JournalHighlight> highlights =
            ProgressJournalService::journal(all, Limits{}, {}, m_reference).entries.first().highlights;
        QCOMPARE(find(highlights, Case::categorySpendingReduced)->category, C::groceries);
    }

    // A goal qualifies from exactly 10 % up to, but not including, 100 %, and 99.99 of 1000 is not
    // rounded up into the range. Completed goals are passed over even at 50 %, and so is a zero
    // target, which has no ratio.
    void goalProgress_data()
    {
        QTest::addColumn<QList<SavingsGoal>>("goals");
        QTest::addColumn<QString>("name");  // empty: none
        QTest::addColumn<int>("percentage");
        QTest::newRow("exactly 10 %") << QList<SavingsGoal>{goal(QStringLiteral("Bike"), "1000", "100")} << "Bike" << 10;
        QTest::newRow("just under 10 %") << QList<SavingsGoal>{goal(QStringLiteral("Bike"), "1000", "99.99")} << "" << 0;
        QTest::newRow("at 100 %") << QList<SavingsGoal>{goal(QStringLiteral("Bike"), "1000", "1000")} << "" << 0;
        QTest::newRow("completed") << QList<SavingsGoal>{goal(QStringLiteral("Bike"), "1000", "500", true)} << "" << 0;
        QTest::newRow("zero target") << QList<SavingsGoal>{goal(QStringLiteral("Bike"), "0", "500")} << "" << 0;
        // The order of the list decides, not the progress: Car at 29 % is taken although Bike
        // stands at 90 %.
        QTest::newRow("first of two") << QList<SavingsGoal>{goal(QStringLiteral("Car"), "1000", "290"),
                                                           goal(QStringLiteral("Bike"), "1000", "900")}
                                      << "Car" << 29;
        // 1e30 of 0.01 is a ratio of 1e32, far beyond what an int can hold as a percentage. The
        // goal must be passed over as above 100 %, leaving Bike with 1 of 3, or 33 %.
        QTest::newRow("huge ratio") << QList<SavingsGoal>{goal(QStringLiteral("Huge"), "0.01", "1e30"),
                                                         goal(QStringLiteral("Bike"), "3", "1")}
                                    << "Bike" << 33;
    }
    void goalProgress()
    {
        QFETCH(QList<SavingsGoal>, goals);
        QFETCH(QString, name);
        QFETCH(int, percentage);
        // Goals alone make no entry; one spending in March is needed for the highlight to have a
        // month to appear in.
        const QList<Transaction> all = {spend(at(2025, 3, 5), QStringLiteral("10"))};
        const QList<JournalHighlight> highlights =
            ProgressJournalService::journal(all, Limits{}, goals, m_reference).entries.first().highlights;
        const std::optional<JournalHighlight> h = find(highlights, Case::goalProgress);
        QCOMPARE(h.has_value(), !name.isEmpty());
        if (h) {
            QCOMPARE(h->goalName, name);
            QCOMPARE(h->type.goalName(), name);
            QCOMPARE(h->percentage, percentage);
            QCOMPARE(h->iconName, QStringLiteral("target"));
        }
    }

    // Three free days are the least that earn a highlight. Two are still counted but not shown.
    void noSpendDays_data()
    {
        QTest::addColumn<int>("freeDays");
        QTest::addColumn<int>("highlighted");  // 0: none
        QTest::newRow("two") << 2 << 0;
        QTest::newRow("three") << 3 << 3;
    }
    void noSpendDays()
    {
        QFETCH(int, freeDays);
        QFETCH(int, highlighted);
        QList<Transaction> all;
        // Days 1 to freeDays stay empty and every later day of March gets a spending at midnight,
        // its very first instant. With three free days the spending starts on the 4th.
        for (int d = 1 + freeDays; d <= 31; ++d)
            all.append(spend(at(2025, 3, d, 0, 0), QStringLiteral("2")));
        all.append(spend(at(2025, 3, 31, 23, 59), QStringLiteral("2")));  // the same day twice
        const QDateTime march = CalendarDates::startOfDay(QDate(2025, 3, 1), zone());
        // Called directly, the count comes back as it is, 2 included; the minimum of three is
        // applied when the highlight is chosen.
        QCOMPARE(ProgressJournalService::noSpendDays(march, all, zone()), freeDays);
        const std::optional<JournalHighlight> h = find(
            ProgressJournalService::journal(all, Limits{}, {}, m_reference).entries.first().highlights,
            Case::noExpenseDay);
        QCOMPARE(h.has_value(), highlighted > 0);
        if (h)
            QCOMPARE(h->type.days(), highlighted);
    }

    void sevenCandidatesKeepTheTopFive()
    {
        // March saves 300 of 1000 against 200 in February, groceries fall from 300 to 200,
        // restaurants rise from 100 to 150, and shopping is the largest category with 350.
        // Spending falls on one day only, so March also has 30 free days.
        QList<Transaction> all = {
            income(at(2025, 2, 1), QStringLiteral("1000")), spend(at(2025, 2, 2), QStringLiteral("300"), C::groceries),
            spend(at(2025, 2, 2), QStringLiteral("100"), C::restaurants),
            spend(at(2025, 2, 2), QStringLiteral("400"), C::shopping),
            income(at(2025, 3, 1), QStringLiteral("1000")), spend(at(2025, 3, 2), QStringLiteral("200"), C::groceries),
            spend(at(2025, 3, 2), QStringLiteral("150"), C::restaurants),
            spend(at(2025, 3, 2), QStringLiteral("350"), C::shopping),
        };
        // Shopping has the only limit, and 350 is under 400, so adherence is one of one and adds
        // the good budget highlight.
        const Limits limits = {{C::shopping, Decimal(400)}};
        const QList<SavingsGoal> goals = {goal(QStringLiteral("Bike"), "1000", "500")};
        const QList<JournalHighlight> highlights =
            ProgressJournalService::journal(all, limits, goals, m_reference).entries.first().highlights;
        // The rise in restaurants and the free days are the two candidates that drop out. The
        // order checked here is the ranking, so a new kind of highlight or a changed rank will
        // show up in this list.
        QCOMPARE(kinds(highlights), (QList<Case>{Case::savingsRateImproved, Case::budgetAdherenceGood,
                                                 Case::categorySpendingReduced, Case::goalProgress,
                                                 Case::highestSpendingCategory}));
        QCOMPARE(highlights[0].iconName, QStringLiteral("arrow.up.right.circle.fill"));
        QCOMPARE(highlights[4].category, C::shopping);
        QCOMPARE(highlights[4].value, Decimal(350));
        // The largest category is reported as a fact about the month, not as good news, so it must
        // not be marked positive.
        QVERIFY(!highlights[4].isPositive);
        // A set drops duplicates, so a size of five proves that the ids differ from one another.
        QSet<QUuid> ids;
        for (const JournalHighlight &h : highlights)
            ids.insert(h.id);
        QCOMPARE(ids.size(), 5);
    }

    void tiesGoByDeclarationOrder()
    {
        // Equal amounts in the top list, equal falls in money: declaration order decides
        // (restaurants before shopping before travel before gifts).
        const QList<Transaction> all = {
            spend(at(2025, 2, 2), QStringLiteral("100"), C::gifts),
            spend(at(2025, 2, 2), QStringLiteral("100"), C::travel),
            spend(at(2025, 2, 2), QStringLiteral("100"), C::shopping),
            spend(at(2025, 2, 2), QStringLiteral("100"), C::restaurants),
            spend(at(2025, 3, 2), QStringLiteral("50"), C::gifts),
            spend(at(2025, 3, 2), QStringLiteral("50"), C::travel),
            spend(at(2025, 3, 2), QStringLiteral("50"), C::shopping),
            spend(at(2025, 3, 2), QStringLiteral("50"), C::restaurants),
        };
        const MonthlyJournalEntry entry = ProgressJournalService::journal(all, Limits{}, {}, m_reference).entries.first();
        QList<C> top;
        for (const auto &pair : entry.topSpendingCategories)
            top.append(pair.category);
        // The top list holds three categories, so the tie rule also decides which of the four is
        // left out: gifts, the last one declared.
        QCOMPARE(top, (QList<C>{C::restaurants, C::shopping, C::travel}));
        QCOMPARE(find(entry.highlights, Case::categorySpendingReduced)->category, C::restaurants);

        // The same under a hash seed of 0 and a random one.
        QHashSeed::setDeterministicGlobalSeed();
        // A QHash takes up the global seed when it is created, so the seed has to be set before
        // the call whose result serves as the reference.
        const QString fixed = describe(ProgressJournalService::journal(all, Limits{}, {}, m_reference));
        // Returns the process to a random seed, which then stays in force for the slots that run
        // later.
        QHashSeed::resetRandomGlobalSeed();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(describe(ProgressJournalService::journal(all, Limits{}, {}, m_reference)), fixed);
    }

    void idsAreFreshEveryCall()
    {
        // A single spending leaves 30 free days in March, more than the three a highlight needs,
        // so there is a first highlight whose id can be compared.
        const QList<Transaction> all = {spend(at(2025, 3, 5), QStringLiteral("10"))};
        const ProgressJournalResult a = ProgressJournalService::journal(all, Limits{}, {}, m_reference);
        const ProgressJournalResult b = ProgressJournalService::journal(all, Limits{}, {}, m_reference);
        QVERIFY(a.entries[0].id != b.entries[0].id);
        QVERIFY(a.entries[0].highlights[0].id != b.entries[0].highlights[0].id);
        // Apart from the ids, the two results have to read the same.
        QCOMPARE(describe(a), describe(b));
    }

    void snapshotFormUsesItsLimits()
    {
        AlertSettingsSnapshot snapshot;
        // The 10 spent is above this limit of 5, so one category over budget shows that the limits
        // were taken from the snapshot.
        snapshot.limits = {{C::groceries, Decimal(5)}};
        const QList<Transaction> all = {spend(at(2025, 3, 5), QStringLiteral("10"))};
        const MonthlyJournalEntry entry = ProgressJournalService::journal(all, snapshot, {}, m_reference).entries.first();
        QCOMPARE(entry.categoriesOverBudget, 1);
    }

    // The months are cut in the process's zone: the last minute of February stays in
    // February, the first of March in March.
    void monthEdgesInTheZone()
    {
        const QList<Transaction> all = {spend(at(2025, 2, 28, 23, 59), QStringLiteral("10")),
                                        spend(at(2025, 3, 1, 0, 0), QStringLiteral("20"))};
        const ProgressJournalResult result = ProgressJournalService::journal(all, Limits{}, {}, m_reference);
        // The two spendings are one minute apart but belong to different months, so each gets an
        // entry of its own.
        QCOMPARE(result.entryCount(), 2);
        QCOMPARE(result.entries[0].totalExpenses, Decimal(20));
        QCOMPARE(result.entries[1].totalExpenses, Decimal(10));
        QCOMPARE(result.entries[0].month, CalendarDates::startOfDay(QDate(2025, 3, 1), zone()));
        for (const QDate &day : clockChangeDays(2025)) {
            // Half past midnight on a day when the clocks change is where a start of day worked
            // out with a fixed offset could go wrong.
            const QList<Transaction> edge = {spend(QDateTime(day, QTime(0, 30), zone()), QStringLiteral("5"))};
            // Moves the reference into the following month, so that the month of the spending lies
            // before it and can have an entry. For a change on 30 March the reference becomes 30
            // April.
            const QDateTime next = *CalendarDates::adding(QDateTime(day, QTime(12, 0), zone()),
                                                          CalendarDates::Component::month, 1, zone());
            QCOMPARE(ProgressJournalService::journal(edge, Limits{}, {}, next).entryCount(), 1);
        }
    }
    // The months of a list are cut once and kept: a kept cut answers as a fresh one, and
    // a changed list or another zone is cut anew.
    void keptCutAnswersAsAFreshOne()
    {
        // The February groceries of 60 exceed this limit, so the budget highlights take part in
        // the compared text too.
        const Limits limits = {{C::groceries, Decimal(50)}};
        // Forgets the kept cuts before the call, so the journal has to cut the months again. This
        // is the reference answer for the checks below.
        const auto fresh = [&](const QList<Transaction> &rows, const QTimeZone &calendar) {
            guidance::LedgerMonths::forgetKeptCuts();
            return describe(ProgressJournalService::journal(rows, limits, {}, m_reference, calendar));
        };
        // Leaves the kept cuts alone, so the answer may rest on what an earlier call stored. The
        // order of the calls below therefore matters.
        const auto kept = [&](const QList<Transaction> &rows, const QTimeZone &calendar) {
            return describe(ProgressJournalService::journal(rows, limits, {}, m_reference, calendar));
        };
        const QList<Transaction> all = {income(at(2025, 2, 3), QStringLiteral("1000")),
                                        spend(at(2025, 2, 28, 23, 30), QStringLiteral("60")),
                                        income(at(2025, 3, 3), QStringLiteral("1000")),
                                        spend(at(2025, 3, 5), QStringLiteral("40"), C::restaurants)};
        const QString first = fresh(all, zone());
        // Same list and zone as the call just before, so a cut is already there to be reused.
        QCOMPARE(kept(all, zone()), first);

        QList<Transaction> changed = all;
        // The copy detaches on this write, so the original list stays as it was. Length, dates and
        // categories remain equal and only an amount changes, from 40 to 400, so a cut recognised
        // by size or dates alone would give a stale answer.
        changed[3] = spend(at(2025, 3, 5), QStringLiteral("400"), C::restaurants);
        const QString afterChange = kept(changed, zone());
        QVERIFY(afterChange != first);
        // The fresh call must come after the kept one. Run first, it would replace the old cut,
        // and the kept call would no longer be put to the test.
        QCOMPARE(afterChange, fresh(changed, zone()));

        // Fourteen hours ahead, the last evening of February is in March.
        const QTimeZone ahead("Pacific/Kiritimati");
        // The result is dropped on purpose. The fresh call above forgot the cuts, so this one
        // stores a cut of the same list in the system zone, which the next call must not reuse for
        // another zone.
        kept(all, zone());
        const QString elsewhere = kept(all, ahead);
        // On a system running on UTC, 23:30 on 28 February is 13:30 on 1 March in that zone. The
        // 60 then moves to March, whose expenses become 100 instead of 40.
        QVERIFY(elsewhere != first);
        QCOMPARE(elsewhere, fresh(all, ahead));
    }
};

// No slot needs a GUI, so a plain core application is enough. The .moc include must follow the
// class, since the generated code refers to its definition.
QTEST_GUILESS_MAIN(TestProgressJournalService)
#include "tst_ProgressJournalService.moc"
