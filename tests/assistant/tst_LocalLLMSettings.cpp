/*
 * Checks how the provider settings behave on top of a file-backed store: their defaults, the raw
 * keys they write, their change signals, and the rule that turns provider, address and model into
 * an endpoint. Each test works on the store that init() has just opened, wraps a LocalLLMSettings
 * around it, and reads the outcome back from that object, from the raw keys or from a second store
 * on the same file. The endpoint rule is table-driven, so a new case is a new row.
 */
#include "assistant/LocalLLMSettings.h"
#include "core/SettingsStore.h"
#include "localization/L10n.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Provider = LocalLLMSettings::Provider;

class TestLocalLLMSettings : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so a store's file can be opened again by its path while
    // the tests run.
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;

private Q_SLOTS:
    void init();
    void firstStart();
    void unknownProviderReadsAsOnDevice();
    void roundTrip();
    void assigningTheSameValueWritesWithoutSignal();
    void endpointRule_data();
    void endpointRule();
    void titlesAndPresets();
};

void TestLocalLLMSettings::init()
{
    // The file is named after the test function alone, so tests do not see each other's keys. The
    // rows of endpointRule() do share one file and may find what the row before left, which is why
    // that test sets all three values every time.
    m_store = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("%1.json").arg(QTest::currentTestFunction())));
}

void TestLocalLLMSettings::firstStart()
{
    const LocalLLMSettings settings(*m_store);
    QCOMPARE(settings.provider(), Provider::appleIntelligence);
    QCOMPARE(settings.baseURLText(), QStringLiteral("http://localhost:1234/v1"));
    QCOMPARE(settings.model(), QString());
    QVERIFY(!settings.endpoint());
    QVERIFY(!settings.isOffDevice());
    // Reading a default must not store it: after all the getters above, the store still has no
    // key.
    QVERIFY(m_store->storedKeys().isEmpty());
}

void TestLocalLLMSettings::unknownProviderReadsAsOnDevice()
{
    // The raw value must match exactly, case included: an unknown name and "Ollama" both fall back
    // to the on-device provider, and only "ollama" selects that server.
    m_store->setString(QStringLiteral("mac.ai.provider"), QStringLiteral("openAI"));
    QCOMPARE(LocalLLMSettings(*m_store).provider(), Provider::appleIntelligence);
    m_store->setString(QStringLiteral("mac.ai.provider"), QStringLiteral("Ollama"));
    QCOMPARE(LocalLLMSettings(*m_store).provider(), Provider::appleIntelligence);
    m_store->setString(QStringLiteral("mac.ai.provider"), QStringLiteral("ollama"));
    QCOMPARE(LocalLLMSettings(*m_store).provider(), Provider::ollama);
}

void TestLocalLLMSettings::roundTrip()
{
    {
        LocalLLMSettings settings(*m_store);
        settings.setProvider(Provider::custom);
        settings.setBaseURLText(QStringLiteral("http://127.0.0.1:8080/v1"));
        settings.setModel(QStringLiteral("mistral"));
    }
    QCOMPARE(m_store->string(QStringLiteral("mac.ai.provider")), std::optional<QString>(QStringLiteral("custom")));
    // A second store on the same path, opened while m_store is still alive: the setters' values
    // must have reached the file by now, not only when the first store is destroyed.
    SettingsStore reread(m_store->filePath());
    const LocalLLMSettings settings(reread);
    QCOMPARE(settings.provider(), Provider::custom);
    QCOMPARE(settings.baseURLText(), QStringLiteral("http://127.0.0.1:8080/v1"));
    QCOMPARE(settings.model(), QStringLiteral("mistral"));
    QCOMPARE(settings.endpoint(),
             std::optional(LocalLLMClient::Endpoint{QUrl(QStringLiteral("http://127.0.0.1:8080/v1")), QStringLiteral("mistral")}));
}

void TestLocalLLMSettings::assigningTheSameValueWritesWithoutSignal()
{
    LocalLLMSettings settings(*m_store);
    QSignalSpy provider(&settings, &LocalLLMSettings::providerChanged);
    QSignalSpy model(&settings, &LocalLLMSettings::modelChanged);
    QSignalSpy base(&settings, &LocalLLMSettings::baseURLTextChanged);
    settings.setProvider(Provider::appleIntelligence);
    settings.setModel(QString());
    // Handing the default text back turns an implied default into a stored one, so the key exists
    // afterwards though the visible value did not change.
    settings.setBaseURLText(settings.baseURLText());
    // Sizes cannot be negative, so a sum of zero means that none of the three signals fired.
    QCOMPARE(provider.size() + model.size() + base.size(), 0);
    QCOMPARE(m_store->string(QStringLiteral("mac.ai.provider")), std::optional<QString>(QStringLiteral("appleIntelligence")));
    QCOMPARE(m_store->string(QStringLiteral("mac.ai.model")), std::optional<QString>(QString()));
    QCOMPARE(m_store->string(QStringLiteral("mac.ai.baseURL")), std::optional<QString>(QStringLiteral("http://localhost:1234/v1")));
    settings.setProvider(Provider::lmStudio);
    settings.setModel(QStringLiteral("qwen"));
    QCOMPARE(provider.size(), 1);
    QCOMPARE(model.size(), 1);
}

