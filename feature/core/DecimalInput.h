#pragma once

#include "core/Decimal.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <optional>

// The one parser of amounts typed by the user: euro sign, spaces and apostrophes
// between thousands, comma or point as decimal separator, a leading sign. No locale.
class DecimalInput
{
public:
    // The amount, or none when the text is no amount. Never goes through floating point.
    static std::optional<Decimal> parse(QStringView text);

    DecimalInput() = delete;
};

// The calendar day of the instant in the time zone, as "2026-12-13".
QString isoDateStamp(const QDateTime &date, const QTimeZone &timeZone);
