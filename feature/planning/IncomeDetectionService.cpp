/*
 * Estimates a monthly income from past transactions or from recurring series, and lets a stored
 * custom amount take precedence. Both detectIncome forms publish through setDetectedMonthlyIncome,
 * so the latest call decides the detected amount, which is held in memory only. The averaging
 * itself is in monthlyIncome. ledgerMonthlyIncome applies that average to one owner's rows of a
 * shared newest-first list and keeps the answers, without touching the detected amount.
 */
#include "planning/IncomeDetectionService.h"

#include "core/SettingsStore.h"
#include "core/StoredField.h"
#include "model/KeptForList.h"
#include "planning/MonthWindow.h"
#include "stores/NewestFirst.h"
#include "stores/TransactionStore.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

IncomeDetectionService::IncomeDetectionService(SettingsStore &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    // A non-finite stored value (a hand-edited or restored file) would poison every
    // emergency-fund figure.
    const double stored = m_defaults.doubleValue(QString::fromLatin1(customMonthlyIncomeKey));
    // Zero or less reads as no custom income, leaving the detected amount in force.
    if (std::isfinite(stored) && stored > 0)
        m_customMonthlyIncome = Decimal::fromDouble(stored);
}

void IncomeDetectionService::assertThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "IncomeDetectionService", "used off the GUI thread");
}

std::optional<Decimal> IncomeDetectionService::customMonthlyIncome() const
{
    assertThread();
    return m_customMonthlyIncome;
}

bool IncomeDetectionService::setCustomMonthlyIncome(const std::optional<Decimal> &value)
{
    assertThread();
    const QString key = QString::fromLatin1(customMonthlyIncomeKey);
    return assignStored(
        m_customMonthlyIncome, value,
        [&] { return value ? m_defaults.setDouble(key, value->toDouble()) : m_defaults.remove(key); },
        [this] { Q_EMIT customMonthlyIncomeChanged(); });
}

Decimal IncomeDetectionService::detectedMonthlyIncome() const
{
    assertThread();
    return m_detectedMonthlyIncome;
}

void IncomeDetectionService::setDetectedMonthlyIncome(const Decimal &value)
{
    assertThread();
    // An equal estimate stops here, so repeated detection does not wake listeners. The field is
    // set before the signal, letting slots read the new amount.
    if (m_detectedMonthlyIncome == value)
        return;
    m_detectedMonthlyIncome = value;
    Q_EMIT detectedMonthlyIncomeChanged();
}

Decimal IncomeDetectionService::effectiveMonthlyIncome() const
{
    assertThread();
    // The presence of a custom amount decides, not its size.
    return m_customMonthlyIncome ? *m_customMonthlyIncome : m_detectedMonthlyIncome;
}

Decimal IncomeDetectionService::detectIncome(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                             const QTimeZone &calendar)
{
    assertThread();
    const Decimal estimate = monthlyIncome(transactions, referenceDate, calendar);
    setDetectedMonthlyIncome(estimate);
    return estimate;
}

QDateTime IncomeDetectionService::windowStart(const QDateTime &referenceDate, const QTimeZone &calendar)
{
    const std::optional<MonthWindow> firstMonth = MonthWindow::monthsBefore(referenceDate, windowMonths, calendar);
    // Both months must be formable, the same condition monthlyIncome sets. Otherwise the invalid
    // date tells windowIncomeRows to apply no date limit.
    return firstMonth && MonthWindow::containing(referenceDate, calendar) ? firstMonth->start() : QDateTime();
}

namespace {

// The income rows of a newest-first list dated from `start` on (every one for an invalid
// start), in its order; kept by the start, for every owner of the list's rows.
QList<Transaction> windowIncomeRows(const QList<Transaction> &newestFirst, const QDateTime &start)
{
    static KeptForList<QList<Transaction>, QDateTime> kept(2);
    return *kept.get(newestFirst, start, [&] {
        // This count is used as a prefix length, which works only because the list is newest
        // first: rows dated from the start on come before all older ones.
        const qsizetype dated = start.isValid() ? rowsDatedFrom(newestFirst, start) : newestFirst.size();
        auto income = std::make_shared<QList<Transaction>>();
        for (qsizetype i = 0; i < dated; ++i) {
            if (newestFirst.at(i).countsAsIncome())
                income->append(newestFirst.at(i));
        }
        return income;
    });
}

// Key for a kept amount: everything besides the list that the calculation depends on. A new input
// to the calculation must be added here too, or an amount kept for other inputs would be returned.
// The exact reference day is left out because only its month matters.
struct OwnersIncome
{
    QDateTime start;
    std::optional<QDate> month;
    QTimeZone calendar;
    IncomeDetectionService::LedgerOwner owner;

    bool operator==(const OwnersIncome &) const = default;
};

}  // namespace

