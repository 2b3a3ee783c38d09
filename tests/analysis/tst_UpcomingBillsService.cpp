/*
 * Tests which bills are expected in the 45 days after a fixed reference instant. Bills come from
 * two sources: recurring series, whose bills carry a frequency, and single payments in certain
 * categories, which are expected again one month later and carry none. The tests tell the two
 * apart by that frequency. They check the edges of the window, when a payment this month settles a
 * series, how payments are grouped by payee, and when a series takes the place of a category bill.
 */
#include "AnalysisTesting.h"

#include "analysis/UpcomingBillsService.h"
#include "core/CalendarDates.h"

#include <QTest>

#include <algorithm>

using namespace analysistesting;
using C = TransactionCategory;

namespace {

// Shared by the date helpers and the calls under test; a different zone in either would shift the
// day counts near midnight.
const QTimeZone &zone()
{
    static const QTimeZone z = QTimeZone::systemTimeZone();
    return z;
}

QDateTime plusDays(const QDateTime &date, int days)
{
    return *CalendarDates::adding(date, CalendarDates::Component::day, days, zone());
}

// The average keeps its sign, negative for a charge, and the last date is set one month before
// next. Every transaction passed in becomes a member by id. Member keys are not set; a test that
// needs them adds them itself.
RecurringTransaction series(const QString &key, const char *average, const QDateTime &next,
                            std::optional<C> category, const QList<Transaction> &members)
{
    RecurringTransaction s(QUuid::createUuid(), key, RecurrenceFrequency::monthly, dec(average), category,
                           next.addMonths(-1), next, 4, 0.9, true, std::nullopt);
    QSet<QUuid> ids;
    for (const Transaction &t : members)
        ids.insert(t.id());
    s.setMemberIds(ids);
    return s;
}

// Keeps the order of the bills, so a comparison checks sorting as well as content.
QStringList payees(const QList<UpcomingBill> &bills)
{
    QStringList names;
    for (const UpcomingBill &bill : bills)
        names.append(bill.counterparty);
    return names;
}

} // namespace

class TestUpcomingBillsService : public QObject
{
    Q_OBJECT

    // Around the spring clock change in Brussels, the autumn one in New York follows later.
    const QDateTime m_reference = at(2026, 3, 10, 15);

private Q_SLOTS:
    void seriesBills_data()
    {
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<QString>("average");
        QTest::addColumn<int>("category");  // -1: none
        QTest::addColumn<bool>("paidThisMonth");
        QTest::addColumn<int>("days");  // -1000: not listed
        // The horizon is an instant, 24 April at 15:00, not a whole day. A bill exactly on it is
        // listed, and one a second later is not, although it falls on the same date.
        const QDateTime horizon = plusDays(m_reference, 45);
        QTest::newRow("45 days on") << horizon << "-30" << int(C::telecom) << false << 45;
        QTest::newRow("a second later") << horizon.addSecs(1) << "-30" << int(C::telecom) << false << -1000;
        // A missed bill stays listed with a negative day count: 2 March is 8 days before 10 March.
        QTest::newRow("past due") << at(2026, 3, 2) << "-30" << int(C::telecom) << false << -8;
        QTest::newRow("no category") << at(2026, 3, 20) << "-30" << -1 << false << -1000;
        QTest::newRow("salary") << at(2026, 3, 25) << "2500" << int(C::salary) << false << -1000;
        QTest::newRow("paid this month") << at(2026, 3, 20) << "-30" << int(C::telecom) << true << -1000;
    }
    void seriesBills()
    {
        QFETCH(QDateTime, next);
        QFETCH(QString, average);
        QFETCH(int, category);
        QFETCH(bool, paidThisMonth);
        QFETCH(int, days);
        const bool income = !average.startsWith(u'-');
        // The first payment lies two months before next, so in each row it falls before March and
        // does not itself count as this month's payment.
        QList<Transaction> ledger{make(next.addMonths(-2), qPrintable(average), QStringLiteral("Telco Plus"),
                                       category < 0 ? std::nullopt : std::optional<C>(C(category)))};
        // Must be added before series() is called, since that copies the member ids. The amount,
        // -31, differs slightly from the average of -30.
        if (paidThisMonth)
            ledger.append(make(at(2026, 3, 1), "-31", QStringLiteral("Telco Plus")));
        const RecurringTransaction s = series(QStringLiteral("telco plus"), qPrintable(average), next,
                                              category < 0 ? std::nullopt : std::optional<C>(C(category)), ledger);
        const QList<UpcomingBill> bills = UpcomingBillsService::upcomingBills(ledger, {s}, m_reference, zone());
        // The member itself may be a category bill one month on; only series bills have a frequency.
        QList<UpcomingBill> fromSeries;
        // Without this filter, a category bill made from the same payment could be mistaken for
        // the series bill, and rows expecting no series bill would fail.
        for (const UpcomingBill &bill : bills) {
            if (bill.frequency)
                fromSeries.append(bill);
        }
        if (days == -1000) {
            QVERIFY(fromSeries.isEmpty());
            // Income must not come back through the category route either, so here the whole list
            // has to be empty.
            if (income)
                QVERIFY(bills.isEmpty());
            return;
        }
        QCOMPARE(fromSeries.size(), 1);
        QCOMPARE(fromSeries.first().daysUntilDue, days);
        // The average of -30 is shown as a positive amount to pay.
        QCOMPARE(fromSeries.first().expectedAmount, dec("30"));
        QCOMPARE(fromSeries.first().expectedDate, next);
        // A series bill is named by the series key, in lower case as given, not by the ledger's
        // "Telco Plus".
        QCOMPARE(bills.first().counterparty, QStringLiteral("telco plus"));
    }

