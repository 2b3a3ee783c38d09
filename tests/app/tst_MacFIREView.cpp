/*
 * Builds the FIRE view over a fixture ledger and compares its fields, tiles and texts with figures
 * worked out by hand. Rows, items and stored settings go in before the view is made; it may still
 * be computing when its constructor returns, so settle() comes before computed results are read.
 * Settings pass through separate FIRESettingsStore objects over the fixture's one settings store:
 * a test writes through one before the view exists, or reads through another to see what the view
 * stored. The step and age functions are checked without a view.
 */
#include "LedgerViewTesting.h"

#include "core/SettingsStore.h"
#include "localization/FileFailureText.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/NetWorthItemEntity.h"
#include "planning/FIRESettingsStore.h"
#include "sections/fire/MacFIREView.h"
#include "widgets/MacEmptyState.h"
#include "widgets/MacStatCard.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

namespace {

// Waits up to ten seconds for the computation, then runs the event loop once more so that updates
// still queued reach the widgets. Call it after building the view and again after a change that
// makes it compute. On a timeout the macro returns from this helper alone, and the calling test
// goes on.
void settle(MacFIREView &view)
{
    QTRY_VERIFY_WITH_TIMEOUT(!view.isComputing(), 10000);
    QCoreApplication::processEvents();
}

// Income 1,500 a month and spending 700, 600, 700 in the three months before March
// 2025: 10,000 a year saved (up to the division by three).
void seedSavings(LedgerViewFixture &fixture)
{
    // December belongs to the year before, hence the year chosen below. Over the three months
    // 4,500 comes in and 2,000 goes out: 2,500 saved, or 833.33 a month.
    for (int month : {12, 1, 2}) {
        const int year = month == 12 ? 2024 : 2025;
        const QDateTime day(QDate(year, month, 10), QTime(12, 0));
        fixture.add({day, "1500", "Employer", "SALARY", QStringLiteral("salary")});
        fixture.add({day.addDays(2), month == 1 ? "-600" : "-700", "Colruyt", "COLRUYT", QStringLiteral("groceries")});
    }
}

// The amount must be readable as a decimal, since the parse result is dereferenced unchecked. The
// item is saved but the store's caches are not dropped, so add items before the view is built.
void addItem(LedgerViewFixture &fixture, NetWorthCategory category, const char *amount)
{
    auto item = std::make_shared<NetWorthItemEntity>(QStringLiteral("Item"), category,
                                                     *Decimal::parse(QString::fromLatin1(amount)), std::nullopt);
    fixture.context().insert(item);
    QVERIFY(fixture.context().save().ok());
}

} // namespace

