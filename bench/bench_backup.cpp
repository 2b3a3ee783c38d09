// Time and peak memory of the backup, the restore and the two exports, each case in a
// process of its own (this program started again with the case), so that its peak
// resident size is its own.
//
//   roundtrip: a ledger of N transactions (three entities, six accounts, goals, rules,
//              net-worth items and snapshots, transfers, settings) exported in the pool,
//              restored in the pool into an empty store, exported again: the two files
//              must be identical ("--restore STORE SETTINGS BACKUP [OUT]" writes the
//              second to OUT);
//   csv:       csvString() of N transactions;
//   pdf:       the report of N transactions;
//   long-text: a backup of 16 rows, one with a 20 MB description, restored: the row
//              keeps the ledger's capped text (a restore of it takes well under 2 s).
#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/HugePageHeap.h"
#include "data/BackupCoding.h"
#include "data/BackupFileDocument.h"
#include "data/BackupService.h"
#include "data/CSVExportService.h"
#include "data/PDFExportService.h"
#include "model/InterEntityTransfer.h"
#include "model/LearnedCategoryRule.h"
#include "model/TransactionEntryLimits.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "model/SavingsGoalEntity.h"
#include "planning/FIRESettingsStore.h"
#include "analysis/SubscriptionDecisions.h"

#include "BenchLedger.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include <cstdio>

#include <sys/resource.h>