    void categoryBillWindow_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("listed");
        // Category bills start tomorrow, unlike series bills, which may be past due. The far edge
        // is the same 45 days.
        QTest::newRow("today") << 0 << false;
        QTest::newRow("tomorrow") << 1 << true;
        QTest::newRow("45 days") << 45 << true;
        QTest::newRow("46 days") << 46 << false;
    }
    void categoryBillWindow()
    {
        QFETCH(int, days);
        QFETCH(bool, listed);
        const QDateTime next = plusDays(m_reference, days);
        // The service adds a month to the payment, so the test takes one off. The four due dates,
        // 10 and 11 March and 24 and 25 April, all have the same day number in the month before,
        // so nothing is clamped and the round trip gives next exactly.
        const QDateTime paid = *CalendarDates::adding(next, CalendarDates::Component::month, -1, zone());
        const QList<Transaction> ledger{make(paid, "-55", QStringLiteral("Water Co"), C::utilities)};
        const QList<UpcomingBill> bills = UpcomingBillsService::upcomingBills(ledger, m_reference, zone());
        QCOMPARE(bills.size(), listed ? 1 : 0);
        if (listed) {
            QCOMPARE(bills.first().daysUntilDue, days);
            QCOMPARE(bills.first().expectedDate, next);
            QCOMPARE(bills.first().category, C::utilities);
            QVERIFY(!bills.first().frequency);
        }
    }

    // The month's payments are found by halving when the rows run newest first, as the
    // store's lists do, and by a scan otherwise: a payment at the month's first instant
    // counts, one a millisecond before it does not; a second question over the same list
    // answers the same.
    void paymentsOfTheMonthInEitherOrder_data()
    {
        QTest::addColumn<qint64>("offsetMs");  // from the month's first instant
        QTest::addColumn<bool>("newestFirst");
        QTest::addColumn<bool>("paid");
        QTest::newRow("first instant, newest first") << qint64(0) << true << true;
        QTest::newRow("a millisecond before, newest first") << qint64(-1) << true << false;
        QTest::newRow("first instant, oldest first") << qint64(0) << false << true;
        QTest::newRow("a millisecond before, oldest first") << qint64(-1) << false << false;
    }
    void paymentsOfTheMonthInEitherOrder()
    {
        QFETCH(qint64, offsetMs);
        QFETCH(bool, newestFirst);
        QFETCH(bool, paid);
        const QDateTime monthStart = CalendarDates::startOfMonth(m_reference, zone());
        // Written oldest first. The two payments on 9 March share an instant, so the order check
        // also meets equal dates.
        QList<Transaction> ledger{make(at(2026, 1, 18), "-31", QStringLiteral("Telco Plus")),
                                  make(at(2026, 2, 18), "-12", QStringLiteral("Bakker")),
                                  make(monthStart.addMSecs(offsetMs), "-31", QStringLiteral("Telco Plus")),
                                  make(at(2026, 3, 9), "-40", QStringLiteral("Bakker")),
                                  make(at(2026, 3, 9), "-8", QStringLiteral("Bakker"))};
        if (newestFirst)
            std::reverse(ledger.begin(), ledger.end());
        // The whole ledger becomes members, the Bakker rows included. Those of 9 March must still
        // not settle the series when the Telco Plus payment falls just before the month.
        const RecurringTransaction s = series(QStringLiteral("telco plus"), "-31", at(2026, 3, 18), C::telecom, ledger);
        // Counts only bills with a frequency, because the ledger could also yield category bills.
        const auto seriesBills = [&] {
            int count = 0;
            for (const UpcomingBill &bill : UpcomingBillsService::upcomingBills(ledger, {s}, m_reference, zone()))
                count += bill.frequency ? 1 : 0;
            return count;
        };
        // The series is due on 18 March, well inside the window, so only a payment in March can
        // remove its bill.
        QCOMPARE(seriesBills(), paid ? 0 : 1);
        QCOMPARE(seriesBills(), paid ? 0 : 1);
    }

    void categoryGroups()
    {
        const QDateTime d = at(2026, 2, 20);
        QList<Transaction> ledger{
            make(Line{d, dec("-20"), QString(), C::telecom, std::nullopt, false, std::nullopt, QStringLiteral("Mobile A")}),
            make(Line{d, dec("-25"), QStringLiteral("  "), C::telecom, std::nullopt, false, std::nullopt, QStringLiteral("Mobile B")}),
            make(Line{d, dec("-30"), QStringLiteral(""), C::telecom, std::nullopt, false, std::nullopt, QStringLiteral("Mobile C")}),
            // One payee, however its text is padded; the first of two equal instants wins.
            make(d.addDays(2), "-40", QStringLiteral(" Insurer "), C::insurance),
            make(d.addDays(2), "-41", QStringLiteral("Insurer"), C::insurance),
            make(d.addDays(1), "-45", QStringLiteral("Insurer"), C::insurance),
            // Never bills: income, a transfer, goal-linked, another category.
            make(d, "35", QStringLiteral("Refund Telco"), C::telecom),
            make(d, "-35", QStringLiteral("Own account"), C::transfers),
            make(Line{d, dec("-35"), QStringLiteral("Goal"), C::subscriptions, std::nullopt, false, QUuid::createUuid()}),
            make(d, "-35", QStringLiteral("Supermarket"), C::groceries),
        };
        const QList<UpcomingBill> bills = UpcomingBillsService::upcomingBills(ledger, m_reference, zone());
        // A missing, blank or empty payee falls back to the row's last text, so these three stay
        // separate bills. They share a due date and keep ledger order; Insurer follows two days
        // later.
        QCOMPARE(payees(bills), (QStringList{QStringLiteral("Mobile A"), QStringLiteral("Mobile B"),
                                             QStringLiteral("Mobile C"), QStringLiteral("Insurer")}));
        // Of the three Insurer payments the newest instant counts, which rules out -45. The -40
        // and -41 rows tie, and the earlier one in the list is used.
        QCOMPARE(bills.last().expectedAmount, dec("40"));
        // The limit cuts the sorted list: 0 gives nothing, 1 keeps the earliest bill, and a limit
        // above the count returns all four.
        QCOMPARE(UpcomingBillsService::upcomingBills(ledger, 0, m_reference, zone()).size(), 0);
        QCOMPARE(payees(UpcomingBillsService::upcomingBills(ledger, 1, m_reference, zone())), QStringList{QStringLiteral("Mobile A")});
        QCOMPARE(UpcomingBillsService::upcomingBills(ledger, 99, m_reference, zone()).size(), 4);
    }

    void seriesCoverCategoryPayments()
    {
        const QList<Transaction> ledger{make(at(2026, 2, 25), "-60", QStringLiteral("Energy Firm"), C::utilities)};
        RecurringTransaction s = series(QStringLiteral("energy firm"), "-60", at(2026, 3, 25), C::utilities, ledger);
        // The key links payments to the series by payee. The March payment added further down is
        // not among the member ids, yet it has to settle the series.
        s.setMemberKeys({QStringLiteral("energy firm")});
        const QList<UpcomingBill> covered = UpcomingBillsService::upcomingBills(ledger, {s}, m_reference, zone());
        // The payment of 25 February would also be due on 25 March as a category bill. Only the
        // series bill may remain, or the same bill would be listed twice.
        QCOMPARE(covered.size(), 1);
        QVERIFY(covered.first().frequency);
        QCOMPARE(UpcomingBillsService::upcomingBills(ledger, {s}, 0, m_reference, zone()).size(), 0);

        // Paid this month: the series is no bill and covers nothing, so the payment is one.
        const QList<Transaction> paid = ledger + QList<Transaction>{make(at(2026, 3, 3), "-60", QStringLiteral("Energy Firm"), C::utilities)};
        const QList<UpcomingBill> bills = UpcomingBillsService::upcomingBills(paid, {s}, m_reference, zone());
        QCOMPARE(bills.size(), 1);
        QVERIFY(!bills.first().frequency);
        // The newer payment of 3 March is expected again on 3 April, 24 days after 10 March. The
        // February one has the same payee and gives no second bill.
        QCOMPARE(bills.first().daysUntilDue, 24);
        // The list types are spelled out to select the overload that takes series; a bare {} could
        // also stand for the numeric limit.
        QVERIFY(UpcomingBillsService::upcomingBills(QList<Transaction>(), QList<RecurringTransaction>(), m_reference, zone()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUpcomingBillsService)
#include "tst_UpcomingBillsService.moc"
