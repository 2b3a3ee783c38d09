#include "stores/TransactionStore.h"
#include "stores/TransactionStoreImportInPool.h"
#include "stores/commit/CommitPlan.h"
#include "stores/commit/CommitWrite.h"
#include "stores/commit/ImportLog.h"
#include "stores/commit/PoolCommit.h"
#include "stores/commit/StatementReading.h"

#include "categorization/SmartCategorizationService.h"
#include "core/Clock.h"
#include "core/PoolHandOut.h"
#include "import/CSVParserError.h"
#include "import/ColumnMappingStore.h"
#include "import/StatementColumns.h"
#include "import/StatementFile.h"
#include "import/StatementFileError.h"
#include "stores/BankAccountStore.h"
#include "stores/ReviewGate.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <memory>
#include <variant>
#include <vector>

// The store's side of the import: its members call the stages of stores/commit/ with the
// values they need (the accounts, the setting, the cascade's inputs), and keep the store's
// state (importing, the last error, the ledger, the review prompt).

namespace {

// What a commit takes from the store before it starts, on the store's thread.
CommitSetting commitSetting(TransactionStore &store, const std::optional<QUuid> &accountId, bool countsLedger)
{
    CommitSetting setting;
    setting.accountId = accountId;
    setting.accounts = store.bankAccountStore().allAccounts();
    setting.targetType = store.bankAccountStore().account(accountId).accountType();
    setting.now = Clock::now();
    setting.countsLedger = countsLedger;
    return setting;
}

// The entity of an account's rows, as the store says.
EntityOf entityOfStore(TransactionStore &store)
{
    return [&store](const std::optional<QUuid> &accountId) { return store.entityId(accountId); };
}

// The end of a commit that saved, on the store's thread.
TransactionStore::CommitOutcome finishCommit(TransactionStore &store, const CommitCounts &counts)
{
    if ((counts.inserted > 0 || counts.enriched > 0) && !counts.refreshed)
        store.invalidateCaches();
    if (counts.inserted > 0 && counts.ledgerBefore >= 0)
        store.reviewGate().requestReviewIfAppropriate(counts.ledgerBefore + counts.inserted);
    store.setImporting(false);
    return TransactionStore::CommitOutcome{counts.inserted, counts.skipped, false, false, counts.addedMonths,
                                           counts.newestAdded};
}

} // namespace

StoreResult<QHash<QString, QList<StoredSignature>>>
TransactionStore::storedSignatures(const std::optional<QUuid> &accountId)
{
    assertThread();
    return readStoredSignatures(m_context, accountId);
}

QSet<QUuid> TransactionStore::accountIdsWithTransactions(const QList<BankAccount> &accounts)
{
    assertThread();
    return accountsWithRows(m_context, accounts);
}

TransactionStore::CommitOutcome TransactionStore::commitImport(const ImportResult &result,
                                                               const std::optional<QUuid> &accountId,
                                                               bool allowsReviewPrompt)
{
    assertThread();
    if (!startImport())
        return CommitOutcome{0, 0, true, false};
    const CommitSetting setting = commitSetting(*this, accountId, allowsReviewPrompt);
    auto plan = planCommit(m_context, result.transactions, setting, result.formerRows);
    if (!plan)
        return failImport(plan.error());
    Cascade cascade(categorizationService(), entityOfStore(*this), setting.targetType);
    decideCategories(plan.value(), cascade, 0, [] { return true; });
    prepareRows(plan.value());
    buildRows(plan.value().rows.data(), plan.value(), setting, 0, plan.value().rows.size());
    auto counts = m_ledger->saveOwn([&] { return writeCommit(m_context, plan.value(), setting); });
    if (!counts)
        return failImport(counts.error());
    if (counts.value().inserted > 0 || counts.value().enriched > 0) {
        m_ledger->afterOwnSave();
        counts.value().refreshed = true;
    }
    return finishCommit(*this, counts.value());
}

namespace {

// The rows an import into the account is compared with: the default account's also
// take rows without account, as the commit does when no account is given. The rest of
// the ledger goes to `others` when given.
QList<Transaction> rowsOfTarget(const QList<Transaction> &ledger, const std::optional<QUuid> &accountId,
                                QList<Transaction> *others = nullptr)
{
    const QUuid target = accountId.value_or(BankAccount::defaultAccountID());
    const auto belongs = [&target](const Transaction &transaction) {
        return BankAccountStore::belongs(transaction, target);
    };
    // Counted first: a ledger of one account is shared instead of copied row by row.
    const qsizetype count = std::count_if(ledger.cbegin(), ledger.cend(), belongs);
    if (count == ledger.size())
        return ledger;
    QList<Transaction> existing;
    existing.reserve(count);
    if (others)
        others->reserve(ledger.size() - count);
    for (const Transaction &transaction : ledger) {
        if (belongs(transaction))
            existing.append(transaction);
        else if (others)
            others->append(transaction);
    }
    return existing;
}

} // namespace

