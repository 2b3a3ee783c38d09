/*
 * Checks how answers from a language model are described, accepted and reported. A
 * GenerationSchema says which JSON fits, both as a check and as a JSON schema;
 * ScriptedLanguageModel plays back queued answers, failures and tool calls in order and records
 * what it was asked; the system model must be unavailable here and say why. Structured requests
 * and free text with tools are recorded apart. A failure comes back as a response with a text,
 * which callers detect with succeeded().
 */
#include "platform/GenerationSchema.h"
#include "platform/LanguageModel.h"
#include "platform/ScriptedLanguageModel.h"
#include "platform/UnavailableLanguageModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// The trailing true marks a field as optional, so price and open may be absent while name, count
// and tags are required. Field names and their order are part of what the tests compare.
static GenerationSchema receiptLike()
{
    return GenerationSchema::record(
        "Thing", "A thing",
        {{"name", GenerationSchema::text("Its name")},
         {"count", GenerationSchema::integer("How many")},
         {"price", GenerationSchema::number("Price"), true},
         {"tags", GenerationSchema::list(GenerationSchema::text(), "Tags")},
         {"open", GenerationSchema::boolean(), true}});
}

// Each scripted test builds its own model, so no queue or record carries over between them.
class TestLanguageModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void systemModelIsUnavailable();
    void schemaAccepts_data();
    void schemaAccepts();
    void schemaJsonCarriesDescriptions();
    void scriptedModelAnswersInOrderAndRecords();
    void integerRangeGuide();
    void scriptedToolCallsThenText();
    void unavailableModelFailsFreeText();
};

void TestLanguageModel::systemModelIsUnavailable()
{
    const std::shared_ptr<LanguageModel> model = LanguageModel::system();
    // Even without a usable model there must be an object to ask, so callers can test
    // isAvailable() without a null check.
    QVERIFY(model);
    QVERIFY(!model->isAvailable());
    // Asking anyway must give a failure with a reason, not an empty success.
    const LanguageModelResponse response = model->respond({"i", "p", receiptLike()});
    QVERIFY(!response.succeeded());
    QVERIFY(!response.failure.isEmpty());
}

void TestLanguageModel::schemaAccepts_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("all fields") << QByteArray(R"({"name":"a","count":2,"price":1.5,"tags":["x"],"open":true})") << true;
    QTest::newRow("optional fields absent") << QByteArray(R"({"name":"a","count":2,"tags":[]})") << true;
    // Null counts as absent for an optional field, while the required name below may not be null.
    QTest::newRow("optional null") << QByteArray(R"({"name":"a","count":2,"tags":[],"price":null})") << true;
    QTest::newRow("required missing") << QByteArray(R"({"name":"a","tags":[]})") << false;
    QTest::newRow("required null") << QByteArray(R"({"name":null,"count":2,"tags":[]})") << false;
    QTest::newRow("fraction for an integer") << QByteArray(R"({"name":"a","count":2.5,"tags":[]})") << false;
    QTest::newRow("text for a number") << QByteArray(R"({"name":"a","count":2,"tags":[],"price":"1"})") << false;
    QTest::newRow("wrong list element") << QByteArray(R"({"name":"a","count":2,"tags":[1]})") << false;
    // Unknown fields are refused, not ignored, so an answer cannot carry data the schema does not
    // describe.
    QTest::newRow("undeclared field") << QByteArray(R"({"name":"a","count":2,"tags":[],"x":1})") << false;
    // 1e300 has no fraction but lies far beyond a 64-bit integer, whose limit is about 9.2e18, so
    // a whole-number test alone would let it through.
    QTest::newRow("huge integer") << QByteArray(R"({"name":"a","count":1e300,"tags":[]})") << false;
}

void TestLanguageModel::schemaAccepts()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, accepted);
    // Malformed JSON parses to an empty object here, which lacks the required fields and is
    // refused as well. A row that expects false must therefore be valid JSON, or it tests nothing
    // of its own.
    QCOMPARE(receiptLike().accepts(QJsonDocument::fromJson(json).object()), accepted);
}

void TestLanguageModel::schemaJsonCarriesDescriptions()
{
    const QJsonObject json = receiptLike().toJson();
    QCOMPARE(json["title"].toString(), QStringLiteral("Thing"));
    QCOMPARE(json["description"].toString(), QStringLiteral("A thing"));
    QCOMPARE(json["properties"]["count"]["type"].toString(), QStringLiteral("integer"));
    QCOMPARE(json["properties"]["count"]["description"].toString(), QStringLiteral("How many"));
    QCOMPARE(json["properties"]["tags"]["items"]["type"].toString(), QStringLiteral("string"));
    // Lists the fields not marked optional, in declared order.
    QCOMPARE(json["required"].toArray(), (QJsonArray{"name", "count", "tags"}));
    // QJsonObject sorts its keys, so "properties" alone would yield count, name, open, price,
    // tags; this array keeps the declared order.
    QCOMPARE(json["x-order"].toArray(), (QJsonArray{"name", "count", "price", "tags", "open"}));
}

