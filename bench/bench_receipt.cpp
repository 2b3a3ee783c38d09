// One A4-high receipt image (80 mm wide, 300 dpi): the engine's start-up on a new
// thread, apart, then recognition and extraction on a started engine, with peak memory.
#include "core/HugePageHeap.h"
#include "import/ReceiptScanner.h"
#include "import/ReceiptTextRecognizer.h"

#include "BenchMemory.h"

#include <benchmark/benchmark.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>

// Draws ten lines of dark text on white. 80 mm at 300 dpi is 80 / 25.4 * 300 = 945 pixels, and 297
// mm gives 3508. Baselines run from 120 to 1020 in steps of 100, so the lower part stays blank but
// is still scanned.
static QImage receipt()
{
    QImage image(945, 3508, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    // 300 dpi in dots per metre: 300 / 0.0254 = 11811.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(38);
    painter.setFont(font);
    int y = 120;
    for (const char *line : {"COLRUYT", "Kassabon", "Halle", "15/03/2025 14:32", "Melk 1L        1,19",
                             "Brood          2,50", "BTW 6 %        1,21", "Subtotaal     20,00",
                             "TOTAAL        23,45 EUR", "Bancontact    23,45"}) {
        painter.drawText(40, y, QString::fromUtf8(line));
        y += 100;
    }
    return image;
}

// Each iteration needs a new thread, because an engine belongs to the thread that started it. The
// flag is read only after wait(), when the thread has finished writing it.
static void BM_EngineStartUp(benchmark::State &state)
{
    for (auto _ : state) {
        bool available = false;
        QThread *thread = QThread::create([&] { available = ReceiptTextRecognizer::isAvailable(); });
        thread->start();
        thread->wait();
        delete thread;
        if (!available)
            state.SkipWithError("no Tesseract data");
    }
    state.counters["peak_rss_MB"] = benchmemory::peakRssMB();
}

static void BM_ScanOneReceipt(benchmark::State &state)
{
    const QImage image = receipt();
    ReceiptTextRecognizer::isAvailable();  // start this thread's engine first
    for (auto _ : state) {
        const ReceiptScanResult result = ReceiptScanner().scanNow(image);
        // A scan that finds no total is reported as an error, so a fast but failed recognition
        // does not pass as a good time.
        if (!result.totalAmount)
            state.SkipWithError("no total read");
    }
    state.counters["peak_rss_MB"] = benchmemory::peakRssMB();
}

BENCHMARK(BM_EngineStartUp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanOneReceipt)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    HugePageHeap::enableForProcess(argv);
    // Must be set before the application object, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
