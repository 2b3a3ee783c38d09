/*
 * Drives the Ask AI view through whole questions and checks the turns it shows, the settings it
 * stores and the requests it sends. The tests that open a view build an AskFixture over a small
 * ledger, save the provider settings first, then open the view, which starts fetching a custom
 * server's model list without being asked. Answers come from a loopback HTTP server, a scripted
 * on-device model or the program's own SpendingAnswerModel. A test asks through the fixture's
 * helper, the view's methods or real clicks and keys, then lets the event loop run until
 * askFinished or modelsRefreshed arrives. Some tests change the default locale, which is shared by
 * the whole process and is put back after every test.
 */
#include "assistant/LocalLLMSettings.h"
#include "assistant/SpendingAnswerModel.h"
#include "assistant/SpendingFactSheet.h"
#include "core/Clock.h"
#include "core/DisplaySafeText.h"
#include "data/ScreenshotDemo.h"
#include "assistant/LocalLLMClient.h"
#include "ledger/MacTextViewer.h"
#include "localization/L10n.h"
#include "model/EntityKind.h"
#include "platform/ScriptedLanguageModel.h"
#include "scope/MacScope.h"
#include "sections/askAI/MacAskAIView.h"
#include "widgets/SymbolLabel.h"

#include "../support/LoopbackHttpServer.h"
#include "../support/TransactionStoreTesting.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

#include <time.h>

using Provider = LocalLLMSettings::Provider;
using Response = LoopbackHttpServer::Response;

namespace {

// Puts the answer where a chat reply carries it: chatReply("Hi") gives
// {"choices":[{"message":{"content":"Hi"}}]}. Building it with QJsonDocument escapes quotes and
// line breaks, so markup and long answers arrive unchanged.
QByteArray chatReply(const QString &content)
{
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", content}}}}}}})
        .toJson(QJsonDocument::Compact);
}

// The ids keep the order they are given in, so a test can offer them unsorted: "b", "a" gives
// {"data":[{"id":"b"},{"id":"a"}]}. An empty list gives an empty data array, which is a valid
// answer and not an error.
QByteArray modelList(const QStringList &ids)
{
    QJsonArray data;
    for (const QString &id : ids)
        data.append(QJsonObject{{"id", id}});
    return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
}

// A fake model server: lists `models`, answers every chat with `answer`.
struct FakeServer
{
    QStringList models{QStringLiteral("llama3")};
    QString answer = QStringLiteral("You spent most on groceries.");
    bool hangChat = false;
    int modelDelayMs = 0;
    // The handler reads the fields when a request comes in, not when the server is built, so a
    // test may set them after construction. It holds this, so a FakeServer must stay where it was
    // made, and the server is declared after the fields it reads so that it is destroyed before
    // them. A GET gets the model list; every other method counts as a chat.
    LoopbackHttpServer server{[this](const LoopbackHttpServer::Request &request) {
        if (request.method == "GET") {
            Response response{200, modelList(models)};
            response.delayMs = modelDelayMs;
            return response;
        }
        Response response{200, chatReply(answer)};
        response.hang = hangChat;
        return response;
    }};
    QString base() const { return server.url(QStringLiteral("/v1")).toString(); }
    // Only a POST counts. The model list is fetched by GET, so a test can prove that no question
    // was sent even though the server was contacted.
    int chats() const
    {
        return int(std::count_if(server.requests().cbegin(), server.requests().cend(),
                                 [](const LoopbackHttpServer::Request &r) { return r.method == "POST"; }));
    }
};

// The order of the members matters: the view is given references to the store and the scope, so it
// is declared last and destroyed first.
struct AskFixture
{
    TransactionStoreFixture ledger;
    QUuid household;
    QUuid checking;
    std::unique_ptr<MacScope> scope;
    // It starts as unsupported, so an ask without further setup ends in the "unavailable" answer.
    // Tests that want a scripted reply set the availability and queue an answer first. The pointer
    // is shared with the view, so the test can read the recorded requests afterwards.
    std::shared_ptr<ScriptedLanguageModel> onDevice = std::make_shared<ScriptedLanguageModel>(LanguageModel::Availability::unsupportedSystem);
    std::unique_ptr<MacAskAIView> view;

