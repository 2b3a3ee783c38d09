#pragma once

#include "core/Decimal.h"
#include "core/Enum.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>

// Raw values "noSpendDays", "categoryReduction", "savingsRate", "spendingCap".
enum class ChallengeType { noSpendDays, categoryReduction, savingsRate, spendingCap };

QString rawValue(ChallengeType type);
template<> std::optional<ChallengeType> fromRawValue<ChallengeType>(QStringView raw);
template<> const QList<ChallengeType> &allCases<ChallengeType>();
size_t qHash(ChallengeType type, size_t seed = 0) noexcept;

// One challenge of a month, its texts already localised. Two kinds are reached by
// getting up to a target (days without spending, a savings rate); two by staying at or
// under one (a category's spending, the month's spending). An "at most" challenge is
// failed as soon as its value passes the target, completed only once the month is over
// within it, and until then ranks by the share of the month it has held out.
struct MonthlyChallenge
{
    QUuid id;
    ChallengeType type = ChallengeType::noSpendDays;
    QString title;
    QString description;
    QString iconName;
    Decimal targetValue;
    Decimal currentValue;
    QString unit;  // "days", "€" or "%", not localised
    std::optional<TransactionCategory> category;  // a category reduction's
    QDateTime currentMonth;  // first instant of the month
    QDateTime monthEnd;      // first instant of the month after
    QDateTime asOf;          // the instant the current value was measured at

    // Whether the target is a ceiling (category reduction, spending cap).
    bool isAtMost() const;
    // Reaching types: current / target clamped to 0…1 (0 for a target not above zero).
    // Ceilings: 0 once failed, else the share of the month gone by at `asOf`.
    double progress() const;
    // Reaching types: current ≥ target. Ceilings: the month is over (Clock::now()) and
    // current ≤ target.
    bool isCompleted() const;
    // Ceilings only: current above the target.
    bool isFailed() const;
    QString progressText() const;

    bool operator==(const MonthlyChallenge &) const = default;
};

struct MonthlyChallengeResult
{
    QList<MonthlyChallenge> challenges;  // at most two, furthest along first
    bool hasEnoughData = false;
};

struct SpendingBaseline
{
    QHash<TransactionCategory, Decimal> categoryAverages;  // over the months with spending in the category
    Decimal averageMonthlySpending;
    bool hasHistory = false;  // two or more of the three months before had spending
};

// Personal challenges for the reference month from the three months before it: days
// without spending (3, 5 or 8), 15 % less in the category with the largest average, a
// savings rate 5 points up (10…30), 5 % under the average month's spending. The two
// furthest along are kept, ties in that order. Needs 30 transactions. Pure; any thread;
// days and months in the process's zone.
class MonthlyChallengeService
{
public:
    static constexpr int minimumTransactionCount = 30;
    static const QList<TransactionCategory> &nonReducibleCategories();
    static Decimal minimumCategoryAverage() { return Decimal(50); }

    static MonthlyChallengeResult challenges(const QList<Transaction> &transactions, const QDateTime &referenceDate);
    static MonthlyChallengeResult challenges(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                             const QTimeZone &calendar);

    static SpendingBaseline spendingBaseline(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                             const QTimeZone &calendar);
    // The days from `from`'s day up to, not including, `until`'s day without a spending
    // transaction of the list. Calendar days, so a day with a clock change counts once.
    static int noSpendDayCount(const QList<Transaction> &transactions, const QDateTime &until, const QDateTime &from,
                               const QTimeZone &calendar);
    // Whether `months` whole calendar months lie between the earliest transaction and
    // the reference date.
    static bool spansMonths(const QList<Transaction> &transactions, int months, const QDateTime &referenceDate,
                            const QTimeZone &calendar);

    MonthlyChallengeService() = delete;
};
