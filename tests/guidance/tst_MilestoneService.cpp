/*
 * Checks which savings achievements are found for a reference in March 2025, and which of them are
 * finally shown. Some tests call a single finder of MilestoneService, which returns candidates;
 * others call milestones(), which combines the finders, leaves out keys that were already shown
 * and keeps at most three. Results are mostly compared through their stable keys, which the two
 * keys() helpers extract in order. Tests that change the default locale rely on cleanup() to put
 * it back.
 */
#include "AnalysisTesting.h"

#include "guidance/MilestoneService.h"
#include "localization/L10n.h"

#include <QLocale>
#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;
using Type = MilestoneType;

namespace {

QTimeZone zone() { return QTimeZone::systemTimeZone(); }

// Builds a goal with a fresh random id, so keys that contain the id have to be computed from the
// returned object. The completed flag and completedAt are independent arguments, which lets a test
// set a date on a goal that is still open.
SavingsGoal goal(const QString &name, const char *target, const char *current, bool completed = false,
                 std::optional<QDateTime> completedAt = std::nullopt)
{
    // Serves as both of the equal dates passed to the goal, and lies before the completion dates
    // used in the tests.
    const QDateTime made = at(2024, 1, 1);
    return SavingsGoal(QUuid::createUuid(), name, dec(target), dec(current), QStringLiteral("EUR"), std::nullopt,
                       completed, false, made, made, completedAt, QStringLiteral("star"), QStringLiteral("#3366FF"),
                       std::nullopt, false, std::nullopt);
}

// The sign comes from the text: "-300" makes an expense and "300" an income. No category is given,
// so a test using it depends on date and amount alone.
Transaction net(const QDateTime &date, const char *amount)
{
    return make(date, amount, QStringLiteral("Someone"));
}

QStringList keys(const QList<Milestone> &milestones)
{
    QStringList list;
    for (const Milestone &m : milestones)
        list.append(m.stableKey);
    return list;
}

// A candidate is a pair with the milestone as its first part. The second part is ignored here, so
// these comparisons fix the order and the keys but not what accompanies them.
QStringList keys(const MilestoneService::Candidates &candidates)
{
    QStringList list;
    for (const auto &c : candidates)
        list.append(c.first.stableKey);
    return list;
}

} // namespace

class TestMilestoneService : public QObject
{
    Q_OBJECT

    const QDateTime m_reference = at(2025, 3, 15);

private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, also when a check failed, so
    // a locale set by one row cannot change the texts of the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void enoughData_data()
    {
        QTest::addColumn<QList<Transaction>>("transactions");
        QTest::addColumn<bool>("withGoal");
        QTest::addColumn<bool>("enough");
        QTest::newRow("nothing") << QList<Transaction>{} << false << false;
        // 1 and 31 March are thirty days apart but share a calendar month, which is not enough.
        QTest::newRow("one month") << QList<Transaction>{net(at(2025, 3, 1), "10"), net(at(2025, 3, 31), "10")}
                                   << false << false;
        // 28 February and 1 March are neighbours, yet they touch two calendar months. Months are
        // what counts, not the time between transactions.
        QTest::newRow("two months") << QList<Transaction>{net(at(2025, 2, 28), "10"), net(at(2025, 3, 1), "10")}
                                    << false << true;
        // A goal is enough on its own, even with an empty transaction list.
        QTest::newRow("a goal, no transactions") << QList<Transaction>{} << true << true;
    }
    void enoughData()
    {
        QFETCH(QList<Transaction>, transactions);
        QFETCH(bool, withGoal);
        QFETCH(bool, enough);
        const QList<SavingsGoal> goals =
            withGoal ? QList<SavingsGoal>{goal(QStringLiteral("Bike"), "1000", "300")} : QList<SavingsGoal>{};
        const MilestoneResult result = MilestoneService::milestones(transactions, goals, {}, m_reference);
        QCOMPARE(result.hasEnoughData, enough);
        if (!enough)
            QVERIFY(result.milestones.isEmpty());
        // The goal holds 300 of 1000: the total passes 100 but not 500, and 30 % passes 25 but not
        // 50, which makes two milestones.
        if (withGoal)
            QCOMPARE(keys(result.milestones).size(), 2);  // 100 saved, 25 %
    }