    // Leaves one expense of 42 and one income of 2100 in March 2025, with the scope on that month
    // and household. The spending expected in the facts is therefore € 42,00: the salary is not
    // part of it.
    AskFixture()
    {
        household = ledger.addEntity(QStringLiteral("Household"), true);
        checking = ledger.addAccount(QStringLiteral("Checking"), household);
        ledger.addRow(QDateTime(QDate(2025, 3, 5), QTime(12, 0)), Decimal(-42), QStringLiteral("DELHAIZE"), checking,
                      QStringLiteral("groceries"));
        ledger.addRow(QDateTime(QDate(2025, 3, 1), QTime(12, 0)), Decimal(2100), QStringLiteral("ACME"), checking,
                      QStringLiteral("salary"));
        // The rows went in after the store was made, so whatever it cached is dropped before a
        // view asks it for figures.
        ledger.store->invalidateCaches();
        scope = std::make_unique<MacScope>(QDateTime(QDate(2025, 3, 1), QTime(0, 0)), ledger.settings(), QStringList());
        scope->setEntityId(household);
    }
    // Call this before open(): it writes to the same settings store the view is handed, and the
    // view begins its model fetch from them. The arguments left out are saved as empty strings, so
    // a test without a model finds an empty value under the key, not an absent one.
    void configure(Provider provider, const QString &base = QString(), const QString &model = QString())
    {
        LocalLLMSettings settings(ledger.settings());
        settings.setProvider(provider);
        settings.setBaseURLText(base);
        settings.setModel(model);
    }
    // A second call replaces the view, so a reference from an earlier call no longer holds. The
    // default chat limit of 20 s is longer than the 10 s that ask() waits, so a server that hangs
    // by mistake fails the test instead of passing as a time-out answer.
    MacAskAIView &open(std::chrono::milliseconds chatTimeout = std::chrono::seconds(20))
    {
        MacAskAIView::Services services;
        services.onDeviceModel = onDevice;
        services.settings = &ledger.settings();
        services.chatTimeout = chatTimeout;
        view = std::make_unique<MacAskAIView>(*ledger.store, *scope, services);
        view->resize(1000, 640);
        return *view;
    }
    // Needs open() first. QSignalSpy::wait() counts only signals that arrive while it waits, so
    // this relies on the view finishing from the event loop and not inside startAsking(). A
    // question the view ignores, such as a blank one, gives false after ten seconds.
    bool ask(const QString &question)
    {
        QSignalSpy done(view.get(), &MacAskAIView::askFinished);
        view->setQuestion(question);
        view->startAsking();
        return done.wait(10000);
    }
};

// Does nothing unless the environment names a folder, so ordinary runs write no files. The first
// two letters of the locale end the name: "askAI-empty" under nl_BE becomes askAI-empty-nl.png. A
// failing QVERIFY here marks the test as failed but returns only from this helper.
void grabIfAsked(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TILLWISE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    widget.show();
    QTest::qWait(200);
    const QString language = L10n::activeLocale().name().left(2);
    QVERIFY(widget.grab().save(QDir(folder).filePath(name + u'-' + language + QStringLiteral(".png"))));
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name, and cleanup() runs after every row.
class TestMacAskAIView : public QObject
{
    Q_OBJECT

private:
    // A default-constructed QLocale copies the default of that moment, so this holds the locale
    // the program started with, before a test sets another.
    QLocale m_startLocale;

private Q_SLOTS:
    void cleanup();
    void emptyStateOffersSuggestions();
    void blankQuestionAddsNothing();
    void onDeviceUnavailableAnswersInTheTurn();
    void customWithoutModelSendsNothing();
    void exchangeWithTheServer();
    void answersAreShownLiterally();
    void aLargeAnswerHoldsTheWindowNoLongerThanAFrame();
    void controlsAreLockedWhileAsking();
    void cancelAbortsTheRequest();
    void serverTimeOutIsNotReachable();
    void staleRefreshDoesNotPersistTheModel();
    void refreshKeepsASavedModelTheServerOffers();
    void theServerAddressIsShownWhole_data();
    void theServerAddressIsShownWhole();
    void serverModelIdsAreDrawnSafelyAndNotChosenByOrder_data();
    void serverModelIdsAreDrawnSafelyAndNotChosenByOrder();
    void failedRefreshShowsTheError();
    void providerControls_data();
    void providerControls();
    void offDeviceWarning();
    void scopeNoteAndScopeLabel();
    void replyLanguage_data();
    void replyLanguage();
    void onDeviceModelGetsTheFactsAndTheTools();
    void theNewestExchangeStaysInView_data();
    void theNewestExchangeStaysInView();
    void answersAreDrawnThroughTheOutsideTextFilter();
    void onThisComputerAnswersTheSuggestions_data();
    void onThisComputerAnswersTheSuggestions();
    void theFieldHasTheFocusAfterAnAnswer_data();
    void theFieldHasTheFocusAfterAnAnswer();
};

void TestMacAskAIView::cleanup()
{
    // This also runs after a failed check, so a test that leaves early does not pass its language
    // on to the next one.
    QLocale::setDefault(m_startLocale);
}

void TestMacAskAIView::emptyStateOffersSuggestions()
{
    AskFixture fixture;
    MacAskAIView &view = fixture.open();
    QVERIFY(view.messages().isEmpty());
    QVERIFY(view.bubbles().isEmpty());
    QCOMPARE(view.suggestionButtons().size(), 3);
    QCOMPARE(view.suggestionButtons()[0]->text(), L10n::q_top_category());
    QCOMPARE(view.suggestionButtons()[1]->text(), L10n::q_month_comparison());
    QCOMPARE(view.suggestionButtons()[2]->text(), L10n::q_biggest_expense());
    // Nothing was configured, so the view is on the on-device provider and shows the note for
    // local answers.
    QCOMPARE(view.privacyNote()->symbol(), QStringLiteral("lock.fill"));
    QCOMPARE(view.privacyNote()->text(), L10n::mac_ai_local_note());
    // The button stays the default button while disabled: an empty field blocks asking, not its
    // role for Return.
    QVERIFY(!view.askButton()->isEnabled());
    QVERIFY(view.askButton()->isDefault());
    grabIfAsked(view, QStringLiteral("askAI-empty"));
}

void TestMacAskAIView::blankQuestionAddsNothing()
{
    AskFixture fixture;
    MacAskAIView &view = fixture.open();
    // Two kinds of blank text are told apart. Spaces and tabs already disable the button, while
    // text with line breaks enables it and is turned away only by startAsking(). That refusal
    // comes before anything changes, so the text stays in the field, whereas an accepted question
    // empties it.
    view.setQuestion(QStringLiteral(" \t "));
    QVERIFY(!view.askButton()->isEnabled());
    view.setQuestion(QStringLiteral(" \n \n"));
    QVERIFY(view.askButton()->isEnabled());  // line breaks count here; the ask ignores them
    view.startAsking();
    QVERIFY(view.messages().isEmpty());
    QVERIFY(!view.isAsking());
    QCOMPARE(view.question(), QStringLiteral(" \n \n"));
}

void TestMacAskAIView::onDeviceUnavailableAnswersInTheTurn()
{
    AskFixture fixture;
    MacAskAIView &view = fixture.open();
    QSignalSpy done(&view, &MacAskAIView::askFinished);
    view.setQuestion(QStringLiteral("  Where did my money go?  "));
    view.startAsking();
    // No event loop has run since startAsking(), so these checks see the waiting state before any
    // answer can arrive. The same holds for the second question below.
    QVERIFY(view.isAsking());
    QCOMPARE(view.question(), QString());
    QCOMPARE(view.waitingText()->text(), L10n::mac_ai_loading_model());
    QVERIFY(!view.waitingRow()->isHidden());
    QCOMPARE(view.elapsedLabel()->text(), L10n::mac_ai_elapsed(0));
    QVERIFY(done.wait());
    QCOMPARE(view.messages().size(), 2);
    // The turn holds the trimmed question, without the two spaces at each end.
    QCOMPARE(view.messages()[0].text, QStringLiteral("Where did my money go?"));
    QCOMPARE(view.messages()[0].role, MacChatTurn::Role::user);
    QCOMPARE(view.messages()[1].text, L10n::mac_ai_apple_unavailable());
    QCOMPARE(view.messages()[1].role, MacChatTurn::Role::assistant);
    // The "unavailable" text is an ordinary assistant turn and counts as an answer. That is why
    // the next question waits with the "thinking" text instead of "loading model".
    QVERIFY(view.hasAnsweredOnce());
    QVERIFY(view.waitingRow()->isHidden());

    view.setQuestion(QStringLiteral("And last month?"));
    view.startAsking();
    QCOMPARE(view.waitingText()->text(), L10n::mac_ai_thinking());
    QCOMPARE(view.askButton()->text(), L10n::mac_ai_thinking());
    QVERIFY(done.wait());
    QCOMPARE(view.messages().size(), 4);
    QCOMPARE(view.bubbles().size(), 4);
    // The view checks the availability itself: after two questions the model has still not
    // received one.
    QVERIFY(fixture.onDevice->textRequests().isEmpty());
}

void TestMacAskAIView::customWithoutModelSendsNothing()
{
    FakeServer fake;
    // With an empty list there is nothing to fall back on, so the outcome is the same whether or
    // not the model list has arrived by the time of the ask. The view answers in the turn and
    // sends no chat.
    fake.models = {};
    AskFixture fixture;
    fixture.configure(Provider::custom, fake.base(), QString());
    MacAskAIView &view = fixture.open();
    QVERIFY(fixture.ask(QStringLiteral("Hello")));
    QCOMPARE(view.messages().last().text, L10n::mac_ai_no_model_selected());
    QCOMPARE(fake.chats(), 0);
}

void TestMacAskAIView::exchangeWithTheServer()
{
    FakeServer fake;
    if (L10n::activeLocale().language() == QLocale::Dutch)
        fake.answer = QStringLiteral("Je gaf deze maand het meest uit aan boodschappen: € 42,00.");
    AskFixture fixture;
    fixture.configure(Provider::custom, fake.base(), QString());
    MacAskAIView &view = fixture.open();
    QSignalSpy refreshed(&view, &MacAskAIView::modelsRefreshed);
    // The ask has to wait for this. The saved model is empty, and the view fills it in only when
    // the list arrives; asked earlier, the question would end in the "no model selected" answer.
    QVERIFY(refreshed.wait());
    QCOMPARE(view.availableModels(), QStringList{"llama3"});
    QCOMPARE(view.settings().model(), QStringLiteral("llama3"));  // an empty choice takes the first offered
    // Read from the store and not from the view, to show that the choice was saved and not only
    // held in memory.
    QCOMPARE(fixture.ledger.settings().string(QStringLiteral("mac.ai.model")), std::optional<QString>("llama3"));
    QCOMPARE(view.modelPicker()->currentText(), QStringLiteral("llama3"));

    QVERIFY(fixture.ask(L10n::q_top_category()));
    QCOMPARE(view.messages().last().text, fake.answer);
    QCOMPARE(fake.chats(), 1);
    const QJsonObject body = QJsonDocument::fromJson(fake.server.requests().last().body).object();
    QCOMPARE(body.value(u"model").toString(), QStringLiteral("llama3"));
    // The first message carries the instructions and the facts; the second carries the question
    // alone. With no account chosen, the scope line names the household followed by its kind in
    // brackets.
    const QString system = body.value(u"messages")[0][u"content"].toString();
    QVERIFY(system.contains(QStringLiteral("Reply in ") + MacAskAIView::replyLanguageName() + u','));
    QVERIFY(system.contains(u'\n' + L10n::facts_month(SpendingFactSheet::monthLabel(fixture.scope->month())) + u'\n'
                            + L10n::facts_scope_account(QStringLiteral("Household (") + displayName(EntityKind::personal)
                                                        + u')')
                            + u'\n'));
    QVERIFY(system.contains(L10n::facts_spending(QStringLiteral("€ 42,00"))));
    QCOMPARE(body.value(u"messages")[1][u"content"].toString(), L10n::q_top_category());
    QCOMPARE(view.privacyNote()->symbol(), QStringLiteral("lock.fill"));
    grabIfAsked(view, QStringLiteral("askAI-exchange"));
}

void TestMacAskAIView::answersAreShownLiterally()
{
    FakeServer fake;
    fake.answer = QStringLiteral("<b>x</b><a href=\"http://example.com\">y</a>");
    AskFixture fixture;
    fixture.configure(Provider::custom, fake.base(), QStringLiteral("llama3"));
    MacAskAIView &view = fixture.open();
    QVERIFY(fixture.ask(QStringLiteral("q")));
    const QLabel *label = view.bubbles().last()->label();
    // The format has to be checked as well as the text: QLabel::text() returns the string it was
    // given, so comparing it alone would also pass if the label drew the markup as bold text and a
    // link.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), fake.answer);
    QVERIFY(!label->openExternalLinks());
    QCOMPARE(view.scopeNote()->textFormat(), Qt::PlainText);
    QCOMPARE(view.loadErrorLabel()->textFormat(), Qt::PlainText);
}

// A server's answer of 7.5 MB (under the 8 MB cap) over loopback: the longest pass of
// the window's event loop, from the question to the answer drawn, stays under 50 ms; the
// bubble shows the answer's start and opens the whole; the earlier exchange stays.
void TestMacAskAIView::aLargeAnswerHoldsTheWindowNoLongerThanAFrame()
{
    QString answer;
    answer.reserve(7'500'000);
    while (answer.size() < 7'500'000)
        answer += QStringLiteral("Groceries took the largest share of the month, \u20ac 42,00 in all.\n");
    // The loop overshoots by part of a 63-character line, so the text is cut to the exact length.
    // The closing words are added after the cut, so comparing the whole answer later also proves
    // that its very end arrived.
    answer.truncate(7'500'000);
    answer += QStringLiteral("The end.");
    const QByteArray big = chatReply(answer);
    // The body is larger than the character count. Each line's euro sign takes three bytes in
    // UTF-8 and its line break is escaped to two, so 63 characters become 66 bytes, about 7.86
    // million in all. Check this against the limit when changing the text.
    QVERIFY(big.size() < LocalLLMClient::chatSizeLimit);
    // The server answers from a thread of its own: only the window's work is measured.
    std::atomic<bool> large = false;
    // Listening without a port lets the system pick a free one. It is released again so that the
    // thread can listen on it, while the test already knows the number for the view's settings.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    std::atomic<bool> stop = false;
    // The thread has no event loop, so it uses the blocking waitFor calls, and it creates the
    // server and its sockets itself because Qt ties them to the thread that uses them. It serves
    // one connection at a time.
    std::thread serving([&] {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, port))
            return;
        while (!stop) {
            // The short wait bounds how long the thread takes to notice stop: about 50 ms when no
            // one connects.
            if (!server.waitForNewConnection(50))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            QByteArray request;
            // A request may come in several pieces, so reading goes on until the header and the
            // announced body are both there. With the header's end at 120 and a length of 300,
            // that is 120 + 4 + 300 = 424 bytes. A GET without a Content-Length counts as length 0
            // and is complete at the blank line.
            while (socket->waitForReadyRead(5000)) {
                request += socket->readAll();
                const qsizetype headerEnd = request.indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    continue;
                // Header names may come in any case, hence the lower-case copy for the search. The
                // 15 is the length of "content-length:", and a match past the header's end is
                // ignored because it belongs to the body.
                const qsizetype at = request.toLower().indexOf("content-length:");
                const qsizetype length =
                    at >= 0 && at < headerEnd ? request.mid(at + 15, request.indexOf('\r', at) - at - 15).trimmed().toLongLong() : 0;
                if (request.size() >= headerEnd + 4 + length)
                    break;
            }
            const QByteArray body = request.startsWith("GET") ? modelList({QStringLiteral("llama3")})
                                    : large                   ? big
                                                              : chatReply(QStringLiteral("A short answer."));
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Without an event loop nothing else pushes the data out, so the loop waits until the
            // socket's buffer is empty before the connection is closed.
            while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(5000)) {
            }
            socket->disconnectFromHost();
            // The socket may already be closed at this point, and waiting for a disconnect is not
            // allowed in the unconnected state.
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(1000);
        }
    });
    // A failing QVERIFY returns from the test at once, and destroying a std::thread that was not
    // joined ends the program. The guard is made before the fixture, so the view is gone before
    // the server stops.
    const auto joined = qScopeGuard([&] {
        stop = true;
        serving.join();
    });
    AskFixture fixture;
    fixture.configure(Provider::custom, QStringLiteral("http://127.0.0.1:%1/v1").arg(port), QStringLiteral("llama3"));
    MacAskAIView &view = fixture.open();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The short exchange comes first so that the measured one starts from a shown and working
    // view. It is also the earlier exchange that must survive the large answer.
    QVERIFY(fixture.ask(QStringLiteral("first")));
    QCOMPARE(view.messages().size(), 2);

    large = true;
    // The window's thread's own time in each pass, so that a busy machine taking the CPU
    // away between two passes is not counted as the window's work; the wall-clock gap is
    // shown beside it.
    const auto threadTime = [] {
        // The result is in microseconds: 2 s and 5,000,000 ns give 2,005,000. The wall-clock
        // figures below are in milliseconds, which is why only the thread's figure is divided when
        // printed.
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    };
    QElapsedTimer clock;
    clock.start();
    qint64 last = threadTime();
    qint64 lastWall = 0;
    qint64 longest = 0;
    qint64 longestWall = 0;
    // The timer lives on the window's thread and cannot fire while that thread is busy, so the gap
    // between two firings shows how long a pass took. The one-millisecond interval keeps idle gaps
    // small beside the passes being measured.
    QTimer watchdog;
    watchdog.setTimerType(Qt::PreciseTimer);
    watchdog.setInterval(1);
    connect(&watchdog, &QTimer::timeout, [&] {
        const qint64 now = threadTime();
        longest = std::max(longest, now - last);
        last = now;
        longestWall = std::max(longestWall, clock.elapsed() - lastWall);
        lastWall = clock.elapsed();
    });
    watchdog.start();
    last = threadTime();
    QVERIFY(fixture.ask(QStringLiteral("second")));
    // The bubble's layout and the scroll to it come in the passes after.
    QTest::qWait(300);
    watchdog.stop();
    qInfo("longest pass: %lld ms of the window's thread, %lld ms on the wall clock", longest / 1000, longestWall);
    // Far above a frame, so that a sanitizer build or a slow machine passes; the answer
    // decoded or laid out whole on the window's thread takes seconds. The frame's figure
    // is the printed one.
    QVERIFY2(longest < 1000000, qPrintable(QStringLiteral("longest pass %1 ms").arg(longest / 1000)));

    QCOMPARE(view.messages().size(), 4);
    QCOMPARE(view.messages()[1].text, QStringLiteral("A short answer."));
    // The turn keeps the whole answer although its bubble draws only the start, so shortening is a
    // matter of display and loses nothing.
    QCOMPARE(view.messages().last().text, answer);
    const QList<MacChatBubble *> bubbles = view.bubbles();
    QCOMPARE(bubbles.size(), 4);
    QCOMPARE(bubbles[1]->label()->text(), QStringLiteral("A short answer."));
    QVERIFY(!bubbles[1]->wholeTextButton());
    // The extra one leaves room for a single character beyond the shown part. The short answer
    // above has no button for the whole text, so the button appears only when something was left
    // out.
    QVERIFY(bubbles.last()->label()->text().size() <= MacChatBubble::shownCharacters + 1);
    QVERIFY(bubbles.last()->wholeTextButton());
    bubbles.last()->wholeTextButton()->click();
    auto *viewer = bubbles.last()->findChild<MacTextViewer *>();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    viewer->close();
}

