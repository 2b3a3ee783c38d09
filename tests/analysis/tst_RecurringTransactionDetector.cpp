/*
 * Builds small ledgers of payments, runs the detector over them at a chosen reference day and
 * compares the series that come back. The helpers place payments by calendar steps or day offsets,
 * and others strip the random ids so that two detections can be compared. The first tests hold
 * detectShared, which keeps its grouping between calls, to the answers of a plain detect; that
 * kept state is shared by detectors, so it is dropped before each test. The rest cover rhythm,
 * confidence, amount bands, accounts, renamed merchants, category and order, and end with the
 * grouping by merchant in the tips service.
 */
#include "AnalysisTesting.h"

#include "analysis/RecurringTransactionDetector.h"
#include "core/CalendarDates.h"
#include "guidance/PersonalizedTipsService.h"

#include <QTest>

using namespace analysistesting;

namespace {

// `count` payments, the first at `first`, then one every `step` of `unit`.
QList<Transaction> payments(const QString &counterparty, const char *amount, const QDateTime &first, int count,
                            CalendarDates::Component unit = CalendarDates::Component::month, int step = 1,
                            std::optional<QUuid> account = std::nullopt)
{
    // Each date is counted from `first` and not from the payment before it, so a step shortened by
    // a brief month would not shift the later ones. Calendar steps also keep the clock time when
    // the clocks change.
    QList<Transaction> list;
    for (int i = 0; i < count; ++i) {
        const QDateTime date = *CalendarDates::adding(first, unit, i * step, QTimeZone::systemTimeZone());
        list.append(make(date, amount, counterparty, std::nullopt, account));
    }
    return list;
}

// Payments at the given day offsets from `first`.
QList<Transaction> atDays(const QString &counterparty, const char *amount, const QDateTime &first,
                          const QList<int> &offsets)
{
    // Offsets may repeat, which gives two payments on one day. They should ascend, since the
    // interval test takes the last entry as the latest payment.
    QList<Transaction> list;
    for (int offset : offsets)
        list.append(make(*CalendarDates::adding(first, CalendarDates::Component::day, offset,
                                                QTimeZone::systemTimeZone()),
                         amount, counterparty));
    return list;
}

QList<RecurringTransaction> detect(const QList<Transaction> &transactions, const QDateTime &reference)
{
    // Uses the default configuration, so at least three payments are needed for a series.
    return RecurringTransactionDetector().detect(transactions, reference);
}

// A series without its id, which every detection makes anew.
RecurringTransaction withoutId(const RecurringTransaction &s)
{
    // The constructor takes no member ids, member keys or band, so they are copied by the setters
    // below. A field left out here would be lost on both sides of a comparison, and a difference
    // in it would go unseen.
    RecurringTransaction copy(QUuid(), s.counterpartyKey(), s.frequency(), s.averageAmount(), s.category(),
                              s.lastOccurrence(), s.nextExpectedDate(), s.occurrenceCount(), s.confidence(),
                              s.isActive(), s.accountId());
    copy.setMemberIds(s.memberIds());
    copy.setMemberKeys(s.memberKeys());
    copy.setAmountBand(s.amountBand());
    return copy;
}

QList<RecurringTransaction> withoutIds(const QList<RecurringTransaction> &series)
{
    // The order is kept, so comparing two results also compares how they were sorted.
    QList<RecurringTransaction> copies;
    for (const RecurringTransaction &s : series)
        copies.append(withoutId(s));
    return copies;
}

// Monthly, weekly, a rhythm that stops in March, and two accounts side by side.
QList<Transaction> mixedLedger()
{
    // The accounts are new on each call, so results can be compared only when they come from one
    // and the same ledger.
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    QList<Transaction> list = payments(QStringLiteral("Netflix"), "-12.99", at(2025, 1, 3, 10), 6);
    list += payments(QStringLiteral("Basic-Fit"), "-7.5", at(2025, 1, 6, 18), 20, CalendarDates::Component::weekOfYear);
    // Four payments from 20 December end on 20 March, while the other monthly ones run into May or
    // June.
    list += payments(QStringLiteral("Luminus"), "-60", at(2024, 12, 20), 4);
    list += payments(QStringLiteral("Proximus"), "-50", at(2025, 1, 5), 5, CalendarDates::Component::month, 1, a);
    list += payments(QStringLiteral("Proximus"), "-30", at(2025, 1, 10), 5, CalendarDates::Component::month, 1, b);
    list += payments(QStringLiteral("Acme NV"), "2000", at(2025, 1, 25, 9), 5);
    return list;
}

} // namespace

