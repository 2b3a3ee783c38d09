/*
 * Turns the ledger and its settings into a backup, and adds a backup's records to a ledger that
 * may already hold some of them. An export first captures settings and entities on the service's
 * own thread, then reads the remaining records through a model context and encodes the document. A
 * restore checks the whole backup, inserts what the ledger lacks in one save, and only after that
 * save touches the default entity and the settings. Both run either directly or in the pool, where
 * the work gets a context of its own and leaves its outcome in a shared object. A pool run is
 * settled exactly once, by its completion handler or by the service's destructor. The static entry
 * points at the end choose the pool when the store's backup service is this class.
 */
#include "data/BackupService.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/PoolHandOut.h"
#include "core/SettingsStore.h"
#include "core/UuidText.h"
#include "data/BackupCoding.h"
#include "model/AccountType.h"
#include "model/BankAccountEntity.h"
#include "model/BankSource.h"
#include "model/CustomCategoryEntity.h"
#include "model/EntityKind.h"
#include "model/FinancialEntity.h"
#include "model/InterEntityTransfer.h"
#include "model/InterEntityTransferType.h"
#include "model/LearnedCategoryRule.h"
#include "model/NetWorthCategory.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "model/SavingsGoalEntity.h"
#include "model/TransactionCategory.h"
#include "model/TransactionEntity.h"
#include "model/TransactionEntryLimits.h"
#include "model/TransactionSubcategory.h"
#include "persistence/LargeSave.h"
#include "persistence/ModelContext.h"
#include "stores/CustomCategoryStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <functional>

// Info is the lowest level enabled here by default, so the timings logged with qCDebug stay silent
// until debug output is switched on for this category.
Q_LOGGING_CATEGORY(lcRestore, "BackupService.restore", QtInfoMsg)

