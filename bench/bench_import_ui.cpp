// The import sheet over 100,000 stored rows, offscreen: recounting the duplicates of a
// 2,000-row preview when the target account changes, committing those rows, and the
// longest stall of the GUI thread while a 10 MB CSV is read.
#include "BenchLedger.h"
#include "BenchMemory.h"

#include "scope/MacScope.h"
#include "sheets/MacDropZone.h"
#include "sheets/MacImportSheet.h"

#include <QApplication>
#include <QComboBox>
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

    explicit OpenSheet(int stored)
    {
        benchledger::LedgerFile &file = benchledger::ledger(stored);
        const QString store = dir.filePath(QStringLiteral("ledger.store"));
        const QString settings = dir.filePath(QStringLiteral("settings.json"));
        QFile::copy(file.storePath, store);
        QFile::copy(file.settingsPath, settings);
        open = std::make_unique<benchledger::OpenStore>(store, settings);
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
    // runs. `finishMs`: the last gap, in which the result reaches the sheet and the
    // duplicates are counted.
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
};

void BM_RecountOnAccountChange(benchmark::State &state)
{
    OpenSheet open(int(state.range(0)));
    open.read(open.write(csvRows(2000)));
    QComboBox *picker = open.sheet->accountPicker();
    int index = 0;
    qint64 worstNs = 0;
    for (auto _ : state) {
        index = (index + 1) % picker->count();
        QElapsedTimer clock;
        clock.start();
        picker->setCurrentIndex(index);
        worstNs = std::max(worstNs, clock.nsecsElapsed());
        benchmark::DoNotOptimize(open.sheet->duplicateCount());
    }
    state.counters["worst_ms"] = double(worstNs) / 1e6;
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
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenSheet>(int(state.range(0)));
        const QString path = open->write(content);
        state.ResumeTiming();
        qint64 finishMs = 0;
        worst = std::max(worst, open->read(path, &finishMs));
        finish = std::max(finish, finishMs);
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(content.size()) / (1024.0 * 1024.0);
    state.counters["worst_stall_ms"] = double(worst);
    state.counters["result_and_count_ms"] = double(finish);
    benchledger::report(state);
}

} // namespace

BENCHMARK(BM_RecountOnAccountChange)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Commit2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StallWhileReading10MB)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
