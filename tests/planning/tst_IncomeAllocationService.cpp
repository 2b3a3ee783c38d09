/*
 * Checks how a month's income is divided into money put towards savings goals, money reserved by
 * category limits and the rest, and how goals with a percentage share fare against their targets.
 * The tests pass hand-built ledgers, limits and goals to static service calls and compare exact
 * decimals. They share no state beyond the fixed month and zone. Small helpers flatten result
 * lists into strings or kinds, so one comparison covers both content and order. Months without
 * income must give no result at all rather than zeros.
 */
#include "analysis/SpendingAlertSettings.h"
#include "localization/L10n.h"
#include "planning/IncomeAllocationService.h"

#include "DecimalTesting.h"
#include "PlanningTesting.h"

#include <QTest>

using namespace planning_testing;
using Cat = TransactionCategory;
using Service = IncomeAllocationService;

namespace {

const QDateTime month = at(2025, 6, 10);
// The system zone matches the plain startOfDay() that goalSummary() expects for currentMonth.
const QTimeZone zone = QTimeZone::systemTimeZone();

// Each call makes a new id, so ledger lines have to be linked through the id() of the built goal.
// A goal without a percent still collects savings but takes no part in goalAllocationSummary().
SavingsGoal goal(const QString &name, std::optional<double> percent = std::nullopt, bool completed = false,
                 bool archived = false, const char *target = "1000", const char *current = "0")
{
    return SavingsGoal(QUuid::createUuid(), name, dec(target), dec(current), QStringLiteral("EUR"), std::nullopt,
                       completed, archived, at(2025, 1, 1), at(2025, 1, 1), std::nullopt, QStringLiteral("star.fill"),
                       QStringLiteral("#4078D9"), percent, false, std::nullopt);
}

// A category missing from the hash has no limit, which is not the same as a limit of 0:
// overCommittedAndEmptyMonths() expects the latter to count as data.
AlertSettingsSnapshot withLimits(const QHash<TransactionCategory, Decimal> &limits)
{
    AlertSettingsSnapshot snapshot;
    snapshot.limits = limits;
    return snapshot;
}

// Keeps the order of the items, so comparing the result also checks the sorting. An item Holiday
// with 500 becomes Holiday=500.
QStringList lines(const QList<AllocationBreakdownItem> &items)
{
    QStringList out;
    for (const AllocationBreakdownItem &item : items)
        out.append(item.name + QLatin1Char('=') + item.amount.toString());
    return out;
}

QList<AllocationSegmentType> types(const QList<AllocationSegment> &segments)
{
    QList<AllocationSegmentType> out;
    for (const AllocationSegment &s : segments)
        out.append(s.type);
    return out;
}

}  // namespace

// Makes the enum known to Qt's meta-type system, through which lists of it travel as a test data
// column. The macro has to stand at global scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(AllocationSegmentType)

