#pragma once

#include "stores/commit/Cascade.h"
#include "stores/commit/CommitPlan.h"
#include "stores/commit/CommitWrite.h"
#include "stores/commit/WrittenRows.h"

#include "categorization/SmartCategorizationService.h"
#include "persistence/ModelContainer.h"
#include "persistence/StoreError.h"

#include <QList>
#include <QMutex>
#include <QWaitCondition>

#include <functional>
#include <optional>
#include <vector>

// The commit in the pool, the stage that runs the others off the store's thread: the
// claim on the container, the plan, the parallel cascade and the write on a context of the
// task's own, and the hand-over of the rows written to the store's ledger. The store's
// side of the run (its promise, its ledger, its caches) is the store's own.

// Containers with an import commit under way. Two windows keep two stores over one
// container, and a store's own statement read ends meanwhile: a second commit would match
// against rows the first has not written yet and store them twice. The stores' thread.
bool isCommitting(const ModelContainer &container);

// Holds its container among those committing until released or gone. The stores' thread.
class CommitClaim
{
public:
    explicit CommitClaim(const ModelContainer &container);
    CommitClaim(const CommitClaim &) = delete;
    CommitClaim &operator=(const CommitClaim &) = delete;
    ~CommitClaim();

private:
    const ModelContainer *m_container;
};

// A half of a commit done in the pool: its value, or why nothing was stored.
template<typename T>
struct InPool
{
    std::optional<T> value;
    std::optional<StoreError> error;
};

// A commit done in the pool: what it stored, and what its cascade used; whether the
// ledger took the rows it wrote and nothing else was committed until it had.
struct PoolCommitDone
{
    CommitCounts counts;
    SmartCategorizationService::Snapshot::Tally tally;
    bool ledgerTookRows = false;
};

// The store's thread's answer to the pool's task, which waits for it: whether the ledger
// took the rows written. The first answer stands. Any thread.
class LedgerAnswer
{
public:
    void give(bool taken)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_taken) {
            m_taken = taken;
            m_given.wakeAll();
        }
    }
    bool wait()
    {
        QMutexLocker lock(&m_mutex);
        while (!m_taken)
            m_given.wait(&m_mutex);
        return *m_taken;
    }

private:
    QMutex m_mutex;
    QWaitCondition m_given;
    std::optional<bool> m_taken;
};

// The points of a commit in the pool at which another program may commit: its context
// open and the ledger's mark asked for, before the rows are planned; the rows decided,
// before the write lock; inside it; after the commit, before the ledger is offered the
// rows; after it took them (or not). For tests, which make another writer commit at each:
// `hook` (none: no hook) runs on the commit's pool thread at each point. Set before a
// commit starts, never during one.
enum class PoolCommitPoint { opened, beforeWriteLock, underWriteLock, committed, handedOver };
void setPoolCommitHook(std::function<void(PoolCommitPoint)> hook);
void reachPoolCommitPoint(PoolCommitPoint point);

// Plans, decides and writes a commit on a context of this thread's own. Any thread.
// `opened` runs once the context is open; `handOver` offers the ledger the rows written
// and answers whether it took them.
using HandOver = std::function<bool(std::vector<WrittenRow>)>;
InPool<PoolCommitDone> planDecideWrite(ModelContainer &container, const QList<Transaction> &rows,
                                       const FormerRows &formerRows, const CommitSetting &setting, CascadeInputs inputs,
                                       const std::function<void()> &opened, const HandOver &handOver);