// The expected confidences are a product: payments / 12 + 0.5, capped at 1, times the share of
// intervals that fit the rhythm, times a factor that falls with the age of the last payment.
class TestRecurringTransactionDetector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test and each data row, so a grouping kept by an earlier one
    // cannot answer for it.
    void init() { RecurringTransactionDetector::forgetSharedDetections(); }

    // The kept grouping answers as a detection would, at any reference day: the day only
    // sets confidence and the active flag, and each answer has new ids.
    void sharedAnswersAsDetect_data()
    {
        QTest::addColumn<QDateTime>("reference");
        QTest::newRow("days after the last") << at(2025, 6, 7);
        QTest::newRow("two months on") << at(2025, 8, 1);
        QTest::newRow("a year on") << at(2026, 6, 1);
        // The reference lies before the earliest payment, so the time since the last one is
        // negative.
        QTest::newRow("before the first") << at(2024, 6, 1);
    }
    void sharedAnswersAsDetect()
    {
        QFETCH(QDateTime, reference);
        const QList<Transaction> list = mixedLedger();
        const RecurringTransactionDetector detector;
        const QTimeZone zone = QTimeZone::systemTimeZone();
        // Kept at another reference day first.
        const QList<RecurringTransaction> first = detector.detectShared(list, at(2025, 5, 1), zone);
        // The list is the one just grouped for 1 May, so an answer that kept that day's confidence
        // or active flag would differ from the fresh detection below.
        const QList<RecurringTransaction> shared = detector.detectShared(list, reference, zone);
        const QList<RecurringTransaction> detected = detector.detect(list, reference, zone);
        // Without this check two empty results would compare equal and prove nothing.
        QVERIFY(detected.size() >= 5);
        QCOMPARE(withoutIds(shared), withoutIds(detected));
        // The ids must differ even though both answers describe the same series.
        QVERIFY(shared.first().id() != first.first().id());
        // A copy of the list is the same list.
        const QList<Transaction> copy = list;
        // Copying a QList shares its storage until one side is changed, so nothing in the ledger
        // differs here.
        QCOMPARE(withoutIds(detector.detectShared(copy, reference, zone)), withoutIds(detected));
    }

    // Six monthly payments end on 3 February. On 5 February the series is active; on 1 June, 118
    // days after the last payment, it is past the limit of about 61 days, and the kept grouping
    // must not bring the old flag along.
    void sharedActiveFlagsFollowTheReferenceDay()
    {
        const QList<Transaction> list = payments(QStringLiteral("Basic-Fit"), "-29.99", at(2024, 9, 3, 10), 6);
        const RecurringTransactionDetector detector;
        const QTimeZone zone = QTimeZone::systemTimeZone();
        QVERIFY(detector.detectShared(list, at(2025, 2, 5), zone).first().isActive());
        const RecurringTransaction later = detector.detectShared(list, at(2025, 6, 1), zone).first();
        QVERIFY(!later.isActive());
        QCOMPARE(withoutId(later), withoutId(detector.detect(list, at(2025, 6, 1), zone).first()));
    }

    // A changed list, another calendar or another configuration is grouped again.
    void sharedGroupsAChangedListAgain()
    {
        QList<Transaction> list = payments(QStringLiteral("Netflix"), "-12.99", at(2025, 1, 3, 10), 3);
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const RecurringTransactionDetector detector;
        QCOMPARE(detector.detectShared(list, at(2025, 3, 5), zone).first().occurrenceCount(), 3);
        // The copy shares storage with `list` until the append below detaches it, so `before`
        // still holds three payments.
        const QList<Transaction> before = list;
        list.append(make(at(2025, 4, 3, 10), "-12.99", QStringLiteral("Netflix")));
        QCOMPARE(detector.detectShared(list, at(2025, 4, 5), zone).first().occurrenceCount(), 4);
        // Going back to the shorter list must give three again, not the four found a moment ago.
        QCOMPARE(detector.detectShared(before, at(2025, 4, 5), zone).first().occurrenceCount(), 3);
        // Asks for at least four payments, which three cannot meet. A grouping kept for the
        // default configuration would wrongly give a series.
        QVERIFY(RecurringTransactionDetector({4, 0.6, 2.0}).detectShared(before, at(2025, 4, 5), zone).isEmpty());
        // Another zone can put the same instants on other calendar days, so the shared answer is
        // compared with a detection made in that zone.
        const QTimeZone tokyo("Asia/Tokyo");
        QCOMPARE(withoutIds(detector.detectShared(list, at(2025, 4, 5), tokyo)),
                 withoutIds(detector.detect(list, at(2025, 4, 5), tokyo)));
    }

    void nothingToFind()
    {
        QVERIFY(detect({}, at(2025, 1, 1)).isEmpty());
        // Two payments give a single interval, one payment short of the minimum.
        QVERIFY(detect(payments(QStringLiteral("Netflix"), "-12.99", at(2025, 1, 3), 2), at(2025, 3, 1)).isEmpty());
        // The expected values in the other tests rest on these defaults, so changing one means
        // working those values out again.
        const RecurringTransactionDetector::Configuration configuration;
        QCOMPARE(configuration.minimumOccurrences, 3);
        QCOMPARE(configuration.consistencyThreshold, 0.6);
        QCOMPARE(configuration.inactivityMultiplier, 2.0);
    }

    // Payments on the 3rd at 10:00, over the spring change of the clocks.
    void monthlySeries()
    {
        const QDateTime first = at(2025, 2, 3, 10);
        const QList<Transaction> list = payments(QStringLiteral("Netflix"), "-12.99", first, 3);
        const QList<RecurringTransaction> found = detect(list, at(2025, 4, 5, 10));
        // QCOMPARE leaves the slot when it fails, so this size check also guards the access to the
        // first element.
        QCOMPARE(found.size(), 1);
        const RecurringTransaction &s = found.first();
        QCOMPARE(s.counterpartyKey(), QStringLiteral("netflix"));
        QCOMPARE(s.frequency(), RecurrenceFrequency::monthly);
        // Three payments give 3 / 12 + 0.5 = 0.75; the gaps of 28 and 31 days both count as
        // monthly, and two days of age cost nothing.
        QCOMPARE(s.confidence(), 0.75);
        QVERIFY(s.isActive());
        QCOMPARE(s.lastOccurrence(), at(2025, 4, 3, 10));
        // The next date is one calendar month after the last payment and keeps 10:00; adding 30.44
        // days would miss both.
        QCOMPARE(s.nextExpectedDate(), at(2025, 5, 3, 10));
        QCOMPARE(s.averageAmount(), dec("-12.99"));
        QCOMPARE(s.occurrenceCount(), 3);
        QCOMPARE(s.accountId(), std::nullopt);
        // No band is set when the amounts were not split, which keeps the series key short.
        QCOMPARE(s.amountBand(), std::nullopt);
        QCOMPARE(s.memberIds().size(), 3);
        QCOMPARE(s.memberKeys(), QSet<QString>{QStringLiteral("netflix")});
    }

    // Confidence holds for 1.5 nominal intervals after the last payment, then falls in a straight
    // line over two more, down to 0.3. The series stays active up to two intervals.
    void staleness_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("daysSinceLast");
        QTest::addColumn<double>("confidence");
        QTest::addColumn<bool>("active");
        const int month = int(CalendarDates::Component::month);
        const int week = int(CalendarDates::Component::weekOfYear);
        // Six payments reach the full 6 / 12 + 0.5 = 1. With a month of 30.44 days the fall starts
        // at 45.66 days and the active limit is 60.88, so day 60 is active with about 0.764 and
        // day 61 is not, with about 0.748.
        QTest::newRow("six monthly, fresh") << 6 << month << 2 << 1.0 << true;
        QTest::newRow("six monthly, 60 days") << 6 << month << 60 << 1.0 - (60 - 45.66) / 60.88 << true;
        QTest::newRow("six monthly, 61 days") << 6 << month << 61 << 1.0 - (61 - 45.66) / 60.88 << false;
        // The line would give 1 - 29.5 / 14, which is below zero, so the floor of 0.3 applies.
        QTest::newRow("weekly, 40 days") << 12 << week << 40 << 0.3 << false;
        // Fourteen days is exactly two weeks and still active. Twelve payments would give 1.5,
        // which is capped at 1 before the age factor of 0.75 is applied.
        QTest::newRow("weekly, 14 days") << 12 << week << 14 << 1.0 - (14 - 10.5) / 14.0 << true;
    }
    void staleness()
    {
        QFETCH(int, count);
        QFETCH(int, unit);
        QFETCH(int, daysSinceLast);
        QFETCH(double, confidence);
        QFETCH(bool, active);
        const QList<Transaction> list =
            payments(QStringLiteral("Basic-Fit"), "-29.99", at(2024, 9, 3, 10), count, CalendarDates::Component(unit));
        // The age is counted in calendar days from the last payment, so the row's number holds
        // across a change of the clocks.
        const QDateTime last = list.last().date();
        const QDateTime reference =
            *CalendarDates::adding(last, CalendarDates::Component::day, daysSinceLast, QTimeZone::systemTimeZone());
        const QList<RecurringTransaction> found = detect(list, reference);
        QCOMPARE(found.size(), 1);
        // Both sides are worked out in floating point, perhaps in another order, so a small
        // absolute difference is allowed.
        QVERIFY2(qAbs(found.first().confidence() - confidence) < 1e-9,
                 qPrintable(QString::number(found.first().confidence())));
        QCOMPARE(found.first().isActive(), active);
    }

    void intervals_data()
    {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<double>("confidence");
        // Where nothing is found, the last two columns are fillers that the test does not read.
        QTest::newRow("every 10 days") << QList<int>{0, 10, 20, 30, 40} << false << 0 << 0.0;
        // The gaps have a median of 10.5 days, between a week and two weeks, so neither rhythm is
        // accepted although each gap alone would fit one.
        QTest::newRow("7, 14, 7, 14") << QList<int>{0, 7, 21, 28, 42} << false << 0 << 0.0;
        // The median is 7 and three gaps in four fit. That share of 0.75 is above the threshold of
        // 0.6 and also scales the confidence: 11 / 12 * 0.75 = 0.6875.
        QTest::newRow("7, 7, 7, 14") << QList<int>{0, 7, 14, 21, 35} << true << int(RecurrenceFrequency::weekly)
                                     << (5.0 / 12.0 + 0.5) * 0.75;
        // 0, 28, 31, 31: median 29.5, one interval in four off.
        QTest::newRow("same-day pair") << QList<int>{0, 0, 31, 59, 90} << true << int(RecurrenceFrequency::monthly)
                                       << (5.0 / 12.0 + 0.5) * 0.75;
        QTest::newRow("two weeks") << QList<int>{0, 14, 28, 42} << true << int(RecurrenceFrequency::biWeekly)
                                   << (4.0 / 12.0 + 0.5);
        // The gaps are 90, 91 and 92 days, close enough to the nominal 91.31 for the full share.
        QTest::newRow("quarterly") << QList<int>{0, 90, 181, 273} << true << int(RecurrenceFrequency::quarterly)
                                   << (4.0 / 12.0 + 0.5);
        QTest::newRow("yearly") << QList<int>{0, 365, 730} << true << int(RecurrenceFrequency::yearly) << 0.75;
    }
    void intervals()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(bool, found);
        QFETCH(int, frequency);
        QFETCH(double, confidence);
        const QDateTime first = at(2023, 1, 2, 10);
        const QList<Transaction> list = atDays(QStringLiteral("Club"), "-20", first, offsets);
        // One day after the last payment no rhythm has started to age, so the confidence depends
        // on the count and the intervals alone.
        const QList<RecurringTransaction> result = detect(list, list.last().date().addDays(1));
        QCOMPARE(!result.isEmpty(), found);
        if (!found)
            return;
        QCOMPARE(result.size(), 1);
        QCOMPARE(int(result.first().frequency()), frequency);
        QVERIFY2(qAbs(result.first().confidence() - confidence) < 1e-9,
                 qPrintable(QString::number(result.first().confidence())));
    }

    // Money in and money out under one name become two series, told apart by their band.
    void signsMakeBands()
    {
        QList<Transaction> list = payments(QStringLiteral("Acme NV"), "2000", at(2025, 1, 25, 9), 3);
        list += payments(QStringLiteral("Acme NV"), "-800", at(2025, 1, 1, 9), 3);
        const QList<RecurringTransaction> found = detect(list, at(2025, 3, 26));
        QCOMPARE(found.size(), 2);
        // Sorted by next date: the rent (1 April) before the salary (25 April).
        QCOMPARE(found[0].averageAmount(), dec("-800"));
        // Band numbers do not follow the order of the results: the rent comes first by date but
        // has band 1. Size does not explain the number either, as 800 is less than 2000; the
        // incoming amount takes band 0.
        QCOMPARE(found[0].amountBand(), 1);
        QCOMPARE(found[1].averageAmount(), dec("2000"));
        QCOMPARE(found[1].amountBand(), 0);
        // Counterparty and account are the same for both, so the band is what keeps the keys
        // apart.
        QVERIFY(found[0].seriesKey() != found[1].seriesKey());
    }

    void magnitudesMakeBands()
    {
        // 10 and 12 on the 3rd, 25 on the 15th: bands [10, 12] and [25].
        QList<Transaction> list;
        // Odd months pay 10 and even months 12, which makes the average (3 * 10 + 3 * 12) / 6 =
        // 11.
        for (int m = 1; m <= 6; ++m)
            list.append(make(at(2025, m, 3), m % 2 ? "-10" : "-12", QStringLiteral("Shop")));
        list += payments(QStringLiteral("Shop"), "-25", at(2025, 1, 15), 6);
        // From 12 to 25 is a step of more than twice, so a new band starts; from 10 to 12 is only
        // 1.2 times.
        QList<RecurringTransaction> found = detect(list, at(2025, 6, 20));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].amountBand(), 0);
        QCOMPARE(found[0].averageAmount(), dec("-11"));
        QCOMPARE(found[1].amountBand(), 1);
        // Each exactly twice the one before: one band.
        list.clear();
        // With m % 3 the payments run 20, 40, 10, 20 and so on, so the amounts have to be put in
        // order before neighbours are compared. A step of exactly two does not split, even though
        // 40 is four times 10.
        const char *cycle[] = {"-10", "-20", "-40"};
        for (int m = 1; m <= 6; ++m)
            list.append(make(at(2025, m, 3), cycle[m % 3], QStringLiteral("Shop")));
        found = detect(list, at(2025, 6, 5));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].amountBand(), std::nullopt);
        QCOMPARE(found[0].occurrenceCount(), 6);
    }

    // An account is set on a series only where payments from different accounts run side by side
    // and must be told apart.
    void accounts()
    {
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        // Side by side: one series per account.
        QList<Transaction> list = payments(QStringLiteral("Proximus"), "-50", at(2025, 1, 5), 4,
                                           CalendarDates::Component::month, 1, a);
        // The payments on the 5th and the 10th interleave from January to April, so they cannot be
        // one series that moved to another account.
        list += payments(QStringLiteral("Proximus"), "-30", at(2025, 1, 10), 4, CalendarDates::Component::month, 1, b);
        QList<RecurringTransaction> found = detect(list, at(2025, 4, 12));
        QCOMPARE(found.size(), 2);
        // Compared as a set, so the test does not depend on which account's series comes first.
        QCOMPARE(QSet<QUuid>({*found[0].accountId(), *found[1].accountId()}), QSet<QUuid>({a, b}));
        // One after the other: a single series that is tied to no account.
        list = payments(QStringLiteral("Proximus"), "-50", at(2025, 1, 5), 3, CalendarDates::Component::month, 1, a);
        // The second account takes over on 5 April, one month after the last payment from the
        // first, so the monthly rhythm goes on unbroken.
        list += payments(QStringLiteral("Proximus"), "-50", at(2025, 4, 5), 3, CalendarDates::Component::month, 1, b);
        found = detect(list, at(2025, 6, 7));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].accountId(), std::nullopt);
        QCOMPARE(found[0].occurrenceCount(), 6);
        // All on one account: no account either.
        list = payments(QStringLiteral("Proximus"), "-50", at(2025, 1, 5), 3, CalendarDates::Component::month, 1, a);
        found = detect(list, at(2025, 3, 7));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].accountId(), std::nullopt);
    }

    // Payments under two related names are joined when one name takes over from the other in time.
    void renamedMerchantChains()
    {
        // "spotify" then "spotify premium": one chain through the space.
        QList<Transaction> list = payments(QStringLiteral("Spotify"), "-10.99", at(2025, 1, 8), 3);
        list += payments(QStringLiteral("Spotify Premium"), "-10.99", at(2025, 4, 8), 3);
        QList<RecurringTransaction> found = detect(list, at(2025, 6, 10));
        QCOMPARE(found.size(), 1);
        // The series is keyed by the first name, while the member keys hold both, so payments
        // under either name can be recognised later.
        QCOMPARE(found[0].counterpartyKey(), QStringLiteral("spotify"));
        QCOMPARE(found[0].memberKeys(), QSet<QString>({QStringLiteral("spotify"), QStringLiteral("spotify premium")}));
        QCOMPARE(found[0].occurrenceCount(), 6);
        // Overlapping in time: two chains.
        list = payments(QStringLiteral("Spotify"), "-10.99", at(2025, 1, 8), 4);
        // The old name is still paid on 8 April, after the new one began on 20 March, so both are
        // running at once and stay apart.
        list += payments(QStringLiteral("Spotify Premium"), "-10.99", at(2025, 3, 20), 3);
        found = detect(list, at(2025, 5, 21));
        QCOMPARE(found.size(), 2);
        // Without the space a short key does not chain.
        list = payments(QStringLiteral("Spotify"), "-10.99", at(2025, 1, 8), 3);
        // "spotify" has seven characters, too few to count as a prefix without a space after it.
        // Each name has three payments of its own, hence two series.
        list += payments(QStringLiteral("Spotifypremium"), "-10.99", at(2025, 4, 8), 3);
        QCOMPARE(detect(list, at(2025, 6, 10)).size(), 2);
    }

    // A long key may be continued by anything, a shorter one only after a space, and two
    // characters are too few even then.
    void relatedKeys_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("related");
        QTest::newRow("long prefix") << "electrabel" << "electrabel gent" << true;
        QTest::newRow("long prefix, no space") << "electrabel" << "electrabelgas" << true;
        QTest::newRow("short with space") << "ikea" << "ikea gent" << true;
        QTest::newRow("short without space") << "ikea" << "ikeagent" << false;
        QTest::newRow("two characters") << "ab" << "ab cd" << false;
        // Neither key starts the other, since they differ in their last character; sharing the
        // first seven is not enough.
        QTest::newRow("equal length") << "abcdefgh" << "abcdefgi" << false;
        // The longer key comes first here, so the answer must not depend on the order of the
        // arguments.
        QTest::newRow("span shorter") << "ikea gent" << "ikea" << true;
    }
    void relatedKeys()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, related);
        QCOMPARE(RecurringTransactionDetector::areRelatedKeys(a, b), related);
    }

    // A category corrected by the user outweighs the others, however many there are; without a
    // correction the most frequent one wins.
    void dominantCategory()
    {
        QList<Transaction> list;
        for (int m = 1; m <= 5; ++m) {
            Line line{at(2025, m, 4), dec("-60"), QStringLiteral("Luminus"), TransactionCategory::utilities};
            // One payment in five is corrected to housing, so a plain count would give utilities
            // by four to one.
            if (m == 2) {
                line.category = TransactionCategory::housing;
                line.userCorrected = true;
            }
            list.append(make(line));
        }
        QList<RecurringTransaction> found = detect(list, at(2025, 5, 6));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].category(), TransactionCategory::housing);
        // The loop variable is a reference, so the flags change in the list itself; the categories
        // stay as they are, and the count now decides.
        for (Transaction &t : list)
            t.setUserCorrected(false);
        found = detect(list, at(2025, 5, 6));
        QCOMPARE(found[0].category(), TransactionCategory::utilities);
    }

    void sortedByNextDate()
    {
        // The later series is put in first, so input order would fail. The next dates are 20 April
        // for this one and 2 April for the other.
        QList<Transaction> list = payments(QStringLiteral("Late Ltd"), "-9", at(2025, 1, 20), 3);
        list += payments(QStringLiteral("Early BV"), "-9", at(2025, 1, 2), 3);
        const QList<RecurringTransaction> found = detect(list, at(2025, 3, 21));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].counterpartyKey(), QStringLiteral("early bv"));
        QCOMPARE(found[1].counterpartyKey(), QStringLiteral("late ltd"));
    }

    // Merchants are grouped by the lower-case counterparty, or by the description when the
    // counterparty is blank, and a group keeps the order of the input.
    void groupsByRuleKeyInInputOrder()
    {
        // This payment is the earliest but stands second in the list, so sorting by date would
        // swap the two ids compared below.
        Line blank{at(2025, 1, 1), dec("-1"), QStringLiteral("  ")};
        blank.description = QStringLiteral("Colruyt Halle");
        const QList<Transaction> list = {make(at(2025, 1, 2), "-1", QStringLiteral("COLRUYT HALLE")), make(blank),
                                         make(at(2025, 1, 3), "-2", QStringLiteral("Delhaize"))};
        const QHash<QString, QList<Transaction>> groups = PersonalizedTipsService::transactionsByMerchant(list);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.value(QStringLiteral("colruyt halle")).size(), 2);
        QCOMPARE(groups.value(QStringLiteral("colruyt halle"))[0].id(), list[0].id());
        QCOMPARE(groups.value(QStringLiteral("colruyt halle"))[1].id(), list[1].id());
        QVERIFY(PersonalizedTipsService::transactionsByMerchant({}).isEmpty());
    }
};

// The detector needs no GUI, so a QCoreApplication is enough to run these tests.
QTEST_GUILESS_MAIN(TestRecurringTransactionDetector)
#include "tst_RecurringTransactionDetector.moc"
