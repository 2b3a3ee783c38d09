/*
 * Checks the money-saving ideas that WhatIfService derives from transactions and savings goals,
 * measured from fixed reference instants. Qt Test calls each `_data` slot to build a table, then
 * runs the slot of the same name once per row, so an edge case is a row of hand-made transactions
 * beside its expected figures. The slots cover the single ideas, the ranking that keeps three of
 * them, and the promise that rows from recentRowsStart() onwards give the same ideas and averages
 * as two years of history. Amounts go in as text, which keeps the comparisons in exact decimals.
 */
#include "core/CalendarDates.h"
#include "planning/WhatIfService.h"
#include "planning/WhatIfSimulator.h"

#include "DecimalTesting.h"
#include "PlanningTesting.h"

#include <QTest>

using namespace planning_testing;
using Cat = TransactionCategory;

namespace {

// The rows below are dated around this instant: July is the unfinished month that the averages
// leave out, and January to June are the six months that monthsOfData() may count. Moving it would
// change many expected figures.
const QDateTime reference = at(2025, 7, 15);
// Month edges are judged in this zone. It has to be the system's, because expected instants built
// with QDateTime(QDate, QTime) are local time and would otherwise fall on the wrong side of
// midnight.
const QTimeZone zone = QTimeZone::systemTimeZone();

// Builds a goal whose currency, dates and look are the same for every caller, so that rows differ
// in name, target, amount held and the two flags. The flags are neighbouring bools, so a call that
// archives a goal must also pass `completed`.
SavingsGoal goal(const QString &name, const char *target, const char *current, bool completed = false,
                 bool archived = false)
{
    return SavingsGoal(QUuid::createUuid(), name, dec(target), dec(current), QStringLiteral("EUR"), std::nullopt,
                       completed, archived, at(2025, 1, 1), at(2025, 1, 1), std::nullopt, QStringLiteral("star.fill"),
                       QStringLiteral("#4078D9"), std::nullopt, false, std::nullopt);
}

// `count` charges of one shop, one a month (or another step) back from the reference month.
QList<Transaction> charges(const QString &shop, const char *amount, std::optional<TransactionCategory> category,
                           int count, CalendarDates::Component unit = CalendarDates::Component::month, int step = 1)
{
    // The series is built oldest first: with a count of 4 and a monthly step, i runs from 3 down
    // to 0 and gives 3 April, 3 May, 3 June and 3 July.
    QList<Transaction> list;
    const QDateTime last = at(2025, 7, 3);
    // Each date is counted from `last`, not from the charge before it, so shortened months cannot
    // shift the rest of the series. The result of adding() is dereferenced unchecked, so count and
    // step must lead to a valid date.
    for (int i = count - 1; i >= 0; --i)
        list.append(line(*CalendarDates::adding(last, unit, -i * step, zone), amount, category, std::nullopt, shop));
    return list;
}

// Three months of something, so that the data gate opens.
QList<Transaction> someSpending()
{
    // One charge of 1 in each of April, May and June is enough to count as three months of data,
    // yet far below the 50 a month that a category idea needs.
    return {line(at(2025, 4, 9), "-1", Cat::housing), line(at(2025, 5, 9), "-1", Cat::housing),
            line(at(2025, 6, 9), "-1", Cat::housing)};
}

// Turns a list into texts such as `0:restaurants:450` or `3:450`, so one comparison covers type,
// category, yearly amount and order. The ids are left out, which lets the results of two separate
// calls compare equal.
QStringList describe(const QList<WhatIfScenario> &list)
{
    QStringList out;
    for (const WhatIfScenario &s : list) {
        QString text = QString::number(int(s.type)) + QLatin1Char(':');
        if (s.category)
            text += rawValue(*s.category) + QLatin1Char(':');
        out.append(text + s.yearlySavings.toString());
    }
    return out;
}

// A bare idea to feed the goal accelerator. It keeps the rule that yearly savings are twelve times
// the monthly ones and leaves the category and the other amounts at their defaults.
WhatIfScenario idea(ScenarioType type, const char *monthly)
{
    WhatIfScenario s;
    s.id = QUuid::createUuid();
    s.type = type;
    s.monthlySavings = dec(monthly);
    s.yearlySavings = s.monthlySavings * 12;
    return s;
}

}  // namespace

