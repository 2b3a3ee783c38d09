/*
 * Tests the insights page: the slices per category, the donut, the row list and the detail sheet.
 * A test builds an Insights, adds rows, calls open() and then settle(), and only then reads the
 * slices, because they are computed apart from the call that asks for them. Changes to the scope
 * or the store go through the fixture the view was built on, and need another settle() before the
 * slices are compared. The sheet is different: it is read straight after a bulk change, without
 * waiting.
 */
#include "LedgerViewTesting.h"

#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "sections/insights/MacCategoryDetailSheet.h"
#include "sections/insights/MacInsightsView.h"
#include "stores/CustomCategoryStore.h"
#include "widgets/DonutChart.h"
#include "widgets/MacEmptyState.h"
#include "widgets/OtherCurrencyNote.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QTableView>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

using C = TransactionCategory;

namespace {

struct Insights
{
    LedgerViewFixture fixture;
    // Declared after the fixture so that it is destroyed first; the store and scope it was built
    // on have to outlive it.
    std::unique_ptr<MacInsightsView> view;

    explicit Insights(bool seeded = true)
    {
        if (seeded)
            fixture.seed();
    }
    // Builds the view on demand instead of in the constructor, so that rows added earlier are part
    // of the first computation. The view is null until then, and settle() and slices() use it
    // unchecked.
    MacInsightsView &open()
    {
        view = std::make_unique<MacInsightsView>(*fixture.store, fixture.scope);
        return *view;
    }
    // Runs the event loop until the view reports no computation. Returns false if it is still
    // computing after 10 seconds, so a hang fails the QVERIFY around the call instead of blocking
    // the run.
    bool settle()
    {
        // Events come first: a change just made may start its computation from a queued event, and
        // isComputing() asked too early could be false with the old slices still in place.
        QCoreApplication::processEvents();
        QElapsedTimer waited;
        waited.start();
        while (view->isComputing() && waited.elapsed() < 10000)
            QTest::qWait(5);
        QCoreApplication::processEvents();
        return !view->isComputing();
    }
    // Flattens the slices to one string in the view's own order, for example "travel=40
    // groceries=25", so that one comparison covers categories, amounts and order. No slices give
    // an empty string.
    QString slices() const
    {
        QStringList parts;
        for (const MacInsightsView::Slice &slice : view->slices())
            parts << rawValue(slice.category) + u'=' + slice.amount.toString();
        return parts.join(u' ');
    }
    // Adds one row in March and returns its id. The amount must be text that Decimal can parse,
    // since the result is dereferenced unchecked, and "-25" is spending. Without an account the
    // row belongs to none.
    QUuid row(int day, const char *amount, const char *category, std::optional<QUuid> account = std::nullopt)
    {
        const auto made = fixture.addRow(LedgerViewFixture::day(3, day), *Decimal::parse(QString::fromLatin1(amount)),
                                         QStringLiteral("row %1 %2").arg(day).arg(QLatin1String(amount)), account,
                                         QString::fromLatin1(category));
        // The row came in through the fixture, so the store's caches are dropped before it is
        // asked again.
        fixture.store->invalidateCaches();
        return made->id();
    }
};

} // namespace

