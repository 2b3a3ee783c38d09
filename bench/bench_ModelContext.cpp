/*
 * Times inserting, saving, fetching and counting transaction records in an on-disk store, in two
 * ways. Without a stage argument, main hands over to Google Benchmark, whose fetch and count cases
 * read one 100,000-row file built on first use. With --stages, runStages starts this same program
 * again as child processes that write store files and then open them, so one stage's heap and peak
 * memory do not carry into the next. A child's exit code tells the parent whether to go on. Rows
 * come from generators with fixed seeds, and stores and results are released early by assigning a
 * StoreError over them.
 */
#include "core/HugePageHeap.h"
#include "model/ModelContainerFactory.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"

#include "BenchMemory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <random>

namespace {

// Makes one row from four draws of random: merchant, date, amount and account, in that order. A
// given seed yields the same rows apart from the account ids, so moving or adding a draw changes
// the data behind the timings. accounts must not be empty, as its size is used as a divisor.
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
    // The cast to a signed type comes before the minus, since negating the generator's unsigned
    // result would wrap to a huge positive number. A draw of 12345 gives the parts -12345 and -2.
    t->setAmount(Decimal::fromParts(-qint64(random() % 100000), -2));
    t->setCurrency(QStringLiteral("EUR"));
    t->setCounterparty(merchant);
    if (i % 3 == 0)
        t->setCommunication(QStringLiteral("+++123/4567/89012+++"));
    t->setCategoryRawValue(QStringLiteral("groceries"));
    t->setConfidence(0.8f);
    t->setBankSourceRawValue(QStringLiteral("KBC"));
    // Reads the date, amount and description back from the record, so it must follow their
    // setters. The row number inside the description keeps the signatures of one batch apart.
    t->setSignature(t->date().toString(Qt::ISODate) + QLatin1Char('|') + t->amount().toString() + QLatin1Char('|')
                    + t->transactionDescription());
    t->setAccountId(accounts[qsizetype(random() % accounts.size())]);
    return t;
}

