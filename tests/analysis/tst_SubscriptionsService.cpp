/*
 * Tests the subscription side of the analysis: how a price change is read from a list of charges,
 * what a subscription costs per month and year, when it is due, how a summary totals and splits
 * its subscriptions, and which recurring series detection keeps. The helpers build decimals, dates
 * and subscriptions from short literals; the table-driven tests feed them rows and compare the
 * answers. Judged days are passed in with a zone instead of being read from the clock, so the
 * results do not depend on the day the tests run.
 */
#include "AnalysisTesting.h"

#include "analysis/SubscriptionsService.h"
#include "core/CalendarDates.h"

#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;
using Kind = Subscription::Status::Kind;

namespace {

// Built once, on the first call, and returned by reference, so plusDays and the methods under test
// count days in the same zone.
const QTimeZone &zone()
{
    static const QTimeZone z = QTimeZone::systemTimeZone();
    return z;
}

// Splits on commas and parses each part. The parse result is dereferenced unchecked, so every part
// must be a valid decimal; a trailing comma would add an empty part.
QList<Decimal> amounts(const QString &list)
{
    QList<Decimal> result;
    for (const QString &text : list.split(u','))
        result.append(*Decimal::parse(text));
    return result;
}

// Gives the fifth of consecutive months from January 2025, one date per charge. The month number
// is 1 + i, so n must not exceed 12.
QList<QDateTime> datesFor(qsizetype n)
{
    QList<QDateTime> dates;
    for (qsizetype i = 0; i < n; ++i)
        dates.append(at(2025, 1 + int(i), 5));
    return dates;
}

// The one amount fills both amount arguments, so a test that must tell them apart has to call the
// constructor itself, as summaryTotalsAndLists does. The id is new on every call and no price
// change is set.
Subscription subscription(const QDateTime &last, const QDateTime &next, const char *amount = "10",
                          RecurrenceFrequency frequency = RecurrenceFrequency::monthly, bool active = true,
                          std::optional<QUuid> account = std::nullopt)
{
    return Subscription(QUuid::createUuid(), QStringLiteral("key"), QStringLiteral("Name"), frequency,
                        C::subscriptions, dec(amount), dec(amount), last, next, 4, 0.9, active, std::nullopt, account);
}

// Adds calendar days in zone() and not multiples of 24 hours, so the wall-clock time stays the
// same when the clocks change in between.
QDateTime plusDays(const QDateTime &date, int days)
{
    return *CalendarDates::adding(date, CalendarDates::Component::day, days, zone());
}

} // namespace

