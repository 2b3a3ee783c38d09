#include "stores/commit/PoolCommit.h"
#include "stores/commit/ImportLog.h"

#include "model/TransactionEntity.h"
#include "persistence/FetchDescriptor.h"
#include "persistence/LargeSave.h"
#include "persistence/ModelContext.h"

#include <QElapsedTimer>
#include <QSet>

#include <memory>

namespace {

QSet<const ModelContainer *> &containersCommitting()
{
    static QSet<const ModelContainer *> containers;
    return containers;
}

std::function<void(PoolCommitPoint)> &poolCommitHook()
{
    static std::function<void(PoolCommitPoint)> hook;
    return hook;
}

} // namespace

bool isCommitting(const ModelContainer &container)
{
    return containersCommitting().contains(&container);
}

CommitClaim::CommitClaim(const ModelContainer &container) : m_container(&container)
{
    containersCommitting().insert(m_container);
}

CommitClaim::~CommitClaim()
{
    containersCommitting().remove(m_container);
}

void setPoolCommitHook(std::function<void(PoolCommitPoint)> hook)
{
    poolCommitHook() = std::move(hook);
}

void reachPoolCommitPoint(PoolCommitPoint point)
{
    if (const std::function<void(PoolCommitPoint)> &hook = poolCommitHook())
        hook(point);
}

InPool<PoolCommitDone> planDecideWrite(ModelContainer &container, const QList<Transaction> &rows,
                                       const FormerRows &formerRows, const CommitSetting &setting, CascadeInputs inputs,
                                       const std::function<void()> &opened, const HandOver &handOver)
{
    QElapsedTimer timer;
    timer.start();
    ModelContext context(container);
    // Read before the ledger's mark is asked for: every commit of another connection
    // after the mark changes it by the time this one holds the write lock.
    const std::optional<qint64> openedVersion = context.dataVersion();
    opened();
    reachPoolCommitPoint(PoolCommitPoint::opened);
    auto plan = planCommit(context, rows, setting, formerRows, true);
    if (!plan)
        return {std::nullopt, plan.error()};
    const qint64 planned = timer.nsecsElapsed();
    prepareRows(plan.value());
    const bool writes = !plan.value().rows.isEmpty() || !plan.value().enrichments.isEmpty();
    auto cascade = std::make_shared<ParallelCascade>(plan.value(), setting, std::move(inputs));
    cascade->start();
    PoolCommitDone done;
    // The ledger counted (for the review prompt and the write's page cache) while the
    // pool's other threads decide; nothing of the commit is in this context yet. A failed
    // count only costs the prompt.
    qint64 stored = 0;
    if (writes) {
        const auto counted = context.fetchCount(FetchDescriptor<TransactionEntity>());
        stored = counted ? counted.value() : 0;
    }
    // Every row is decided and built before the write lock is taken: another window's
    // save or a command-line run waits for the write alone, not for the cascade.
    done.tally = cascade->finished();
    const qint64 decided = timer.nsecsElapsed();
    if (writes && setting.countsLedger)
        plan.value().ledgerBefore = stored;
    std::optional<std::vector<WrittenRow>> written;
    if (stored >= largeSaveLedgerRows)
        context.limitPageCache(largeSavePageCacheKiB);
    reachPoolCommitPoint(PoolCommitPoint::beforeWriteLock);
    auto counts = writeCommit(context, plan.value(), setting, &written,
                              [] { reachPoolCommitPoint(PoolCommitPoint::underWriteLock); });
    const qint64 wrote = timer.nsecsElapsed();
    // The planned rows go here, in the pool, rather than on the store's thread.
    plan.value() = CommitPlan();
    qCDebug(lcImport, "commit of %lld rows in the pool: plan %.1f ms, decide %.1f ms, write %.1f ms, rest %.1f ms",
            qlonglong(rows.size()), double(planned) / 1e6, double(decided - planned) / 1e6,
            double(wrote - decided) / 1e6, double(timer.nsecsElapsed() - wrote) / 1e6);
    if (!counts)
        return {std::move(done), counts.error()};
    done.counts = counts.value();
    reachPoolCommitPoint(PoolCommitPoint::committed);
    // The store's context counts every commit it had not noticed yet as one change, ours
    // among them: this connection tells them apart. Another connection's commit after the
    // mark and before the write lock shows in the data version under the lock, one after
    // our commit in the version once the ledger took the rows (the connection is kept
    // until then); with either the ledger is read again.
    const bool othersBeforeWrite = !openedVersion || context.lastSave().dataVersionUnderLock != *openedVersion;
    if (written && !othersBeforeWrite) {
        done.ledgerTookRows = handOver(std::move(*written));
        reachPoolCommitPoint(PoolCommitPoint::handedOver);
        done.ledgerTookRows = done.ledgerTookRows && !context.othersCommittedSinceSave();
    }
    return {std::move(done), std::nullopt};
}
