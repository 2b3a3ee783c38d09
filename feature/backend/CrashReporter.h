#pragma once

#include "backend/CrashHandler.h"
#include "backend/CrashReporting.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

class SettingsStore;
class TelemetrySender;

// Crash and error reports over our own consent-gated sender: off until the user turns it
// on ("crashReporting.enabled" absent is off, kept so for privacy). Running from start()
// with consent until consent is withdrawn. A report carries the error text with the
// home folder replaced by "~", the tags and the release name; never ledger data.
// start() also deals with the reports that CrashHandler left from crashes: with consent
// each is sent as an error (the report's text, tags "phase" = "crash" and "signal") and
// removed once the endpoint took it (answered 2xx; else kept for a later start); without
// consent, or with no endpoint to send to, removed unsent. GUI
// thread; the settings must outlive it.
class CrashReporter final : public QObject, public CrashReporting
{
    Q_OBJECT

public:
    // `sender` none: the endpoint and key from the environment (TILLWISE_CRASH_URL,
    // TILLWISE_CRASH_KEY); without them nothing is ever sent.
    // `crashReports`: the folder CrashHandler writes to.
    explicit CrashReporter(SettingsStore &settings, TelemetrySender *sender = nullptr, QObject *parent = nullptr,
                           QString crashReports = CrashHandler::defaultFolder());

    bool isEnabled() const override;
    // Only a real change writes and tells the consent handler.
    void setEnabled(bool enabled) override;
    void observeConsentChanges() override;
    void start() override;
    void stop();
    void capture(const QString &error, const QHash<QString, QString> &tags) override;
    void setUser(const std::optional<QUuid> &id);

    bool isRunning() const { return m_running; }
    std::optional<QString> user() const { return m_user; }
    // Called after a real change of the consent; one handler at a time.
    std::function<void(bool)> onChange;

    // "net.quenmoor.tillwise.linux@<version>+<build>"; none when either is missing.
    static std::optional<QString> releaseName(const QString &version, const QString &build);
    static std::optional<QString> releaseName();
    // `text` with the user's home folder written as "~".
    static QString withoutHomeFolder(const QString &text);
    // Reports are read up to this size; the rest of a longer one is left out.
    static constexpr qint64 maximumCrashReportBytes = 64 * 1024;

private:
    // Sends (with consent and an endpoint) and removes the reports of earlier crashes.
    void takeCrashReports();
    // `taken` as TelemetrySender::post's; false at once when nothing may be sent.
    void send(const QString &error, const QHash<QString, QString> &tags, std::function<void(bool)> taken);

    SettingsStore &m_settings;
    TelemetrySender *m_sender;
    QString m_crashReports;
    bool m_running = false;
    std::optional<QString> m_user;
    QSet<QString> m_reportsInFlight;
};
