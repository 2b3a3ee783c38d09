/*
 * Checks how monthly challenges are built from past spending, how their targets and current values
 * are derived, and when one counts as reached or failed. Most tests fill a transaction list and
 * ask MonthlyChallengeService for the challenges of April 2025, padding with filler() because
 * fewer than 30 transactions give none. Others call the day count or the baseline directly, or
 * build a challenge with made() to check its state alone. Whether a ceiling is completed depends
 * on the current time, so those tests fix Clock first and cleanup() resets it.
 */
#include "AnalysisTesting.h"
#include "DateTesting.h"

#include "core/Clock.h"
#include "guidance/MonthlyChallengeService.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"

#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;
using Type = ChallengeType;

namespace {

QTimeZone zone() { return QTimeZone::systemTimeZone(); }

// The amount is written as a positive number and negated here. Groceries are the default; passing
// std::nullopt makes spending without a category, which counts in monthly totals but in no
// category average.
Transaction spend(const QDateTime &date, const QString &amount, std::optional<C> category = C::groceries)
{
    return make(Line{date, -dec(amount.toLatin1()), QStringLiteral("Shop"), category});
}

Transaction income(const QDateTime &date, const QString &amount)
{
    return make(Line{date, dec(amount.toLatin1()), QStringLiteral("Employer"), C::salary});
}

// `count` small incomes long ago, to pass the 30-transaction floor without spending.
QList<Transaction> filler(int count)
{
    // The day runs from 1 to 28 and then wraps, so the date is valid for any count: the 29th entry
    // falls on 1 January again. All of it lies in January 2020, which also gives the list more
    // than a month of history.
    QList<Transaction> list;
    for (int i = 0; i < count; ++i)
        list.append(income(at(2020, 1, 1 + i % 28), QStringLiteral("1")));
    return list;
}

// Returns the first challenge of the type, or nothing when the service did not keep one. Tests
// check the result before reading from it.
std::optional<MonthlyChallenge> find(const QList<MonthlyChallenge> &list, Type type)
{
    for (const MonthlyChallenge &c : list) {
        if (c.type == type)
            return c;
    }
    return std::nullopt;
}

// Bypasses the service so that target, current value and date can be chosen freely. The month
// bounds are derived from asOf, and monthEnd is the first moment of the next month, so asOf has to
// lie inside the month under test.
MonthlyChallenge made(Type type, const char *target, const char *current, const QDateTime &asOf)
{
    MonthlyChallenge c;
    c.type = type;
    c.targetValue = dec(target);
    c.currentValue = dec(current);
    c.currentMonth = CalendarDates::startOfMonth(asOf, zone());
    c.monthEnd = CalendarDates::startOfNextMonth(asOf, zone());
    c.asOf = asOf;
    return c;
}

} // namespace

class TestMonthlyChallengeService : public QObject
{
    Q_OBJECT

    const QDateTime m_reference = at(2025, 4, 16);

private Q_SLOTS:
    // Qt Test runs this after each function and data row, also after a failure, so a fixed clock
    // cannot leak into later tests.
    void cleanup() { Clock::reset(); }

    void rawValues()
    {
        QCOMPARE(rawValue(Type::categoryReduction), QStringLiteral("categoryReduction"));
        QCOMPARE(fromRawValue<Type>(u"spendingCap"), Type::spendingCap);
        // Raw values are matched with their exact case; a capital S gives no type rather than a
        // near match.
        QVERIFY(!fromRawValue<Type>(u"SpendingCap"));
        QCOMPARE(allCases<Type>().size(), 4);
    }