DuplicateCheckResult TransactionStore::checkImportForDuplicates(const ImportResult &result,
                                                                const std::optional<QUuid> &accountId)
{
    return DuplicateDetectionService().checkForDuplicates(result.transactions, rowsOfTarget(transactions(), accountId));
}

DuplicateCounts TransactionStore::countImportDuplicates(const QList<Transaction> &incoming,
                                                        const QList<Transaction> &ledger,
                                                        const std::optional<QUuid> &accountId)
{
    // Rows stored in another account are told apart: the sheet leaves them out unless asked.
    QList<Transaction> others;
    const QList<Transaction> target = rowsOfTarget(ledger, accountId, &others);
    return DuplicateDetectionService().countDuplicateKinds(incoming, target, others);
}

QList<DuplicateMatch> TransactionStore::checkQuickEntryForDuplicates(const Decimal &amount, const QString &description,
                                                                     const QDateTime &date)
{
    const Transaction entry(QUuid::createUuid(), date, description, amount, QStringLiteral("EUR"), std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, BankSource::manual,
                            Clock::now());
    return DuplicateDetectionService().findPotentialDuplicates(entry, transactions());
}

bool TransactionStore::startImport()
{
    if (m_isImporting || isCommitting(m_context.container()))
        return false;
    setImporting(true);
    setLastError(std::nullopt);
    return true;
}

TransactionStore::CommitOutcome TransactionStore::failImport(StoreFailure failure)
{
    setLastError(std::move(failure));
    setImporting(false);
    return CommitOutcome{0, 0, false, true};
}

// --- Import entry ----------------------------------------------------------------------

QFuture<std::optional<ImportResult>> TransactionStore::importFile(const QString &path)
{
    assertThread();
    const quint64 generation = ++m_importGeneration;
    setImporting(true);
    setLastError(std::nullopt);
    // Linux has no sandboxed file access to ask for: the path is read as it is.
    auto promise = std::make_shared<QPromise<std::optional<ImportResult>>>();
    promise->start();
    QFuture<std::optional<ImportResult>> answer = promise->future();

    // Told through children of the store: gone with it, so nothing is delivered to a
    // destroyed store and the promise's end cancels the future.
    runInPool(*this, [path] { return readStatementFile(path); },
              [this, generation, promise, path](QFuture<FileReading> reading) {
        FileReading read = reading.result();
        if (!read.result && read.failure) {
            finishImportFile(generation, *promise, std::nullopt, StoreFailure::reader(std::move(read.failure)));
            return;
        }
        if (read.result || generation != m_importGeneration) {
            finishImportFile(generation, *promise, std::move(read.result), std::nullopt);
            return;
        }
        if (!read.isCSV) {
            finishImportFile(generation, *promise, std::nullopt, std::nullopt);
            return;
        }
        onOwnerThread(*this, m_csvParser.parseAdaptive(read.csvData, m_columnMappingStore.get()),
                      [this, generation, promise, path](QFuture<ImportResult> parsing) {
            try {
                ImportResult result = parsing.result();
                // A letter or a list of words: nothing for the column mapping to offer.
                if (result.needsUserConfirmation && !hasStatementColumns(result)) {
                    finishImportFile(generation, *promise, std::nullopt,
                                     StoreFailure::reader(StatementFileError::noColumns(QFileInfo(path).fileName())));
                    return;
                }
                finishImportFile(generation, *promise, std::move(result), std::nullopt);
            } catch (const CSVParserError &error) {
                finishImportFile(generation, *promise, std::nullopt, StoreFailure::reader(error));
            } catch (const std::exception &error) {
                qCWarning(lcImport) << "CSV not read:" << error.what();
                finishImportFile(generation, *promise, std::nullopt, std::nullopt);
            }
        });
    });
    return answer;
}

void TransactionStore::finishImportFile(quint64 generation, QPromise<std::optional<ImportResult>> &promise,
                                        std::optional<ImportResult> result, std::optional<StoreFailure> failure)
{
    if (generation != m_importGeneration) {
        // A newer import owns the state now.
        promise.future().cancel();
        promise.finish();
        return;
    }
    if (result)
        logWarnings(*result);
    else if (failure)
        setLastError(std::move(failure));
    // A commit under way keeps the store importing.
    setImporting(isCommitting(m_context.container()));
    fulfil(promise, std::move(result));
}

