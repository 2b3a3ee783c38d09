#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The figures of a spending fact sheet read back from its lines, as a model reads them:
// each line is matched against the texts of its key in the language shown now (the
// language the sheet was written in), money in the program's one euro form. Lines it
// does not know are passed over. A plain value; read() is pure and may run on any
// thread.
struct FactSheetReading
{
    struct Amount
    {
        QString name;
        Decimal total;
        qint64 count = 0;  // 0 where the sheet gives none (an earlier month's categories)
    };
    struct Expense
    {
        QString date;  // the sheet's short date
        QString merchant;
        Decimal amount;
        QString category;
    };
    struct Recurring
    {
        QString name;
        Decimal amount;
        QString frequency;
        QString next;  // the sheet's short date
    };
    struct EarlierMonth
    {
        QString label;
        QDate month;  // its first day; invalid when the label is not read
        Decimal income;
        Decimal spending;
        QList<Amount> topCategories;
    };

    QString monthLabel;
    QDate month;  // first day of the month in view
    Decimal income;
    Decimal spending;
    QList<Amount> categories;  // categorised spending, largest first (at most 25)
    Decimal uncategorised;
    QList<Expense> largest;
    QList<Amount> merchants;
    QList<Recurring> recurring;
    QList<EarlierMonth> earlier;  // most recent first, months with transactions only

    // None when no line names the month in view.
    static std::optional<FactSheetReading> read(const QStringList &lines);
    // The first day of the month a month label names: as the sheet writes labels
    // (SpendingFactSheet::monthLabel), or as `labelOf` does.
    static QDate monthOfLabel(const QString &label, const std::function<QString(const QDateTime &)> &labelOf = {});
    // "€ -1.234,50" back to its amount.
    static std::optional<Decimal> money(QStringView text);
};