void TestMacAskAIView::controlsAreLockedWhileAsking()
{
    FakeServer fake;
    fake.hangChat = true;
    AskFixture fixture;
    fixture.configure(Provider::custom, fake.base(), QStringLiteral("llama3"));
    MacAskAIView &view = fixture.open();
    view.setQuestion(QStringLiteral("first"));
    view.startAsking();
    QVERIFY(view.isAsking());
    QVERIFY(!view.askButton()->isEnabled());
    QVERIFY(!view.questionField()->isEnabled());
    for (QPushButton *button : view.suggestionButtons())
        QVERIFY(!button->isEnabled());
    // Setting the text still works while the field is disabled, so the second ask has real text
    // and is refused because one is running. A suggestion is refused too: the first question
    // remains the only turn.
    view.setQuestion(QStringLiteral("second"));
    view.startAsking();
    view.askSuggested(L10n::q_top_category());
    QCOMPARE(view.messages().size(), 1);
    QTRY_COMPARE(fake.chats(), 1);
    // The server never answers, so without this the ask would run on until the chat's time limit.
    // The ask ends from the event loop, hence the retrying check.
    view.cancelAsk();
    QTRY_VERIFY(!view.isAsking());
}

void TestMacAskAIView::cancelAbortsTheRequest()
{
    FakeServer fake;
    fake.hangChat = true;
    AskFixture fixture;
    fixture.configure(Provider::custom, fake.base(), QStringLiteral("llama3"));
    MacAskAIView &view = fixture.open();
    QSignalSpy done(&view, &MacAskAIView::askFinished);
    view.setQuestion(QStringLiteral("q"));
    view.startAsking();
    // Cancelling waits until the chat has reached the server; earlier, there might be no open
    // request to abort.
    QTRY_COMPARE(fake.chats(), 1);
    QVERIFY(!view.cancelButton()->isHidden());
    view.cancelButton()->click();
    QTRY_COMPARE(done.size(), 1);
    // A cancelled ask keeps the user's turn and adds no answer, so it does not count as answered
    // once. The closed connection checked below shows that the request itself was dropped, not
    // only its result.
    QCOMPARE(view.messages().size(), 1);
    QVERIFY(!view.hasAnsweredOnce());
    QVERIFY(!view.isAsking());
    QTRY_COMPARE(fake.server.closedByClient(), 1);
    QVERIFY(view.questionField()->isEnabled());
}

