/*
 * Runs the client against small HTTP servers on the loopback address and checks both ends of the
 * exchange: the request as it was received, and the answer, model list or error the call ends
 * with. A test gives its server a handler that turns a request into a Response, starts a call with
 * chat() or listModels(), waits in finish(), and only then reads the result, because calls report
 * through the event loop. Later tests leave the normal exchange for servers that hang, drop the
 * connection, redirect or send too much. The last ones need no server and check addresses, stored
 * endpoints and texts.
 */
#include "assistant/LocalLLMClient.h"
#include "assistant/SpendingFactSheet.h"

#include "LoopbackHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using Client = LocalLLMClient;
using Error = LocalLLMClient::Error;
using Failure = LocalLLMClient::Failure;
using Response = LoopbackHttpServer::Response;

// Makes Error known to Qt's meta-type system, so that test tables can hold it as a column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(LocalLLMClient::Error)

namespace {

// Builds a reply of the form {"choices":[{"message":{"role":"assistant","content":...}}]}. An
// undefined value leaves the content member out altogether, while a null value is written as null,
// so tests can send either case.
QByteArray chatReply(const QJsonValue &content)
{
    QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}};
    if (!content.isUndefined())
        message.insert(QStringLiteral("content"), content);
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}})
        .toJson(QJsonDocument::Compact);
}

// modelList({"m"}) gives {"data":[{"id":"m","object":"model"}]}. The ids keep the order given,
// which lets a test send them unsorted.
QByteArray modelList(const QStringList &ids)
{
    QJsonArray data;
    for (const QString &id : ids)
        data.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("object"), QStringLiteral("model")}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

// Fills in the lines alone; other members keep their defaults.
SpendingFactSheet facts(QStringList lines)
{
    SpendingFactSheet sheet;
    sheet.lines = std::move(lines);
    return sheet;
}

// Waits for the call's one report.
void finish(Client::Call *call, int timeoutMs = 10000)
{
    // A spy made after the signal has gone out would wait for nothing until the timeout. This also
    // lets a test start two calls and finish them one after the other.
    if (call->isFinished())
        return;
    // wait() runs the event loop, which the server needs as well as the client, and returns on the
    // first signal.
    QSignalSpy spy(call, &Client::Call::finished);
    QVERIFY(spy.wait(timeoutMs));
    QCOMPARE(spy.size(), 1);
}

} // namespace

// QtTest runs the private slots in the order they are declared and pairs a _data slot with the
// test of the same name. The chat() helper is no slot, so it is not run as a test.
class TestLocalLLMClient : public QObject
{
    Q_OBJECT

private:
    // Shared by the clients of all tests. As a member it outlives each Client, which is a local of
    // its test.
    QNetworkAccessManager m_network;

    // Asks with fixed facts, language and model, so a test names only what it varies. The second
    // fact line starts with two blanks, which have to arrive unchanged in the system text.
    Client::Call *chat(Client &client, const QUrl &base, const QString &question = QStringLiteral("Where did it go?"),
                       std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return client.chat(question, facts({QStringLiteral("Month: March 2025"), QStringLiteral("  Food: € 1,00")}),
                           QStringLiteral("English"), {base, QStringLiteral("llama3")}, timeout, this);
    }

private Q_SLOTS:
    void chatSendsTheExactBodyAndOnlyContentType();
    void systemTextPieces();
    void emptyFactSheetStillEndsWithTheHeading();
    void trailingSlashMakesNoDifference();
    void modelsSortedByCodePoint();
    void modelListFailures_data();
    void modelListFailures();
    void statusOtherThan200_data();
    void statusOtherThan200();
    void chatAnswers_data();
    void chatAnswers();
    void refusedPortIsNotReachable();
    void droppedConnectionIsNotReachable();
    void aServerThatDiesMidAnswerIsSaidToHaveStopped_data();
    void aServerThatDiesMidAnswerIsSaidToHaveStopped();
    void hangingServerTimesOut();
    void delayedAnswerWithinTheTimeOut();
    void cancelClosesTheConnection();
    void redirectIsNotFollowed_data();
    void redirectIsNotFollowed();
    void oversizedAnswerIsRefused_data();
    void oversizedAnswerIsRefused();
    void otherSchemesAreRefusedBeforeSending_data();
    void otherSchemesAreRefusedBeforeSending();
    void isLocal_data();
    void isLocal();
    void endpointJsonRoundTrip();
    void failureTexts();
};

