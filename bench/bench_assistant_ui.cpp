#include "assistant/SpendingAnswerModel.h"
#include "core/Clock.h"
#include "core/HugePageHeap.h"
#include "localization/L10n.h"
#include "scope/MacScope.h"
#include "sections/askAI/MacAskAIView.h"

#include "BenchLedger.h"
#include "QtBenchmarkMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

// Ask AI with "On this computer": from Return in the question field until the answer's
// bubble is in the transcript and drawn, over the shared ledger (three entities, every
// transaction in scope, a year of 2024). The fact sheet, the on-device answer in the
// pool and the turn on the GUI thread. One size per process for the peak memory:
//   bench_assistant_ui --benchmark_filter='/50000$'
namespace {

using namespace benchledger;

const QTimeZone zone("Europe/Brussels");

void BM_ReturnToAnswerShown(benchmark::State &state)
{
    LedgerFile &file = ledger(int(state.range(0)));
    QTemporaryDir dir;
    const CopiedFiles copied = copyInto(file, dir);
    OpenStore open(copied.store, copied.settings);
    const QDateTime month(QDate(2024, 11, 1), QTime(0, 0), zone);
    Clock::setFixed(QDateTime(QDate(2024, 11, 20), QTime(12, 0), zone));
    MacScope scope(month, *open.settings, QStringList());
    scope.setEntityId(std::nullopt);
    MacAskAIView::Services services;
    services.onDeviceModel = std::make_shared<SpendingAnswerModel>();
    services.settings = open.settings.get();
    (void)open.store->allTransactions();  // the ledger read once, as the window has it

    qsizetype answered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<MacAskAIView>(*open.store, scope, services);
        view->resize(1000, 700);
        view->show();
        QCoreApplication::processEvents();
        view->questionField()->setText(L10n::q_top_category());
        bool finished = false;
        QObject::connect(view.get(), &MacAskAIView::askFinished, [&finished] { finished = true; });
        state.ResumeTiming();

        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(view->questionField(), &press);
        QElapsedTimer limit;
        limit.start();
        while (!finished && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        // The bubble laid out and painted.
        QCoreApplication::processEvents();

        state.PauseTiming();
        answered = view->messages().size();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["turns"] = double(answered);
    report(state);
    Clock::reset();
}
BENCHMARK(BM_ReturnToAnswerShown)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

TILLWISE_QT_WIDGETS_BENCHMARK_MAIN()
