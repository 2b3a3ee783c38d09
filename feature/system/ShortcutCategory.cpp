/*
 * Maps each shortcut category to its raw value, its English name and its ledger category through
 * one constant table. Display name and ledger category are read by using the enum value as the row
 * number, while raw values go both ways through an index built from the same rows. Adding a
 * category therefore means changing the enum and the table at the same position.
 */
#include "system/ShortcutCategory.h"

#include "core/RawValueIndex.h"

namespace {

// The index template is built from these rows too, so a change to the fields has to suit it as
// well.
struct Row
{
    TransactionCategory category;
    const char16_t *rawValue; // the category's own raw value
    const char16_t *displayName;
};

// One row per case, in declaration order.
const Row rows[] = {
    {TransactionCategory::groceries, u"groceries", u"Groceries"},
    {TransactionCategory::restaurants, u"restaurants", u"Restaurants"},
    {TransactionCategory::housing, u"housing", u"Housing"},
    {TransactionCategory::utilities, u"utilities", u"Utilities"},
    {TransactionCategory::telecom, u"telecom", u"Telecom"},
    {TransactionCategory::transport, u"transport", u"Transport"},
    {TransactionCategory::car, u"car", u"Car"},
    {TransactionCategory::health, u"health", u"Health"},
    {TransactionCategory::personalCare, u"personal_care", u"Personal Care"},
    {TransactionCategory::insurance, u"insurance", u"Insurance"},
    {TransactionCategory::shopping, u"shopping", u"Shopping"},
    {TransactionCategory::subscriptions, u"subscriptions", u"Subscriptions"},
    {TransactionCategory::entertainment, u"entertainment", u"Entertainment"},
    {TransactionCategory::sports, u"sports", u"Sports & Fitness"},
    {TransactionCategory::travel, u"travel", u"Travel"},
    {TransactionCategory::children, u"children", u"Children & Family"},
    {TransactionCategory::education, u"education", u"Education"},
    {TransactionCategory::pets, u"pets", u"Pets"},
    {TransactionCategory::taxes, u"taxes", u"Taxes"},
    {TransactionCategory::gifts, u"gifts", u"Gifts & Celebrations"},
    {TransactionCategory::charity, u"charity", u"Charity"},
    {TransactionCategory::loans, u"loans", u"Loans"},
    {TransactionCategory::gambling, u"gambling", u"Gambling"},
    {TransactionCategory::government, u"government", u"Government"},
    {TransactionCategory::bankFees, u"bank_fees", u"Bank & Financial"},
    {TransactionCategory::salary, u"salary", u"Salary"},
    {TransactionCategory::benefits, u"benefits", u"Benefits"},
    {TransactionCategory::vouchers, u"vouchers", u"Vouchers"},
    {TransactionCategory::sideIncome, u"side_income", u"Side Income"},
    {TransactionCategory::refunds, u"refunds", u"Refunds"},
    {TransactionCategory::transfers, u"transfers", u"Transfers"},
    {TransactionCategory::savings, u"savings", u"Savings"},
    {TransactionCategory::cash, u"cash", u"Cash"},
    {TransactionCategory::other, u"other", u"Other"},
};
// Catches a row forgotten or added, but not two rows swapped: the order has to be kept by hand,
// since lookups go by position.
static_assert(std::size(rows) == 34);

const RawValueIndex<ShortcutCategory> &index()
{
    // Built on the first call and shared from then on; C++ makes this initialisation safe when
    // several threads arrive at once.
    static const RawValueIndex<ShortcutCategory> built(rows);
    return built;
}

} // namespace

namespace ShortcutCategories {

const QList<ShortcutCategory> &allCases()
{
    return index().cases();
}

QString rawValue(ShortcutCategory category)
{
    return index().text(category);
}

std::optional<ShortcutCategory> fromRawValue(QStringView raw)
{
    return index().find(raw);
}

QString displayName(ShortcutCategory category)
{
    // The enum value is the row number: personalCare is 8, and rows[8] holds "Personal Care".
    // There is no range check, so a value cast from an unchecked integer must not reach this.
    return QString::fromUtf16(rows[int(category)].displayName);
}

QString typeDisplayName()
{
    return QStringLiteral("Category");
}

TransactionCategory transactionCategory(ShortcutCategory category)
{
    // Same positional lookup as displayName, with the same need for a declared enum value.
    return rows[int(category)].category;
}

} // namespace ShortcutCategories