// Qt Test runs each private slot as a test, and each one here builds its own Insights, so none
// depends on rows, filters or highlights left by another.
class TestMacInsightsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void slicesOfTheScopesSpending()
    {
        Insights insights;
        MacInsightsView &view = insights.open();
        QVERIFY(insights.settle());
        // The custom and uncategorised lines, the salary and the zero line form no slice.
        QCOMPARE(insights.slices(), QStringLiteral("groceries=55 restaurants=12.5"));
        QVERIFY(!view.showsEmptyState());
        QCOMPARE(view.rowTexts().size(), 2);
        // The slices add up to 55 + 12.5 = 67.5, so the groceries row shows 55 / 67.5, about 81
        // percent. The share is taken of the sliced spending, not of every row in the ledger.
        QCOMPARE(view.rowTexts().at(0),
                 (QStringList{L10n::categoryName(u"groceries"), macPercent(55 / 67.5), MoneyText::euroFormatted(Decimal(55))}));
        QCOMPARE(view.donut()->sectorCount(), 2);
        QCOMPARE(view.donut()->centreCaption(), L10n::mac_spent());
        QCOMPARE(view.donut()->centreFigure(), MoneyText::euroFormatted(*Decimal::parse(u"67.5")));
        // The list beside the donut lists categories, and says so.
        auto *title = view.findChild<QLabel *>(QStringLiteral("breakdownTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), L10n::mac_insights_category_list());
        QVERIFY(title->text() != L10n::mac_nav_transactions());
    }

    // Three categories tie at 25 and come out as groceries, telecom, shopping. That is neither the
    // order they were added in nor alphabetical, so only the order of the categories themselves
    // can have settled the tie.
    void equalTotalsInCategoryOrder()
    {
        Insights insights(false);
        insights.row(2, "-25", "shopping");
        insights.row(3, "-25", "telecom");
        insights.row(4, "-40", "travel");
        insights.row(5, "-25", "groceries");
        insights.open();
        QVERIFY(insights.settle());
        QCOMPARE(insights.slices(), QStringLiteral("travel=40 groceries=25 telecom=25 shopping=25"));
    }

    // A negative amount alone does not make spending: the -300 to savings and the -200 of
    // transfers must not turn into slices, nor may the salary.
    void emptyWithoutSpending()
    {
        Insights insights(false);
        insights.row(2, "1500", "salary");
        insights.row(3, "-300", "savings");
        insights.row(4, "-200", "transfers");
        MacInsightsView &view = insights.open();
        QVERIFY(insights.settle());
        QVERIFY(view.showsEmptyState());
        QCOMPARE(view.emptyState()->symbol(), QStringLiteral("chart.pie"));
        QCOMPARE(view.emptyState()->title(), L10n::mac_insights_empty());
    }

    // Every filter the slices obey is part of what starts a new computation: the
    // account and the date range too.
    void recomputesAfterEveryScopeChange()
    {
        Insights insights(false);
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        insights.row(3, "-30", "groceries", first);
        insights.row(20, "-70", "car", second);
        MacInsightsView &view = insights.open();
        QVERIFY(insights.settle());
        QCOMPARE(insights.slices(), QStringLiteral("car=70 groceries=30"));
        MacScope &scope = insights.fixture.scope;

        scope.setAccountId(first);
        QVERIFY(insights.settle());
        QCOMPARE(insights.slices(), QStringLiteral("groceries=30"));
        scope.setAccountId(std::nullopt);
        QVERIFY(insights.settle());
        QCOMPARE(insights.slices(), QStringLiteral("car=70 groceries=30"));

        // A brushed range: the 15th to the 25th.
        scope.setStartDate(LedgerViewFixture::day(3, 15, 0));
        scope.setEndDate(LedgerViewFixture::day(3, 25, 0));
        QVERIFY(insights.settle());
        QCOMPARE(insights.slices(), QStringLiteral("car=70"));
        scope.clearFilters();
        // The limit applies to the size of the amount, not to its signed value: -70 is below 50 as
        // a number, yet only the 30 remains. Groceries of the 3rd being back also shows that
        // clearFilters() dropped the dates.
        scope.setMaxAmount(Decimal(50));
        QVERIFY(insights.settle());
        QCOMPARE(insights.slices(), QStringLiteral("groceries=30"));
        scope.setMaxAmount(std::nullopt);
        // The limit is lifted first, so only this filter can empty the page: both rows have a
        // category and neither passes it.
        scope.setUncategorizedOnly(true);
        QVERIFY(insights.settle());
        QVERIFY(view.showsEmptyState());
    }

    // Sectors are highlighted by index in the order of slices(): 0 is groceries, 1 is restaurants.
    // The centre then shows that sector instead of the total and the other one fades; clearing the
    // highlight must undo both.
    void pointingNamesTheSector()
    {
        Insights insights;
        MacInsightsView &view = insights.open();
        QVERIFY(insights.settle());
        view.donut()->setHighlighted(1);
        QCOMPARE(view.highlightedCategory(), std::optional(C::restaurants));
        QCOMPARE(view.donut()->centreCaption(), L10n::categoryName(u"restaurants"));
        QCOMPARE(view.donut()->centreFigure(), MoneyText::euroFormatted(*Decimal::parse(u"12.5")));
        // QColor rounds the alpha it stores, so the faded value is compared with a tolerance.
        QVERIFY(qAbs(view.donut()->drawnColour(0).alphaF() - DonutChart::fadedOpacity) < 0.01);
        QCOMPARE(view.donut()->drawnColour(1).alphaF(), 1.0);
        view.donut()->setHighlighted(std::nullopt);
        QCOMPARE(view.donut()->drawnColour(0).alphaF(), 1.0);
        QCOMPARE(view.donut()->centreCaption(), L10n::mac_spent());
    }

    // A click on the ring opens the sector the pointer highlights, and nothing without one.
    void clickOpensOnlyTheHighlightedSector()
    {
        Insights insights;
        MacInsightsView &view = insights.open();
        QVERIFY(insights.settle());
        QPieSeries *ring = view.donut()->pieSeries();
        // The chart's signals are emitted by name, without a real mouse. invokeMethod returns
        // false when no signal matches the name and arguments, which the QVERIFY catches. Nothing
        // is hovered yet, so this click must open no sheet.
        QVERIFY(QMetaObject::invokeMethod(ring, "clicked", Q_ARG(QPieSlice *, ring->slices().at(0))));
        QVERIFY(!view.detailSheet());
        QVERIFY(QMetaObject::invokeMethod(ring, "hovered", Q_ARG(QPieSlice *, ring->slices().at(1)), Q_ARG(bool, true)));
        QCOMPARE(view.highlightedCategory(), std::optional(C::restaurants));
        QVERIFY(QMetaObject::invokeMethod(ring, "clicked", Q_ARG(QPieSlice *, ring->slices().at(1))));
        QVERIFY(view.detailSheet());
        QCOMPARE(view.detailSheet()->category(), C::restaurants);
    }

    void rowOpensTheCategorysSheet()
    {
        Insights insights;
        MacInsightsView &view = insights.open();
        QVERIFY(insights.settle());
        // A date range narrows the lines; the header still names the scope's month.
        insights.fixture.scope.setStartDate(LedgerViewFixture::day(3, 3, 0));
        insights.fixture.scope.setEndDate(LedgerViewFixture::day(3, 31, 0));
        QVERIFY(insights.settle());
        // Restaurants 12.50 first, then groceries 5 (the 2nd is out of range).
        QCOMPARE(insights.slices(), QStringLiteral("restaurants=12.5 groceries=5"));
        // The narrower range turned the order round, so row 1 is groceries now. The cast is
        // unchecked and relies on the rows being buttons.
        static_cast<QAbstractButton *>(view.row(1))->click();
        MacCategoryDetailSheet *sheet = view.detailSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->category(), C::groceries);
        QCOMPARE(sheet->listedIds(), (QList<QUuid>{insights.fixture.ids.value(u"colruyt"_qs)}));
        QCOMPARE(sheet->monthText(), insights.fixture.scope.monthLabel());
        QCOMPARE(sheet->countText(), L10n::mac_category_detail_count(1));
    }

    // A groceries line in dollars beside the euro ones: no slice grows by it, the sheet
    // lists it in dollars and leaves it out of its total, and both say so.
    void aRowInAnotherCurrencyIsListedNotAdded()
    {
        Insights insights;
        const QUuid dollars = insights.fixture.add(
            {LedgerViewFixture::day(3, 9), "-30.00", "Whole Foods", "WHOLE FOODS NYC", QStringLiteral("groceries"), "USD"});
        MacInsightsView &view = insights.open();
        QVERIFY(insights.settle());
        QCOMPARE(insights.slices(), QStringLiteral("groceries=55 restaurants=12.5"));
        QCOMPARE(view.currencyNote()->text(), L10n::amounts_other_currency_not_counted(u"EUR"_qs));
        MacCategoryDetailSheet *sheet = view.openDetail(C::groceries);
        QVERIFY(sheet->listedIds().contains(dollars));
        QCOMPARE(sheet->total(), Decimal(55));
        QCOMPARE(sheet->totalText(), MoneyText::euroFormatted(Decimal(55)));
        QCOMPARE(sheet->currencyNoteText(), L10n::amounts_other_currency_not_counted(u"EUR"_qs));
        // The table's rows follow listedIds(), so the position in that list finds the line; column
        // 2 holds the amount. The earlier contains() check rules out -1.
        const int row = int(sheet->listedIds().indexOf(dollars));
        QCOMPARE(sheet->table()->model()->index(row, 2).data().toString(), QStringLiteral("US$\u00a0-30,00"));
    }

    // Custom categories form no slice, so moving both groceries lines into one removes the slice
    // instead of renaming it. The sheet is checked at once, the donut only after settle().
    void bulkMoveToACustomCategoryEmptiesTheSheet()
    {
        Insights insights;
        MacInsightsView &view = insights.open();
        QVERIFY(insights.settle());
        const StoreResult<CustomCategory> custom = insights.fixture.store->customCategoryStore().create(
            QStringLiteral("Markt"), QStringLiteral("cart"), QStringLiteral("#22AA66"), std::nullopt);
        QVERIFY(custom.ok());
        MacCategoryDetailSheet *sheet = view.openDetail(C::groceries);
        QCOMPARE(sheet->total(), Decimal(55));
        const QList<QUuid> listed = sheet->listedIds();
        sheet->selectIds({listed.begin(), listed.end()});
        QVERIFY(sheet->bulkButton()->isEnabled());
        QVERIFY(sheet->applyPick(AnyCategory::custom(custom.value()), std::nullopt));
        // Every line moved out: the sheet stays open with nothing left, and the donut follows.
        QVERIFY(sheet->isVisible());
        QVERIFY(sheet->listedIds().isEmpty());
        QCOMPARE(sheet->total(), Decimal(0));
        QCOMPARE(sheet->countText(), L10n::mac_category_detail_count(0));
        QVERIFY(!sheet->bulkButton()->isEnabled());
        QVERIFY(sheet->selectedLabel()->isHidden());
        QVERIFY(insights.settle());
        QCOMPARE(insights.slices(), QStringLiteral("restaurants=12.5"));
    }

    // Moves one of the two groceries lines. Category and subcategory must both be written and the
    // line marked as corrected by the user; the sheet then drops it, clears the selection and
    // keeps the other line.
    void subcategoryPickSetsBoth()
    {
        Insights insights;
        MacInsightsView &view = insights.open();
        QVERIFY(insights.settle());
        MacCategoryDetailSheet *sheet = view.openDetail(C::groceries);
        const QUuid id = insights.fixture.ids.value(u"Colruyt"_qs);
        sheet->selectIds({id});
        QCOMPARE(sheet->selectedLabel()->text(), L10n::mac_bulk_selected(1));
        const TransactionSubcategory sub = AnyCategory::builtIn(C::restaurants).subcategories().constFirst();
        QVERIFY(sheet->applyPick(AnyCategory::builtIn(C::restaurants), sub));
        std::optional<Transaction> stored;
        for (const Transaction &t : insights.fixture.store->transactions())
            if (t.id() == id)
                stored = t;
        QVERIFY(stored);
        QCOMPARE(stored->category(), std::optional(C::restaurants));
        QCOMPARE(stored->subcategory(), std::optional(sub));
        QVERIFY(stored->userCorrected());
        QVERIFY(sheet->selectedIds().isEmpty());
        QCOMPARE(sheet->listedIds().size(), 1);
    }

    // After a failed save the user must be able to try again: applyPick() returns false, the same
    // two lines stay listed and selected, and the alert carries the store's own error text.
    void refusedBulkMoveKeepsTheSelectionAndSaysSo()
    {
        Insights insights;
        MacInsightsView &view = insights.open();
        QVERIFY(insights.settle());
        MacCategoryDetailSheet *sheet = view.openDetail(C::groceries);
        const QList<QUuid> listed = sheet->listedIds();
        const QSet<QUuid> both(listed.begin(), listed.end());
        sheet->selectIds(both);
        QVERIFY(insights.fixture.refuse(QStringLiteral("TransactionEntity"), QStringLiteral("UPDATE")));
        QVERIFY(!sheet->applyPick(AnyCategory::builtIn(C::shopping), std::nullopt));
        QCOMPARE(sheet->selectedIds(), both);
        QCOMPARE(sheet->listedIds().size(), 2);
        auto *alert = sheet->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->informativeText(), insights.fixture.store->lastError()->localizedDescription());
    }
};

// The .moc include after this has to stay: a Q_OBJECT class declared in a .cpp file gets its
// meta-object from there, and Qt Test finds the test slots through it.
QTEST_MAIN(TestMacInsightsView)
#include "tst_MacInsightsView.moc"
