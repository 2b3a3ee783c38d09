#pragma once

#include "model/Transaction.h"

#include <QHash>
#include <QList>
#include <QUuid>

// How an incoming row matched a stored one.
enum class DuplicateMatchType {
    exact,
    nearDuplicate,
};

struct DuplicateMatch
{
    QUuid id;  // the incoming transaction's id
    Transaction incomingTransaction;
    Transaction existingTransaction;
    DuplicateMatchType matchType = DuplicateMatchType::exact;
};

// Every incoming row is in exactly one list, in incoming order.
struct DuplicateCheckResult
{
    QList<DuplicateMatch> exactDuplicates;
    QList<DuplicateMatch> nearDuplicates;
    QList<Transaction> uniqueTransactions;

    // The rows that look stored already, exact and near together (the import sheet's
    // count); the commit skips only the exact ones.
    qsizetype totalDuplicateCount() const { return exactDuplicates.size() + nearDuplicates.size(); }
    bool hasAnyDuplicates() const { return totalDuplicateCount() > 0; }
};

// How many incoming rows are stored already (exact: the import skips them) and how many
// only share a stored row's day and amount (near: the import adds them); of the others,
// those stored already in another account, by incoming id, with the account that holds
// the copy (none: a row without account).
struct DuplicateCounts
{
    qsizetype exact = 0;
    qsizetype near = 0;
    QHash<QUuid, std::optional<QUuid>> elsewhere {};

    qsizetype total() const { return exact + near; }
    bool operator==(const DuplicateCounts &) const = default;
};

// Compares incoming transactions with stored ones. Exact: equal signature (the instant to
// the second in UTC, the amount, the description). Near: same local day and equal amount.
// Stateless and pure; any thread.
class DuplicateDetectionService
{
public:
    // Matches as a multiset: the k-th incoming row with a signature matches the k-th
    // existing row with it, so genuine repeats within a statement beyond the stored ones
    // are not duplicates. A row that finds no exact partner may still be near.
    DuplicateCheckResult checkForDuplicates(const QList<Transaction> &incoming,
                                            const QList<Transaction> &existing) const;
    // The sizes of checkForDuplicates(...)'s two lists, without the lists. A row with no
    // exact partner in `existing` that has one in `elsewhere` (matched as a multiset too)
    // is counted there and not as near.
    DuplicateCounts countDuplicateKinds(const QList<Transaction> &incoming, const QList<Transaction> &existing,
                                        const QList<Transaction> &elsewhere = {}) const;
    // checkForDuplicates(...).totalDuplicateCount() without the lists.
    qsizetype countDuplicates(const QList<Transaction> &incoming, const QList<Transaction> &existing) const;
    // Every existing row that matches one transaction, exact before near for each row.
    QList<DuplicateMatch> findPotentialDuplicates(const Transaction &transaction,
                                                  const QList<Transaction> &existing) const;

    // "yyyy-MM-dd" of the local day, "|", the amount's canonical text.
    static QString nearKey(const Transaction &transaction);
};
