/*
 * Checks the month-end spending forecast by building small ledgers with fixed dates and comparing
 * the results with sums worked out by hand. Some tests pass a whole ledger to forecast() and look
 * at pace, recurring charges, categories and confidence together. The others call the static steps
 * for expected charges, expected income and member names directly, with a series built by
 * charge(). For the charge step the test also supplies the reference month's spending, through
 * spendingOf() or as an empty list. Every test builds its own ledger, so the tests can run in any
 * order.
 */
#include "AnalysisTesting.h"

#include "analysis/SpendingForecastService.h"
#include "core/CalendarDates.h"

#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;

namespace {

// The zone is a function-local static created on the first call, so the returned reference stays
// valid for the whole run. Month borders in the helpers and in the direct service calls must come
// from this same zone, or a line near midnight could fall in different months on the two sides.
const QTimeZone &zone()
{
    static const QTimeZone z = QTimeZone::systemTimeZone();
    return z;
}

// A monthly charge series over its member transactions.
RecurringTransaction charge(const QString &key, const char *average, const QDateTime &next,
                            const QList<Transaction> &members)
{
    // The earlier date is derived as one month before `next`, not read from `members`, so a test
    // places the series in time through `next` alone. The category is fixed to subscriptions even
    // when a test uses the series as income.
    RecurringTransaction s(QUuid::createUuid(), key, RecurrenceFrequency::monthly, dec(average), C::subscriptions,
                           next.addMonths(-1), next, members.size(), 0.9, true, std::nullopt);
    QSet<QUuid> ids;
    for (const Transaction &t : members)
        ids.insert(t.id());
    // The ids tie the series to its own ledger lines. A payment added to a ledger after this call
    // is therefore not a member, which is what lets a test offer it as a separate, possibly
    // matching payment.
    s.setMemberIds(ids);
    s.setMemberKeys({key});
    return s;
}

// Keeps the lines that count as spending and share the reference's calendar month, including any
// dated after the reference within that month. The order of the input is kept.
QList<Transaction> spendingOf(const QList<Transaction> &transactions, const QDateTime &reference)
{
    QList<Transaction> result;
    for (const Transaction &t : transactions) {
        if (t.countsAsSpending() && CalendarDates::isSameMonth(t.date(), reference, zone()))
            result.append(t);
    }
    return result;
}

// One spending line a month, on the 10th, in each of the `months` months before June 2026.
QList<Transaction> history(int months, const char *amount = "-50")
{
    QList<Transaction> list;
    // The month number is 6 - k, so `months` can be at most 5; 0 gives an empty list. For 3 the
    // lines fall on 10 May, 10 April and 10 March, and each has its own shop name, so no merchant
    // repeats.
    for (int k = 1; k <= months; ++k)
        list.append(make(at(2026, 6 - k, 10), amount, QStringLiteral("Shop %1").arg(k), C::shopping));
    return list;
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds. A
// failed QVERIFY or QCOMPARE returns from the slot at once, so later lines may rely on earlier
// checks.
class TestSpendingForecastService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // June has 30 days; the history months March to May hold a clock change.
    void confidence_data()
    {
        QTest::addColumn<int>("historyMonths");
        QTest::addColumn<int>("day");
        QTest::addColumn<double>("score");
        QTest::addColumn<int>("level");
        // The score is half the elapsed share of the month plus one twelfth for each of up to
        // three history months. Day 8 gives 8/60 + 3/12 = 0.383, still low, while day 10 gives
        // 0.417, medium. Days 26 and 28 give 0.683 and 0.717, one on each side of the step to
        // high.
        QTest::newRow("day 8") << 3 << 8 << 8.0 / 60 + 0.25 << int(ForecastConfidence::low);
        QTest::newRow("day 10") << 3 << 10 << 10.0 / 60 + 0.25 << int(ForecastConfidence::medium);
        QTest::newRow("day 26") << 3 << 26 << 26.0 / 60 + 0.25 << int(ForecastConfidence::medium);
        QTest::newRow("day 28") << 3 << 28 << 28.0 / 60 + 0.25 << int(ForecastConfidence::high);
        // With no history only the elapsed half remains: 15/60 = 0.25.
        QTest::newRow("no history, day 15") << 0 << 15 << 0.25 << int(ForecastConfidence::low);
        QTest::newRow("one history month") << 1 << 15 << 0.25 + 0.5 / 6 << int(ForecastConfidence::low);
        // On day 30 no days are left to project, so the three history months add nothing and the
        // score is 30/60 = 0.5.
        QTest::newRow("last day: no history counted") << 3 << 30 << 0.5 << int(ForecastConfidence::medium);
    }
    void confidence()
    {
        QFETCH(int, historyMonths);
        QFETCH(int, day);
        QFETCH(double, score);
        QFETCH(int, level);
        // The reference is 23:30, so the current day must count as elapsed in full and must not
        // slip into the next one.
        const SpendingForecast f = SpendingForecastService(3).forecast(history(historyMonths), at(2026, 6, day, 23, 30));
        QCOMPARE(f.daysInMonth, 30);
        QCOMPARE(f.daysElapsed, day);
        // The score is a double built from fractions such as 1/12, so it is compared within a tiny
        // tolerance, not for equality.
        QVERIFY2(qAbs(f.confidenceScore - score) < 1e-12, qPrintable(QString::number(f.confidenceScore)));
        QCOMPARE(int(f.confidence), level);
        // A forecast needs both a day left in the month and some history. The last-day row fails
        // the first condition and the row without history fails the second.
        QCOMPARE(f.hasEnoughData, day < 30 && historyMonths > 0);
        if (day == 30)
            QCOMPARE(f.expectedRemainingVariable, Decimal());
    }

    // The newest month weighs 3, the one before it 2 and the oldest 1. Two lines sit within
    // minutes of a month border, at 23:59 on 30 April and 00:10 on 1 March; if either moved to a
    // neighbouring month, its daily rate would change and the sum would no longer match.
    void weightedDailyPace()
    {
        // Daily rates 30, 20 and 10 in May (31 days), April (30) and March (31).
        QList<Transaction> ledger{make(at(2026, 5, 2), "-930", QStringLiteral("A"), C::shopping),
                                  make(at(2026, 4, 30, 23, 59), "-600", QStringLiteral("B"), C::shopping),
                                  make(at(2026, 3, 1, 0, 10), "-310", QStringLiteral("C"), C::shopping)};
        const SpendingForecast f = SpendingForecastService(3).forecast(ledger, at(2026, 6, 20));
        // (30 x 3 + 20 x 2 + 10) / 6 x 10 days, unrounded.
        QCOMPARE(f.expectedRemainingVariable.rounded(20), dec("233.33333333333333333333"));
        // The quotient 140/6 does not terminate, so a scale above 20 shows that it was not rounded
        // to cents on the way.
        QVERIFY(f.expectedRemainingVariable.scale() > 20);
        // June holds no spending and no charge is due, so the variable part is the whole
        // projection.
        QCOMPARE(f.projectedTotal, f.expectedRemainingVariable);
        QVERIFY(f.hasEnoughData);
    }

    void recurringSpendingIsNotVariable()
    {
        // A series paid every month; May also holds 186 of other spending (6 a day).
        QList<Transaction> ledger = repeated(QStringLiteral("Streaming Plus"), "-12.99", at(2026, 1, 4, 8), 5, C::subscriptions);
        ledger.append(make(at(2026, 5, 12), "-186", QStringLiteral("Market"), C::groceries));
        // The five instalments run from January to May, which leaves June's open at the reference
        // date. If they were also counted as variable spending, the daily pace would rise above
        // May's 6 x 3 / 6 = 3 and the series would be projected twice.
        const SpendingForecast f = SpendingForecastService(3).forecast(ledger, at(2026, 6, 20));
        // March and April count at rate 0: (6 x 3 + 0 + 0) / 6 x 10.
        QCOMPARE(f.expectedRemainingVariable, dec("30"));
        // March and April have no variable spending, yet the history share of the score is the
        // full 0.25, so a month at rate 0 still counts as history.
        QVERIFY(qAbs(f.confidenceScore - (20.0 / 60 + 0.25)) < 1e-12);
        // The June instalment is due and unpaid.
        QCOMPARE(f.expectedCharges.size(), 1);
        QCOMPARE(f.expectedRemainingRecurring, dec("12.99"));
        // 30 of variable spending plus the 12.99 still due; nothing has been spent in June so far.
        QCOMPARE(f.projectedTotal, dec("42.99"));
    }

    void categories()
    {
        QList<Transaction> ledger = {
            make(at(2026, 6, 2), "-100", QStringLiteral("a"), C::groceries),
            make(at(2026, 6, 3), "-80", QStringLiteral("b"), C::restaurants),
            make(at(2026, 6, 3), "-60", QStringLiteral("c")),  // no category: other
            make(at(2026, 6, 4), "-40", QStringLiteral("d"), C::health),
            make(at(2026, 6, 4), "-20", QStringLiteral("e"), C::pets),
            // Later than the reference date, still this month's spending.
            make(at(2026, 6, 29), "-50", QStringLiteral("f"), C::health),
            // Neither income, transfers, savings nor goal-linked lines count.
            make(at(2026, 6, 5), "2000", QStringLiteral("g"), C::salary),
            make(at(2026, 6, 5), "-300", QStringLiteral("h"), C::transfers),
            make(Line{at(2026, 6, 5), dec("-70"), QStringLiteral("i"), C::shopping, std::nullopt, false, QUuid::createUuid()}),
            make(at(2026, 6, 5), "-5", QStringLiteral("j"), C::refunds),
            // History: groceries in one of three counted months.
            make(at(2026, 5, 10), "-90", QStringLiteral("a"), C::groceries),
            make(at(2026, 4, 10), "-10", QStringLiteral("x"), C::car),
            make(at(2026, 3, 10), "-10", QStringLiteral("x"), C::car),
        };
        const SpendingForecast f = SpendingForecastService(3).forecast(ledger, at(2026, 6, 10));
        // 100 + 80 + 60 + 40 + 20 + 50 = 350, with the line of 29 June included although the
        // reference is the 10th.
        QCOMPARE(f.actualSpentSoFar, dec("350"));
        // Five categories have June spending, but only four rows are listed; pets, the smallest at
        // 20, is left to the unlisted sum.
        QCOMPARE(f.categoryForecasts.size(), 4);
        QList<C> order;
        for (const CategoryForecast &c : f.categoryForecasts)
            order.append(c.category);
        // Health comes before restaurants because its two lines add up to 90 against 80. The line
        // without a category is gathered under other.
        QCOMPARE(order, (QList<C>{C::groceries, C::health, C::restaurants, C::other}));
        // Spent so far and May's groceries at their weighted pace for the 20 days left.
        QCOMPARE(f.categoryForecasts[0].projectedAmount.rounded(20), dec("129.03225806451612903226"));
        // The average is 90 over all three counted months, including the two without groceries.
        QCOMPARE(f.categoryForecasts[0].historicalMonthlyAverage, dec("30"));
        QCOMPARE(f.categoryForecasts[1].actualSoFar, dec("90"));
        QCOMPARE(f.categoryForecasts[1].projectedAmount, dec("90"));
        QCOMPARE(f.categoryForecasts[2].historicalMonthlyAverage, Decimal());
        // Pets (20) and the car's pace of March and April, with nothing spent yet.
        QCOMPARE(f.unlistedCategoriesProjected.rounded(2), dec("23.30"));
    }

    // Each category is its spending so far, its recurring charges still due and its share
    // of the variable pace: the rows, with those left out, add up to the projected total.
    void categoriesAddUpToTheTotal_data()
    {
        QTest::addColumn<QDateTime>("reference");
        QTest::addColumn<bool>("rentPaidInJune");
        QTest::addColumn<int>("extraCategories");
        QTest::addColumn<QString>("housing");  // the housing row
        // Housing is 950 in every row, whether the rent is already spent or still expected.
        // Counting it on both sides would give 1900, and dropping a charge that is overdue within
        // the month would give 0.
        QTest::newRow("rent paid on the 2nd, the 16th") << at(2026, 6, 16) << true << 0 << "950";
        QTest::newRow("rent still due, the 1st") << at(2026, 6, 1, 9) << false << 0 << "950";
        QTest::newRow("rent paid, last day") << at(2026, 6, 30, 23, 59) << true << 0 << "950";
        QTest::newRow("rent still due, the 20th, overdue") << at(2026, 6, 20) << false << 0 << "950";
        QTest::newRow("seven categories") << at(2026, 6, 16) << true << 5 << "950";
    }
    void categoriesAddUpToTheTotal()
    {
        QFETCH(QDateTime, reference);
        QFETCH(bool, rentPaidInJune);
        QFETCH(int, extraCategories);
        QFETCH(QString, housing);
        // Rent on the 2nd since January; groceries twice a month; a utility bill now and then.
        QList<Transaction> ledger = repeated(QStringLiteral("Immo Kapelle"), "-950", at(2026, 1, 2, 8),
                                             rentPaidInJune ? 6 : 5, C::housing);
        for (int month = 1; month <= 6; ++month) {
            ledger.append(make(at(2026, month, 4), "-62.40", QStringLiteral("Colruyt"), C::groceries));
            // The grocery line of 12 June is added only when the reference lies after that day;
            // the earlier months have both lines in every row.
            if (month < 6 || reference.date().day() > 12)
                ledger.append(make(at(2026, month, 12), "-48.15", QStringLiteral("Delhaize"), C::groceries));
        }
        ledger.append(make(at(2026, 4, 21), "-83", QStringLiteral("Engie"), C::utilities));
        ledger.append(make(at(2026, 6, 3), "-19.99", QStringLiteral("Fnac"), C::shopping));
        const C more[] = {C::restaurants, C::health, C::pets, C::gifts, C::sports};
        for (int i = 0; i < extraCategories; ++i)
            ledger.append(make(at(2026, 6, 5), "-10", QStringLiteral("Shop %1").arg(i), more[i]));

        const SpendingForecast f = SpendingForecastService(3).forecast(ledger, reference);
        QVERIFY(f.categoryForecasts.size() <= 4);
        Decimal rows = f.unlistedCategoriesProjected;
        std::optional<Decimal> housingRow;
        for (const CategoryForecast &c : f.categoryForecasts) {
            rows += c.projectedAmount;
            if (c.category == C::housing)
                housingRow = c.projectedAmount;
        }
        // Shares of daily rates do not terminate, and the rows are divided separately from the
        // total, so both sides are rounded to ten places before they are compared.
        QCOMPARE(rows.rounded(10), f.projectedTotal.rounded(10));
        // This must pass before the optional is read in the next check. It also demands that
        // housing is among the listed rows, not in the unlisted sum.
        QVERIFY(housingRow);
        QCOMPARE(*housingRow, dec(housing.toLatin1().constData()));
        // Without extras there are just four categories: housing, groceries, utilities and
        // shopping. They fit the row limit, so nothing is left over; the extras overflow it.
        QCOMPARE(f.unlistedCategoriesProjected.isZero(), extraCategories == 0);
    }

    void onlyChargesAreExpected_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("expected");
        // The three rows share the same name, amount and dates, so the category alone decides. A
        // loan instalment is money spent, while moving money to savings or another account is not.
        QTest::newRow("loan instalment") << int(C::loans) << true;
        QTest::newRow("savings transfer") << int(C::transfers) << false;
        QTest::newRow("savings") << int(C::savings) << false;
    }
    void onlyChargesAreExpected()
    {
        QFETCH(int, category);
        QFETCH(bool, expected);
        const QList<Transaction> ledger = repeated(QStringLiteral("Own Savings Account"), "-500", at(2026, 1, 25), 5, C(category));
        const SpendingForecast f = SpendingForecastService(3).forecast(ledger, at(2026, 6, 10));
        QCOMPARE(f.expectedCharges.size(), expected ? 1 : 0);
        QCOMPARE(f.expectedRemainingRecurring, expected ? dec("500") : Decimal());
        // Transfers and savings do not count as history either, so a ledger made up of nothing
        // else has too little data for a forecast.
        QCOMPARE(f.hasEnoughData, expected);
        QVERIFY(f.possiblyMissedCharges.isEmpty());
    }

