#include "stores/LedgerRead.h"
#include "stores/commit/WrittenRows.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace {

// The most connections reading the ledger at once; more cores than this mostly wait on the heap.
constexpr int maximumLedgerReadParts = 4;

// A read of the ledger in the pool goes through the table once: a few pages of cache do,
// where the container's default would keep 8 MB of them resident until the read ends.
constexpr int poolReadPageCacheKiB = 512;

constexpr RenamedCategory renamed[] = {
    {"healthcare", "health"},
    {"income", "salary"},
};

} // namespace

const FetchDescriptor<TransactionEntity> &ledgerNewestFirst()
{
    static const FetchDescriptor<TransactionEntity> descriptor(
        std::nullopt, {{TransactionEntity::Field::date, SortOrder::reverse}});
    return descriptor;
}

StoreResult<QList<Transaction>> readLedgerValues(ModelContext &context, std::vector<qint64> *rowIds)
{
    // Values only: the ledger's snapshot keeps no stored object per row.
    static const FetchDescriptor<TransactionEntity> values = [] {
        FetchDescriptor<TransactionEntity> descriptor = ledgerNewestFirst();
        descriptor.propertiesToFetch = TransactionEntity::valueFields();
        return descriptor;
    }();
    // A large ledger is read by several connections at once, where the context allows it.
    const int parts = std::clamp(QThread::idealThreadCount(), 1, maximumLedgerReadParts);
    return context.fetchValuesInParts(
        values, parts, [](const TransactionEntity &row) { return row.toTransaction(); }, rowIds);
}

std::span<const RenamedCategory> renamedCategories()
{
    return renamed;
}

bool holdsOldCategoryText(const QList<Transaction> &values)
{
    return std::any_of(values.cbegin(), values.cend(), [](const Transaction &row) {
        const OptionalText &raw = row.categoryRawValue();
        return raw && std::any_of(std::begin(renamed), std::end(renamed),
                                  [&](const RenamedCategory &category) { return *raw == QLatin1String(category.old); });
    });
}

QSet<QUuid> repeatedIds(const QList<Transaction> &values)
{
    // The ids sorted: copies of one id end up side by side, without a list per id. Any
    // order does that, so they are sorted as their 16 bytes in two halves, several times
    // faster than QUuid's own order (which asks each id its variant).
    static_assert(sizeof(QUuid) == 2 * sizeof(quint64));
    struct Entry
    {
        std::array<quint64, 2> bytes;
        qsizetype row;
    };
    std::vector<Entry> ids(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        std::memcpy(ids[size_t(i)].bytes.data(), static_cast<const void *>(&values.at(i).id()), sizeof(QUuid));
        ids[size_t(i)].row = i;
    }
    std::sort(ids.begin(), ids.end(), [](const Entry &a, const Entry &b) { return a.bytes < b.bytes; });
    QSet<QUuid> repeated;
    for (size_t i = 1; i < ids.size(); ++i) {
        if (ids[i].bytes == ids[i - 1].bytes)
            repeated.insert(values.at(ids[i].row).id());
    }
    return repeated;
}

std::shared_ptr<PoolLedger> readPoolLedger(ModelContainer &container)
{
    auto read = std::make_shared<PoolLedger>();
    ModelContext context(container);
    context.limitPageCache(poolReadPageCacheKiB);
    read->rows = readLedgerValues(context, &read->rowIds);
    if (read->rows) {
        read->keys.reserve(read->rowIds.size());
        for (const Transaction &transaction : std::as_const(read->rows.value()))
            read->keys.push_back(ledgerKey(transaction));
    }
    return read;
}

void releaseInPool(std::shared_ptr<PoolLedger> read)
{
    if (read && read->rows && !read->rows.value().isEmpty())
        QThreadPool::globalInstance()->start([read = std::move(read)]() mutable { read.reset(); });
}

LedgerReadAhead::LedgerReadAhead(ModelContext &context) : context(context)
{
    // The commits of other connections counted from here: one since the read began
    // may be missing from it, or not.
    context.checkForRemoteChanges();
    commits = context.noticedCommits();
    saves = QObject::connect(&context, &ModelContext::didSave, [this] {
        if (this->context.lastSave().rowsOf<TransactionEntity>())
            rowsSaved = true;
    });
}

LedgerReadAhead::~LedgerReadAhead()
{
    QObject::disconnect(saves);
    // Taken already: a taken future is no longer valid and would never finish.
    if (!read.isValid())
        return;
    // The read uses the container.
    read.waitForFinished();
    if (read.resultCount() > 0)
        releaseInPool(read.takeResult());
}

std::shared_ptr<LedgerReadAhead> startLedgerReadAhead(ModelContainer &container)
{
    auto ahead = std::make_shared<LedgerReadAhead>(container.mainContext());
    ahead->read = QtConcurrent::run([&container] {
        std::shared_ptr<PoolLedger> read = readPoolLedger(container);
        // What the start-up passes look for, here rather than on the window's thread.
        if (read->rows)
            read->checks = StartupChecks{0, holdsOldCategoryText(read->rows.value()), repeatedIds(read->rows.value())};
        return read;
    });
    return ahead;
}
