/*
 * Exercises MacWhatIfView on a small seeded ledger with the clock fixed, from loading its baseline
 * to showing the effect of adjustments. The view computes its baseline asynchronously, so a test
 * creates it, calls settle, and only then reads figures or moves controls. Sliders, subscription
 * switches and the deposit field feed one set of adjustments, from which the freed, invested and
 * outcome texts follow. Other tests reload or change the scope to check which state is kept, and
 * two call the static text helpers without a view.
 */
#include "LedgerViewTesting.h"

#include "core/Clock.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "sections/whatIf/MacWhatIfView.h"
#include "widgets/MacEmptyState.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

// Mid-March leaves December to February as three complete months behind the fixed date, which are
// the months seed fills with salary and groceries.
const QDateTime today(QDate(2025, 3, 15), QTime(12, 0));

// Spins the event loop until the computation ends, for at most ten seconds, then delivers events
// still queued so that the widgets are up to date. Needed after construction and after anything
// that starts a new load.
void settle(MacWhatIfView &view)
{
    QTRY_VERIFY_WITH_TIMEOUT(!view.isComputing(), 10000);
    QCoreApplication::processEvents();
}

// Salary, groceries of 300 a month and a weekly gym charge of 10.00.
void seed(LedgerViewFixture &fixture)
{
    // December belongs to the year before: 12 gives 2024, while 1 and 2 give 2025.
    for (int month : {12, 1, 2}) {
        const int year = month == 12 ? 2024 : 2025;
        fixture.add({QDateTime(QDate(year, month, 1), QTime(9, 0)), "2500", "Employer", "SALARY",
                     QStringLiteral("salary")});
        fixture.add({QDateTime(QDate(year, month, 5), QTime(9, 0)), "-300", "Colruyt", "COLRUYT",
                     QStringLiteral("groceries")});
    }
    // Eleven charges seven days apart, from 1 January to 12 March; the last is three days before
    // the fixed date, so the subscription is still running.
    for (QDate d(2025, 1, 1); d <= QDate(2025, 3, 12); d = d.addDays(7))
        fixture.add({QDateTime(d, QTime(7, 0)), "-10.00", "Basic-Fit", "BASIC FIT", QStringLiteral("subscriptions")});
}

// Dereferences the parse result unchecked, so pass only literals that are valid decimals.
Decimal amount(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

} // namespace