    // One series due `due`, a payment or not, judged at `reference`.
    void expectedCharges_data()
    {
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QDateTime>("reference");
        QTest::addColumn<QString>("paymentKey");
        QTest::addColumn<QString>("paymentAmount");
        QTest::addColumn<QDateTime>("paymentDate");
        QTest::addColumn<int>("outcome");  // 0 gone, 1 expected, 2 possibly missed
        QTest::addColumn<bool>("overdue");
        const QString none;
        const QString key = QStringLiteral("streamingservice");
        QTest::newRow("due 20th, on the 25th") << at(2026, 3, 20) << at(2026, 3, 25) << none << none << QDateTime() << 1 << true;
        // A charge from last month stays expected for a short grace period. Due on 28 February it
        // is 3 days late on 3 March and still expected; due on the 20th it is 11 days late and
        // becomes possibly missed.
        QTest::newRow("due 28th last month, on the 3rd") << at(2026, 2, 28) << at(2026, 3, 3) << none << none << QDateTime() << 1 << true;
        QTest::newRow("due 20th last month, on the 3rd") << at(2026, 2, 20) << at(2026, 3, 3) << none << none << QDateTime() << 2 << true;
        // A payment in the reference month settles the charge when its size is plausible: above
        // half of the usual 40, and not over twice it. 20.01 settles it, while 20 and 80.01 do
        // not. The payment date, 18 days before the due date, does not stand in the way.
        QTest::newRow("paid above half") << at(2026, 3, 20) << at(2026, 3, 25) << key << "20.01" << at(2026, 3, 2) << 0 << true;
        QTest::newRow("paid exactly half") << at(2026, 3, 20) << at(2026, 3, 25) << key << "20" << at(2026, 3, 2) << 1 << true;
        QTest::newRow("paid over twice") << at(2026, 3, 20) << at(2026, 3, 25) << key << "80.01" << at(2026, 3, 2) << 1 << true;
        // A missed charge is dropped when a similar but not identical merchant name was paid close
        // to the due date. Here 42 was paid 3 days later; 8 days is too far, and a payment under
        // the exact key does not explain it.
        QTest::newRow("missed, renamed payment nearby") << at(2026, 2, 20) << at(2026, 3, 3) << key + QStringLiteral(" be") << "42" << at(2026, 2, 23) << 0 << true;
        QTest::newRow("missed, exact key nearby") << at(2026, 2, 20) << at(2026, 3, 3) << key << "40" << at(2026, 2, 23) << 2 << true;
        QTest::newRow("missed, renamed payment 8 days on") << at(2026, 2, 20) << at(2026, 3, 3) << key + QStringLiteral(" be") << "40" << at(2026, 2, 28) << 2 << true;
        // The upper bound is inclusive: a charge due at the first instant of April still belongs
        // to March, and one second later it is left out.
        QTest::newRow("next month's first instant") << CalendarDates::startOfNextMonth(at(2026, 3, 9), zone()) << at(2026, 3, 9) << none << none << QDateTime() << 1 << false;
        QTest::newRow("a second later") << CalendarDates::startOfNextMonth(at(2026, 3, 9), zone()).addSecs(1) << at(2026, 3, 9) << none << none << QDateTime() << 0 << false;
        // Due 21 or more hours ahead on the same date, so it is expected but not overdue. European
        // clocks go back on that day.
        QTest::newRow("due later today") << at(2026, 10, 25, 22) << at(2026, 10, 25, 1) << none << none << QDateTime() << 1 << false;
    }
    void expectedCharges()
    {
        QFETCH(QDateTime, due);
        QFETCH(QDateTime, reference);
        QFETCH(QString, paymentKey);
        QFETCH(QString, paymentAmount);
        QFETCH(QDateTime, paymentDate);
        QFETCH(int, outcome);
        QFETCH(bool, overdue);
        const QString key = QStringLiteral("streamingservice");
        // Earlier instalments, none of them in the reference month.
        QList<Transaction> ledger = {make(due.addMonths(-3), "-40", QStringLiteral("StreamingService"), C::subscriptions),
                                     make(due.addMonths(-2), "-40", QStringLiteral("StreamingService"), C::subscriptions)};
        // The series is built before the payment joins the ledger, so the payment can settle it
        // only by matching, not as a member.
        const RecurringTransaction s = charge(key, "-40", due, ledger);
        // Rows without a payment carry no amount text, so nothing is parsed for them. The table
        // holds positive amounts and the sign is turned here to make spending.
        if (!paymentKey.isEmpty())
            ledger.append(make(Line{paymentDate, -*Decimal::parse(paymentAmount), paymentKey, C::subscriptions}));
        const auto [expected, missed] =
            SpendingForecastService::computeExpectedCharges({s}, spendingOf(ledger, reference), ledger, reference, zone());
        QCOMPARE(expected.size(), outcome == 1 ? 1 : 0);
        QCOMPARE(missed.size(), outcome == 2 ? 1 : 0);
        const QList<ExpectedCharge> all = expected + missed;
        if (!all.isEmpty()) {
            // Read only when a charge came back, so the overdue column has no effect in rows with
            // outcome 0.
            QCOMPARE(all.first().isOverdue, overdue);
            QCOMPARE(all.first().amount, dec("40"));
            QCOMPARE(all.first().displayName, ledger.first().merchantKey());
        }
    }

