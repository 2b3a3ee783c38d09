#include "SectionTesting.h"

#include "analysis/SpendingForecastService.h"
#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "sections/MacForecastView.h"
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
        QCOMPARE(view.key().section(u'|', 1, 1), QStringLiteral("*"));
    }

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
        QList<sectiontesting::Row> rows = monthly(QStringLiteral("Netflix"), "-15.99", "subscriptions", QDate(2024, 11, 20), 4);
        rows += monthly(QStringLiteral("Werkgever"), "2500", "salary", QDate(2024, 11, 25), 4);
        rows += monthly(QStringLiteral("Basic-Fit"), "-40", "sports", QDate(2024, 10, 20), 4);
        for (int month = 0; month < 4; ++month) {
            for (int day : {3, 8})
                rows.append({QDateTime(QDate(2024, 12, day).addMonths(month), QTime(10, 0)), Decimal(-60), "Colruyt",
                             "groceries"});
        }
        addRows(fixture, rows);
        MacForecastView view(*fixture.store, fixture.scope);
        QVERIFY(settle(view));
        const SpendingForecast f =
            SpendingForecastService(3).forecast(fixture.store->transactions(), fixture.scope.referenceDate());
        QVERIFY(!f.expectedCharges.isEmpty());
        QVERIFY(!f.expectedIncome.isEmpty());
        QVERIFY(!f.possiblyMissedCharges.isEmpty());
        QVERIFY(!f.categoryForecasts.isEmpty());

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
        for (const CategoryForecast &entry : f.categoryForecasts)
            categories << L10n::categoryName(rawValue(entry.category)) + QStringLiteral(" · ") +
                              MoneyText::euroFormatted(entry.projectedAmount);
        QCOMPARE(view.categoryRows(), categories);
        QVERIFY(!view.emptyState());
        QCOMPARE(view.tile(0)->content().value, MoneyText::euroFormatted(f.projectedTotal));
        QCOMPARE(view.tile(1)->content().value, MoneyText::euroFormatted(f.actualSpentSoFar));
        QCOMPARE(view.tile(2)->content().value, MoneyText::euroFormatted(f.expectedRemainingRecurring));
        QCOMPARE(view.tile(3)->content().value, MoneyText::euroFormatted(f.expectedRemainingVariable));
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
        QVERIFY(view.isComputing());
        QCOMPARE(view.computed()->forecast.actualSpentSoFar, Decimal(20));
        QVERIFY(view.showsForecast());
        QVERIFY(settle(view));
        QCOMPARE(view.computed()->forecast.actualSpentSoFar, Decimal(25));
        fixture.scope.stepMonth(-1);
        QVERIFY(settle(view));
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
        addRows(fixture, sectiontesting::bulk(30000, QDate(2025, 3, 9)));
        addRows(fixture, {{QDateTime(QDate(2025, 3, 2), QTime(12, 0)), Decimal(-7), "Bakker", "groceries", account}});
        MacForecastView view(*fixture.store, fixture.scope);
        fixture.scope.setEntityId(small);
        QVERIFY(settle(view));
        QCOMPARE(view.key().section(u'|', 1, 1), small.toString(QUuid::WithoutBraces));
        QCOMPARE(view.computed()->forecast.actualSpentSoFar, Decimal(7));
    }

    void viewGoneWhileComputing()
    {
        LedgerViewFixture fixture;
        addRows(fixture, sectiontesting::bulk(20000, QDate(2025, 3, 9)));
        {
            MacForecastView view(*fixture.store, fixture.scope);
            QVERIFY(view.isComputing());
        }
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TestMacForecastView)
#include "tst_MacForecastView.moc"
