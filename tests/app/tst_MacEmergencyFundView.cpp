#include "LedgerViewTesting.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/DecimalInput.h"
#include "data/ScreenshotDemo.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/FinancialEntity.h"
#include "planning/IncomeDetectionService.h"
#include "data/BackupService.h"
#include "sections/emergencyFund/MacEmergencyFundView.h"
#include "sections/goals/MacGoalCard.h"
#include "sections/goals/MacGoalsView.h"
#include "sheets/MacGoalEditor.h"
#include "stores/FinancialEntityStore.h"
#include "stores/SavingsGoalEdits.h"
#include "widgets/MacEmptyState.h"
#include "widgets/MacStatCard.h"
#include "widgets/OtherCurrencyNote.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

SavingsGoal fund(const char *target, const char *current, std::optional<int> months)
{
    const QDateTime now = Clock::now();
    return SavingsGoal(QUuid::createUuid(), QStringLiteral("Buffer"), *Decimal::parse(QString::fromLatin1(target)),
                       *Decimal::parse(QString::fromLatin1(current)), QStringLiteral("EUR"), std::nullopt, false, false,
                       now, now, std::nullopt, QStringLiteral("shield"), QStringLiteral("#4078D9"), std::nullopt, true,
                       months);
}

// A new entity of the kind, chosen in the scope; null when it was not stored.
QUuid chosenEntity(LedgerViewFixture &fixture, EntityKind kind)
{
    auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Ons"), kind,
                                                    QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                    QStringLiteral("blue"), 0);
    if (!fixture.store->financialEntityStore().create(entity).ok())
        return {};
    fixture.scope.setEntityId(entity->id());
    return entity->id();
}

// The income the store's counted rows of the scope's entity give, as the section detects it.
Decimal storeIncome(LedgerViewFixture &fixture)
{
    return IncomeDetectionService::monthlyIncome(fixture.store->countedTransactions(fixture.scope.entityId()),
                                                 Clock::now(), CalendarDates::current());
}

// Every pass delivered; false when one did not land in time.
bool settled(const MacEmergencyFundView &view)
{
    QElapsedTimer waited;
    waited.start();
    while (view.isComputing() && waited.elapsed() < 10000)
        QTest::qWait(5);
    QCoreApplication::processEvents();
    return !view.isComputing();
}

} // namespace

