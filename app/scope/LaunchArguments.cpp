/*
 * Looks for a flag's value in a launch argument list and answers whether the screenshot
 * demonstration was asked for.
 */
#include "scope/LaunchArguments.h"

#include "core/ScreenshotDemoSwitch.h"

std::optional<QString> LaunchArguments::valueAfter(const QStringList &arguments, const QString &flag)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // The next argument is returned unexamined, even if it looks like another flag.
        if (arguments.at(i) == flag)
            return i + 1 < arguments.size() ? std::optional<QString>(arguments.at(i + 1)) : std::nullopt;
    }
    return std::nullopt;
}

bool LaunchArguments::isScreenshotDemo(const QStringList &arguments)
{
    return hasScreenshotDemoArgument(arguments);
}