namespace {

using D = BackupDocument;
using S = BackupDocument::Settings;

// The raw value of a known subcategory; none for an absent or unknown one.
std::optional<QString> knownSubcategory(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // The text goes through the enum and back, so whatever is returned is a raw value this build
    // can read again.
    const auto subcategory = fromRawValue<TransactionSubcategory>(*text);
    return subcategory ? std::optional<QString>(rawValue(*subcategory)) : std::nullopt;
}

// --- Export ------------------------------------------------------------------------------

template<typename R, typename Convert>
StoreResult<void> readAll(ModelContext &context, QList<std::invoke_result_t<Convert &, const R &>> &into,
                          Convert convert)
{
    // No sort: the order the records were stored in, so two exports agree.
    auto read = context.fetchValues(FetchDescriptor<R>(), convert);
    // On a failed fetch the target list is left as it was and the error goes up to the caller.
    if (!read)
        return read.error();
    into = std::move(read).value();
    return {};
}

// A stored record's backup record: what the member tables name in both, as they name
// it; the rest set after by the caller.
template<typename Record, typename Entity>
Record recordOf(const Entity &entity)
{
    Record r;
    // The copy goes by member names, so a field named differently on the two sides, such as an
    // entity's kind, has to be set by the caller afterwards.
    BackupCoding::copyFromStored(entity.backingData(), r);
    return r;
}

// Bank source and account type are normalised on the way out: an unknown source becomes
// BankSource::unknown, and an absent or unknown account type becomes AccountType::notSet. The
// backup therefore carries only raw values known to this build in these two fields.
D::Account accountRecord(const BankAccountEntity &entity)
{
    const auto &d = entity.backingData();
    D::Account r = recordOf<D::Account>(entity);
    r.bankSource = rawValue(fromRawValue<BankSource>(d.bankSourceRawValue).value_or(BankSource::unknown));
    r.accountType = rawValue(d.accountTypeRawValue ? fromRawValue<AccountType>(*d.accountTypeRawValue).value_or(AccountType::notSet)
                                                   : AccountType::notSet);
    return r;
}

// Used as the converter for each stored transaction during an export. It replaces two of the
// copied fields, because the generic copy takes over texts that the enums may not know.
D::Row rowRecord(const TransactionEntity &entity)
{
    const auto &d = entity.backingData();
    D::Row r = recordOf<D::Row>(entity);
    // The value form's subcategory: an unknown text has none.
    r.subcategoryRawValue = knownSubcategory(d.subcategoryRawValue);
    r.bankSource = rawValue(fromRawValue<BankSource>(d.bankSourceRawValue).value_or(BankSource::unknown));
    return r;
}

// The default flag is not read from the entity's stored data but worked out by comparing ids.
// Without a default id every record gets false, and finishRestore() then has no default to take
// from the backup.
D::Entity entityRecord(const FinancialEntity &entity, const std::optional<QUuid> &defaultId)
{
    const auto &d = entity.backingData();
    D::Entity r = recordOf<D::Entity>(entity);
    r.kind = d.kindRawValue;
    r.isDefault = defaultId && *defaultId == d.id;
    return r;
}

// --- Restore -----------------------------------------------------------------------------

template<typename R, typename Key>
StoreResult<QSet<Key>> storedKeys(ModelContext &context, QList<FieldReference<R>> fields,
                                  std::function<Key(const R &)> key)
{
    // Only the fields that form the key are asked for, to keep the read of a large table small.
    // The fields and the key function belong together: a key that starts to read another field
    // needs that field added to its caller's list.
    FetchDescriptor<R> descriptor;
    descriptor.propertiesToFetch = std::move(fields);
    auto keys = context.fetchValues(descriptor, key);
    if (!keys)
        return keys.error();
    return QSet<Key>(keys.value().cbegin(), keys.value().cend());
}

// A record without an entity needs a key part of its own, so that it is a duplicate only of
// another record without one. The star cannot be mistaken for the text of an id.
QString entityKeyPart(const std::optional<QUuid> &entityId)
{
    return entityId ? uuidText(*entityId) : QStringLiteral("*");
}

// Expects a day already moved to its start, or two snapshots of one day would get different keys.
// In UTC, a time of 90000 seconds has its day start at 86400, which without an entity gives the
// key "*|86400".
QString snapshotKey(const std::optional<QUuid> &entityId, const QDateTime &startOfDay)
{
    return entityKeyPart(entityId) + u'|' + QString::number(startOfDay.toSecsSinceEpoch());
}

QDateTime now()
{
    return Clock::now();
}

// Holds a reference to the summary, so what is counted here shows up at once in the summary that
// writeRecords() returns. The kind names are the keys of the tallies and must stay the same for
// inserted and skipped.
struct Counter
{
    BackupImportSummary &summary;
    void inserted(const char *kind) { ++summary.inserted[QLatin1String(kind)]; }
    void skipped(const char *kind) { ++summary.skipped[QLatin1String(kind)]; }
};

// Lets restoreById() see at compile time whether a make function may decline a record. This
// general form answers no; the specialisation for std::optional answers yes.
template<typename T>
struct IsOptional : std::false_type
{
};
template<typename T>
struct IsOptional<std::optional<T>> : std::true_type
{
};

// The records of a kind with an identifier: those whose id is neither stored nor came
// earlier in this backup are inserted as `make(record)` gives them (a `make` that gives
// an optional leaves a record out with none, counted by `make`), the others counted
// skipped.
template<typename Entity, typename Record, typename Make>
StoreResult<void> restoreById(ModelContext &context, const QList<Record> &records, const char *kind, Counter &count,
                              Make make)
{
    // Read once before the loop and then kept up to date in memory, which spares a query for each
    // record.
    auto ids = storedKeys<Entity, QUuid>(context, {Entity::Field::id},
                                         [](const Entity &e) { return e.backingData().id; });
    if (!ids)
        return ids.error();
    for (const Record &r : records) {
        if (ids.value().contains(r.id)) {
            count.skipped(kind);
            continue;
        }
        // Noting the id at once makes a repeat within the backup count as skipped. With A stored
        // and a backup of A, B, B, the result is one inserted and two skipped.
        ids.value().insert(r.id);
        // The branch not chosen is discarded at compile time. An ordinary if would not do, since a
        // plain BackingData has neither a test for emptiness nor a dereference.
        if constexpr (IsOptional<decltype(make(r))>::value) {
            auto made = make(r);
            if (!made)
                continue;
            context.insert(std::make_shared<Entity>(std::move(*made)));
        } else {
            context.insert(std::make_shared<Entity>(make(r)));
        }
        count.inserted(kind);
    }
    return {};
}

// Every record the ledger lacks, inserted and saved at once; counts in the summary.
// The decoded backup's row keys and bytes are let go once used, before the save's end.
StoreResult<BackupImportSummary> writeRecords(ModelContext &context, BackupCoding::Decoded &decoded,
                                              const QTimeZone &calendar)
{
    // A reference into decoded, which stays valid throughout because only the row keys and the
    // bytes are released further down, not the document.
    const BackupDocument &document = decoded.document;
    BackupImportSummary summary;
    Counter count{summary};
    // Taken once, so all records of this restore that carry a restore time share the same one.
    const QDateTime restoredAt = now();
    StoreResult<void> restored;

    // The list is optional: an export of a ledger without entities leaves it out, and nothing is
    // counted for the kind then.
    if (document.entities) {
        restored = restoreById<FinancialEntity>(context, *document.entities, "entities", count, [&](const D::Entity &r) {
            FinancialEntity::BackingData d;
            if (BackupCoding::copyToStored(r, d))
                ++summary.recordTextsCut;
            // Set after the copy, since the field has another name in the backup. A kind this
            // build does not know is stored as other instead of losing the entity.
            d.kindRawValue = rawValue(fromRawValue<EntityKind>(r.kind).value_or(EntityKind::other));
            d.updatedAt = restoredAt;
            return d;
        });
        if (!restored)
            return restored.error();
    }

    restored = restoreById<BankAccountEntity>(context, document.accounts, "accounts", count, [&](const D::Account &r) {
        BankAccountEntity::BackingData d;
        if (BackupCoding::copyToStored(r, d))
            ++summary.recordTextsCut;
        // These two assignments replace what the copy brought. An unreadable bank source or
        // account type falls back to a neutral value, so the account itself is still restored.
        d.bankSourceRawValue = rawValue(fromRawValue<BankSource>(r.bankSource).value_or(BankSource::unknown));
        d.accountTypeRawValue = rawValue(fromRawValue<AccountType>(r.accountType).value_or(AccountType::notSet));
        d.modifiedAt = restoredAt;
        return d;
    });
    if (!restored)
        return restored.error();

    restored = restoreById<CustomCategoryEntity>(
        context, document.customCategories, "custom_categories", count, [&](const D::CustomCategory &r) {
            CustomCategoryEntity::BackingData d;
            if (BackupCoding::copyToStored(r, d))
                ++summary.recordTextsCut;
            d.createdAt = restoredAt;
            d.modifiedAt = restoredAt;
            return d;
        });
    if (!restored)
        return restored.error();

    restored = restoreById<SavingsGoalEntity>(context, document.savingsGoals, "savings_goals", count, [&](const D::Goal &r) {
        SavingsGoalEntity::BackingData d;
        if (BackupCoding::copyToStored(r, d))
            ++summary.recordTextsCut;
        return d;
    });
    if (!restored)
        return restored.error();

    {
        // Net worth items are matched by name and category instead of by id. The same name under
        // another category is therefore a different item and does not hold this one back.
        auto keys = storedKeys<NetWorthItemEntity, QString>(
            context, {NetWorthItemEntity::Field::name, NetWorthItemEntity::Field::categoryRawValue},
            [](const NetWorthItemEntity &e) { return e.backingData().name + u'|' + e.backingData().categoryRawValue; });
        if (!keys)
            return keys.error();
        for (const D::NetWorthItem &r : document.netWorthItems) {
            // Unlike an account's type, an unknown category has no fallback value here, so the
            // item is left out and counted among the skipped.
            if (keys.value().contains(r.name + u'|' + r.categoryRawValue)
                || !fromRawValue<NetWorthCategory>(r.categoryRawValue)) {
                count.skipped("net_worth_items");
                continue;
            }
            NetWorthItemEntity::BackingData d;
            if (BackupCoding::copyToStored(r, d))
                ++summary.recordTextsCut;
            context.insert(std::make_shared<NetWorthItemEntity>(std::move(d)));
            count.inserted("net_worth_items");
        }
    }

    if (document.netWorthSnapshots) {
        // The stored days are brought to the start of the day in the same calendar as the backup's
        // days. Comparing raw times would miss a snapshot of the same day taken at another hour.
        auto keys = storedKeys<NetWorthSnapshotEntity, QString>(
            context, {NetWorthSnapshotEntity::Field::day, NetWorthSnapshotEntity::Field::entityId},
            [&calendar](const NetWorthSnapshotEntity &e) {
                return snapshotKey(e.backingData().entityId, CalendarDates::startOfDay(e.backingData().day, calendar));
            });
        if (!keys)
            return keys.error();
        for (const D::NetWorthSnapshot &r : *document.netWorthSnapshots) {
            const QDateTime day = CalendarDates::startOfDay(r.day, calendar);
            const QString key = snapshotKey(r.entityId, day);
            if (keys.value().contains(key)) {
                count.skipped("net_worth_snapshots");
                continue;
            }
            keys.value().insert(key);
            NetWorthSnapshotEntity::BackingData d;
            if (BackupCoding::copyToStored(r, d))
                ++summary.recordTextsCut;
            // The stored day must be the one the key was made from, whatever time of day the
            // backup names, so that the next restore recognises this snapshot.
            d.day = day;
            context.insert(std::make_shared<NetWorthSnapshotEntity>(std::move(d)));
            count.inserted("net_worth_snapshots");
        }
    }

    {
        auto keys = storedKeys<LearnedCategoryRule, QString>(
            context, {LearnedCategoryRule::Field::merchantKey, LearnedCategoryRule::Field::entityId},
            [](const LearnedCategoryRule &e) {
                return entityKeyPart(e.backingData().entityId) + u'|' + e.backingData().merchantKey;
            });
        if (!keys)
            return keys.error();
        for (const D::LearnedRule &r : document.learnedRules) {
            const QString key = entityKeyPart(r.entityId) + u'|' + r.merchantKey;
            // Looked up before the test so that the same value decides whether the rule is taken
            // and is stored further down.
            const std::optional<TransactionCategory> category = fromRawValue<TransactionCategory>(r.categoryRawValue);
            // A rule with an unknown category is turned away before its key is noted. A later rule
            // in the backup for the same merchant and entity, with a known category, can still be
            // inserted.
            if (keys.value().contains(key) || !category) {
                count.skipped("learned_rules");
                continue;
            }
            // A second rule for one merchant and entity would make the rule picked a matter of chance.
            keys.value().insert(key);
            LearnedCategoryRule::BackingData d;
            if (BackupCoding::copyToStored(r, d))
                ++summary.recordTextsCut;
            d.categoryRawValue = rawValue(*category);
            d.subcategoryRawValue = knownSubcategory(r.subcategoryRawValue);
            context.insert(std::make_shared<LearnedCategoryRule>(std::move(d)));
            count.inserted("learned_rules");
        }
    }

    // The transactions are decoded again one at a time at the save, each straight into its
    // row (a ledger of a million rows would otherwise be held whole); here only which.
    std::vector<qsizetype> rows;
    {
        auto ids = storedKeys<TransactionEntity, QUuid>(context, {TransactionEntity::Field::id},
                                                        [](const TransactionEntity &e) { return e.backingData().id; });
        if (!ids)
            return ids.error();
        rows.reserve(decoded.rowKeys.size());
        // Goes through the keys in the order of the backup, so the indexes gathered in rows only
        // rise. The row reader depends on this: it moves forward only and refuses an index it has
        // already passed.
        for (qsizetype i = 0; i < qsizetype(decoded.rowKeys.size()); ++i) {
            const BackupCoding::Decoded::RowKey &r = decoded.rowKeys[size_t(i)];
            if (ids.value().contains(r.id)) {
                count.skipped("transactions");
                continue;
            }
            ids.value().insert(r.id);
            // The ledger takes no amount above its limit, whatever the road.
            if (!TransactionEntryLimits::acceptsAmount(r.amount)) {
                // Such a transaction is counted here alone, neither as inserted nor as skipped, so
                // the summary can tell it apart from one that was already stored.
                ++summary.amountsLeftOut;
                continue;
            }
            rows.push_back(i);
            count.inserted("transactions");
        }
    }
    // Swapping with an empty vector gives the memory back right away; clear() would keep the
    // capacity allocated during the whole save.
    std::vector<BackupCoding::Decoded::RowKey>().swap(decoded.rowKeys);
    // A backup row's stored form; true when a text was cut on the way.
    const auto storedRow = [restoredAt](const D::Row &r, TransactionEntity::BackingData &d) {
        // Copied unchecked, so custom and community categories survive.
        const bool cut = BackupCoding::copyToStored(r, d);
        d.subcategoryRawValue = knownSubcategory(r.subcategoryRawValue);
        d.bankSourceRawValue = rawValue(fromRawValue<BankSource>(r.bankSource).value_or(BankSource::unknown));
        d.modifiedAt = restoredAt;
        const bool keptCut = TransactionEntity::keepTextsWithinLimits(d);
        // The signature is made last, after the texts were brought within their limits, so that it
        // matches the description that is actually stored.
        d.signature = TransactionEntity::makeSignature(d.date, d.amount, d.transactionDescription);
        // Both steps have already run by now and left their answers in variables. Calling them
        // inside this expression could let the first answer suppress the second step.
        return keptCut || cut;
    };

    // Like the entities, transfers are optional in the document. An unknown transfer type is
    // stored as other, so the transfer is not lost.
    if (document.interEntityTransfers) {
        restored = restoreById<InterEntityTransfer>(
            context, *document.interEntityTransfers, "transfers", count, [&](const D::Transfer &r) {
                InterEntityTransfer::BackingData d;
                if (BackupCoding::copyToStored(r, d))
                    ++summary.recordTextsCut;
                d.transferTypeRawValue = rawValue(
                    fromRawValue<InterEntityTransferType>(r.transferType).value_or(InterEntityTransferType::other));
                d.createdAt = restoredAt;
                return d;
            });
        if (!restored)
            return restored.error();
    }

    QElapsedTimer clock;
    clock.start();
    auto saved = context.saveUnderWriteLock([&]() -> StoreResult<void> {
        // The reader holds the bytes alone and lets them go after the last row, before the
        // store makes the table's indexes or commits.
        std::optional<BackupCoding::RowReader> reader(decoded.rows());
        // The reader shares the same byte buffer, so clearing this copy does not disturb it. It
        // only makes sure that decoded no longer keeps the buffer alive when the reader lets go.
        decoded.bytes = QByteArray();
        // One record serves all rows, which spares building it anew for each; the reader resets it
        // before it fills it, so nothing carries over from the row before.
        D::Row r;
        bool unread = false;
        // The rows must be asked for in rising order of k. With rows holding 0 and 2, the reader
        // reads element 0, skips element 1 and reads element 2; asking for 0 again would fail.
        auto written = context.insertRows<TransactionEntity>(rows.size(), [&](size_t k) {
            TransactionEntity::BackingData d;
            // The callback has to hand back a row and cannot report an error itself. A failed read
            // is only noted here, and the row returned for it is an empty one.
            if (!reader || !reader->read(rows[k], r))
                unread = true;
            else if (storedRow(r, d))
                ++summary.textsCut;
            if (k + 1 == rows.size())
                reader.reset();
            return d;
        });
        // Turns a noted read failure into an error of the whole save, so that the empty rows are
        // not accepted as transactions. An error from the insert itself is passed on unchanged
        // below.
        if (written && unread)
            return StoreError(StoreError::Kind::saveFailed, QStringLiteral("the backup changed while it was read"));
        return written;
    });
    if (!saved)
        return saved.error();
    qCDebug(lcRestore, "save of %zu transactions: %.1f ms", rows.size(), double(clock.nsecsElapsed()) / 1e6);
    return summary;
}

} // namespace

