#pragma once

#include "shell/MacSection.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

// What the launch arguments ask of a new window: "-ScreenshotSection <raw value>" and
// "-ScreenshotMonthsBack <n>" (only the first occurrence of each counts).
class RootLaunchOptions
{
public:
    static constexpr const char *sectionArgument = "-ScreenshotSection";
    static constexpr const char *monthsBackArgument = "-ScreenshotMonthsBack";

    // The section named, else the journal.
    static MacSection section(const QStringList &arguments);
    // `now` moved back n months, else `now`.
    static QDateTime startMonth(const QStringList &arguments, const QDateTime &now);

    RootLaunchOptions() = delete;
};