void TestMacAskAIView::serverTimeOutIsNotReachable()
{
    FakeServer fake;
    fake.hangChat = true;
    AskFixture fixture;
    fixture.configure(Provider::custom, fake.base(), QStringLiteral("llama3"));
    // The chat limit is far below the ten seconds ask() waits, so the ask ends by the time-out.
    // Unlike a cancel, that adds an assistant turn and counts as an answer.
    MacAskAIView &view = fixture.open(std::chrono::milliseconds(300));
    QVERIFY(fixture.ask(QStringLiteral("q")));
    QCOMPARE(view.messages().last().text, L10n::mac_ai_not_reachable());
    QVERIFY(view.hasAnsweredOnce());
}

void TestMacAskAIView::staleRefreshDoesNotPersistTheModel()
{
    FakeServer fake;
    fake.models = {QStringLiteral("old-provider-model")};
    fake.modelDelayMs = 300;
    AskFixture fixture;
    fixture.configure(Provider::custom, fake.base(), QString());
    MacAskAIView &view = fixture.open();
    // The list request must be under way before the provider changes, otherwise there would be no
    // late reply to ignore.
    QTRY_COMPARE(fake.server.requests().size(), 1);
    view.providerPicker()->setCurrentIndex(0);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the test
    // emits it to set off the view's handling.
    Q_EMIT view.providerPicker()->activated(0);
    QCOMPARE(view.settings().provider(), Provider::appleIntelligence);
    // The list is held back for 300 ms, so after 700 ms the late reply has had time to arrive. If
    // it were accepted, the empty choice would take the single model on offer and save it under
    // the new provider.
    QTest::qWait(700);
    QCOMPARE(view.settings().model(), QString());
    QCOMPARE(fixture.ledger.settings().string(QStringLiteral("mac.ai.model")), std::optional<QString>(QString()));
    QVERIFY(view.availableModels().isEmpty());
    QVERIFY(!view.loadError());
    QVERIFY(view.modelPicker()->isHidden());
}