namespace {

using namespace benchledger;

const QDateTime exportMoment(QDate(2025, 3, 7), QTime(9, 30, 0), Qt::UTC);

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The process's CPU time so far, every thread's, in ms (user and system).
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

template<typename T>
T await(const QFuture<T> &future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return future.result();
}

// The bench ledger with a few records of every other kind and some settings.
int prepare(const QString &folder, int rows)
{
    const QDir dir(folder);
    LedgerFile &file = ledger(rows);
    const QString store = dir.filePath(QStringLiteral("source.store"));
    const QString settings = dir.filePath(QStringLiteral("source.json"));
    if (!QFile::copy(file.storePath, store) || !QFile::copy(file.settingsPath, settings))
        return 1;
    OpenStore open(store, settings);
    // As the window does at start: no two stored rows share an id.
    open.store->removeDuplicateTransactions();
    ModelContext &context = open.container->mainContext();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (int i = 0; i < 20; ++i) {
        auto goal = std::make_shared<SavingsGoalEntity>();
        goal->setName(QStringLiteral("Doel %1").arg(i));
        goal->setTargetAmount(Decimal(1000 * (i + 1)));
        goal->setCurrentAmount(Decimal::fromParts(12345 * i, -2));
        goal->setCurrency(QStringLiteral("EUR"));
        goal->setEntityId(file.entities[i % 3]);
        context.insert(goal);
    }
    for (int i = 0; i < 500; ++i) {
        auto rule = std::make_shared<LearnedCategoryRule>(QStringLiteral("merchant %1").arg(i),
                                                          TransactionCategory::groceries, std::nullopt,
                                                          exportMoment.addDays(-i));
        rule->setEntityId(i % 4 == 0 ? std::nullopt : std::optional<QUuid>(file.entities[i % 3]));
        context.insert(rule);
    }
    for (int i = 0; i < 10; ++i) {
        auto item = std::make_shared<NetWorthItemEntity>();
        item->setName(QStringLiteral("Bezit %1").arg(i));
        item->setCategoryRawValue(QStringLiteral("investments"));
        item->setAmount(Decimal(5000 + i));
        context.insert(item);
    }
    for (int i = 0; i < 365; ++i) {
        auto snapshot = std::make_shared<NetWorthSnapshotEntity>();
        snapshot->setDay(CalendarDates::startOfDay(QDate(2024, 1, 1).addDays(i), zone));
        snapshot->setAssets(Decimal(10000 + i));
        snapshot->setEntityId(file.entities[0]);
        context.insert(snapshot);
    }
    for (int i = 0; i < 10; ++i) {
        auto transfer = std::make_shared<InterEntityTransfer>();
        transfer->setSourceEntityId(file.entities[0]);
        transfer->setDestinationEntityId(file.entities[1]);
        transfer->setAmount(Decimal(100 + i));
        context.insert(transfer);
    }
    if (!context.save())
        return 1;
    FIRESettingsStore(*open.settings, QString()).setCurrentAge(41);
    SubscriptionDecisions(*open.settings, QString()).confirm(QStringLiteral("netflix"));
    return 0;
}

int exportCase(const QString &store, const QString &settings, const QString &out)
{
    ScopedFixedClock fixed(exportMoment);
    OpenStore open(store, settings);
    BackupService service(open.container->mainContext(), *open.settings);
    benchmemory::resetPeak();
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuMs();
    const BackupResult<QByteArray> exported = await(service.exportDataInPool(exportMoment));
    const double ms = msSince(timer);
    const double cpu = cpuMs() - cpuBefore;
    if (!exported)
        return 1;
    std::printf("export  %7lld rows: %8.1f ms (CPU %8.1f ms)  %6.1f MB file  peak %6.1f MB (VmHWM %6.1f MB)\n",
                qlonglong(open.store->transactionCount()), ms, cpu, double(exported.value().size()) / 1e6,
                benchmemory::peakRssMB(), benchmemory::statusKilobytes("VmHWM:") / 1024.0);
    return BackupFileDocument{exported.value()}.write(out) ? 1 : 0;
}

// The store made again with a backup service over its context, as the window's has one.
std::shared_ptr<BackupService> withBackupService(OpenStore &open)
{
    auto service = std::make_shared<BackupService>(open.container->mainContext(), *open.settings);
    open.store.reset();
    open.store = std::make_unique<TransactionStore>(open.container->mainContext(), *open.settings,
                                                    TransactionStore::Services{{}, {}, {}, {}, {}, service});
    return service;
}

// The restore is given the file's bytes as the data section gives them (moved in, so the
// restore can let them go); the export after it is compared with the file read again and,
// with `out`, written there.
int restoreCase(const QString &store, const QString &settings, const QString &backup, const QString &out)
{
    ScopedFixedClock fixed(exportMoment);
    BackupFileDocument file = BackupFileDocument::read(backup);
    OpenStore open(store, settings);
    const std::shared_ptr<BackupService> service = withBackupService(open);
    benchmemory::resetPeak();
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuMs();
    const BackupResult<BackupImportSummary> restored =
        await(BackupService::restoreInPool(*open.store, std::move(file.data)));
    const double ms = msSince(timer);
    const double cpu = cpuMs() - cpuBefore;
    if (!restored)
        return 1;
    const double peak = benchmemory::statusKilobytes("VmHWM:") / 1024.0;
    timer.restart();
    const BackupResult<QByteArray> again = await(service->exportDataInPool(exportMoment));
    const double exportMs = msSince(timer);
    if (!again)
        return 1;
    if (!out.isEmpty() && BackupFileDocument{again.value()}.write(out))
        return 1;
    const bool identical = again.value() == BackupFileDocument::read(backup).data;
    std::printf("restore %7lld rows: %8.1f ms (CPU %8.1f ms)  inserted %lld skipped %lld  peak %6.1f MB;"
                " export again %8.1f ms: %s (process peak %6.1f MB)\n",
                qlonglong(restored.value().inserted.value(QStringLiteral("transactions"))), ms, cpu,
                qlonglong(restored.value().totalInserted()), qlonglong(restored.value().totalSkipped()), peak, exportMs,
                identical ? "byte-identical" : "DIFFERENT", benchmemory::peakRssMB());
    return identical ? 0 : 1;
}

// A backup of 16 rows whose first description is `megabytes` MB long, restored in the
// pool into an empty store: the row keeps the ledger's capped text.
int longTextCase(const QString &folder, int megabytes)
{
    ScopedFixedClock fixed(exportMoment);
    const QDir dir(folder);
    BackupDocument document;
    document.version = 1;
    document.exportedAt = exportMoment;
    for (int i = 0; i < 16; ++i) {
        BackupDocument::Row row;
        row.id = QUuid::createUuid();
        row.date = exportMoment.addDays(-i);
        row.descriptionText = i == 0 ? QString(qsizetype(megabytes) * 1024 * 1024, u'x') : QStringLiteral("Row %1").arg(i);
        row.amount = Decimal(-10 - i);
        row.currency = QStringLiteral("EUR");
        row.bankSource = QStringLiteral("manual");
        row.importedAt = exportMoment;
        document.transactions.append(row);
    }
    const QString backup = dir.filePath(QStringLiteral("long.json"));
    const std::optional<QByteArray> encoded = BackupCoding::encode(document);
    if (!encoded || BackupFileDocument{*encoded}.write(backup))
        return 1;
    document = {};
    OpenStore open(dir.filePath(QStringLiteral("long.store")), dir.filePath(QStringLiteral("long-settings.json")));
    withBackupService(open);
    benchmemory::resetPeak();
    QElapsedTimer timer;
    timer.start();
    BackupFileDocument file = BackupFileDocument::read(backup);
    const BackupResult<BackupImportSummary> restored =
        await(BackupService::restoreInPool(*open.store, std::move(file.data)));
    const double ms = msSince(timer);
    if (!restored)
        return 1;
    qsizetype longest = 0;
    for (const Transaction &row : open.store->transactions())
        longest = std::max(longest, row.description().size());
    std::printf("restore 16 rows, one description of %d MB: %8.1f ms  texts cut %lld  longest kept %lld"
                "  peak %6.1f MB\n",
                megabytes, ms, qlonglong(restored.value().textsCut), qlonglong(longest),
                benchmemory::statusKilobytes("VmHWM:") / 1024.0);
    return longest <= TransactionEntryLimits::descriptionLimit ? 0 : 1;
}

int csvCase(int rows)
{
    const QList<Transaction> values = benchdata::ledger(rows, 400);
    QHash<QUuid, QString> names{{BankAccount::defaultAccountID(), QStringLiteral("Zicht")}};
    benchmemory::resetPeak();
    const double before = benchmemory::statusKilobytes("VmRSS:") / 1024.0;
    QElapsedTimer timer;
    timer.start();
    const QByteArray csv = CSVExportService::csvString(values, names);
    const double ms = msSince(timer);
    std::printf("csv     %7d rows: %8.1f ms  %6.1f MB text  peak %6.1f MB (%+.1f MB over the rows)\n", rows, ms,
                double(csv.size()) / 1e6, benchmemory::statusKilobytes("VmHWM:") / 1024.0,
                benchmemory::statusKilobytes("VmHWM:") / 1024.0 - before);
    return csv.isEmpty() ? 1 : 0;
}

int pdfCase(int rows)
{
    QList<Transaction> values = benchdata::ledger(rows, 400);
    for (qsizetype i = 0; i < values.size(); ++i)
        values[i].setCategory(TransactionCategory(int(i % 30)));
    benchmemory::resetPeak();
    const double before = benchmemory::statusKilobytes("VmRSS:") / 1024.0;
    QElapsedTimer timer;
    timer.start();
    const QByteArray pdf = PDFExportService::makeReport(values, exportMoment);
    const double ms = msSince(timer);
    std::printf("pdf     %7d rows: %8.1f ms  %6.1f MB file  peak %6.1f MB (%+.1f MB over the rows)\n", rows, ms,
                double(pdf.size()) / 1e6, benchmemory::statusKilobytes("VmHWM:") / 1024.0,
                benchmemory::statusKilobytes("VmHWM:") / 1024.0 - before);
    if (qEnvironmentVariableIsSet("TILLWISE_BENCH_PDF")) {
        QFile out(qEnvironmentVariable("TILLWISE_BENCH_PDF"));
        if (out.open(QIODevice::WriteOnly))
            out.write(pdf);
    }
    return pdf.isEmpty() ? 1 : 0;
}

bool runChild(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    return child.waitForFinished(-1) && child.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    HugePageHeap::enableForProcess(argv);
    // As the program does: without it every local-time conversion reads the zone file.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The report needs fonts, so every case runs under a GUI application (no window).
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == u"--prepare")
        return prepare(args[2], args[3].toInt());
    if (args.size() >= 5 && args[1] == u"--export")
        return exportCase(args[2], args[3], args[4]);
    if (args.size() >= 5 && args[1] == u"--restore")
        return restoreCase(args[2], args[3], args[4], args.value(5));
    if (args.size() >= 4 && args[1] == u"--long-text")
        return longTextCase(args[2], args[3].toInt());
    if (args.size() >= 3 && args[1] == u"--csv")
        return csvCase(args[2].toInt());
    if (args.size() >= 3 && args[1] == u"--pdf")
        return pdfCase(args[2].toInt());

    // "--rows N" runs one ledger size only.
    QList<int> sizes{10000, 100000};
    if (args.size() == 3 && args[1] == u"--rows")
        sizes = {args[2].toInt()};
    bool ok = true;
    {
        QTemporaryDir dir;
        ok &= runChild({QStringLiteral("--long-text"), dir.path(), QStringLiteral("20")});
    }
    for (int rows : sizes) {
        QTemporaryDir dir;
        const QString size = QString::number(rows);
        ok &= runChild({QStringLiteral("--prepare"), dir.path(), size});
        const QString backup = dir.filePath(QStringLiteral("backup.json"));
        ok &= runChild({QStringLiteral("--export"), dir.filePath(QStringLiteral("source.store")),
                        dir.filePath(QStringLiteral("source.json")), backup});
        ok &= runChild({QStringLiteral("--restore"), dir.filePath(QStringLiteral("empty.store")),
                        dir.filePath(QStringLiteral("empty.json")), backup});
        ok &= runChild({QStringLiteral("--csv"), size});
        ok &= runChild({QStringLiteral("--pdf"), size});
    }
    return ok ? 0 : 1;
}
