// Outside text of any length, offscreen, in the window: an OFX statement whose one row has
// a name and a memo of 20 MB each read and committed through the import sheet, and the
// window opened on a ledger of 10,000 or 100,000 rows that already holds a row with a
// 20 MB description and a 20 MB communication (stored before the readers capped their
// texts), that row then selected for the inspector, beside the same ledger without it;
// and an MT940 whose own account number is 10 MB long, read through the sheet. Each step reports the GUI thread's longest pass: the longest gap
// between two ticks of a 5 ms timer while the step runs (`*_worst_gap_ms`, against a
// target of 50 ms); `construct_ms` is the window's making and start-up (one pass before the
// event loop runs, as at a program's start), `open_ms` the time until the journal lists
// the rows.
#include "BenchGaps.h"
#include "BenchLedger.h"
#include "BenchMemory.h"

#include "core/Clock.h"
#include "core/HugePageHeap.h"
#include "ledger/MacTransactionTable.h"
#include "ledger/TransactionTableModel.h"
#include "scope/MacScope.h"
#include "scope/WindowSelection.h"
#include "sheets/import/MacImportSheet.h"
#include "shell/MacRootView.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <optional>

namespace {

constexpr qsizetype longText = 20'000'000;

QByteArray longStatement()
{
    QByteArray data("OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n<STMTRS>\n<CURDEF>EUR\n<BANKTRANLIST>\n");
    for (int i = 0; i < 20; ++i) {
        data += "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>202406" + QByteArray::number(10 + i) + "\n<TRNAMT>-"
            + QByteArray::number(i + 1) + ".50\n<NAME>Shop " + QByteArray::number(i) + "\n</STMTTRN>\n";
    }
    data += "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20240630\n<TRNAMT>-99.99\n<NAME>";
    data += QByteArray(longText, 'n');
    data += "\n<MEMO>";
    data += QByteArray(longText, 'm');
    data += "\n</STMTTRN>\n</BANKTRANLIST></STMTRS>\n</OFX>\n";
    return data;
}

// Runs the event loop until `done()` or `ms` pass; the longest gap between ticks meanwhile.
template<typename Done>
qint64 worstGapUntil(Done done, qint64 ms)
{
    GapClock gaps([] { return true; });
    while (!done() && gaps.clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // A last tick, so that a pass still running at the end counts.
    const qint64 last = gaps.sinceLastTick();
    return std::max(gaps.worstBefore, last);
}

int listedRows(MacRootView &root)
{
    auto *table = root.findChild<MacTransactionTable *>();
    return table ? table->model()->rowCount() : 0;
}

// The whole window over its own files, started up.
struct Window
{
    std::shared_ptr<ModelContainer> container;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<MacRootView> root;

    Window(const QString &storePath, const QString &settingsPath)
    {
        auto created = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(storePath));
        if (!created)
            qFatal("bench store not opened");
        container = created.value();
        settings = std::make_unique<SettingsStore>(settingsPath);
        root = std::make_unique<MacRootView>(container, *settings, QStringList{QStringLiteral("tillwise")});
        root->resize(1400, 900);
        root->show();
        root->startUp();
    }
    ~Window()
    {
        root.reset();
        settings.reset();
        container.reset();
    }
};

void BM_ImportAndShowATwentyMegabyteRow(benchmark::State &state)
{
    qint64 readGap = 0;
    qint64 commitGap = 0;
    qint64 selectGap = 0;
    qint64 storedLength = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString statement = dir.filePath(QStringLiteral("long.ofx"));
        QFile out(statement);
        if (!out.open(QIODevice::WriteOnly) || out.write(longStatement()) < 0)
            qFatal("bench statement not written");
        out.close();
        Window window(dir.filePath(QStringLiteral("ledger.store")), dir.filePath(QStringLiteral("settings.json")));
        (void)worstGapUntil([&] { return window.root->store() != nullptr; }, 10000);
        TransactionStore &store = *window.root->store();
        MacImportSheet sheet(store, window.root->scope(), window.root.get());
        sheet.show();
        sheet.handlePickedFile(statement);
        readGap = std::max(readGap, worstGapUntil([&] { return sheet.phase() != MacImportSheet::Phase::parsing; },
                                                  60000));
        if (sheet.phase() != MacImportSheet::Phase::preview)
            qFatal("bench statement not read: %s", qPrintable(sheet.resultMessage()));
        sheet.commitButton()->click();
        commitGap = std::max(commitGap, worstGapUntil([&] { return sheet.phase() == MacImportSheet::Phase::done; },
                                                      60000));
        sheet.accept();
        (void)worstGapUntil([&] { return listedRows(*window.root) >= 21; }, 10000);
        QUuid longRow;
        for (const Transaction &t : store.transactions()) {
            if (t.amount() == Decimal::fromParts(-9999, -2)) {
                longRow = t.id();
                storedLength = t.description().size() + t.communication().value_or(QString()).size();
            }
        }
        window.root->selection().setIds({longRow});
        selectGap = std::max(selectGap, worstGapUntil([] { return false; }, 1500));
    }
    state.counters["read_worst_gap_ms"] = double(readGap);
    state.counters["commit_worst_gap_ms"] = double(commitGap);
    state.counters["select_worst_gap_ms"] = double(selectGap);
    state.counters["stored_text_chars"] = double(storedLength);
    benchledger::report(state);
}