void TestMacAskAIView::refreshKeepsASavedModelTheServerOffers()
{
    FakeServer fake;
    fake.models = {QStringLiteral("b"), QStringLiteral("a")};
    AskFixture fixture;
    fixture.configure(Provider::custom, fake.base(), QStringLiteral("b"));
    MacAskAIView &view = fixture.open();
    QSignalSpy refreshed(&view, &MacAskAIView::modelsRefreshed);
    QVERIFY(refreshed.wait());
    // The server offers "b" before "a", so the view sorts the list. The saved "b" must stay
    // although "a" now comes first.
    QCOMPARE(view.availableModels(), (QStringList{"a", "b"}));
    QCOMPARE(view.settings().model(), QStringLiteral("b"));
    // Two models and the entry for no model, which sits at the top.
    QCOMPARE(view.modelPicker()->count(), 3);
    QCOMPARE(view.modelPicker()->itemText(0), L10n::mac_ai_model_none());

    // A choice the server no longer offers stays the choice; none is made by the order.
    view.settings().setModel(QStringLiteral("gone"));
    view.refreshButton()->click();
    // wait() looks for a signal that arrives from now on, so the refresh counted earlier cannot
    // satisfy it.
    QVERIFY(refreshed.wait());
    QCOMPARE(view.settings().model(), QStringLiteral("gone"));
    QCOMPARE(view.modelPicker()->currentText(), QStringLiteral("gone"));
}

