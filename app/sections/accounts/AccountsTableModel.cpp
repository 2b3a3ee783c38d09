/*
 * Works out each account's transaction count and balance, and shows the accounts as a table
 * grouped by entity name. The steps build on each other: figures() tallies the ledger, rows()
 * joins that tally with accounts and entities and sorts the result, and setRows() installs it.
 * From then on total() and the cells read only the installed rows, so a change in the ledger or
 * the accounts shows up after the steps are run again.
 */
#include "sections/accounts/AccountsTableModel.h"

#include "core/Color.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/AccountType.h"
#include "stores/BankAccountStore.h"
#include "widgets/AppTheme.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QLocale>

#include <algorithm>

AccountsTableModel::AccountsTableModel(QObject *parent) : QAbstractTableModel(parent) {}

AccountsTableModel::FigureMap AccountsTableModel::figures(const QList<BankAccount> &accounts,
                                                          const QList<Transaction> &transactions,
                                                          const QHash<QUuid, QString> &currencies)
{
    // One pass over the ledger for all accounts: a row belongs to its account, a row
    // without account to the default one (BankAccountStore::countingRule); the balance
    // counts the rows in the account's currency from the account's anchor on
    // (BankAccountStore::currentBalance).
    struct Sum
    {
        // Counts every row of the account, including those in another currency and those before
        // the anchor, so it can exceed the number of rows in the balance.
        qint64 count = 0;
        qint64 otherCurrency = 0;
        Decimal sum{0};
        std::optional<QDateTime> anchor;
        CountingRule rule;
    };
    std::vector<Sum> sums(size_t(accounts.size()));
    // Maps an account id to its positions in accounts, which are also its positions in sums; this
    // spares a search through the accounts for each transaction.
    QHash<QUuid, QList<qsizetype>> places;
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        const BankAccount &account = accounts.at(i);
        // Without a starting date the anchor stays empty, and every row in the account's currency
        // counts towards the balance.
        if (account.startingBalanceDate())
            sums[size_t(i)].anchor = BankAccountStore::balanceAnchorInstant(*account.startingBalanceDate());
        // An account missing from currencies is treated as a euro account.
        sums[size_t(i)].rule =
            BankAccountStore::countingRule(account, currencies.value(account.id(), QStringLiteral("EUR")));
        places[account.id()].append(i);
    }
    for (const Transaction &transaction : transactions) {
        const std::optional<QUuid> account = transaction.accountId();
        const auto found = places.constFind(account.value_or(BankAccount::defaultAccountID()));
        // The row names an account that isn't in the list, so it counts nowhere.
        if (found == places.constEnd())
            continue;
        for (const qsizetype i : *found) {
            Sum &sum = sums[size_t(i)];
            ++sum.count;
            // Rows in another currency are only counted, since their amounts can't be added to
            // this balance; the anchor isn't consulted for them.
            if (!sum.rule.isInCurrency(transaction))
                ++sum.otherCurrency;
            else if (!sum.anchor || !(transaction.date() < *sum.anchor))
                sum.sum = sum.sum + transaction.amount();
        }
    }
    FigureMap out;
    out.reserve(accounts.size());
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        const BankAccount &account = accounts.at(i);
        const Sum &sum = sums[size_t(i)];
        // Example: a starting balance of 100 with the anchor at 1 March 00:00, and rows of -20 on
        // 28 February, -30 at the anchor itself, +50 on 5 March and one in another currency. The
        // count is 4, the balance 100 - 30 + 50 = 120, and otherCurrency 1.
        out.insert(account.id(), {sum.count, account.startingBalance() + sum.sum, sum.otherCurrency});
    }
    return out;
}

