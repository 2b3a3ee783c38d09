// The import sheet over 100,000 stored rows, offscreen: recounting the duplicates of a
// 2,000-row preview when the target account changes, committing those rows, and the
// longest stall of the GUI thread while a 10 MB CSV is read: of a known layout, and of
// an unknown one that goes through the column mapping; and a 100,000-row MT940 statement
// read and committed with the built-in model deciding, its longest stall and its time.
// A commit's stall counts every pass of the GUI thread until the done page is drawn; the
// benchmark sleeps in the event loop while it waits.
#include "BenchGaps.h"
#include "BenchLedger.h"
#include "BenchMemory.h"
#include "BenchStatements.h"
#include "QtBenchmarkMain.h"

#include "categorization/MLCategorizationService.h"
#include "core/HugePageHeap.h"
#include "scope/MacScope.h"
#include "sheets/import/MacColumnMappingSheet.h"
#include "sheets/import/MacDropZone.h"
#include "sheets/import/MacImportSheet.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace {

using Phase = MacImportSheet::Phase;

// Returns once the sheet has left `phase`, asleep in the event loop meanwhile.
void waitWhile(MacImportSheet *sheet, Phase phase)
{
    QEventLoop waiting;
    const QMetaObject::Connection changed = QObject::connect(sheet, &MacImportSheet::phaseChanged, &waiting, [&] {
        if (sheet->phase() != phase)
            waiting.quit();
    });
    if (sheet->phase() == phase)
        waiting.exec();
    QObject::disconnect(changed);
}

// Until the sheet, once out of `phase`, has drawn the page it went to: busy() holds for
// a GapClock until the first tick after that drawing (so the pass that built and drew the
// page counts), and wait() sleeps in the event loop until then.
class UntilDrawn final : public QObject
{
public:
    UntilDrawn(MacImportSheet *sheet, Phase phase) : m_sheet(sheet), m_phase(phase)
    {
        qApp->installEventFilter(this);
        // A page that is never drawn stops the benchmark rather than hanging it.
        m_stuck.setSingleShot(true);
        m_stuck.setInterval(600000);
        QObject::connect(&m_stuck, &QTimer::timeout, [] { qFatal("bench: the sheet's page was never drawn"); });
    }
    ~UntilDrawn() override { qApp->removeEventFilter(this); }

    bool busy()
    {
        if (!m_drawn)
            return true;
        if (!m_counted) {
            m_counted = true;
            m_waiting.quit();
            return true;
        }
        return false;
    }
    void wait()
    {
        m_stuck.start();
        if (!m_counted)
            m_waiting.exec();
        m_stuck.stop();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_drawn && event->type() == QEvent::Paint && m_sheet->phase() != m_phase) {
            const auto *widget = qobject_cast<QWidget *>(watched);
            m_drawn = widget && widget->window() == m_sheet->window();
        }
        return false;
    }

private:
    MacImportSheet *m_sheet;
    Phase m_phase;
    bool m_drawn = false;
    bool m_counted = false;
    QEventLoop m_waiting;
    QTimer m_stuck;
};

// Rows of a known bank layout, one a day, distinct descriptions.
QByteArray csvRows(int rows)
{
    QByteArray data("Datum;Bedrag;Tegenpartij;Mededeling;Type verrichting;Munt;Rekening tegenpartij\n");
    const QDate first(2020, 1, 1);
    for (int i = 0; i < rows; ++i)
        data += first.addDays(i % 3000).toString(u"dd/MM/yy").toLatin1() + ";-" + QByteArray::number(i % 900 + 1)
            + ",25;Winkel " + QByteArray::number(i) + ";Aankoop " + QByteArray::number(i) + ";Betaling;EUR;\n";
    return data;
}

// Rows no layout knows and whose unnamed columns the user maps: date, amount,
// counterparty, communication.
QByteArray unknownRows(int rows)
{
    QByteArray data(";kol2;kol3;kol4\n");
    const QDate first(2020, 1, 1);
    for (int i = 0; i < rows; ++i)
        data += first.addDays(i % 3000).toString(u"dd/MM/yyyy").toLatin1() + ";-" + QByteArray::number(i % 900 + 1)
            + ",25;Winkel " + QByteArray::number(i) + ";Aankoop nummer " + QByteArray::number(i) + "\n";
    return data;
}

struct OpenSheet
{
    QTemporaryDir dir;
    std::unique_ptr<benchledger::OpenStore> open;
    std::unique_ptr<MacScope> scope;
    std::unique_ptr<MacImportSheet> sheet;
    qint64 ledgerLoadMs = 0;

