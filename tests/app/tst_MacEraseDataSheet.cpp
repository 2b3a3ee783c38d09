/*
 * Ticks kinds of data in the erase sheet and checks what it offers, says and removes from a ledger
 * held by a fixture. The tests that need data fill the fixture first, then drop the store's
 * caches, and build the sheet last, so it meets the finished ledger. The data-driven test follows
 * one selection all the way: ticks, confirmation text, erasure, and the counts before and after.
 */
#include "LedgerViewTesting.h"

#include "localization/L10n.h"
#include "model/ColumnMappingProfile.h"
#include "model/CustomCategoryEntity.h"
#include "model/LearnedCategoryRule.h"
#include "model/NetWorthItemEntity.h"
#include "model/SavingsGoalEntity.h"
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
        // 1 + i % 28 stays within 1 to 28, days that any month has: i = 119 gives day 8 and the
        // amount -120.
        for (int i = 0; i < 120; ++i)
            fixture.addRow(LedgerViewFixture::day(3, 1 + i % 28), Decimal(-1 - i), QStringLiteral("row %1").arg(i));
        for (int i = 0; i < 3; ++i)
            fixture.addAccount(QStringLiteral("Account %1").arg(i), std::nullopt);
        fixture.store->invalidateCaches();
        MacEraseDataSheet sheet(*fixture.store);
        sheet.toggle(K::bankAccounts)->setChecked(true);
        QCOMPARE(sheet.warningText(K::bankAccounts), L10n::erase_warning_bank_accounts());
        // Accounts ticked without their transactions bring the warning; once both are ticked it
        // has to be empty.
        sheet.toggle(K::transactions)->setChecked(true);
        QVERIFY(sheet.warningText(K::bankAccounts).isEmpty());
        // 120 rows and 3 accounts make 123: the button adds up stored items, not kinds.
        QCOMPARE(sheet.eraseButton()->text(), L10n::erase_selection_button(123));
        // Accounts were ticked first, yet transactions are named first: the list follows the order
        // of the kinds, not of the clicks. Only the start is compared, so more text may follow.
        QVERIFY(sheet.confirmationMessage().startsWith(L10n::erase_selection_confirm_message(
            L10n::erase_kind_transactions() + QStringLiteral(", ") + L10n::erase_kind_bank_accounts())));
        // Both kinds on offer are ticked, so the button already reads as deselect, and toggling
        // clears the selection.
        QCOMPARE(sheet.selectAllButton()->text(), L10n::erase_selection_deselect_all());
        sheet.toggleSelectAll();
        QVERIFY(sheet.selection().isEmpty());
    }

    // Only what is ticked goes; the entities, their transfers and the default entity go
    // with the full wipe alone, which needs all seven kinds ticked and says so.
    void onlyTheTickedKindsGo_data()
    {
        QTest::addColumn<bool>("everyKindStored");
        // The lists keep the order of the kinds, because the expected message is joined in the
        // order given here.
        QTest::addColumn<QList<K>>("chosen");
        QTest::addColumn<bool>("entitiesGo");
        // Ticking both offered boxes is not the full wipe: five kinds have no data here, so the
        // entity has to stay.
        QTest::newRow("every kind offered, two stored") << false << QList<K>{K::transactions, K::bankAccounts} << false;
        QTest::newRow("part of those offered") << false << QList<K>{K::transactions} << false;
        QTest::newRow("six of seven") << true
                                      << QList<K>{K::transactions, K::bankAccounts, K::customCategories,
                                                  K::learnedRules, K::savingsGoals, K::netWorth}
                                      << false;
        QTest::newRow("all seven") << true << allCases<K>() << true;
    }
    void onlyTheTickedKindsGo()
    {
        QFETCH(bool, everyKindStored);
        QFETCH(QList<K>, chosen);
        QFETCH(bool, entitiesGo);
        LedgerViewFixture fixture;
        const QUuid household = fixture.addEntity(QStringLiteral("Household"), true);
        fixture.addAccount(QStringLiteral("Current"), household);
        fixture.addRow(LedgerViewFixture::day(3, 2), Decimal(-5));
        // One object for each of the five other kinds; with the account and the row above, all
        // seven have data.
        if (everyKindStored) {
            ModelContext &context = fixture.context();
            context.insert(std::make_shared<CustomCategoryEntity>(QUuid::createUuid(), QStringLiteral("Mine"),
                                                                  QStringLiteral("tag"), QStringLiteral("#000000"), 0));
            context.insert(std::make_shared<LearnedCategoryRule>());
            context.insert(std::make_shared<SavingsGoalEntity>());
            context.insert(std::make_shared<NetWorthItemEntity>());
            context.insert(std::make_shared<ColumnMappingProfile>(QStringLiteral("date|amount"), QStringLiteral("unknown"),
                                                                  QStringLiteral(";"), 0, QStringLiteral("{}")));
            QVERIFY(context.save().ok());
        }
        fixture.store->invalidateCaches();
        MacEraseDataSheet sheet(*fixture.store);
        // The household is stored in both cases but adds no kind: without the extra objects just
        // two are offered.
        QCOMPARE(sheet.availableKinds().size(), everyKindStored ? allCases<K>().size() : 2);
        for (K kind : chosen)
            sheet.toggle(kind)->setChecked(true);
        QCOMPARE(sheet.kindsToErase(), QSet<K>(chosen.cbegin(), chosen.cend()));

        QStringList titles;
        for (K kind : chosen)
            titles << title(kind);
        const QString message = sheet.confirmationMessage();
        QVERIFY(message.startsWith(L10n::erase_selection_confirm_message(titles.join(QStringLiteral(", ")))));
        QCOMPARE(message.contains(L10n::erase_all_data_confirm_message()), entitiesGo);

        // Taken before the erasure: an unticked kind must keep exactly this count, so losing a
        // single item of it fails the test.
        const QHash<K, qint64> before = fixture.store->counts(allCases<K>());
        QVERIFY(sheet.eraseNow());
        const QHash<K, qint64> after = fixture.store->counts(allCases<K>());
        for (K kind : allCases<K>())
            QCOMPARE(after.value(kind), chosen.contains(kind) ? 0 : before.value(kind));
        // Entities are no kind of their own, so the counts above cannot show what became of them;
        // the household and the default entity are checked apart.
        QCOMPARE(fixture.store->financialEntityStore().entities().isEmpty(), entitiesGo);
        QCOMPARE(fixture.store->financialEntityStore().defaultEntityId().has_value(), !entitiesGo);
    }
};

QTEST_MAIN(TestMacEraseDataSheet)
#include "tst_MacEraseDataSheet.moc"