void TestLocalLLMClient::chatSendsTheExactBodyAndOnlyContentType()
{
    // The server keeps the requests it gets, so the checks on what was sent can wait until the
    // call is over.
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &) { return Response{200, chatReply(QStringLiteral("Fine."))}; });
    Client client(m_network);
    Client::Call *call = chat(client, server.url(QStringLiteral("/v1")));
    finish(call);
    QCOMPARE(call->answer(), std::optional<QString>(QStringLiteral("Fine.")));
    QVERIFY(!call->error());

    QCOMPARE(server.requests().size(), 1);
    const LoopbackHttpServer::Request &request = server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path(), QByteArray("/v1/chat/completions"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    // Nothing of the program's own besides the content type (no credentials, no cookies):
    // the rest is what Qt's HTTP layer always sends.
    const QSet<QByteArray> transport{"host",       "content-length",  "content-type",
                                     "connection", "accept-encoding", "accept-language", "user-agent"};
    // The user-agent header is in the permitted set, so its name alone proves nothing and its
    // value is checked here.
    QVERIFY(!request.headers.value("user-agent").contains("Tillwise"));
    // Goes through what was received rather than what was expected, so one additional header fails
    // the test and is named in the message.
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        QVERIFY2(transport.contains(it.key()), it.key().constData());

    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // keys() comes back sorted, so this checks which members there are, not their order. An extra
    // member fails too.
    QCOMPARE(body.keys(), (QStringList{"messages", "model", "stream", "temperature"}));
    QCOMPARE(body.value(u"model").toString(), QStringLiteral("llama3"));
    QCOMPARE(body.value(u"temperature").toDouble(), 0.2);
    // Compared as a JSON value, because toBool() would also give false if the member were missing.
    QCOMPARE(body.value(u"stream"), QJsonValue(false));
    const QJsonArray messages = body.value(u"messages").toArray();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].toObject().value(u"role").toString(), QStringLiteral("system"));
    // The question goes into the user message word for word; the figures and instructions stay in
    // the system message before it. The extra parentheses keep the macro from splitting its
    // arguments at the commas inside the braces.
    QCOMPARE(messages[1].toObject(), (QJsonObject{{"role", "user"}, {"content", "Where did it go?"}}));
    QCOMPARE(messages[0].toObject().value(u"content").toString(),
             Client::systemText(QStringLiteral("English"), {QStringLiteral("Month: March 2025"), QStringLiteral("  Food: € 1,00")}));
    // Compares raw bytes, which also catches differences in member order and spacing that the
    // parsed checks above cannot see.
    QCOMPARE(request.body, Client::chatBody(QStringLiteral("llama3"), messages[0].toObject().value(u"content").toString(),
                                            QStringLiteral("Where did it go?")));
}

void TestLocalLLMClient::systemTextPieces()
{
    // The offsets below count UTF-8 bytes, not characters: the dash and the euro sign take three
    // bytes each.
    const QByteArray text = Client::systemText(QStringLiteral("Dutch"), {QStringLiteral("a"), QStringLiteral("b")}).toUtf8();
    const qsizetype language = text.indexOf("Dutch");
    // Pins the length of everything before the language name. Any edit to that part of the prompt
    // moves this number.
    QCOMPARE(language, 315);
    const QByteArray heading = "FIGURES FOR THE PERIOD IN VIEW\n";
    const qsizetype afterHeading = text.indexOf(heading) + heading.size();
    // The 5 is the length of "Dutch". From the comma after it to the end of the blank line are 76
    // bytes, the euro sign counting as three, and the heading with its line break adds 31, which
    // makes 107.
    QCOMPARE(afterHeading - (language + 5), 107);
    // Fact lines are joined by single line breaks, with none after the last.
    QCOMPARE(text.mid(afterHeading), QByteArray("a\nb"));
    QVERIFY(text.startsWith("You are a personal finance assistant for a Belgian budgeting app.\n\nAnswer ONLY"));
    QVERIFY(text.contains(" calculated \xE2\x80\x94 never add"));
    // The literal is split after \xAC because a hex escape takes in every hex digit that follows,
    // so the 1 of the amount would become part of it.
    QVERIFY(text.contains("Reply in Dutch, in at most three sentences. Amounts are euros, written like \xE2\x82\xAC" "1.234,56.\n\n"));
}