    void missedChargeSharingAnExpectedName()
    {
        // Two series of one merchant: the one due this month explains the older one.
        const QList<Transaction> old{make(at(2026, 1, 18), "-40", QStringLiteral("Telco"), C::telecom)};
        const QList<Transaction> current{make(at(2026, 2, 26), "-41", QStringLiteral("Telco"), C::telecom)};
        // Due 13 days before the reference, this series would be possibly missed if it stood
        // alone. The series keys differ, so it is the shared merchant name that links it to the
        // charge due on 26 March.
        const RecurringTransaction a = charge(QStringLiteral("telco|1"), "-40", at(2026, 2, 18), old);
        const RecurringTransaction b = charge(QStringLiteral("telco|2"), "-41", at(2026, 3, 26), current);
        const QList<Transaction> ledger = old + current;
        const auto [expected, missed] =
            SpendingForecastService::computeExpectedCharges({a, b}, {}, ledger, at(2026, 3, 3), zone());
        QCOMPARE(expected.size(), 1);
        QVERIFY(missed.isEmpty());
    }

    void blankNameFallsBackToKey()
    {
        // The name holds only spaces and the merchant key is empty, so the member offers nothing
        // to display and the series key has to stand in.
        const QList<Transaction> members{make(Line{at(2026, 2, 5), dec("-9"), QStringLiteral("   "), C::subscriptions,
                                                   std::nullopt, false, std::nullopt, QString()})};
        const RecurringTransaction s = charge(QStringLiteral("series key"), "-9", at(2026, 3, 5), members);
        const auto [expected, missed] =
            SpendingForecastService::computeExpectedCharges({s}, {}, members, at(2026, 3, 1), zone());
        QCOMPARE(expected.size(), 1);
        QCOMPARE(expected.first().displayName, QStringLiteral("series key"));
        // The lookup still has an entry for the series, with the member's date, although the name
        // is blank.
        QCOMPARE(SpendingForecastService::latestMemberNames({s}, members).value(QStringLiteral("series key")).date,
                 at(2026, 2, 5));
    }