QFuture<TransactionStore::CommitOutcome> TransactionStore::importWithMapping(const QByteArray &data,
                                                                             const ColumnMapping &mapping,
                                                                             const CSVStructure &structure,
                                                                             const std::optional<QUuid> &accountId)
{
    assertThread();
    setLastError(std::nullopt);
    auto promise = std::make_shared<QPromise<CommitOutcome>>();
    promise->start();
    QFuture<CommitOutcome> answer = promise->future();
    const auto deliver = [promise](CommitOutcome outcome) { fulfil(*promise, outcome); };

    using Parsed = std::variant<QList<Transaction>, StoreFailure>;
    const AdaptiveCSVParser parser = m_csvParser.adaptiveParser;
    auto parse = [parser, data, structure, mapping]() -> Parsed {
        try {
            return parser.parse(data, structure, mapping);
        } catch (const CSVParserError &error) {
            return StoreFailure::reader(error);
        }
    };
    // Only what the profile needs: the structure's cells go with the pool's work.
    runInPool(*this, std::move(parse),
            [this, deliver, mapping, headers = structure.headers, delimiter = structure.delimiter,
             headerRowIndex = structure.headerRowIndex, accountId](QFuture<Parsed> parsing) {
                Parsed parsed = parsing.takeResult();
                if (auto *failure = std::get_if<StoreFailure>(&parsed)) {
                    setLastError(*failure);
                    deliver(CommitOutcome{0, 0, false, true});
                    return;
                }
                // Remembered for the next file with these headers; a profile that fails to
                // save costs only the remembering.
                (void)m_columnMappingStore->saveMapping(headers, mapping, delimiter, headerRowIndex,
                                                       BankSource::unknown);
                // A watcher rather than then(this, …), whose continuation asserts once the
                // store has gone.
                onOwnerThread(*this,
                              commitImportInPool(*this, std::get<QList<Transaction>>(std::move(parsed)), accountId, true),
                              [deliver](QFuture<CommitOutcome> committing) {
                                  if (!committing.isCanceled())
                                      deliver(committing.result());
                              });
            });
    return answer;
}

TransactionStore::CommitOutcome TransactionStore::importCSV(const QString &path)
{
    assertThread();
    if (m_isImporting)
        return CommitOutcome{0, 0, true, false};
    QByteArray data;
    try {
        data = StatementFile::read(path);
    } catch (const StatementFileError &error) {
        setLastError(StoreFailure::reader(error));
        return CommitOutcome{0, 0, false, true};
    }
    return importCSV(data);
}

TransactionStore::CommitOutcome TransactionStore::importCSV(const QByteArray &data)
{
    assertThread();
    if (m_isImporting || isCommitting(m_context.container()))
        return CommitOutcome{0, 0, true, false};
    ImportResult result;
    try {
        result.transactions = CSVParser::parse(data, CSVParser::detectBank(data));
    } catch (const CSVParserError &error) {
        setLastError(StoreFailure::reader(error));
        return CommitOutcome{0, 0, false, true};
    }
    // The commit every road takes: rows already stored skipped, the cascade deciding the rest.
    return commitImport(result, std::nullopt, false);
}


namespace {

// A commit in the pool under way: planned, decided and written by one task of the pool,
// which hands the cascade's chunks to the pool's other threads; the store's thread only
// gives the inputs and takes the outcome.
struct PoolCommitRun
{
    std::optional<CommitClaim> claim;
    CommitSetting setting;
    QFuture<InPool<PoolCommitDone>> work;
    QPromise<TransactionStore::CommitOutcome> promise;
    // The ledger as the commit's context opened (TransactionStore::markLedger()).
    TransactionStore::LedgerMark mark;
    LedgerAnswer ledgerAnswer;
};

// The commit under way of each store (at most one: see containersCommitting()). The
// stores' thread.
QHash<const TransactionStore *, std::weak_ptr<PoolCommitRun>> &runningCommits()
{
    static QHash<const TransactionStore *, std::weak_ptr<PoolCommitRun>> runs;
    return runs;
}

void endRun(TransactionStore &store, const std::shared_ptr<PoolCommitRun> &shared,
            const std::optional<StoreError> &error, const CommitCounts &counts, bool ledgerTookRows)
{
    PoolCommitRun &run = *shared;
    TransactionStore::CommitOutcome outcome;
    if (!error && (counts.inserted > 0 || counts.enriched > 0)) {
        // The commit ends once the store holds its rows, and holds the file until then.
        CommitCounts refreshed = counts;
        refreshed.refreshed = true;
        QElapsedTimer landing;
        landing.start();
        const auto landed = [&store, run = shared, refreshed, landing](const char *how) {
            qCDebug(lcImport, "ledger %s after the commit: %.1f ms", how, double(landing.nsecsElapsed()) / 1e6);
            run->claim.reset();
            runningCommits().remove(&store);
            fulfil(run->promise, finishCommit(store, refreshed));
        };
        if (ledgerTookRows)
            landed("given the rows");
        else
            store.refreshInPool([landed] { landed("read again"); });
        return;
    }
    run.claim.reset();
    runningCommits().remove(&store);
    if (error) {
        // Nothing was written, or the pool's context rolled back: nothing is stored.
        store.setLastError(*error);
        store.setImporting(false);
        outcome.failed = true;
    } else {
        outcome = finishCommit(store, counts);
    }
    fulfil(run.promise, outcome);
}

} // namespace