// A ledger of `rows` rows and one more, with a 20 MB description and communication
// each when `long`, else with texts of the usual length.
struct LongRowLedger
{
    QTemporaryDir dir;
    QString storePath = dir.filePath(QStringLiteral("ledger.store"));
    QString settingsPath = dir.filePath(QStringLiteral("settings.json"));
    QUuid longRow;

    LongRowLedger(int rows, bool isLong)
    {
        const qsizetype length = isLong ? longText : 40;
        auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(storePath));
        ModelContext &context = container.value()->mainContext();
        for (const Transaction &value : benchdata::ledger(rows, 400))
            context.insert(std::make_shared<TransactionEntity>(value));
        const QDateTime newest = Clock::now().addDays(-1);
        Transaction row(QUuid::createUuid(), newest, QString(length, u'd'), Decimal(-42), QStringLiteral("EUR"),
                        QString(length, u'c'), QString(length, u'n'), std::nullopt, std::nullopt, std::nullopt,
                        false, BankSource::unknown, newest);
        longRow = row.id();
        // Its texts set on the stored record itself, as an older version wrote them: a
        // record made from a value keeps the ledger's caps.
        auto stored = std::make_shared<TransactionEntity>(row);
        stored->setTransactionDescription(row.description());
        stored->setCounterparty(row.counterparty());
        stored->setCommunication(row.communication());
        context.insert(stored);
        if (!context.save())
            qFatal("bench ledger not saved");
    }
};

void BM_OpenALedgerWithATwentyMegabyteRow(benchmark::State &state)
{
    LongRowLedger ledger(int(state.range(0)), state.range(1) != 0);
    qint64 constructMs = 0;
    qint64 openGap = 0;
    qint64 selectGap = 0;
    qint64 openMs = 0;
    for (auto _ : state) {
        QElapsedTimer opening;
        opening.start();
        std::optional<Window> window;
        window.emplace(ledger.storePath, ledger.settingsPath);
        // The window made and started: one pass, before the event loop runs.
        constructMs = std::max(constructMs, opening.elapsed());
        GapClock gaps([] { return true; });
        while (listedRows(*window->root) == 0 && gaps.clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        openMs = std::max(openMs, opening.elapsed());
        openGap = std::max({openGap, gaps.worstBefore, gaps.sinceLastTick(), worstGapUntil([] { return false; }, 1000)});
        window->root->selection().setIds({ledger.longRow});
        selectGap = std::max(selectGap, worstGapUntil([] { return false; }, 1500));
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["construct_ms"] = double(constructMs);
    state.counters["open_ms"] = double(openMs);
    state.counters["open_worst_gap_ms"] = double(openGap);
    state.counters["select_worst_gap_ms"] = double(selectGap);
    benchledger::report(state);
}

// An MT940 whose own account (":25:") is a valid IBAN and then 10 MB of digits, read
// through the import sheet: the GUI thread's longest pass from the drop to the preview.
void BM_ReadATenMegabyteAccountNumber(benchmark::State &state)
{
    qint64 readGap = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString statement = dir.filePath(QStringLiteral("huge.sta"));
        QFile out(statement);
        const QByteArray data = ":20:STMT-1\r\n:25:KREDBEBB/BE68539007547034" + QByteArray(10 * 1024 * 1024, '7')
            + "\r\n:28C:1/1\r\n:60F:C240101EUR1000,00\r\n:61:240324D12,50NTRFNONREF\r\n:86:Bakker\r\n"
              ":62F:C240331EUR987,50\r\n-\r\n";
        if (!out.open(QIODevice::WriteOnly) || out.write(data) < 0)
            qFatal("bench statement not written");
        out.close();
        Window window(dir.filePath(QStringLiteral("ledger.store")), dir.filePath(QStringLiteral("settings.json")));
        (void)worstGapUntil([&] { return window.root->store() != nullptr; }, 10000);
        MacImportSheet sheet(*window.root->store(), window.root->scope(), window.root.get());
        sheet.show();
        sheet.handlePickedFile(statement);
        readGap = std::max(readGap, worstGapUntil([&] { return sheet.phase() != MacImportSheet::Phase::parsing; },
                                                  120000));
        if (sheet.phase() != MacImportSheet::Phase::preview)
            qFatal("bench statement not read: %s", qPrintable(sheet.resultMessage()));
    }
    state.counters["read_worst_gap_ms"] = double(readGap);
    benchledger::report(state);
}

} // namespace

BENCHMARK(BM_ReadATenMegabyteAccountNumber)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportAndShowATwentyMegabyteRow)->Unit(benchmark::kMillisecond)->Iterations(1);
// Second argument 0: the same ledger with a row of the usual length, what "normal" is.
BENCHMARK(BM_OpenALedgerWithATwentyMegabyteRow)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

int main(int argc, char **argv)
{
    HugePageHeap::enableForProcess(argv);
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's own files (settings sync, widget feed) go to a folder of the run's.
    QTemporaryDir home;
    qputenv("TILLWISE_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
