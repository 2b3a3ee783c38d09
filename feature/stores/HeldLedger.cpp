#include "stores/HeldLedger.h"

#include "core/PoolHandOut.h"
#include "model/TransactionEntity.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace {

// The most rows of own saves a read landing from the pool takes by row id on this thread;
// beyond, it is read again there.
constexpr size_t maximumRowsPatchedOnLanding = 2048;

} // namespace

HeldLedger::HeldLedger(ModelContext &context, std::shared_ptr<LedgerReadAhead> readAhead, Hooks hooks)
    : m_context(context),
      m_hooks(std::move(hooks)),
      m_readAhead(std::move(readAhead))
{
    // A commit of another context of the container: whoever made it refreshes; until then
    // no own save patches a list that lacks its rows.
    connect(&m_context, &ModelContext::localChange, this, [this] { m_inStep = false; });
    connect(&m_context, &ModelContext::didSave, this, &HeldLedger::contextDidSave);
}

HeldLedger::~HeldLedger() = default;

void HeldLedger::assertThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "HeldLedger", "used off its thread");
}

bool HeldLedger::inStep() const
{
    return m_rows && m_inStep && m_commits == m_context.noticedCommits();
}

void HeldLedger::drop()
{
    ++m_epoch;
    m_rows.reset();
    m_rowIds = {};
    m_keys = {};
    m_inStep = false;
    m_lacksContextSave = false;
}

const StartupChecks *HeldLedger::startupChecks() const
{
    return m_startupChecks && m_startupChecks->epoch == m_epoch ? &*m_startupChecks : nullptr;
}

std::optional<StartupChecks> HeldLedger::takeStartupChecks()
{
    std::optional<StartupChecks> checks = std::exchange(m_startupChecks, std::nullopt);
    if (checks && checks->epoch != m_epoch)
        return std::nullopt;
    return checks;
}

void HeldLedger::contextDidSave()
{
    const ModelContext::SaveSummary &summary = m_context.lastSave();
    const ModelContext::SavedRows *rows = summary.rowsOf<TransactionEntity>();
    if (!m_ownSave) {
        // Someone else wrote rows through this context: the next refresh reads them, and so
        // does the next own save, here, as whoever wrote them expects them then.
        if (rows) {
            m_inStep = false;
            m_lacksContextSave = m_rows.has_value();
            if (m_poolReading)
                m_poolReadStale = true;
        }
        return;
    }
    if (m_lacksContextSave) {
        drop();
        return;
    }
    // An emptied table: whatever is left is read again, as before (and a read under way,
    // which may hold the old rows, no longer lands).
    if (rows && rows->cleared) {
        if (m_rows || m_poolReading)
            drop();
        return;
    }
    // A read under way may have been made before this save: it takes the rows when it lands,
    // or is made again when it may lack another connection's commit this save met.
    const bool lands = poolReadLands();
    if (lands) {
        if (summary.followsOtherCommit)
            m_poolReadStale = true;
        if (rows) {
            for (const std::vector<qint64> *ids : {&rows->inserted, &rows->changed, &rows->deleted})
                m_poolReadTouched.insert(m_poolReadTouched.end(), ids->cbegin(), ids->cend());
        }
    }
    if (m_rows) {
        const bool wasInStep = !summary.followsOtherCommit && inStep();
        if (rows && !patch(*rows)) {
            // In step and nothing read in the pool: read again here, as before. Otherwise the
            // list held answers until the read in the pool lands, which then holds the rows.
            if (wasInStep && !lands) {
                drop();
                return;
            }
            if (lands)
                m_poolReadStale = true;
        }
        // A list patched out of step stays out of step (the patch keeps m_commits).
        if (!wasInStep)
            m_inStep = false;
    }
    if (lands)
        m_poolReadEpoch = m_epoch;
}

bool HeldLedger::patch(const ModelContext::SavedRows &rows)
{
    if (!patch(rows, *m_rows, m_rowIds, m_keys))
        return false;
    ++m_epoch;
    return true;
}

