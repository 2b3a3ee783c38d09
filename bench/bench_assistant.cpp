/*
 * Measures building a month's fact sheet, answering from it on the device, and sending it to a
 * local model server. Each benchmark takes its row count from its argument, fetches a cached
 * ledger before its timing loop, fixes Clock inside the month under test and resets it at the end.
 * The request benchmark runs client and server on one thread, so both advance only while its loops
 * process events. Peak memory belongs to the whole process, so it includes making the ledger and
 * whatever earlier cases left behind.
 */
#include "BenchData.h"
#include "BenchMemory.h"
#include "QtBenchmarkMain.h"

#include "analysis/RecurringTransactionDetector.h"
#include "analysis/TransactionIdIndex.h"
#include "assistant/LocalLLMClient.h"
#include "assistant/SpendingAnswerModel.h"
#include "assistant/SpendingFactSheet.h"
#include "core/Clock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

// The assistant's work before the first wait, over synthetic ledgers of five years: the
// fact sheet of one month (six earlier months, full depth) and the question from Return
// until its request has arrived at a model server on 127.0.0.1. One size per process for
// the peak memory:
//   bench_assistant --benchmark_filter='/50000$'
namespace {

const QTimeZone zone("Europe/Brussels");
// Built from `zone`, so it must stay defined after it.
const QDateTime month(QDate(2028, 11, 1), QTime(0, 0), zone);

// Makes the ledger on the first call for a size and keeps it for the life of the process. The
// reference points into the hash, and inserting another size may move it, so fetch it again after
// such a call.
const QList<Transaction> &ledger(int count)
{
    static QHash<int, QList<Transaction>> made;
    auto found = made.find(count);
    if (found != made.end())
        return *found;
    QList<Transaction> lines = benchdata::ledger(count, 2000, 60);
    const QList<TransactionCategory> &categories = allCases<TransactionCategory>();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Rows 0, 7, 14 and so on keep the category they came with; the rest cycle through every
        // category.
        if (i % 7 != 0)
            lines[i].setCategory(categories[i % categories.size()]);
        // The last digit is 0, 1 or 2, giving the same ids that accountNames() names.
        lines[i].setAccountId(QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-00000000000%1}").arg(i % 3)));
    }
    const QDateTime first(QDate(2024, 1, 3), QTime(9, 0), zone);
    // Adds 30 monthly charges of 59 payments each, 1770 rows on top of the generated ones. Month
    // 58 after January 2024 is November 2028, so each series reaches the month under test. Amounts
    // run from -4.99 (s = 0) to -77.49 (s = 29).
    for (int s = 0; s < 30; ++s) {
        for (int m = 0; m < 59; ++m)
            lines.append(Transaction(QUuid::createUuid(), first.addDays(s % 27).addMonths(m), QStringLiteral("Domiciliëring"),
                                     Decimal::fromParts(-(499 + 250 * s), -2), QStringLiteral("EUR"),
                                     QStringLiteral("SERVICE %1").arg(s), std::nullopt, TransactionCategory::subscriptions,
                                     std::nullopt, std::nullopt, false, BankSource::kbc, first));
    }
    return *made.insert(count, lines);
}

QHash<QUuid, QString> accountNames()
{
    QHash<QUuid, QString> names;
    for (int i = 0; i < 3; ++i)
        names.insert(QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-00000000000%1}").arg(i)),
                     QStringLiteral("Account %1").arg(i));
    return names;
}

SpendingFactSheet sheet(const QList<Transaction> &lines)
{
    return SpendingFactSheet::build(lines, month, QStringLiteral("Household (Personal)"), accountNames(), {}, 6,
                                    SpendingFactSheet::Depth::full, zone);
}