    // `loaded`: whether a view has loaded the ledger before the sheet opens; `classifier`:
    // the model of the store's cascade (none: no model).
    explicit OpenSheet(int stored, bool loaded = true, std::shared_ptr<TransactionClassifying> classifier = nullptr)
    {
        benchledger::LedgerFile &file = benchledger::ledger(stored);
        const benchledger::CopiedFiles copied = benchledger::copyInto(file, dir);
        open = std::make_unique<benchledger::OpenStore>(copied.store, copied.settings, std::move(classifier));
        // The window behind the sheet mostly shows the ledger already: it is loaded before
        // the sheet opens, as there.
        QElapsedTimer loading;
        loading.start();
        if (loaded)
            (void)open->store->transactions();
        ledgerLoadMs = loading.elapsed();
        scope = std::make_unique<MacScope>(QDateTime(QDate(2024, 6, 15), QTime(12, 0)), *open->settings, QStringList());
        sheet = std::make_unique<MacImportSheet>(*open->store, *scope);
        sheet->show();
        QCoreApplication::processEvents();
    }
    QString write(const QByteArray &content, const QString &name = QStringLiteral("statement.csv"))
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            qFatal("bench statement not written");
        return path;
    }
    // Reads the file; the longest gap between two ticks of a 5 ms timer while the read
    // runs (the ledger is counted against in the pool too). `finishMs`: the last gap,
    // in which the counted preview is shown.
    qint64 read(const QString &path, qint64 *finishMs = nullptr,
                MacImportSheet::Phase expected = MacImportSheet::Phase::preview)
    {
        MacImportSheet *shown = sheet.get();
        GapClock gaps([shown] { return shown->phase() == MacImportSheet::Phase::parsing; });
        sheet->handlePickedFile(path);
        waitWhile(shown, Phase::parsing);
        if (finishMs)
            *finishMs = gaps.sinceLastTick();
        if (sheet->phase() != expected)
            qFatal("bench statement in phase %d: %s", int(sheet->phase()), qPrintable(sheet->resultMessage()));
        return gaps.worstBefore;
    }
    // The longest gap between two ticks of the same timer over `ms` with nothing to do:
    // what the machine's load alone costs the GUI thread.
    static qint64 idleGap(qint64 ms)
    {
        GapClock gaps([] { return true; });
        QEventLoop waiting;
        QTimer::singleShot(ms, &waiting, &QEventLoop::quit);
        waiting.exec();
        return gaps.worstBefore;
    }
};

void BM_RecountOnAccountChange(benchmark::State &state)
{
    OpenSheet open(int(state.range(0)));
    open.read(open.write(csvRows(2000)));
    QComboBox *picker = open.sheet->accountPicker();
    int index = 0;
    qint64 worstNs = 0;
    qint64 worstGuiNs = 0;
    for (auto _ : state) {
        index = (index + 1) % picker->count();
        // From the change to the new count on screen; the GUI thread's own share apart.
        QEventLoop waiting;
        const QMetaObject::Connection done =
            QObject::connect(open.sheet.get(), &MacImportSheet::duplicatesCounted, &waiting, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        picker->setCurrentIndex(index);
        worstGuiNs = std::max(worstGuiNs, clock.nsecsElapsed());
        waiting.exec();
        worstNs = std::max(worstNs, clock.nsecsElapsed());
        QObject::disconnect(done);
        benchmark::DoNotOptimize(open.sheet->duplicateCount());
    }
    state.counters["worst_ms"] = double(worstNs) / 1e6;
    state.counters["worst_gui_ms"] = double(worstGuiNs) / 1e6;
    benchledger::report(state);
}

// A ledger no view has loaded: the preview's first count reads it (in the pool), then an
// account change recounts from that copy. The GUI thread's longest gap during the read and
// first count, and the time from the change to the new count.
void BM_ColdLedgerCount(benchmark::State &state)
{
    qint64 worstStall = 0;
    qint64 worstFinish = 0;
    qint64 worstRecountNs = 0;
    qint64 worstRecountGuiNs = 0;
    qint64 worstSyncRead = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenSheet>(int(state.range(0)), false);
        const QString path = open->write(csvRows(2000));
        state.ResumeTiming();
        qint64 finish = 0;
        worstStall = std::max(worstStall, open->read(path, &finish));
        worstFinish = std::max(worstFinish, finish);
        if (open->open->store->hasLoadedTransactions())
            qFatal("bench: the sheet loaded the store's ledger");
        QComboBox *picker = open->sheet->accountPicker();
        QEventLoop waiting;
        const QMetaObject::Connection done =
            QObject::connect(open->sheet.get(), &MacImportSheet::duplicatesCounted, &waiting, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        picker->setCurrentIndex((picker->currentIndex() + 1) % picker->count());
        worstRecountGuiNs = std::max(worstRecountGuiNs, clock.nsecsElapsed());
        waiting.exec();
        worstRecountNs = std::max(worstRecountNs, clock.nsecsElapsed());
        QObject::disconnect(done);
        state.PauseTiming();
        // What the count cost the GUI thread before: the store's own read of the ledger.
        QElapsedTimer reading;
        reading.start();
        benchmark::DoNotOptimize(open->open->store->transactions());
        worstSyncRead = std::max(worstSyncRead, reading.elapsed());
        open.reset();
        state.ResumeTiming();
    }
    state.counters["sync_ledger_read_ms"] = double(worstSyncRead);
    state.counters["read_and_count_stall_ms"] = double(worstStall);
    state.counters["preview_gap_ms"] = double(worstFinish);
    state.counters["recount_ms"] = double(worstRecountNs) / 1e6;
    state.counters["recount_gui_ms"] = double(worstRecountGuiNs) / 1e6;
    benchledger::report(state);
}

void BM_Commit2000(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenSheet>(int(state.range(0)));
        open->read(open->write(csvRows(2000)));
        state.ResumeTiming();
        // Written in the pool: from the click to the done phase.
        open->sheet->commitButton()->click();
        waitWhile(open->sheet.get(), Phase::preview);
        state.PauseTiming();
        if (open->sheet->phase() != MacImportSheet::Phase::done)
            qFatal("bench commit failed: %s", qPrintable(open->sheet->resultMessage()));
        open.reset();
        state.ResumeTiming();
    }
    benchledger::report(state);
}

