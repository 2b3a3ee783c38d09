#pragma once

#include "core/Decimal.h"
#include "model/BankAccount.h"
#include "model/CountedRows.h"
#include "model/Transaction.h"
#include "persistence/StoreError.h"
#include "persistence/StoreResult.h"
#include "stores/LedgerStoreBase.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <optional>

class ModelContext;
class SettingsStore;

// The user's bank accounts, handed out as values: the list, the default account, an
// optional account filter, which transactions belong to an account, its balance and
// whether it may be deleted. Lives on the GUI thread.
//
// Membership: a transaction belongs to an account when its accountId is the account's
// id; the default account (BankAccount::defaultAccountID()) also takes the transactions
// without account.
//
// Writes return whether they were saved; a failed save leaves the context rolled back,
// the list as it was and the error in lastError().
class BankAccountStore : public LedgerStoreBase
{
    Q_OBJECT

public:
    static constexpr const char *defaultAccountIdKey = "accounts.defaultAccountId";

    BankAccountStore(ModelContext &modelContext, SettingsStore &settings, QObject *parent = nullptr);

    ModelContext &modelContext() const { return m_context; }

    // Every account, archived ones included, oldest first; cached.
    QList<BankAccount> allAccounts();
    // allAccounts() without the archived ones.
    QList<BankAccount> accounts();
    bool isMultiAccount();
    // The account with that id, or BankAccount::defaultAccount() for none or no match.
    BankAccount account(const std::optional<QUuid> &id);

    // The stored default while it names an active account, else the oldest active
    // account, else BankAccount::defaultAccountID().
    QUuid defaultAccountId();
    // False when the settings file could not be written.
    bool setDefaultAccountId(const QUuid &id);

    std::optional<QUuid> selectedFilterId() const { return m_selectedFilterId; }
    void setSelectedFilterId(const std::optional<QUuid> &id);
    // The active account the filter names, if any.
    std::optional<BankAccount> selectedFilterAccount();
    bool isFiltering();
    // The transactions of the filter account, order kept; all of them without a filter.
    QList<Transaction> applyFilter(const QList<Transaction> &transactions);

    // `suggested` when it is in the list, else `scoped` when it is, else the first account.
    static std::optional<QUuid> importTarget(const std::optional<QUuid> &suggested, const std::optional<QUuid> &scoped,
                                             const QList<BankAccount> &accounts);

    // Inserts the account or updates the stored one with its id.
    StoreResult<void> upsert(const BankAccount &account);
    StoreResult<void> archive(const BankAccount &account);
    StoreResult<void> unarchive(const BankAccount &account);
    // Deletes the stored account when no transaction belongs to it; true only when the
    // delete was saved.
    bool delete_(const BankAccount &account);

    // Stored transactions that belong to the account; 0 when the count fails.
    qint64 transactionCount(const QUuid &accountId);
    static bool belongs(const Transaction &transaction, const QUuid &accountId);
    // The rows the account's figures add (model/CountedRows.h): its own, the rows without
    // account for the default account, in `currencyCode` (its entity's).
    static CountingRule countingRule(const BankAccount &account, const QString &currencyCode);
    // The starting balance plus the account's transactions in `currencyCode`; with a
    // balance date only those from the start of the following day on (the starting
    // balance is the balance at the end of that day).
    static Decimal currentBalance(const BankAccount &account, const QList<Transaction> &transactions,
                                  const QString &currencyCode);
    // That balance added up row by row, for a caller that has already told which rows
    // belong to the account and are in its currency (one pass over many accounts).
    class BalanceSum
    {
    public:
        explicit BalanceSum(const BankAccount &account);
        // Counts the row unless it falls before the anchor.
        void add(const Transaction &transaction);
        Decimal balance() const { return m_start + m_sum; }

    private:
        Decimal m_start;
        std::optional<QDateTime> m_anchor;
        Decimal m_sum{0};
    };
    static bool balanceIsAnchored(const BankAccount &account);
    // The first instant that counts on top of an anchored starting balance: the start of
    // the calendar day after the balance date, in local time.
    static QDateTime balanceAnchorInstant(const QDateTime &startingBalanceDate);
    // Sets an active account's starting balance and its date and saves it; nothing for an
    // account that is archived or not stored.
    StoreResult<void> setBalanceAnchor(const Decimal &amount, const QUuid &accountId, const QDateTime &date);

    void refresh();
    // After all data was erased: forgets the default account and the filter.
    void resetAfterErase();

    qint64 refreshTrigger() const { return m_refreshTrigger; }

Q_SIGNALS:
    void refreshTriggerChanged();
    void selectedFilterIdChanged();

private:
    StoreResult<qint64> countTransactions(const QUuid &accountId);
    StoreResult<void> save();
    void invalidate();

    ModelContext &m_context;
    SettingsStore &m_settings;
    qint64 m_refreshTrigger = 0;
    std::optional<QList<BankAccount>> m_cachedAccounts;
    std::optional<QUuid> m_selectedFilterId;
};