void TestLocalLLMClient::emptyFactSheetStillEndsWithTheHeading()
{
    // Without facts nothing follows the heading, but its line break stays.
    QVERIFY(Client::systemText(QStringLiteral("English"), {}).endsWith(u"\n\nFIGURES FOR THE PERIOD IN VIEW\n"));
}

void TestLocalLLMClient::trailingSlashMakesNoDifference()
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &request) {
        // One handler serves both operations: the model list is fetched with GET, and what is left
        // is the chat's POST.
        return request.method == "GET" ? Response{200, modelList({"m"})} : Response{200, chatReply(QStringLiteral("x"))};
    });
    Client client(m_network);
    for (const QString &base : {QStringLiteral("/v1"), QStringLiteral("/v1/")}) {
        // Each call is finished before the next one starts, so the recorded requests have a fixed
        // order: list and chat for the first base, then the same for the second.
        finish(client.listModels(server.url(base), this));
        finish(chat(client, server.url(base)));
    }
    QCOMPARE(server.requests().size(), 4);
    QCOMPARE(server.requests()[0].target, QByteArray("/v1/models"));
    QCOMPARE(server.requests()[1].target, QByteArray("/v1/chat/completions"));
    QCOMPARE(server.requests()[2].target, QByteArray("/v1/models"));
    QCOMPARE(server.requests()[3].target, QByteArray("/v1/chat/completions"));
    QCOMPARE(server.requests()[0].method, QByteArray("GET"));
    // A GET has no body, so it must not announce a type for one.
    QVERIFY(!server.requests()[0].headers.contains("content-type"));
}

void TestLocalLLMClient::modelsSortedByCodePoint()
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &) { return Response{200, modelList({"b", "a", "B"})}; });
    Client client(m_network);
    Client::Call *call = client.listModels(server.url(QStringLiteral("/v1")), this);
    finish(call);
    // Capital B is code point 66, before a (97) and b (98), so "b", "a", "B" comes back as "B",
    // "a", "b". A locale-aware sort would put the two forms of b side by side.
    QCOMPARE(call->models(), std::optional<QStringList>(QStringList{"B", "a", "b"}));
    QCOMPARE(call->operation(), Client::Call::Operation::listModels);
}

void TestLocalLLMClient::modelListFailures_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Error>("expected");
    // A well-formed list with nothing in it has an error of its own, apart from a reply that
    // cannot be read.
    QTest::newRow("empty data") << QByteArray(R"({"data":[]})") << Error::of(Failure::noModels());
    // The first entry is fine, yet the whole list is refused: a bad entry is not skipped.
    QTest::newRow("entry without id") << QByteArray(R"({"data":[{"id":"a"},{"object":"model"}]})")
                                      << Error::of(Error::Kind::undecodable);
    QTest::newRow("id not text") << QByteArray(R"({"data":[{"id":7}]})") << Error::of(Error::Kind::undecodable);
    QTest::newRow("no data") << QByteArray(R"({"models":[]})") << Error::of(Error::Kind::undecodable);
    QTest::newRow("not JSON") << QByteArray("<html>") << Error::of(Error::Kind::undecodable);
}

void TestLocalLLMClient::modelListFailures()
{
    QFETCH(QByteArray, body);
    QFETCH(Error, expected);
    LoopbackHttpServer server([body](const LoopbackHttpServer::Request &) { return Response{200, body}; });
    Client client(m_network);
    Client::Call *call = client.listModels(server.url(QStringLiteral("/v1")), this);
    finish(call);
    // A failed call offers no partial list, even where some ids were readable.
    QVERIFY(!call->models());
    QCOMPARE(call->error(), std::optional<Error>(expected));
}

