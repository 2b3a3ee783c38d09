#pragma once

#include "model/Transaction.h"
#include "persistence/ModelContext.h"
#include "stores/LedgerRead.h"
#include "stores/commit/WrittenRows.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The whole ledger a store holds in memory, newest first, each row with its row id and
// place key, and how it follows what is stored.
//
// Thread: the owner's (asserted where a caller outside the store reaches it).
// Reads: read() answers the list held; else the read ahead, when nothing changed since it
// started; else it reads on this thread. A failed read answers an empty list and holds
// nothing. The list is an implicitly shared snapshot: a caller that keeps it keeps it whole.
// Own saves (saveOwn()): the list takes the rows the save wrote, read back by row id,
// instead of being read whole again; after a change it cannot know in detail (a save of
// this context by someone else, an emptied table) it is dropped. After another
// connection's commit, and at the end of a restore or an import committed in the pool, it
// is read again in the pool (readInPool()): the old list answers until the new one lands.
// An own save while such a read runs, or over a list that may lack another commit, never
// leaves the list for this thread to read: the list held takes the save's rows and keeps
// answering, and the read that lands (one is started if none runs) takes the rows of every
// own save since it started, as stored then, by row id; when it cannot, it is read in the
// pool once more. Once landed the list is what is stored, own saves and commits noticed
// meanwhile included.
// Ownership: the context (and its container) must outlive it; its end waits for a read
// under way. The hooks are the holder's and run on this thread.
class HeldLedger : public QObject
{
public:
    // What the holder does when the ledger changes under it.
    struct Hooks
    {
        // Refresh everything made from the ledger; with `keepLedger` the list itself stays
        // (else the hook drops it, through drop()).
        std::function<void(bool keepLedger)> refresh;
        // A read in the pool that refreshes nothing landed: it feeds the widget.
        std::function<void(const QList<Transaction> &)> feed;
        // A new list landed from the pool: what was made over the old one goes.
        std::function<void()> replaced;
    };
    // Where the ledger stands as a commit of another context begins (TransactionStore::
    // markLedger()).
    struct Mark
    {
        bool inStep = false;
        quint64 epoch = 0;
        quint64 commits = 0;
    };

    HeldLedger(ModelContext &context, std::shared_ptr<LedgerReadAhead> readAhead, Hooks hooks);
    ~HeldLedger() override;

    // The list held, or none.
    const QList<Transaction> *held() const { return m_rows ? &*m_rows : nullptr; }
    // The whole ledger, newest first (see Reads above).
    QList<Transaction> read();
    // How often read() read the whole ledger on this thread.
    quint64 readsOnThisThread() const { return m_readsHere; }
    // Held, what is stored as of the commits noticed now, read with nothing pending.
    bool inStep() const;
    // Changes whenever the list is dropped, read, patched or replaced.
    quint64 epoch() const { return m_epoch; }
    void drop();
    // Holds values read elsewhere (the start-up passes), without row ids: an own save then
    // reads it again in the pool.
    void hold(QList<Transaction> rows) { m_rows = std::move(rows); }
    // What the read ahead found for the start-up passes, while its list is the one held.
    const StartupChecks *startupChecks() const;
    // The same, handed over once.
    std::optional<StartupChecks> takeStartupChecks();

    // Runs a save of the holder's own (`save` calls the context) so that the list takes
    // what it wrote.
    template<typename Save>
    auto saveOwn(Save &&save) -> decltype(save())
    {
        m_ownSave = true;
        auto saved = save();
        m_ownSave = false;
        return saved;
    }
    // The refresh after a successful own save: the list stays when it was patched in step
    // with the store, or while a read in the pool brings what is stored (one is started for
    // a list out of step).
    void afterOwnSave();

    Mark mark();
    // The rows that commit inserted (and nothing else) into the list, instead of reading it
    // again (TransactionStore::takeCommittedRows()).
    bool takeCommittedRows(const Mark &mark, std::vector<WrittenRow> rows);

    // Reads the ledger in the pool, then refreshes with it held; `landed` runs once done.
    void refreshInPool(std::function<void()> landed);
    // A read in the pool: `announce` refreshes once it lands, else it only fills the list
    // and feeds the widget. A newer read takes over.
    void readInPool(bool announce);
    bool isReading() const { return m_poolReading; }
    bool isRefreshingInPool() const { return m_refreshInPool; }

private:
    void assertThread() const;
    // didSave() of the context: the list takes an own save's rows, or is marked out of step
    // (or dropped) when it cannot; a read under way in the pool notes the rows.
    void contextDidSave();
    // Applies the save's rows to the list held; false when they cannot be (it must then be
    // read again).
    bool patch(const ModelContext::SavedRows &rows);
    // The same over a list with its row ids and keys; false (and them untouched) when the
    // rows cannot be applied.
    bool patch(const ModelContext::SavedRows &rows, QList<Transaction> &ledger, std::vector<qint64> &rowIds,
               std::vector<qint64> &keys);
    // The read ahead taken as the list; false (and it dropped) when it may not hold what is
    // stored.
    bool takeReadAhead();
    void land(quint64 generation, quint64 commits, PoolLedger &read);
    // Whether the read under way is still to land on the list held (none held counts).
    bool poolReadLands() const { return m_poolReading && m_poolReadEpoch == m_epoch; }

    ModelContext &m_context;
    Hooks m_hooks;
    std::shared_ptr<LedgerReadAhead> m_readAhead;  // until the first read
    std::optional<StartupChecks> m_startupChecks;

    std::optional<QList<Transaction>> m_rows;
    // Beside the list: each row's row id and ledgerKey(), and whether the list is what is
    // stored as of noticedCommits() m_commits, read with nothing pending.
    std::vector<qint64> m_rowIds;
    std::vector<qint64> m_keys;
    bool m_inStep = false;
    quint64 m_commits = 0;
    bool m_ownSave = false;
    // Rows were written through this context by someone else since the list was read.
    bool m_lacksContextSave = false;
    quint64 m_readsHere = 0;
    // A read in the pool lands only on the list it was started from, or on what own saves
    // made of it since (m_poolReadEpoch follows them).
    quint64 m_epoch = 0;
    quint64 m_poolReadGeneration = 0;  // of the newest read in the pool
    bool m_poolReading = false;
    bool m_refreshInPool = false;  // the read under way refreshes when it lands
    // The epoch the read under way lands on, and what the saves since it started wrote:
    // the own saves' row ids, or that it must be read again (another connection's commit
    // met by an own save, a save of this context by someone else, more rows than are worth
    // reading one by one), which the read may not hold.
    quint64 m_poolReadEpoch = 0;
    std::vector<qint64> m_poolReadTouched;
    bool m_poolReadStale = false;
    std::vector<std::function<void()>> m_refreshLanded;
};