// Lists of both types travel through test table columns, which store their values as Qt meta
// types. The macro has to stand at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(WhatIfScenario)
Q_DECLARE_METATYPE(SavingsGoal)

class TestWhatIfService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void monthsOfData_data()
    {
        QTest::addColumn<QList<Transaction>>("lines");
        QTest::addColumn<int>("months");
        QTest::newRow("none") << QList<Transaction>{} << 0;
        // June has two rows but counts once, April counts once, and the July row lies in the
        // reference month, so the result is 2.
        QTest::newRow("two months, the reference month aside")
            << QList<Transaction>{line(at(2025, 6, 3), "-5"), line(at(2025, 6, 9), "-5"), line(at(2025, 4, 3), "-5"),
                                  line(at(2025, 7, 1), "-5")}
            << 2;
        // The window opens at the first instant of January: midnight on 1 January counts, and one
        // minute earlier does not.
        QTest::newRow("six months back, not seven")
            << QList<Transaction>{line(at(2025, 1, 1, QTime(0, 0)), "-5"), line(at(2024, 12, 31, QTime(23, 59)), "-5")}
            << 1;
        // Income, a transfer, a salary row and a row linked to a goal each sit in a month of their
        // own, so counting one of them by mistake would raise the result above the 1 that the
        // February groceries give.
        QTest::newRow("only counted spending")
            << QList<Transaction>{line(at(2025, 6, 3), "5"), line(at(2025, 5, 3), "-5", Cat::transfers),
                                  line(at(2025, 4, 3), "-5", Cat::salary),
                                  line(at(2025, 3, 3), "-5", std::nullopt, QUuid::createUuid()),
                                  line(at(2025, 2, 3), "-5", Cat::groceries)}
            << 1;
        // Rows in eight successive months still give 6, because the window and not the history
        // sets the upper limit.
        QList<Transaction> all;
        for (int k = 1; k <= 8; ++k)
            all.append(line(reference.addMonths(-k), "-1"));
        QTest::newRow("all six") << all << 6;
    }
    void monthsOfData()
    {
        QFETCH(QList<Transaction>, lines);
        QFETCH(int, months);
        QCOMPARE(WhatIfService::monthsOfData(lines, reference, zone), months);
    }

    void categoryReductions_data()
    {
        QTest::addColumn<QList<Transaction>>("lines");
        QTest::addColumn<QStringList>("ideas");  // category:monthly:yearly:suggested
        // 450 over three months is 150 a month. A quarter of it is saved, which gives 37.50 a
        // month, 450 a year and 112.50 left to spend.
        QTest::newRow("restaurants 450 over three months")
            << QList<Transaction>{line(at(2025, 4, 2), "-150", Cat::restaurants), line(at(2025, 5, 2), "-150", Cat::restaurants),
                                  line(at(2025, 6, 2), "-150", Cat::restaurants)}
            << QStringList{"restaurants:37.5:450:112.5"};
        // The rate depends on the category: 300 / 3 is 100 a month, and half of that goes instead
        // of a quarter.
        QTest::newRow("subscriptions cut by half")
            << QList<Transaction>{line(at(2025, 6, 2), "-300", Cat::subscriptions)} << QStringList{"subscriptions:50:600:50"};
        // 240 / 3 = 80 a month although April and May are empty, so 20 is saved and 60 remains.
        // The averages in WhatIfSimulator differ here: they divide by the months that have data.
        QTest::newRow("one month of spending is still divided by three")
            << QList<Transaction>{line(at(2025, 6, 2), "-240", Cat::shopping)} << QStringList{"shopping:20:240:60"};
        // 149.97 / 3 = 49.99, one cent under the limit. Housing averages 1,000 a month and still
        // gives no idea, so the kind of category decides before the amount does.
        QTest::newRow("below 50 a month, or not discretionary")
            << QList<Transaction>{line(at(2025, 6, 2), "-149.97", Cat::restaurants), line(at(2025, 6, 3), "-3000", Cat::housing)}
            << QStringList{};
        // Entertainment averages 100 a month and comes third, so it drops out. Were the 9,000 of
        // July counted, it would average 3,100 and lead the list.
        QTest::newRow("the two largest of three; the reference month aside")
            << QList<Transaction>{line(at(2025, 6, 2), "-600", Cat::groceries), line(at(2025, 6, 3), "-300", Cat::entertainment),
                                  line(at(2025, 6, 4), "-900", Cat::shopping), line(at(2025, 7, 4), "-9000", Cat::entertainment)}
            << QStringList{"shopping:75:900:225", "groceries:50:600:150"};
        // The three categories save 50 a month each, and the rows arrive as shopping, restaurants,
        // groceries, so the expected order cannot come from the input. Shopping is the one cut by
        // the limit of two.
        QTest::newRow("equal savings in declaration order")
            << QList<Transaction>{line(at(2025, 6, 2), "-600", Cat::shopping), line(at(2025, 6, 3), "-600", Cat::restaurants),
                                  line(at(2025, 6, 4), "-600", Cat::groceries)}
            << QStringList{"groceries:50:600:150", "restaurants:50:600:150"};
    }
    void categoryReductions()
    {
        QFETCH(QList<Transaction>, lines);
        QFETCH(QStringList, ideas);
        QStringList actual;
        for (const WhatIfScenario &s : WhatIfService::categoryReductionScenarios(lines, reference, zone)) {
            QCOMPARE(s.type, ScenarioType::categoryReduction);
            QCOMPARE(s.iconName, iconName(*s.category));
            actual.append(QStringList{rawValue(*s.category), s.monthlySavings.toString(), s.yearlySavings.toString(),
                                      s.suggestedMonthlyAmount.toString()}
                              .join(QLatin1Char(':')));
        }
        QCOMPARE(actual, ideas);
    }

    void subscriptionAudit_data()
    {
        QTest::addColumn<QList<Transaction>>("lines");
        QTest::addColumn<QString>("current");  // empty: no idea
        QTest::addColumn<QString>("savings");
        // Joins the shops one after the other, so rows are not in date order across shops and the
        // audit has to group them itself.
        const auto series = [](std::initializer_list<QList<Transaction>> parts) {
            QList<Transaction> all;
            for (const QList<Transaction> &p : parts)
                all += p;
            return all;
        };
        const auto monthly = [](const char *shop, const char *amount) {
            return charges(QString::fromLatin1(shop), amount, Cat::subscriptions, 4);
        };
        // The three add up to 27.97. The dearest stays, and 9.99 + 4.99 = 14.98 is saved.
        QTest::newRow("three: the two cheapest go")
            << series({monthly("NETFLIX", "-12.99"), monthly("SPOTIFY", "-9.99"), monthly("ICLOUD", "-4.99")}) << "27.97"
            << "14.98";
        QTest::newRow("two: both go") << series({monthly("NETFLIX", "-15"), monthly("SPOTIFY", "-9.99")}) << "24.99"
                                      << "24.99";
        // 15 + 4 = 19 misses the limit of 20, while the quarterly and yearly row further down
        // comes to exactly 20 and is accepted.
        QTest::newRow("two below 20 together") << series({monthly("NETFLIX", "-15"), monthly("SPOTIFY", "-4")}) << ""
                                               << "";
        QTest::newRow("only one") << series({monthly("NETFLIX", "-45")}) << "" << "";
        // GYM repeats every month too, but its category keeps it out. That leaves one
        // subscription, and one alone gives no idea, even at 45 a month.
        QTest::newRow("other categories are not subscriptions")
            << series({monthly("NETFLIX", "-15"), charges(QStringLiteral("GYM"), "-30", Cat::sports, 4)}) << "" << "";
        // Other rhythms are converted to a monthly amount first: 5 × 4.33 = 21.65, plus 15 is
        // 36.65. The next row does the same with 10 × 2.17 = 21.70.
        QTest::newRow("weekly at 4.33")
            << series({monthly("NETFLIX", "-15"),
                       charges(QStringLiteral("PAPER"), "-5", Cat::subscriptions, 10, CalendarDates::Component::day, 7)})
            << "36.65" << "36.65";
        QTest::newRow("every two weeks at 2.17")
            << series({monthly("NETFLIX", "-15"),
                       charges(QStringLiteral("BOX"), "-10", Cat::subscriptions, 8, CalendarDates::Component::day, 14)})
            << "36.7" << "36.7";
        // 30 / 3 + 120 / 12 = 20 a month. The yearly charges reach back to July 2023, so the audit
        // works on history well beyond the six months that recentRowsStart() covers.
        QTest::newRow("quarterly and yearly")
            << series({charges(QStringLiteral("MAGAZINE"), "-30", Cat::subscriptions, 4, CalendarDates::Component::month, 3),
                       charges(QStringLiteral("CLOUD"), "-120", Cat::subscriptions, 3, CalendarDates::Component::year, 1)})
            << "20" << "20";
    }
    void subscriptionAudit()
    {
        QFETCH(QList<Transaction>, lines);
        QFETCH(QString, current);
        QFETCH(QString, savings);
        const std::optional<WhatIfScenario> s = WhatIfService::subscriptionAuditScenario(lines, reference, zone);
        // An empty text stands for no idea. QVERIFY leaves the slot only when it fails, so the
        // explicit return is needed to keep the empty optional from being dereferenced below.
        if (current.isEmpty()) {
            QVERIFY(!s);
            return;
        }
        QVERIFY(s);
        QCOMPARE(s->currentMonthlyAmount, dec(qPrintable(current)));
        QCOMPARE(s->monthlySavings, dec(qPrintable(savings)));
        QCOMPARE(s->suggestedMonthlyAmount, s->currentMonthlyAmount - s->monthlySavings);
        QCOMPARE(s->yearlySavings, s->monthlySavings * 12);
        QCOMPARE(s->category, std::optional<TransactionCategory>(Cat::subscriptions));
        QCOMPARE(s->iconName, QStringLiteral("repeat"));
    }

    void smallFrequentPurchases_data()
    {
        QTest::addColumn<QList<Transaction>>("lines");
        QTest::addColumn<QString>("yearly");  // empty: no idea
        QTest::addColumn<QString>("merchant");
        // Makes one purchase a day, going back from `firstDay` days before the reference, so the
        // count is also the number of days covered and 16 purchases fit inside four weeks.
        const auto coffees = [](int count, const char *price, const char *shop, int firstDay = 0) {
            QList<Transaction> list;
            for (int i = 0; i < count; ++i)
                list.append(line(reference.addDays(-firstDay - i), price, Cat::restaurants, std::nullopt,
                                 QString::fromLatin1(shop)));
            return list;
        };
        // Sixteen in four weeks is 4 a week. The idea gives up the visits above three a week: 1 ×
        // 3.50 × 52 = 182 a year.
        QTest::newRow("sixteen coffees of 3.50") << coffees(16, "-3.50", "CAFE CENTRAL") << "182" << "CAFE CENTRAL";
        // Twelve in four weeks is exactly three a week, which leaves nothing to give up.
        QTest::newRow("twelve: three a week") << coffees(12, "-3.50", "CAFE CENTRAL") << "" << "";
        QTest::newRow("10 is not small") << coffees(16, "-10", "CAFE CENTRAL") << "" << "";
        // These purchases lie 20 to 35 days back, so about half fall outside the four weeks and
        // the rest come to fewer than three a week.
        QTest::newRow("older than four weeks") << coffees(16, "-3.50", "CAFE CENTRAL", 20) << "" << "";
        // 13 / 4 = 3.25 a week leaves a quarter of a visit to give up: 0.25 × 1.20 × 52 = 15.60 a
        // year, far under 100.
        QTest::newRow("below 100 a year") << coffees(13, "-1.20", "CAFE CENTRAL") << "" << "";
        // Twenty at 2 is 5 a week, and (5 − 3) × 2 × 52 = 208. That beats 182 although the shop
        // takes in less money, 40 against 56, so the ranking goes by savings and not by spending.
        QTest::newRow("the shop that saves most")
            << coffees(16, "-3.50", "CAFE CENTRAL") + coffees(20, "-2", "BAKKERIJ") << "208" << "BAKKERIJ";
        // Both shops save 182. The one that sorts first wins although its rows come second, so the
        // order of the input does not decide.
        QTest::newRow("equal savings: the first key")
            << coffees(16, "-3.50", "ZUIDERTERRAS") + coffees(16, "-3.50", "AAP CAFE") << "182" << "AAP CAFE";
        // The rows are rebuilt with their own dates but no counterparty at all. The tab in the
        // description checks that a tab ends the first word.
        QList<Transaction> nameless = coffees(16, "-3.50", "");
        for (Transaction &t : nameless)
            t = line(t.date(), "-3.50", Cat::restaurants, std::nullopt, std::nullopt, QStringLiteral("KIOSK\tstation 4"));
        QTest::newRow("no counterparty: the description's first word") << nameless << "182" << "KIOSK";
    }
    void smallFrequentPurchases()
    {
        QFETCH(QList<Transaction>, lines);
        QFETCH(QString, yearly);
        QFETCH(QString, merchant);
        const std::optional<WhatIfScenario> s = WhatIfService::latteFactorScenario(lines, reference, zone);
        if (yearly.isEmpty()) {
            QVERIFY(!s);
            return;
        }
        QVERIFY(s);
        QCOMPARE(s->yearlySavings, dec(qPrintable(yearly)));
        QCOMPARE(s->merchantName, std::optional<QString>(merchant));
        QCOMPARE(s->monthlySavings, s->yearlySavings / Decimal(12));
        QCOMPARE(s->suggestedMonthlyAmount, s->currentMonthlyAmount - s->monthlySavings);
        // The idea belongs to a merchant, so it carries no category even when the purchases behind
        // it have one.
        QVERIFY(!s->category);
        QCOMPARE(s->iconName, QStringLiteral("cup.and.saucer.fill"));
    }

    // Follows the monthly side of the 182 case: 4 × 3.50 × 52 / 12 = 60.67 spent and 3.50 × 52 /
    // 12 = 15.17 saved. Neither decimal ends, so both are rounded before comparing, while their
    // difference is 45.50.
    void sixteenCoffeesFigures()
    {
        QList<Transaction> list;
        for (int i = 0; i < 16; ++i)
            list.append(line(reference.addDays(-i), "-3.50", Cat::restaurants, std::nullopt, QStringLiteral("CAFE")));
        const std::optional<WhatIfScenario> s = WhatIfService::latteFactorScenario(list, reference, zone);
        QVERIFY(s);
        QCOMPARE(s->currentMonthlyAmount.rounded(2), dec("60.67"));
        QCOMPARE(s->monthlySavings.rounded(2), dec("15.17"));
        QCOMPARE(s->suggestedMonthlyAmount, dec("45.5"));
    }

    void scenariosKeepTheThreeLargest()
    {
        // Restaurants (37.50 a month), subscriptions audit (14.98), coffees (15.17), and a goal
        // idea built on the restaurants idea that ties with it.
        QList<Transaction> lines = someSpending();
        for (int m = 4; m <= 6; ++m)
            lines.append(line(at(2025, m, 20), "-150", Cat::restaurants));
        // The first letter picks the price. Together these cost 27.97 a month, under the 50 that a
        // category idea needs, so they show up through the audit alone.
        for (const char *shop : {"NETFLIX", "SPOTIFY", "ICLOUD"})
            lines += charges(QString::fromLatin1(shop), shop[0] == 'N' ? "-12.99" : shop[0] == 'S' ? "-9.99" : "-4.99",
                             Cat::subscriptions, 4);
        // The coffees carry no category. One of them falls on 30 June, inside the averaged months,
        // and would otherwise be able to raise a category's figures.
        for (int i = 0; i < 16; ++i)
            lines.append(line(reference.addDays(-i), "-3.50", std::nullopt, std::nullopt, QStringLiteral("CAFE")));
        const QList<SavingsGoal> goals{goal(QStringLiteral("House"), "1300", "300")};  // 10 months, then 8
        const QList<WhatIfScenario> list = WhatIfService::scenarios(lines, goals, reference, zone);
        // The audit's 14.98 × 12 = 179.76 a year comes fourth behind 182 and falls off. The goal
        // idea ties at 450 and stands after the idea it builds on.
        QCOMPARE(describe(list), (QStringList{"0:restaurants:450", "3:450", "2:182"}));
        // A mismatch in the comparison above leaves the slot, so the list is known to have three
        // entries before it is indexed.
        QCOMPARE(list[1].goalName, std::optional<QString>(QStringLiteral("House")));
        QVERIFY(list[0].id != list[1].id);
    }

    void scenariosNeedThreeMonthsOfData()
    {
        QList<Transaction> lines{line(at(2025, 5, 9), "-1"), line(at(2025, 6, 9), "-1")};
        // 18,000 spent in the reference month does not open the data gate: May and June make two
        // months, and a third is needed.
        for (int i = 0; i < 20; ++i)
            lines.append(line(at(2025, 7, 14), "-900", Cat::restaurants));
        QVERIFY(WhatIfService::scenarios(lines, {}, reference, zone).isEmpty());
    }

    // A caller may hand the ideas and the averages only the rows dated from recentRowsStart():
    // over two years of daily rows, ending on the month's edges, they give what the whole list does.
    void recentRowsAreAllTheIdeasRead_data()
    {
        QTest::addColumn<QDateTime>("referenceDate");
        QTest::addColumn<QDate>("firstDay");
        // The start is the first instant of the month six before the reference month, whatever the
        // day: 15 July gives 1 January. The other two rows check that the very first and last
        // instants still belong to their own month.
        QTest::newRow("mid month") << reference << QDate(2025, 1, 1);
        QTest::newRow("first instant of a month") << QDateTime(QDate(2025, 3, 1), QTime(0, 0)) << QDate(2024, 9, 1);
        QTest::newRow("last instant of a year")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)) << QDate(2024, 6, 1);
    }
    void recentRowsAreAllTheIdeasRead()
    {
        QFETCH(QDateTime, referenceDate);
        QFETCH(QDate, firstDay);
        const QDateTime start = WhatIfService::recentRowsStart(referenceDate, zone);
        QCOMPARE(start, QDateTime(firstDay, QTime(0, 0)));

        QList<Transaction> all;
        const Cat spending[] = {Cat::restaurants, Cat::groceries, Cat::shopping, Cat::entertainment, Cat::housing};
        for (int day = 0; day < 730; ++day) {
            const QDateTime when = referenceDate.addDays(-day);
            // Heavier far back, so that reading old rows would change every figure.
            const char *amount = day > 200 ? "-400" : "-60";
            all.append(line(when, amount, spending[day % 5]));
            // One uncategorised purchase a day at the same shop makes seven visits a week, which
            // feeds the small-purchases idea. With a reference at midnight on the 1st, the newest
            // of these rows already lies in the month before.
            all.append(line(when.addSecs(-60), "-4.20", std::nullopt, std::nullopt, QStringLiteral("BAKKER")));
            // Every thirty days adds income and two subscriptions worth 23.98 together, above the
            // 20 that the audit asks for.
            if (day % 30 == 0) {
                all.append(line(when, "2500", Cat::salary));
                all.append(line(when, "-13.99", Cat::subscriptions, std::nullopt, QStringLiteral("NETFLIX")));
                all.append(line(when, "-9.99", Cat::subscriptions, std::nullopt, QStringLiteral("SPOTIFY")));
            }
        }
        // On both sides of the start.
        all.append(line(start, "-70", Cat::restaurants));
        all.append(line(start.addMSecs(-1), "-9000", Cat::restaurants));
        QList<Transaction> recent;
        for (const Transaction &t : all) {
            if (t.date() >= start)
                recent.append(t);
        }
        // Proves that more than half of the history was dropped. If both lists were nearly the
        // same, the comparisons below would pass without showing anything.
        QVERIFY(recent.size() < all.size() / 2);

        const QList<SavingsGoal> goals{goal(QStringLiteral("House"), "90000", "3000")};
        const QList<WhatIfScenario> whole = WhatIfService::scenarios(all, goals, referenceDate, zone);
        // Two empty lists would compare equal, so there must be ideas before the results are
        // compared.
        QVERIFY(whole.size() >= 2);
        // The recent rows go beside the whole list here, not in its place.
        QCOMPARE(describe(WhatIfService::scenarios(all, recent, goals, referenceDate, zone)), describe(whole));

        // Both calls share every argument except the rows, so a difference can only come from
        // which rows baseline() reads.
        const auto baselineOf = [&](const QList<Transaction> &rows) {
            return WhatIfSimulator::baseline(rows, {}, dec("1000"), std::nullopt, {0.04, 0.05, 40, 60}, referenceDate,
                                             zone);
        };
        const WhatIfSimulator::Baseline baseline = baselineOf(all);
        QVERIFY(!baseline.monthlySpending.isEmpty());
        QCOMPARE(baselineOf(recent), baseline);
    }

    void goalAccelerator_data()
    {
        QTest::addColumn<QList<WhatIfScenario>>("ideas");
        QTest::addColumn<QList<SavingsGoal>>("goals");
        QTest::addColumn<QString>("goalName");  // empty: no scenario
        QTest::addColumn<int>("sooner");
        QTest::addColumn<QString>("pace");
        // The larger idea, 100 a month, is used on its own; the two are not added up to 160.
        const QList<WhatIfScenario> hundred{idea(ScenarioType::categoryReduction, "60"),
                                            idea(ScenarioType::subscriptionAudit, "100")};
        const SavingsGoal house = goal(QStringLiteral("House"), "4000", "1200");
        // The pace is a third of the amount held: 1,200 / 3 = 400. The missing 2,800 takes 7
        // months at 400 and 5.6 months, rounded up to 6, at 500.
        QTest::newRow("4,000 holding 1,200, 100 a month: one month sooner")
            << hundred << QList<SavingsGoal>{house} << "House" << 1 << "400";
        // Progress is 1 % for Car, 30 % for House and 12.5 % for Bike. Bike lacks the least money,
        // 700, and still loses, so nearness is a share of the target and not an amount.
        QTest::newRow("the goal nearest completion")
            << hundred << QList<SavingsGoal>{goal(QStringLiteral("Car"), "10000", "100"), house, goal("Bike", "800", "100")}
            << "House" << 1 << "400";
        // Both goals stand at 25 %, so their order decides. The pace of 100 / 3 never ends, hence
        // the long expected value; at 133.33 the missing 300 takes 2.25 months, rounded up to 3.
        QTest::newRow("equal progress: the first goal")
            << hundred << QList<SavingsGoal>{goal(QStringLiteral("First"), "400", "100"), goal("Second", "800", "200")}
            << "First" << 6 << "33.333333333333333333333333333333333333";  // 9 months, then 3
        // At 97.5 % either of the first two goals would win if its flag were ignored.
        QTest::newRow("completed and archived goals are passed over")
            << hundred
            << QList<SavingsGoal>{goal(QStringLiteral("Done"), "4000", "3900", true),
                                  goal(QStringLiteral("Old"), "4000", "3900", false, true), house}
            << "House" << 1 << "400";
        // With nothing held the pace is 0, from which no number of months can be worked out.
        QTest::newRow("a goal holding nothing") << hundred << QList<SavingsGoal>{goal("Empty", "4000", "0")} << "" << 0 << "";
        QTest::newRow("a goal already reached") << hundred << QList<SavingsGoal>{goal("Full", "4000", "4000")} << "" << 0
                                                << "";
        // 2,800 / 401 = 6.98 still rounds up to the same 7 months as at 400, so there is no gain
        // to show.
        QTest::newRow("no months gained") << QList<WhatIfScenario>{idea(ScenarioType::latteFactor, "1")}
                                          << QList<SavingsGoal>{house} << "" << 0 << "";
        QTest::newRow("no ideas") << QList<WhatIfScenario>{} << QList<SavingsGoal>{house} << "" << 0 << "";
        QTest::newRow("no goals") << hundred << QList<SavingsGoal>{} << "" << 0 << "";
    }
    void goalAccelerator()
    {
        QFETCH(QList<WhatIfScenario>, ideas);
        QFETCH(QList<SavingsGoal>, goals);
        QFETCH(QString, goalName);
        QFETCH(int, sooner);
        QFETCH(QString, pace);
        const std::optional<WhatIfScenario> s = WhatIfService::goalAcceleratorScenario(ideas, goals);
        if (goalName.isEmpty()) {
            QVERIFY(!s);
            return;
        }
        QVERIFY(s);
        QCOMPARE(s->type, ScenarioType::goalAccelerator);
        QCOMPARE(s->goalName, std::optional<QString>(goalName));
        QCOMPARE(s->monthsAccelerated, std::optional<int>(sooner));
        QCOMPARE(s->monthlySavings, dec("100"));
        QCOMPARE(s->yearlySavings, dec("1200"));
        QCOMPARE(s->currentMonthlyAmount, dec(qPrintable(pace)));
        // Both amounts are deposits here, so the suggestion lies above the current figure, whereas
        // in the ideas that cut spending it lies below.
        QCOMPARE(s->suggestedMonthlyAmount, dec(qPrintable(pace)) + dec("100"));
        QCOMPARE(s->iconName, QStringLiteral("target"));
        QVERIFY(!s->category);
    }
};

// Runs the slots without creating an application object, so the code under test must not need one.
// The class is declared in a source file, which is why its moc output is included at the end.
QTEST_APPLESS_MAIN(TestWhatIfService)
#include "tst_WhatIfService.moc"