bool HeldLedger::patch(const ModelContext::SavedRows &rows, QList<Transaction> &ledger,
                       std::vector<qint64> &ledgerRowIds, std::vector<qint64> &ledgerKeys)
{
    const size_t size = size_t(ledger.size());
    // An emptied table, or so many rows that reading them one by one costs more than the
    // whole ledger.
    const size_t written = rows.inserted.size() + rows.changed.size();
    if (rows.cleared || written > size / 2 + 64 || ledgerRowIds.size() != size || ledgerKeys.size() != size)
        return false;

    std::vector<qint64> wanted;
    wanted.reserve(written);
    wanted.insert(wanted.end(), rows.inserted.cbegin(), rows.inserted.cend());
    wanted.insert(wanted.end(), rows.changed.cbegin(), rows.changed.cend());
    auto fresh = m_context.fetchStoredRows<TransactionEntity>(
        wanted, [](const TransactionEntity &row) { return row.toTransaction(); });
    if (!fresh)
        return false;
    // The stored rows' keys are kept beside them; only the written rows' are computed.
    std::vector<WrittenRow> incoming;
    incoming.reserve(size_t(fresh.value().size()));
    for (auto &[rowId, value] : fresh.value())
        incoming.push_back({ledgerKey(value), rowId, std::move(value)});
    sortForLedger(incoming);
    std::vector<qint64> gone;
    gone.reserve(rows.changed.size() + rows.deleted.size());
    gone.insert(gone.end(), rows.changed.cbegin(), rows.changed.cend());
    gone.insert(gone.end(), rows.deleted.cbegin(), rows.deleted.cend());
    return mergeIntoLedger(std::move(incoming), std::move(gone), ledger, ledgerRowIds, ledgerKeys);
}

void HeldLedger::afterOwnSave()
{
    // What contextDidSave() kept stays: in step, or patched while a read in the pool brings
    // what is stored. Reading it here would hold this thread for the whole ledger.
    const bool held = m_rows.has_value();
    const bool lands = poolReadLands();
    const bool wasInStep = inStep();
    m_hooks.refresh(held);
    if (lands)
        m_poolReadEpoch = m_epoch;
    else if (held && !wasInStep)
        readInPool(true);
}

HeldLedger::Mark HeldLedger::mark()
{
    assertThread();
    // Another connection's commit not noticed yet is noticed now (and the ledger read again).
    m_context.checkForRemoteChanges();
    return Mark{inStep() && !m_poolReading && !m_lacksContextSave, m_epoch, m_context.noticedCommits()};
}

bool HeldLedger::takeCommittedRows(const Mark &mark, std::vector<WrittenRow> rows)
{
    assertThread();
    // Another connection's commit not noticed yet is noticed now (and the ledger read
    // again); one the store's context counted with this commit, only the writing
    // connection tells (the caller asks it after this).
    m_context.checkForRemoteChanges();
    // The commit itself is the one change noticed since the mark; the list is the one
    // marked, and no read under way would land over it.
    if (!mark.inStep || !m_rows || m_epoch != mark.epoch || m_poolReading || m_lacksContextSave
        || m_context.noticedCommits() != mark.commits + 1)
        return false;
    if (!mergeIntoLedger(std::move(rows), {}, *m_rows, m_rowIds, m_keys))
        return false;
    ++m_epoch;
    m_commits = m_context.noticedCommits();
    m_inStep = true;
    m_hooks.refresh(true);
    return true;
}

QList<Transaction> HeldLedger::read()
{
    if (m_rows)
        return *m_rows;
    if (m_readAhead && takeReadAhead())
        return *m_rows;
    // Read with changes pending, the list holds rows that are not stored: no save patches it.
    const bool nothingPending = !m_context.hasChanges();
    const quint64 commits = m_context.noticedCommits();
    std::vector<qint64> rowIds;
    ++m_readsHere;
    auto rows = readLedgerValues(m_context, &rowIds);
    if (!rows)
        return {};
    ++m_epoch;
    m_rows = std::move(rows).value();
    m_rowIds = std::move(rowIds);
    m_keys.clear();
    m_keys.reserve(m_rowIds.size());
    for (const Transaction &transaction : std::as_const(*m_rows))
        m_keys.push_back(ledgerKey(transaction));
    // A commit noticed by the read itself is told by remoteChange(), which drops the list.
    m_inStep = nothingPending && commits == m_context.noticedCommits();
    m_commits = commits;
    m_lacksContextSave = false;
    return *m_rows;
}