void BM_FactSheet(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    Clock::setFixed(QDateTime(QDate(2028, 11, 20), QTime(12, 0), zone));
    qsizetype count = 0;
    for (auto _ : state) {
        // Both caches are emptied inside the timed loop; otherwise later iterations could reuse
        // the first one's work.
        RecurringTransactionDetector::forgetSharedDetections();
        TransactionIdIndex::forgetKeptIndexes();
        count = sheet(lines).lines.size();
        benchmark::DoNotOptimize(count);
    }
    // Counts the added monthly charges too, so it exceeds the benchmark's argument.
    state.SetItemsProcessed(state.iterations() * lines.size());
    state.counters["peakMB"] = benchmemory::peakRssMB();
    state.counters["lines"] = double(count);
    Clock::reset();
}

// The on-device answer of this system once the fact sheet is built: the question read,
// the sheet's lines read back, the answer written.
void BM_OnDeviceAnswer(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    Clock::setFixed(QDateTime(QDate(2028, 11, 20), QTime(12, 0), zone));
    // Built once outside the loop, so its cost stays out of the timing.
    const QStringList facts = sheet(lines).lines;
    qsizetype size = 0;
    for (auto _ : state) {
        size = SpendingAnswerModel::answerFromFacts(QStringLiteral("What did I spend the most on this month?"), facts).size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["peakMB"] = benchmemory::peakRssMB();
    Clock::reset();
}

// A model server that notes when a whole request has arrived and answers it.
class Arrival : public QObject
{
public:
    Arrival()
    {
        // Port 0 lets the system pick a free port, which the benchmark reads back with
        // serverPort().
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // One buffer per connection, kept alive by the lambda, because a request may
                // arrive over several readyRead signals.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const qsizetype at = buffer->toLower().indexOf("content-length:");
                    // Skips the 15 characters of "content-length:" and reads up to the carriage
                    // return, so "Content-Length: 42" gives 42. Lowercasing keeps the offsets
                    // valid in the original buffer.
                    const qsizetype length = buffer->mid(at + 15, buffer->indexOf('\r', at) - at - 15).trimmed().toLongLong();
                    // With the blank line at offset 200 and a length of 42, the request is
                    // complete at 246 bytes.
                    if (buffer->size() < end + 4 + length)
                        return;
                    arrived = true;
                    const QByteArray body = R"({"choices":[{"message":{"content":"ok"}}]})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only after the pending answer is written; the disconnected signal
                    // then deletes the socket.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QTcpServer server;
    bool arrived = false;
};

void BM_ReturnToRequestOnTheWire(benchmark::State &state)
{
    const QList<Transaction> &lines = ledger(int(state.range(0)));
    Clock::setFixed(QDateTime(QDate(2028, 11, 20), QTime(12, 0), zone));
    Arrival arrival;
    QNetworkAccessManager network;
    LocalLLMClient client(network);
    const LocalLLMClient::Endpoint endpoint{QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(arrival.server.serverPort())),
                                            QStringLiteral("bench")};
    for (auto _ : state) {
        arrival.arrived = false;
        QElapsedTimer clock;
        clock.start();
        // The sheet is built as an argument after the clock has started, so its cost is part of
        // the measured time.
        LocalLLMClient::Call *call = client.chat(QStringLiteral("Where did my money go?"), sheet(lines),
                                                 QStringLiteral("English"), endpoint, std::chrono::seconds(10));
        // The ten-second limit keeps a request that never arrives from hanging the run.
        while (!arrival.arrived && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Nanoseconds to seconds: 250,000,000 becomes 0.25.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        // Lets the answer come in before the call is deleted, outside the reported time. The limit
        // still counts from the start of the question.
        while (!call->isFinished() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        delete call;
        state.ResumeTiming();
    }
    state.counters["peakMB"] = benchmemory::peakRssMB();
    Clock::reset();
}

} // namespace

BENCHMARK(BM_FactSheet)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnDeviceAnswer)->Arg(50000)->Unit(benchmark::kMillisecond);
// UseManualTime makes the library report the values given to SetIterationTime, leaving out the
// wait for the answer.
BENCHMARK(BM_ReturnToRequestOnTheWire)->Arg(10000)->Arg(50000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

TILLWISE_QT_BENCHMARK_MAIN();