// A server's identifiers are outside text: drawn without their direction marks, never
// chosen for the user because one sorts first.
void TestMacAskAIView::serverModelIdsAreDrawnSafelyAndNotChosenByOrder_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("chosen");
    // U+202E makes the text after it run from right to left, so drawn raw this id would read as
    // "model-blive".
    const QString evil = QStringLiteral("\u202Eevilb-ledom");
    // With two on offer an empty choice stays empty. A single offer is different: it is taken, as
    // exchangeWithTheServer() shows.
    QTest::newRow("none chosen, two offered") << QStringList{evil, QStringLiteral("llama3")} << QString() << QString();
    QTest::newRow("choice gone") << QStringList{evil, QStringLiteral("llama3")} << QStringLiteral("mistral")
                                 << QStringLiteral("mistral");
    QTest::newRow("choice offered") << QStringList{evil, QStringLiteral("llama3")} << QStringLiteral("llama3")
                                    << QStringLiteral("llama3");
    // The saved id is kept with its mark and is not swapped for the one model on offer. Only its
    // drawing is filtered.
    QTest::newRow("saved id with U+202E") << QStringList{QStringLiteral("llama3")} << evil << evil;
}
void TestMacAskAIView::serverModelIdsAreDrawnSafelyAndNotChosenByOrder()
{
    QFETCH(QStringList, offered);
    QFETCH(QString, saved);
    QFETCH(QString, chosen);
    FakeServer fake;
    fake.models = offered;
    AskFixture fixture;
    fixture.configure(Provider::custom, fake.base(), saved);
    MacAskAIView &view = fixture.open();
    QSignalSpy refreshed(&view, &MacAskAIView::modelsRefreshed);
    QVERIFY(refreshed.wait());
    QCOMPARE(view.settings().model(), chosen);
    QComboBox *picker = view.modelPicker();
    // An entry carries the raw id as data and the filtered form as text. The raw id is what the
    // settings hold, so code that needs the choice must read the data and not the text.
    QCOMPARE(picker->currentData().toString(), chosen);
    for (int i = 0; i < picker->count(); ++i) {
        QVERIFY2(!picker->itemText(i).contains(QChar(0x202E)), qPrintable(picker->itemText(i)));
        // Filtering the text once more changes nothing, which shows that every entry was already
        // filtered, not only the one with the mark.
        QCOMPARE(picker->itemText(i), displaySafe(picker->itemText(i)));
    }
    if (offered.size() > 1)
        QVERIFY(picker->findText(QStringLiteral("evilb-ledom")) >= 0);
}

// The custom server's address is shown whole, however long, in the narrowest window.
void TestMacAskAIView::theServerAddressIsShownWhole_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("short") << QStringLiteral("http://localhost:1234/v1");
    QTest::newRow("host name") << QStringLiteral("http://inference-box.local:11434/v1");
    QTest::newRow("address and path") << QStringLiteral("http://192.168.178.120:8080/openai/v1");
}
void TestMacAskAIView::theServerAddressIsShownWhole()
{
    QFETCH(QString, address);
    AskFixture fixture;
    fixture.configure(Provider::custom, QString(), QString());
    MacAskAIView &view = fixture.open();
    view.resize(880, 640);  // the section's part of a 1100-wide window
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QLineEdit *field = view.baseField();
    field->setFocus();
    // The address is typed key by key, so the field goes through the same handling as for a user.
    // home() then brings its start back into view.
    QTest::keyClicks(field, address);
    QApplication::processEvents();
    field->home(false);
    // The width left for text is the field's width less the frame on both sides and 4 pixels more:
    // a field of 300 with a frame of 2 leaves 292. The address must fit into that in the field's
    // own font.
    const int room = field->width() - 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
    QVERIFY2(field->fontMetrics().horizontalAdvance(address) <= room,
             qPrintable(QStringLiteral("%1 in %2").arg(field->fontMetrics().horizontalAdvance(address)).arg(room)));
}

void TestMacAskAIView::failedRefreshShowsTheError()
{
    // Every request gets a 404, so the refresh ends in an error and brings no list. The saved
    // model has to outlast that.
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &) { return Response{404, "{}"}; });
    AskFixture fixture;
    fixture.configure(Provider::custom, server.url(QStringLiteral("/v1")).toString(), QStringLiteral("kept"));
    MacAskAIView &view = fixture.open();
    QSignalSpy refreshed(&view, &MacAskAIView::modelsRefreshed);
    QVERIFY(refreshed.wait());
    QCOMPARE(view.loadError(), std::optional<QString>(L10n::mac_ai_http_error(404)));
    QVERIFY(!view.loadErrorLabel()->isHidden());
    QCOMPARE(view.loadErrorLabel()->text(), L10n::mac_ai_http_error(404));
    QCOMPARE(view.settings().model(), QStringLiteral("kept"));
    QVERIFY(view.availableModels().isEmpty());
    view.providerPicker()->setCurrentIndex(0);
    Q_EMIT view.providerPicker()->activated(0);
    // The error belonged to the custom server, so choosing another provider clears both the stored
    // text and its label.
    QVERIFY(!view.loadError());
    QVERIFY(view.loadErrorLabel()->isHidden());
}

void TestMacAskAIView::providerControls_data()
{
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<bool>("base");
    QTest::addColumn<bool>("model");
    // The two flags say whether the address field and the model controls are visible. The refresh
    // button follows the model picker, so it has no column of its own.
    QTest::newRow("on device") << Provider::appleIntelligence << false << false;
    QTest::newRow("custom") << Provider::custom << true << true;
}

void TestMacAskAIView::providerControls()
{
    QFETCH(Provider, provider);
    QFETCH(bool, base);
    QFETCH(bool, model);
    FakeServer fake;
    AskFixture fixture;
    fixture.configure(provider, fake.base(), QString());
    MacAskAIView &view = fixture.open();
    QCOMPARE(!view.baseField()->isHidden(), base);
    QCOMPARE(!view.modelPicker()->isHidden(), model);
    QCOMPARE(!view.refreshButton()->isHidden(), model);
    // The list of providers is the same in both rows: the provider chosen decides which controls
    // show, not what can be chosen.
    QCOMPARE(view.providerPicker()->count(), 4);
    QCOMPARE(view.providerPicker()->itemText(0), L10n::mac_ai_provider_apple());
    QCOMPARE(view.providerPicker()->itemText(2), QStringLiteral("LM Studio"));
}