// Makes new random ids on each call, so a caller keeps the list for its whole batch to have the
// rows share three accounts.
QList<QUuid> accounts()
{
    return {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
}

void BM_InsertAndSave20000(benchmark::State &state)
{
    const QDateTime start(QDate(2022, 1, 1), QTime(0, 0));
    const QList<QUuid> ids = accounts();
    // Seeded once, outside the loop: the sequence runs on, so a later iteration inserts other rows
    // than the first.
    std::mt19937 random(42);
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before container, so that it is destroyed after it and the directory outlives
        // the open store.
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
        // Closing the store stays off the clock. Assigning an error drops the held container,
        // after which context must not be used.
        state.PauseTiming();
        container = StoreError();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_InsertAndSave20000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Writes a 100,000-row store when constructed and keeps its directory for as long as the object
// lives. The container is local to the constructor, so it is released before a benchmark opens the
// path.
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

// Built by the first call and shared by the three benchmarks that read it. They call it ahead of
// their loops, which keeps the long write out of their times.
LedgerFile &ledger()
{
    static LedgerFile file;
    return file;
}

// No filter, dates descending. The static descriptor is shared and const, so a caller that wants
// other settings takes a copy, as openValues does.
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
        // A short result would look like a fast one, so a wrong row count stops the benchmark.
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
    // Not read again, but it must stay in scope: it holds on to the first result's objects while
    // the loop fetches the same rows.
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
    // Account ids are random, so one that occurs in the file is taken from a stored row. It is
    // copied out before the rows are released ahead of the loop.
    auto any = context.fetch(FetchDescriptor<TransactionEntity>(std::nullopt));
    const QUuid account = *any.value().first()->accountId();
    any = StoreError();
    const FetchDescriptor<TransactionEntity> d(TransactionEntity::Field::accountId == account);
    for (auto _ : state)
        benchmark::DoNotOptimize(context.fetchCount(d).valueOr(-1));
}
BENCHMARK(BM_Count100000ByAccount)->Unit(benchmark::kMicrosecond);


// ---- Stages of the import road and of opening the window, each in a process of its own ----
//
// `bench_ModelContext --stages` writes a store of 10,000 and of 100,000 rows in one child
// process (insert into the context, then one save) and opens it in another (open, fetch
// every row sorted by date, then the rows as values), then in a third (open, fetch every
// row sorted by date as values only, as the window does), each once with the
// environment's TZ and once without TZ. Each child reports its times and its peak resident size (getrusage).

// Dates as the statement readers make them: instants in the Belgian zone.
std::shared_ptr<TransactionEntity> importedTransaction(std::mt19937 &random, const QTimeZone &zone, int i,
                                                       const QList<QUuid> &accounts)
{
    static const QStringList merchants = {
        QStringLiteral("COLRUYT HALLE"), QStringLiteral("DELHAIZE LEUVEN"), QStringLiteral("SHELL WAVRE"),
        QStringLiteral("NMBS BRUSSEL-ZUID"), QStringLiteral("PROXIMUS"), QStringLiteral("APOTHEEK DE LINDE")};
    const qint64 start = QDateTime(QDate(2022, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    auto t = std::make_shared<TransactionEntity>();
    const QString merchant = merchants[qsizetype(random() % merchants.size())];
    // Whole days from 0 to 1094, so the last possible date is 30 December 2024. The cast makes the
    // product 64-bit: 1094 * 86,400,000 is 94,521,600,000, past the range of a 32-bit int. Steps
    // of 24 hours from midnight UTC read as 01:00 in winter and 02:00 in summer in Belgium.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(start + qint64(random() % (3 * 365)) * 86400000, zone);
    const Decimal amount = Decimal::fromParts(-qint64(random() % 100000), -2);
    const QString description = QStringLiteral("BETALING MET BANKKAART %1 %2").arg(merchant).arg(i);
    t->setDate(date);
    t->setTransactionDescription(description);
    t->setAmount(amount);
    t->setCurrency(QStringLiteral("EUR"));
    t->setCounterparty(merchant);
    if (i % 3 == 0)
        t->setCommunication(QStringLiteral("+++123/4567/89012+++"));
    t->setCategoryRawValue(QStringLiteral("groceries"));
    t->setConfidence(0.8f);
    t->setBankSourceRawValue(QStringLiteral("KBC"));
    t->setSignature(TransactionEntity::makeSignature(date, amount, description));
    t->setAccountId(accounts[qsizetype(random() % accounts.size())]);
    return t;
}

// CPU time of the process (user + system) in ms: on a busy machine it varies less than
// the wall clock.
double cpuMs()
{
    // RUSAGE_SELF adds up the threads of the process, so background work counts and the figure can
    // exceed the wall clock. With 1 s + 250,000 µs of user time and 0 s + 500,000 µs of system
    // time the result is 1000 + 750 = 1750 ms.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

// A stage's wall-clock and CPU time.
struct StageTimer
{
    QElapsedTimer wall;
    double cpuStart = 0;
    StageTimer() { restart(); }
    void restart()
    {
        wall.start();
        cpuStart = cpuMs();
    }
    // Reads both clocks without stopping them, so it must be called right at the end of a stage,
    // before printing or freeing anything. 12,345,678 ns with 11.8 ms of CPU time gives "12.3 ms
    // (cpu 11.8)".
    QByteArray text() const
    {
        return QByteArray::number(double(wall.nsecsElapsed()) / 1e6, 'f', 1) + " ms (cpu "
               + QByteArray::number(cpuMs() - cpuStart, 'f', 1) + ")";
    }
};

// The --write child. It returns 1 when the store cannot be opened or saved, which ends the
// parent's run. The file it leaves at path is the one the opening stages read.
int writeStore(int rows, const QString &path)
{
    auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
    if (!container)
        return 1;
    ModelContext &context = container.value()->mainContext();
    const QTimeZone zone("Europe/Brussels");
    const QList<QUuid> ids = accounts();
    std::mt19937 random(7);
    StageTimer timer;
    for (int i = 0; i < rows; ++i)
        context.insert(importedTransaction(random, zone, i, ids));
    const QByteArray insertTime = timer.text();
    timer.restart();
    if (!context.save())
        return 1;
    const QByteArray saveTime = timer.text();
    // The log is copied back into the file after the save, on the container's thread; the
    // close waits for that copy and makes the rest.
    timer.restart();
    container = StoreError();
    const QByteArray closeTime = timer.text();
    std::printf("%7d rows  insert into the context %s  save %s  close %s  peak %6.1f MB\n", rows,
                insertTime.constData(), saveTime.constData(), closeTime.constData(), benchmemory::peakRssMB());
    return 0;
}

// The import road's insert: the statement's values exist already (the reader made them);
// each becomes a record with its signature and the commit's moment, as the commit does.
int writeImported(int rows, const QString &path)
{
    auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
    if (!container)
        return 1;
    ModelContext &context = container.value()->mainContext();
    const QTimeZone zone("Europe/Brussels");
    const QList<QUuid> ids = accounts();
    std::mt19937 random(7);
    // The whole statement is built before the heap reading and the timer start, which leaves its
    // cost and memory out of both figures.
    QList<Transaction> statement;
    statement.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        Transaction value = importedTransaction(random, zone, i, ids)->toTransaction();
        value = Transaction(QUuid::createUuid(), value.date(), value.description(), value.amount(), value.currency(),
                            value.counterparty(), value.communication(), TransactionCategory::groceries,
                            std::nullopt, 0.8f, false, BankSource::kbc, value.date(), std::nullopt, value.accountId());
        statement.append(std::move(value));
    }
    const double heapBefore = double(benchmemory::heapInUse());
    StageTimer timer;
    // Read once for the whole batch, so the records carry the same moment.
    const QDateTime now = Clock::now();
    for (const Transaction &value : std::as_const(statement)) {
        QString signature = TransactionEntity::makeSignature(value.date(), value.amount(), value.description());
        context.insert(std::make_shared<TransactionEntity>(value, std::move(signature), now));
    }
    const QByteArray insertTime = timer.text();
    // Taken before the save, so it covers the records and what the context keeps for them. Growth
    // of 5,000,000 bytes over 10,000 rows gives 500 B/row. Both readings are doubles, so a heap
    // that shrank would show as negative rather than wrap.
    const double perRow = (double(benchmemory::heapInUse()) - heapBefore) / rows;
    timer.restart();
    if (!context.save())
        return 1;
    const QByteArray saveTime = timer.text();
    timer.restart();
    container = StoreError();
    const QByteArray closeTime = timer.text();
    std::printf("%7d rows  import road: records from values + insert %s  (%4.0f B/row)  save %s  close %s  "
                "peak %6.1f MB\n",
                rows, insertTime.constData(), perRow, saveTime.constData(), closeTime.constData(),
                benchmemory::peakRssMB());
    return 0;
}

// The --open child: reads the heap between stages and tells their costs apart by subtraction. rows
// must match what --write stored, since a different count returns 1.
int openStore(int rows, const QString &path)
{
    const std::size_t heapBefore = benchmemory::heapInUse();
    StageTimer timer;
    auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
    if (!container)
        return 1;
    ModelContext &context = container.value()->mainContext();
    const std::size_t heapOpen = benchmemory::heapInUse();
    const QByteArray openTime = timer.text();
    timer.restart();
    auto fetched = context.fetch(byDateNewestFirst());
    if (!fetched || fetched.value().size() != rows)
        return 1;
    const QByteArray fetchTime = timer.text();
    const std::size_t heapEntities = benchmemory::heapInUse();
    timer.restart();
    // The records stay alive while the values are made, so the growth from heapEntities to
    // heapValues is that of the values.
    QList<Transaction> values;
    values.reserve(rows);
    for (const auto &entity : std::as_const(fetched.value()))
        values.append(entity->toTransaction());
    const QByteArray valuesTime = timer.text();
    const std::size_t heapValues = benchmemory::heapInUse();
    // The values alone, as a window that keeps only the snapshot would hold them.
    fetched = StoreError();
    // context came from this container and must not be used past this line.
    container = StoreError();
    const std::size_t heapSnapshot = benchmemory::heapInUse();
    // A null result means the variable is not set, as opposed to set but empty; the report prints
    // "(unset)" for the first case.
    const QByteArray tz = qgetenv("TZ");
    if (rows == 10000)
        std::printf("sizeof TransactionEntity %zu, Transaction %zu\n", sizeof(TransactionEntity), sizeof(Transaction));
    std::printf("%7d rows  TZ %-15s open %s  fetch sorted %s  values %s  "
                "%4.0f B/entity  %4.0f B/value  snapshot alone %4.0f B/row  peak %6.1f MB\n",
                rows, tz.isNull() ? "(unset)" : tz.constData(), openTime.constData(), fetchTime.constData(),
                valuesTime.constData(),
                double(heapEntities - heapOpen) / rows, double(heapValues - heapEntities) / rows,
                (double(heapSnapshot) - double(heapBefore)) / rows,
                benchmemory::peakRssMB());
    return 0;
}

// The window's road: open, then the ledger as values only (no stored object kept per row).
int openValues(int rows, const QString &path)
{
    const std::size_t heapBefore = benchmemory::heapInUse();
    StageTimer timer;
    auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
    if (!container)
        return 1;
    ModelContext &context = container.value()->mainContext();
    const std::size_t heapOpen = benchmemory::heapInUse();
    const QByteArray openTime = timer.text();
    timer.restart();
    // A copy, because the next line changes it and the shared descriptor must stay as it is for
    // the other callers.
    FetchDescriptor<TransactionEntity> descriptor = byDateNewestFirst();
    descriptor.propertiesToFetch = TransactionEntity::valueFields();
    auto values = context.fetchValues(descriptor, [](const TransactionEntity &row) { return row.toTransaction(); });
    if (!values || values.value().size() != rows)
        return 1;
    const QByteArray fetchTime = timer.text();
    // Read while the list and the container are both alive: less heapOpen it gives the values
    // alone, less heapBefore it includes the open store as well.
    const std::size_t heapValues = benchmemory::heapInUse();
    const QByteArray tz = qgetenv("TZ");
    std::printf("%7d rows  TZ %-15s open %s  fetch values sorted %s  %4.0f B/value  "
                "heap %6.1f MB  peak %6.1f MB\n",
                rows, tz.isNull() ? "(unset)" : tz.constData(), openTime.constData(), fetchTime.constData(),
                double(heapValues - heapOpen) / rows, (double(heapValues) - double(heapBefore)) / 1e6,
                benchmemory::peakRssMB());
    return 0;
}

// Runs six child processes per size, twelve in all, one after another, and stops with 1 at the
// first that fails. The order matters: --write must finish before the children that open its file.
int runStages(const QString &program)
{
    QTemporaryDir dir;
    auto child = [&](const QStringList &args, bool withoutTz) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (withoutTz)
            environment.remove(QStringLiteral("TZ"));
        process.setProcessEnvironment(environment);
        process.start(program, args);
        // -1 waits without limit; the default would give up after 30 seconds, and a stage may take
        // longer.
        process.waitForFinished(-1);
        return process.exitCode() == 0;
    };
    for (int rows : {10000, 100000}) {
        const QString path = dir.filePath(QStringLiteral("ledger-%1.store").arg(rows));
        const QString count = QString::number(rows);
        if (!child({QStringLiteral("--write"), count, path}, false))
            return 1;
        // A file of its own, so that the imported rows do not mix with those the opening stages
        // count.
        if (!child({QStringLiteral("--write-imported"), count, dir.filePath(QStringLiteral("imported-%1.store").arg(rows))},
                   false))
            return 1;
        if (!child({QStringLiteral("--open"), count, path}, false) || !child({QStringLiteral("--open"), count, path}, true))
            return 1;
        if (!child({QStringLiteral("--open-values"), count, path}, false)
            || !child({QStringLiteral("--open-values"), count, path}, true))
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // The children started by --stages come through here too, so this call applies to them as
    // well.
    HugePageHeap::enableForProcess(argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Stage arguments must match in number and spelling; other command lines fall through to the
    // benchmark library. A row count that is not a number becomes 0 through toInt.
    if (args.size() == 2 && args[1] == u"--stages")
        return runStages(app.applicationFilePath());
    if (args.size() == 4 && args[1] == u"--write")
        return writeStore(args[2].toInt(), args[3]);
    if (args.size() == 4 && args[1] == u"--write-imported")
        return writeImported(args[2].toInt(), args[3]);
    if (args.size() == 4 && args[1] == u"--open")
        return openStore(args[2].toInt(), args[3]);
    if (args.size() == 4 && args[1] == u"--open-values")
        return openValues(args[2].toInt(), args[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