void BM_StallWhileReading10MB(benchmark::State &state)
{
    const QByteArray content = csvRows(180000);
    qint64 worst = 0;
    qint64 finish = 0;
    qint64 idle = 0;
    qint64 ledgerLoad = 0;
    qint64 commitMs = 0;
    qint64 commitStall = 0;
    qint64 donePass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenSheet>(int(state.range(0)));
        const QString path = open->write(content);
        ledgerLoad = std::max(ledgerLoad, open->ledgerLoadMs);
        state.ResumeTiming();
        qint64 finishMs = 0;
        QElapsedTimer reading;
        reading.start();
        worst = std::max(worst, open->read(path, &finishMs));
        finish = std::max(finish, finishMs);
        state.PauseTiming();
        idle = std::max(idle, OpenSheet::idleGap(reading.elapsed()));
        // Then committed: the rows are written in the pool while the preview stays.
        {
            MacImportSheet *sheet = open->sheet.get();
            UntilDrawn done(sheet, Phase::preview);
            GapClock gaps([&done] { return done.busy(); });
            // The gaps from the end of the preview on: the pass that shows the done page.
            const QMetaObject::Connection ended =
                QObject::connect(sheet, &MacImportSheet::phaseChanged, [&gaps] { gaps.marked = true; });
            QElapsedTimer committing;
            committing.start();
            sheet->commitButton()->click();
            done.wait();
            QObject::disconnect(ended);
            commitMs = std::max(commitMs, committing.elapsed());
            commitStall = std::max({commitStall, gaps.worstBefore, gaps.worstAfter});
            donePass = std::max(donePass, gaps.worstAfter);
            if (sheet->phase() != MacImportSheet::Phase::done)
                qFatal("bench commit failed: %s", qPrintable(sheet->resultMessage()));
        }
        open.reset();
        state.ResumeTiming();
    }
    state.counters["commit_ms"] = double(commitMs);
    state.counters["commit_stall_ms"] = double(commitStall);
    state.counters["done_pass_ms"] = double(donePass);
    state.counters["file_MB"] = double(content.size()) / (1024.0 * 1024.0);
    state.counters["worst_stall_ms"] = double(worst);
    state.counters["result_and_count_ms"] = double(finish);
    state.counters["idle_stall_ms"] = double(idle);
    // Not in the stall: the window's own load of the ledger before the sheet opens.
    state.counters["ledger_load_ms"] = double(ledgerLoad);
    benchledger::report(state);
}