// What an export reads on the store's thread before the records: the settings and the
// entities, which go through the GUI-thread holders.
struct BackupService::Captured
{
    QDateTime exportedAt;
    S settings;
    QList<D::Entity> entities;
    QList<D::EntitySettings> entitySettings;
};

// A restore's records, written in the pool: the document and what was counted.
struct BackupService::Written
{
    // The finish step tells three outcomes apart: an error is set, a document is set, or neither
    // is. Neither means the work did not get to an outcome, and the caller is told the service is
    // unavailable.
    std::optional<BackupError> error;
    std::shared_ptr<const BackupDocument> document;
    BackupImportSummary summary;
};

// Work of the pool under way: settled on this thread when it ends or the service goes.
struct BackupService::Run
{
    QFuture<void> work;
    // The flag is true when the destructor settles the run, and false when the work's completion
    // does.
    std::function<void(bool going)> finish;
    bool settled = false;
};

BackupService::BackupService(ModelContext &context, SettingsStore &settings, QObject *parent)
    : QObject(parent), m_context(context), m_settings(settings)
{
}

// Takes the list out of the member first, so the loop runs over its own copy. Waiting ends only
// the work in the pool; the answer still has to be given, and that happens here instead of in the
// completion handler. The context and the settings must therefore outlive the service.
BackupService::~BackupService()
{
    // The work uses the container and its answer the settings: both stay until it ends.
    for (const std::shared_ptr<Run> &run : std::exchange(m_runs, {})) {
        run->work.waitForFinished();
        settle(*run, true);
    }
}

