// The import sheet over 100,000 stored rows, offscreen: recounting the duplicates of a
// 2,000-row preview when the target account changes, committing those rows, and the
// longest stall of the GUI thread while a 10 MB CSV is read.
#include "BenchLedger.h"
#include "BenchMemory.h"

#include "core/HugePageHeap.h"
#include "scope/MacScope.h"
#include "sheets/MacDropZone.h"
#include "sheets/MacImportSheet.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace {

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

struct OpenSheet
{
    QTemporaryDir dir;
    std::unique_ptr<benchledger::OpenStore> open;
    std::unique_ptr<MacScope> scope;
    std::unique_ptr<MacImportSheet> sheet;
    qint64 ledgerLoadMs = 0;

    explicit OpenSheet(int stored)
    {
        benchledger::LedgerFile &file = benchledger::ledger(stored);
        const benchledger::CopiedFiles copied = benchledger::copyInto(file, dir);
        open = std::make_unique<benchledger::OpenStore>(copied.store, copied.settings);
        // The window behind the sheet shows the ledger already: it is loaded before the
        // sheet opens, as there.
        QElapsedTimer loading;
        loading.start();
        (void)open->store->transactions();
        ledgerLoadMs = loading.elapsed();
        scope = std::make_unique<MacScope>(QDateTime(QDate(2024, 6, 15), QTime(12, 0)), *open->settings, QStringList());
        sheet = std::make_unique<MacImportSheet>(*open->store, *scope);
        sheet->show();
        QCoreApplication::processEvents();
    }
    QString write(const QByteArray &content)
    {
        const QString path = dir.filePath(QStringLiteral("statement.csv"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            qFatal("bench statement not written");
        return path;
    }
    // Reads the file; the longest gap between two ticks of a 5 ms timer while the read
    // runs (the ledger is counted against in the pool too). `finishMs`: the last gap,
    // in which the counted preview is shown.
    qint64 read(const QString &path, qint64 *finishMs = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 worst = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (sheet->phase() == MacImportSheet::Phase::parsing)
                worst = std::max(worst, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start();
        sheet->handlePickedFile(path);
        while (sheet->phase() == MacImportSheet::Phase::parsing)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (finishMs)
            *finishMs = clock.elapsed() - last;
        if (sheet->phase() != MacImportSheet::Phase::preview)
            qFatal("bench statement not previewed: %s", qPrintable(sheet->resultMessage()));
        return worst;
    }
    // The longest gap between two ticks of the same timer over `ms` with nothing to do:
    // what the machine's load alone costs the GUI thread.
    static qint64 idleGap(qint64 ms)
    {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 worst = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worst = std::max(worst, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return worst;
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

void BM_Commit2000(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenSheet>(int(state.range(0)));
        open->read(open->write(csvRows(2000)));
        state.ResumeTiming();
        open->sheet->commitButton()->click();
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
        open.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(content.size()) / (1024.0 * 1024.0);
    state.counters["worst_stall_ms"] = double(worst);
    state.counters["result_and_count_ms"] = double(finish);
    state.counters["idle_stall_ms"] = double(idle);
    // Not in the stall: the window's own load of the ledger before the sheet opens.
    state.counters["ledger_load_ms"] = double(ledgerLoad);
    benchledger::report(state);
}

} // namespace

BENCHMARK(BM_RecountOnAccountChange)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Commit2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StallWhileReading10MB)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    HugePageHeap::enableForProcess(argv);
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
