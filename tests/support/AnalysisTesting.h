/*
 * Builds transactions from short literals so that a test can state a ledger in a few lines.
 * Everything ends in the make overload that takes a Line: the shorter overload parses its amount
 * and fills a Line, and repeated calls that overload once per date. Dates are laid out in the
 * system time zone.
 */
#pragma once

#include "DecimalTesting.h"

#include "core/CalendarDates.h"
#include "core/Decimal.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <QUuid>

#include <optional>

// Small ledgers for the analysis tests.
namespace analysistesting {

inline Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// The instant of a wall-clock time in the process's zone (the calendar the services use).
inline QDateTime at(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::systemTimeZone());
}

// The shorter make fills the first five fields by position, so their order must stay as it is.
// Fields after them keep their defaults there.
struct Line
{
    QDateTime date;
    Decimal amount;
    QString counterparty;
    std::optional<TransactionCategory> category = std::nullopt;
    std::optional<QUuid> accountId = std::nullopt;
    bool userCorrected = false;
    std::optional<QUuid> linkedGoalId = std::nullopt;
    QString description = QStringLiteral("Payment");
};

inline Transaction make(const Line &line)
{
    // Only a null string means no counterparty; an empty but non-null one is passed on as a value.
    const std::optional<QString> counterparty =
        line.counterparty.isNull() ? std::nullopt : std::optional<QString>(line.counterparty);
    // A fresh random id keeps two otherwise equal lines apart as transactions.
    return Transaction(QUuid::createUuid(), line.date, line.description, line.amount, QStringLiteral("EUR"),
                       counterparty, std::nullopt, line.category, std::nullopt, std::nullopt, line.userCorrected,
                       BankSource::unknown, line.date, line.linkedGoalId, line.accountId);
}

inline Transaction make(const QDateTime &date, const char *amount, const QString &counterparty,
                        std::optional<TransactionCategory> category = std::nullopt,
                        std::optional<QUuid> accountId = std::nullopt)
{
    return make(Line{date, dec(amount), counterparty, category, accountId});
}

// `count` payments of `amount` to `counterparty`, the first at `first`, then one every
// `step` units (calendar steps in the process's zone).
inline QList<Transaction> repeated(const QString &counterparty, const char *amount, const QDateTime &first, int count,
                                   std::optional<TransactionCategory> category = std::nullopt,
                                   CalendarDates::Component unit = CalendarDates::Component::month, int step = 1)
{
    QList<Transaction> list;
    for (int i = 0; i < count; ++i) {
        // Counts from the first date rather than the previous one, so an adjustment for a short
        // month cannot carry over into later dates. With step 2 the offsets are 0, 2, 4.
        const QDateTime date = *CalendarDates::adding(first, unit, i * step, QTimeZone::systemTimeZone());
        list.append(make(date, amount, counterparty, category));
    }
    return list;
}

} // namespace analysistesting