class TestIncomeAllocationService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void segmentTypesRoundTrip()
    {
        QCOMPARE(allCases<AllocationSegmentType>().size(), 3);
        for (AllocationSegmentType type : allCases<AllocationSegmentType>())
            QCOMPARE(fromRawValue<AllocationSegmentType>(rawValue(type)), type);
        QCOMPARE(rawValue(AllocationSegmentType::unallocated), QStringLiteral("unallocated"));
        QVERIFY(!fromRawValue<AllocationSegmentType>(u"Savings"));
    }

    // May's 5000 and July's -100 lie one day outside June on either side. Counting them would give
    // an income of 8000 or savings of 600.
    void theMonthsIncomeGoesToSavingsBudgetsAndTheRest()
    {
        const SavingsGoal a = goal(QStringLiteral("Holiday"));
        const QList<Transaction> ledger{line(at(2025, 6, 1), "3000", Cat::salary),
                                        line(at(2025, 6, 3), "-300", Cat::transfers, a.id()),
                                        line(at(2025, 6, 20), "-200", std::nullopt, a.id()),
                                        line(at(2025, 5, 31), "5000", Cat::salary),
                                        line(at(2025, 7, 1), "-100", std::nullopt, a.id())};
        // A hash has no dependable order, so the expected one, 400 before 150, has to come from
        // the service.
        const QHash<Cat, Decimal> limits{{Cat::restaurants, dec("150")}, {Cat::groceries, dec("400")}};
        const std::optional<IncomeAllocationResult> r = Service::allocation(ledger, withLimits(limits), {a}, month, zone);
        QVERIFY(r);
        QCOMPARE(r->totalIncome, dec("3000"));
        // 300 + 200: the link to the goal decides, whether the line is a transfer or has no
        // category.
        QCOMPARE(r->savingsSegment.amount, dec("500"));
        QCOMPARE(lines(r->savingsSegment.breakdown), QStringList{"Holiday=500"});
        QCOMPARE(r->budgetedSegment.amount, dec("550"));
        QCOMPARE(lines(r->budgetedSegment.breakdown),
                 (QStringList{displayName(Cat::groceries) + "=400", displayName(Cat::restaurants) + "=150"}));
        // 3000 - 500 - 550. The budgeted part is the limits themselves; the ledger holds no
        // restaurant or grocery spending.
        QCOMPARE(r->unallocatedSegment.amount, dec("1950"));
        QVERIFY(r->unallocatedSegment.breakdown.isEmpty());
        // Shares are percentages of the income: 500 / 3000 gives 16.67, 550 / 3000 gives 18.33.
        // Neither has an exact double, so the comparison allows for rounding.
        QVERIFY(qFuzzyCompare(r->savingsSegment.percentage, 50.0 / 3));
        QVERIFY(qFuzzyCompare(r->budgetedSegment.percentage, 55.0 / 3));
        QVERIFY(qFuzzyCompare(r->unallocatedSegment.percentage, 65.0));
        QVERIFY(r->hasEnoughData);
        QVERIFY(!r->wasOverCommitted);
        QCOMPARE(r->overCommittedAmount, Decimal(0));
        QCOMPARE(types(r->segments()), (QList<AllocationSegmentType>{AllocationSegmentType::savings,
                                                                      AllocationSegmentType::budgeted,
                                                                      AllocationSegmentType::unallocated}));
    }

    void theLiveSettingsAreReadThroughOneSnapshot()
    {
        planning_testing::SettingsFixture fixture;
        fixture.init();
        SpendingAlertSettings settings(fixture.settings(), QStringLiteral("entity.X."));
        settings.setBudgetLimit(dec("400"), Cat::groceries);
        settings.setBudgetLimit(dec("250"), Cat::pets);
        const QList<Transaction> ledger{line(at(2025, 6, 1), "2000", Cat::salary)};
        const std::optional<IncomeAllocationResult> live = Service::allocation(ledger, settings, {}, month);
        QVERIFY(live);
        QCOMPARE(live->budgetedSegment.amount, dec("650"));
        QCOMPARE(lines(live->budgetedSegment.breakdown),
                 (QStringList{displayName(Cat::groceries) + "=400", displayName(Cat::pets) + "=250"}));
        QCOMPARE(live->unallocatedSegment.amount, dec("1350"));
        // Limits alone are not enough: an empty ledger has no income to divide.
        QVERIFY(!Service::allocation({}, settings, {}, month));
        fixture.cleanup();
    }

    // Amounts travel as text so that dec() builds exact decimals. An empty saved amount leaves out
    // the savings line altogether.
    void overCommittedAndEmptyMonths_data()
    {
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("limit");  // empty: none
        QTest::addColumn<QString>("unallocated");
        QTest::addColumn<bool>("overCommitted");
        QTest::addColumn<QString>("overBy");
        QTest::addColumn<bool>("enoughData");
        QTest::addColumn<QList<AllocationSegmentType>>("segments");
        using T = AllocationSegmentType;
        // 1000 - 300 - 900 is -200: the rest is held at 0 and the shortfall is reported as 200. A
        // segment of 0 drops out of segments().
        QTest::newRow("over-committed") << "1000" << "300" << "900" << "0" << true << "200" << true
                                        << QList<T>{T::savings, T::budgeted};
        QTest::newRow("no limits, nothing saved") << "1000" << "" << "" << "1000" << false << "0" << false
                                                  << QList<T>{T::unallocated};
        // The limit entry exists, so hasEnoughData is true, but its amount of 0 still puts no
        // budgeted segment into segments().
        QTest::newRow("a limit of 0 still counts as data") << "1000" << "" << "0" << "1000" << false << "0" << true
                                                           << QList<T>{T::unallocated};
        // 1000 - 400 - 600 is exactly 0, the boundary: not over-committed, yet no unallocated
        // segment either.
        QTest::newRow("exactly used up") << "1000" << "400" << "600" << "0" << false << "0" << true
                                         << QList<T>{T::savings, T::budgeted};
    }
    void overCommittedAndEmptyMonths()
    {
        QFETCH(QString, income);
        QFETCH(QString, saved);
        QFETCH(QString, limit);
        QFETCH(QString, unallocated);
        QFETCH(bool, overCommitted);
        QFETCH(QString, overBy);
        QFETCH(bool, enoughData);
        QFETCH(QList<AllocationSegmentType>, segments);
        const SavingsGoal a = goal(QStringLiteral("A"));
        QList<Transaction> ledger{line(at(2025, 6, 2), qPrintable(income))};
        if (!saved.isEmpty())
            ledger.append(line(at(2025, 6, 3), qPrintable(QLatin1Char('-') + saved), std::nullopt, a.id()));
        QHash<Cat, Decimal> limits;
        if (!limit.isEmpty())
            limits.insert(Cat::shopping, dec(qPrintable(limit)));
        const std::optional<IncomeAllocationResult> r = Service::allocation(ledger, withLimits(limits), {a}, month, zone);
        QVERIFY(r);
        QCOMPARE(r->unallocatedSegment.amount, dec(qPrintable(unallocated)));
        QCOMPARE(r->wasOverCommitted, overCommitted);
        QCOMPARE(r->overCommittedAmount, dec(qPrintable(overBy)));
        QCOMPARE(r->hasEnoughData, enoughData);
        QCOMPARE(types(r->segments()), segments);
        const double percentSum =
            r->savingsSegment.percentage + r->budgetedSegment.percentage + r->unallocatedSegment.percentage;
        // Percentages are not scaled down to fit: the over-committed row gives 30 + 90 + 0 = 120.
        // Otherwise the three parts make up the whole income.
        QVERIFY(overCommitted ? percentSum > 100 : qFuzzyCompare(percentSum, 100.0));
    }

    // Incoming money that is a transfer, a savings line or linked to a goal is not income. The
    // limit and the goal's share are present, so the missing income is what empties both results.
    void monthsWithoutIncomeGiveNoValue()
    {
        const SavingsGoal a = goal(QStringLiteral("A"), 10);
        const QList<Transaction> ledger{line(at(2025, 6, 2), "500", Cat::transfers),
                                        line(at(2025, 6, 3), "500", Cat::savings),
                                        line(at(2025, 6, 4), "500", std::nullopt, a.id()),
                                        line(at(2025, 6, 5), "-40", Cat::groceries)};
        QCOMPARE(Service::monthlyIncome(ledger, month, zone), Decimal(0));
        QVERIFY(!Service::allocation(ledger, withLimits({{Cat::groceries, dec("100")}}), {a}, month, zone));
        QVERIFY(!Service::goalAllocationSummary(ledger, {a}, month, zone));
    }

    // Savings are summed by absolute value per linked goal: A gets 100 + 40 = 140. May's -999 for
    // B lies outside the month.
    void savingsPerGoal()
    {
        const SavingsGoal a = goal(QStringLiteral("A"));
        const SavingsGoal b = goal(QStringLiteral("B"));
        const QUuid gone = QUuid::createUuid();
        const QUuid alsoGone = QUuid::createUuid();
        const QList<Transaction> ledger{line(at(2025, 6, 2), "-100", std::nullopt, a.id()),
                                        line(at(2025, 6, 3), "40", std::nullopt, a.id()),  // taken out: still counts
                                        line(at(2025, 6, 4), "-300", std::nullopt, b.id()),
                                        line(at(2025, 6, 5), "-70", std::nullopt, gone),
                                        line(at(2025, 6, 6), "-60", std::nullopt, alsoGone),
                                        line(at(2025, 5, 6), "-999", std::nullopt, b.id())};
        const Service::Savings s = Service::savingsThisMonth(ledger, {a, b}, month, zone);
        QCOMPARE(s.total, dec("570"));
        const QString unknown = L10n::savings_goals();
        // Ordered by amount, so B comes before A. The two ids without a goal share a label yet
        // stay separate items; merged they would read 130. The total of 570 includes them.
        QCOMPARE(lines(s.items), (QStringList{"B=300", "A=140", unknown + "=70", unknown + "=60"}));
        const Service::Savings empty = Service::savingsThisMonth(ledger, {a, b}, at(2025, 4, 1), zone);
        QCOMPARE(empty.total, Decimal(0));
        QVERIFY(empty.items.isEmpty());
    }

    // A goal's target is its percentage of the income: 10 percent of 2000 is 200 and 25 percent is
    // 500. Money linked to a goal is no income, so A's 250 does not raise the base to 2250.
    void goalSummary()
    {
        const SavingsGoal a = goal(QStringLiteral("A"), 10);
        const SavingsGoal b = goal(QStringLiteral("B"), 25);
        // Each is left out for a different reason: completed, archived, no percentage, and a
        // percentage of 0.
        const QList<SavingsGoal> ignored{goal(QStringLiteral("done"), 5, true), goal(QStringLiteral("old"), 5, false, true),
                                         goal(QStringLiteral("no share")), goal(QStringLiteral("zero"), 0.0)};
        const QList<Transaction> ledger{line(at(2025, 6, 1), "2000", Cat::salary),
                                        line(at(2025, 6, 2), "250", std::nullopt, a.id()),
                                        line(at(2025, 6, 3), "-250", std::nullopt, b.id())};
        const std::optional<GoalAllocationSummary> s =
            Service::goalAllocationSummary(ledger, ignored + QList<SavingsGoal>{a, b}, month, zone);
        QVERIFY(s);
        QCOMPARE(s->allocations.size(), 2);
        const GoalAllocation &first = s->allocations[0];
        const GoalAllocation &second = s->allocations[1];
        // The larger share comes first, although A precedes B in the input.
        QCOMPARE(first.goalName, QStringLiteral("B"));
        QCOMPARE(first.targetAmount, dec("500"));
        QCOMPARE(first.contributedThisMonth, Decimal(0));  // a withdrawal does not fund it
        QCOMPARE(first.remainingToContribute, dec("500"));
        QCOMPARE(first.progress(), 0.0);
        QCOMPARE(second.goalName, QStringLiteral("A"));
        QCOMPARE(second.targetAmount, dec("200"));
        QCOMPARE(second.contributedThisMonth, dec("250"));
        // 250 exceeds the target of 200: the remainder stops at 0 instead of -50, and progress at
        // 1 instead of 1.25.
        QCOMPARE(second.remainingToContribute, Decimal(0));
        QVERIFY(second.isComplete());
        QCOMPARE(second.progress(), 1.0);
        QCOMPARE(s->totalAllocatedPercent, 35.0);
        QCOMPARE(s->unallocatedPercent, 65.0);
        QCOMPARE(s->unallocatedAmount, dec("1300"));
        QCOMPARE(s->totalTargetAmount, dec("700"));
        QCOMPARE(s->totalContributedThisMonth, dec("250"));
        // Summed goal by goal, 500 + 0. Subtracting the totals, 700 - 250, would give 450 and let
        // A's surplus pay for B.
        QCOMPARE(s->totalRemainingToContribute, dec("500"));
        QCOMPARE(s->currentMonth, QDate(2025, 6, 1).startOfDay());
        QVERIFY(!s->allGoalsFunded());
        QCOMPARE(s->pendingAllocations().size(), 1);
        QCOMPARE(s->pendingAllocations().first().goalName, QStringLiteral("B"));
        // This figure does work from the totals, so A's surplus of 50 counts here.
        QVERIFY(qFuzzyCompare(s->overallProgress(), 250.0 / 700.0));
        // The savings view counts the withdrawal like a deposit.
        QCOMPARE(Service::savingsThisMonth(ledger, {a, b}, month, zone).total, dec("500"));

        QVERIFY(!Service::goalAllocationSummary(ledger, ignored, month, zone));
    }

    // The shares add up to 170 percent; the unallocated part stops at 0 rather than falling to -70
    // percent.
    void goalSharesBeyondTheIncome()
    {
        const QList<SavingsGoal> goals{goal(QStringLiteral("A"), 70), goal(QStringLiteral("B"), 50),
                                       goal(QStringLiteral("C"), 50)};
        const std::optional<GoalAllocationSummary> s =
            Service::goalAllocationSummary({line(at(2025, 6, 1), "1000")}, goals, month, zone);
        QVERIFY(s);
        QCOMPARE(s->unallocatedPercent, 0.0);
        QCOMPARE(s->unallocatedAmount, Decimal(0));
        // Equal shares keep the goals' order.
        QCOMPARE(s->allocations[1].goalName, QStringLiteral("B"));
        QCOMPARE(s->allocations[2].goalName, QStringLiteral("C"));
        // Built directly, because the service returns no summary when there are no goals to
        // include.
        QVERIFY(GoalAllocationSummary(dec("1000"), {}, month).allGoalsFunded());
    }
};

// Runs the tests without an application object. The moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestIncomeAllocationService)
#include "tst_IncomeAllocationService.moc"
