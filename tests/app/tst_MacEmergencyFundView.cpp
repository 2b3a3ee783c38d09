#include "LedgerViewTesting.h"

#include "core/Clock.h"
#include "localization/L10n.h"
#include "model/FinancialEntity.h"
#include "planning/IncomeDetectionService.h"
#include "sections/MacEmergencyFundView.h"
#include "stores/FinancialEntityStore.h"
#include "stores/SavingsGoalEdits.h"
#include "widgets/MacEmptyState.h"
#include "widgets/MacStatCard.h"

#include <QScopeGuard>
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
        QTest::newRow("six months") << "12000" << "9000" << 6 << "12000" << 4.5 << "3000" << 0.75 << false;
        QTest::newRow("within one per cent") << "12100" << "9000" << 6 << "12000" << 4.5 << "3000" << 0.75 << false;
        QTest::newRow("beyond one per cent") << "12200" << "9000" << 6 << "12000" << 4.5 << "3000" << 0.75 << true;
        QTest::newRow("complete") << "12000" << "13000" << 6 << "12000" << 6.5 << "0" << 1.0 << false;
        QTest::newRow("no target months") << "5000" << "1000" << 0 << "0" << 0.5 << "0" << 0.0 << false;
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
        const SavingsGoal goal = fund(stored.toLatin1().constData(), saved.toLatin1().constData(),
                                      months ? std::optional<int>(months) : std::nullopt);
        const auto f = MacEmergencyFundView::figures(goal, Decimal(2000));
        QCOMPARE(f.target, *Decimal::parse(target));
        QCOMPARE(f.monthsSaved, monthsSaved);
        QCOMPARE(f.remaining, *Decimal::parse(remaining));
        QCOMPARE(f.fraction, fraction);
        QCOMPARE(f.mismatch, mismatch);
        QCOMPARE(f.shownMonths, months ? months : 6);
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
        auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Zaak"), EntityKind(kind),
                                                        QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                        QStringLiteral("blue"), 0);
        QVERIFY(fixture.store->financialEntityStore().create(entity).ok());
        fixture.scope.setEntityId(entity->id());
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
};

QTEST_MAIN(TestMacEmergencyFundView)
#include "tst_MacEmergencyFundView.moc"
