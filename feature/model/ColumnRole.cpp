/*
 * Gives CSV column roles their stored texts and their localised names. The display text is found
 * in two steps, role to key and key to text, so callers can also use the key alone.
 */
#include "model/ColumnRole.h"

#include "core/RawValueIndex.h"
#include "localization/L10n.h"

namespace {

// Declaration order.
constexpr QStringView kRawValues[] = {
    u"date", u"amount", u"debit", u"credit", u"balance", u"currency", u"counterparty", u"counterpartyAccount",
    u"communication", u"transactionType", u"account", u"ignore",
};

} // namespace

// The texts pair with the roles by position: counterpartyAccount is eighth in both lists. A new
// role needs its text at the matching place.
TILLWISE_RAW_VALUES(ColumnRole, kRawValues)

QString displayNameKey(ColumnRole role)
{
    // With no default case, compilers can warn when a new role lacks a key.
    switch (role) {
    case ColumnRole::date: return QStringLiteral("column_role_date");
    case ColumnRole::amount: return QStringLiteral("column_role_amount");
    case ColumnRole::debit: return QStringLiteral("column_role_debit");
    case ColumnRole::credit: return QStringLiteral("column_role_credit");
    case ColumnRole::balance: return QStringLiteral("column_role_balance");
    case ColumnRole::currency: return QStringLiteral("column_role_currency");
    case ColumnRole::counterparty: return QStringLiteral("column_role_counterparty");
    case ColumnRole::counterpartyAccount: return QStringLiteral("column_role_counterparty_account");
    case ColumnRole::communication: return QStringLiteral("column_role_communication");
    case ColumnRole::transactionType: return QStringLiteral("column_role_transaction_type");
    case ColumnRole::account: return QStringLiteral("column_role_account");
    case ColumnRole::ignore: return QStringLiteral("column_role_ignore");
    }
    // Reached only by a value outside the enum, which gets an empty key.
    return {};
}

QString displayName(ColumnRole role)
{
    return L10n::string(displayNameKey(role));
}

bool isRequired(ColumnRole role)
{
    return role == ColumnRole::date || role == ColumnRole::amount;
}