void TestLanguageModel::scriptedModelAnswersInOrderAndRecords()
{
    // Four queued entries meet five calls: a fitting answer, a scripted failure, valid JSON
    // without count and tags, text that is no JSON, and an empty queue.
    ScriptedLanguageModel model;
    model.addAnswer(R"({"name":"a","count":1,"tags":[]})");
    model.addFailure("overloaded");
    model.addAnswer(R"({"name":"a"})");
    model.addAnswer("not json");

    const LanguageModelRequest request{"Be brief.", "Describe it", receiptLike()};
    const LanguageModelResponse first = model.respond(request);
    QVERIFY(first.succeeded());
    QCOMPARE(first.content->value("name").toString(), QStringLiteral("a"));
    const LanguageModelResponse second = model.respond(request);
    QVERIFY(!second.succeeded());
    QCOMPARE(second.failure, QStringLiteral("overloaded"));
    QVERIFY(!model.respond(request).succeeded());   // does not fit the schema
    QVERIFY(!model.respond(request).succeeded());   // no JSON
    QVERIFY(!model.respond(request).succeeded());   // script used up

    // Failed calls are recorded too, including the one made after the queue ran out.
    QCOMPARE(model.requests().size(), 5);
    QCOMPARE(model.requests().first().instructions, QStringLiteral("Be brief."));
    QCOMPARE(model.requests().first().prompt, QStringLiteral("Describe it"));
    QCOMPARE(model.requests().first().schema.typeName(), QStringLiteral("Thing"));

    model.setAvailability(LanguageModel::Availability::notReady);
    QVERIFY(!model.isAvailable());
    // Only the isAvailable() call just above has counted; the five respond() calls did not.
    // Another such call before this line would change the number.
    QCOMPARE(model.availabilityChecks(), 1);
}

void TestLanguageModel::integerRangeGuide()
{
    const GenerationSchema limit = GenerationSchema::integer("How many", 1, 10);
    // The extra parentheses keep the commas between the template arguments from being read as
    // macro arguments.
    QCOMPARE(limit.range(), (std::optional<std::pair<qint64, qint64>>(std::pair(1, 10))));
    QVERIFY(limit.accepts(1) && limit.accepts(10));
    // Both ends belong to the range, so 0 and 11 fall outside; 2.5 lies within it but is no
    // integer.
    QVERIFY(!limit.accepts(0) && !limit.accepts(11) && !limit.accepts(2.5));
    const QJsonObject json = limit.toJson();
    QCOMPARE(json.value(u"minimum").toInt(), 1);
    QCOMPARE(json.value(u"maximum").toInt(), 10);
    // Without bounds there is no range, and the JSON must not mention a minimum.
    QVERIFY(!GenerationSchema::integer("x").range());
    QVERIFY(!GenerationSchema::integer("x").toJson().contains(u"minimum"));
}

void TestLanguageModel::scriptedToolCallsThenText()
{
    ScriptedLanguageModel model;
    QStringList seen;
    // The handler keeps a reference to seen, which is declared first and so outlives the tool.
    const LanguageModelTool echo{"echo", "Says it back",
                                 GenerationSchema::record("Arguments", {}, {{"word", GenerationSchema::text("A word")}}),
                                 [&seen](const QJsonObject &arguments) {
                                     seen.append(arguments.value(u"word").toString());
                                     return QStringLiteral("echo ") + arguments.value(u"word").toString();
                                 }};
    // One respondText() call works through tool calls until it meets a text or an error: the first
    // uses up both echo calls and "done", the second fails on word = 3, the third on the unknown
    // tool.
    model.addToolCall("echo", R"({"word":"one"})");
    model.addToolCall("echo", R"({"word":"two"})");
    model.addTextAnswer("done");
    model.addToolCall("echo", R"({"word":3})");
    model.addToolCall("missing", R"({})");

    const LanguageModelTextResponse answer = model.respondText("be brief", "say it", {echo});
    QCOMPARE(answer.text, std::optional<QString>("done"));
    QCOMPARE(seen, (QStringList{"one", "two"}));
    QVERIFY(!model.respondText("i", "p", {echo}).succeeded());
    QVERIFY(!model.respondText("i", "p", {echo}).succeeded());
    QVERIFY(!model.respondText("i", "p", {echo}).succeeded());  // script used up
    // Still two: the number given for a text field was refused before the handler ran.
    QCOMPARE(seen.size(), 2);

    const QList<ScriptedLanguageModel::TextRequest> requests = model.textRequests();
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests[0].instructions, QStringLiteral("be brief"));
    QCOMPARE(requests[0].prompt, QStringLiteral("say it"));
    QCOMPARE(requests[0].toolNames, QStringList{"echo"});
    // What the handler returned, in call order.
    QCOMPARE(requests[0].toolResults, (QStringList{"echo one", "echo two"}));
    QCOMPARE(requests[0].toolSchemas.first().value(u"title").toString(), QStringLiteral("Arguments"));
    // Free-text calls go to textRequests() only, so the list of structured requests stays empty.
    QVERIFY(model.requests().isEmpty());
}

void TestLanguageModel::unavailableModelFailsFreeText()
{
    // The free-text path must fail with a reason just as respond() does, even when no tools are
    // offered.
    const LanguageModelTextResponse response = LanguageModel::system()->respondText("i", "p", {});
    QVERIFY(!response.succeeded());
    QVERIFY(!response.failure.isEmpty());
}

QTEST_GUILESS_MAIN(TestLanguageModel)
#include "tst_LanguageModel.moc"
