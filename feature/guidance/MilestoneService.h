#pragma once

#include "core/Decimal.h"
#include "model/SavingsGoal.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <utility>

enum class MilestoneType { totalSaved, goalProgress, goalCompleted, consistentSaving, monthlySavingsRecord };

size_t qHash(MilestoneType type, size_t seed = 0) noexcept;

// A moment worth celebrating, with its texts already localised. `stableKey` names the
// same milestone on every call ("totalSaved.2500", "monthlyRecord.2025-03"); `id` is new
// each time. Also the content of the notification that announces it.
struct Milestone
{
    QUuid id;
    MilestoneType type = MilestoneType::totalSaved;
    QString title;
    QString description;
    QString iconName;
    qint64 priority = 0;  // higher ranks first
    QString stableKey;

    bool operator==(const Milestone &) const = default;
};

struct MilestoneResult
{
    QList<Milestone> milestones;  // at most three, highest priority first
    bool hasEnoughData = false;
};

// Up to three milestones from the transactions and savings goals: a goal completed in
// the reference month (100), a record month (90), a total saved past 100 … 10000 (80), an
// open goal past 25/50/75 % (70), 3/6/12 months in a row with more in than out (60).
// Keys the caller has shown already are passed back in `excludedKeys` and left out before
// ranking. Pure; any thread; months in the process's zone. Keys are ASCII and Gregorian
// whatever the locale, so a shown milestone stays recognised when the locale changes.
class MilestoneService
{
public:
    using Candidates = QList<std::pair<Milestone, int>>;

    static const QList<Decimal> &totalSavedThresholds();
    static const QList<int> &goalProgressThresholds();
    static const QList<int> &consistencyThresholds();
    static constexpr int maxMilestones = 3;

    static MilestoneResult milestones(const QList<Transaction> &transactions, const QList<SavingsGoal> &goals,
                                      const QSet<QString> &excludedKeys, const QDateTime &referenceDate);
    static MilestoneResult milestones(const QList<Transaction> &transactions, const QList<SavingsGoal> &goals,
                                      const QSet<QString> &excludedKeys, const QDateTime &referenceDate,
                                      const QTimeZone &calendar);

    static Candidates goalCompletedMilestones(const QList<SavingsGoal> &goals, const QDateTime &referenceDate,
                                              const QTimeZone &calendar);
    static Candidates monthlySavingsRecordMilestones(const QList<Transaction> &transactions,
                                                     const QDateTime &referenceDate, const QTimeZone &calendar);
    static Candidates totalSavedMilestones(const QList<SavingsGoal> &goals);
    static Candidates goalProgressMilestones(const QList<SavingsGoal> &goals);
    static Candidates consistentSavingMilestones(const QList<Transaction> &transactions,
                                                 const QDateTime &referenceDate, const QTimeZone &calendar);

    // The goal's id as the key writes it: 36 characters, upper case, no braces.
    static QString goalKey(const SavingsGoal &goal);
    // A whole euro amount in the current locale without decimals ("€ 2.500" in nl_BE).
    static QString wholeEuros(const Decimal &amount);

    MilestoneService() = delete;
};
