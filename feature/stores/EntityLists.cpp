#include "stores/EntityLists.h"

#include "core/PoolHandOut.h"

#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <utility>

QList<Transaction> entityRows(const QList<Transaction> &all, const QSet<QUuid> &accountIds,
                              bool takesRowsWithoutAccount)
{
    // A ledger has few accounts: the answers for the first ones met, kept in a short list,
    // spare a hash of each row's account.
    constexpr size_t remembered = 16;
    std::vector<std::pair<QUuid, bool>> known;
    known.reserve(remembered);
    const auto belongs = [&](const Transaction &transaction) {
        const std::optional<QUuid> &account = transaction.accountId();
        if (!account)
            return takesRowsWithoutAccount;
        for (const auto &[id, answer] : known) {
            if (id == *account)
                return answer;
        }
        const bool answer = belongsToAccounts(transaction, accountIds, takesRowsWithoutAccount);
        if (known.size() < remembered)
            known.emplace_back(*account, answer);
        return answer;
    };
    // Counted first, so the list is allocated once; an entity that owns every row shares
    // the ledger's list instead of copying each value.
    const qsizetype count = std::count_if(all.cbegin(), all.cend(), belongs);
    if (count == all.size())
        return all;
    QList<Transaction> list;
    list.reserve(count);
    for (const Transaction &transaction : all) {
        if (belongs(transaction))
            list.append(transaction);
    }
    return list;
}

const QList<Transaction> *EntityLists::rows(const QUuid &entity) const
{
    const auto found = m_rows.constFind(entity);
    return found != m_rows.constEnd() ? &*found : nullptr;
}

const QList<Transaction> &EntityLists::keepRows(const QUuid &entity, QList<Transaction> rows)
{
    return *m_rows.insert(entity, std::move(rows));
}

const CountedRows *EntityLists::counted(const QUuid &key) const
{
    const auto found = m_counted.constFind(key);
    return found != m_counted.constEnd() ? &*found : nullptr;
}

const CountedRows &EntityLists::keepCounted(const QUuid &key, CountedRows counted)
{
    return *m_counted.insert(key, std::move(counted));
}

void EntityLists::drop(bool counted)
{
    ++m_generation;
    if (m_rows.isEmpty() && (!counted || m_counted.isEmpty()))
        return;
    QThreadPool::globalInstance()->start(
        [byEntity = std::exchange(m_rows, {}),
         made = counted ? std::exchange(m_counted, {}) : QHash<QUuid, CountedRows>()]() mutable {
            byEntity.clear();
            made.clear();
        });
}

EntityLists::Released EntityLists::release()
{
    ++m_generation;
    return Released{std::exchange(m_rows, {}), std::exchange(m_counted, {})};
}

void EntityLists::prepareInPool(QObject &owner, const QList<Transaction> &ledger, std::vector<Wanted> wanted,
                                std::function<bool()> stillHolds)
{
    if (isPrepared())
        return;
    m_prepared = m_generation + 1;
    if (wanted.empty())
        return;
    using Made = std::vector<Wanted>;
    // The run holds copies only: a store gone meanwhile leaves it to end unheard.
    const quint64 generation = m_generation;
    auto make = [ledger, wanted = std::move(wanted)]() mutable {
        auto made = std::make_shared<Made>(std::move(wanted));
        for (Wanted &one : *made) {
            if (!one.hasRows)
                one.rows = entityRows(ledger, one.accounts, one.withoutAccount);
            one.counted = ::countedRows(one.rows, one.rule);
        }
        return made;
    };
    runInPool(owner, std::move(make),
              [this, generation, stillHolds = std::move(stillHolds)](QFuture<std::shared_ptr<Made>> finished) {
                  std::shared_ptr<Made> made = finished.takeResult();
                  // Dropped or replaced since, the lists would be of another ledger or accounts.
                  if (generation == m_generation && stillHolds()) {
                      for (Wanted &one : *made) {
                          if (!m_rows.contains(one.id))
                              m_rows.insert(one.id, std::exchange(one.rows, {}));
                          if (!m_counted.contains(one.id))
                              m_counted.insert(one.id, std::exchange(one.counted, {}));
                      }
                  }
                  QThreadPool::globalInstance()->start([made = std::move(made)]() mutable { made.reset(); });
              });
}
