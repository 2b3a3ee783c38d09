/*
 * Checks the layer between free text and the spending queries: keywords become categories, month
 * offsets become dates, tool arguments go to JSON and back, and the instructions are built per
 * locale. The chat tests give SpendingChatService a scripted model that calls the tools by name,
 * supplies the final text and records each request with its tool results. The failures tried here
 * all end in the same "not enough data" answer. The default locale is set by init and restored by
 * cleanup; reference dates are passed in.
 */
#include "assistant/SpendingChatService.h"
#include "assistant/SpendingQueryService.h"
#include "assistant/SpendingTools.h"
#include "core/Clock.h"
#include "localization/L10n.h"
#include "platform/ScriptedLanguageModel.h"

#include "AnalysisTesting.h"

#include <QJsonArray>
#include <QtTest>

using namespace analysistesting;
using C = TransactionCategory;

// Lets the enum be a column type in the data table and be read back by QFETCH. The macro has to
// stand outside any class or namespace and before the first use.
Q_DECLARE_METATYPE(TransactionCategory)

class TestSpendingTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void everyKeywordResolvesToItsOwnRow();
    void tableRowsInOrder();
    void resolveCategory_data();
    void resolveCategory();
    void monthOffsetSteps_data();
    void monthOffsetSteps();
    void toolsNamesAndSchemas();
    void argumentsRoundTrip();
    void instructions_data();
    void instructions();
    void scriptedToolCallReachesTheQuery();
    void failuresBecomeNotEnoughData();
    void systemModelIsUnavailable();
};

void TestSpendingTools::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestSpendingTools::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

void TestSpendingTools::everyKeywordResolvesToItsOwnRow()
{
    // Guards the table against itself: a keyword that another category's row catches fails here,
    // so a new keyword is tested without adding a case. Each one is tried bare, in capitals and
    // between other words.
    const QList<CategorySpendingTool::KeywordRow> rows = CategorySpendingTool::categoryKeywords();
    for (const CategorySpendingTool::KeywordRow &row : rows) {
        const QString keyword = row.keyword.toString();
        QVERIFY2(CategorySpendingTool::resolveCategory(keyword) == row.category, qPrintable(keyword));
        QVERIFY2(CategorySpendingTool::resolveCategory(keyword.toUpper()) == row.category, qPrintable(keyword));
        QVERIFY2(CategorySpendingTool::resolveCategory(QStringLiteral("my ") + keyword + QStringLiteral(" costs")) == row.category, qPrintable(keyword));
    }
}

void TestSpendingTools::tableRowsInOrder()
{
    QList<TransactionCategory> order;
    for (const CategorySpendingTool::KeywordRow &row : CategorySpendingTool::categoryKeywords()) {
        // Neighbouring rows of one category collapse into one entry. A category whose rows are
        // split over two places would appear twice and break the strictly rising order checked
        // below.
        if (order.isEmpty() || order.last() != row.category)
            order.append(row.category);
    }
    QCOMPARE(order.size(), 33);
    QCOMPARE(order.first(), C::groceries);
    QCOMPARE(order.last(), C::cash);
    // These three have no keyword of their own; Other is what resolveCategory returns when nothing
    // matches.
    QVERIFY(!order.contains(C::business) && !order.contains(C::revenue) && !order.contains(C::other));
    for (qsizetype i = 1; i < order.size(); ++i)
        QVERIFY(int(order[i - 1]) < int(order[i]));
}

