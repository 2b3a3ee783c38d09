#pragma once

#include "stores/commit/StoredRows.h"

#include "import/ImportResult.h"
#include "model/AccountType.h"
#include "model/BankAccount.h"
#include "model/IBANMatcher.h"
#include "model/Transaction.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "persistence/StoreResult.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The commit's plan, the stage that reads only: the incoming rows matched as a multiset
// against the stored rows of the account (StoredRows), the copies skipped, the stored rows
// their copy gives a counterparty number, and the new rows with the account and the
// transfer category a counterparty account implies. Any thread, on a context of that
// thread; every input is a value.

// The reader's ImportResult::formerRows, by which rows stored from an earlier reading are known.
using FormerRows = QHash<QUuid, QList<ImportResult::FormerRow>>;

// IBANMatcher::accountMatching for the rows of one commit, each counterparty number
// worked out once: a statement names the same few counterparties again and again. When
// no account has a number (as before the user names one) no row is looked up at all.
class CounterpartAccounts
{
public:
    explicit CounterpartAccounts(const QList<BankAccount> &accounts)
        : m_accounts(accounts),
          m_anyNumbered(std::any_of(accounts.cbegin(), accounts.cend(), [](const BankAccount &account) {
              return IBANMatcher::normalize(account.accountNumber()).has_value();
          }))
    {
    }

    const std::optional<BankAccount> &matching(const QString &number)
    {
        static const std::optional<BankAccount> none;
        if (!m_anyNumbered)
            return none;
        auto found = m_byNumber.find(number);
        if (found == m_byNumber.end())
            found = m_byNumber.insert(number, IBANMatcher::accountMatching(number, m_accounts));
        return *found;
    }

private:
    const QList<BankAccount> &m_accounts;
    bool m_anyNumbered;
    QHash<QString, std::optional<BankAccount>> m_byNumber;
};

// The accounts of the list that own at least one stored transaction.
QSet<QUuid> accountsWithRows(ModelContext &context, const QList<BankAccount> &accounts);

// What a commit takes from its store before it starts, on the store's thread: the target
// account (none: the default), every account, the target's type and the commit's instant.
struct CommitSetting
{
    std::optional<QUuid> accountId;
    QList<BankAccount> accounts;
    AccountType targetType = AccountType::notSet;
    QDateTime now;
    // Whether the commit counts the ledger before it, for the review prompt.
    bool countsLedger = false;
};

// A commit's rows matched against the stored ones: the new rows in order, each with the
// account and the transfer category a counterparty account implies, and its signature;
// the stored rows (by row id) that get the counterparty number their copy brings.
struct CommitPlan
{
    QList<Transaction> rows;
    QList<QString> signatures;
    // Of `rows` (by place), the signatures of the rows an earlier reading made of them.
    QHash<qsizetype, QStringList> formerSignatures;
    // For the signatures of `rows`: how many incoming rows with it matched a stored row.
    QHash<QString, qsizetype> matched;
    QHash<qint64, std::pair<QUuid, QString>> enrichments;
    qint64 skipped = 0;
    qint64 ledgerBefore = -1;  // when counted
    bool refreshed = false;  // the caches already took the commit's rows
    std::vector<qsizetype> inserted;  // of `rows`, once written
    // The dates as the reader gave them, for the months the commit names.
    std::vector<QDateTime> dates;
    // Where buildRows() cut a row's texts to the ledger's caps: the signature of what is
    // stored (none where it is the row's own).
    std::vector<QString> cutSignatures;
    // When kept (a context of the commit's own): the stored rows the plan matched against,
    // as it left them, and the connection's data version before they were read. Under the
    // write lock they serve the second match while no other connection has committed since.
    std::unique_ptr<StoredRows> stored;
    std::optional<qint64> storedVersion;
};

// The first half of a commit, reading only: the rows are matched as a multiset against
// the stored rows of the account. With `keepsStored` the plan keeps the stored rows and
// the connection's data version for the second match under the write lock, and leaves
// the ledger's count (CommitSetting::countsLedger) to its caller.
StoreResult<CommitPlan> planCommit(ModelContext &context, const QList<Transaction> &rows, const CommitSetting &setting,
                                   const FormerRows &formerRows, bool keepsStored = false);

// Makes room for buildRows(), before the rows are built on several threads.
void prepareRows(CommitPlan &plan);

// The plan's rows [from, to) (`rows` is their list's data), decided, each replaced by the
// value a read of it gives once written (in the target account, its texts within the
// ledger's caps, its dates in UTC): the ledger takes them after the commit as they are,
// and the planned rows go meanwhile, a few at a time, into the memory the new ones take.
// Any thread, one range per thread.
void buildRows(Transaction *rows, CommitPlan &plan, const CommitSetting &setting, qsizetype from, qsizetype to);

// The fields a built row is written with: those its value came from (backingDataOf() of a
// value within the caps changes nothing but takes the signature of what it stores).
TransactionEntity::BackingData writtenData(const CommitPlan &plan, qsizetype i, const CommitSetting &setting);
