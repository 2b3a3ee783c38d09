#include "model/ModelContainerFactory.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"

#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

std::shared_ptr<TransactionEntity> syntheticTransaction(std::mt19937 &random, const QDateTime &start, int i,
                                                        const QList<QUuid> &accounts)
{
    static const QStringList merchants = {
        QStringLiteral("COLRUYT HALLE"), QStringLiteral("DELHAIZE LEUVEN"), QStringLiteral("SHELL WAVRE"),
        QStringLiteral("NMBS BRUSSEL-ZUID"), QStringLiteral("PROXIMUS"), QStringLiteral("APOTHEEK DE LINDE")};
    auto t = std::make_shared<TransactionEntity>();
    const QString merchant = merchants[qsizetype(random() % merchants.size())];
    t->setDate(start.addSecs(qint64(random() % (3 * 365 * 86400))));
    t->setTransactionDescription(QStringLiteral("BETALING MET BANKKAART %1 %2").arg(merchant).arg(i));
    t->setAmount(Decimal::fromParts(-qint64(random() % 100000), -2));
    t->setCurrency(QStringLiteral("EUR"));
    t->setCounterparty(merchant);
    if (i % 3 == 0)
        t->setCommunication(QStringLiteral("+++123/4567/89012+++"));
    t->setCategoryRawValue(QStringLiteral("groceries"));
    t->setConfidence(0.8f);
    t->setBankSourceRawValue(QStringLiteral("KBC"));
    t->setSignature(t->date().toString(Qt::ISODate) + QLatin1Char('|') + t->amount().toString() + QLatin1Char('|')
                    + t->transactionDescription());
    t->setAccountId(accounts[qsizetype(random() % accounts.size())]);
    return t;
}

QList<QUuid> accounts()
{
    return {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
}

void BM_InsertAndSave20000(benchmark::State &state)
{
    const QDateTime start(QDate(2022, 1, 1), QTime(0, 0));
    const QList<QUuid> ids = accounts();
    std::mt19937 random(42);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto container = ModelContainer::create(ModelContainerFactory::schema(),
                                                ModelConfiguration::onDisk(dir.filePath(QStringLiteral("b.store"))));
        if (!container) {
            state.SkipWithError("cannot open store");
            return;
        }
        ModelContext &context = container.value()->mainContext();
        state.ResumeTiming();
        for (int i = 0; i < 20000; ++i)
            context.insert(syntheticTransaction(random, start, i, ids));
        auto saved = context.save();
        if (!saved) {
            state.SkipWithError("save failed");
            return;
        }
        state.PauseTiming();
        container = StoreError();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_InsertAndSave20000)->Unit(benchmark::kMillisecond)->Iterations(5);

struct LedgerFile
{
    QTemporaryDir dir;
    QString path;
    LedgerFile()
    {
        path = dir.filePath(QStringLiteral("ledger.store"));
        auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
        ModelContext &context = container.value()->mainContext();
        const QDateTime start(QDate(2022, 1, 1), QTime(0, 0));
        const QList<QUuid> ids = accounts();
        std::mt19937 random(7);
        for (int i = 0; i < 100000; ++i)
            context.insert(syntheticTransaction(random, start, i, ids));
        (void)context.save();
    }
};

LedgerFile &ledger()
{
    static LedgerFile file;
    return file;
}

const FetchDescriptor<TransactionEntity> &byDateNewestFirst()
{
    static const FetchDescriptor<TransactionEntity> d(std::nullopt,
                                                      {{TransactionEntity::Field::date, SortOrder::reverse}});
    return d;
}

// A fresh context: every row becomes a new object.
void BM_Fetch100000SortedByDate(benchmark::State &state)
{
    const QString path = ledger().path;
    auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
    for (auto _ : state) {
        ModelContext context(*container.value());
        auto rows = context.fetch(byDateNewestFirst());
        if (!rows || rows.value().size() != 100000) {
            state.SkipWithError("fetch failed");
            return;
        }
        benchmark::DoNotOptimize(rows.value().data());
        state.PauseTiming();
        rows = StoreError();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Fetch100000SortedByDate)->Unit(benchmark::kMillisecond)->Iterations(5);

// The store's refetch after an invalidation: the rows' objects are already known.
void BM_Refetch100000SortedByDate(benchmark::State &state)
{
    auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(ledger().path));
    ModelContext &context = container.value()->mainContext();
    auto kept = context.fetch(byDateNewestFirst());
    for (auto _ : state) {
        auto rows = context.fetch(byDateNewestFirst());
        if (!rows || rows.value().size() != 100000) {
            state.SkipWithError("fetch failed");
            return;
        }
        benchmark::DoNotOptimize(rows.value().data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Refetch100000SortedByDate)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Count100000ByAccount(benchmark::State &state)
{
    auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(ledger().path));
    ModelContext &context = container.value()->mainContext();
    auto any = context.fetch(FetchDescriptor<TransactionEntity>(std::nullopt));
    const QUuid account = *any.value().first()->accountId();
    any = StoreError();
    const FetchDescriptor<TransactionEntity> d(TransactionEntity::Field::accountId == account);
    for (auto _ : state)
        benchmark::DoNotOptimize(context.fetchCount(d).valueOr(-1));
}
BENCHMARK(BM_Count100000ByAccount)->Unit(benchmark::kMicrosecond);

}  // namespace

TILLWISE_QT_BENCHMARK_MAIN()