void BackupService::settle(Run &run, bool going)
{
    if (run.settled)
        return;
    // Set before the call, because finish runs callers' hooks and completes a promise. Should any
    // of that lead back here, the run is already marked and is not finished a second time.
    run.settled = true;
    run.finish(going);
}

// The run's finish function must be set before this is called, as the completion handler calls it
// without a check. The list keeps the run within the destructor's reach until it is settled.
void BackupService::start(const std::shared_ptr<Run> &run, std::function<void()> work)
{
    run->work = runInPool(*this, std::move(work), [this, run](const QFuture<void> &) {
        settle(*run, false);
        std::erase(m_runs, run);
    });
    m_runs.push_back(run);
}

// Must run on the service's thread even for an export in the pool, since the settings and the
// entity store are used here. The result is plain data that can be handed to another thread.
BackupService::Captured BackupService::capture(const QDateTime &exportedAt)
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "BackupService", "used off its thread");
    Captured captured;
    captured.exportedAt = exportedAt;
    captured.settings = currentSettings(m_settings, QString());
    FinancialEntityStore entities(m_context, m_settings);
    const std::optional<QUuid> defaultId = entities.defaultEntityId();
    for (const std::shared_ptr<FinancialEntity> &entity : entities.allEntities()) {
        captured.entities.append(entityRecord(*entity, defaultId));
        // The plain keys' settings are the document's own; every other entity's go beside.
        const QString prefix = entities.settingsKeyPrefix(entity->id());
        // An empty prefix means the entity uses the plain keys, which were already read into the
        // document's own settings. Adding it here would store the same settings twice.
        if (!prefix.isEmpty())
            captured.entitySettings.append(D::EntitySettings{entity->id(), currentSettings(m_settings, prefix)});
    }
    return captured;
}

