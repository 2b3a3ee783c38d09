/*
 * Checks the forecast section: its four tiles, the cards with expected, missed and income items,
 * the category rows and the empty state. The clock stands at 10 March 2025, and the seeded series
 * are dated around it so that payments fall due, are missed or are already paid. The view computes
 * in the background, so tests call settle() before reading results, except where they look at the
 * state in between. Expected values mostly come from SpendingForecastService or from the view's
 * own computed forecast, which makes these tests of display, rounding and refresh more than of the
 * forecast itself.
 */
#include "SectionTesting.h"

#include "analysis/SpendingForecastService.h"
#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "sections/forecast/MacForecastView.h"
#include "widgets/MacEmptyState.h"
#include "widgets/MacStatCard.h"

#include <QTest>

using sectiontesting::addRows;
using sectiontesting::monthly;
using sectiontesting::settle;

namespace {

const QDateTime today(QDate(2025, 3, 10), QTime(12, 0));

QString euro(const char *amount)
{
    return MoneyText::euroFormatted(*Decimal::parse(QString::fromLatin1(amount)));
}

// Overdue goes first: such an item gets the "overdue since" text whatever withYear says. The year
// matters only for items that are not overdue.
QString dueText(const QDateTime &due, bool overdue, bool withYear)
{
    if (overdue)
        return L10n::forecast_overdue_since(macShortDate(due));
    return IcuFormat::date(due, withYear ? u"dMMMy" : u"dMMM", L10n::activeLocale(), CalendarDates::current());
}

} // namespace