// Accounts with equal entity names keep their incoming order, because the sort is stable. When no
// entities exist, all names are empty and the whole list stays as it came.
QList<AccountsTableModel::Row> AccountsTableModel::rows(const QList<BankAccount> &accounts,
                                                        const QHash<QUuid, EntityCell> &entities,
                                                        const FigureMap &figures, bool showArchived)
{
    const bool anyEntity = !entities.isEmpty();
    QList<Row> out;
    for (const BankAccount &account : accounts) {
        if (account.isArchived() && !showArchived)
            continue;
        Row row;
        row.account = account;
        if (!anyEntity) {
            row.entity.kind = EntityCell::Kind::none;
        } else if (account.entityId() && entities.contains(*account.entityId())) {
            row.entity = entities.value(*account.entityId());
        } else {
            // Covers both an account without an entity and one whose entity id isn't in the map.
            row.entity.kind = EntityCell::Kind::unassigned;
            row.entity.name = L10n::entity_unassigned();
            row.entity.symbol = QStringLiteral("tray.full");
            row.entity.colour = AppTheme::expense();
        }
        // An account without an entry in the map gets default-constructed figures.
        row.figures = figures.value(account.id());
        row.anchored = BankAccountStore::balanceIsAnchored(account);
        out.append(row);
    }
    // Ordinal, case-sensitive: the group name as characters, not as the locale sorts.
    std::stable_sort(out.begin(), out.end(),
                     [](const Row &a, const Row &b) { return a.entity.name.compare(b.entity.name) < 0; });
    return out;
}

// Takes the rows in the order given; grouping has already been done in rows().
void AccountsTableModel::setRows(QList<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Adds up the installed rows only, so archived accounts that rows() left out don't count. An empty
// table gives 0.
Decimal AccountsTableModel::total() const
{
    Decimal sum(0);
    for (const Row &row : m_rows)
        sum = sum + row.figures.balance;
    return sum;
}

int AccountsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AccountsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant AccountsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    // Answered before the column is looked at, so any cell of a row can identify its account.
    if (role == AccountIdRole)
        return row.account.id();
    // Strictly below zero: a balance of exactly 0 takes the income colour.
    const bool negative = row.figures.balance < Decimal(0);
    switch (index.column()) {
    case menuColumn:
        // SymbolRole hands out the symbol's name, DecorationRole the icon drawn from it; the name
        // and entity columns make the same split.
        if (role == SymbolRole || role == Qt::DecorationRole)
            return role == SymbolRole ? QVariant(QStringLiteral("ellipsis.circle"))
                                      : QVariant(SymbolIcons::icon(u"ellipsis.circle"));
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return L10n::mac_account_edit();
        return {};
    case nameColumn:
        if (role == Qt::DisplayRole)
            return ViewText::itemText(row.account.name());
        if (role == SymbolRole)
            return row.account.iconName();
        // A stored colour that can't be parsed falls back to the gradient's start colour.
        if (role == Qt::DecorationRole)
            return SymbolIcons::tinted(row.account.iconName(), 16,
                                       colorFromHex(row.account.colorHex()).value_or(AppTheme::gradientStart()));
        return {};
    case typeColumn:
        if (role == Qt::DisplayRole)
            return displayName(row.account.accountType());
        return {};
    case entityColumn:
        if (role == Qt::DisplayRole)
            return row.entity.kind == EntityCell::Kind::none ? QStringLiteral("—") : ViewText::itemText(row.entity.name);
        if (role == SymbolRole)
            return row.entity.symbol;
        if (role == Qt::DecorationRole && row.entity.kind != EntityCell::Kind::none)
            return SymbolIcons::tinted(row.entity.symbol, 16, row.entity.colour);
        // Only unassigned accounts get coloured text, which sets them apart from accounts with a
        // real entity.
        if (role == Qt::ForegroundRole && row.entity.kind == EntityCell::Kind::unassigned)
            return row.entity.colour;
        return {};
    case countColumn:
        if (role == Qt::DisplayRole)
            return L10n::activeLocale().toString(row.figures.transactionCount);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case balanceColumn:
        // The "≈" marks a balance without an anchor; the tooltip below follows the same flag and
        // explains the approximation instead of offering a correction.
        if (role == Qt::DisplayRole)
            return (row.anchored ? QString() : QStringLiteral("≈ ")) + MoneyText::euroFormatted(row.figures.balance);
        if (role == Qt::ForegroundRole)
            return negative ? AppTheme::expense() : AppTheme::income();
        // An archived account takes no correction (the store keeps its balance as it is).
        if (role == Qt::ToolTipRole && !row.account.isArchived())
            return row.anchored ? L10n::mac_balance_correct() : L10n::mac_balance_approx_help();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant AccountsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case nameColumn: return L10n::mac_name();
    case typeColumn: return L10n::mac_account_type();
    case entityColumn: return L10n::entity_column();
    case countColumn: return L10n::mac_nav_transactions();
    case balanceColumn: return L10n::mac_balance();
    // The menu column has no title and ends up here.
    default: return QString();
    }
}
