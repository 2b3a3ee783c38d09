#pragma once

#include "stores/commit/CommitPlan.h"
#include "stores/commit/WrittenRows.h"

#include "persistence/ModelContext.h"
#include "persistence/StoreResult.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>
#include <vector>

// The commit's write, the stage under the write lock: the planned rows matched again
// against what is stored at that moment, the new ones inserted, the enrichments applied,
// all in one save, and what the commit did counted. Any thread, on a context of that thread.

struct CommitCounts
{
    qint64 inserted = 0;
    qint64 skipped = 0;
    qint64 enriched = 0;  // stored rows given the counterparty number their copy brought
    qint64 ledgerBefore = -1;  // when counted
    bool refreshed = false;  // the caches already took the commit's rows
    QList<QDateTime> addedMonths;  // as CommitOutcome has them
    QDateTime newestAdded;
};

// The months of the inserted rows (`dates` at `inserted`) into the counts, as the commit's
// outcome has them: the first instant of each in the process's zone, oldest first, and the
// latest date.
void noteAddedMonths(const std::vector<QDateTime> &dates, const std::vector<qsizetype> &inserted, CommitCounts &counts);

// The second half, which uses the plan up: under the store's write lock the planned rows
// are matched again against what is stored at that moment, the new ones inserted, the
// enrichments applied, and all saved at once, so two commits (of this process or
// another) never store one row twice; on failure the context is rolled back and nothing
// is stored. The context must have nothing pending. `written`, when given, takes the rows
// the save made of the plan, in the ledger's order, or none when the ledger must be read
// again; `underLock` runs first under the lock (tests).
StoreResult<CommitCounts> writeCommit(ModelContext &context, CommitPlan &plan, const CommitSetting &setting,
                                      std::optional<std::vector<WrittenRow>> *written = nullptr,
                                      const std::function<void()> &underLock = {});