    void minimumCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("built");
        QTest::newRow("29") << 29 << false;
        QTest::newRow("30") << 30 << true;
    }
    void minimumCount()
    {
        QFETCH(int, count);
        QFETCH(bool, built);
        // The filler is income only, so this also shows that 30 transactions without any spending
        // still lead to a challenge.
        const MonthlyChallengeResult result = MonthlyChallengeService::challenges(filler(count), m_reference, zone());
        QCOMPARE(result.hasEnoughData, built);
        QCOMPARE(result.challenges.isEmpty(), !built);
    }

    void targetDays_data()
    {
        QTest::addColumn<QDateTime>("earliest");
        QTest::addColumn<int>("freeDaysInMarch");
        QTest::addColumn<int>("target");
        // From 17 March to 16 April is less than a month, so the starting target of 3 applies
        // although March shows 16 free days.
        QTest::newRow("less than a month of history") << at(2025, 3, 17) << 16 << 3;
        // With enough history the free days of the month before decide: 4 give a target of 5, and
        // from 5 on, as in the next row, it is 8.
        QTest::newRow("four free days last month") << at(2025, 1, 1) << 4 << 5;
        QTest::newRow("five free days last month") << at(2025, 1, 1) << 5 << 8;
    }
    void targetDays()
    {
        QFETCH(QDateTime, earliest);
        QFETCH(int, freeDaysInMarch);
        QFETCH(int, target);
        QList<Transaction> list = {spend(earliest, QStringLiteral("1"))};
        // Puts one expense on each day after the free ones. For 4 free days that is 5 to 31 March,
        // leaving 1 to 4 March without spending.
        for (int d = 1 + freeDaysInMarch; d <= 31; ++d)
            list.append(spend(at(2025, 3, d), QStringLiteral("1")));
        // Pads the list to the minimum of 30 on 31 March, which already has an expense, so the
        // number of free days does not change.
        while (list.size() < 30)
            list.append(spend(at(2025, 3, 31), QStringLiteral("1")));
        const QList<MonthlyChallenge> challenges =
            MonthlyChallengeService::challenges(list, m_reference, zone()).challenges;
        const std::optional<MonthlyChallenge> noSpend = find(challenges, Type::noSpendDays);
        QVERIFY(noSpend);
        QCOMPARE(noSpend->targetValue, Decimal(target));
        // The day of the reference, 16 April, is not over and does not count yet.
        QCOMPARE(noSpend->currentValue, Decimal(15));  // 1 to 15 April, none spent
        QCOMPARE(noSpend->description, L10n::challenge_no_spend_description(target));
        QCOMPARE(noSpend->unit, QStringLiteral("days"));
    }

    void noSpendDayCount_data()
    {
        QTest::addColumn<QDateTime>("until");
        QTest::addColumn<int>("count");
        QTest::newRow("first day of the month") << at(2025, 4, 1, 0, 0) << 0;
        // A day counts only once it has passed: one minute before midnight the result is still 0,
        // and at 00:00 on 2 April it becomes 1.
        QTest::newRow("end of the first day") << at(2025, 4, 1, 23, 59) << 0;
        QTest::newRow("second day") << at(2025, 4, 2, 0, 0) << 1;
        // April has 30 days, and expenses on the 10th and the 20th leave 28. The end is the first
        // moment of May, which adds no day of its own.
        QTest::newRow("a whole month") << at(2025, 5, 1, 0, 0) << 28;
    }
    void noSpendDayCount()
    {
        QFETCH(QDateTime, until);
        QFETCH(int, count);
        // The two expenses sit at the first and last minute of their days, 00:00 and 23:59, so a
        // day boundary shifted by a minute would spoil the wrong day.
        const QList<Transaction> list = {spend(at(2025, 4, 10, 0, 0), QStringLiteral("1")),
                                         income(at(2025, 4, 11), QStringLiteral("10"))};  // income is not spending
        const QList<Transaction> another = {spend(at(2025, 4, 20, 23, 59), QStringLiteral("1"))};
        QCOMPARE(MonthlyChallengeService::noSpendDayCount(list + another, until, at(2025, 4, 1, 0, 0), zone()), count);
    }

    // A month with a clock change still has its calendar number of days.
    void noSpendDaysOverAClockChange()
    {
        for (const QDate &day : clockChangeDays(2025)) {
            // Noon keeps clear of clock changes around midnight when picking the month that
            // contains the day.
            const QDateTime start = CalendarDates::startOfMonth(QDateTime(day, QTime(12, 0), zone()), zone());
            const QDateTime end = CalendarDates::startOfNextMonth(start, zone());
            // A month of 31 days that loses an hour lasts 743 hours, just under 31 times 24.
            // Dividing elapsed time by 24 hours would give 30, so the days must be counted on the
            // calendar.
            QCOMPARE(MonthlyChallengeService::noSpendDayCount({}, end, start, zone()), day.daysInMonth());
        }
    }

    void baseline_data()
    {
        QTest::addColumn<QList<Transaction>>("transactions");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("restaurants");  // average, empty: absent
        QTest::addColumn<QString>("monthly");
        // A single month is no history, and the average then stays 0 instead of taking that
        // month's 100.
        QTest::newRow("one month only") << QList<Transaction>{spend(at(2025, 3, 5), QStringLiteral("100"))} << false
                                        << "" << "0";
        // Restaurants average 90, not 45, because only months with spending in the category count
        // for it. The monthly average is (90 + 30) / 2 = 60: February has no spending and does not
        // enter the division, while January's uncategorised 30 does.
        QTest::newRow("restaurants in one of two months")
            << QList<Transaction>{spend(at(2025, 3, 5), QStringLiteral("90"), C::restaurants),
                                  spend(at(2025, 1, 5), QStringLiteral("30"), std::nullopt)}
            << true << "90" << "60";
        // Without the linked 500 only March has spending, so the result is the same as for one
        // month.
        QTest::newRow("goal-linked never counts")
            << QList<Transaction>{spend(at(2025, 3, 5), QStringLiteral("90"), C::restaurants),
                                  make(Line{at(2025, 2, 5), dec("-500"), QStringLiteral("Bank"), C::groceries,
                                            std::nullopt, false, QUuid::createUuid()})}
            << false << "" << "0";
    }
    void baseline()
    {
        QFETCH(QList<Transaction>, transactions);
        QFETCH(bool, history);
        QFETCH(QString, restaurants);
        QFETCH(QString, monthly);
        const SpendingBaseline b = MonthlyChallengeService::spendingBaseline(transactions, m_reference, zone());
        QCOMPARE(b.hasHistory, history);
        QCOMPARE(b.averageMonthlySpending, dec(monthly.toLatin1()));
        // The empty string in a row means that the category must be missing from the map, which is
        // different from an average of 0.
        QCOMPARE(b.categoryAverages.contains(C::restaurants), !restaurants.isEmpty());
        if (!restaurants.isEmpty())
            QCOMPARE(b.categoryAverages.value(C::restaurants), dec(restaurants.toLatin1()));
    }

    void categoryChoice_data()
    {
        QTest::addColumn<QList<Transaction>>("history");
        QTest::addColumn<int>("category");  // -1: none
        // (50 + 50) / 2 is exactly 50, the lowest average that qualifies; the next row misses it
        // by a cent.
        QTest::newRow("average exactly 50") << QList<Transaction>{spend(at(2025, 3, 5), QStringLiteral("50"), C::shopping),
                                                                  spend(at(2025, 2, 5), QStringLiteral("50"), C::shopping)}
                                            << int(C::shopping);
        QTest::newRow("average 49.99") << QList<Transaction>{spend(at(2025, 3, 5), QStringLiteral("49.99"), C::shopping),
                                                             spend(at(2025, 2, 5), QStringLiteral("49.99"), C::shopping)}
                                       << -1;
        // Housing and insurance have far higher averages but are not offered for reduction, so
        // travel wins with 60 from its single month.
        QTest::newRow("housing never") << QList<Transaction>{spend(at(2025, 3, 5), QStringLiteral("900"), C::housing),
                                                             spend(at(2025, 2, 5), QStringLiteral("900"), C::insurance),
                                                             spend(at(2025, 2, 5), QStringLiteral("60"), C::travel)}
                                       << int(C::travel);
        // Travel is listed first and has the later date, so neither input order nor recency may
        // settle the tie.
        QTest::newRow("equal averages: declaration order")
            << QList<Transaction>{spend(at(2025, 3, 5), QStringLiteral("80"), C::travel),
                                  spend(at(2025, 2, 5), QStringLiteral("80"), C::restaurants)}
            << int(C::restaurants);
    }
    void categoryChoice()
    {
        QFETCH(QList<Transaction>, history);
        QFETCH(int, category);
        // The filler meets the minimum count, and its income of 2020 is not income of April. The
        // expense of 10 is this month's only spending, far below the ceilings, and on the
        // reference day it leaves the 15 free days before it untouched.
        const QList<Transaction> list = history + filler(30) + QList<Transaction>{spend(m_reference, QStringLiteral("10"), C::travel)};
        // No income: the no-spend challenge (already reached) and, at half the month, the
        // category reduction before the spending cap.
        const QList<MonthlyChallenge> challenges = MonthlyChallengeService::challenges(list, m_reference, zone()).challenges;
        const std::optional<MonthlyChallenge> c = find(challenges, Type::categoryReduction);
        QCOMPARE(c ? int(*c->category) : -1, category);
        // Both outcomes give two challenges: when no category qualifies, the spending cap takes
        // the second place.
        QCOMPARE(challenges.size(), 2);
        QCOMPARE(challenges[1].type, c ? Type::categoryReduction : Type::spendingCap);
    }

    void categoryReductionValues()
    {
        QList<Transaction> list = filler(30);
        list += {spend(at(2025, 3, 5), QStringLiteral("100"), C::restaurants),
                 spend(at(2025, 2, 5), QStringLiteral("200"), C::restaurants),
                 spend(at(2025, 4, 2), QStringLiteral("40"), C::restaurants),
                 spend(at(2025, 4, 30, 23, 59), QStringLiteral("2"), C::restaurants)};  // later this month: counts
        const MonthlyChallengeResult result = MonthlyChallengeService::challenges(list, m_reference, zone());
        const std::optional<MonthlyChallenge> c = find(result.challenges, Type::categoryReduction);
        QVERIFY(c);
        // The average of 100 and 200 is 150, and the target is 85 % of it, 127.5.
        QCOMPARE(c->targetValue, dec("127.5"));
        // 40 from 2 April plus 2 from the last minute of the month: spending dated after the
        // reference is included.
        QCOMPARE(c->currentValue, dec("42"));
        QCOMPARE(c->category, C::restaurants);
        QCOMPARE(c->title, L10n::challenge_category_reduction_title(displayName(C::restaurants)));
        QCOMPARE(c->progressText(), L10n::challenge_category_reduction_progress(MoneyText::euroFormatted(dec("42")),
                                                                                MoneyText::euroFormatted(dec("127.5"))));
        QCOMPARE(c->unit, QStringLiteral("€"));
    }

    void savingsRate_data()
    {
        QTest::addColumn<QString>("spending");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("target");
        // Income is 1000, so spending 1200 would give -20 %. The current rate stops at 0, and the
        // target does not go below 10.
        QTest::newRow("spending above income") << "1200" << "0" << 10;
        // The target lies 5 points above the current rate, cut to a whole number: 12.7 + 5 = 17.7
        // becomes 17.
        QTest::newRow("12.7 %") << "873" << "12.7" << 17;
        // 27 + 5 would be 32, but the target ends at 30. In the next row the rate of 40 is already
        // above that limit.
        QTest::newRow("27 %") << "730" << "27" << 30;
        QTest::newRow("40 %") << "600" << "40" << 30;
    }
    void savingsRate()
    {
        QFETCH(QString, spending);
        QFETCH(QString, current);
        QFETCH(int, target);
        QList<Transaction> list = filler(30);
        // The spending has no category and must still lower the rate, since the rate uses all
        // spending of the month.
        list += {income(m_reference, QStringLiteral("1000")), spend(m_reference, spending, std::nullopt)};
        // No history: only the no-spend and savings-rate challenges are built.
        const MonthlyChallengeResult result = MonthlyChallengeService::challenges(list, m_reference, zone());
        const std::optional<MonthlyChallenge> c = find(result.challenges, Type::savingsRate);
        QVERIFY(c);
        QCOMPARE(c->currentValue, dec(current.toLatin1()));
        QCOMPARE(c->targetValue, Decimal(target));
        QCOMPARE(c->unit, QStringLiteral("%"));
        // 40 against a target of 30 would be a ratio above 1; progress stops at 1 and the
        // challenge counts as completed.
        if (target == 30 && current == u"40") {
            QCOMPARE(c->progress(), 1.0);
            QVERIFY(c->isCompleted());
        }
    }

    void noIncomeNoSavingsChallenge()
    {
        QList<Transaction> list = filler(30);
        // The filler holds plenty of income, but from 2020. Without income in April there is no
        // rate to improve.
        list.append(spend(m_reference, QStringLiteral("10")));
        const QList<MonthlyChallenge> challenges = MonthlyChallengeService::challenges(list, m_reference, zone()).challenges;
        QVERIFY(!find(challenges, Type::savingsRate));
    }

    // An "at most" challenge that went over is failed and never completed, with no
    // progress; one still within is completed only once its month is over.
    void ceilings_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<double>("progress");
        const QDateTime during = at(2025, 4, 16);
        const QDateTime after = at(2025, 5, 2);
        for (Type t : {Type::spendingCap, Type::categoryReduction}) {
            const QByteArray name = rawValue(t).toLatin1();
            QTest::addRow("%s overspent during the month", name.constData())
                << int(t) << "950" << "1200" << during << true << false << 0.0;
            QTest::addRow("%s overspent after the month", name.constData())
                << int(t) << "950" << "1200" << after << true << false << 0.0;
            // -1 is not a progress value. It tells ceilings() to expect the elapsed share of the
            // month instead of a fixed number.
            QTest::addRow("%s within during the month", name.constData())
                << int(t) << "950" << "400" << during << false << false << -1.0;
            // Spending exactly the target keeps within it, and as the month is over on 2 May the
            // challenge is completed.
            QTest::addRow("%s exactly the target after the month", name.constData())
                << int(t) << "950" << "950" << after << false << true << -1.0;
        }
    }
    void ceilings()
    {
        QFETCH(int, type);
        QFETCH(QString, target);
        QFETCH(QString, current);
        QFETCH(QDateTime, now);
        QFETCH(bool, failed);
        QFETCH(bool, completed);
        QFETCH(double, progress);
        Clock::setFixed(now);
        // made() takes its month from this date, so 2 May has to be held back to the last minute
        // of April; otherwise the challenge would cover May.
        const QDateTime asOf = std::min(now, at(2025, 4, 30, 23, 59));
        const MonthlyChallenge c = made(Type(type), target.toLatin1().constData(), current.toLatin1().constData(), asOf);
        QVERIFY(c.isAtMost());
        QCOMPARE(c.isFailed(), failed);
        QCOMPARE(c.isCompleted(), completed);
        if (progress >= 0) {
            QCOMPARE(c.progress(), progress);
        } else {
            // A ceiling that still holds advances with time, not with money: the elapsed part of
            // the month divided by its full length. On 16 April that is about half, and at 23:59
            // on 30 April it is one minute short of 1, whatever was spent.
            const double share = double(c.currentMonth.msecsTo(asOf)) / double(c.currentMonth.msecsTo(c.monthEnd));
            QCOMPARE(c.progress(), share);
            QVERIFY(c.progress() > 0 && c.progress() <= 1);
        }
    }

    void overspentCapInTheService()
    {
        QList<Transaction> list = filler(30);
        // Two earlier months of 1000 average 1000, and the cap is 95 % of that, 950. The expenses
        // have no category, so no category reduction competes with the cap.
        list += {spend(at(2025, 3, 5), QStringLiteral("1000"), std::nullopt),
                 spend(at(2025, 2, 5), QStringLiteral("1000"), std::nullopt),
                 spend(at(2025, 4, 3), QStringLiteral("2000"), std::nullopt)};
        // In June the month is long over, when a cap that held would be completed. The overspent
        // one must stay failed all the same.
        Clock::setFixed(at(2025, 6, 1));
        const QList<MonthlyChallenge> challenges =
            MonthlyChallengeService::challenges(list, at(2025, 4, 30, 23, 59), zone()).challenges;
        // No-spend days (28 of 8) first, then the failed cap with no progress.
        const std::optional<MonthlyChallenge> cap = find(challenges, Type::spendingCap);
        QVERIFY(cap);
        QCOMPARE(cap->targetValue, Decimal(950));
        QCOMPARE(cap->currentValue, Decimal(2000));
        QVERIFY(cap->isFailed());
        QVERIFY(!cap->isCompleted());
        QCOMPARE(cap->progress(), 0.0);
        QCOMPARE(cap->description, L10n::challenge_spending_cap_description(MoneyText::euroFormatted(Decimal(950))));
    }

    void reachingTypes_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("current");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("completed");
        QTest::newRow("half way") << "8" << "4" << 0.5 << false;
        QTest::newRow("reached") << "5" << "5" << 1.0 << true;
        QTest::newRow("beyond") << "3" << "9" << 1.0 << true;
        // A target of 0 must not be divided by: progress is 0, yet 3 is at least 0, so the
        // challenge is completed.
        QTest::newRow("target zero") << "0" << "3" << 0.0 << true;
    }
    void reachingTypes()
    {
        QFETCH(QString, target);
        QFETCH(QString, current);
        QFETCH(double, progress);
        QFETCH(bool, completed);
        const MonthlyChallenge c =
            made(Type::noSpendDays, target.toLatin1().constData(), current.toLatin1().constData(), m_reference);
        QCOMPARE(c.progress(), progress);
        QCOMPARE(c.isCompleted(), completed);
        // Falling short of a goal to reach, as with 4 of 8, is not a failure; only going over a
        // ceiling is.
        QVERIFY(!c.isFailed());
        QCOMPARE(c.progressText(), L10n::challenge_no_spend_progress(current.toInt(), target.toInt()));
    }

    void keepsTheTwoFurthestAlong()
    {
        QList<Transaction> list = filler(30);
        // All four types qualify. Restaurants and the month average 100, giving ceilings of 85 and
        // 95 with 50 spent, and the savings rate is (1000 - 50) / 1000 = 95 %.
        list += {spend(at(2025, 3, 5), QStringLiteral("100"), C::restaurants),
                 spend(at(2025, 2, 5), QStringLiteral("100"), C::restaurants),
                 income(at(2025, 4, 2), QStringLiteral("1000")), spend(at(2025, 4, 2), QStringLiteral("50"), C::restaurants)};
        // Rate 95 % (target 30, progress 1); no-spend 14 of 8 days (progress 1); the two
        // ceilings at half the month.
        const MonthlyChallengeResult result = MonthlyChallengeService::challenges(list, m_reference, zone());
        QCOMPARE(result.challenges.size(), 2);
        // Both survivors have progress 1, so the order between them is a tie-break that puts
        // no-spend days before the savings rate.
        QCOMPARE(result.challenges[0].type, Type::noSpendDays);
        QCOMPARE(result.challenges[1].type, Type::savingsRate);
    }
};

QTEST_GUILESS_MAIN(TestMonthlyChallengeService)
#include "tst_MonthlyChallengeService.moc"