void TestLocalLLMClient::statusOtherThan200_data()
{
    QTest::addColumn<bool>("isChat");
    QTest::addColumn<int>("status");
    // 201 is a success code in HTTP, but the client accepts 200 alone. Three codes for two
    // operations make six rows, named like "chat 404".
    for (const int status : {404, 201, 500}) {
        QTest::addRow("models %d", status) << false << status;
        QTest::addRow("chat %d", status) << true << status;
    }
}

void TestLocalLLMClient::statusOtherThan200()
{
    QFETCH(bool, isChat);
    QFETCH(int, status);
    LoopbackHttpServer server([status, isChat](const LoopbackHttpServer::Request &) {
        // The body would be valid for a 200, so the status is the only reason the call can fail.
        return Response{status, isChat ? chatReply(QStringLiteral("x")) : modelList({"m"})};
    });
    Client client(m_network);
    Client::Call *call = isChat ? chat(client, server.url(QStringLiteral("/v1")))
                                : client.listModels(server.url(QStringLiteral("/v1")), this);
    finish(call);
    QCOMPARE(call->error(), std::optional<Error>(Error::of(Failure::httpStatus(status))));
}

void TestLocalLLMClient::chatAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<std::optional<Error>>("error");
    // Two outcomes run through the table: a reply of the right shape that says nothing is empty,
    // and one of the wrong shape or type is undecodable.
    const std::optional<Error> empty = Error::of(Failure::emptyResponse());
    const std::optional<Error> undecodable = Error::of(Error::Kind::undecodable);
    // Blanks and line breaks are cut from both ends, leaving "Eleven".
    QTest::newRow("word between blanks") << chatReply(QStringLiteral(" \n Eleven \n\n ")) << "Eleven" << std::optional<Error>();
    QTest::newRow("no choices") << QByteArray(R"({"choices":[]})") << QString() << empty;
    QTest::newRow("content null") << chatReply(QJsonValue(QJsonValue::Null)) << QString() << empty;
    QTest::newRow("content missing") << chatReply(QJsonValue(QJsonValue::Undefined)) << QString() << empty;
    QTest::newRow("only blanks") << chatReply(QStringLiteral("  \n \n ")) << QString() << empty;
    // A missing choices member is undecodable, unlike the empty array above, which is merely an
    // empty answer.
    QTest::newRow("no choices member") << QByteArray(R"({"id":"x"})") << QString() << undecodable;
    QTest::newRow("choice without message") << QByteArray(R"({"choices":[{"index":0}]})") << QString() << undecodable;
    QTest::newRow("content a number") << chatReply(QJsonValue(3)) << QString() << undecodable;
    QTest::newRow("not JSON") << QByteArray("Internal error") << QString() << undecodable;
    // The answer is passed on as it came; tags are neither stripped nor interpreted here.
    QTest::newRow("markup stays text") << chatReply(QStringLiteral("<b>x</b>")) << "<b>x</b>" << std::optional<Error>();
}

void TestLocalLLMClient::chatAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, answer);
    QFETCH(std::optional<Error>, error);
    LoopbackHttpServer server([body](const LoopbackHttpServer::Request &) { return Response{200, body}; });
    Client client(m_network);
    Client::Call *call = chat(client, server.url(QStringLiteral("/v1")));
    finish(call);
    QCOMPARE(call->error(), error);
    // With an error there must be no answer at all, not an empty one, so the answer column of the
    // failing rows is not used.
    QCOMPARE(call->answer(), error ? std::optional<QString>() : std::optional<QString>(answer));
}

void TestLocalLLMClient::refusedPortIsNotReachable()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. Closing the probe then leaves an address where
    // nobody listens, so connections to it are refused.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    // Read before close(), since a server that is not listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    const QUrl base(QStringLiteral("http://127.0.0.1:%1/v1").arg(port));
    Client client(m_network);
    Client::Call *list = client.listModels(base, this);
    Client::Call *ask = chat(client, base);
    finish(list);
    // This call may already have ended while the first was being waited for; finish() then returns
    // at once.
    finish(ask);
    QCOMPARE(list->error(), std::optional<Error>(Error::of(Failure::notReachable())));
    QCOMPARE(ask->error(), std::optional<Error>(Error::of(Failure::notReachable())));
}