void TestSpendingTools::resolveCategory_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<TransactionCategory>("category");
    QTest::newRow("Groceries") << "Groceries" << C::groceries;
    QTest::newRow("Eating out with friends") << "Eating out with friends" << C::restaurants;
    QTest::newRow("ATM withdrawals") << "ATM withdrawals" << C::cash;
    QTest::newRow("Revenue") << "Revenue" << C::other;
    QTest::newRow("no keyword") << "Miscellaneous stuff" << C::other;
    QTest::newRow("gym membership") << "gym membership" << C::sports;
    // A plural still matches, but a word buried in a longer one does not: taxi, training and
    // parent contain tax, train and rent and stay Other.
    QTest::newRow("gyms") << "gyms" << C::sports;
    QTest::newRow("refund") << "refund" << C::refunds;
    QTest::newRow("taxi") << "taxi" << C::other;
    QTest::newRow("business") << "business" << C::other;
    QTest::newRow("healthcare") << "healthcare" << C::health;
    QTest::newRow("personal care") << "Personal care" << C::personalCare;
    QTest::newRow("childcare") << "childcare" << C::children;
    QTest::newRow("credit card") << "credit card" << C::loans;
    QTest::newRow("training") << "training" << C::other;
    QTest::newRow("parent") << "parent" << C::other;
    QTest::newRow("side income") << "side income" << C::sideIncome;
    QTest::newRow("meal vouchers") << "meal vouchers" << C::vouchers;
    // Both car and insurance could claim this text, and the longer keyword decides.
    QTest::newRow("longest wins") << "car insurance" << C::insurance;
    QTest::newRow("punctuation") << "rent/mortgage" << C::housing;
    QTest::newRow("empty") << "" << C::other;
}

void TestSpendingTools::resolveCategory()
{
    QFETCH(QString, argument);
    QFETCH(TransactionCategory, category);
    QCOMPARE(CategorySpendingTool::resolveCategory(argument), category);
}

void TestSpendingTools::monthOffsetSteps_data()
{
    QTest::addColumn<QDateTime>("reference");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QDate>("day");
    QTest::newRow("this month") << at(2025, 3, 31) << qint64(0) << QDate(2025, 3, 31);
    // February 2025 has no 31st, so the step lands on its last day. Offsets count backwards, which
    // makes -1 in the last row a month ahead.
    QTest::newRow("31 March back one") << at(2025, 3, 31) << qint64(1) << QDate(2025, 2, 28);
    QTest::newRow("a year back") << at(2025, 3, 15) << qint64(12) << QDate(2024, 3, 15);
    QTest::newRow("a later month") << at(2025, 3, 15) << qint64(-1) << QDate(2025, 4, 15);
}

void TestSpendingTools::monthOffsetSteps()
{
    QFETCH(QDateTime, reference);
    QFETCH(qint64, offset);
    QFETCH(QDate, day);
    QCOMPARE(spendingToolMonth(reference, offset).date(), day);
    // An offset far beyond the range of dates returns the reference unchanged instead of
    // overflowing.
    QCOMPARE(spendingToolMonth(reference, std::numeric_limits<qint64>::max()), reference);
}

void TestSpendingTools::toolsNamesAndSchemas()
{
    // An empty ledger will do, as only names, descriptions and schemas are read and no tool is
    // run.
    const QList<LanguageModelTool> tools = SpendingChatService::tools({}, at(2025, 3, 1));
    QCOMPARE(tools.size(), 4);
    QCOMPARE(tools[0].name, QStringLiteral("categorySpending"));
    QCOMPARE(tools[0].description, QStringLiteral("Get spending for a category"));
    QCOMPARE(tools[1].name, QStringLiteral("spendingSummary"));
    QCOMPARE(tools[1].description, QStringLiteral("Get spending breakdown by category"));
    QCOMPARE(tools[2].name, QStringLiteral("monthComparison"));
    QCOMPARE(tools[2].description, QStringLiteral("Compare spending between two months"));
    QCOMPARE(tools[3].name, QStringLiteral("topMerchants"));
    QCOMPARE(tools[3].description, QStringLiteral("Get top merchants by spending"));

    const QJsonObject category = tools[0].arguments.toJson();
    // QJsonObject keeps its keys sorted by name, so the order of the fields has to travel in a
    // separate array. The extra parentheses keep the macro from splitting the braces at the comma.
    QCOMPARE(category.value(u"x-order").toArray(), (QJsonArray{"category", "monthOffset"}));
    QCOMPARE(category.value(u"properties")[u"category"][u"description"].toString(), QStringLiteral("Category name"));
    QCOMPARE(category.value(u"properties")[u"monthOffset"][u"description"].toString(),
             QStringLiteral("Months back from current (0=this month)"));
    const GenerationSchema merchants = MerchantSpendingTool::schema();
    QCOMPARE(merchants.fields().size(), 2);
    QCOMPARE(merchants.fields()[1].name, QStringLiteral("limit"));
    // Both ends belong to the range: 10 passes, 11 and 0 do not.
    QCOMPARE(merchants.fields()[1].schema.range(), (std::optional<std::pair<qint64, qint64>>(std::pair(1, 10))));
    QVERIFY(merchants.accepts(QJsonObject{{"monthOffset", 0}, {"limit", 10}}));
    QVERIFY(!merchants.accepts(QJsonObject{{"monthOffset", 0}, {"limit", 11}}));
    QVERIFY(!merchants.accepts(QJsonObject{{"monthOffset", 0}, {"limit", 0}}));
    // monthOffset has no range, so the schema lets extreme values through and spendingToolMonth
    // has to cope with them.
    QVERIFY(!merchants.fields()[0].schema.range());
}