// QTest runs each private slot as a test, and runs it once per row when a slot of the same name
// plus _data exists. Column names and types there must match the QFETCH lines.
class TestSubscriptionsService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void priceChange_data()
    {
        QTest::addColumn<QString>("charges");
        QTest::addColumn<int>("changedAt");  // -1: no change
        QTest::addColumn<QString>("previous");
        QTest::addColumn<double>("percent");
        QTest::newRow("rise in the middle") << "10,10,12,12" << 2 << "10" << 0.2;
        QTest::newRow("below 0.5 apart") << "10,10.30" << -1 << "" << 0.0;
        // 104 is 4 above 100 but only 4 % more, so an absolute difference of more than 0.5 is not
        // enough by itself.
        QTest::newRow("below 5 %") << "100,104" << -1 << "" << 0.0;
        QTest::newRow("fall") << "20,10" << 1 << "20" << -0.5;
        // A percentage needs a positive previous amount to divide by, so zero and negative ones
        // give no change.
        QTest::newRow("previous zero") << "0,12" << -1 << "" << 0.0;
        QTest::newRow("previous negative") << "-5,12" << -1 << "" << 0.0;
        QTest::newRow("three distinct: variable") << "10,11,12" << -1 << "" << 0.0;
        QTest::newRow("three, two distinct") << "10,10,12" << 2 << "10" << 0.2;
        QTest::newRow("five, four distinct: variable") << "10,11,12,13,13" << -1 << "" << 0.0;
        // Three distinct amounts among five charges still count as a price that moves in steps,
        // while three among three do not. The latest step is the one reported: 11 to 12 at index
        // 3, not 10 to 11 at index 2.
        QTest::newRow("five, three distinct") << "10,10,11,12,12" << 3 << "11" << 1.0 / 11.0;
        QTest::newRow("one charge") << "10" << -1 << "" << 0.0;
    }
    void priceChange()
    {
        QFETCH(QString, charges);
        QFETCH(int, changedAt);
        QFETCH(QString, previous);
        QFETCH(double, percent);
        const QList<Decimal> list = amounts(charges);
        const QList<QDateTime> dates = datesFor(list.size());
        const std::optional<SubscriptionPriceChange> change = SubscriptionsService::priceChange(list, dates);
        // Rows without a change stop here, so the unequal-length check at the end runs only for
        // rows that do have one. That way its empty answer can only come from the missing date.
        if (changedAt < 0) {
            QVERIFY(!change);
            return;
        }
        QVERIFY(change);
        QCOMPARE(change->previousAmount, *Decimal::parse(previous));
        QCOMPARE(change->currentAmount, list.last());
        QCOMPARE(change->changedOn, dates.at(changedAt));
        QCOMPARE(change->isIncrease(), percent > 0);
        QVERIFY(qAbs(change->percentChange() - percent) < 1e-12);
        // Lists of unequal length give nothing.
        QVERIFY(!SubscriptionsService::priceChange(list, dates.mid(1)));
    }

    void variableAmountsCompareCents()
    {
        // In whole cents these three are all 10.00, so they are one amount. The next line has
        // three different cent values, and the last has just two charges, too few to call
        // variable.
        QVERIFY(!SubscriptionsService::hasVariableAmounts(amounts("10.001,10.004,9.999")));
        QVERIFY(SubscriptionsService::hasVariableAmounts(amounts("10.00,10.01,10.02")));
        QVERIFY(!SubscriptionsService::hasVariableAmounts(amounts("10,12")));
    }

    void costsUseTheDoubleFactor()
    {
        const QDateTime d = at(2025, 3, 5);
        const Subscription monthly = subscription(d, d.addMonths(1));
        // The year is 365.25 days and the month 30.44, so a monthly 10 costs 10 x 365.25 / 30.44 /
        // 12 = 9.99917871 a month, slightly under 10.
        QCOMPARE(monthly.monthlyCost().rounded(8), dec("9.99917871"));
        QCOMPARE(monthly.yearlyCost(), dec("10") * *Decimal::fromDouble(365.25 / 30.44));
        QCOMPARE(subscription(d, d.addDays(7), "7", RecurrenceFrequency::weekly).yearlyCost(),
                 dec("7") * *Decimal::fromDouble(365.25 / 7.0));
        const SubscriptionPriceChange change{dec("10"), dec("12"), d};
        // The yearly factor is exactly 1, so the impact is the plain difference, 12 - 10 = 2.
        QCOMPARE(change.yearlyImpact(RecurrenceFrequency::yearly), dec("2"));
    }

    // The judged day sits in a week where the clocks change, so day counts cross it.
    void dueStatus_data()
    {
        QTest::addColumn<int>("daysUntilDue");
        QTest::addColumn<bool>("covered");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("dueSoon");
        // Seven days late is still within the grace period and reads as upcoming; the eighth day
        // makes it overdue, unless a renamed charge covers it. Due soon runs from today up to and
        // including day seven, for active subscriptions only.
        QTest::newRow("seven late") << -7 << false << true << int(Kind::upcoming) << false;
        QTest::newRow("eight late") << -8 << false << true << int(Kind::overdue) << false;
        QTest::newRow("eight late, covered") << -8 << true << true << int(Kind::upcoming) << false;
        QTest::newRow("one late") << -1 << false << true << int(Kind::upcoming) << false;
        QTest::newRow("today") << 0 << false << true << int(Kind::dueToday) << true;
        QTest::newRow("in seven") << 7 << false << true << int(Kind::upcoming) << true;
        QTest::newRow("in eight") << 8 << false << true << int(Kind::upcoming) << false;
        QTest::newRow("inactive, in two") << 2 << false << false << int(Kind::upcoming) << false;
    }
    void dueStatus()
    {
        QFETCH(int, daysUntilDue);
        QFETCH(bool, covered);
        QFETCH(bool, active);
        QFETCH(int, kind);
        QFETCH(bool, dueSoon);
        // Two of the times lie half an hour from midnight, where counting elapsed hours instead of
        // calendar dates would easily be a day off.
        for (const QDateTime &day : {at(2026, 3, 31, 9), at(2026, 11, 5, 23, 30), at(2026, 3, 10, 0, 30)}) {
            const QDateTime next = plusDays(day, daysUntilDue);
            // The last charge is two months back, so the paid-this-period status cannot hide the
            // due states tested here.
            Subscription s = subscription(day.addMonths(-2), next, "10", RecurrenceFrequency::monthly, active);
            s.setCoveredByRenamedCharge(covered);
            QCOMPARE(s.daysUntilDue(day, zone()), daysUntilDue);
            QCOMPARE(int(s.status(day, zone()).kind()), kind);
            QCOMPARE(s.isDueSoon(day, zone()), dueSoon);
            QCOMPARE(s.isOverdue(day, zone()), kind == int(Kind::overdue));
            QCOMPARE(s.isDueToday(day, zone()), daysUntilDue == 0);
            // The overdue status carries the missed date, which comparing kinds alone would not
            // check.
            if (kind == int(Kind::overdue))
                QCOMPARE(s.status(day, zone()), Subscription::Status::overdue(next));
        }
    }

    void paidThisPeriod()
    {
        const Subscription s = subscription(at(2026, 3, 3, 8), at(2026, 4, 3, 8));
        // 20 March lies in the same month as the charge of 3 March, so the period is paid and the
        // status names the next date. At midnight on 1 April a new month has begun, and the charge
        // two days ahead is upcoming again.
        QCOMPARE(s.status(at(2026, 3, 20), zone()), Subscription::Status::paidThisPeriod(at(2026, 4, 3, 8)));
        QCOMPARE(s.status(at(2026, 4, 1, 0, 0), zone()), Subscription::Status::upcoming());
    }

    void projectedDueDate_data()
    {
        QTest::addColumn<int>("nextOffset");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("projectedOffset");
        // The date moves on by whole periods until it is no longer past. From -65, three monthly
        // steps add 90 days and give 25; from -100, two quarterly steps add 182 and give 82. The
        // weekly row lands on 0, so a date that reaches today is not moved further.
        QTest::newRow("monthly, 65 days back") << -65 << int(RecurrenceFrequency::monthly) << 25;
        QTest::newRow("quarterly, 100 days back") << -100 << int(RecurrenceFrequency::quarterly) << 82;
        QTest::newRow("weekly, 7 days back") << -7 << int(RecurrenceFrequency::weekly) << 0;
        QTest::newRow("ahead stays") << 3 << int(RecurrenceFrequency::monthly) << 3;
    }
    void projectedDueDate()
    {
        QFETCH(int, nextOffset);
        QFETCH(int, frequency);
        QFETCH(int, projectedOffset);
        const QDateTime given = at(2026, 3, 30, 10);
        const Subscription s = subscription(given.addMonths(-4), plusDays(given, nextOffset), "10",
                                            RecurrenceFrequency(frequency));
        // Calendar days keep the wall-clock time over the clock change.
        QCOMPARE(s.projectedDueDate(given, zone()), plusDays(given, projectedOffset));
    }

    void summaryTotalsAndLists()
    {
        const QDateTime d = at(2026, 2, 10);
        const QUuid account = QUuid::createUuid();
        Subscription dear = subscription(d, plusDays(d, 5), "30", RecurrenceFrequency::monthly, true, account);
        // Built by hand because it needs a price change and differing amounts. It belongs to no
        // account, so partitioned must place it in the second list.
        Subscription rising(QUuid::createUuid(), QStringLiteral("b"), QStringLiteral("B"), RecurrenceFrequency::yearly,
                            C::insurance, dec("120"), dec("110"), d, plusDays(d, 2), 3, 0.8, true,
                            SubscriptionPriceChange{dec("100"), dec("120"), d}, std::nullopt);
        Subscription risingMore(QUuid::createUuid(), QStringLiteral("c"), QStringLiteral("C"),
                                RecurrenceFrequency::monthly, C::telecom, dec("12"), dec("11"), d, plusDays(d, 9), 3,
                                0.8, true, SubscriptionPriceChange{dec("10"), dec("12"), d}, std::nullopt);
        Subscription gone = subscription(d, plusDays(d, 1), "50", RecurrenceFrequency::monthly, false, account);
        const SubscriptionsSummary summary{{dear, rising, risingMore, gone}};
        QCOMPARE(summary.activeCount(), 3);
        QCOMPARE(summary.inactiveSubscriptions(), QList<Subscription>{gone});
        // The inactive subscription of 50 is left out of both totals.
        QCOMPARE(summary.monthlyTotal(), dear.monthlyCost() + rising.monthlyCost() + risingMore.monthlyCost());
        QCOMPARE(summary.yearlyTotal(), dear.yearlyCost() + rising.yearlyCost() + risingMore.yearlyCost());
        // 2 x 11.999... a month beats 20 a year.
        QCOMPARE(summary.priceIncreases(), (QList<Subscription>{risingMore, rising}));
        QCOMPARE(summary.yearlyPriceIncreaseImpact(), dec("20") + dec("2") * yearlyFactor(RecurrenceFrequency::monthly));
        // Ordered by date: rising is due in 2 days, dear in 5. risingMore, 9 days away, is beyond
        // the seven-day limit, and gone is inactive.
        QCOMPARE(summary.dueSoon(d, zone()), (QList<Subscription>{rising, dear}));
        // Both halves keep the original order, and inactive subscriptions are split too. With an
        // empty account set, everything goes to the second half.
        const auto [mine, rest] = SubscriptionsSummary::partitioned(summary.subscriptions, {account});
        QCOMPARE(mine, (QList<Subscription>{dear, gone}));
        QCOMPARE(rest, (QList<Subscription>{rising, risingMore}));
        QCOMPARE(SubscriptionsSummary::partitioned(summary.subscriptions, {}).second, summary.subscriptions);
        QVERIFY(SubscriptionsSummary().isEmpty());
        QCOMPARE(SubscriptionsSummary().monthlyTotal(), Decimal());
    }

    void detectionKeepsByCategoryOrVerdict()
    {
        const QDateTime first = at(2025, 11, 4, 9);
        QList<Transaction> ledger;
        ledger += repeated(QStringLiteral("Netflix"), "-12.99", first, 4, C::subscriptions);
        ledger += repeated(QStringLiteral("Delhaize Market"), "-80", first.addDays(1), 4, C::groceries);
        ledger += repeated(QStringLiteral("Employer NV"), "2500", first.addDays(2), 4, C::salary);
        // Equal costs: the detector's order (earlier next date first) decides.
        ledger += repeated(QStringLiteral("Gym One"), "-25", first.addDays(5), 4, C::sports);
        // Starts two days before Gym One, although it is added later, so the expected order cannot
        // come from ledger order.
        ledger += repeated(QStringLiteral("Gym Two"), "-25", first.addDays(3), 4, C::sports);
        const QDateTime reference = at(2026, 2, 20);
        const SubscriptionsService service;

        const SubscriptionsSummary byDefault = service.detect(ledger, reference);
        QStringList keys;
        for (const Subscription &s : byDefault.subscriptions)
            keys.append(s.counterpartyKey());
        // Costlier subscriptions come first, 25 before 12.99. Groceries and salary are dropped by
        // their category when no verdict is given.
        QCOMPARE(keys, (QStringList{QStringLiteral("gym two"), QStringLiteral("gym one"), QStringLiteral("netflix")}));
        const Subscription &netflix = byDefault.subscriptions.last();
        // The ledger holds the charge as -12.99; the subscription reports it as a positive amount.
        QCOMPARE(netflix.lastAmount(), dec("12.99"));
        QCOMPARE(netflix.displayName(), Transaction(ledger.first()).merchantKey());
        QVERIFY(!netflix.priceChange());

        // The callback receives the lower-case key and the category's own answer, and what it
        // returns is final: it can remove Netflix, admit groceries, or pass the default through as
        // it does for the gyms.
        const SubscriptionsSummary decided = service.detect(ledger, reference, [](const QString &key, bool byDefault) {
            if (key == u"netflix")
                return false;
            if (key.startsWith(u"delhaize") || key.startsWith(u"employer"))
                return true;
            return byDefault;
        });
        keys.clear();
        for (const Subscription &s : decided.subscriptions)
            keys.append(s.counterpartyKey());
        // The salary series has no charge to show, even when confirmed.
        QCOMPARE(keys, (QStringList{QStringLiteral("delhaize market"), QStringLiteral("gym two"),
                                    QStringLiteral("gym one")}));
        QVERIFY(service.detect({}, reference).isEmpty());
    }
};

// The Q_OBJECT class is defined in this source file, so its generated moc code has to be included
// below it; otherwise the meta-object is missing at link time.
QTEST_GUILESS_MAIN(TestSubscriptionsService)
#include "tst_SubscriptionsService.moc"