namespace {

// Works on whichever context it is given, so the direct export passes the service's and the pool
// its own. The first read that fails ends it with that error; a partly filled document is not
// returned.
StoreResult<BackupDocument> readDocument(ModelContext &context, const QDateTime &exportedAt, S settings,
                                         QList<D::Entity> entities, QList<D::EntitySettings> entitySettings)
{
    BackupDocument document;
    document.exportedAt = exportedAt;
    document.settings = std::move(settings);
    StoreResult<void> read;
    if (!(read = readAll<BankAccountEntity>(context, document.accounts, accountRecord)))
        return read.error();
    if (!(read = readAll<CustomCategoryEntity>(context, document.customCategories,
                             recordOf<D::CustomCategory, CustomCategoryEntity>)))
        return read.error();
    if (!(read = readAll<SavingsGoalEntity>(context, document.savingsGoals, recordOf<D::Goal, SavingsGoalEntity>)))
        return read.error();
    if (!(read = readAll<NetWorthItemEntity>(context, document.netWorthItems,
                             recordOf<D::NetWorthItem, NetWorthItemEntity>)))
        return read.error();
    if (!(read = readAll<LearnedCategoryRule>(context, document.learnedRules,
                             recordOf<D::LearnedRule, LearnedCategoryRule>)))
        return read.error();
    if (!(read = readAll<TransactionEntity>(context, document.transactions, rowRecord)))
        return read.error();
    // Read into a local list because the document's member is optional. It is set even when the
    // list is empty, so a backup without snapshots still contains the field.
    QList<D::NetWorthSnapshot> snapshots;
    if (!(read = readAll<NetWorthSnapshotEntity>(context, snapshots,
                             recordOf<D::NetWorthSnapshot, NetWorthSnapshotEntity>)))
        return read.error();
    document.netWorthSnapshots = std::move(snapshots);
    // A ledger without entities is written as version 1, which readers that know only that version
    // accept. Entities, transfers and entity settings come in together with version 2.
    document.version = entities.isEmpty() ? 1 : 2;
    if (!entities.isEmpty()) {
        QList<D::Transfer> transfers;
        if (!(read = readAll<InterEntityTransfer>(context, transfers, recordOf<D::Transfer, InterEntityTransfer>)))
            return read.error();
        document.entities = std::move(entities);
        document.interEntityTransfers = std::move(transfers);
        document.entitySettings = std::move(entitySettings);
    }
    return document;
}

BackupResult<QByteArray> encoded(const StoreResult<BackupDocument> &document)
{
    if (!document)
        return BackupError::store(document.error());
    std::optional<QByteArray> bytes = BackupCoding::encode(document.value());
    // The encoder gives no bytes when a value cannot be written. This becomes a store error with
    // its own key, so the caller does not receive an incomplete backup.
    if (!bytes)
        return BackupError::store(StoreError(StoreError::Kind::fetchFailed,
                                             QStringLiteral("a value of the ledger cannot be written to a backup"),
                                             QStringLiteral("backup_export_value_unwritable")));
    return std::move(*bytes);
}

} // namespace