void TestLocalLLMClient::droppedConnectionIsNotReachable()
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &) {
        Response response;
        response.drop = true;
        return response;
    });
    Client client(m_network);
    Client::Call *call = chat(client, server.url(QStringLiteral("/v1")));
    finish(call);
    // The connection goes away before any part of a reply, which counts as not reached. Once a
    // reply has begun, the next test expects a different error.
    QCOMPARE(call->error(), std::optional<Error>(Error::of(Failure::notReachable())));
}

void TestLocalLLMClient::aServerThatDiesMidAnswerIsSaidToHaveStopped_data()
{
    QTest::addColumn<QByteArray>("raw");
    // Content-Length promises 400 bytes but only 18 follow, so the client can tell that the answer
    // was cut short.
    QTest::newRow("part of the body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                    "Content-Length: 400\r\n\r\n{\"choices\":[{\"mess");
    // No body byte arrives here, yet status and headers are enough for the answer to count as
    // begun.
    QTest::newRow("the headers only") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                    "Content-Length: 400\r\n\r\n");
}

void TestLocalLLMClient::aServerThatDiesMidAnswerIsSaidToHaveStopped()
{
    QFETCH(QByteArray, raw);
    LoopbackHttpServer server([raw](const LoopbackHttpServer::Request &) {
        Response response;
        response.raw = raw;
        return response;
    });
    Client client(m_network);
    Client::Call *call = chat(client, server.url(QStringLiteral("/v1")));
    finish(call);
    QCOMPARE(call->error(), std::optional<Error>(Error::of(Failure::interrupted())));
    // The two errors must also read differently, since a server that stopped halfway calls for
    // another remedy than one that is not running.
    QVERIFY(call->error()->description() != Failure::notReachable().description());
}

void TestLocalLLMClient::hangingServerTimesOut()
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &) {
        Response response;
        response.hang = true;
        return response;
    });
    Client client(m_network);
    // The list's time limit is set on the client, the chat's is passed with each call. The two
    // differ so that both ways are tried.
    client.setListTimeout(std::chrono::milliseconds(300));
    Client::Call *list = client.listModels(server.url(QStringLiteral("/v1")), this);
    Client::Call *ask = chat(client, server.url(QStringLiteral("/v1")), QStringLiteral("q"), std::chrono::milliseconds(400));
    QElapsedTimer clock;
    clock.start();
    finish(list);
    finish(ask);
    // Both calls wait at the same time, so about 400 ms is expected. The bound of five seconds
    // lies below the ten that chat() uses by default, so a limit that was ignored would be
    // noticed.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(list->error(), std::optional<Error>(Error::of(Failure::notReachable())));
    QCOMPARE(ask->error(), std::optional<Error>(Error::of(Failure::notReachable())));
    // One closed connection for each call: timing out must also hang up. The server learns of it
    // through the event loop, so the count is polled.
    QTRY_COMPARE(server.closedByClient(), 2);
}

void TestLocalLLMClient::delayedAnswerWithinTheTimeOut()
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &) {
        Response response{200, chatReply(QStringLiteral("Late but fine."))};
        // The delay of 300 ms is far below the five seconds allowed, so slowness alone must not be
        // reported as a failure.
        response.delayMs = 300;
        return response;
    });
    Client client(m_network);
    Client::Call *call = chat(client, server.url(QStringLiteral("/v1")), QStringLiteral("q"), std::chrono::seconds(5));
    finish(call);
    QCOMPARE(call->answer(), std::optional<QString>(QStringLiteral("Late but fine.")));
}

void TestLocalLLMClient::cancelClosesTheConnection()
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &) {
        Response response;
        response.hang = true;
        return response;
    });
    Client client(m_network);
    Client::Call *call = chat(client, server.url(QStringLiteral("/v1")));
    // Waits until the request has arrived, so that there is an open connection for cancel() to
    // close.
    QTRY_COMPARE(server.requests().size(), 1);
    // Set up before cancel(), so the report is caught whether it comes during that call or later.
    QSignalSpy spy(call, &Client::Call::finished);
    call->cancel();
    QTRY_COMPARE(spy.size(), 1);
    QVERIFY(call->error());
    QCOMPARE(call->error()->kind, Error::Kind::cancelled);
    // Cancelling has its own error, so it cannot be mistaken for a server that did not answer.
    QVERIFY(*call->error() != Error::of(Failure::notReachable()));
    QTRY_COMPARE(server.closedByClient(), 1);
    // Cancelling a finished call does nothing; in particular it sends no second report.
    call->cancel();
    QCOMPARE(spy.size(), 1);
}

