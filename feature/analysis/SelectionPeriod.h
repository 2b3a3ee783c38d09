#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

// The period in view: a month, optionally narrowed to a start and/or end day. Gives the
// period's title and its spoken form. Texts come from ICU's patterns for the locale,
// cached per locale and thread, so any thread may call.
struct SelectionPeriod
{
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    QDateTime month;  // an instant inside the selected month

    bool hasCustomRange() const { return start || end; }

    // The month and year ("March 2025").
    QString monthTitle(const QLocale &locale, const QTimeZone &calendar) const;
    // Short dates: "… – end", "start – …", one day, the locale's interval ("Mar 3 – 10,
    // 2025"), or for a reversed range "start – end" so that the order stays visible.
    QString displayTitle(const QLocale &locale, const QTimeZone &calendar) const;
    // Long dates inside the localised "from … to …" texts.
    QString spokenDescription(const QLocale &locale, const QTimeZone &calendar) const;

    // With the language of the texts and the system zone.
    QString monthTitle() const;
    QString displayTitle() const;
    QString spokenDescription() const;

    bool operator==(const SelectionPeriod &) const = default;
};
