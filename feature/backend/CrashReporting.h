#pragma once

#include <QHash>
#include <QString>

// Crash reporting behind the user's consent ("crashReporting.enabled"; absent means
// off: nothing is sent without consent). GUI thread.
class CrashReporting
{
public:
    static constexpr const char *enabledKey = "crashReporting.enabled";

    virtual ~CrashReporting() = default;
    virtual bool isEnabled() const = 0;
    // Writes the setting when it changes and starts or stops reporting.
    virtual void setEnabled(bool enabled) = 0;
    // Reacts to later changes of the setting.
    virtual void observeConsentChanges() = 0;
    // Starts reporting when the user agreed.
    virtual void start() = 0;
    virtual void capture(const QString &error, const QHash<QString, QString> &tags) = 0;
};
