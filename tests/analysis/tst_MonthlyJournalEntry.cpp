/*
 * Checks the monthly journal: the sentences of its highlights, the values they carry, the net
 * amount and the title of the month. Highlights come from one shared list and are addressed by
 * position, while journal entries are filled in by hand with just the fields a test needs. Texts
 * follow the default locale, and the title can also be given a locale and a time zone, so the
 * tests switch both and restore the locale afterwards.
 */
#include "AnalysisTesting.h"

#include "analysis/MonthlyJournalEntry.h"

#include <QLocale>
#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;

namespace {

// The tests below refer to these entries by index, so inserting or moving one shifts their
// meaning. The list is built once, on the first call, yet entry 0 has to read English in one row
// and Dutch in the next: a text must be formed when it is asked for, not when the highlight is
// created.
const QList<JournalHighlightType> &types()
{
    static const QList<JournalHighlightType> list = {
        JournalHighlightType::categorySpendingReduced(C::restaurants),
        JournalHighlightType::categorySpendingIncreased(C::personalCare),
        JournalHighlightType::goalProgress(QString()),
        JournalHighlightType::noExpenseDay(0),
        JournalHighlightType::noExpenseDay(12),
        JournalHighlightType::savingsRateImproved(),
        JournalHighlightType::highestSpendingCategory(C::groceries),
    };
    return list;
}

} // namespace

class TestMonthlyJournalEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after each test and each data row, also after a failed one, so a locale
    // set in one row does not leak into the next.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void highlightTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("less, en") << "en_US" << 0 << "You spent less on Restaurants & Bars.";
        QTest::newRow("less, nl") << "nl_BE" << 0 << "Je gaf minder uit aan Horeca.";
        QTest::newRow("more, nl") << "nl_BE" << 1 << "Je gaf meer uit aan Persoonlijke Verzorging.";
        // An empty name keeps its quotes, and in the next row a count of zero takes the plural
        // "days".
        QTest::newRow("empty goal name") << "en_US" << 2 << "Good progress on \"\".";
        QTest::newRow("no days") << "en_US" << 3 << "0 days without spending";
        QTest::newRow("12 days, nl") << "nl_BE" << 4 << "12 dagen zonder uitgaven";
        QTest::newRow("no value") << "en_US" << 5 << "Your savings rate improved.";
    }
    void highlightTexts()
    {
        QFETCH(QString, locale);
        QFETCH(int, type);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(types()[type].text(), text);
    }

    void highlightValues()
    {
        QCOMPARE(types()[6].kind(), JournalHighlightType::Case::highestSpendingCategory);
        QCOMPARE(types()[6].category(), C::groceries);
        QCOMPARE(types()[4].days(), 12);
        // A highlight that carries no category answers with an empty optional.
        QCOMPARE(types()[5].category(), std::nullopt);
        // Both are of the same kind, with 0 and 12 days, so the carried value takes part in the
        // comparison.
        QVERIFY(types()[3] != types()[4]);
        QCOMPARE(JournalHighlightType::goalProgress(QStringLiteral("Car")).goalName(), QStringLiteral("Car"));
    }

    void net_data()
    {
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("expenses");
        QTest::addColumn<QString>("net");
        // The sign of the expenses makes no difference: 2000 - 1500 = 500 for either way of
        // storing them. With no income the net is minus the expenses.
        QTest::newRow("expenses negative") << "2000" << "-1500" << "500";
        QTest::newRow("expenses positive") << "2000" << "1500" << "500";
        QTest::newRow("no income") << "0" << "-20.25" << "-20.25";
    }
    void net()
    {
        QFETCH(QString, income);
        QFETCH(QString, expenses);
        QFETCH(QString, net);
        MonthlyJournalEntry entry;
        entry.totalIncome = *Decimal::parse(income);
        entry.totalExpenses = *Decimal::parse(expenses);
        QCOMPARE(entry.net(), *Decimal::parse(net));
    }

    void monthTitle_data()
    {
        QTest::addColumn<QDateTime>("month");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("zone");  // empty: the system zone
        QTest::addColumn<QString>("title");
        // West of Greenwich this instant is already February in UTC, and east of it the later row
        // just after midnight is still January there. A title formed in UTC would therefore fail
        // one of the two.
        const QDateTime lastEvening = at(2025, 1, 31, 23, 30);
        QTest::newRow("last evening, en") << lastEvening << "en_US" << "" << "January 2025";
        QTest::newRow("last evening, nl") << lastEvening << "nl_BE" << "" << "januari 2025";
        QTest::newRow("last evening, fr") << lastEvening << "fr_BE" << "" << "janvier 2025";
        QTest::newRow("last evening, de") << lastEvening << "de_DE" << "" << "Januar 2025";
        QTest::newRow("just after midnight") << at(2025, 2, 1, 0, 30) << "en_US" << "" << "February 2025";
        // 23:30 in Brussels is 22:30 UTC and 07:30 on 1 February in Tokyo. The zone passed in
        // decides the month, not the one the date carries.
        QTest::newRow("Brussels evening in Tokyo")
            << QDateTime(QDate(2025, 1, 31), QTime(23, 30), QTimeZone("Europe/Brussels")) << "en_US"
            << "Asia/Tokyo" << "February 2025";
        // An invalid date gives an empty title.
        QTest::newRow("no date") << QDateTime() << "en_US" << "" << "";
    }
    void monthTitle()
    {
        QFETCH(QDateTime, month);
        QFETCH(QString, locale);
        QFETCH(QString, zone);
        QFETCH(QString, title);
        MonthlyJournalEntry entry;
        entry.month = month;
        const QTimeZone calendar = zone.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(zone.toUtf8());
        QCOMPARE(entry.monthTitle(QLocale(locale), calendar), title);
        // The call without arguments takes no zone either, so it can be compared only in rows that
        // use the system zone.
        if (zone.isEmpty() && locale == QStringLiteral("nl_BE")) {
            // Without arguments: the language of the texts.
            QLocale::setDefault(QLocale(locale));
            QCOMPARE(entry.monthTitle(), title);
        }
    }
};

QTEST_GUILESS_MAIN(TestMonthlyJournalEntry)
#include "tst_MonthlyJournalEntry.moc"
