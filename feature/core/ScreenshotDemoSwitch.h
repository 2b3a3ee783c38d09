#pragma once

#include <QLatin1StringView>
#include <QStringList>

// The launch argument that starts the self-contained screenshot demonstration (an
// in-memory ledger seeded with demo data, no keychain, no backend): one whole argument
// "-ScreenshotDemo". Every layer that behaves otherwise under it reads it here. Pure.
inline constexpr QLatin1StringView screenshotDemoArgument{"-ScreenshotDemo"};

// Whether one of the arguments is exactly the switch.
inline bool hasScreenshotDemoArgument(const QStringList &arguments)
{
    return arguments.contains(screenshotDemoArgument);
}
