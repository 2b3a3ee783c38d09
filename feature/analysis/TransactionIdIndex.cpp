/*
 * Turns ids into row positions and follows them back into the caller's list, so the lookups return
 * pointers to the list's own rows, which hold only while that list stays unchanged. Each index
 * holds its own share of the positions, so one already made keeps working after the kept positions
 * are let go.
 */
#include "analysis/TransactionIdIndex.h"

#include "model/KeptForList.h"

#include <algorithm>

namespace {

using Positions = QHash<QUuid, qsizetype>;

// The empty second key for the kept positions: they depend on the list alone, so two of these are
// equal.
struct NoExtra
{
    bool operator==(const NoExtra &) const = default;
};

KeptForList<Positions, NoExtra> &keptIndexes()
{
    static KeptForList<Positions, NoExtra> kept(6);
    return kept;
}

std::shared_ptr<const Positions> positionsOf(const QList<Transaction> &transactions)
{
    auto positions = std::make_shared<Positions>();
    positions->reserve(transactions.size());
    // QHash::insert would replace an earlier position, so the test keeps the first. With ids A, B,
    // A the hash holds A at 0 and B at 1.
    for (qsizetype i = 0; i < transactions.size(); ++i)
        if (!positions->contains(transactions.at(i).id()))
            positions->insert(transactions.at(i).id(), i);
    return positions;
}

} // namespace

// An empty list is indexed directly and never enters the kept positions.
TransactionIdIndex::TransactionIdIndex(const QList<Transaction> &transactions)
    : m_transactions(transactions)
    , m_positions(transactions.isEmpty()
                      ? positionsOf(transactions)
                      : keptIndexes().get(transactions, NoExtra{}, [&] { return positionsOf(transactions); }))
{
}

void TransactionIdIndex::forgetKeptIndexes()
{
    keptIndexes().forget();
}

const Transaction *TransactionIdIndex::find(const QUuid &id) const
{
    const auto found = m_positions->constFind(id);
    return found == m_positions->cend() ? nullptr : &m_transactions.at(found.value());
}

QList<const Transaction *> TransactionIdIndex::members(const RecurringTransaction &series) const
{
    QList<qsizetype> positions;
    positions.reserve(series.memberIds().size());
    for (const QUuid &id : series.memberIds()) {
        // Ids that are not in the list are passed over, so the result can be shorter than the
        // series' member list.
        const auto found = m_positions->constFind(id);
        if (found != m_positions->cend())
            positions.append(found.value());
    }
    // List order, so that ties between equal dates fall the same way on every run.
    std::sort(positions.begin(), positions.end());
    QList<const Transaction *> result;
    result.reserve(positions.size());
    for (const qsizetype p : positions)
        result.append(&m_transactions.at(p));
    return result;
}

bool TransactionIdIndex::isCharge(const RecurringTransaction &series) const
{
    if (!series.averageAmount().isNegative())
        return false;
    // One spending member is enough. Members missing from the list prove nothing, so a series with
    // none of its members here is no charge, however negative its average.
    for (const QUuid &id : series.memberIds()) {
        const Transaction *member = find(id);
        if (member && member->countsAsSpending())
            return true;
    }
    return false;
}