class TestMacWhatIfView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The empty state has to be checked before settle, since no event loop has run by then and the
    // first result cannot have been shown.
    void emptyUntilLoaded()
    {
        ScopedFixedClock clock(today);
        LedgerViewFixture fixture;
        MacWhatIfView view(*fixture.store, fixture.scope);
        QVERIFY(view.showsEmptyState());
        QCOMPARE(view.emptyState()->symbol(), QStringLiteral("arrow.triangle.branch"));
        QCOMPARE(view.emptyState()->title(), L10n::mac_what_if_empty());
        settle(view);
        // Even without any data the simulator is shown.
        QVERIFY(!view.showsEmptyState());
        QVERIFY(view.baseline());
        QVERIFY(view.ideas().isEmpty());
    }

    void weeklySubscriptionCostsPerMonth()
    {
        ScopedFixedClock clock(today);
        LedgerViewFixture fixture;
        seed(fixture);
        MacWhatIfView view(*fixture.store, fixture.scope);
        settle(view);
        const auto &lines = view.baseline()->subscriptions;
        QCOMPARE(lines.size(), 1);
        // A charge of 10.00 every 7 days over an average month of 30.4375 days is 43.482, hence
        // 43.48; counting 52 weeks a year would give 43.33.
        QCOMPARE(lines[0].monthlyCost.rounded(2), amount("43.48"));
        QVERIFY(view.subscriptionSwitch(lines[0].key)->isChecked());
    }

    void aCutAndACancellation()
    {
        ScopedFixedClock clock(today);
        LedgerViewFixture fixture;
        seed(fixture);
        MacWhatIfView view(*fixture.store, fixture.scope);
        settle(view);
        QVERIFY(view.sliderCategories().contains(TransactionCategory::groceries));
        QVERIFY(view.resetButton()->isHidden());
        QVERIFY(view.cutSavingText(TransactionCategory::groceries).isEmpty());
        // The slider's last step is a cut of 1.0, which frees the full 300 of monthly groceries.
        // The change signal runs directly, so the adjustments can be read at once.
        view.cutSlider(TransactionCategory::groceries)->setValue(MacWhatIfView::sliderSteps);
        QCOMPARE(view.adjustments().categoryCuts.value(TransactionCategory::groceries), 1.0);
        // The saving is written with the minus sign U+2212, not the ASCII hyphen.
        QCOMPARE(view.cutSavingText(TransactionCategory::groceries),
                 QString(QChar(0x2212)) + MoneyText::euroFormatted(Decimal(300)) + QStringLiteral("/m"));
        QCOMPARE(view.freedText(), MoneyText::euroFormatted(Decimal(300)));
        QVERIFY(view.investedText().isEmpty());
        QVERIFY(!view.resetButton()->isHidden());

        // Taken as a copy, so the key and cost stay usable here however the view handles its
        // baseline later.
        const WhatIfSimulator::SubscriptionLine line = view.baseline()->subscriptions.first();
        view.subscriptionSwitch(line.key)->setChecked(false);
        QVERIFY(view.adjustments().cancelledSubscriptionKeys.contains(line.key));
        // The two savings add up: 300 for groceries plus the subscription's unrounded monthly
        // cost, formatted only after the addition.
        QCOMPARE(view.freedText(), MoneyText::euroFormatted(Decimal(300) + line.monthlyCost));
        const WhatIfSimulator::Outcome outcome = *view.outcome();
        QCOMPARE(view.netWorthAfterText(), MoneyText::euroFormatted(outcome.netWorthAtHorizonAfter));
        QCOMPARE(view.fireAgeAfterText(), MacWhatIfView::fireAgeText(outcome.fireAfter, outcome.fireAgeAfter));

        // The accessible description gives the cut as a whole percentage, so a third reads 33%.
        view.cutSlider(TransactionCategory::groceries)->setValue(MacWhatIfView::sliderSteps / 3);
        QCOMPARE(view.cutSlider(TransactionCategory::groceries)->accessibleDescription(), QStringLiteral("33%"));

        // Resetting must clear the adjustments and also move each control back; otherwise the
        // slider, switch or field would show a change that no longer counts.
        view.resetAdjustments();
        QVERIFY(view.adjustments().isEmpty());
        QCOMPARE(view.cutSlider(TransactionCategory::groceries)->value(), 0);
        QVERIFY(view.subscriptionSwitch(line.key)->isChecked());
        QVERIFY(view.depositField()->text().isEmpty());
        QVERIFY(view.resetButton()->isHidden());
    }

    // Zero and unreadable text both leave a deposit of 0, which counts as no adjustment. A
    // negative amount is kept as typed and does count.
    void depositText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<bool>("empty");
        QTest::newRow("amount") << "100" << "100" << false;
        QTest::newRow("zero") << "0" << "0" << true;
        QTest::newRow("negative") << "-500" << "-500" << false;
        QTest::newRow("letters") << "abc" << "0" << true;
    }
    void depositText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, deposit);
        QFETCH(bool, empty);
        ScopedFixedClock clock(today);
        LedgerViewFixture fixture;
        seed(fixture);
        MacWhatIfView view(*fixture.store, fixture.scope);
        settle(view);
        // Keys arrive one at a time, so the view also handles partial input such as a lone "-";
        // only the final text is checked.
        QTest::keyClicks(view.depositField(), typed);
        QCOMPARE(view.adjustments().extraMonthlyDeposit, *Decimal::parse(deposit));
        QCOMPARE(view.adjustments().isEmpty(), empty);
        QCOMPARE(view.resetButton()->isHidden(), empty);
        if (!empty)
            QCOMPARE(view.investedText(), MoneyText::euroFormatted(*Decimal::parse(deposit)));
    }

    void adjustmentsSurviveAReload()
    {
        ScopedFixedClock clock(today);
        LedgerViewFixture fixture;
        seed(fixture);
        MacWhatIfView view(*fixture.store, fixture.scope);
        settle(view);
        view.setCut(TransactionCategory::groceries, 0.5);
        QTest::keyClicks(view.depositField(), QStringLiteral("50"));
        // Dropping the caches makes the view load again while adjustments are set; the next settle
        // waits for that second load.
        fixture.store->invalidateCaches();
        settle(view);
        QCOMPARE(view.loadsShown(), 2);
        QCOMPARE(view.adjustments().categoryCuts.value(TransactionCategory::groceries), 0.5);
        QCOMPARE(view.cutSlider(TransactionCategory::groceries)->value(), MacWhatIfView::sliderSteps / 2);
        QCOMPARE(view.depositField()->text(), QStringLiteral("50"));
        // Half of 300 is 150. The deposit of 50 is money invested, not freed, so it stays out of
        // this figure.
        QCOMPARE(view.freedText(), MoneyText::euroFormatted(Decimal(150)));
    }

    void supersededLoadIsDropped()
    {
        ScopedFixedClock clock(today);
        LedgerViewFixture fixture;
        seed(fixture);
        MacWhatIfView view(*fixture.store, fixture.scope);
        // Another entity before the first load is back: a new key, a second load.
        fixture.scope.setEntityId(QUuid::createUuid());
        settle(view);
        // Leaves time for a late result of the first load to arrive; the count must still be 1
        // afterwards.
        QTest::qWait(50);
        QCOMPARE(view.loadsShown(), 1);
        // The entity's own (empty) figures, not those of every entity.
        QVERIFY(view.baseline()->monthlySpending.isEmpty());
        QVERIFY(view.baseline()->subscriptions.isEmpty());
    }

    // A need of 24000 at 0.04 takes 600000: with 700000 it is already met and a check mark
    // replaces the age, with 1000 it is not. Then the age is shown, or the "never" text when there
    // is none.
    void fireAgeTexts()
    {
        FIREProjection independent{Decimal(24000), 0.04, Decimal(700000), 0.05, Decimal(0), 40, 50};
        QCOMPARE(MacWhatIfView::fireAgeText(independent, 40), QString(QChar(0x2713)));
        FIREProjection short_{Decimal(24000), 0.04, Decimal(1000), 0.05, Decimal(0), 40, 50};
        QCOMPARE(MacWhatIfView::fireAgeText(short_, std::nullopt), L10n::fire_years_never());
        QCOMPARE(MacWhatIfView::fireAgeText(short_, 57), QStringLiteral("57"));
    }

    // The line shows a monthly amount, so yearly figures are divided by 12. A plan wins over
    // detected savings: 6000 gives 500, and only without a plan does 2400 give 200. The raise
    // alters the plan's source text but not the amount, and goes unmentioned once the plan is
    // gone.
    void assumptionLineSources()
    {
        WhatIfSimulator::Baseline baseline;
        baseline.realReturn = 0.05;
        baseline.withdrawalRate = 0.04;
        baseline.annualSavings = Decimal(2400);
        baseline.plannedAnnualContribution = Decimal(6000);
        QCOMPARE(MacWhatIfView::assumptionLine(baseline),
                 L10n::fire_assumption_line(MoneyText::euroFormatted(Decimal(500)), L10n::fire_source_plan(),
                                            macPercent(0.05), macPercent(0.04)));
        baseline.contributionRaise = 0.03;
        QCOMPARE(MacWhatIfView::assumptionLine(baseline),
                 L10n::fire_assumption_line(MoneyText::euroFormatted(Decimal(500)),
                                            L10n::fire_source_plan_raise(macPercent(0.03)), macPercent(0.05),
                                            macPercent(0.04)));
        baseline.plannedAnnualContribution.reset();
        QCOMPARE(MacWhatIfView::assumptionLine(baseline),
                 L10n::fire_assumption_line(MoneyText::euroFormatted(Decimal(200)), L10n::fire_source_detected(),
                                            macPercent(0.05), macPercent(0.04)));
    }

    void tryClampsTheCut()
    {
        ScopedFixedClock clock(today);
        LedgerViewFixture fixture;
        seed(fixture);
        MacWhatIfView view(*fixture.store, fixture.scope);
        settle(view);
        WhatIfScenario idea;
        idea.category = TransactionCategory::groceries;
        // 450 of 300 would be a cut of 1.5, so it is limited to 1.0 and the slider stops at its
        // last step.
        idea.monthlySavings = Decimal(450);
        view.tryScenario(idea, Decimal(300));
        QCOMPARE(view.adjustments().categoryCuts.value(TransactionCategory::groceries), 1.0);
        QCOMPARE(view.cutSlider(TransactionCategory::groceries)->value(), MacWhatIfView::sliderSteps);
        idea.monthlySavings = Decimal(75);
        view.tryScenario(idea, Decimal(300));
        // 75 of 300 is 0.25. The second try replaces the earlier cut instead of adding to it.
        QCOMPARE(view.adjustments().categoryCuts.value(TransactionCategory::groceries), 0.25);
    }
};

QTEST_MAIN(TestMacWhatIfView)
#include "tst_MacWhatIfView.moc"