BackupResult<BackupDocument> BackupService::makeDocument(const QDateTime &exportedAt)
{
    Captured captured = capture(exportedAt);
    auto document = readDocument(m_context, captured.exportedAt, std::move(captured.settings),
                                 std::move(captured.entities), std::move(captured.entitySettings));
    if (!document)
        return BackupError::store(document.error());
    return std::move(document).value();
}

BackupResult<QByteArray> BackupService::exportData(const QDateTime &exportedAt)
{
    Captured captured = capture(exportedAt);
    return encoded(readDocument(m_context, captured.exportedAt, std::move(captured.settings),
                                std::move(captured.entities), std::move(captured.entitySettings)));
}

QFuture<BackupResult<QByteArray>> BackupService::exportDataInPool(const QDateTime &exportedAt)
{
    using Result = BackupResult<QByteArray>;
    // Captured before the work starts, while still on the service's thread; the work then moves
    // the lists out of it and reads only the database.
    auto captured = std::make_shared<Captured>(capture(exportedAt));
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    auto answer = std::make_shared<std::optional<Result>>();
    ModelContainer &container = m_context.container();
    auto run = std::make_shared<Run>();
    // Runs once the work has ended, so reading the answer needs no lock. An answer still empty
    // means the work did not run. The flag is ignored because an export has no hooks to hold back.
    run->finish = [promise, answer](bool) { fulfil(*promise, answer->value_or(Result(BackupError::unavailable()))); };
    start(run, [&container, captured, answer] {
        // The pool gets a context of its own on the shared container; the service's context stays
        // with its own thread.
        ModelContext context(container);
        answer->emplace(encoded(readDocument(context, captured->exportedAt, std::move(captured->settings),
                                             std::move(captured->entities), std::move(captured->entitySettings))));
    });
    return promise->future();
}

