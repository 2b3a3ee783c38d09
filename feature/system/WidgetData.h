#pragma once

#include "core/Decimal.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One spending category of the widget's month: its localised name, its symbol and what
// went out (positive).
struct CategoryAmount
{
    QString name;
    QString iconName;
    Decimal amount;
    bool operator==(const CategoryAmount &) const = default;
};

// The month summary the desktop widget reads without opening the ledger. Stored as one
// compact JSON document: the field names as keys, decimals as JSON numbers with the
// decimal's own digits, lastUpdated as seconds since 2001-01-01 00:00 UTC. Any thread.
struct WidgetData
{
    Decimal currentMonthIncome;    // 0 or positive
    Decimal currentMonthExpenses;  // 0 or negative
    int daysRemaining = 0;
    QString monthName;
    QList<CategoryAmount> topCategories;  // at most four, largest first
    QDateTime lastUpdated;

    bool operator==(const WidgetData &) const = default;

    // Income less what went out, never below 0.
    Decimal remainingAmount() const;
    // remainingAmount() spread over the days left (not rounded); 0 with no day left.
    Decimal dailyAllowance() const;
    // "€ 1.234,50" (nl_BE, two decimals).
    static QString formatCurrency(const Decimal &amount);
    static const WidgetData &empty();
    // The sample the widget shows while it has no data.
    static const WidgetData &placeholder();

    QByteArray toJson() const;
    // None when a key is missing or holds a value of another kind.
    static std::optional<WidgetData> fromJson(const QByteArray &json);
};