void TestMacAskAIView::offDeviceWarning()
{
    FakeServer fake;
    AskFixture fixture;
    fixture.configure(Provider::custom, fake.base(), QStringLiteral("llama3"));
    MacAskAIView &view = fixture.open();
    QCOMPARE(view.privacyNote()->symbol(), QStringLiteral("lock.fill"));
    // Typing another host changes the note at once (the list is refreshed only on request).
    view.baseField()->setText(QStringLiteral("http://studio.local:1234/v1"));
    // QLineEdit emits textEdited for typing but not for setText(), so the test emits it to let the
    // view save the address and update the note.
    Q_EMIT view.baseField()->textEdited(view.baseField()->text());
    QCOMPARE(view.settings().baseURLText(), QStringLiteral("http://studio.local:1234/v1"));
    QCOMPARE(view.privacyNote()->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    QCOMPARE(view.privacyNote()->text(), L10n::mac_ai_offdevice_warning());
    view.settings().setModel(QString());
    // Without a model no question is sent, as customWithoutModelSendsNothing() shows, so the note
    // is the local one again although the address still names another host.
    QCOMPARE(view.privacyNote()->symbol(), QStringLiteral("lock.fill"));
}

void TestMacAskAIView::scopeNoteAndScopeLabel()
{
    AskFixture fixture;
    MacAskAIView &view = fixture.open();
    QCOMPARE(view.scopeNote()->text(),
             L10n::mac_ai_scope_note_entity(QStringLiteral("Household"), fixture.scope->monthLabel(), L10n::mac_all_accounts()));
    // Choosing an account changes the note and the facts together. The fact sheet's second line
    // then names the account instead of the household, so the model is told the same scope as the
    // user.
    fixture.scope->setAccountId(fixture.checking);
    QCOMPARE(view.scopeAccountName(), std::optional<QString>(QStringLiteral("Checking")));
    QVERIFY(view.scopeNote()->text().contains(u"Checking"));
    QCOMPARE(view.currentFactSheet().lines.value(1), L10n::facts_scope_account(QStringLiteral("Checking")));
    fixture.scope->setEntityId(std::nullopt);
    // The expected text is built with an empty month and account, so only its first five
    // characters can match the real note. Those come from the label used when no entity is chosen.
    QVERIFY(view.scopeNote()->text().startsWith(L10n::mac_ai_scope_note_entity(L10n::entity_kind_personal(), {}, {}).left(5)));
}

void TestMacAskAIView::replyLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::newRow("nl") << "nl_BE" << "Dutch";
    QTest::newRow("fr") << "fr_BE" << "French";
    QTest::newRow("de") << "de_DE" << "German";
    // Italian is not among the languages answered in, so it falls back to English.
    QTest::newRow("it") << "it_IT" << "English";
    QTest::newRow("en") << "en_GB" << "English";
}

void TestMacAskAIView::replyLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    // The name is derived from the default locale through a static call, so no view is needed.
    // cleanup() restores the locale.
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(MacAskAIView::replyLanguageName(), language);
}

// The instructions carry the fact sheet; the spending tools reach the months and details
// the sheet does not hold.
void TestMacAskAIView::onDeviceModelGetsTheFactsAndTheTools()
{
    AskFixture fixture;
    fixture.onDevice->setAvailability(LanguageModel::Availability::available);
    fixture.onDevice->addTextAnswer(QStringLiteral("Groceries, € 42."));
    MacAskAIView &view = fixture.open();
    QVERIFY(fixture.ask(QStringLiteral("Top category?")));
    QCOMPARE(view.messages().last().text, QStringLiteral("Groceries, € 42."));
    const QList<ScriptedLanguageModel::TextRequest> requests = fixture.onDevice->textRequests();
    QCOMPARE(requests.size(), 1);
    // The comparison covers the order of the tools as well as their names, so adding or moving one
    // means changing this list.
    QCOMPARE(requests[0].toolNames, QStringList({QStringLiteral("categorySpending"), QStringLiteral("spendingSummary"),
                                                 QStringLiteral("monthComparison"), QStringLiteral("topMerchants"),
                                                 QStringLiteral("largestExpenses")}));
    QCOMPARE(requests[0].prompt, QStringLiteral("Top category?"));
    // Only the start is compared: the instructions, a blank line and the month line of the fact
    // sheet. The remaining figures follow and are left to other tests.
    QVERIFY(requests[0].instructions.startsWith(
        QStringLiteral("You are a personal finance assistant. Answer only from these figures, never recalculating them. "
                       "Reply in ")
        + MacAskAIView::replyLanguageName() + QStringLiteral(", in at most three sentences.\n\n")
        + L10n::facts_month(SpendingFactSheet::monthLabel(fixture.scope->month())) + u'\n'));
}

void TestMacAskAIView::answersAreDrawnThroughTheOutsideTextFilter()
{
    AskFixture fixture;
    fixture.onDevice->setAvailability(LanguageModel::Availability::available);
    fixture.onDevice->addTextAnswer(QStringLiteral("Paid to \u202Eenilno\u202C: \u20ac 42\nNext line\u0007"));
    MacAskAIView &view = fixture.open();
    QVERIFY(fixture.ask(QStringLiteral("Who got paid?")));
    // The turn keeps what the model said; the bubble draws no override, keeps the break.
    QVERIFY(view.messages().last().text.contains(QChar(0x202e)));
    // Both direction marks vanish, the line break stays, and the control character U+0007 becomes
    // the replacement character. The letters keep their stored order, so "enilno" is drawn as it
    // was sent.
    QCOMPARE(view.bubbles().last()->label()->text(), QStringLiteral("Paid to enilno: \u20ac 42\nNext line\ufffd"));
}

void TestMacAskAIView::onThisComputerAnswersTheSuggestions_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("en") << QStringLiteral("en_US");
    QTest::newRow("nl") << QStringLiteral("nl_BE");
    QTest::newRow("fr") << QStringLiteral("fr_BE");
}