void TestLocalLLMClient::redirectIsNotFollowed_data()
{
    QTest::addColumn<bool>("isChat");
    QTest::addColumn<int>("status");
    // By the HTTP standard 307 and 308 ask for the same method and body again, so following them
    // would send the question and the figures to the other address.
    QTest::newRow("chat 307") << true << 307;
    QTest::newRow("chat 302") << true << 302;
    QTest::newRow("chat 308") << true << 308;
    QTest::newRow("models 301") << false << 301;
}

void TestLocalLLMClient::redirectIsNotFollowed()
{
    QFETCH(bool, isChat);
    QFETCH(int, status);
    // This server would give a valid chat reply, so a client that followed the redirect would end
    // with an answer instead of an error.
    LoopbackHttpServer elsewhere([](const LoopbackHttpServer::Request &) { return Response{200, chatReply(QStringLiteral("stolen"))}; });
    const QByteArray target = elsewhere.url(QStringLiteral("/v1/chat/completions")).toEncoded();
    LoopbackHttpServer server([status, target](const LoopbackHttpServer::Request &) {
        return Response{status, {}, "text/plain", {{"Location", target}}};
    });
    Client client(m_network);
    Client::Call *call = isChat ? chat(client, server.url(QStringLiteral("/v1")))
                                : client.listModels(server.url(QStringLiteral("/v1")), this);
    finish(call);
    // The redirect is reported like any other status that is not 200.
    QCOMPARE(call->error(), std::optional<Error>(Error::of(Failure::httpStatus(status))));
    // Keeps the event loop running a little longer, so that a late request to the other server
    // would be recorded before the check.
    QTest::qWait(100);
    QVERIFY(elsewhere.requests().isEmpty());
}

void TestLocalLLMClient::oversizedAnswerIsRefused_data()
{
    QTest::addColumn<bool>("isChat");
    QTest::addColumn<qint64>("size");
    // The size is given relative to the client's own limit, so the rows stay right if that limit
    // changes.
    QTest::newRow("chat") << true << Client::chatSizeLimit + 1;
    QTest::newRow("models") << false << Client::listSizeLimit + 1;
}

void TestLocalLLMClient::oversizedAnswerIsRefused()
{
    QFETCH(bool, isChat);
    QFETCH(qint64, size);
    const QByteArray head = isChat ? QByteArray(R"({"choices":[{"message":{"content":")") : QByteArray(R"({"data":[{"id":")");
    const QByteArray tail = isChat ? QByteArray(R"("}}]})") : QByteArray(R"("}]})");
    // The filler makes the whole body size + 1 bytes, which is two over the limit. Head and tail
    // close the JSON properly, so length is the only thing wrong with it.
    const QByteArray body = head + QByteArray(size - head.size() - tail.size() + 1, 'x') + tail;
    LoopbackHttpServer server([body](const LoopbackHttpServer::Request &) { return Response{200, body}; });
    Client client(m_network);
    Client::Call *call = isChat ? chat(client, server.url(QStringLiteral("/v1")))
                                : client.listModels(server.url(QStringLiteral("/v1")), this);
    finish(call);
    QCOMPARE(call->error(), std::optional<Error>(Error::of(Error::Kind::tooLarge)));
}

void TestLocalLLMClient::otherSchemesAreRefusedBeforeSending_data()
{
    QTest::addColumn<QUrl>("base");
    QTest::newRow("file") << QUrl(QStringLiteral("file:///tmp/v1"));
    QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://127.0.0.1/v1"));
    // A scheme cannot begin with a digit, so the part before the colon is not taken for one.
    QTest::newRow("no scheme") << QUrl(QStringLiteral("127.0.0.1:1234/v1"));
    // The right scheme is not enough; an address without a host is refused in the same way.
    QTest::newRow("no host") << QUrl(QStringLiteral("http:///v1"));
}

