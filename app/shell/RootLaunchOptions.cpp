#include "shell/RootLaunchOptions.h"

#include "scope/LaunchArguments.h"

#include <limits>

MacSection RootLaunchOptions::section(const QStringList &arguments)
{
    const std::optional<QString> value = LaunchArguments::valueAfter(arguments, QString::fromLatin1(sectionArgument));
    if (!value)
        return MacSection::journal;
    return fromRawValue<MacSection>(*value).value_or(MacSection::journal);
}

std::optional<int> RootLaunchOptions::parseInteger(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

QDateTime RootLaunchOptions::startMonth(const QStringList &arguments, const QDateTime &now)
{
    const std::optional<QString> value = LaunchArguments::valueAfter(arguments, QString::fromLatin1(monthsBackArgument));
    if (!value)
        return now;
    const std::optional<int> back = parseInteger(*value);
    if (!back || *back == std::numeric_limits<int>::min())
        return now;
    const QDate moved = now.toLocalTime().date().addMonths(-*back);
    if (!moved.isValid())
        return now;
    const QDateTime result(moved, now.toLocalTime().time());
    return result.isValid() ? result : moved.startOfDay();
}