void TestSpendingTools::argumentsRoundTrip()
{
    const CategorySpendingTool::Arguments arguments{QStringLiteral("Eating out"), 2};
    const auto back = CategorySpendingTool::Arguments::fromJson(arguments.toJson());
    QVERIFY(back);
    QCOMPARE(back->category, arguments.category);
    QCOMPARE(back->monthOffset, 2);
    // Parsing is strict: a missing monthOffset and a limit given as the text "3" both yield no
    // arguments, without a default or a conversion. A negative monthOffset is accepted.
    QVERIFY(!CategorySpendingTool::Arguments::fromJson({{"category", "x"}}));
    QVERIFY(!MerchantSpendingTool::Arguments::fromJson({{"monthOffset", 0}, {"limit", "3"}}));
    QCOMPARE(MerchantSpendingTool::Arguments::fromJson({{"monthOffset", -1}, {"limit", 3}})->limit, 3);
}

void TestSpendingTools::instructions_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("localeLine");
    QTest::addColumn<QString>("language");
    QTest::newRow("nl_BE") << QLocale(QStringLiteral("nl_BE")) << "The person's locale is nl_BE." << "Dutch";
    QTest::newRow("fr_BE") << QLocale(QStringLiteral("fr_BE")) << "The person's locale is fr_BE." << "French";
    // Of the locales tried, only the Dutch and French ones change the language; German falls back
    // to English while its locale is still named.
    QTest::newRow("de_BE") << QLocale(QStringLiteral("de_BE")) << "The person's locale is de_BE." << "English";
    QTest::newRow("en_US") << QLocale(QStringLiteral("en_US")) << "" << "English";
    // QLocale resolves a bare en to en_US, which gets no locale line, while en_GB does get one.
    QTest::newRow("en") << QLocale(QStringLiteral("en")) << "" << "English";
    QTest::newRow("en_GB") << QLocale(QStringLiteral("en_GB")) << "The person's locale is en_GB." << "English";
}

void TestSpendingTools::instructions()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, localeLine);
    QFETCH(QString, language);
    QCOMPARE(SpendingChatService::localeLine(locale), localeLine);
    // With an empty locale line its two neighbouring spaces meet, so the expected text then holds
    // a double space.
    QCOMPARE(SpendingChatService::instructions(locale),
             QStringLiteral("You are a Belgian personal finance assistant. ") + localeLine + QStringLiteral(" You MUST respond in ") + language
                 + QStringLiteral(". Answer spending questions concisely using the available tools. Currency: EUR (€X,XX format). Keep answers under 3 sentences."));
}