class TestMacEmergencyFundView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void figures_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("months");  // 0: none
        QTest::addColumn<QString>("target");
        QTest::addColumn<double>("monthsSaved");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("mismatch");
        QTest::addColumn<QString>("incomeTarget");
        // The stored target is the target; the months of income are offered beside it.
        QTest::newRow("six months") << "12000" << "9000" << 6 << "12000" << 4.5 << "3000" << 0.75 << false << "12000";
        QTest::newRow("within one per cent")
            << "12100" << "9000" << 6 << "12100" << 4.5 << "3100" << 9000.0 / 12100 << false << "12000";
        QTest::newRow("beyond one per cent")
            << "12200" << "9000" << 6 << "12200" << 4.5 << "3200" << 9000.0 / 12200 << true << "12000";
        QTest::newRow("complete") << "12000" << "13000" << 6 << "12000" << 6.5 << "0" << 1.0 << false << "12000";
        // Without months of income to count, the amount given is the target.
        QTest::newRow("no target months") << "5000" << "1000" << 0 << "5000" << 0.5 << "4000" << 0.2 << false << "5000";
    }
    void figures()
    {
        QFETCH(QString, stored);
        QFETCH(QString, saved);
        QFETCH(int, months);
        QFETCH(QString, target);
        QFETCH(double, monthsSaved);
        QFETCH(QString, remaining);
        QFETCH(double, fraction);
        QFETCH(bool, mismatch);
        QFETCH(QString, incomeTarget);
        const SavingsGoal goal = fund(stored.toLatin1().constData(), saved.toLatin1().constData(),
                                      months ? std::optional<int>(months) : std::nullopt);
        const auto f = MacEmergencyFundView::figures(goal, Decimal(2000));
        QCOMPARE(f.target, *Decimal::parse(target));
        QCOMPARE(f.monthsSaved, monthsSaved);
        QCOMPARE(f.remaining, *Decimal::parse(remaining));
        QCOMPARE(f.fraction, fraction);
        QCOMPARE(f.mismatch, mismatch);
        QCOMPARE(f.shownMonths, months ? months : 6);
        QCOMPARE(f.incomeTarget, *Decimal::parse(incomeTarget));
    }

    // A fund set at six months of 2000 keeps its one target when the income moves to
    // 2500: the section, Goals, the editor and the backup show 12000, and the section
    // offers the 15000 the new income gives, which the editor then starts from once stored.
    void oneTargetWhenTheIncomeMoves()
    {
        LedgerViewFixture fixture;
        MacEmergencyFundView view(*fixture.store, fixture.scope);
        QVERIFY(view.income().setCustomMonthlyIncome(Decimal(2000)));
        auto restore = qScopeGuard([&] { (void)view.income().setCustomMonthlyIncome(std::nullopt); });
        MacGoalEditor *start = view.startFund();
        QVERIFY(start);
        QVERIFY(start->save());
        QVERIFY(view.goal());
        QCOMPARE(view.goal()->targetAmount, Decimal(12000));

        QVERIFY(view.income().setCustomMonthlyIncome(Decimal(2500)));
        const QString twelve = MoneyText::euroFormatted(Decimal(12000));
        QCOMPARE(view.tile(0)->content().comparison, L10n::mac_emergency_of_target(twelve));
        QCOMPARE(view.tile(2)->content().value, MoneyText::euroFormatted(Decimal(12000)));
        QVERIFY(view.showsMismatch());
        QVERIFY(view.formulaText().contains(MoneyText::euroFormatted(Decimal(15000))));
        // Goals: the card reads the stored goal.
        MacGoalsView goals(*fixture.store, fixture.scope);
        QCOMPARE(goals.cards().size(), 1);
        QVERIFY2(goals.cards().constFirst()->accessibleName().contains(twelve),
                 qPrintable(goals.cards().constFirst()->accessibleName()));
        // The editor opens on the amount stored.
        MacGoalEditor *editor = view.editFund();
        QVERIFY(editor);
        QCOMPARE(editor->target(), std::optional<Decimal>(Decimal(12000)));
        QVERIFY(editor->targetField()->isVisibleTo(editor));
        editor->reject();
        // The backup.
        BackupService backup(fixture.context(), fixture.settings());
        const auto document = backup.makeDocument(Clock::now());
        QVERIFY(document);
        QCOMPARE(document.value().savingsGoals.size(), 1);
        QCOMPARE(document.value().savingsGoals.constFirst().targetAmount, Decimal(12000));

        // Brought in line, every place shows the new figure, and the editor counts months again.
        QVERIFY(view.syncTarget());
        QCOMPARE(view.tile(0)->content().comparison, L10n::mac_emergency_of_target(MoneyText::euroFormatted(Decimal(15000))));
        MacGoalEditor *again = view.editFund();
        QVERIFY(again->countsMonths());
        QCOMPARE(again->target(), std::optional<Decimal>(Decimal(15000)));
    }

    // The empty state speaks of the months of income the editor asks for.
    void emptyStateSpeaksOfTheEditorsMonths_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en_GB";
        QTest::newRow("Dutch") << "nl_BE";
        QTest::newRow("French") << "fr_BE";
    }
    void emptyStateSpeaksOfTheEditorsMonths()
    {
        QFETCH(QString, language);
        QLocale::setDefault(QLocale(language));
        const QString hint = L10n::mac_emergency_empty_hint();
        const QString months = L10n::mac_goal_fund_months();
        QLocale::setDefault(QLocale::system());
        QVERIFY2(hint.contains(months, Qt::CaseInsensitive), qPrintable(hint + QStringLiteral(" / ") + months));
    }

    // After a change of the store the income is worked out again away from the window: the
    // figures shown stay until it lands, then follow the rows the store counts (a row in
    // another currency is left out, and said so).
    void detectedIncomeFollowsTheStore()
    {
        const ScopedFixedClock clock(QDateTime(QDate(2025, 4, 10), QTime(12, 0)));
        LedgerViewFixture fixture;
        fixture.seed();
        QVERIFY(fixture.store->createSavingsGoal(fund("12000", "3000", 6), std::nullopt));
        MacEmergencyFundView view(*fixture.store, fixture.scope);
        QVERIFY(settled(view));
        QCOMPARE(view.income().detectedMonthlyIncome(), Decimal(1500));
        QCOMPARE(view.income().detectedMonthlyIncome(), storeIncome(fixture));

        fixture.add({LedgerViewFixture::day(2, 20), "600", "Client", "INVOICE 3", QStringLiteral("revenue")});
        fixture.add({LedgerViewFixture::day(2, 21), "4000", "US Client", "INVOICE 4", QStringLiteral("revenue"), "USD"});
        QCOMPARE(view.income().detectedMonthlyIncome(), Decimal(1500));
        QVERIFY(settled(view));
        QCOMPARE(view.income().detectedMonthlyIncome(), Decimal(1050));
        QCOMPARE(view.income().detectedMonthlyIncome(), storeIncome(fixture));
        QVERIFY(view.formulaText().contains(MoneyText::euroFormatted(Decimal(1050))));
        QVERIFY(!view.currencyNote()->isHidden());
        QCOMPARE(view.currencyNote()->text(), L10n::amounts_other_currency_not_counted(u"EUR"_qs));
    }

    // Another entity's income shows at once; a pass still under way for the entity before
    // never lands over it.
    void anotherEntitysIncomeShowsAtOnce()
    {
        const ScopedFixedClock clock(QDateTime(QDate(2025, 4, 10), QTime(12, 0)));
        LedgerViewFixture fixture;
        fixture.seed();
        MacEmergencyFundView view(*fixture.store, fixture.scope);
        QVERIFY(settled(view));
        QCOMPARE(view.income().detectedMonthlyIncome(), Decimal(1500));
        fixture.add({LedgerViewFixture::day(2, 20), "600", "Client", "INVOICE 3", QStringLiteral("revenue")});
        const QUuid entity = chosenEntity(fixture, EntityKind::company);
        QVERIFY(!entity.isNull());
        QCOMPARE(view.income().detectedMonthlyIncome(), storeIncome(fixture));
        QVERIFY(storeIncome(fixture) != Decimal(1050));
        QVERIFY(settled(view));
        QCOMPARE(view.income().detectedMonthlyIncome(), storeIncome(fixture));
    }

    // Switching back and forth over one ledger, each entity's own income shows at once: the
    // income rows kept from the switch before never carry another entity's, nor those of the
    // ledger before a change.
    void eachEntitysOwnIncomeAtEverySwitch()
    {
        const ScopedFixedClock clock(QDateTime(QDate(2025, 4, 10), QTime(12, 0)));
        LedgerViewFixture fixture;
        const QUuid home = fixture.addEntity(QStringLiteral("Home"), true);
        const QUuid firm = fixture.addEntity(QStringLiteral("Firm"));
        const QUuid homeAccount = fixture.addAccount(QStringLiteral("Current"), home);
        const QUuid firmAccount = fixture.addAccount(QStringLiteral("Business"), firm);
        fixture.store->refreshAfterEntityChange();
        fixture.add({LedgerViewFixture::day(3, 12), "1500", "Employer", "SALARY MARCH", QStringLiteral("salary"), "EUR",
                     homeAccount});
        fixture.add({LedgerViewFixture::day(3, 14), "900", "Client", "INVOICE 1", QStringLiteral("revenue"), "EUR",
                     firmAccount});
        fixture.scope.setEntityId(home);
        MacEmergencyFundView view(*fixture.store, fixture.scope);
        QVERIFY(settled(view));
        QCOMPARE(view.income().detectedMonthlyIncome(), Decimal(1500));
        for (int round = 0; round < 2; ++round) {
            fixture.scope.setEntityId(firm);
            QCOMPARE(view.income().detectedMonthlyIncome(), Decimal(900));
            fixture.scope.setEntityId(home);
            QCOMPARE(view.income().detectedMonthlyIncome(), Decimal(1500));
        }
        // A second view over the same ledger, for the other entity.
        fixture.scope.setEntityId(firm);
        MacEmergencyFundView second(*fixture.store, fixture.scope);
        QCOMPARE(second.income().detectedMonthlyIncome(), Decimal(900));

        fixture.add({LedgerViewFixture::day(3, 28), "300", "Client", "INVOICE 2", QStringLiteral("revenue"), "EUR",
                     firmAccount});
        fixture.scope.setEntityId(home);
        QCOMPARE(view.income().detectedMonthlyIncome(), Decimal(1500));
        fixture.scope.setEntityId(firm);
        QCOMPARE(view.income().detectedMonthlyIncome(), Decimal(1200));
        QCOMPARE(view.income().detectedMonthlyIncome(), storeIncome(fixture));
        QVERIFY(settled(view));
        QVERIFY(settled(second));
        QCOMPARE(second.income().detectedMonthlyIncome(), Decimal(1200));
    }

    // Only the window's income and what follows it counts, whatever lies before it: the
    // income at its first instant is in, the income just before it is not; with none in
    // the window, the reference month's income is taken whole.
    void theIncomeReadsFromTheWindowsStart_data()
    {
        QTest::addColumn<bool>("inWindow");
        QTest::addColumn<QString>("expected");
        QTest::newRow("income in the window") << true << "300";
        QTest::newRow("only after the window") << false << "700";
    }
    void theIncomeReadsFromTheWindowsStart()
    {
        QFETCH(bool, inWindow);
        QFETCH(QString, expected);
        const ScopedFixedClock clock(QDateTime(QDate(2025, 4, 10), QTime(12, 0)));
        LedgerViewFixture fixture;
        const QDateTime start = IncomeDetectionService::windowStart(Clock::now(), CalendarDates::current());
        QCOMPARE(start, QDateTime(QDate(2024, 10, 1), QTime(0, 0)));
        fixture.add({start.addSecs(-3600), "5000", "Employer", "BONUS", QStringLiteral("salary")});
        if (inWindow)
            fixture.add({start, "1800", "Employer", "SALARY OCTOBER", QStringLiteral("salary")});
        fixture.add({LedgerViewFixture::day(4, 2), "700", "Employer", "SALARY APRIL", QStringLiteral("salary")});
        MacEmergencyFundView view(*fixture.store, fixture.scope);
        QVERIFY(settled(view));
        QCOMPARE(view.income().detectedMonthlyIncome(), *Decimal::parse(expected));
        QCOMPARE(view.income().detectedMonthlyIncome(), storeIncome(fixture));
    }

    void emptyTitleFollowsTheEntityKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("household") << int(EntityKind::household) << L10n::mac_emergency_empty();
        QTest::newRow("company") << int(EntityKind::company) << L10n::mac_reserve_empty_company();
        QTest::newRow("club") << int(EntityKind::clubOrAssociation) << L10n::mac_reserve_empty_club();
    }
    void emptyTitleFollowsTheEntityKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        LedgerViewFixture fixture;
        const QUuid entity = chosenEntity(fixture, EntityKind(kind));
        QVERIFY(!entity.isNull());
        MacEmergencyFundView view(*fixture.store, fixture.scope);
        QVERIFY(view.showsEmptyState());
        QCOMPARE(view.emptyState()->title(), title);
        QCOMPARE(view.emptyState()->symbol(), QStringLiteral("shield"));
    }

    void syncChangesOnlyTheTarget()
    {
        LedgerViewFixture fixture;
        SavingsGoal goal = fund("12200", "9000", 6);
        QVERIFY(fixture.store->createSavingsGoal(goal, std::nullopt));
        MacEmergencyFundView view(*fixture.store, fixture.scope);
        QVERIFY(view.income().setCustomMonthlyIncome(Decimal(2000)));
        QVERIFY(view.showsMismatch());
        // Money counted towards the goal meanwhile stays.
        QVERIFY(fixture.store->updateSavingsGoalProgress(goal.id(), Decimal(100)));
        QVERIFY(view.syncTarget());
        const SavingsGoal stored = *SavingsGoalEdits::stored(*fixture.store, goal.id());
        QCOMPARE(stored.targetAmount, Decimal(12000));
        QCOMPARE(stored.currentAmount, Decimal(9100));
        QVERIFY(!view.showsMismatch());
    }

    // Months covered reads with the reader's decimal sign: "1.2" in English, "1,2" in
    // Dutch and French.
    void monthsCoveredInTheReadersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("months");
        QTest::newRow("en") << "en" << "1.2";
        QTest::newRow("nl") << "nl" << "1,2";
        QTest::newRow("fr") << "fr" << "1,2";
    }
    void monthsCoveredInTheReadersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, months);
        QLocale::setDefault(QLocale(language));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
        LedgerViewFixture fixture;
        QVERIFY(fixture.store->createSavingsGoal(fund("6000", "2400", 3), std::nullopt));
        MacEmergencyFundView view(*fixture.store, fixture.scope);
        QVERIFY(view.income().setCustomMonthlyIncome(Decimal(2000)));
        QCOMPARE(view.tile(1)->content().value, months);
    }

    // A fund started from the empty state on screen: the tiles, filled while hidden, show
    // every line whole at one height (the value and "of € …" were cut before).
    void tilesOfAStartedFundShowTheirLines()
    {
        LedgerViewFixture fixture;
        MacEmergencyFundView view(*fixture.store, fixture.scope);
        view.resize(1100, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.income().setCustomMonthlyIncome(Decimal(2000)));
        QVERIFY(view.showsEmptyState());
        view.startButton()->click();
        QVERIFY(view.editor());
        view.editor()->confirmButton()->click();
        QVERIFY(!view.showsEmptyState());
        QTRY_VERIFY(view.tile(0)->isVisible());
        QTest::qWait(50);
        const int height = view.tile(0)->height();
        for (int i = 0; i < 3; ++i) {
            MacStatCard *tile = view.tile(i);
            QCOMPARE(tile->height(), height);
            QVERIFY2(tile->height() >= tile->sizeHint().height(),
                     qPrintable(QStringLiteral("tile %1: %2 < %3").arg(i).arg(tile->height()).arg(tile->sizeHint().height())));
        }
    }

    // The empty state's action opens the goal editor preset to the fund of the entity's
    // kind: six months of the monthly income; the stored goal is the fund, which the
    // section then shows with its edit action.
    void emptyStateStartsTheFund_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("income");  // 0: none detected or set
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");  // with the separators of the euro texts beside it
        QTest::newRow("household") << int(EntityKind::household) << L10n::emergency_fund_default_name() << 2000
                                   << "12000" << "12.000";
        QTest::newRow("company") << int(EntityKind::company) << L10n::cash_reserve() << 3500 << "21000" << "21.000";
        QTest::newRow("club") << int(EntityKind::clubOrAssociation) << L10n::operating_reserve() << 800 << "4800"
                              << "4.800";
        QTest::newRow("no income: the target is typed") << int(EntityKind::personal) << L10n::emergency_fund_default_name()
                                                        << 0 << "" << "";
    }
    void emptyStateStartsTheFund()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(int, income);
        QFETCH(QString, target);
        QFETCH(QString, shown);
        LedgerViewFixture fixture;
        const QUuid entity = chosenEntity(fixture, EntityKind(kind));
        QVERIFY(!entity.isNull());
        MacEmergencyFundView view(*fixture.store, fixture.scope);
        if (income > 0)
            QVERIFY(view.income().setCustomMonthlyIncome(Decimal(income)));
        QVERIFY(view.showsEmptyState());
        QVERIFY(view.startButton()->isVisibleTo(&view));
        QCOMPARE(view.startButton()->text(), L10n::mac_emergency_set_target());

        view.startButton()->click();
        MacGoalEditor *editor = view.editor();
        QVERIFY(editor);
        QCOMPARE(editor->nameField()->text(), name);
        const std::optional<Decimal> preset = DecimalInput::parse(editor->targetField()->text());
        QCOMPARE(preset, target.isEmpty() ? std::nullopt : Decimal::parse(target));
        QCOMPARE(editor->targetField()->text(), shown);
        QCOMPARE(editor->noteLine()->isVisibleTo(editor), income > 0);
        if (income > 0)
            QVERIFY(editor->noteLine()->text().contains(MoneyText::euroFormatted(*Decimal::parse(target))));
        if (target.isEmpty()) {
            QVERIFY(!editor->confirmButton()->isEnabled());
            editor->targetField()->setText(QStringLiteral("5000"));
        }
        QVERIFY(editor->confirmButton()->isEnabled());
        editor->confirmButton()->click();

        QVERIFY(!view.showsEmptyState());
        QVERIFY(view.goal());
        const SavingsGoal &goal = *view.goal();
        QVERIFY(goal.isEmergencyFund);
        QCOMPARE(goal.targetMonths, std::optional<int>(6));
        QCOMPARE(goal.name, name);
        QCOMPARE(goal.targetAmount, target.isEmpty() ? Decimal(5000) : *Decimal::parse(target));
        QCOMPARE(goal.currentAmount, Decimal());
        QCOMPARE(fixture.store->savingsGoals(entity).size(), 1);
        QVERIFY(!view.showsMismatch());
        // The fund shown has its edit action: the editor of that goal, which keeps it the fund.
        // With an income it sets the months and stores the target they give; without one
        // the amount typed is the target. Either way the section shows what is stored.
        QVERIFY(view.editButton()->isVisibleTo(&view));
        view.editButton()->click();
        MacGoalEditor *again = view.editor();
        QVERIFY(again);
        QCOMPARE(again->nameField()->text(), name);
        QCOMPARE(again->countsMonths(), income > 0);
        QCOMPARE(again->monthsField()->isVisibleTo(again), income > 0);
        QCOMPARE(again->targetField()->isVisibleTo(again), income == 0);
        if (income > 0) {
            QCOMPARE(again->monthsField()->value(), 6);
            again->monthsField()->setValue(9);
            QVERIFY(again->noteLine()->text().contains(MoneyText::euroFormatted(Decimal(income) * Decimal(9))));
        } else {
            again->targetField()->setText(QStringLiteral("9000"));
        }
        again->confirmButton()->click();
        const Decimal stored = income > 0 ? Decimal(income) * Decimal(9) : Decimal(9000);
        QCOMPARE(view.goal()->targetAmount, stored);
        QVERIFY(view.goal()->isEmergencyFund);
        QCOMPARE(view.goal()->targetMonths, std::optional<int>(income > 0 ? 9 : 6));
        QCOMPARE(MacEmergencyFundView::figures(*view.goal(), view.income().effectiveMonthlyIncome()).target, stored);
        QCOMPARE(view.tile(0)->content().comparison, L10n::mac_emergency_of_target(MoneyText::euroFormatted(stored)));
        QVERIFY(!view.showsMismatch());
    }

    // The demo ledger's fund shows one target in the section and in Goals.
    void theDemoFundHasOneTarget()
    {
        LedgerViewFixture fixture;
        ScreenshotDemo::seed(fixture.context(), Clock::now());
        fixture.store->refreshAfterEntityChange();
        fixture.scope.setEntityId(ScreenshotDemo::householdEntityId());
        MacEmergencyFundView view(*fixture.store, fixture.scope);
        QVERIFY(settled(view));
        QVERIFY(view.goal());
        const SavingsGoal stored = *SavingsGoalEdits::stored(*fixture.store, view.goal()->id());
        QCOMPARE(MacEmergencyFundView::figures(stored, view.income().effectiveMonthlyIncome()).target, stored.targetAmount);
        QVERIFY(!view.showsMismatch());
    }
};

QTEST_MAIN(TestMacEmergencyFundView)
#include "tst_MacEmergencyFundView.moc"