    void totalSaved_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("excluded");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("exactly 100") << "100" << QStringList{} << QStringList{"totalSaved.100"};
        QTest::newRow("99.99") << "99.99" << QStringList{} << QStringList{};
        // 6000 also passes 2500 and 5000, but only three are shown and the lowest thresholds come
        // first.
        QTest::newRow("6000") << "6000" << QStringList{}
                              << QStringList{"totalSaved.100", "totalSaved.500", "totalSaved.1000"};
        // Exclusion happens before the cut to three: with 100 and 500 gone, the next three move up
        // instead of 1000 standing alone.
        QTest::newRow("6000, two shown") << "6000" << QStringList{"totalSaved.100", "totalSaved.500"}
                                         << QStringList{"totalSaved.1000", "totalSaved.2500", "totalSaved.5000"};
        // The excluded key differs in one letter's case, so it must not suppress the milestone.
        QTest::newRow("keys are case-sensitive") << "100" << QStringList{"totalsaved.100"}
                                                 << QStringList{"totalSaved.100"};
    }
    void totalSaved()
    {
        QFETCH(QString, total);
        QFETCH(QStringList, excluded);
        QFETCH(QStringList, expected);
        // A completed goal of an earlier month still counts in the total.
        const QList<SavingsGoal> goals = {goal(QStringLiteral("Done"), "10", total.toLatin1().constData(), true,
                                               at(2024, 5, 1))};
        // The goal was completed in May 2024, so it yields neither progress nor a completion for
        // March 2025. Only total-saved milestones remain, and the expected lists need no other
        // keys.
        const MilestoneResult result = MilestoneService::milestones(
            {}, goals, QSet<QString>(excluded.begin(), excluded.end()), m_reference);
        QCOMPARE(keys(result.milestones), expected);
        for (const Milestone &m : result.milestones) {
            QCOMPARE(m.type, Type::totalSaved);
            QCOMPARE(m.priority, 80);
            QCOMPARE(m.iconName, QStringLiteral("trophy.fill"));
            QCOMPARE(m.description, L10n::milestone_total_saved_description());
        }
    }

    void goalProgress_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QList<int>>("thresholds");
        // 80 % passes every lower threshold at once, and one milestone is expected for each, not
        // just for the highest.
        QTest::newRow("80 %") << "1000" << "800" << false << QList<int>{25, 50, 75};
        QTest::newRow("24.99 %") << "10000" << "2499" << false << QList<int>{};
        // 1.5 of 3 is exactly 50 %, so a threshold counts as soon as it is reached.
        QTest::newRow("exactly 50 %") << "3" << "1.5" << false << QList<int>{25, 50};
        // With a target of 0 there is no ratio to compute, and the 500 saved must not count as
        // progress.
        QTest::newRow("zero target") << "0" << "500" << false << QList<int>{};
        // The same 80 % as in the first row, but a completed goal gives no progress milestones.
        QTest::newRow("completed") << "1000" << "800" << true << QList<int>{};
        // A percentage far beyond any integer: no undefined conversion, three milestones.
        QTest::newRow("huge ratio") << "0.0001" << "1e33" << false << QList<int>{25, 50, 75};
    }
    void goalProgress()
    {
        QFETCH(QString, target);
        QFETCH(QString, current);
        QFETCH(bool, completed);
        QFETCH(QList<int>, thresholds);
        // completedAt is set in every row, also where the goal is open. Those rows still expect
        // thresholds, so the flag decides and not the date.
        const SavingsGoal g = goal(QStringLiteral("Bike"), target.toLatin1().constData(),
                                   current.toLatin1().constData(), completed, at(2024, 5, 1));
        QStringList expected;
        // The key carries the goal's id in upper case without braces, followed by the threshold.
        // Changing this form would stop matching keys that were stored as already shown.
        for (int t : thresholds)
            expected.append(QStringLiteral("goalProgress.%1.%2").arg(g.id().toString(QUuid::WithoutBraces).toUpper()).arg(t));
        const MilestoneService::Candidates found = MilestoneService::goalProgressMilestones({g});
        QCOMPARE(keys(found), expected);
        // Rows without thresholds have no first element to read. In the others the lowest
        // threshold leads, hence 25 in the texts.
        if (!found.isEmpty()) {
            QCOMPARE(found.first().first.title, L10n::milestone_goal_progress_title(25));
            QCOMPARE(found.first().first.description, L10n::milestone_goal_progress_description(QStringLiteral("Bike"), 25));
        }
    }

    void goalCompleted_data()
    {
        QTest::addColumn<QDateTime>("completedAt");
        QTest::addColumn<bool>("produced");
        // The first minute of March belongs to the month; the next row, one minute earlier, does
        // not.
        QTest::newRow("this month") << at(2025, 3, 1, 0, 0) << true;
        QTest::newRow("last minute of the month before") << at(2025, 2, 28, 23, 59) << false;
        // Month number 3 again but in 2024, so comparing months without their year would fail
        // here.
        QTest::newRow("a year before") << at(2024, 3, 15) << false;
    }
    void goalCompleted()
    {
        QFETCH(QDateTime, completedAt);
        QFETCH(bool, produced);
        const SavingsGoal g = goal(QStringLiteral("Trip"), "500", "500", true, completedAt);
        const MilestoneService::Candidates found = MilestoneService::goalCompletedMilestones({g}, m_reference, zone());
        QCOMPARE(found.size(), produced ? 1 : 0);
        if (produced) {
            QCOMPARE(found.first().first.stableKey,
                     QStringLiteral("goalCompleted.") + g.id().toString(QUuid::WithoutBraces).toUpper());
            QCOMPARE(found.first().first.description, L10n::milestone_goal_completed_description(QStringLiteral("Trip")));
        }
    }

    void monthlyRecord_data()
    {
        QTest::addColumn<QList<Transaction>>("transactions");
        QTest::addColumn<bool>("record");
        // The best earlier month is January with 300; the rows below put March against that value.
        const QList<Transaction> base = {net(at(2025, 1, 5), "300"), net(at(2025, 2, 5), "200")};
        QTest::newRow("above the best") << base + QList<Transaction>{net(at(2025, 3, 5), "301")} << true;
        QTest::newRow("equal to the best") << base + QList<Transaction>{net(at(2025, 3, 5), "300")} << false;
        // A net of 0 beats January's -300, but a record must also be above zero.
        QTest::newRow("zero") << QList<Transaction>{net(at(2025, 1, 5), "-300"), net(at(2025, 3, 5), "0")} << false;
        // May lies after the reference and still counts as a rival: its 400 beats March's 301, so
        // March is no record.
        QTest::newRow("a later month higher")
            << base + QList<Transaction>{net(at(2025, 3, 5), "301"), net(at(2025, 5, 5), "400")} << false;
        // Without another month to compare with, a positive month is not a record.
        QTest::newRow("one month only") << QList<Transaction>{net(at(2025, 3, 5), "301")} << false;
        QTest::newRow("no transactions this month") << base << false;
        // Transfers, savings and goal movements count in the net.
        QTest::newRow("transfers count")
            << base + QList<Transaction>{make(at(2025, 3, 5), "400", QStringLiteral("Me"), C::transfers)} << true;
    }
    void monthlyRecord()
    {
        QFETCH(QList<Transaction>, transactions);
        QFETCH(bool, record);
        const MilestoneService::Candidates found =
            MilestoneService::monthlySavingsRecordMilestones(transactions, m_reference, zone());
        QCOMPARE(keys(found), record ? QStringList{"monthlyRecord.2025-03"} : QStringList{});
    }

    // The key stays "monthlyRecord.2025-03" under a Thai (Buddhist years) and an Arabic
    // (Arabic-Indic digits) locale.
    void monthKeyIsAsciiGregorian_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("Thai") << "th_TH";
        QTest::newRow("Arabic") << "ar_EG";
        QTest::newRow("Persian") << "fa_IR";
        QTest::newRow("Belgian Dutch") << "nl_BE";
    }
    void monthKeyIsAsciiGregorian()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        // February is left empty on purpose: March beats January by 1, but there is no run of
        // three months, so the record is the only milestone.
        const QList<Transaction> all = {net(at(2025, 1, 5), "300"), net(at(2025, 3, 5), "301")};
        const MilestoneResult result = MilestoneService::milestones(all, {}, {}, m_reference);
        QCOMPARE(keys(result.milestones), QStringList{"monthlyRecord.2025-03"});
        // The shown money text follows the locale; the key never does.
        const QList<SavingsGoal> goals = {goal(QStringLiteral("Bike"), "100000", "2500")};
        // 2500 saved reaches the fourth threshold exactly. The finder is called directly because
        // milestones() would stop after three.
        const QStringList totals = keys(MilestoneService::totalSavedMilestones(goals));
        QCOMPARE(totals.last(), QStringLiteral("totalSaved.2500"));
        QVERIFY(!MilestoneService::wholeEuros(Decimal(2500)).isEmpty());
    }

    void wholeEurosHasNoDecimals()
    {
        QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Belgium));
        // Belgian Dutch puts a no-break space after the sign and groups thousands with a dot; the
        // US English text below has no space and uses a comma.
        QCOMPARE(MilestoneService::wholeEuros(Decimal(2500)), QStringLiteral("€\u00a02.500"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(MilestoneService::wholeEuros(Decimal(10000)), QStringLiteral("€10,000"));
    }

    void consistency_data()
    {
        QTest::addColumn<QList<Transaction>>("transactions");
        QTest::addColumn<QStringList>("expected");
        QList<Transaction> three = {net(at(2025, 1, 5), "10"), net(at(2025, 2, 5), "10"), net(at(2025, 3, 5), "10")};
        QTest::newRow("three in a row") << three << QStringList{"consistency.3"};
        // December, February and March are three positive months, but the missing January leaves a
        // run of only two.
        QTest::newRow("a gap month ends it")
            << QList<Transaction>{net(at(2024, 12, 5), "10"), net(at(2025, 2, 5), "10"), net(at(2025, 3, 5), "10")}
            << QStringList{};
        // The run is counted back from the reference month, so a net of 0 in March ends it even
        // though January and February were positive.
        QTest::newRow("reference month not positive")
            << QList<Transaction>{net(at(2025, 1, 5), "10"), net(at(2025, 2, 5), "10"), net(at(2025, 3, 5), "0")}
            << QStringList{};
        // Steps back from March 2025 to April 2024 by calendar month, giving twelve positive
        // months in a row. That reaches the lengths 3, 6 and 12 together.
        QList<Transaction> twelve;
        for (int m = 0; m < 12; ++m)
            twelve.append(net(*CalendarDates::adding(m_reference, CalendarDates::Component::month, -m, zone()), "1"));
        QTest::newRow("twelve") << twelve << QStringList{"consistency.3", "consistency.6", "consistency.12"};
    }
    void consistency()
    {
        QFETCH(QList<Transaction>, transactions);
        QFETCH(QStringList, expected);
        QCOMPARE(keys(MilestoneService::consistentSavingMilestones(transactions, m_reference, zone())), expected);
    }

    void rankingKeepsTheFirstThree()
    {
        const QList<SavingsGoal> goals = {
            goal(QStringLiteral("Trip"), "500", "500", true, at(2025, 3, 2)),
            goal(QStringLiteral("Bike"), "1000", "800"),
        };
        // These inputs offer nine candidates: the completed trip, the March record of 100 against
        // 10, totals of 100, 500 and 1000 from 1300 saved, three progress steps at 80 %, and a run
        // of three months. The cut to three therefore depends on the ranking between types, and
        // within the totals on the lowest threshold.
        QList<Transaction> all = {net(at(2025, 1, 5), "10"), net(at(2025, 2, 5), "10"), net(at(2025, 3, 5), "100")};
        const MilestoneResult result = MilestoneService::milestones(all, goals, {}, m_reference);
        QCOMPARE(result.milestones.size(), 3);
        QCOMPARE(result.milestones[0].type, Type::goalCompleted);
        QCOMPARE(result.milestones[1].type, Type::monthlySavingsRecord);
        QCOMPARE(result.milestones[2].stableKey, QStringLiteral("totalSaved.100"));
    }

    void keysStableIdsFresh()
    {
        const QList<SavingsGoal> goals = {goal(QStringLiteral("Bike"), "1000", "800")};
        const MilestoneResult a = MilestoneService::milestones({}, goals, {}, m_reference);
        const MilestoneResult b = MilestoneService::milestones({}, goals, {}, m_reference);
        QCOMPARE(keys(a.milestones), keys(b.milestones));
        // Two runs over the same data give the same keys but new ids, so remembering what was
        // shown works only by key.
        QVERIFY(a.milestones[0].id != b.milestones[0].id);
    }
};

QTEST_GUILESS_MAIN(TestMilestoneService)
#include "tst_MilestoneService.moc"