// Does everything on the calling thread. The backup is checked to its end before the first record
// is written, and an error in either step returns before the settings are touched.
BackupResult<BackupImportSummary> BackupService::importData(const QByteArray &data)
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "BackupService", "used off its thread");
    BackupResult<BackupCoding::Decoded> decoded = BackupCoding::decodeLeavingRows(data);
    if (!decoded)
        return decoded.error();
    auto written = writeRecords(m_context, decoded.value(), CalendarDates::current());
    if (!written)
        return BackupError::store(written.error());
    return finishRestore(decoded.value().document, written.value());
}

// On success the order is fixed: recordsStored runs right after the save, then the default entity
// and settings are written, then afterRestore runs, and last the result is given. On failure
// neither hook runs.
QFuture<BackupResult<BackupImportSummary>> BackupService::importDataInPool(
    QByteArray data, std::function<void()> afterRestore,
    std::function<void(const BackupImportSummary &)> recordsStored)
{
    using Result = BackupResult<BackupImportSummary>;
    Q_ASSERT_X(QThread::currentThread() == thread(), "BackupService", "used off its thread");
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    auto written = std::make_shared<Written>();
    ModelContainer &container = m_context.container();
    // Read here and copied into the work, so the snapshots' days are worked out in the time zone
    // that applied when the restore was asked for.
    const QTimeZone calendar = CalendarDates::current();
    auto run = std::make_shared<Run>();
    // The work lets the bytes go once the rows are written: none of it is kept after.
    auto bytes = std::make_shared<QByteArray>(std::move(data));
    auto work = [&container, bytes, calendar, written] {
        QElapsedTimer clock;
        clock.start();
        // Moves the bytes out of the shared holder, which the lambda would otherwise keep filled.
        // Only the decoded backup then holds on to them, and writeRecords() can really free them.
        BackupResult<BackupCoding::Decoded> decoded = BackupCoding::decodeLeavingRows(std::exchange(*bytes, {}));
        qCDebug(lcRestore, "backup checked: %.1f ms", double(clock.nsecsElapsed()) / 1e6);
        if (!decoded) {
            written->error = decoded.error();
            return;
        }
        // The lambda limits the life of the context: it is gone before the outcome is recorded,
        // and its larger page cache with it.
        StoreResult<BackupImportSummary> counted = [&] {
            ModelContext context(container);
            // One save of the whole backup.
            context.limitPageCache(largeSavePageCacheKiB);
            return writeRecords(context, decoded.value(), calendar);
        }();
        if (!counted) {
            written->error = BackupError::store(counted.error());
            return;
        }
        written->document = std::make_shared<const BackupDocument>(std::move(decoded.value().document));
        written->summary = counted.value();
    };
    // Capturing this is sound because the destructor settles every run still listed before the
    // members go. The work writes the shared outcome and this reads it only after the work has
    // ended.
    run->finish = [this, promise, written, afterRestore = std::move(afterRestore),
                   recordsStored = std::move(recordsStored)](bool going) {
        if (written->error) {
            promise->addResult(Result(*written->error));
        } else if (!written->document) {
            promise->addResult(Result(BackupError::unavailable()));
        } else {
            // The hooks belong to the caller and are left out while the service is being
            // destroyed; what they refer to may be going too.
            if (recordsStored && !going)
                recordsStored(written->summary);
            // The records are stored: their settings go with them, also as the service goes.
            Result restored = finishRestore(*written->document, written->summary);
            if (afterRestore && !going)
                afterRestore();
            promise->addResult(std::move(restored));
        }
        promise->finish();
    };
    start(run, std::move(work));
    return promise->future();
}