void TestLocalLLMSettings::endpointRule_data()
{
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("endpoint");  // empty: none
    QTest::addColumn<bool>("offDevice");
    QTest::newRow("on device") << Provider::appleIntelligence << "http://localhost:1234/v1" << "m" << "" << false;
    // The preset providers take their own address, whatever text is stored; only the custom
    // provider reads it.
    QTest::newRow("ollama ignores the text") << Provider::ollama << "http://192.168.1.5/v1" << "m"
                                             << "http://localhost:11434/v1" << false;
    QTest::newRow("lm studio") << Provider::lmStudio << "" << "m" << "http://localhost:1234/v1" << false;
    QTest::newRow("no model") << Provider::ollama << "" << "" << "" << false;
    // The model name is not trimmed: two spaces are a name, and the endpoint must carry them
    // unchanged. Only the empty string means no model.
    QTest::newRow("blank model counts") << Provider::custom << "http://localhost:8080/v1" << "  " << "http://localhost:8080/v1" << false;
    QTest::newRow("custom empty base") << Provider::custom << "" << "m" << "" << false;
    // The space in the host makes the address invalid, which gives no endpoint, just as an empty
    // text does.
    QTest::newRow("custom not an address") << Provider::custom << "http://exa mple/v1" << "m" << "" << false;
    QTest::newRow("custom on the network") << Provider::custom << "http://192.168.1.5:1234/v1" << "m"
                                           << "http://192.168.1.5:1234/v1" << true;
    QTest::newRow("custom .local") << Provider::custom << "http://studio.local:1234/v1" << "m"
                                   << "http://studio.local:1234/v1" << true;
    QTest::newRow("custom loopback") << Provider::custom << "http://127.0.0.1:1234/v1" << "m"
                                     << "http://127.0.0.1:1234/v1" << false;
    // Without an endpoint nothing can be sent, so a remote address alone does not count as off the
    // device.
    QTest::newRow("custom off device, no model") << Provider::custom << "https://models.example.com/v1" << "" << "" << false;
}

void TestLocalLLMSettings::endpointRule()
{
    QFETCH(Provider, provider);
    QFETCH(QString, base);
    QFETCH(QString, model);
    QFETCH(QString, endpoint);
    QFETCH(bool, offDevice);
    LocalLLMSettings settings(*m_store);
    settings.setProvider(provider);
    settings.setBaseURLText(base);
    settings.setModel(model);
    const std::optional<LocalLLMClient::Endpoint> actual = settings.endpoint();
    // Comes first, so that a missing or unexpected endpoint fails here and the fields are read
    // only when there is one.
    QCOMPARE(actual.has_value(), !endpoint.isEmpty());
    if (actual) {
        QCOMPARE(actual->baseURL, QUrl(endpoint));
        QCOMPARE(actual->model, model);
    }
    QCOMPARE(settings.isOffDevice(), offDevice);
}

void TestLocalLLMSettings::titlesAndPresets()
{
    QCOMPARE(LocalLLMSettings::allProviders(),
             (QList<Provider>{Provider::appleIntelligence, Provider::ollama, Provider::lmStudio, Provider::custom}));
    QCOMPARE(LocalLLMSettings::title(Provider::appleIntelligence), QStringLiteral("On this computer"));
    QCOMPARE(LocalLLMSettings::title(Provider::ollama), QStringLiteral("Ollama"));
    QCOMPARE(LocalLLMSettings::title(Provider::lmStudio), QStringLiteral("LM Studio"));
    QCOMPARE(LocalLLMSettings::title(Provider::custom), L10n::mac_ai_provider_custom());
    QCOMPARE(LocalLLMSettings::defaultBaseURL(Provider::ollama), std::optional(QUrl(QStringLiteral("http://localhost:11434/v1"))));
    // The custom provider has no preset address, so callers must handle an empty result.
    QVERIFY(!LocalLLMSettings::defaultBaseURL(Provider::custom));
    QCOMPARE(LocalLLMSettings::rawValue(Provider::lmStudio), QStringLiteral("lmStudio"));
}

// Runs on QCoreApplication, so no display is needed. The moc output is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLocalLLMSettings)
#include "tst_LocalLLMSettings.moc"
