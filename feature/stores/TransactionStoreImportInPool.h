#pragma once

#include "model/Transaction.h"
#include "stores/TransactionStore.h"

#include <QFuture>
#include <QList>
#include <QUuid>

#include <optional>

// TransactionStore::commitImport() with its dearest parts off the store's thread: the rows
// are matched against the stored ones on a context of the thread pool's own over the
// store's container, the cascade decides the rows still without category on the store's
// thread in short slices, and the rows are inserted and saved on a pool context again, so
// a large statement does not hold the window. The ledger is then read again in the pool
// (TransactionStore::refreshInPool()), the caches refreshed with it and the review asked
// for on the store's thread; the future finishes there, once the store holds the rows. Same outcome as
// commitImport(): refused at once while importing (isImporting() holds during the
// commit) or while another store over the same container commits, one save, nothing
// stored on failure (in lastError()). When the store goes meanwhile, finishCommitInPool()
// completes it: all rows are stored or none, and the future is cancelled. Part of the
// import road (TransactionStoreImport.cpp). The store's thread.
QFuture<TransactionStore::CommitOutcome> commitImportInPool(TransactionStore &store, QList<Transaction> rows,
                                                            const std::optional<QUuid> &accountId,
                                                            bool allowsReviewPrompt);

// Completes the store's commit under way, on this thread: waits for its write, or decides
// the rest of its rows and writes them on the store's context. A failure is logged (there
// is no one left to tell). Called as the store goes, while its services still exist.
void finishCommitInPool(TransactionStore &store);
