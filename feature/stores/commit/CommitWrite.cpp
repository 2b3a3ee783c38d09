#include "stores/commit/CommitWrite.h"
#include "stores/commit/RecordsWithIds.h"

#include "core/CalendarDates.h"

#include <QSet>
#include <QTimeZone>

#include <algorithm>

// A statement's rows come in date order: a row in the month of the one before costs two
// comparisons, not a conversion in the zone.
void noteAddedMonths(const std::vector<QDateTime> &dates, const std::vector<qsizetype> &inserted, CommitCounts &counts)
{
    const QTimeZone zone = CalendarDates::current();
    QDateTime monthStart;
    QDateTime nextMonth;
    for (const qsizetype i : inserted) {
        const QDateTime &date = dates[size_t(i)];
        if (!counts.newestAdded.isValid() || date > counts.newestAdded)
            counts.newestAdded = date;
        if (monthStart.isValid() && date >= monthStart && date < nextMonth)
            continue;
        monthStart = CalendarDates::startOfMonth(date, zone);
        nextMonth = CalendarDates::startOfNextMonth(date, zone);
        const auto at = std::lower_bound(counts.addedMonths.begin(), counts.addedMonths.end(), monthStart);
        if (at == counts.addedMonths.end() || *at != monthStart)
            counts.addedMonths.insert(at, monthStart);
    }
}

namespace {

// The planned rows (every one with its category by now) go to the account and are
// inserted, but for those that are stored by now: another window or program may have
// stored them since the plan was read. Under the store's write lock.
StoreResult<void> insertPlannedRows(ModelContext &context, CommitPlan &plan, const CommitSetting &setting,
                                    CommitCounts &counts)
{
    // Nothing committed since the plan read the stored rows: they are what is stored, and
    // as the plan left them they hold what it matched (the ledger is not read twice).
    std::unique_ptr<StoredRows> kept = std::move(plan.stored);
    if (kept && context.dataVersion() != plan.storedVersion)
        kept.reset();
    if (!kept) {
        QList<QString> wanted = plan.signatures;
        for (const QStringList &former : std::as_const(plan.formerSignatures))
            wanted.append(former);
        auto stored = readWantedSignatures(context, setting.accountId, wanted);
        if (!stored)
            return stored.error();
        kept = std::make_unique<StoredRows>(std::move(stored.value()), std::move(plan.matched));
    }
    StoredRows &storedRows = *kept;
    std::vector<qsizetype> fresh;
    fresh.reserve(size_t(plan.rows.size()));
    for (qsizetype i = 0; i < plan.signatures.size(); ++i) {
        const std::optional<QString> &number = plan.rows.at(i).counterpartyAccountNumber();
        const StoredSignature *storedRow = storedRows.take(plan.signatures.at(i));
        if (!storedRow) {
            if (const auto former = plan.formerSignatures.constFind(i); former != plan.formerSignatures.cend())
                storedRow = takeFormer(storedRows, *former);
        }
        if (storedRow) {
            if (storedRow->lacksCounterpartyAccountNumber && number)
                plan.enrichments.insert(storedRow->rowId, {storedRow->id, *number});
            ++counts.skipped;
            continue;
        }
        fresh.push_back(i);
    }
    // Written straight from the built rows, without a record each: nothing holds on to
    // them after the save but the store and the ledger.
    auto written = context.insertRows<TransactionEntity>(
        fresh.size(), [&](size_t k) { return writtenData(plan, fresh[k], setting); });
    if (!written)
        return written;
    counts.inserted += qint64(fresh.size());
    plan.inserted = std::move(fresh);
    return {};
}

// Stored rows given the counterparty number their copy brought, unless they have one by now.
StoreResult<void> applyEnrichments(ModelContext &context, const CommitPlan &plan, const CommitSetting &setting,
                                   CommitCounts &counts)
{
    if (plan.enrichments.isEmpty())
        return {};
    QSet<QUuid> ids;
    for (const auto &[id, number] : std::as_const(plan.enrichments))
        ids.insert(id);
    auto records = recordsWithIds(context, ids);
    if (!records)
        return records.error();
    for (const auto &record : std::as_const(records.value())) {
        const auto enrichment = plan.enrichments.constFind(record->persistentModelID().rowId());
        if (enrichment == plan.enrichments.cend() || record->counterpartyAccountNumber())
            continue;
        record->setCounterpartyAccountNumber(enrichment->second);
        record->setModifiedAt(setting.now);
        ++counts.enriched;
    }
    return {};
}

// The rows the save just made of the plan, as the ledger takes them (in its order), when
// it inserted them and nothing else after no other connection's commit: otherwise none,
// and the ledger is read again.
std::optional<std::vector<WrittenRow>> writtenRows(const ModelContext &context, CommitPlan &plan)
{
    const ModelContext::SaveSummary &summary = context.lastSave();
    const ModelContext::SavedRows *saved = summary.rowsOf<TransactionEntity>();
    if (summary.followsOtherCommit || !saved || saved->cleared || !saved->changed.empty() || !saved->deleted.empty()
        || saved->inserted.size() != plan.inserted.size())
        return std::nullopt;
    std::vector<WrittenRow> rows;
    rows.reserve(plan.inserted.size());
    for (size_t k = 0; k < plan.inserted.size(); ++k) {
        Transaction &value = plan.rows[plan.inserted[k]];
        rows.push_back({ledgerKey(value), saved->inserted[k], std::move(value)});
    }
    sortForLedger(rows);
    return rows;
}

} // namespace

StoreResult<CommitCounts> writeCommit(ModelContext &context, CommitPlan &plan, const CommitSetting &setting,
                                      std::optional<std::vector<WrittenRow>> *written,
                                      const std::function<void()> &underLock)
{
    CommitCounts counts;
    counts.skipped = plan.skipped;
    counts.ledgerBefore = plan.ledgerBefore;
    if (plan.rows.isEmpty() && plan.enrichments.isEmpty())
        return counts;
    auto saved = context.saveUnderWriteLock([&]() -> StoreResult<void> {
        if (underLock)
            underLock();
        if (!plan.rows.isEmpty()) {
            if (auto inserted = insertPlannedRows(context, plan, setting, counts); !inserted)
                return inserted;
        }
        return applyEnrichments(context, plan, setting, counts);
    });
    // On failure the engine rolled back: nothing of this commit is stored.
    if (!saved)
        return saved.error();
    noteAddedMonths(plan.dates, plan.inserted, counts);
    if (written)
        *written = writtenRows(context, plan);
    plan.rows.clear();
    plan.signatures.clear();
    plan.formerSignatures.clear();
    plan.inserted.clear();
    plan.dates.clear();
    plan.cutSignatures.clear();
    return counts;
}