BackupResult<BackupImportSummary> BackupService::finishRestore(const BackupDocument &document,
                                                               BackupImportSummary summary)
{
    // Only now that every record is stored: the default entity, then the settings.
    FinancialEntityStore entities(m_context, m_settings);
    // A default the ledger already has is kept. Otherwise the first flagged entity wins: with A
    // unflagged and B and C flagged, B becomes the default and the loop stops.
    if (document.entities && !entities.defaultEntityId()) {
        for (const D::Entity &entity : *document.entities) {
            if (entity.isDefault) {
                entities.setDefaultEntityId(entity.id);
                break;
            }
        }
    }
    if (document.settings) {
        restoreSettings(m_settings, *document.settings, QString());
        summary.settingsRestored = true;
    }
    if (document.entitySettings) {
        // Each entry goes under the key prefix of its own entity, so one entity's settings do not
        // overwrite another's or the plain ones.
        for (const D::EntitySettings &entry : *document.entitySettings)
            restoreSettings(m_settings, entry.settings, entities.settingsKeyPrefix(entry.entityId));
    }
    return summary;
}

QFuture<BackupResult<QByteArray>> BackupService::backupInPool(TransactionStore &store)
{
    // A store with another kind of backup service has no pool road, so its backup is made at once
    // on this thread and handed back as a future that is already finished.
    if (auto *service = dynamic_cast<BackupService *>(&store.backupService()))
        return service->exportDataInPool(Clock::now());
    return QtFuture::makeReadyFuture(store.makeBackup());
}

QFuture<BackupResult<BackupImportSummary>> BackupService::restoreInPool(TransactionStore &store, QByteArray data)
{
    if (auto *service = dynamic_cast<BackupService *>(&store.backupService())) {
        using Result = BackupResult<BackupImportSummary>;
        // The restore ends once the store holds the ledger again, read in the pool while
        // the settings are written here (each write goes to its file at once, which takes
        // long beside the store's log being copied back).
        struct Restore
        {
            QPromise<Result> promise;
            // Empty until the import has answered, whether with success or with an error.
            std::optional<Result> result;
            // Set when the ledger's second reading starts. It also keeps that reading from being
            // started twice.
            bool reading = false;
            bool landed = false;
        };
        auto restore = std::make_shared<Restore>();
        restore->promise.start();
        // Called after each of the two events, in whichever order they come, and gives the answer
        // on the later one. If the ledger lands first, there is no result yet and nothing happens;
        // if the result comes first, it waits for landed. A failed import starts no reading and is
        // answered at once.
        const auto finishWhenBoth = [restore] {
            if (restore->result && (!restore->reading || restore->landed))
                fulfil(restore->promise, *restore->result);
        };
        const auto readAgain = [&store, restore, finishWhenBoth](const BackupImportSummary &summary) {
            if (summary.totalInserted() == 0 || restore->reading)
                return;  // settings only: the ledger stays
            restore->reading = true;
            QElapsedTimer clock;
            clock.start();
            store.refreshInPool([restore, clock, finishWhenBoth] {
                qCDebug(lcRestore, "ledger read again: %.1f ms", double(clock.nsecsElapsed()) / 1e6);
                restore->landed = true;
                finishWhenBoth();
            });
        };
        // The continuation is tied to the store, so it runs on the store's thread and does not run
        // once the store is gone. By then readAgain has usually started the reading through the
        // hook, and the custom categories were loaded after the settings.
        service->importDataInPool(std::move(data), [&store] { store.customCategoryStore().load(); }, readAgain)
            .then(&store, [&store, restore, finishWhenBoth, readAgain](const Result &result) {
                restore->result = result;
                if (result)
                    readAgain(result.value());  // when the records' hook did not run
                // Reached when the restore inserted no records, so no reading was started. The
                // default entity and the settings may still have changed, and the store has to
                // take that in.
                if (result && !restore->reading)
                    store.refreshAfterEntityChange();
                finishWhenBoth();
            });
        return restore->promise.future();
    }
    return QtFuture::makeReadyFuture(store.restoreBackup(data));
}
