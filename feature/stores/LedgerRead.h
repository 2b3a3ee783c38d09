#pragma once

#include "model/Transaction.h"
#include "model/TransactionEntity.h"
#include "persistence/FetchDescriptor.h"
#include "persistence/ModelContainer.h"
#include "persistence/ModelContext.h"
#include "persistence/StoreResult.h"

#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QUuid>

#include <memory>
#include <optional>
#include <span>
#include <vector>

// The whole ledger read as values, as the transaction store holds it (newest first, each
// row's row id beside it): on the store's thread, in the pool, or ahead of the store
// while the window is built, where the read also looks for what the start-up passes look
// for. Any thread, each read on a context of its own thread; keeps no state.

// The ledger's order: newest first (equal dates by row id, highest first).
const FetchDescriptor<TransactionEntity> &ledgerNewestFirst();

// Every row as a value in the ledger's order, read by several connections at once where
// the context allows it (ModelContext::fetchValuesInParts). With `rowIds`, each row's row
// id beside it.
StoreResult<QList<Transaction>> readLedgerValues(ModelContext &context, std::vector<qint64> *rowIds);

// Category texts an older version stored, with the text that replaced each.
struct RenamedCategory
{
    const char *old;
    const char *current;
};
std::span<const RenamedCategory> renamedCategories();
// Whether a row holds a category text that was renamed since.
bool holdsOldCategoryText(const QList<Transaction> &values);
// The ids that more than one value carries.
QSet<QUuid> repeatedIds(const QList<Transaction> &values);

// What the start-up passes look for in the ledger, found in the pool by the read ahead:
// they take it for the ledger of that epoch (the store's) instead of a pass of their own.
struct StartupChecks
{
    quint64 epoch = 0;
    bool holdsOldText = false;
    QSet<QUuid> repeated;
};

// A read of the whole ledger in the pool, with each row's row id and place key.
struct PoolLedger
{
    StoreResult<QList<Transaction>> rows = StoreResult<QList<Transaction>>(QList<Transaction>());
    std::vector<qint64> rowIds;
    std::vector<qint64> keys;
    std::optional<StartupChecks> checks;  // the read ahead's, for the start-up passes
};
std::shared_ptr<PoolLedger> readPoolLedger(ModelContainer &container);
// Frees a ledger read in the pool, not on the calling thread (a million rows take long).
void releaseInPool(std::shared_ptr<PoolLedger> read);

// The whole ledger read in the pool before a store exists, with the commits and saves of
// the container's main context counted from its start: a store takes it only while
// nothing changed since. Made and dropped on the GUI thread; dropping it unused waits for
// the read (the container must outlive it).
class LedgerReadAhead
{
public:
    explicit LedgerReadAhead(ModelContext &context);
    ~LedgerReadAhead();
    LedgerReadAhead(const LedgerReadAhead &) = delete;
    LedgerReadAhead &operator=(const LedgerReadAhead &) = delete;

    ModelContext &context;
    quint64 commits = 0;
    bool rowsSaved = false;
    QMetaObject::Connection saves;
    QFuture<std::shared_ptr<PoolLedger>> read;
};
std::shared_ptr<LedgerReadAhead> startLedgerReadAhead(ModelContainer &container);