Decimal IncomeDetectionService::ledgerMonthlyIncome(const QList<Transaction> &newestFirst, const LedgerOwner &owner,
                                                    const QDateTime &referenceDate, const QTimeZone &calendar)
{
    static KeptForList<Decimal, OwnersIncome> kept(8);
    const QDateTime start = windowStart(referenceDate, calendar);
    const std::optional<MonthWindow> month = MonthWindow::containing(referenceDate, calendar);
    const OwnersIncome key{start, month ? std::optional<QDate>(month->firstDay()) : std::nullopt, calendar, owner};
    return *kept.get(newestFirst, key, [&] {
        // The date and income filter runs first and its rows are shared between owners; only the
        // choice by account and currency is repeated for each owner.
        const TransactionStore::CountedRows counted = TransactionStore::countedRows(
            windowIncomeRows(newestFirst, start), owner.accountIds, owner.takesRowsWithoutAccount, owner.currency);
        return std::make_shared<const Decimal>(monthlyIncome(counted.rows, referenceDate, calendar));
    });
}

// Averages income from the window before the reference month. Only when that window has none does
// it use income from the reference month onward. Returns 0 when neither has any or a month cannot
// be formed.
Decimal IncomeDetectionService::monthlyIncome(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                              const QTimeZone &calendar)
{
    const std::optional<MonthWindow> referenceMonth = MonthWindow::containing(referenceDate, calendar);
    const std::optional<MonthWindow> firstMonth = MonthWindow::monthsBefore(referenceDate, windowMonths, calendar);
    if (!referenceMonth || !firstMonth)
        return Decimal(0);
    const qint64 windowStart = firstMonth->start().toMSecsSinceEpoch();
    const qint64 windowEnd = referenceMonth->start().toMSecsSinceEpoch();

    // Both passes at once: the bounded window, and from its start with no end.
    struct Pass
    {
        Decimal total;
        qint64 earliest = std::numeric_limits<qint64>::max();
        QDateTime first;
        bool found = false;
    };
    Pass bounded;
    Pass open;
    for (const Transaction &t : transactions) {
        if (!t.countsAsIncome() || !t.date().isValid())
            continue;
        const qint64 ms = t.date().toMSecsSinceEpoch();
        if (ms < windowStart)
            continue;
        // The window's end is exclusive: income at the very first instant of the reference month
        // goes to `open`, so that month does not enter the normal average.
        Pass &pass = ms < windowEnd ? bounded : open;
        pass.total += t.amount();
        pass.found = true;
        // Tracking the minimum makes the result independent of the order of the rows.
        if (ms < pass.earliest) {
            pass.earliest = ms;
            pass.first = t.date();
        }
    }
    // The second pass also sees the first pass's income, but runs only when there was none.
    const Pass &used = bounded.found ? bounded : open;
    if (!used.found)
        return Decimal(0);

    // Stays 1 if the month of the first income cannot be formed.
    qint64 divisor = 1;
    if (const std::optional<MonthWindow> month = MonthWindow::containing(used.first, calendar)) {
        const QDate from = month->firstDay();
        const QDate to = referenceMonth->firstDay();
        // Counts months from the first income, not from the window's start, so a recent first
        // income is not diluted; empty months after it still count. November 2023 to February 2024
        // is 24290 - 24287 = 3, and 6000 earned in that time averages 2000 if the window is that
        // long.
        const qint64 months = (qint64(to.year()) * 12 + to.month()) - (qint64(from.year()) * 12 + from.month());
        // Income in or after the reference month gives 0 or a negative count; the lower bound
        // makes that 1, so the fallback total is returned undivided.
        divisor = std::clamp<qint64>(months, 1, windowMonths);
    }
    return used.total / Decimal(divisor);
}

Decimal IncomeDetectionService::detectIncome(const QList<RecurringTransaction> &recurring)
{
    assertThread();
    // The week and fortnight factors are the doubles 52/12 and 26/12 (not rounded texts).
    static const Decimal weekly = Decimal::fromDouble(52.0 / 12.0).value();
    static const Decimal biWeekly = Decimal::fromDouble(26.0 / 12.0).value();
    Decimal total;
    for (const RecurringTransaction &series : recurring) {
        // Inactive series and those averaging 0 or less add nothing.
        if (!series.isActive() || !(series.averageAmount() > Decimal(0)))
            continue;
        const Decimal &amount = series.averageAmount();
        // Brings each rhythm to one month: 300 weekly or 600 every two weeks come to about 1300,
        // 900 a quarter to 300, 12000 a year to 1000. There is no default branch, so a frequency
        // without a case would add nothing.
        switch (series.frequency()) {
        case RecurrenceFrequency::weekly: total += amount * weekly; break;
        case RecurrenceFrequency::biWeekly: total += amount * biWeekly; break;
        case RecurrenceFrequency::monthly: total += amount; break;
        case RecurrenceFrequency::quarterly: total += amount / Decimal(3); break;
        case RecurrenceFrequency::yearly: total += amount / Decimal(12); break;
        }
    }
    // Replaces any estimate made from transactions.
    setDetectedMonthlyIncome(total);
    return total;
}
