#include "model/ColumnRole.h"

#include "localization/L10n.h"

QString rawValue(ColumnRole role)
{
    switch (role) {
    case ColumnRole::date: return QStringLiteral("date");
    case ColumnRole::amount: return QStringLiteral("amount");
    case ColumnRole::balance: return QStringLiteral("balance");
    case ColumnRole::currency: return QStringLiteral("currency");
    case ColumnRole::counterparty: return QStringLiteral("counterparty");
    case ColumnRole::counterpartyAccount: return QStringLiteral("counterpartyAccount");
    case ColumnRole::communication: return QStringLiteral("communication");
    case ColumnRole::transactionType: return QStringLiteral("transactionType");
    case ColumnRole::account: return QStringLiteral("account");
    case ColumnRole::ignore: return QStringLiteral("ignore");
    }
    return {};
}

template<>
const QList<ColumnRole> &allCases<ColumnRole>()
{
    static const QList<ColumnRole> cases = {
        ColumnRole::date,          ColumnRole::amount,          ColumnRole::balance,
        ColumnRole::currency,      ColumnRole::counterparty,    ColumnRole::counterpartyAccount,
        ColumnRole::communication, ColumnRole::transactionType, ColumnRole::account,
        ColumnRole::ignore,
    };
    return cases;
}

template<>
std::optional<ColumnRole> fromRawValue<ColumnRole>(QStringView raw)
{
    for (ColumnRole role : allCases<ColumnRole>()) {
        if (raw == rawValue(role))
            return role;
    }
    return std::nullopt;
}

QString displayNameKey(ColumnRole role)
{
    switch (role) {
    case ColumnRole::date: return QStringLiteral("column_role_date");
    case ColumnRole::amount: return QStringLiteral("column_role_amount");
    case ColumnRole::balance: return QStringLiteral("column_role_balance");
    case ColumnRole::currency: return QStringLiteral("column_role_currency");
    case ColumnRole::counterparty: return QStringLiteral("column_role_counterparty");
    case ColumnRole::counterpartyAccount: return QStringLiteral("column_role_counterparty_account");
    case ColumnRole::communication: return QStringLiteral("column_role_communication");
    case ColumnRole::transactionType: return QStringLiteral("column_role_transaction_type");
    case ColumnRole::account: return QStringLiteral("column_role_account");
    case ColumnRole::ignore: return QStringLiteral("column_role_ignore");
    }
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
