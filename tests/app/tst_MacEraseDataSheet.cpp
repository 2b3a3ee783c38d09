#include "LedgerViewTesting.h"

#include "localization/L10n.h"
#include "sheets/MacEraseDataSheet.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

using K = ErasableDataKind;

class TestMacEraseDataSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anEmptyLedgerOffersNothing()
    {
        LedgerViewFixture fixture;
        MacEraseDataSheet sheet(*fixture.store);
        QVERIFY(sheet.availableKinds().isEmpty());
        QVERIFY(!sheet.selectAllButton()->isEnabled());
        QVERIFY(!sheet.eraseButton()->isEnabled());
    }

    void theCountAndTheMessageFollowKindOrder()
    {
        LedgerViewFixture fixture;
        for (int i = 0; i < 120; ++i)
            fixture.addRow(LedgerViewFixture::day(3, 1 + i % 28), Decimal(-1 - i), QStringLiteral("row %1").arg(i));
        for (int i = 0; i < 3; ++i)
            fixture.addAccount(QStringLiteral("Account %1").arg(i), std::nullopt);
        fixture.store->invalidateCaches();
        MacEraseDataSheet sheet(*fixture.store);
        sheet.toggle(K::bankAccounts)->setChecked(true);
        QCOMPARE(sheet.warningText(K::bankAccounts), L10n::erase_warning_bank_accounts());
        sheet.toggle(K::transactions)->setChecked(true);
        QVERIFY(sheet.warningText(K::bankAccounts).isEmpty());
        QCOMPARE(sheet.eraseButton()->text(), L10n::erase_selection_button(123));
        QVERIFY(sheet.confirmationMessage().startsWith(L10n::erase_selection_confirm_message(
            L10n::erase_kind_transactions() + QStringLiteral(", ") + L10n::erase_kind_bank_accounts())));
        QCOMPARE(sheet.selectAllButton()->text(), L10n::erase_selection_deselect_all());
        sheet.toggleSelectAll();
        QVERIFY(sheet.selection().isEmpty());
    }

    void choosingEveryAvailableKindWipesEverything_data()
    {
        QTest::addColumn<QList<K>>("chosen");
        QTest::addColumn<bool>("entitiesGo");
        QTest::newRow("every kind offered") << QList<K>{K::transactions, K::bankAccounts} << true;
        QTest::newRow("part of them") << QList<K>{K::transactions} << false;
    }
    void choosingEveryAvailableKindWipesEverything()
    {
        QFETCH(QList<K>, chosen);
        QFETCH(bool, entitiesGo);
        LedgerViewFixture fixture;
        const QUuid household = fixture.addEntity(QStringLiteral("Household"), true);
        fixture.addAccount(QStringLiteral("Current"), household);
        fixture.addRow(LedgerViewFixture::day(3, 2), Decimal(-5));
        fixture.store->invalidateCaches();
        MacEraseDataSheet sheet(*fixture.store);
        for (K kind : chosen)
            sheet.setSelected(kind, true);
        QCOMPARE(sheet.kindsToErase().size(), entitiesGo ? allCases<K>().size() : chosen.size());
        QVERIFY(sheet.eraseNow());
        QCOMPARE(fixture.store->financialEntityStore().entities().isEmpty(), entitiesGo);
        QCOMPARE(fixture.store->financialEntityStore().defaultEntityId().has_value(), !entitiesGo);
        QCOMPARE(fixture.store->transactionCount(), 0);
    }
};

QTEST_MAIN(TestMacEraseDataSheet)
#include "tst_MacEraseDataSheet.moc"
