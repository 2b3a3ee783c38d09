#pragma once

#include "import/ImportResult.h"
#include "model/Transaction.h"
#include "stores/TransactionStore.h"
#include "stores/commit/PoolCommit.h"

#include <QFuture>
#include <QList>
#include <QUuid>

#include <functional>
#include <optional>

// TransactionStore::commitImport() off the store's thread: one task of the thread pool
// matches the rows against the stored ones on a context of its own over the store's
// container, has the cascade decide the rows still without category in chunks on every
// free pool thread (from the cascade's inputs as the store's thread gave them at the
// start: the same answers as the store's own cascade), and only then takes the write
// lock to write the rows in the one save. The cached ledger then takes the rows written,
// as stored (TransactionStore::takeCommittedRows()), while the task waits with its
// connection, or, when it cannot (no ledger held, stored rows changed, another
// connection's commit meanwhile, also one after the write that the task's connection
// sees once the ledger took the rows), is read again in the pool (refreshInPool()); the
// caches are refreshed, the cascade's counts and rule uses handed to the service and the
// review asked for on the store's thread; the future finishes there, once the store holds
// the rows. Same outcome as commitImport(): refused at once while importing (isImporting()
// holds during the commit) or while another store over the same container commits, one
// save, nothing stored on failure (in lastError()). When the store goes meanwhile,
// finishCommitInPool() completes it: all rows are stored or none, and the future is
// cancelled. The store's side of stores/commit/PoolCommit.h. The store's thread.
// `formerRows`: the reader's ImportResult::formerRows, by which rows stored from an
// earlier reading are known.
QFuture<TransactionStore::CommitOutcome> commitImportInPool(TransactionStore &store, QList<Transaction> rows,
                                                            const std::optional<QUuid> &accountId,
                                                            bool allowsReviewPrompt, FormerRows formerRows = {});

// Completes the store's commit under way: waits for its task in the pool, which needs
// nothing of this thread. A failure is logged (there is no one left to tell). Called as
// the store goes, while its services still exist.
void finishCommitInPool(TransactionStore &store);
