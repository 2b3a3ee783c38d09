/*
 * Holds the chosen provider, the address text and the model name, read from the settings store
 * once at construction. Each setter gives assignStored the field, the new value, the write to the
 * store and the change signal. endpoint() combines the three into an address and model to send to,
 * or none, and isOffDevice() judges that result.
 */
#include "assistant/LocalLLMSettings.h"

#include "core/SettingsStore.h"
#include "core/StoredField.h"
#include "core/RawValueIndex.h"
#include "localization/L10n.h"

namespace {

// Declaration order of LocalLLMSettings::Provider.
constexpr QStringView kProviderRows[] = {u"appleIntelligence", u"ollama", u"lmStudio", u"custom"};

const RawValueIndex<LocalLLMSettings::Provider> &providerRawValues()
{
    // Pairs providers with texts by position, so a new provider needs its row at the matching
    // place. A changed text would no longer match values already stored.
    static const RawValueIndex<LocalLLMSettings::Provider> index(kProviderRows);
    return index;
}

} // namespace

// A missing provider reads as appleIntelligence and a missing address as the LM Studio default;
// neither is written back.
LocalLLMSettings::LocalLLMSettings(SettingsStore &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_provider(providerFromRawValue(settings.string(QString::fromLatin1(providerKey)).value_or(QString())))
    , m_baseURLText(settings.string(QString::fromLatin1(baseURLKey))
                        .value_or(LocalLLMClient::Endpoint::lmStudioDefault().toString()))
    , m_model(settings.string(QString::fromLatin1(modelKey)).value_or(QString()))
{
}

LocalLLMSettings::LocalLLMSettings(QObject *parent)
    : LocalLLMSettings(SettingsStore::standard(), parent)
{
}

void LocalLLMSettings::setProvider(Provider provider)
{
    assignStored(m_provider, provider, [&] { return m_settings.setString(QString::fromLatin1(providerKey), rawValue(provider)); },
                 [this] { Q_EMIT providerChanged(); });
}

// Keeps the text as given, even when it is no valid address; endpoint() does the judging.
void LocalLLMSettings::setBaseURLText(const QString &text)
{
    assignStored(m_baseURLText, text, [&] { return m_settings.setString(QString::fromLatin1(baseURLKey), text); },
                 [this] { Q_EMIT baseURLTextChanged(); });
}

void LocalLLMSettings::setModel(const QString &model)
{
    assignStored(m_model, model, [&] { return m_settings.setString(QString::fromLatin1(modelKey), model); },
                 [this] { Q_EMIT modelChanged(); });
}

std::optional<LocalLLMClient::Endpoint> LocalLLMSettings::endpoint() const
{
    if (m_provider == Provider::appleIntelligence)
        return std::nullopt;
    // A preset wins over the address text, which stays stored for when custom is chosen again.
    const std::optional<QUrl> preset = defaultBaseURL(m_provider);
    // StrictMode refuses malformed text where the default mode would try to correct it.
    const QUrl url = preset ? *preset : QUrl(m_baseURLText, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    if (m_model.isEmpty())
        return std::nullopt;
    return LocalLLMClient::Endpoint{url, m_model};
}

bool LocalLLMSettings::isOffDevice() const
{
    const std::optional<LocalLLMClient::Endpoint> current = endpoint();
    return current && !current->isLocal();
}

QString LocalLLMSettings::rawValue(Provider provider)
{
    return providerRawValues().text(provider);
}

LocalLLMSettings::Provider LocalLLMSettings::providerFromRawValue(const QString &raw)
{
    // An unknown text falls back to the provider for which endpoint() gives none.
    return providerRawValues().find(raw).value_or(Provider::appleIntelligence);
}

QString LocalLLMSettings::title(Provider provider)
{
    switch (provider) {
    case Provider::appleIntelligence: return L10n::mac_ai_provider_apple();
    case Provider::ollama: return QStringLiteral("Ollama");
    case Provider::lmStudio: return QStringLiteral("LM Studio");
    case Provider::custom: return L10n::mac_ai_provider_custom();
    }
    return {};
}

// None has two meanings: appleIntelligence has no address, custom takes the user's text.
// endpoint() therefore rules out the former before asking.
std::optional<QUrl> LocalLLMSettings::defaultBaseURL(Provider provider)
{
    switch (provider) {
    case Provider::ollama: return LocalLLMClient::Endpoint::ollamaDefault();
    case Provider::lmStudio: return LocalLLMClient::Endpoint::lmStudioDefault();
    case Provider::appleIntelligence:
    case Provider::custom: return std::nullopt;
    }
    return std::nullopt;
}

const QList<LocalLLMSettings::Provider> &LocalLLMSettings::allProviders()
{
    return providerRawValues().cases();
}