class TestMacFIREView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sliderStepsAreExact_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("growth");
        // The expected values are written out, not computed: adding up steps of 0.005 in binary
        // could end a bit away from the literal. Both arrays have nine entries, so withdrawalSteps
        // may not exceed 8 without longer tables.
        const double rates[] = {0.02, 0.025, 0.03, 0.035, 0.04, 0.045, 0.05, 0.055, 0.06};
        const double returns[] = {0.01, 0.015, 0.02, 0.025, 0.03, 0.035, 0.04, 0.045, 0.05};
        for (int i = 0; i <= MacFIREView::withdrawalSteps; ++i)
            QTest::addRow("step %d", i) << i << rates[i] << returns[i];
    }
    void sliderStepsAreExact()
    {
        QFETCH(int, step);
        QFETCH(double, rate);
        QFETCH(double, growth);
        // Compared with == on purpose, as QCOMPARE allows doubles a small difference and would
        // hide a rate that is not exact.
        QVERIFY(MacFIREView::withdrawalRateAt(step) == rate);
        QVERIFY(MacFIREView::realReturnAt(step) == growth);
        // The way back matters as much: a stored rate has to put the slider on the step it came
        // from.
        QCOMPARE(MacFIREView::withdrawalStepOf(rate), step);
        QCOMPARE(MacFIREView::realReturnStepOf(growth), step);
        // The table ends at 0.05, but the return slider goes on to 0.10, so its last step is
        // checked by itself.
        QVERIFY(MacFIREView::realReturnAt(MacFIREView::returnSteps) == 0.10);
    }

    void sliderMoveStoresTheStep()
    {
        LedgerViewFixture fixture;
        MacFIREView view(*fixture.store, fixture.scope);
        // Step 4 is the 0.04 of the table above, the rate that holds when nothing is stored.
        QCOMPARE(view.withdrawalSlider()->value(), 4);
        view.withdrawalSlider()->setValue(5);
        QVERIFY(view.settings().withdrawalRate() == 0.045);
        // A second store over the same settings shows that the move was written there and not just
        // kept in the view.
        FIRESettingsStore reread(fixture.settings(), QString());
        QVERIFY(reread.withdrawalRate() == 0.045);
    }

    void wholeYearsToleratesNoise_data()
    {
        QTest::addColumn<double>("years");
        QTest::addColumn<int>("age");
        // Part of a year counts as a whole one, so 9.2 years from 40 gives 50. The tolerance lies
        // between the first and the last row: 0.0000001 is dropped as noise, while 0.01 still adds
        // a year.
        QTest::newRow("noise above nine") << 9.0000001 << 49;
        QTest::newRow("nine") << 9.0 << 49;
        QTest::newRow("nine point two") << 9.2 << 50;
        QTest::newRow("twelve point three") << 12.3 << 53;
        QTest::newRow("zero") << 0.0 << 40;
        QTest::newRow("a little") << 0.01 << 41;
    }
    void wholeYearsToleratesNoise()
    {
        QFETCH(double, years);
        QFETCH(int, age);
        QCOMPARE(FIREProjection::ageAfter(40, years), std::optional<int>(age));
    }

    void notReadyWithoutSpending()
    {
        LedgerViewFixture fixture;
        MacFIREView view(*fixture.store, fixture.scope);
        settle(view);
        QVERIFY(!view.showsReady());
        // The view is never shown here, so isVisible() would be false whatever its state;
        // isVisibleTo() asks whether the widget would appear along with the view.
        QVERIFY(view.emptyState()->isVisibleTo(&view));
        QCOMPARE(view.emptyState()->symbol(), QStringLiteral("flame"));
        QCOMPARE(view.emptyState()->title(), L10n::mac_fire_not_ready());
        // The invested amount reads as zero euros even when there is nothing to project.
        QCOMPARE(view.investedText(), MoneyText::euroFormatted(Decimal(0)));
    }

    void fiNumberThroughTheWindowText()
    {
        LedgerViewFixture fixture;
        {
            FIRESettingsStore stored(fixture.settings(), QString());
            QVERIFY(stored.setAnnualExpensesOverride(Decimal(24000)));
        }
        MacFIREView view(*fixture.store, fixture.scope);
        settle(view);
        QVERIFY(view.showsReady());
        // 24,000 a year at the default rate of 0.04 gives 24,000 / 0.04 = 600,000. With nothing
        // invested, the next tile shows the same amount.
        QCOMPARE(view.tile(0)->content().value, MoneyText::euroFormatted(Decimal(600000)));
        QCOMPARE(view.tile(0)->content().comparison, L10n::fire_explainer());
        QCOMPARE(view.tile(1)->content().value, MoneyText::euroFormatted(Decimal(600000)));
        // No income and no plan means nothing is added to a net worth of zero, so the target is
        // never reached.
        QCOMPARE(view.tile(2)->content().value, L10n::fire_years_never());
        QCOMPARE(view.progressText(), L10n::fire_progress(0));
        QVERIFY(view.warningText().isEmpty());
    }

    void overrideReplacesTheItems()
    {
        LedgerViewFixture fixture;
        addItem(fixture, NetWorthCategory::investments, "40000");
        {
            FIRESettingsStore stored(fixture.settings(), QString());
            QVERIFY(stored.setAnnualExpensesOverride(Decimal(24000)));
        }
        MacFIREView view(*fixture.store, fixture.scope);
        settle(view);
        QCOMPARE(view.investedText(), MoneyText::euroFormatted(Decimal(40000)));
        // Set through the view's own settings while it is alive, so the view has to notice and
        // compute again. The result is 250,000 and not 290,000: the override takes the place of
        // the items and is not added to them.
        QVERIFY(view.settings().setNetWorthOverride(Decimal(250000)));
        settle(view);
        QCOMPARE(view.investedText(), MoneyText::euroFormatted(Decimal(250000)));
        QCOMPARE(view.displayedProjection().currentNetWorth, Decimal(250000));
    }

    void detectedSavingIsThePlaceholder()
    {
        LedgerViewFixture fixture;
        seedSavings(fixture);
        MacFIREView view(*fixture.store, fixture.scope);
        settle(view);
        QVERIFY(view.showsReady());
        // The placeholder reads as the euro texts beside it.
        QCOMPARE(view.planField()->placeholderText(), QStringLiteral("833,33"));
        // 83,333 / 100 builds 833.33 exactly, the monthly saving of seedSavings() rounded to
        // cents.
        QCOMPARE(view.planDetectedText(), L10n::fire_plan_detected(MoneyText::euroFormatted(Decimal(83333) / Decimal(100))));
        // A detected saving is not a plan, so the label names no amount; typing one changes it in
        // the next test.
        QCOMPARE(view.planResultLabel(), L10n::fire_plan_with());
    }

    void typingAPlanSetsIt()
    {
        LedgerViewFixture fixture;
        seedSavings(fixture);
        MacFIREView view(*fixture.store, fixture.scope);
        settle(view);
        // Real key presses go through the field's own edit handling. There is no settle()
        // afterwards: the plan and the texts below have to follow at once.
        QTest::keyClicks(view.planField(), QStringLiteral("250"));
        QCOMPARE(view.settings().plannedMonthlyContribution(), std::optional<Decimal>(Decimal(250)));
        // 250 a month is 3,000 a year, in place of the detected 10,000.
        QCOMPARE(view.effectiveAnnualContribution(), Decimal(3000));
        QCOMPARE(view.planResultLabel(), L10n::fire_plan_with_amount(MoneyText::euroFormatted(Decimal(250))));
        QVERIFY(view.assumptionLine().contains(MoneyText::euroFormatted(Decimal(250))));
        QVERIFY(view.assumptionLine().contains(L10n::fire_source_plan()));
        // The box counts whole percents while the setting holds a fraction, so 5 is stored as
        // 0.05.
        view.raiseBox()->setValue(5);
        QVERIFY(view.settings().contributionAnnualRaise() == 0.05);
        QVERIFY(view.raiseBox()->text().endsWith(QStringLiteral(": 5%")));
        QVERIFY(view.assumptionLine().contains(L10n::fire_source_plan_raise(macPercent(0.05))));
        // Unreadable text removes the plan and is marked, the text stays.
        view.planField()->selectAll();
        // The selection makes the first key replace 250; without it the letters would be added to
        // the number.
        QTest::keyClicks(view.planField(), QStringLiteral("abc"));
        QCOMPARE(view.settings().plannedMonthlyContribution(), std::nullopt);
        QCOMPARE(view.planField()->text(), QStringLiteral("abc"));
        QVERIFY(!view.planField()->styleSheet().isEmpty());
    }

    // The labels inside the boxes take the reader's spacing: "Hausse annuelle : 5 %",
    // "Âge actuel : 35", with no-break spaces.
    void boxesReadInTheReadersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("raise");
        QTest::addColumn<QString>("age");
        // The no-break space is built from its code, since in a literal it would look like an
        // ordinary one.
        const QString nb(QChar(0x00A0));
        QTest::newRow("en") << "en" << "Yearly raise: 5%" << "Current age: 35";
        QTest::newRow("fr") << "fr" << u"Hausse annuelle"_qs + nb + u": 5"_qs + nb + u"%"_qs
                            << QString::fromUtf8("Âge actuel") + nb + u": 35"_qs;
        QTest::newRow("nl") << "nl" << "Jaarlijkse verhoging: 5%" << "Huidige leeftijd: 35";
    }
    void boxesReadInTheReadersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, raise);
        QFETCH(QString, age);
        // The language has to be set before the view is built, as its labels are made from then
        // on.
        QLocale::setDefault(QLocale(language));
        // The guard also runs when a failed check returns early, so the language of one row does
        // not leak into the next row or test.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
        LedgerViewFixture fixture;
        seedSavings(fixture);
        MacFIREView view(*fixture.store, fixture.scope);
        settle(view);
        view.raiseBox()->setValue(5);
        view.currentAgeBox()->setValue(35);
        QCOMPARE(view.raiseBox()->text(), raise);
        QCOMPARE(view.currentAgeBox()->text(), age);
    }

    void loadingDoesNotRewriteThePlan()
    {
        LedgerViewFixture fixture;
        seedSavings(fixture);
        // One digit more than the field shows, so the stored plan and the text 833,34 differ. If
        // filling the field counted as typing, the plan would turn into 833.34.
        const Decimal plan = *Decimal::parse(QStringLiteral("833.335"));
        {
            FIRESettingsStore stored(fixture.settings(), QString());
            QVERIFY(stored.setPlannedMonthlyContribution(plan));
        }
        MacFIREView view(*fixture.store, fixture.scope);
        settle(view);
        QCOMPARE(view.planField()->text(), QStringLiteral("833,34"));
        fixture.store->invalidateCaches();  // a new refresh token: the settings are made afresh
        settle(view);
        QCOMPARE(view.planField()->text(), QStringLiteral("833,34"));
        // Both places are compared with the full 833.335: the settings the view made afresh, and
        // what is stored beneath them.
        QCOMPARE(view.settings().plannedMonthlyContribution(), std::optional<Decimal>(plan));
        FIRESettingsStore reread(fixture.settings(), QString());
        QCOMPARE(reread.plannedMonthlyContribution(), std::optional<Decimal>(plan));
    }

    void warningNamesTargetAndFIAge()
    {
        LedgerViewFixture fixture;
        {
            FIRESettingsStore stored(fixture.settings(), QString());
            QVERIFY(stored.setAnnualExpensesOverride(Decimal(24000)));
            QVERIFY(stored.setCurrentAge(40));
            QVERIFY(stored.setTargetRetirementAge(50));
            // 2,000 a month puts in 240,000 over ten years, far below the 600,000 that expenses of
            // 24,000 call for, so retiring at 50 is out of reach.
            QVERIFY(stored.setPlannedMonthlyContribution(Decimal(2000)));
        }
        MacFIREView view(*fixture.store, fixture.scope);
        settle(view);
        const std::optional<double> years = view.yearsUnderPlan();
        QVERIFY(years && *years > 10);
        // The expected age uses the same rounding up as the view, so the warning, the result and
        // the years tile must agree on one whole number.
        const int fiAge = *FIREProjection::ageAfter(40, *years);
        QCOMPARE(view.warningText(), L10n::fire_misses_target(50, fiAge));
        QCOMPARE(view.planResultValue(), QString::number(fiAge));
        QCOMPARE(view.tile(2)->content().value, L10n::fire_years_value(fiAge - 40));
        const std::optional<Decimal> required = view.displayedProjection().requiredMonthlyContribution(0);
        QVERIFY(required && required->signum() > 0);
        QCOMPARE(view.requirementText(), L10n::fire_plan_required(50, MoneyText::euroFormatted(*required)));
        QCOMPARE(view.requirementSymbol(), QStringLiteral("target"));
        // A later target takes the warning away.
        view.targetAgeBox()->setValue(fiAge);
        // The target now equals the age reached, which counts as on time: the warning needs a
        // target before that age. It disappears without a settle().
        QVERIFY(view.warningText().isEmpty());
    }

    void aFailedWriteIsShown()
    {
        LedgerViewFixture fixture;
        MacFIREView view(*fixture.store, fixture.scope);
        view.show();
        // A folder where the settings file should be: the next write fails.
        const QString path = fixture.settings().filePath();
        // The file must go first, because a folder cannot be made where a file of that name
        // exists.
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path));
        const int age = view.settings().currentAge();
        // Kept as the raw value, which may be an invalid variant when no age was ever stored; the
        // last comparison covers that case too.
        const QVariant storedAge = fixture.settings().value(view.settings().keys().currentAge);
        view.currentAgeBox()->setValue(age + 6);
        // The alert need not exist yet when setValue() returns, so the check runs the event loop
        // until it appears.
        QTRY_VERIFY(view.window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert")) != nullptr);
        // The alert says why: the system's reason.
        const QString why = view.window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert"))->informativeText();
        QVERIFY(!why.isEmpty());
        QCOMPARE(std::optional(why), failureText(fixture.settings()));
        // Nothing was changed: the stepper shows the age that holds.
        QTRY_COMPARE(view.currentAgeBox()->value(), age);
        // The box and the setting are checked apart: one could go back while the other kept the
        // refused age.
        QCOMPARE(view.settings().currentAge(), age);
        // With the file back, another setting's write does not take the refused age along.
        QDir(path).removeRecursively();
        // Adding one makes sure the value changes and a write takes place.
        view.targetAgeBox()->setValue(view.targetAgeBox()->value() + 1);
        // A new SettingsStore reads the file itself, so a refused age still waiting in memory and
        // written along with the target would show up here.
        SettingsStore reread(path);
        QCOMPARE(reread.value(view.settings().keys().currentAge), storedAge);
        QVERIFY(reread.contains(view.settings().keys().targetAge));
    }
};

QTEST_MAIN(TestMacFIREView)
#include "tst_MacFIREView.moc"