// The program's own on-device model over the demonstration ledger: each suggested
// question (the first by its button, the others typed and sent with Return) gets
// figures, in the window's language.
void TestMacAskAIView::onThisComputerAnswersTheSuggestions()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    const QDateTime now(QDate(2025, 3, 20), QTime(12, 0));
    // The clock is fixed to the moment the demonstration data is seeded for, so "this month" in a
    // question means a month that has rows, whatever the day the test runs.
    Clock::setFixed(now);
    AskFixture fixture;
    ScreenshotDemo::seed(fixture.ledger.context(), now);
    fixture.ledger.store->invalidateCaches();
    // The fixture's own household and its two rows are still in the ledger, so the scope moves to
    // the demonstration household.
    fixture.scope->setEntityId(ScreenshotDemo::householdEntityId());
    fixture.scope->setMonth(now);
    fixture.onDevice = nullptr;
    MacAskAIView::Services services;
    services.onDeviceModel = std::make_shared<SpendingAnswerModel>();
    services.settings = &fixture.ledger.settings();
    // This view is built by hand because open() passes on the scripted model. It is declared after
    // the fixture, so it goes before the store and scope it refers to.
    MacAskAIView view(*fixture.ledger.store, *fixture.scope, services);
    view.resize(1100, 760);
    view.show();

    QSignalSpy done(&view, &MacAskAIView::askFinished);
    view.suggestionButtons().first()->click();
    QVERIFY(done.wait(10000));
    for (const QString &question : {L10n::q_month_comparison(), L10n::q_biggest_expense()}) {
        view.questionField()->setText(question);
        QTest::keyClick(view.questionField(), Qt::Key_Return);
        QVERIFY(done.wait(10000));
    }
    QCOMPARE(view.messages().size(), 6);
    // Questions and answers alternate, so the three answers are at 1, 3 and 5. Each needs a euro
    // sign and must differ from the text the model declines with.
    for (int i = 1; i < 6; i += 2) {
        const QString answer = view.messages()[i].text;
        QVERIFY2(answer.contains(u'\u20ac') && answer != L10n::ai_local_decline(), qPrintable(answer));
    }
    grabIfAsked(view, QStringLiteral("askAI-on-this-computer"));
    Clock::reset();
}

void TestMacAskAIView::theNewestExchangeStaysInView_data()
{
    QTest::addColumn<int>("height");
    QTest::newRow("500") << 500;
    QTest::newRow("700") << 700;
    QTest::newRow("900") << 900;
}

// After every answer the question and its answer are in the visible area, and the
// transcript is no taller than its turns: no empty band under the last one.
void TestMacAskAIView::theNewestExchangeStaysInView()
{
    QFETCH(int, height);
    AskFixture fixture;
    fixture.onDevice->setAvailability(LanguageModel::Availability::available);
    // Twenty answers of several lines each make the transcript outgrow even the tallest window, so
    // both the short and the scrolling state are covered.
    constexpr int exchanges = 20;
    for (int i = 1; i <= exchanges; ++i)
        fixture.onDevice->addTextAnswer(
            QStringLiteral("Answer %1. You spent most on housing this month, € 950,00, which is 64% of your spending. "
                           "Next come groceries with € 200,50 and shopping with € 210,00, then restaurants with € 65,40 "
                           "and transport with € 42,00.\nIn total you spent € 1.480,89 this month, € 257,90 more than "
                           "in the month before, when housing also came first.")
                .arg(i));
    MacAskAIView &view = fixture.open();
    view.resize(880, height);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QScrollArea *transcript = view.findChild<QScrollArea *>(QStringLiteral("transcript"));
    QVERIFY(transcript);
    const QWidget *viewport = transcript->viewport();
    // The turn's rectangle is moved into the viewport's coordinates and must lie wholly inside it.
    // A bubble cut off at an edge does not count as in view.
    const auto inView = [viewport](const QWidget *turn) {
        return viewport->rect().contains(QRect(turn->mapTo(viewport, QPoint(0, 0)), turn->size()));
    };
    for (int i = 1; i <= exchanges; ++i) {
        QVERIFY(fixture.ask(QStringLiteral("Question %1: where did my money go this month?").arg(i)));
        const QList<MacChatBubble *> turns = view.bubbles();
        QCOMPARE(turns.size(), 2 * i);
        // Once laid out (a scroll bar that comes narrows the turns, and they grow taller).
        QTRY_VERIFY2(inView(turns[turns.size() - 2]) && inView(turns.last()), qPrintable(QStringLiteral("exchange %1").arg(i)));
        // bottom() is the last pixel row inside the turn, hence the 1; the 16 allows for the
        // margin below. A last turn at 900 with a height of 80 has its bottom at 979, so the limit
        // is 996. While there are few turns, the viewport's own height is the larger bound.
        QTRY_VERIFY2(transcript->widget()->height() <= std::max(viewport->height(), turns.last()->geometry().bottom() + 1 + 16),
                 qPrintable(QStringLiteral("exchange %1: %2 tall").arg(i).arg(transcript->widget()->height())));
    }
}

void TestMacAskAIView::theFieldHasTheFocusAfterAnAnswer_data()
{
    QTest::addColumn<bool>("bySuggestion");
    QTest::newRow("typed with Return") << false;
    QTest::newRow("a suggestion clicked") << true;
}

// The question field is disabled while an answer comes: once it is there, the field has
// the focus back, so that the next question is typed at once (it went to the sidebar).
void TestMacAskAIView::theFieldHasTheFocusAfterAnAnswer()
{
    QFETCH(bool, bySuggestion);
    AskFixture fixture;
    MacAskAIView &view = fixture.open();
    const auto window = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(window.get());
    auto *outside = new QLineEdit;  // another control of the window that could take the focus
    column->addWidget(outside);
    column->addWidget(&view);
    // Adding the view to the layout makes the window its parent, but the fixture still owns it.
    // The guard runs before the window is destroyed and takes the view out, otherwise both would
    // delete it.
    const auto release = qScopeGuard([&view] { view.setParent(nullptr); });
    window->show();
    window->activateWindow();
    // A widget can report the keyboard focus only in an active window, so the checks below depend
    // on this wait.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QSignalSpy done(&view, &MacAskAIView::askFinished);
    if (bySuggestion) {
        QPushButton *suggestion = view.suggestionButtons().first();
        QTest::mouseClick(suggestion, Qt::LeftButton);
    } else {
        view.questionField()->setFocus();
        QTest::keyClicks(view.questionField(), QStringLiteral("Where did my money go?"));
        QTest::keyClick(view.questionField(), Qt::Key_Return);
    }
    QVERIFY(done.wait());
    QCOMPARE(view.messages().size(), 2);
    QTRY_VERIFY(view.questionField()->hasFocus());
    // The keys go to whatever holds the focus, not to the question field directly. Had the focus
    // moved to the other field, the letters would turn up there, which the last check rules out.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("And"));
    QCOMPARE(view.question(), QStringLiteral("And"));
    QCOMPARE(outside->text(), QString());
}

// This macro creates the QApplication that widgets need and runs the tests. The moc include after
// it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMacAskAIView)
#include "tst_MacAskAIView.moc"
