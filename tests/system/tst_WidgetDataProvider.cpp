// The widget's month summary: what counts, the month shown, its JSON form and a feed
// that never lets an older ledger replace a newer snapshot.
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "platform/WidgetCenter.h"
#include "system/WidgetDataProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

const QTimeZone zone("Europe/Brussels");

// Noon by default, well away from midnight, where another zone could put the entry on a different
// day or month.
QDateTime at(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), zone);
}

// The amount is passed as text to keep its exact decimals, and must be parseable because the
// result is dereferenced unchecked. A goal id marks the entry as goal money, which the summary
// leaves out.
Transaction made(const QDateTime &date, const char *amount, std::optional<TransactionCategory> category,
                 std::optional<QUuid> goal = std::nullopt)
{
    return Transaction(QUuid::createUuid(), date, QStringLiteral("x"), *Decimal::parse(QString::fromLatin1(amount)),
                       QStringLiteral("EUR"), std::nullopt, std::nullopt, category, std::nullopt, std::nullopt,
                       false, BankSource::manual, date, goal);
}

Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

} // namespace

class tst_WidgetDataProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anEmptyLedgerShowsThisMonth()
    {
        // With no entries the month falls back to that of the given time, and 31 - 14 leaves 17
        // days.
        const WidgetData data = WidgetDataProvider::build({}, at(2026, 3, 14), zone);
        QCOMPARE(data.currentMonthIncome, Decimal(0));
        QCOMPARE(data.currentMonthExpenses, Decimal(0));
        QVERIFY(data.topCategories.isEmpty());
        QCOMPARE(data.daysRemaining, 17);
        QCOMPARE(data.monthName, QStringLiteral("March"));
    }

    void daysRemaining_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("days");
        // Today is not counted as remaining, so the 14th of 31 gives 17 and the last day gives 0.
        QTest::newRow("14th of 31") << at(2026, 3, 14) << 17;
        QTest::newRow("last day") << at(2026, 3, 31, 23) << 0;
        // Midnight on 1 April in Brussels is still 31 March in UTC, so 29 comes out only if the
        // days are counted in the given zone.
        QTest::newRow("first of 30") << at(2026, 4, 1, 0) << 29;
        QTest::newRow("leap February") << at(2028, 2, 1) << 28;
    }
    void daysRemaining()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, days);
        QCOMPARE(WidgetDataProvider::daysRemaining(zone, now, now), days);
        // The second argument is the month shown, the third the present. A month that is already
        // over has no days left, whatever its length.
        QCOMPARE(WidgetDataProvider::daysRemaining(zone, now.addMonths(-1), now), 0);
    }

    void whatCounts()
    {
        const QDateTime now = at(2026, 3, 14);
        const QList<Transaction> ledger{
            made(now, "1000", TransactionCategory::salary),
            made(now, "300", TransactionCategory::transfers),             // no income
            made(now, "50", std::nullopt, QUuid::createUuid()),           // goal money
            made(now, "-40", TransactionCategory::refunds),               // no expense
            made(now, "-20", TransactionCategory::salary),
            made(now, "-7.25", std::nullopt),                             // expense, no top row
            made(now, "-100", TransactionCategory::groceries),
            made(now, "-20.50", TransactionCategory::groceries),
            made(now, "-90", TransactionCategory::restaurants),
            made(now, "-60", TransactionCategory::housing),
            made(now, "-30", TransactionCategory::transport),
            made(now, "-10", TransactionCategory::pets),                  // fifth: dropped
            made(at(2026, 2, 10), "-999", TransactionCategory::groceries), // another month
        };
        const WidgetData data = WidgetDataProvider::build(ledger, now, zone);
        // Only the salary of 1000 counts. The transfer and the goal money are left out, and the
        // negative salary entry does not reduce it.
        QCOMPARE(data.currentMonthIncome, Decimal(1000));
        // 7.25 + 120.50 + 90 + 60 + 30 + 10 = 317.75. The uncategorised entry and the dropped
        // fifth category still count in the total; the refund and the negative salary do not.
        QCOMPARE(data.currentMonthExpenses, dec("-317.75"));
        QCOMPARE(data.topCategories.size(), 4);
        // The two grocery entries are summed, 100 + 20.50, and the rows carry positive amounts
        // although the expense total is negative.
        QCOMPARE(data.topCategories[0].amount, dec("120.50"));
        QCOMPARE(data.topCategories[0].iconName, iconName(TransactionCategory::groceries));
        // Rows run from largest to smallest, so the fourth is transport at 30 and pets at 10 falls
        // off.
        QCOMPARE(data.topCategories[3].amount, Decimal(30));
        QCOMPARE(data.lastUpdated, now);
    }

    void anEarlierMonthWithDataIsShown()
    {
        const QDateTime now = at(2026, 3, 14);
        const QList<Transaction> ledger{
            made(at(2026, 1, 5), "-80", TransactionCategory::groceries),
            made(at(2026, 2, 10), "-25", TransactionCategory::groceries),
            made(now, "-500", TransactionCategory::savings),     // this month, but nothing counted
            made(now, "200", std::nullopt, QUuid::createUuid()),
        };
        // March has entries, but savings and goal money do not count, so the month shown is the
        // latest one with something counted: February, not January.
        const WidgetData data = WidgetDataProvider::build(ledger, now, zone);
        QCOMPARE(data.monthName, QStringLiteral("February"));
        QCOMPARE(data.currentMonthExpenses, Decimal(-25));
        QCOMPARE(data.daysRemaining, 0);
    }

    void jsonWithTheDecimalsOwnDigits()
    {
        WidgetData data;
        data.currentMonthIncome = dec("2850");
        data.currentMonthExpenses = dec("-987.03");
        data.daysRemaining = 3;
        data.monthName = QStringLiteral("maart \"x\"");
        data.topCategories = {{QStringLiteral("Boodschappen"), QStringLiteral("cart.fill"), dec("120.50")}};
        // The date is written as seconds since the start of 2001 in UTC, so one day later gives
        // 86400.
        data.lastUpdated = QDateTime(QDate(2001, 1, 2), QTime(0, 0), QTimeZone::utc());
        // The comparison is byte for byte, so key order, spacing and escaping are all fixed here.
        // The trailing zero of 120.50 is dropped, yet the value read back must still equal the
        // original.
        QCOMPARE(data.toJson(),
                 QByteArray("{\"currentMonthIncome\":2850,\"currentMonthExpenses\":-987.03,\"daysRemaining\":3,"
                            "\"monthName\":\"maart \\\"x\\\"\",\"topCategories\":[{\"name\":\"Boodschappen\","
                            "\"iconName\":\"cart.fill\",\"amount\":120.5}],\"lastUpdated\":86400}"));
        QCOMPARE(WidgetData::fromJson(data.toJson()), data);
        // A quarter of a second has to survive the round trip as well, so the seconds cannot be
        // cut to whole numbers.
        data.lastUpdated = QDateTime(QDate(2026, 3, 14), QTime(12, 0, 0, 250), QTimeZone::utc());
        QCOMPARE(WidgetData::fromJson(data.toJson()), data);
    }

    void everyKeyIsRequired_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("replacement"); // empty: the key left out
        QTest::newRow("no lastUpdated") << "lastUpdated" << QByteArray();
        QTest::newRow("days as text") << "daysRemaining" << QByteArray("\"3\"");
        // Text that holds a number is refused, not converted.
        QTest::newRow("income as text") << "currentMonthIncome" << QByteArray("\"10\"");
        QTest::newRow("no categories") << "topCategories" << QByteArray();
        // One incomplete row makes the whole object invalid; it is not skipped.
        QTest::newRow("a row without amount") << "topCategories" << QByteArray("[{\"name\":\"a\",\"iconName\":\"b\"}]");
        // A fraction is refused, not rounded to a whole number of days.
        QTest::newRow("fractional days") << "daysRemaining" << QByteArray("2.5");
    }
    void everyKeyIsRequired()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, replacement);
        // Starts from a complete sample, so the one altered key is the only reason for the
        // refusal.
        QJsonObject object = QJsonDocument::fromJson(WidgetData::placeholder().toJson()).object();
        // The replacement is a bare value, while QJsonDocument parses arrays and objects. It is
        // therefore wrapped in brackets and taken out again as the first element.
        if (replacement.isEmpty())
            object.remove(key);
        else
            object.insert(key, QJsonDocument::fromJson("[" + replacement + "]").array().first());
        QVERIFY(!WidgetData::fromJson(QJsonDocument(object).toJson()));
    }

    void sampleFigures()
    {
        const WidgetData &sample = WidgetData::placeholder();
        QCOMPARE(sample.currentMonthExpenses, dec("-987.03"));
        QCOMPARE(sample.topCategories.size(), 4);
        WidgetData data;
        data.currentMonthIncome = Decimal(1000);
        data.currentMonthExpenses = Decimal(-400);
        data.daysRemaining = 10;
        // What is left is spread over the days: (1000 - 400) / 10 = 60.
        QCOMPARE(data.dailyAllowance(), Decimal(60));
        data.daysRemaining = 0;
        // On the last day there is nothing to divide by, and the result is 0.
        QCOMPARE(data.dailyAllowance(), Decimal(0));
        data.currentMonthExpenses = Decimal(-1400);
        // 1000 - 1400 would be negative; the remaining amount stops at 0.
        QCOMPARE(data.remainingAmount(), Decimal(0));
        // A non-breaking space follows the sign, a dot groups the thousands, and the decimals are
        // filled up to two.
        QCOMPARE(WidgetData::formatCurrency(dec("1234.5")), QStringLiteral("€\u00A01.234,50"));
        QVERIFY(!WidgetData::empty().lastUpdated.isNull());
    }

    void theFeedSavesOnlyTheNewestLedger()
    {
        // Holds the clock still so that the stored snapshot carries the same time as the one built
        // directly for comparison below.
        ScopedFixedClock clock(at(2026, 3, 14));
        // Connected before the first update, so that no reload request is missed.
        QSignalSpy reloads(&WidgetCenter::shared(), &WidgetCenter::timelinesReloadRequested);
        WidgetDataFeed feed;
        QList<Transaction> older;
        // A long ledger keeps the first build busy while the second update arrives. Its dates run
        // over 1 to 14 March, none later than the fixed day.
        for (int i = 0; i < 50000; ++i)
            older.append(made(at(2026, 3, 1 + i % 14), "-1", TransactionCategory::groceries));
        feed.update(older);
        const QList<Transaction> newer{made(at(2026, 3, 2), "-5", TransactionCategory::groceries)};
        feed.update(newer);
        // The number rises with each update call, before any result is in.
        QCOMPARE(feed.generation(), quint64(2));
        QTRY_COMPARE(reloads.count(), 1);
        // QTRY_COMPARE returns at the first reload, so this pause gives a late second one the time
        // to show up.
        QTest::qWait(200);
        QCOMPARE(reloads.count(), 1);  // the overtaken build was dropped
        const std::optional<WidgetData> stored = WidgetDataProvider::load();
        QVERIFY(stored);
        // The older ledger would have given -50000.
        QCOMPARE(stored->currentMonthExpenses, Decimal(-5));
        QCOMPARE(*stored, WidgetDataProvider::build(newer, at(2026, 3, 14), zone));
        // Reads the stored bytes without going through load(), which pins both the key and the
        // text form: whole amounts have no decimals, and a zero income is still written.
        const auto raw = SettingsStore::suite(QStringLiteral("group.net.quenmoor.tillwise"))->data(QStringLiteral("widgetData"));
        QVERIFY(raw && raw->startsWith("{\"currentMonthIncome\":0,\"currentMonthExpenses\":-5,"));
    }
};

// Runs with an event loop but no GUI; the waits in the feed test need that loop.
QTEST_GUILESS_MAIN(tst_WidgetDataProvider)
#include "tst_WidgetDataProvider.moc"
