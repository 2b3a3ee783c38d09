/*
 * Passes error texts to a telemetry sender as JSON, but only while the stored consent and a
 * running flag both hold. start() creates a sender if none was given, raises the flag and then
 * works through the crash files left in a folder. Those files and capture() share send(), which
 * checks both conditions again for each report. A file counts as in flight from just before its
 * send until its callback, so repeated starts do not send it twice.
 */
#include "backend/CrashReporter.h"

#include "backend/BuildNumber.h"
#include "backend/TelemetrySender.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QJsonObject>
#include <QPointer>

CrashReporter::CrashReporter(SettingsStore &settings, TelemetrySender *sender, QObject *parent, QString crashReports)
    : QObject(parent), m_settings(settings), m_sender(sender), m_crashReports(std::move(crashReports))
{
}

bool CrashReporter::isEnabled() const
{
    return m_settings.boolValue(QLatin1String(enabledKey));
}

void CrashReporter::setEnabled(bool enabled)
{
    // An absent setting already reads as off, so switching off what was never on writes nothing
    // and calls no handler.
    if (enabled == isEnabled())
        return;
    m_settings.setBool(QLatin1String(enabledKey), enabled);
    if (onChange)
        onChange(enabled);
}

void CrashReporter::observeConsentChanges()
{
    // setEnabled() writes the setting before it calls this, so isEnabled() and start() already see
    // the new value.
    onChange = [this](bool enabled) {
        if (!enabled) {
            setUser(std::nullopt);
            m_running = false;
        } else if (isEnabled()) {
            start();
        }
    };
}

void CrashReporter::start()
{
    if (isEnabled()) {
        // Made once and kept, so consent given again later reuses the same sender and the
        // environment is not read a second time.
        if (!m_sender) {
            m_sender = new TelemetrySender(QUrl(qEnvironmentVariable("TILLWISE_CRASH_URL")),
                                           qEnvironmentVariable("TILLWISE_CRASH_KEY"), this);
        }
        m_running = true;
    }
    // Outside the consent check on purpose: without consent this call deletes the waiting files.
    takeCrashReports();
}

void CrashReporter::takeCrashReports()
{
    const bool sending = m_running && isEnabled() && m_sender && m_sender->isConfigured();
    for (const QString &path : CrashHandler::pendingReports(m_crashReports)) {
        if (!sending) {
            QFile::remove(path);
            continue;
        }
        if (m_reportsInFlight.contains(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QFile::remove(path);
            continue;
        }
        const QString report = QString::fromUtf8(file.read(maximumCrashReportBytes));
        // The signal is on the report's second line, so ^ and $ must match at line breaks:
        // "signal: 11 SIGSEGV" yields "SIGSEGV".
        static const QRegularExpression signalLine(u"^signal: \\d+ (\\w+)$"_qs, QRegularExpression::MultilineOption);
        const QString signal = signalLine.match(report).captured(1);
        // Must come before send(), which may call back at once; inserted afterwards, the path
        // would stay in the set and block later tries.
        m_reportsInFlight.insert(path);
        // Removed only once the endpoint took it: a report the endpoint never took is
        // sent again at a later start.
        send(report, {{u"phase"_qs, u"crash"_qs}, {u"signal"_qs, signal.isEmpty() ? u"unknown"_qs : signal}},
             [self = QPointer<CrashReporter>(this), path](bool taken) {
                 // The file goes even if the reporter is gone by now; only the set needs the
                 // living object.
                 if (taken)
                     QFile::remove(path);
                 if (self)
                     self->m_reportsInFlight.remove(path);
             });
    }
}

void CrashReporter::stop()
{
    setUser(std::nullopt);
    m_running = false;
}

void CrashReporter::setUser(const std::optional<QUuid> &id)
{
    m_user = id ? std::optional<QString>(id->toString(QUuid::WithoutBraces).toUpper()) : std::nullopt;
}

void CrashReporter::capture(const QString &error, const QHash<QString, QString> &tags)
{
    send(error, tags, {});
}

void CrashReporter::send(const QString &error, const QHash<QString, QString> &tags, std::function<void(bool)> taken)
{
    // Without consent nothing leaves the machine, not even a held-back report.
    if (!m_running || !isEnabled() || !m_sender) {
        // Answered here too, so that a waiting crash file leaves the in-flight set.
        if (taken)
            taken(false);
        return;
    }
    QJsonObject tagValues;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        tagValues.insert(it.key(), withoutHomeFolder(it.value()));
    QJsonObject report{{u"message"_qs, withoutHomeFolder(error)},
                       {u"tags"_qs, tagValues},
                       {u"platform"_qs, u"linux"_qs},
                       {u"timestamp"_qs, Clock::nowUtc().toString(Qt::ISODate)}};
    if (const std::optional<QString> release = releaseName())
        report.insert(u"release"_qs, *release);
    if (m_user)
        report.insert(u"user"_qs, QJsonObject{{u"id"_qs, *m_user}});
    m_sender->post(report, std::move(taken));
}

std::optional<QString> CrashReporter::releaseName(const QString &version, const QString &build)
{
    if (version.isEmpty() || build.isEmpty())
        return std::nullopt;
    return u"net.quenmoor.tillwise.linux@"_qs + version + u'+' + build;
}

std::optional<QString> CrashReporter::releaseName()
{
    return releaseName(QStringLiteral(TILLWISE_VERSION), QString::fromLatin1(BuildNumber::text()));
}

QString CrashReporter::withoutHomeFolder(const QString &text)
{
    const QString home = QDir::homePath();
    // With "/" as home, every slash in the text would turn into "~".
    if (home.isEmpty() || home == u"/")
        return text;
    QString out = text;
    return out.replace(home, u"~"_qs);
}
