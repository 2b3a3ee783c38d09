#include "backend/LiveSupabaseClient.h"

#include "../support/FutureTesting.h"
#include "../support/LoopbackHttpServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using QueryMap = QMap<QString, QString>;
Q_DECLARE_METATYPE(QueryMap)

// The backend client: how a table query is written, what every request carries, and
// that it refuses to talk to an address it cannot trust.
class TestLiveSupabaseClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableQuery_data()
    {
        QTest::addColumn<QueryMap>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("model releases") << QueryMap{{u"order"_qs, u"created_at.desc"_qs}, {u"limit"_qs, u"1"_qs},
                                                    {u"kind"_qs, u"eq.ios_classifier"_qs}}
                                        << "select=*&kind=eq.ios_classifier&order=created_at.desc.nullslast&limit=1";
        QTest::newRow("empty") << QueryMap{} << "select=*";
        QTest::newRow("plain value") << QueryMap{{u"updated_at"_qs, u"2024-01-31"_qs}} << "select=*&updated_at=eq.2024-01-31";
        QTest::newRow("operator kept") << QueryMap{{u"updated_at"_qs, u"gt.2024-01-31T10:00:00Z"_qs}}
                                       << "select=*&updated_at=gt.2024-01-31T10:00:00Z";
        QTest::newRow("unknown operator") << QueryMap{{u"k"_qs, u"abc.def"_qs}} << "select=*&k=eq.abc.def";
        QTest::newRow("leading dot") << QueryMap{{u"k"_qs, u".5"_qs}} << "select=*&k=eq..5";
        QTest::newRow("upper-case operator") << QueryMap{{u"k"_qs, u"EQ.x"_qs}} << "select=*&k=eq.EQ.x";
        QTest::newRow("operator, empty value") << QueryMap{{u"k"_qs, u"eq."_qs}} << "select=*&k=eq.";
        QTest::newRow("column alone ascends") << QueryMap{{u"order"_qs, u"name"_qs}} << "select=*&order=name.asc.nullslast";
        QTest::newRow("DESC ascends") << QueryMap{{u"order"_qs, u"name.DESC"_qs}} << "select=*&order=name.asc.nullslast";
        QTest::newRow("extra piece") << QueryMap{{u"order"_qs, u"name.desc.extra"_qs}} << "select=*&order=name.desc.nullslast";
        QTest::newRow("plus limit") << QueryMap{{u"limit"_qs, u"+5"_qs}} << "select=*&limit=5";
        QTest::newRow("letters limit") << QueryMap{{u"limit"_qs, u"ten"_qs}} << "select=*";
        QTest::newRow("blank limit") << QueryMap{{u"limit"_qs, u" 5"_qs}} << "select=*";
        QTest::newRow("empty limit") << QueryMap{{u"limit"_qs, u""_qs}} << "select=*";
    }
    void tableQuery()
    {
        QFETCH(QueryMap, query);
        QFETCH(QString, expected);
        QCOMPARE(LiveSupabaseClient::tableQuery(query).query(QUrl::FullyDecoded), expected);
    }

    void storageKeyAndAddresses()
    {
        QCOMPARE(LiveSupabaseClient::sessionStorageKey(QUrl(u"https://myproject.supabase.co"_qs)),
                 u"sb-myproject-auth-token"_qs);
        QCOMPARE(LiveSupabaseClient::sessionStorageKey(QUrl(u"file:///x"_qs)), u"sb--auth-token"_qs);
        QVERIFY(LiveSupabaseClient::isAllowedAddress(QUrl(u"https://example.org/x"_qs)));
        QVERIFY(LiveSupabaseClient::isAllowedAddress(QUrl(u"http://127.0.0.1:8080/x"_qs)));
        QVERIFY(LiveSupabaseClient::isAllowedAddress(QUrl(u"http://[::1]:8080/x"_qs)));
        QVERIFY(!LiveSupabaseClient::isAllowedAddress(QUrl(u"http://example.org/x"_qs)));
        QVERIFY(!LiveSupabaseClient::isAllowedAddress(QUrl(u"file:///etc/passwd"_qs)));
        QVERIFY(!LiveSupabaseClient::isAllowedAddress(QUrl(u"ftp://127.0.0.1/x"_qs)));
        QVERIFY(!LiveSupabaseClient::isAllowedAddress(QUrl()));
    }

    void requestsCarryKeyAndToken()
    {
        LoopbackHttpServer server([](const LoopbackHttpServer::Request &request) {
            if (request.path() == "/rest/v1/model_versions")
                return LoopbackHttpServer::Response{200, R"([{"version":"5.0.0"}])"};
            if (request.path() == "/functions/v1/model-download")
                return LoopbackHttpServer::Response{200, R"({"download_url":"x"})"};
            return LoopbackHttpServer::Response{404, "{}"};
        });
        std::optional<LiveSupabaseClient::Session> session;
        LiveSupabaseClient client(server.url(), u"anon-key"_qs, [&session] { return session; });

        auto signedIn = client.isAuthenticated();
        QVERIFY(waitFor(signedIn));
        QVERIFY(!signedIn.result());

        const QueryMap query{{u"order"_qs, u"created_at.desc"_qs}, {u"limit"_qs, u"1"_qs},
                             {u"kind"_qs, u"eq.ios_classifier"_qs}};
        auto rows = client.select(u"model_versions"_qs, query);
        QVERIFY(waitFor(rows));
        QVERIFY(rows.result().ok());
        QCOMPARE(rows.result().value->first().toObject().value(u"version"_qs).toString(), u"5.0.0"_qs);
        const LoopbackHttpServer::Request get = server.requests().last();
        QCOMPARE(get.method, QByteArray("GET"));
        QCOMPARE(QUrl::fromPercentEncoding(get.target),
                 u"/rest/v1/model_versions?select=*&kind=eq.ios_classifier&order=created_at.desc.nullslast&limit=1"_qs);
        QCOMPARE(get.headers.value("apikey"), QByteArray("anon-key"));
        QCOMPARE(get.headers.value("authorization"), QByteArray("Bearer anon-key"));

        session = LiveSupabaseClient::Session{QUuid::createUuid(), u"user-token"_qs};
        signedIn = client.isAuthenticated();
        QVERIFY(waitFor(signedIn));
        QVERIFY(signedIn.result());
        auto answer = client.invokeFunction(u"model-download"_qs, QByteArray(R"({"version":"5.0.0"})"));
        QVERIFY(waitFor(answer));
        QVERIFY(answer.result().ok());
        QCOMPARE(*answer.result().value, QByteArray(R"({"download_url":"x"})"));
        const LoopbackHttpServer::Request post = server.requests().last();
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.path(), QByteArray("/functions/v1/model-download"));
        QCOMPARE(post.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(post.headers.value("authorization"), QByteArray("Bearer user-token"));
        QCOMPARE(post.body, QByteArray(R"({"version":"5.0.0"})"));

        auto noBody = client.invokeFunction(u"model-download"_qs, std::nullopt);
        QVERIFY(waitFor(noBody));
        QCOMPARE(server.requests().last().body, QByteArray("null"));

        auto missing = client.select(u"nothing"_qs, {});
        QVERIFY(waitFor(missing));
        QVERIFY(!missing.result().ok());
        QCOMPARE(missing.result().error.httpStatus, 404);
    }

    void refusesUntrustedProject()
    {
        LoopbackHttpServer server([](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Response{}; });
        for (const QUrl &url : {QUrl(u"http://example.org"_qs), QUrl(), QUrl(u"file:///tmp"_qs)}) {
            LiveSupabaseClient client(url, u"anon-key"_qs);
            auto rows = client.select(u"model_versions"_qs, {});
            QVERIFY(waitFor(rows));
            QVERIFY(!rows.result().ok());
        }
        LiveSupabaseClient noKey(server.url(), QString());
        auto rows = noKey.select(u"model_versions"_qs, {});
        QVERIFY(waitFor(rows));
        QVERIFY(!rows.result().ok());
        QVERIFY(server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLiveSupabaseClient)
#include "tst_LiveSupabaseClient.moc"