QFuture<TransactionStore::CommitOutcome> commitImportInPool(TransactionStore &store, QList<Transaction> rows,
                                                            const std::optional<QUuid> &accountId,
                                                            bool allowsReviewPrompt, FormerRows formerRows)
{
    using Outcome = TransactionStore::CommitOutcome;
    Q_ASSERT_X(QThread::currentThread() == store.thread(), "commitImportInPool", "used off the store's thread");
    if (store.isImporting() || isCommitting(store.modelContext().container()))
        return QtFuture::makeReadyFuture(Outcome{0, 0, true, false});
    store.setImporting(true);
    store.setLastError(std::nullopt);
    auto run = std::make_shared<PoolCommitRun>();
    run->claim.emplace(store.modelContext().container());
    runningCommits().insert(&store, run);
    run->setting = commitSetting(store, accountId, allowsReviewPrompt);
    run->promise.start();
    QFuture<Outcome> answer = run->promise.future();
    ModelContainer &container = store.modelContext().container();
    // The store's end waits for the work, which uses the container.
    run->work = runInPool(
        store,
        [&container, &store, run, rows = std::move(rows), formerRows = std::move(formerRows), setting = run->setting,
         inputs = cascadeInputs(store.categorizationService(), run->setting, entityOfStore(store))]() mutable {
            // The ledger's mark, once this context is open: the store's thread and this
            // context then see together every commit of another connection until the write.
            const auto opened = [&store, run] {
                QMetaObject::invokeMethod(&store, [&store, run] { run->mark = store.markLedger(); },
                                          Qt::QueuedConnection);
            };
            // The main context heard of the commit before the first hop, and tells the
            // store after it (localChange): the ledger takes the rows once that was told.
            const auto handOver = [&store, run](std::vector<WrittenRow> written) {
                auto rows = std::make_shared<std::vector<WrittenRow>>(std::move(written));
                QMetaObject::invokeMethod(
                    &store,
                    [&store, run, rows] {
                        QMetaObject::invokeMethod(
                            &store,
                            [&store, run, rows] {
                                QElapsedTimer merge;
                                merge.start();
                                const bool taken = store.takeCommittedRows(run->mark, std::move(*rows));
                                if (taken)
                                    qCDebug(lcImport, "ledger took the rows: %.1f ms", double(merge.nsecsElapsed()) / 1e6);
                                run->ledgerAnswer.give(taken);
                            },
                            Qt::QueuedConnection);
                    },
                    Qt::QueuedConnection);
                return run->ledgerAnswer.wait();
            };
            return planDecideWrite(container, rows, formerRows, setting, std::move(inputs), opened, handOver);
        },
        [&store, run](QFuture<InPool<PoolCommitDone>> finished) {
            const InPool<PoolCommitDone> done = finished.result();
            if (done.value)
                store.categorizationService().takeTally(done.value->tally);
            endRun(store, run, done.error, done.value ? done.value->counts : CommitCounts(),
                   done.value && done.value->ledgerTookRows);
        },
        OwnerEnd::waits);
    return answer;
}

void finishCommitInPool(TransactionStore &store)
{
    const std::shared_ptr<PoolCommitRun> run = runningCommits().take(&store).lock();
    if (!run)
        return;
    // The work needs nothing more of this thread (the ledger takes no rows now): it goes
    // on to its end (the store's watcher waits for it too).
    run->ledgerAnswer.give(false);
    run->work.waitForFinished();
    const InPool<PoolCommitDone> done = run->work.result();
    if (done.value)
        store.categorizationService().takeTally(done.value->tally);
    if (done.error)
        qCWarning(lcImport) << "statement not stored as the store closed:" << done.error->localizedDescription();
}