// A 100,000-row MT940 statement read and committed through the sheet, over a ledger of
// the argument's size, the built-in model deciding the rows the keywords leave: the GUI
// thread's longest gap while it is read and while it is committed (until the rows are
// in the store's ledger), and the time of each.
void BM_ImportMT940(benchmark::State &state)
{
    const QByteArray content = benchstatements::mt940File(100000);
    qint64 readStall = 0, commitStall = 0, readMs = 0, commitMs = 0, idle = 0, donePass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenSheet>(int(state.range(0)), true, std::make_shared<MLCategorizationService>());
        const QString path = open->write(content, QStringLiteral("statement.sta"));
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        readStall = std::max(readStall, open->read(path));
        readMs = std::max(readMs, clock.elapsed());
        MacImportSheet *sheet = open->sheet.get();
        UntilDrawn done(sheet, Phase::preview);
        GapClock gaps([&done] { return done.busy(); });
        // The gaps from the end of the preview on: the pass that shows the done page.
        const QMetaObject::Connection ended =
            QObject::connect(sheet, &MacImportSheet::phaseChanged, [&gaps] { gaps.marked = true; });
        clock.restart();
        sheet->commitButton()->click();
        done.wait();
        QObject::disconnect(ended);
        commitMs = std::max(commitMs, clock.elapsed());
        commitStall = std::max({commitStall, gaps.worstBefore, gaps.worstAfter});
        donePass = std::max(donePass, gaps.worstAfter);
        state.PauseTiming();
        if (sheet->phase() != MacImportSheet::Phase::done)
            qFatal("bench commit failed: %s", qPrintable(sheet->resultMessage()));
        idle = std::max(idle, OpenSheet::idleGap(commitMs));
        open.reset();
        state.ResumeTiming();
    }
    state.counters["read_stall_ms"] = double(readStall);
    state.counters["commit_stall_ms"] = double(commitStall);
    state.counters["read_ms"] = double(readMs);
    state.counters["commit_ms"] = double(commitMs);
    state.counters["done_pass_ms"] = double(donePass);
    state.counters["idle_stall_ms"] = double(idle);
    benchledger::report(state);
}

// An unknown 10 MB CSV: read until the mapping shows, then mapped and read again until
// the store's commit begins, then committed (the rows written in the pool); the GUI
// thread's gaps before the commit begins and while it runs, apart.
void BM_StallWhileMapping10MB(benchmark::State &state)
{
    const QByteArray content = unknownRows(200000);
    qint64 readStall = 0;
    qint64 showMapping = 0;
    qint64 mappedStall = 0;
    qint64 commitMs = 0;
    qint64 commitStall = 0;
    qint64 syncDetect = 0;
    qint64 inserted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenSheet>(int(state.range(0)));
        const QString path = open->write(content);
        state.ResumeTiming();
        MacImportSheet *sheet = open->sheet.get();
        qint64 shown = 0;
        // The last gap is the one in which the answer arrived and the mapping was built.
        readStall = std::max(readStall, open->read(path, &shown, MacImportSheet::Phase::needsMapping));
        showMapping = std::max(showMapping, shown);
        state.PauseTiming();
        // What the GUI thread spent at each of the mapping's two steps before: one detection
        // of the whole file.
        QElapsedTimer detect;
        detect.start();
        benchmark::DoNotOptimize(sheet->preview()->result.mappingInputs());
        syncDetect = std::max(syncDetect, detect.elapsed());
        MacColumnMappingSheet *mapping = sheet->mappingSheet();
        const ColumnRole roles[] = {ColumnRole::date, ColumnRole::amount, ColumnRole::counterparty, ColumnRole::communication};
        for (int column = 0; column < 4; ++column)
            mapping->picker(column)->setCurrentIndex(mapping->picker(column)->findData(int(roles[column])));
        state.ResumeTiming();
        {
            UntilDrawn done(sheet, Phase::parsing);
            GapClock gaps([&done] { return done.busy(); });
            QElapsedTimer committing;
            const QMetaObject::Connection begun =
                QObject::connect(open->open->store.get(), &TransactionStore::isImportingChanged, [&] {
                    if (!gaps.marked && open->open->store->isImporting()) {
                        gaps.marked = true;
                        committing.start();
                    }
                });
            mapping->commitButton()->click();
            done.wait();
            QObject::disconnect(begun);
            mappedStall = std::max(mappedStall, gaps.worstBefore);
            commitStall = std::max(commitStall, gaps.worstAfter);
            if (committing.isValid())
                commitMs = std::max(commitMs, committing.elapsed());
        }
        if (sheet->phase() != MacImportSheet::Phase::done)
            qFatal("bench mapped import failed: %s", qPrintable(sheet->resultMessage()));
        state.PauseTiming();
        inserted = open->open->store->transactionCount();
        open.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(content.size()) / (1024.0 * 1024.0);
    state.counters["read_stall_ms"] = double(readStall);
    state.counters["show_mapping_ms"] = double(showMapping);
    state.counters["mapped_read_stall_ms"] = double(mappedStall);
    state.counters["commit_ms"] = double(commitMs);
    state.counters["commit_stall_ms"] = double(commitStall);
    state.counters["sync_detect_ms"] = double(syncDetect);
    state.counters["stored_after"] = double(inserted);
    benchledger::report(state);
}

} // namespace

BENCHMARK(BM_RecountOnAccountChange)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdLedgerCount)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Commit2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportMT940)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StallWhileReading10MB)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StallWhileMapping10MB)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

TILLWISE_QT_WIDGETS_BENCHMARK_MAIN()
