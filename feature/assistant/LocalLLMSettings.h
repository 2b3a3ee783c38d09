#pragma once

#include "assistant/LocalLLMClient.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class SettingsStore;

// Which language model answers in the Ask-AI section: the on-device model (none on
// this platform) or a model server, with the custom server's address and the chosen
// model, under "mac.ai.provider", "mac.ai.baseURL" and "mac.ai.model" of the standard
// settings. Every assignment writes at once, also an unchanged value; the signals fire
// only on a change. GUI thread.
class LocalLLMSettings : public QObject
{
    Q_OBJECT

public:
    enum class Provider { appleIntelligence, ollama, lmStudio, custom };

    static constexpr const char *providerKey = "mac.ai.provider";
    static constexpr const char *baseURLKey = "mac.ai.baseURL";
    static constexpr const char *modelKey = "mac.ai.model";

    // Reads the three keys now.
    explicit LocalLLMSettings(SettingsStore &settings, QObject *parent = nullptr);
    // Over SettingsStore::standard().
    explicit LocalLLMSettings(QObject *parent = nullptr);

    Provider provider() const { return m_provider; }
    const QString &baseURLText() const { return m_baseURLText; }
    const QString &model() const { return m_model; }
    void setProvider(Provider provider);
    void setBaseURLText(const QString &text);
    void setModel(const QString &model);

    // None for the on-device model, an address that does not parse and an empty model;
    // a model of blanks counts as chosen. The client refuses schemes other than http(s).
    std::optional<LocalLLMClient::Endpoint> endpoint() const;
    // An endpoint exists and is not on this machine.
    bool isOffDevice() const;

    static QString rawValue(Provider provider);
    // appleIntelligence for a text that names no provider.
    static Provider providerFromRawValue(const QString &raw);
    static QString title(Provider provider);
    // The preset address of ollama and lmStudio; none for the others.
    static std::optional<QUrl> defaultBaseURL(Provider provider);
    static const QList<Provider> &allProviders();

Q_SIGNALS:
    void providerChanged();
    void baseURLTextChanged();
    void modelChanged();

private:
    SettingsStore &m_settings;
    Provider m_provider;
    QString m_baseURLText;
    QString m_model;
};