void TestSpendingTools::scriptedToolCallReachesTheQuery()
{
    const QList<Transaction> ledger{make(at(2025, 2, 14), "-45", QStringLiteral("Pizza Roma"), C::restaurants),
                                    make(at(2025, 3, 2), "-20", QStringLiteral("Pizza Roma"), C::restaurants),
                                    make(at(2025, 2, 20), "-12", QStringLiteral("Delhaize"), C::groceries)};
    auto model = std::make_shared<ScriptedLanguageModel>();
    // The script is consumed in order, and all three entries belong to one ask. Eating out
    // resolves to restaurants and one month back from 10 March is February, so the result is 45
    // and not the 20 of March.
    model->addToolCall(QStringLiteral("categorySpending"), R"({"category":"Eating out","monthOffset":1})");
    model->addToolCall(QStringLiteral("topMerchants"), R"({"monthOffset":1,"limit":5})");
    model->addTextAnswer(QStringLiteral(" You spent € 45,00 on eating out in February. "));
    const SpendingChatService service(model);
    QVERIFY(service.isAvailable());
    const ChatMessage message = service.ask(QStringLiteral("What did eating out cost last month?"), ledger, at(2025, 3, 10));

    QCOMPARE(message.role, ChatMessage::Role::assistant);
    // The model's text is passed on untrimmed, with its outer spaces.
    QCOMPARE(message.content, QStringLiteral(" You spent € 45,00 on eating out in February. "));
    QVERIFY(!message.detail);
    QVERIFY(!message.id.isNull());
    const QList<ScriptedLanguageModel::TextRequest> requests = model->textRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].prompt, QStringLiteral("What did eating out cost last month?"));
    QCOMPARE(requests[0].instructions, SpendingChatService::instructions(QLocale()));
    QCOMPARE(requests[0].toolNames,
             (QStringList{"categorySpending", "spendingSummary", "monthComparison", "topMerchants"}));
    // The results keep the order of the calls, and the March row appears in neither.
    QCOMPARE(requests[0].toolResults,
             (QStringList{"Restaurants & Bars in February 2025: € 45,00 across 1 transaction.",
                          "Top merchants for February 2025: Pizza Roma: € 45,00, Delhaize: € 12,00"}));
}

void TestSpendingTools::failuresBecomeNotEnoughData()
{
    auto model = std::make_shared<ScriptedLanguageModel>();
    // One entry for each ask below: a failing model, a limit of 50 where the schema ends at 10,
    // and a tool name that is not among the four. All give the person the same answer.
    model->addFailure(QStringLiteral("refused"));
    model->addToolCall(QStringLiteral("topMerchants"), R"({"monthOffset":0,"limit":50})");
    model->addToolCall(QStringLiteral("noSuchTool"), R"({})");
    const SpendingChatService service(model);
    for (int i = 0; i < 3; ++i) {
        const ChatMessage message = service.ask(QStringLiteral("q"), {}, at(2025, 3, 10));
        QCOMPARE(message.content, L10n::insight_not_enough_data());
        QCOMPARE(message.role, ChatMessage::Role::assistant);
        QVERIFY(!message.detail);
    }
    // The call with the bad limit was refused before the tool ran, so no result was recorded.
    QVERIFY(model->textRequests()[1].toolResults.isEmpty());
}

void TestSpendingTools::systemModelIsUnavailable()
{
    // Without a model passed in, the service reports itself unavailable, yet ask still returns a
    // complete message.
    const SpendingChatService service;
    QVERIFY(!service.isAvailable());
    const ChatMessage first = service.ask(QStringLiteral("q"), {}, at(2025, 3, 10));
    const ChatMessage second = service.ask(QStringLiteral("q"), {}, at(2025, 3, 10));
    QCOMPARE(first.content, L10n::insight_not_enough_data());
    // Equal text does not mean an equal message: each ask makes a new id.
    QVERIFY(first.id != second.id);
}

QTEST_GUILESS_MAIN(TestSpendingTools)
#include "tst_SpendingTools.moc"
