/*
 * Tests how DuplicateDetectionService sorts incoming transactions into exact, near and unique ones
 * by comparing them with stored rows. Named sample lines are turned into transactions with fresh
 * ids, so a match can rest only on content. The data-driven tests check the counts, and the others
 * check which stored row a match points to and how the near key is built. The service needs no
 * storage here and is created anew for each call.
 */
#include "core/Decimal.h"
#include "stores/DuplicateDetectionService.h"

#include <QTest>

namespace {

// The date is passed twice, the second time as the last argument, so rows with different dates
// differ there as well. The amount is given as text, which keeps "-12.50" and "-12.5" as separate
// spellings of one decimal value.
Transaction row(const QDateTime &date, const char *amount, const QString &description)
{
    return Transaction(QUuid::createUuid(), date, description, Decimal::parse(QString::fromLatin1(amount)).value(),
                       QStringLiteral("EUR"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       false, BankSource::unknown, date);
}

// Local time at midday, so the few seconds added in the tests stay on 24 March.
const QDateTime noon(QDate(2024, 3, 24), QTime(12, 0));

// "X" and "Y": two distinct statement lines; "X'" differs from X by one unit.
Transaction line(const QString &name)
{
    if (name == u"X")
        return row(noon, "-12.50", QStringLiteral("Bakker"));
    if (name == u"Y")
        return row(noon.addDays(1), "-3", QStringLiteral("Krant"));
    if (name == u"cent")
        return row(noon, "-12.51", QStringLiteral("Bakker"));
    if (name == u"second")
        return row(noon.addSecs(1), "-12.50", QStringLiteral("Bakker"));
    if (name == u"character")
        return row(noon, "-12.50", QStringLiteral("Bakkerij"));
    if (name == u"trailing zero")
        return row(noon, "-12.5", QStringLiteral("Bakker"));
    // qFatal ends the program, so a mistyped name in a data row stops the run and no return is
    // needed after it.
    qFatal("unknown line");
}

// Each call makes new ids. A test that compares ids has to keep the list and not call this again.
QList<Transaction> lines(const QStringList &names)
{
    QList<Transaction> out;
    for (const QString &name : names)
        out.append(line(name));
    return out;
}

}  // namespace

class TestDuplicateDetectionService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesAsAMultiset_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("incoming");
        QTest::addColumn<int>("exact");
        QTest::addColumn<int>("near");
        QTest::addColumn<int>("unique");
        // Incoming rows are not matched against each other: two equal lines with nothing stored
        // are both unique.
        QTest::newRow("nothing stored, a genuine repeat") << QStringList{} << QStringList{"X", "X"} << 0 << 0 << 2;
        QTest::newRow("re-import") << QStringList{"X", "X"} << QStringList{"X", "X"} << 2 << 0 << 0;
        // The first X uses up the only stored X. The second finds no free exact partner but shares
        // day and amount with it, so it is near; Y matches nothing. That gives 1, 1 and 1.
        QTest::newRow("overlap with a new repeat") << QStringList{"X"} << QStringList{"X", "X", "Y"} << 1 << 1 << 1;
        QTest::newRow("one more than stored") << QStringList{"X", "X"} << QStringList{"X", "X", "X"} << 2 << 1 << 0;
        // The amount is part of both kinds of match, so one cent makes the line unique, while
        // another second or description only lowers it to near.
        QTest::newRow("a cent apart") << QStringList{"X"} << QStringList{"cent"} << 0 << 0 << 1;
        QTest::newRow("a second apart, same day") << QStringList{"X"} << QStringList{"second"} << 0 << 1 << 0;
        QTest::newRow("a character apart") << QStringList{"X"} << QStringList{"character"} << 0 << 1 << 0;
        QTest::newRow("12.50 is 12.5") << QStringList{"X"} << QStringList{"trailing zero"} << 1 << 0 << 0;
        QTest::newRow("nothing incoming") << QStringList{"X"} << QStringList{} << 0 << 0 << 0;
    }
    void matchesAsAMultiset()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, incoming);
        QFETCH(int, exact);
        QFETCH(int, near);
        QFETCH(int, unique);
        // Incoming comes first, stored second; swapped lists would change the counts. Each
        // incoming line lands in exactly one group, so the three expected numbers in a data row
        // add up to the number of incoming lines.
        const auto result = DuplicateDetectionService().checkForDuplicates(lines(incoming), lines(stored));
        QCOMPARE(result.exactDuplicates.size(), exact);
        QCOMPARE(result.nearDuplicates.size(), near);
        QCOMPARE(result.uniqueTransactions.size(), unique);
        QCOMPARE(result.totalDuplicateCount(), exact + near);
        QCOMPARE(result.hasAnyDuplicates(), exact + near > 0);
        QCOMPARE(DuplicateDetectionService().countDuplicates(lines(incoming), lines(stored)), exact + near);
    }

    // Each incoming repeat names its own stored row, in stored order.
    void theKthRepeatMatchesTheKthStoredRow()
    {
        const QList<Transaction> stored = lines({"X", "X"});
        const QList<Transaction> incoming = lines({"X", "X"});
        const auto result = DuplicateDetectionService().checkForDuplicates(incoming, stored);
        QCOMPARE(result.exactDuplicates.at(0).existingTransaction.id(), stored.at(0).id());
        QCOMPARE(result.exactDuplicates.at(1).existingTransaction.id(), stored.at(1).id());
        // A match carries the id of the incoming transaction; the stored one is in
        // existingTransaction.
        QCOMPARE(result.exactDuplicates.at(1).id, incoming.at(1).id());
    }

    void aNearMatchNamesTheFirstStoredRowOfTheDay()
    {
        // Three different descriptions rule out an exact match. Both stored rows share day and
        // amount with the incoming one, so stored order decides.
        const QList<Transaction> stored = {row(noon, "-12.50", u"a"_qs), row(noon.addSecs(60), "-12.50", u"b"_qs)};
        const auto result = DuplicateDetectionService().checkForDuplicates({row(noon, "-12.50", u"c"_qs)}, stored);
        QCOMPARE(result.nearDuplicates.size(), 1);
        QCOMPARE(result.nearDuplicates.first().existingTransaction.id(), stored.first().id());
        QCOMPARE(result.nearDuplicates.first().matchType, DuplicateMatchType::nearDuplicate);
    }

    void nearMeansTheSameLocalDay_data()
    {
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("second");
        QTest::addColumn<bool>("near");
        const QDate day(2024, 3, 24);
        // The calendar day counts, not the time between: 23:30 and 00:30 are an hour apart and do
        // not match, while 00:00 and 23:59 do.
        QTest::newRow("one second apart") << QDateTime(day, QTime(9, 0)) << QDateTime(day, QTime(9, 0, 1)) << true;
        QTest::newRow("23:30 and 00:30 next day") << QDateTime(day, QTime(23, 30)) << QDateTime(day.addDays(1), QTime(0, 30))
                                                  << false;
        QTest::newRow("first and last minute") << QDateTime(day, QTime(0, 0)) << QDateTime(day, QTime(23, 59)) << true;
    }
    void nearMeansTheSameLocalDay()
    {
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, second);
        QFETCH(bool, near);
        // Only the date really differs, as 12.50 equals 12.5. The list check, the single lookup
        // and the key comparison below must all agree.
        const Transaction stored = row(first, "12.50", u"x"_qs);
        const Transaction incoming = row(second, "12.5", u"x"_qs);
        const auto result = DuplicateDetectionService().checkForDuplicates({incoming}, {stored});
        QCOMPARE(result.nearDuplicates.size(), near ? 1 : 0);
        QCOMPARE(DuplicateDetectionService().findPotentialDuplicates(incoming, {stored}).size(), near ? 1 : 0);
        QCOMPARE(DuplicateDetectionService::nearKey(stored) == DuplicateDetectionService::nearKey(incoming), near);
    }

    void potentialDuplicatesListEveryMatch()
    {
        const QList<Transaction> stored = {line("X"), line("second"), line("Y"), line("X")};
        // Unlike the list check, this lookup does not stop at one partner: both stored X rows are
        // returned as exact, with "second" between them as near. Y is left out and stored order is
        // kept.
        const auto matches = DuplicateDetectionService().findPotentialDuplicates(line("X"), stored);
        QCOMPARE(matches.size(), 3);
        QCOMPARE(matches.at(0).matchType, DuplicateMatchType::exact);
        QCOMPARE(matches.at(1).matchType, DuplicateMatchType::nearDuplicate);
        QCOMPARE(matches.at(2).matchType, DuplicateMatchType::exact);
        QCOMPARE(matches.at(2).existingTransaction.id(), stored.at(3).id());
    }

    void theNearKeyIsLocalDayAndCanonicalAmount()
    {
        // Half past midnight shows that the local date is used; in a zone ahead of UTC, the UTC
        // date would be the 23rd. The sign stays, the trailing zero goes and the description is
        // not part of the key.
        QCOMPARE(DuplicateDetectionService::nearKey(row(QDateTime(QDate(2024, 3, 24), QTime(0, 30)), "-12.50", u"x"_qs)),
                 u"2024-03-24|-12.5"_qs);
    }
};

QTEST_GUILESS_MAIN(TestDuplicateDetectionService)
#include "tst_DuplicateDetectionService.moc"