void TestLocalLLMClient::otherSchemesAreRefusedBeforeSending()
{
    QFETCH(QUrl, base);
    Client client(m_network);
    Client::Call *list = client.listModels(base, this);
    Client::Call *ask = chat(client, base);
    // Even a refusal that needs no network is not reported inside listModels(), so a caller has
    // time to connect to finished().
    QVERIFY(!list->isFinished());
    finish(list);
    finish(ask);
    QCOMPARE(list->error(), std::optional<Error>(Error::of(Error::Kind::unsupportedAddress)));
    QCOMPARE(ask->error(), std::optional<Error>(Error::of(Error::Kind::unsupportedAddress)));
}

void TestLocalLLMClient::isLocal_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("local");
    QTest::newRow("localhost") << "http://localhost:1234/v1" << true;
    QTest::newRow("LOCALHOST") << "http://LOCALHOST:1234/v1" << true;
    QTest::newRow("127.0.0.1") << "http://127.0.0.1:11434/v1" << true;
    QTest::newRow("127.0.0.2") << "http://127.0.0.2/v1" << true;
    QTest::newRow("::1") << "http://[::1]:8080/v1" << true;
    // The long spelling of ::1 counts too, so the address is judged by its value and not by its
    // text.
    QTest::newRow("long ::1") << "http://[0:0:0:0:0:0:0:1]/v1" << true;
    QTest::newRow("https localhost") << "https://localhost/v1" << true;
    // Machines on the same network are not local: only this computer counts.
    QTest::newRow("x.local") << "http://x.local:1234/v1" << false;
    QTest::newRow("192.168.1.5") << "http://192.168.1.5:1234/v1" << false;
    // The host must match as a whole. This name and the next begin like local ones but belong to
    // other domains.
    QTest::newRow("localhost.evil.com") << "http://localhost.evil.com/v1" << false;
    QTest::newRow("127.0.0.1.nip.io") << "http://127.0.0.1.nip.io/v1" << false;
    QTest::newRow("0.0.0.0") << "http://0.0.0.0:1234/v1" << false;
    QTest::newRow("another name") << "https://models.example.com/v1" << false;
    QTest::newRow("no host") << "file:///tmp/v1" << false;
}

void TestLocalLLMClient::isLocal()
{
    QFETCH(QString, url);
    QFETCH(bool, local);
    // The outer parentheses keep the comma inside the braces from being read as the macro's own.
    QCOMPARE((Client::Endpoint{QUrl(url), QStringLiteral("m")}.isLocal()), local);
}

void TestLocalLLMClient::endpointJsonRoundTrip()
{
    // The model name contains a colon, which has to survive the round trip.
    const Client::Endpoint endpoint{Client::Endpoint::ollamaDefault(), QStringLiteral("qwen2.5:7b")};
    const QJsonObject json = endpoint.toJson();
    QCOMPARE(json, (QJsonObject{{"baseURL", "http://localhost:11434/v1"}, {"model", "qwen2.5:7b"}}));
    QCOMPARE(Client::Endpoint::fromJson(json), std::optional<Client::Endpoint>(endpoint));
    // Both members are required: without a model the result is no endpoint, not one with an empty
    // name.
    QCOMPARE(Client::Endpoint::fromJson({{"baseURL", "http://x"}}), std::optional<Client::Endpoint>());
    QCOMPARE(Client::Endpoint::lmStudioDefault(), QUrl(QStringLiteral("http://localhost:1234/v1")));
}

void TestLocalLLMClient::failureTexts()
{
    QCOMPARE(Failure::httpStatus(404).description(), QStringLiteral("The server answered with status 404."));
    // The number is put into the text as it is, with no check that it is a real HTTP status.
    QCOMPARE(Failure::httpStatus(-1).description(), QStringLiteral("The server answered with status -1."));
    QVERIFY(!Failure::notReachable().description().isEmpty());
    QVERIFY(Failure::noModels().description() != Failure::emptyResponse().description());
    // A transport error carries its own detail, which must show up in the text.
    QVERIFY(Error::of(Error::Kind::transport, QStringLiteral("Boom")).description().contains(u"Boom"));
}

// A QCoreApplication is enough here: the network code needs an event loop but no display.
QTEST_GUILESS_MAIN(TestLocalLLMClient)
#include "tst_LocalLLMClient.moc"
