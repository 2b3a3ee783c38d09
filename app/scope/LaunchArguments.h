#pragma once

#include <QStringList>
#include <QString>

#include <optional>

// Reading the program's launch arguments ("-ScreenshotSection netWorth").
class LaunchArguments
{
public:
    // The argument after the first one equal to `flag`; none when no argument is the
    // flag or the flag is the last one.
    static std::optional<QString> valueAfter(const QStringList &arguments, const QString &flag);
    // The screenshot demonstration was asked for: one whole argument "-ScreenshotDemo".
    static bool isScreenshotDemo(const QStringList &arguments);

    LaunchArguments() = delete;
};