    void expectedIncome_data()
    {
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<bool>("expected");
        // Income has the same kind of grace as charges: 3 days late is still expected, 11 days
        // late is not. There is no possibly missed list for it.
        QTest::newRow("due this month") << at(2026, 3, 25) << true;
        QTest::newRow("within the grace week") << at(2026, 2, 28) << true;
        QTest::newRow("before the grace week") << at(2026, 2, 20) << false;
    }
    void expectedIncome()
    {
        QFETCH(QDateTime, due);
        QFETCH(bool, expected);
        const QList<Transaction> members{make(due.addMonths(-1), "2500", QStringLiteral("Employer"), C::salary)};
        // charge() files this series under subscriptions, yet it is still expected as income, so
        // its category does not rule it out.
        RecurringTransaction s = charge(QStringLiteral("employer"), "2500", due, members);
        const QDateTime reference = at(2026, 3, 3);
        QCOMPARE(SpendingForecastService::computeExpectedIncome({s}, members, reference, zone()).size(), expected ? 1 : 0);
        // Paid by this month's income: nothing expected.
        const QList<Transaction> paid = members + QList<Transaction>{make(at(2026, 3, 1), "2400", QStringLiteral("Employer"))};
        // 2400 is enough to settle an expected 2500, and the paying line has no category, so an
        // exact amount or a salary label is not required.
        QVERIFY(SpendingForecastService::computeExpectedIncome({s}, paid, reference, zone()).isEmpty());
    }
};

// Runs the slots under a QCoreApplication, without a GUI. The generated moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestSpendingForecastService)
#include "tst_SpendingForecastService.moc"