class TestMacForecastView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Clock::setFixed(today); }
    void cleanup() { Clock::reset(); }

    void emptyLedgerShowsZerosAndNotEnoughData()
    {
        LedgerViewFixture fixture;
        MacForecastView view(*fixture.store, fixture.scope);
        // Nothing but the background until the first forecast.
        QVERIFY(!view.showsForecast());
        QVERIFY(settle(view));
        QVERIFY(view.showsForecast());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(view.tile(i)->content().value, euro("0"));
        // The confidence line belongs to the first tile, the projected total; the second tile must
        // leave that line empty.
        QCOMPARE(view.tile(0)->content().comparison, L10n::forecast_confidence_low());
        QCOMPARE(view.tile(0)->toolTip(), L10n::forecast_confidence_help());
        QCOMPARE(view.tile(1)->content().comparison, QString());
        QVERIFY(!view.showsExpected());
        QVERIFY(!view.showsMissed());
        QVERIFY(!view.showsIncome());
        QVERIFY(view.emptyState());
        QCOMPARE(view.emptyState()->symbol(), QStringLiteral("chart.line.uptrend.xyaxis"));
        QCOMPARE(view.emptyState()->title(), L10n::forecast_not_enough_data());
        QCOMPARE(view.emptyState()->detail(), L10n::mac_no_transactions_hint());
        // The second field of the key, between the bars, names the entity; "*" stands for no
        // entity chosen. With one chosen it holds the UUID without braces.
        QCOMPARE(view.key().section(u'|', 1, 1), QStringLiteral("*"));
    }

    // The title depends on whether the chosen entity has rows in the month at all. A month with
    // only income does have data, just not enough for a forecast, so it gets the general title.
    void emptyStateTitle_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<bool>("noMonthData");
        QTest::newRow("rows in other months only") << "january" << true;
        QTest::newRow("only income in the month") << "income" << false;
        QTest::newRow("an entity without rows while others have some") << "otherEntity" << true;
    }

    void emptyStateTitle()
    {
        QFETCH(QString, setUp);
        QFETCH(bool, noMonthData);
        LedgerViewFixture fixture;
        if (setUp == u"january")
            addRows(fixture, {{QDateTime(QDate(2025, 1, 8), QTime(12, 0)), Decimal(-20), "Colruyt", "groceries"}});
        if (setUp == u"income")
            addRows(fixture, {{QDateTime(QDate(2025, 3, 3), QTime(12, 0)), Decimal(900), "Werkgever", "salary"}});
        // The March row belongs to no entity, so the ledger has data for the month while the
        // chosen entity has none.
        if (setUp == u"otherEntity") {
            addRows(fixture, {{QDateTime(QDate(2025, 3, 3), QTime(12, 0)), Decimal(-20), "Colruyt", "groceries"}});
            fixture.scope.setEntityId(fixture.addEntity(QStringLiteral("Leeg")));
        }
        MacForecastView view(*fixture.store, fixture.scope);
        QVERIFY(settle(view));
        QVERIFY(view.emptyState());
        QCOMPARE(view.emptyState()->title(), noMonthData ? L10n::forecast_no_month_data(fixture.scope.monthLabel())
                                                         : L10n::forecast_not_enough_data());
    }

    // The cards list what the forecast gives, in its order: the charges and incomes with
    // day and month, the missed ones with the year, an overdue one with its own text.
    void cardsShowTheForecastsItems()
    {
        LedgerViewFixture fixture;
        // Four payments from 20 November end on 20 February, so the next is due on 20 March, still
        // ahead of the fixed 10 March. The salary follows the same pattern, with 25 March next.
        QList<sectiontesting::Row> rows = monthly(QStringLiteral("Netflix"), "-15.99", "subscriptions", QDate(2024, 11, 20), 4);
        rows += monthly(QStringLiteral("Werkgever"), "2500", "salary", QDate(2024, 11, 25), 4);
        // Starting a month earlier, this series ends on 20 January. The payment of 20 February is
        // absent, which makes it the possibly missed charge.
        rows += monthly(QStringLiteral("Basic-Fit"), "-40", "sports", QDate(2024, 10, 20), 4);
        // Two grocery rows a month from December to March, the last on 8 March, give the current
        // month variable spending before the fixed date.
        for (int month = 0; month < 4; ++month) {
            for (int day : {3, 8})
                rows.append({QDateTime(QDate(2024, 12, day).addMonths(month), QTime(10, 0)), Decimal(-60), "Colruyt",
                             "groceries"});
        }
        addRows(fixture, rows);
        MacForecastView view(*fixture.store, fixture.scope);
        QVERIFY(settle(view));
        // The service is run directly on the same transactions and reference date as the view, and
        // its lists are the yardstick below.
        const SpendingForecast f =
            SpendingForecastService(3).forecast(fixture.store->transactions(), fixture.scope.referenceDate());
        // Without these guards an empty list would match an empty card, and the comparisons below
        // would prove nothing.
        QVERIFY(!f.expectedCharges.isEmpty());
        QVERIFY(!f.expectedIncome.isEmpty());
        QVERIFY(!f.possiblyMissedCharges.isEmpty());
        QVERIFY(!f.categoryForecasts.isEmpty());

        // Generic, because charges and incomes are listed alike: name, due text and amount joined
        // by a middle dot.
        const auto expect = [](const auto &list, bool withYear) {
            QStringList out;
            for (const auto &item : list) {
                out << QStringList{item.displayName, dueText(item.dueDate, item.isOverdue, withYear),
                                   MoneyText::euroFormatted(item.amount)}
                           .join(QStringLiteral(" · "));
            }
            return out;
        };
        QCOMPARE(view.expectedRows(), expect(f.expectedCharges, false));
        QCOMPARE(view.missedRows(), expect(f.possiblyMissedCharges, true));
        QCOMPARE(view.incomeRows(), expect(f.expectedIncome, false));
        Decimal incomeTotal;
        for (const ExpectedIncome &income : f.expectedIncome)
            incomeTotal += income.amount;
        QCOMPARE(view.incomeTotalText(), MoneyText::euroFormatted(incomeTotal));
        QStringList categories;
        QList<Decimal> exact;
        for (const CategoryForecast &entry : f.categoryForecasts)
            exact.append(entry.projectedAmount);
        // The amounts cannot be formatted one by one, since the view spreads the rounding over the
        // rows. The seed has only three spending categories, so no row for the others has to be
        // added here.
        const QList<Decimal> shown = MacForecastView::inCentsAddingUp(exact, f.projectedTotal);
        for (qsizetype i = 0; i < f.categoryForecasts.size(); ++i)
            categories << L10n::categoryName(rawValue(f.categoryForecasts.at(i).category)) + QStringLiteral(" · ") +
                              MoneyText::euroFormatted(shown.at(i));
        QCOMPARE(view.categoryRows(), categories);
        QVERIFY(!view.emptyState());
        QCOMPARE(view.tile(0)->content().value, MoneyText::euroFormatted(f.projectedTotal));
        QCOMPARE(view.tile(1)->content().value, MoneyText::euroFormatted(f.actualSpentSoFar));
        QCOMPARE(view.tile(2)->content().value, MoneyText::euroFormatted(f.expectedRemainingRecurring));
        QCOMPARE(view.tile(3)->content().value, MoneyText::euroFormatted(f.expectedRemainingVariable));
    }

    // The rent paid on the 2nd counts once, not at the month's pace, and the rows (the
    // largest four and one for all the others) add up to the projected total.
    void categoryRowsAddUpToTheTotal()
    {
        LedgerViewFixture fixture;
        QList<sectiontesting::Row> rows = monthly(QStringLiteral("Immo Kapelle"), "-950", "housing", QDate(2024, 11, 2), 5);
        rows += monthly(QStringLiteral("Colruyt"), "-85.40", "groceries", QDate(2024, 12, 6), 4);
        rows += monthly(QStringLiteral("Luminus"), "-96", "utilities", QDate(2024, 11, 20), 4);
        // With housing, groceries and utilities this makes seven spending categories. Four are
        // listed and three end up in the row for the others.
        for (const char *category : {"restaurants", "health", "pets", "gifts"})
            rows.append({QDateTime(QDate(2025, 3, 4), QTime(12, 0)), Decimal(-15), "Winkel", QString::fromLatin1(category)});
        addRows(fixture, rows);
        MacForecastView view(*fixture.store, fixture.scope);
        QVERIFY(settle(view));
        // A reference into the view's result. It stays usable because nothing below changes the
        // store or the scope, which would start a new forecast.
        const SpendingForecast &f = view.computed()->forecast;
        QCOMPARE(f.categoryForecasts.size(), 4);
        QVERIFY(f.unlistedCategoriesProjected.signum() > 0);
        Decimal sum = f.unlistedCategoriesProjected;
        for (const CategoryForecast &entry : f.categoryForecasts)
            sum += entry.projectedAmount;
        // Projections can have long fractions, so both sides are rounded to ten decimals before
        // they are compared.
        QCOMPARE(sum.rounded(10), f.projectedTotal.rounded(10));
        const QStringList shown = view.categoryRows();
        QCOMPARE(shown.size(), 5);
        // Spread at the pace of 10 days out of 31, the rent of 950 would be projected as 2945; it
        // has to stay 950.
        QVERIFY2(shown.contains(L10n::categoryName(QStringLiteral("housing")) + QStringLiteral(" · ") + euro("950")),
                 qPrintable(shown.join(u'\n')));
        QVERIFY(shown.constLast().startsWith(L10n::forecast_other_categories() + QStringLiteral(" · ")));
        // What the card shows adds up to the cent.
        QList<Decimal> exact;
        for (const CategoryForecast &entry : f.categoryForecasts)
            exact.append(entry.projectedAmount);
        // Appended last because the view puts the row for the others last, and the two lists are
        // compared by index below.
        exact.append(f.unlistedCategoriesProjected);
        Decimal cents;
        QStringList expected;
        const QList<Decimal> amounts = MacForecastView::inCentsAddingUp(exact, f.projectedTotal);
        for (const Decimal &amount : amounts) {
            cents += amount;
            expected << MoneyText::euroFormatted(amount);
        }
        QCOMPARE(cents, f.projectedTotal.rounded(2));
        for (qsizetype i = 0; i < shown.size(); ++i)
            QVERIFY(shown.at(i).endsWith(QStringLiteral(" · ") + expected.at(i)));
    }

    // Rounded one by one, the rows could miss the total by a cent or two: the cents left
    // over go to the largest remainders.
    void inCentsAddingUp_data()
    {
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("shown");
        // Rounding down gives 3.00 against a total of 3.02, so two cents are left. The remainders
        // are equal, and the cents go to the first two rows.
        QTest::newRow("rounded one by one, a cent too many")
            << QStringList{"1.006", "1.006", "1.006"} << "3.018" << QStringList{"1.01", "1.01", "1"};
        // The total rounds to 60.01 while the rows rounded down give 60.00. The three remainders
        // tie, so the first row takes the cent.
        QTest::newRow("rounded one by one, a cent short")
            << QStringList{"10.004", "20.004", "30.004"} << "60.012" << QStringList{"10.01", "20", "30"};
        // Rounded down, the rows give 2145.06 against 2145.08. The two cents go to the remainders
        // 0.007 and 0.006, so 287.957 and 424.406 go up and 184.514, with 0.004, does not.
        QTest::newRow("largest remainders first")
            << QStringList{"1150", "287.957", "184.514", "98.2", "424.406"} << "2145.077"
            << QStringList{"1150", "287.96", "184.51", "98.2", "424.41"};
        QTest::newRow("already in cents") << QStringList{"12.5", "7.25"} << "19.75" << QStringList{"12.5", "7.25"};
        // The rows rounded down give 99.99. The last one has a remainder larger by a hair, so it
        // gets the cent although it comes last.
        QTest::newRow("thirds") << QStringList{"33.333333333", "33.333333333", "33.333333334"} << "100"
                                << QStringList{"33.33", "33.33", "33.34"};
    }
    void inCentsAddingUp()
    {
        QFETCH(QStringList, amounts);
        QFETCH(QString, total);
        QFETCH(QStringList, shown);
        QList<Decimal> in;
        for (const QString &amount : amounts)
            in.append(*Decimal::parse(amount));
        QList<Decimal> expected;
        for (const QString &amount : shown)
            expected.append(*Decimal::parse(amount));
        QCOMPARE(MacForecastView::inCentsAddingUp(in, *Decimal::parse(total)), expected);
    }

    // A store change and a month step recompute; the previous forecast stays meanwhile.
    void recomputesOnStoreChangeAndMonthStep()
    {
        LedgerViewFixture fixture;
        addRows(fixture, {{QDateTime(QDate(2025, 3, 3), QTime(12, 0)), Decimal(-20), "Colruyt", "groceries"}});
        MacForecastView view(*fixture.store, fixture.scope);
        QVERIFY(settle(view));
        QCOMPARE(view.computed()->forecast.actualSpentSoFar, Decimal(20));
        addRows(fixture, {{QDateTime(QDate(2025, 3, 4), QTime(12, 0)), Decimal(-5), "Aldi", "groceries"}});
        // Checked before the event loop runs again: the store change alone must mark the view as
        // computing, with the old 20 still readable.
        QVERIFY(view.isComputing());
        QCOMPARE(view.computed()->forecast.actualSpentSoFar, Decimal(20));
        QVERIFY(view.showsForecast());
        QVERIFY(settle(view));
        QCOMPARE(view.computed()->forecast.actualSpentSoFar, Decimal(25));
        fixture.scope.stepMonth(-1);
        QVERIFY(settle(view));
        // February has no rows, so spending drops to zero and the empty state names that month.
        QCOMPARE(view.computed()->forecast.actualSpentSoFar, Decimal(0));
        QCOMPARE(view.emptyState()->title(), L10n::forecast_no_month_data(fixture.scope.monthLabel()));
    }

    // The whole ledger takes long; the entity chosen right after is quick. The slow,
    // superseded run ends last and must not replace the entity's forecast.
    void supersededRunNeverOverwritesTheNewer()
    {
        LedgerViewFixture fixture;
        const QUuid small = fixture.addEntity(QStringLiteral("Klein"));
        const QUuid account = fixture.addAccount(QStringLiteral("Zicht"), small);
        // The bulk rows are added without an account, so they count for the whole ledger but not
        // for the small entity, whose only row is the 7 spent at the baker's.
        addRows(fixture, sectiontesting::bulk(30000, QDate(2025, 3, 9)));
        addRows(fixture, {{QDateTime(QDate(2025, 3, 2), QTime(12, 0)), Decimal(-7), "Bakker", "groceries", account}});
        MacForecastView view(*fixture.store, fixture.scope);
        // The constructor has already started the run over the whole ledger; choosing the entity
        // now, before settle(), makes that run outdated while it is under way.
        fixture.scope.setEntityId(small);
        QVERIFY(settle(view));
        // Key and amount are checked together: a late result of the first run would bring back "*"
        // or a sum other than 7.
        QCOMPARE(view.key().section(u'|', 1, 1), small.toString(QUuid::WithoutBraces));
        QCOMPARE(view.computed()->forecast.actualSpentSoFar, Decimal(7));
    }

    void viewGoneWhileComputing()
    {
        LedgerViewFixture fixture;
        addRows(fixture, sectiontesting::bulk(20000, QDate(2025, 3, 9)));
        {
            MacForecastView view(*fixture.store, fixture.scope);
            // Makes sure that the view is destroyed during a run and not after it. The closing
            // brace then ends its life.
            QVERIFY(view.isComputing());
        }
        // First the worker has to finish, then the event loop delivers whatever it queued for the
        // view that is gone. There is nothing to compare: the test passes if neither step crashes.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TestMacForecastView)
#include "tst_MacForecastView.moc"
