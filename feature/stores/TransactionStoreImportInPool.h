#pragma once

#include "model/Transaction.h"
#include "stores/TransactionStore.h"

#include <QFuture>
#include <QList>
#include <QUuid>

#include <optional>

// TransactionStore::commitImport() with its dearest part off the store's thread: the rows
// are matched against the stored ones, inserted and saved on a context of the thread
// pool's own over the store's container, so a large statement does not hold the window.
// The store's thread gathers the accounts and decides the rows a reader left without
// category before, and invalidates the caches and asks for the review after; the future
// finishes there. Same outcome as commitImport(): refused at once while importing
// (isImporting() holds during the commit), one save, nothing stored on failure (in
// lastError()). The store waits for the work when it goes. Part of the import road
// (TransactionStoreImport.cpp). The store's thread.
QFuture<TransactionStore::CommitOutcome> commitImportInPool(TransactionStore &store, QList<Transaction> rows,
                                                            const std::optional<QUuid> &accountId,
                                                            bool allowsReviewPrompt);
