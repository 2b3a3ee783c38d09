/*
 * Checks the raw values of the account types and the categories that follow from a type, the sign
 * of an amount and, for a transfer, the type of the account on the other side. The two
 * table-driven tests take amounts as text, parse them to Decimal and compare the result with a
 * pair built by the helper below. The other two walk over allCases, so they also depend on the
 * order of the enum's cases.
 */
#include "model/AccountType.h"

#include <QTest>

using C = TransactionCategory;
using S = TransactionSubcategory;

// Both types travel through QVariant in the columns of the tables, which needs them known as
// metatypes.
Q_DECLARE_METATYPE(AccountType)
Q_DECLARE_METATYPE(std::optional<ImpliedCategory>)

namespace {
// Returns the optional and not the bare struct because a value streamed into a row must have
// exactly the type of its column.
std::optional<ImpliedCategory> pair(C category, std::optional<S> subcategory = std::nullopt)
{
    return ImpliedCategory{category, subcategory};
}
} // namespace

class TestAccountType : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void casesAndParse()
    {
        const auto &cases = allCases<AccountType>();
        // The count and both ends pin the list; the loop then shows that each case survives the
        // way to its raw value and back.
        QCOMPARE(cases.size(), 7);
        QCOMPARE(cases.first(), AccountType::notSet);
        QCOMPARE(cases.last(), AccountType::business);
        for (const auto t : cases)
            QCOMPARE(fromRawValue<AccountType>(rawValue(t)), std::optional(t));
        QCOMPARE(fromRawValue<AccountType>(u"creditCard"), std::optional(AccountType::creditCard));
        // The lookup is exact: a capital or a trailing blank gives no type, and nothing is trimmed
        // or folded first.
        QCOMPARE(fromRawValue<AccountType>(u"Savings"), std::nullopt);
        QCOMPARE(fromRawValue<AccountType>(u"savings "), std::nullopt);
        QCOMPARE(fromRawValue<AccountType>(u""), std::nullopt);
        QCOMPARE(localizationKey(AccountType::pensionSavings), u"account_type_pension_savings");
        QCOMPARE(iconName(AccountType::notSet), u"questionmark.circle");
    }

    void implied_data()
    {
        QTest::addColumn<AccountType>("type");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<std::optional<ImpliedCategory>>("expected");
        // Zero counts as money coming in, so only an amount below zero is a withdrawal; -0.01 is
        // the nearest case on the other side.
        QTest::newRow("savings 0") << AccountType::savings << "0" << pair(C::savings, S::savingsAccount);
        QTest::newRow("savings -0.01") << AccountType::savings << "-0.01" << pair(C::savings, S::savingsWithdrawal);
        QTest::newRow("pension +5") << AccountType::pensionSavings << "5" << pair(C::savings, S::pensionSavings);
        QTest::newRow("pension -5") << AccountType::pensionSavings << "-5" << pair(C::savings, S::savingsWithdrawal);
        QTest::newRow("investment -0.01") << AccountType::investment << "-0.01" << pair(C::savings, S::savingsWithdrawal);
        QTest::newRow("investment 0.01") << AccountType::investment << "0.01" << pair(C::savings, S::investments);
        QTest::newRow("creditCard 0") << AccountType::creditCard << "0" << pair(C::transfers);
        // Money leaving a credit card is ordinary spending, so the type alone implies nothing,
        // while zero above is a transfer.
        QTest::newRow("creditCard -10") << AccountType::creditCard << "-10" << std::optional<ImpliedCategory>();
        // Three types by three signs give nine rows, none of which expects a category.
        for (const auto t : {AccountType::notSet, AccountType::current, AccountType::business}) {
            for (const char *a : {"-1", "0", "1"})
                QTest::addRow("%s %s", qPrintable(rawValue(t)), a) << t << a << std::optional<ImpliedCategory>();
        }
    }
    void implied()
    {
        QFETCH(AccountType, type);
        QFETCH(QString, amount);
        QFETCH(std::optional<ImpliedCategory>, expected);
        // The amount is dereferenced unchecked, so each row must hold text that Decimal::parse
        // accepts.
        QVERIFY(impliedCategory(type, *Decimal::parse(amount)) == expected);
    }

    void impliesCategoryFlag()
    {
        // Collected in the order of allCases, so the expected list has to follow the enum's order
        // too.
        QList<AccountType> implying;
        for (const auto t : allCases<AccountType>()) {
            if (impliesCategory(t))
                implying.append(t);
        }
        const QList<AccountType> expected = {AccountType::savings, AccountType::pensionSavings,
                                             AccountType::investment, AccountType::creditCard};
        QCOMPARE(implying, expected);
    }

    void transferLeg_data()
    {
        QTest::addColumn<AccountType>("type");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<AccountType>("counterpart");
        QTest::addColumn<std::optional<ImpliedCategory>>("expected");
        // The current account implies nothing itself, so the other side decides, seen with the
        // sign turned: -100 here is +100 on the savings account, which gives savingsAccount.
        QTest::newRow("current -100 to savings") << AccountType::current << "-100" << AccountType::savings
                                                 << pair(C::savings, S::savingsAccount);
        // Turned round this is -50 on the card, which implies nothing, so a plain transfer is left
        // as the result.
        QTest::newRow("current +50 from creditCard") << AccountType::current << "50" << AccountType::creditCard
                                                     << pair(C::transfers);
        QTest::newRow("current -50 to creditCard") << AccountType::current << "-50" << AccountType::creditCard
                                                   << pair(C::transfers);
        QTest::newRow("current +100 from savings") << AccountType::current << "100" << AccountType::savings
                                                   << pair(C::savings, S::savingsWithdrawal);
        // Both sides could imply a category here; the account's own type goes first, so this is a
        // withdrawal and not an investment.
        QTest::newRow("savings -20 to investment") << AccountType::savings << "-20" << AccountType::investment
                                                   << pair(C::savings, S::savingsWithdrawal);
        QTest::newRow("savings -20 to current") << AccountType::savings << "-20" << AccountType::current
                                                << pair(C::savings, S::savingsWithdrawal);
        QTest::newRow("current 0 from pension") << AccountType::current << "0" << AccountType::pensionSavings
                                                << pair(C::savings, S::pensionSavings);
        QTest::newRow("current -1 to business") << AccountType::current << "-1" << AccountType::business
                                                << pair(C::transfers);
        // The card's own -30 implies nothing, so the investment account's +30 decides.
        QTest::newRow("creditCard -30 to investment") << AccountType::creditCard << "-30" << AccountType::investment
                                                      << pair(C::savings, S::investments);
    }
    void transferLeg()
    {
        QFETCH(AccountType, type);
        QFETCH(QString, amount);
        QFETCH(AccountType, counterpart);
        QFETCH(std::optional<ImpliedCategory>, expected);
        // The result is wrapped to match the column's type; no row expects an empty one, since a
        // transfer leg gets a category in each of them.
        QVERIFY(std::optional(impliedTransferCategory(type, *Decimal::parse(amount), counterpart)) == expected);
    }
};

QTEST_GUILESS_MAIN(TestAccountType)
#include "tst_AccountType.moc"