bool HeldLedger::takeReadAhead()
{
    const std::shared_ptr<LedgerReadAhead> ahead = std::exchange(m_readAhead, nullptr);
    ahead->read.waitForFinished();
    std::shared_ptr<PoolLedger> read = ahead->read.takeResult();
    // A commit the main context has not polled for yet is noticed now, as a read here
    // would notice it.
    m_context.checkForRemoteChanges();
    const bool usable = &ahead->context == &m_context && !ahead->rowsSaved && !m_context.hasChanges()
                        && m_context.noticedCommits() == ahead->commits && read && read->rows;
    if (!usable) {
        releaseInPool(std::move(read));
        return false;
    }
    ++m_epoch;
    m_rows = std::move(read->rows).value();
    m_rowIds = std::move(read->rowIds);
    m_keys = std::move(read->keys);
    m_startupChecks = std::move(read->checks);
    if (m_startupChecks)
        m_startupChecks->epoch = m_epoch;
    // What is stored, with nothing pending and no commit since: as a read here would be.
    m_inStep = true;
    m_commits = ahead->commits;
    m_lacksContextSave = false;
    return true;
}

void HeldLedger::refreshInPool(std::function<void()> landed)
{
    assertThread();
    if (landed)
        m_refreshLanded.push_back(std::move(landed));
    readInPool(true);
}

void HeldLedger::readInPool(bool announce)
{
    // A newer read takes over; an older one that was to refresh still does, through this.
    m_refreshInPool = m_refreshInPool || announce;
    m_poolReading = true;
    const quint64 generation = ++m_poolReadGeneration;
    m_poolReadEpoch = m_epoch;
    m_poolReadTouched.clear();
    m_poolReadStale = false;
    const quint64 commits = m_context.noticedCommits();
    ModelContainer &container = m_context.container();
    // The end waits for the read, which uses the container.
    runInPool(
        *this, [&container] { return readPoolLedger(container); },
        [this, generation, commits](QFuture<std::shared_ptr<PoolLedger>> finished) {
            // Out of the watcher's keeping: a read that does not land (a newer one under way,
            // read again) is freed in the pool, not by the watcher on this thread.
            auto read = std::make_shared<PoolLedger>(std::move(*finished.result()));
            land(generation, commits, *read);
            releaseInPool(std::move(read));
        },
        OwnerEnd::waits);
}

void HeldLedger::land(quint64 generation, quint64 commits, PoolLedger &read)
{
    if (generation != m_poolReadGeneration)
        return;  // a newer read is under way and lands in its turn
    const bool readOk = bool(read.rows);
    // Only on the list the read started from, or on what own saves made of it since: a
    // read on this thread or a refresh since then is as new.
    const bool lands = readOk && m_poolReadEpoch == m_epoch;
    if (lands && !m_poolReadStale && !m_poolReadTouched.empty()) {
        // The own saves since the read started, which it may or may not hold: each of their
        // rows as stored now, or gone. Few rows, read by row id on this thread.
        ModelContext::SavedRows saved;
        saved.changed = std::move(m_poolReadTouched);
        m_poolReadTouched.clear();
        std::sort(saved.changed.begin(), saved.changed.end());
        saved.changed.erase(std::unique(saved.changed.begin(), saved.changed.end()), saved.changed.end());
        if (saved.changed.size() > maximumRowsPatchedOnLanding || !patch(saved, read.rows.value(), read.rowIds, read.keys))
            m_poolReadStale = true;
    }
    if (lands && m_poolReadStale) {
        // Read again in the pool; the list held keeps answering.
        readInPool(m_refreshInPool);
        return;
    }
    const bool announce = m_refreshInPool;
    m_poolReading = false;
    m_refreshInPool = false;
    m_poolReadTouched.clear();
    if (lands) {
        ++m_epoch;
        // The list it replaces goes in the pool: freeing 100,000 rows takes tens of
        // milliseconds, more than a frame of this thread.
        if (m_rows)
            QThreadPool::globalInstance()->start([old = std::exchange(m_rows, std::nullopt)]() mutable { old.reset(); });
        m_hooks.replaced();
        m_rows = std::move(read.rows).value();
        m_rowIds = std::move(read.rowIds);
        m_keys = std::move(read.keys);
        // What is stored, not what this context has pending; a commit noticed meanwhile
        // may be missing from it, so no save patches it then.
        m_commits = commits;
        m_inStep = commits == m_context.noticedCommits();
        m_lacksContextSave = false;  // such a save meanwhile made it read again
    }
    if (!announce) {
        if (m_rows)
            m_hooks.feed(*m_rows);
        return;
    }
    m_hooks.refresh(readOk && m_rows.has_value());
    std::vector<std::function<void()>> landed;
    landed.swap(m_refreshLanded);
    for (const auto &then : landed)
        then();
}
