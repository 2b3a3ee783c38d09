/*
 * Checks the rules by which a recurring series decides whether a payment belongs to it, without
 * running the detector. A candidate pairs a normalised key with an unsigned amount, a time and an
 * optional account. The exact rule compares keys and a wide amount range, the loose rule compares
 * prefixes, a close amount and nearby days, and isPaid accepts either. The due check builds on
 * that answer. Later tests pin the text of the series keys, the way a transaction becomes a
 * candidate, and equality with its hash.
 */
#include "AnalysisTesting.h"

#include "analysis/RecurringTransaction.h"
#include "core/UuidText.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

using namespace analysistesting;
using Candidate = RecurringTransaction::PaidCandidate;

namespace {

// The last occurrence is put one month before `next`, to agree with the monthly frequency. The id
// is random, so two calls with the same arguments give series that compare unequal.
RecurringTransaction series(const QString &key, const char *average, const QDateTime &next,
                            std::optional<QUuid> account = std::nullopt, bool active = true)
{
    return RecurringTransaction(QUuid::createUuid(), key, RecurrenceFrequency::monthly, dec(average), std::nullopt,
                                next.addMonths(-1), next, 4, 0.8, active, account);
}

} // namespace

// Qt Test runs the private slots; one whose name ends in _data fills the table for the slot of the
// same name, which then runs once per row.
class TestRecurringTransaction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frequencyTable()
    {
        QCOMPARE(allCases<RecurrenceFrequency>().size(), 5);
        QCOMPARE(fromRawValue<RecurrenceFrequency>(u"biWeekly"), RecurrenceFrequency::biWeekly);
        // Raw values are matched by case, so the lower-case spelling used in the localization key
        // must not be read as a raw value.
        QCOMPARE(fromRawValue<RecurrenceFrequency>(u"biweekly"), std::nullopt);
        QCOMPARE(rawValue(RecurrenceFrequency::biWeekly), QStringLiteral("biWeekly"));
        QCOMPARE(localizationKey(RecurrenceFrequency::biWeekly), QStringLiteral("frequency_biweekly"));
        // A display name equal to its key would mean that the lookup had handed the key back
        // instead of a text.
        QVERIFY(displayName(RecurrenceFrequency::biWeekly) != localizationKey(RecurrenceFrequency::biWeekly));
        // A quarter of a 365.25-day year is 91.3125 days; the value is held to two decimals.
        QCOMPARE(nominalIntervalDays(RecurrenceFrequency::quarterly), 91.31);
        QCOMPARE(toleranceDays(RecurrenceFrequency::yearly), 15);
        QCOMPARE(calendarComponent(RecurrenceFrequency::quarterly), CalendarDates::Component::month);
        // A quarter is stepped as three calendar months, not as a number of days, so the day of
        // the month can be kept.
        QCOMPARE(calendarValue(RecurrenceFrequency::quarterly), 3);
        QCOMPARE(calendarValue(RecurrenceFrequency::biWeekly), 2);
    }

    void confidenceIsClamped_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("stored");
        QTest::newRow("above one") << 1.7 << 1.0;
        QTest::newRow("negative") << -0.2 << 0.0;
        // NaN needs its own row because comparisons with it are false, so a plain clamp such as
        // std::clamp would hand it back unchanged.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("inside") << 0.42 << 0.42;
    }
    void confidenceIsClamped()
    {
        QFETCH(double, given);
        QFETCH(double, stored);
        const RecurringTransaction s(QUuid::createUuid(), QStringLiteral("k"), RecurrenceFrequency::weekly, dec("1"),
                                     std::nullopt, at(2025, 1, 1), at(2025, 1, 8), 3, given, true, std::nullopt);
        // For doubles QCOMPARE allows a relative error, which shrinks to nothing at zero, so the
        // rows storing 0.0 need exactly zero.
        QCOMPARE(s.confidence(), stored);
    }

    // With an average of 40 the exact rule takes amounts above 20 and up to 80: the lower bound is
    // excluded and the upper one included.
    void exactAmountBounds_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("paid");
        QTest::newRow("half") << "20.00" << false;
        QTest::newRow("above half") << "20.01" << true;
        QTest::newRow("twice") << "80.00" << true;
        QTest::newRow("above twice") << "80.01" << false;
    }
    void exactAmountBounds()
    {
        QFETCH(QString, amount);
        QFETCH(bool, paid);
        const QDateTime next = at(2025, 5, 3);
        const RecurringTransaction s = series(QStringLiteral("netflix"), "-40", next);
        // Forty days before the expected date is far outside the loose rule's window, so a true
        // answer can come from the exact rule alone.
        const Candidate c(QStringLiteral("netflix"), *Decimal::parse(amount), next.addDays(-40), std::nullopt);
        QCOMPARE(s.isPaid({c}, QTimeZone::systemTimeZone()), paid);
        // matches takes the keys and the average from its caller; the average goes in as the
        // magnitude 40, although the series stores -40.
        QCOMPARE(c.matches({QStringLiteral("netflix")}, s, dec("40")), paid);
    }

    // A zero average leaves no range to compare with, so an equal key is enough for the exact
    // rule, even at 999, while the loose rule is switched off.
    void zeroAverage()
    {
        const QDateTime next = at(2025, 5, 3);
        const RecurringTransaction s = series(QStringLiteral("free service xyz"), "0", next);
        const Candidate exact(QStringLiteral("free service xyz"), dec("999"), next, std::nullopt);
        // This key is a 12-character prefix with the same amount on the expected day, so nothing
        // but the zero average can refuse it.
        const Candidate loose(QStringLiteral("free service"), dec("0"), next, std::nullopt);
        QVERIFY(s.isPaid({exact}, QTimeZone::systemTimeZone()));
        QVERIFY(!s.hasLooseMatch({loose, exact}, QTimeZone::systemTimeZone()));
        QVERIFY(!s.isPaid({loose}, QTimeZone::systemTimeZone()));
    }

    // A series tied to an account needs a payment from that account, and a payment without one
    // does not count. A series without an account takes payments from anywhere.
    void accountRule()
    {
        const QUuid account = QUuid::createUuid();
        const QDateTime next = at(2025, 5, 3);
        const RecurringTransaction onAccount = series(QStringLiteral("rent"), "-800", next, account);
        const RecurringTransaction anywhere = series(QStringLiteral("rent"), "-800", next);
        const Candidate noAccount(QStringLiteral("rent"), dec("800"), next, std::nullopt);
        const Candidate other(QStringLiteral("rent"), dec("800"), next, QUuid::createUuid());
        const Candidate same(QStringLiteral("rent"), dec("800"), next, account);
        const QTimeZone zone = QTimeZone::systemTimeZone();
        // One match in the list would be enough for isPaid, so a false answer shows that both
        // candidates were refused.
        QVERIFY(!onAccount.isPaid({noAccount, other}, zone));
        QVERIFY(onAccount.isPaid({same}, zone));
        QVERIFY(anywhere.isPaid({other}, zone));
        QVERIFY(anywhere.isPaid({noAccount}, zone));
    }

    void memberKeysWidenTheExactRule()
    {
        const QDateTime next = at(2025, 5, 3);
        RecurringTransaction s = series(QStringLiteral("old name"), "-10", next);
        // The key shares no prefix with the old name and the date is 30 days off, so the loose
        // rule cannot hide a missing member key.
        const Candidate renamed(QStringLiteral("new"), dec("10"), next.addDays(-30), std::nullopt);
        QVERIFY(!s.isPaid({renamed}, QTimeZone::systemTimeZone()));
        s.setMemberKeys({QStringLiteral("old name"), QStringLiteral("new")});
        QVERIFY(s.isPaid({renamed}, QTimeZone::systemTimeZone()));
    }

    // The loose rule around an expected day; DST lies between some of the dates.
    void looseMatch_data()
    {
        QTest::addColumn<QString>("candidateKey");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("daysAway");
        QTest::addColumn<bool>("matches");
        const QString key = QStringLiteral("abcdefghijklmnopqrst");  // 20 characters
        // Eleven of the 20 characters are enough for the loose rule, while the seven tried below
        // are too few.
        QTest::newRow("11-character prefix, 7 days before") << key.left(11) << "100" << -7 << true;
        QTest::newRow("same, 8 days before") << key.left(11) << "100" << -8 << false;
        QTest::newRow("same, 7 days after") << key.left(11) << "100" << 7 << true;
        QTest::newRow("7-character prefix") << key.left(7) << "100" << 0 << false;
        QTest::newRow("equal key") << key << "100" << 0 << false;
        // The prefix test works both ways: here the series key is the start of the candidate's
        // key.
        QTest::newRow("extension") << key + QStringLiteral(" be") << "100" << 0 << true;
        // The amount limit is included: 115 is exactly 15 away from 100 and passes, 115.01 does
        // not.
        QTest::newRow("15 % off") << key.left(11) << "115" << 0 << true;
        QTest::newRow("over 15 % off") << key.left(11) << "115.01" << 0 << false;
        // This key also has 11 characters, so it fails on its ninth character and not on its
        // length.
        QTest::newRow("not a prefix") << QStringLiteral("abcdefghXjk") << "100" << 0 << false;
    }
    void looseMatch()
    {
        QFETCH(QString, candidateKey);
        QFETCH(QString, amount);
        QFETCH(int, daysAway);
        QFETCH(bool, matches);
        // Expected at 23:30 on 3 April, just after the spring change in Europe and America.
        const QDateTime next = at(2025, 4, 3, 23, 30);
        const RecurringTransaction s = series(QStringLiteral("abcdefghijklmnopqrst"), "-100", next);
        // The payment is at 00:15 and the expected time is 23:30, so the row for 7 days before
        // spans almost eight times 24 hours. It still matches, because calendar days are counted
        // and not elapsed time.
        const QDateTime when = QDateTime(next.date().addDays(daysAway), QTime(0, 15), next.timeZone());
        const Candidate c(candidateKey, *Decimal::parse(amount), when, std::nullopt);
        QCOMPARE(s.hasLooseMatch({c}, QTimeZone::systemTimeZone()), matches);
        // The equal key is the exact rule's business.
        QCOMPARE(s.isPaid({c}, QTimeZone::systemTimeZone()), matches || candidateKey == s.counterpartyKey());
    }

    // A series is due and unpaid when it is active, its expected time has come and no candidate
    // pays it. The expected moment itself already counts; one second earlier does not.
    void dueUnpaid()
    {
        const QDateTime next = at(2025, 5, 3);
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const RecurringTransaction active = series(QStringLiteral("gym"), "-30", next);
        const RecurringTransaction inactive = series(QStringLiteral("gym"), "-30", next, std::nullopt, false);
        QVERIFY(active.isDueUnpaid(next, {}, zone));
        QVERIFY(!active.isDueUnpaid(next.addSecs(-1), {}, zone));
        // Five days late would be due for an active series, so the inactive flag alone decides
        // here.
        QVERIFY(!inactive.isDueUnpaid(next.addDays(5), {}, zone));
        QVERIFY(!active.isDueUnpaid(next, {Candidate(QStringLiteral("gym"), dec("30"), next, std::nullopt)}, zone));
    }

    void keys()
    {
        const QUuid account = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        RecurringTransaction s = series(QStringLiteral("proximus"), "-50", at(2025, 5, 3), account);
        // The account is written in upper case, unlike the text it was parsed from and unlike
        // QUuid's own toString, so a key built with toString would not be equal.
        QCOMPARE(s.seriesKey(), QStringLiteral("proximus|0F8FAD5B-D9CB-469F-A165-70867728950E"));
        // The band goes after the account, and a series with neither is keyed by its counterparty
        // alone, as checked below.
        s.setAmountBand(1);
        QCOMPARE(s.seriesKey(), QStringLiteral("proximus|0F8FAD5B-D9CB-469F-A165-70867728950E|band1"));
        QCOMPARE(series(QStringLiteral("proximus"), "-50", at(2025, 5, 3)).seriesKey(), QStringLiteral("proximus"));
        QCOMPARE(RecurringTransaction::accountScopedKey(QStringLiteral("k"), account),
                 QStringLiteral("k|") + uuidText(account));
        QCOMPARE(RecurringTransaction::accountScopedKey(QStringLiteral("k"), std::nullopt), QStringLiteral("k"));
    }

    void candidateFromTransaction()
    {
        const QUuid account = QUuid::createUuid();
        // A counterparty made of spaces counts as missing, so the key must come from the
        // description, trimmed and in lower case.
        Line blank{at(2025, 1, 2), dec("-12.5"), QStringLiteral("   "), std::nullopt, account};
        blank.description = QStringLiteral("  NETFLIX.COM  ");
        const Candidate c(make(blank));
        QCOMPARE(c.key, QStringLiteral("netflix.com"));
        // The sign is dropped: -12.5 becomes 12.5, the form in which the amount rules compare
        // candidates.
        QCOMPARE(c.amount, dec("12.5"));
        QCOMPARE(c.accountId, account);
        const Candidate named(make(at(2025, 1, 2), "-3", QStringLiteral(" Spotify AB ")));
        QCOMPARE(named.key, QStringLiteral("spotify ab"));
    }

    void equalityCoversEveryField()
    {
        const RecurringTransaction a = series(QStringLiteral("x"), "-5", at(2025, 5, 3));
        RecurringTransaction b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.setMemberIds({QUuid::createUuid()});
        QVERIFY(a != b);
        RecurringTransaction c = a;
        // The same three keys are inserted in opposite orders. A QSet may iterate them
        // differently, so the hash must not depend on the order in which it meets them.
        c.setMemberKeys({QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("r")});
        RecurringTransaction d = a;
        d.setMemberKeys({QStringLiteral("r"), QStringLiteral("q"), QStringLiteral("p")});
        QCOMPARE(c, d);
        QCOMPARE(qHash(c), qHash(d));
        RecurringTransaction e = a;
        // Band 0 is a real band and differs from having no band, so the two must not be folded
        // together.
        e.setAmountBand(0);
        QVERIFY(a != e);
        // A fresh detection of the same series is another value.
        QVERIFY(series(QStringLiteral("x"), "-5", at(2025, 5, 3)) != a);
    }
};

// Starts the tests with a QCoreApplication and no GUI. The .moc include has to follow because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestRecurringTransaction)
#include "tst_RecurringTransaction.moc"
