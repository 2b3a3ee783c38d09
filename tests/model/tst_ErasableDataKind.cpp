/*
 * Checks the list of erasable data kinds: every kind must survive the trip to its raw value and
 * back, carry translated texts, and warn only for selections that leave dependent data behind. The
 * second test passes a kind with the whole selection, since the warning depends on both.
 */
#include "localization/L10n.h"
#include "model/ErasableDataKind.h"

#include <QTest>

class TestErasableDataKind : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void casesAndRawValues()
    {
        const QList<ErasableDataKind> &all = allCases<ErasableDataKind>();
        QCOMPARE(all.size(), 7);
        QCOMPARE(all.first(), ErasableDataKind::transactions);
        QCOMPARE(all.last(), ErasableDataKind::importMappings);
        for (ErasableDataKind kind : all) {
            QCOMPARE(fromRawValue<ErasableDataKind>(rawValue(kind)), std::optional<ErasableDataKind>(kind));
            QCOMPARE(identifier(kind), rawValue(kind));
            // A text equal to its key counts as missing, so a lookup that falls back to the key
            // fails here.
            QVERIFY(!title(kind).isEmpty() && title(kind) != titleKey(kind));
            QVERIFY(!detail(kind).isEmpty() && detail(kind) != detailKey(kind));
        }
        QCOMPARE(fromRawValue<ErasableDataKind>(u"netWorth"), std::optional<ErasableDataKind>(ErasableDataKind::netWorth));
        // Raw values match exactly; another case or an underscore gives no kind.
        QCOMPARE(fromRawValue<ErasableDataKind>(u"networth"), std::nullopt);
        QCOMPARE(fromRawValue<ErasableDataKind>(u"net_worth"), std::nullopt);
        QCOMPARE(iconName(ErasableDataKind::learnedRules), QStringLiteral("brain"));
    }

    void dependencyWarnings()
    {
        using K = ErasableDataKind;
        QCOMPARE(dependencyWarning(K::bankAccounts, {K::bankAccounts}),
                 std::optional<QString>(L10n::string(u"erase_warning_bank_accounts")));
        QCOMPARE(dependencyWarning(K::bankAccounts, {K::bankAccounts, K::transactions}), std::nullopt);
        // Erasing the learned rules as well does not silence this warning.
        QCOMPARE(dependencyWarning(K::customCategories, {K::customCategories, K::learnedRules}),
                 std::optional<QString>(L10n::string(u"erase_warning_custom_categories")));
        // With the two kinds above, these five make up all seven.
        for (K kind : {K::learnedRules, K::savingsGoals, K::netWorth, K::importMappings, K::transactions})
            QCOMPARE(dependencyWarning(kind, {kind}), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestErasableDataKind)
#include "tst_ErasableDataKind.moc"
