/*
 * Checks the subcategory enum against its raw texts, its parent categories and its localization
 * keys. The tests walk allCases and send the values through rawValue, fromRawValue, parentCategory
 * and localizationKey, so the main checks hold for the whole enum and not for samples alone. The
 * counts depend on each other: of 166 cases 165 stand in the category lists and 165 have a key of
 * their own, because kids shares what pocketMoney has.
 */
#include "model/TransactionSubcategory.h"

#include <QSet>
#include <QTest>

using S = TransactionSubcategory;
using C = TransactionCategory;

class TestTransactionSubcategory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void casesAndRoundTrip()
    {
        const auto &cases = allCases<S>();
        QCOMPARE(cases.size(), 166);
        QCOMPARE(cases.first(), S::supermarket);
        QCOMPARE(cases.last(), S::rentalIncome);
        for (qsizetype i = 0; i < cases.size(); ++i) {
            // Enum values must run 0, 1, 2 and on without gaps in the order of allCases;
            // groupsCoverEveryCaseOnce compares these same numbers for order.
            QCOMPARE(qsizetype(cases[i]), i);
            QCOMPARE(fromRawValue<S>(rawValue(cases[i])), std::optional(cases[i]));
        }
        QCOMPARE(rawValue(S::homeDelivery), u"homeDelivery");
        QCOMPARE(fromRawValue<S>(u"home_delivery"), std::nullopt);
        QCOMPARE(fromRawValue<S>(u"HomeDelivery"), std::nullopt);
        QCOMPARE(fromRawValue<S>(u""), std::nullopt);
    }

    void groupsCoverEveryCaseOnce()
    {
        qsizetype total = 0;
        int withSubcategories = 0;
        for (const auto c : allCases<C>()) {
            const auto list = subcategories(c);
            // Because the parent is checked for each entry and values rise strictly within a list,
            // no case can be counted twice, so the total proves coverage.
            total += list.size();
            QCOMPARE(hasSubcategories(c), !list.isEmpty());
            withSubcategories += hasSubcategories(c) ? 1 : 0;
            // Starting at -1 lets supermarket pass, whose value is 0.
            qsizetype previous = -1;
            for (const auto s : list) {
                QCOMPARE(parentCategory(s), c);
                QVERIFY(qsizetype(s) > previous); // declaration order
                previous = qsizetype(s);
            }
        }
        QCOMPARE(total, 165); // every case but the `kids` alias
        QCOMPARE(withSubcategories, 35);
    }

    void subcategoriesOf()
    {
        QCOMPARE(subcategories(C::transfers), QList<S>{S::pocketMoney});
        QVERIFY(subcategories(C::other).isEmpty());
        QVERIFY(!hasSubcategories(C::other));
        const auto business = subcategories(C::business);
        QCOMPARE(business.size(), 13);
        QCOMPARE(business.first(), S::accountant);
        QCOMPARE(business.last(), S::businessInvoice);
        QCOMPARE(subcategories(C::shopping).last(), S::deviceRepair);
        QCOMPARE(subcategories(C::taxes).last(), S::vat);
        QCOMPARE(subcategories(C::revenue), QList<S>{S::invoicePayment});
        const QList<S> groceries = {S::supermarket, S::bakery, S::butcher, S::market, S::homeDelivery};
        QCOMPARE(subcategories(C::groceries), groceries);
    }

    void kidsIsAnAliasOfPocketMoney()
    {
        QCOMPARE(fromRawValue<S>(u"kids"), std::optional(S::kids));
        // The alias still has a parent although subcategories(C::transfers) lists pocketMoney
        // alone.
        QCOMPARE(parentCategory(S::kids), C::transfers);
        QCOMPARE(iconName(S::kids), iconName(S::pocketMoney));
        QCOMPARE(localizationKey(S::kids), u"subcategory_pocket_money");
        QCOMPARE(displayName(S::kids), displayName(S::pocketMoney));
    }

    void localizationKeys_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("key");
        QTest::newRow("homeDelivery") << "homeDelivery" << "subcategory_home_delivery";
        QTest::newRow("aiTools") << "aiTools" << "subcategory_ai_tools";
        QTest::newRow("tv") << "tv" << "subcategory_tv";
        QTest::newRow("idDocuments") << "idDocuments" << "subcategory_id_documents";
        QTest::newRow("thirteenthMonth") << "thirteenthMonth" << "subcategory_thirteenth_month";
        QTest::newRow("mutualiteit") << "mutualiteit" << "subcategory_mutualiteit";
    }
    void localizationKeys()
    {
        QFETCH(QString, raw);
        QFETCH(QString, key);
        // A raw text in the table must name an existing case, since the optional is dereferenced
        // unchecked.
        QCOMPARE(localizationKey(*fromRawValue<S>(raw)), key);
    }

    void keysDistinctExceptKids()
    {
        QSet<QString> keys;
        for (const auto s : allCases<S>()) {
            // Leaving out kids turns the size into a test of uniqueness: 166 - 1 = 165, and two
            // other cases sharing a key would give 164.
            if (s != S::kids)
                keys.insert(localizationKey(s));
            QVERIFY(localizationKey(s).startsWith(u"subcategory_"));
            QVERIFY(localizationKey(s) == localizationKey(s).toLower());
        }
        QCOMPARE(keys.size(), 165);
    }
};

QTEST_GUILESS_MAIN(TestTransactionSubcategory)
#include "tst_TransactionSubcategory.moc"
