/*
 * Turns a ledger and a set of savings goals into a short list of celebrations. The public call
 * first decides whether there is enough to judge, then gathers candidates from five independent
 * finders, drops the keys the caller passed in and hands the rest to the ranking. Each finder
 * pairs a milestone with its rank and stores the same number in the milestone's priority, so the
 * two must change together. Two finders work from monthly net amounts, the other three from the
 * goals. Nothing is remembered between calls: the caller's set of keys is the only memory.
 */
#include "guidance/MilestoneService.h"

#include "core/CalendarDates.h"
#include "guidance/GuidanceMath.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"

#include <QLocale>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <algorithm>

namespace {

// Two calls with the same arguments give different ids, so callers recognise a repeat by the key,
// which each finder has to build from stable parts and not from localised text.
Milestone milestone(MilestoneType type, QString title, QString description, const char *icon, int priority,
                    QString key)
{
    return Milestone{QUuid::createUuid(), type, std::move(title), std::move(description), QString::fromLatin1(icon),
                     priority, std::move(key)};
}

// Net of every transaction of each month with transactions.
QHash<int, Decimal> monthNets(const guidance::LedgerMonths &months)
{
    QHash<int, Decimal> nets;
    for (int key : months.monthKeys()) {
        // Amounts are summed with their sign, so 2000 in and 1500 out give 500. A month that
        // balances to zero still gets an entry, unlike a month without transactions.
        Decimal net;
        for (qsizetype index : months.indexes(key))
            net += months.all().at(index).amount();
        nets.insert(key, net);
    }
    return nets;
}

} // namespace

size_t qHash(MilestoneType type, size_t seed) noexcept
{
    // The cast selects the hash for integers; passing the enum itself would call this function
    // again without end.
    return qHash(int(type), seed);
}

// The text of each threshold becomes part of a stable key, so changing a value also makes a
// milestone with a new key.
const QList<Decimal> &MilestoneService::totalSavedThresholds()
{
    static const QList<Decimal> thresholds = {Decimal(100), Decimal(500), Decimal(1000),
                                              Decimal(2500), Decimal(5000), Decimal(10000)};
    return thresholds;
}

const QList<int> &MilestoneService::goalProgressThresholds()
{
    static const QList<int> thresholds = {25, 50, 75};
    return thresholds;
}

const QList<int> &MilestoneService::consistencyThresholds()
{
    static const QList<int> thresholds = {3, 6, 12};
    return thresholds;
}

MilestoneResult MilestoneService::milestones(const QList<Transaction> &transactions, const QList<SavingsGoal> &goals,
                                             const QSet<QString> &excludedKeys, const QDateTime &referenceDate)
{
    return milestones(transactions, goals, excludedKeys, referenceDate, CalendarDates::current());
}

MilestoneResult MilestoneService::milestones(const QList<Transaction> &transactions, const QList<SavingsGoal> &goals,
                                             const QSet<QString> &excludedKeys, const QDateTime &referenceDate,
                                             const QTimeZone &calendar)
{
    MilestoneResult result;
    // Only the number of distinct months matters here, so the scan stops at the second one.
    // Transactions whose date gives no valid day are passed over.
    QSet<int> months;
    for (const Transaction &t : transactions) {
        const QDate day = CalendarDates::localDate(t.date(), calendar);
        if (day.isValid())
            months.insert(guidance::monthKey(day));
        if (months.size() >= 2)
            break;
    }
    // One goal is enough by itself, even with no transactions; without goals, two different months
    // are needed. An empty list with hasEnoughData true therefore means that nothing new was
    // reached.
    if (goals.isEmpty() && months.size() < 2)
        return result;
    result.hasEnoughData = true;

    Candidates all = goalCompletedMilestones(goals, referenceDate, calendar);
    all += monthlySavingsRecordMilestones(transactions, referenceDate, calendar);
    all += totalSavedMilestones(goals);
    all += goalProgressMilestones(goals);
    all += consistentSavingMilestones(transactions, referenceDate, calendar);
    // Shown keys go before the cut to three, otherwise they would take up places. With total
    // savings of 2600 and "totalSaved.100" excluded, the 500, 1000 and 2500 milestones still
    // compete.
    all.removeIf([&](const std::pair<Milestone, int> &c) { return excludedKeys.contains(c.first.stableKey); });
    result.milestones = guidance::ranked(std::move(all), maxMilestones);
    return result;
}

MilestoneService::Candidates MilestoneService::goalCompletedMilestones(const QList<SavingsGoal> &goals,
                                                                       const QDateTime &referenceDate,
                                                                       const QTimeZone &calendar)
{
    Candidates result;
    for (const SavingsGoal &goal : goals) {
        // The completion time is optional and is tested before it is read. A goal completed in
        // another month yields nothing, so an old success does not return.
        if (!goal.isCompleted || !goal.completedAt
            || !CalendarDates::isSameMonth(*goal.completedAt, referenceDate, calendar))
            continue;
        result.append({milestone(MilestoneType::goalCompleted, L10n::milestone_goal_completed_title(),
                                 L10n::milestone_goal_completed_description(goal.name), "flag.checkered", 100,
                                 QStringLiteral("goalCompleted.") + goalKey(goal)),
                       100});
    }
    return result;
}

MilestoneService::Candidates MilestoneService::monthlySavingsRecordMilestones(const QList<Transaction> &transactions,
                                                                              const QDateTime &referenceDate,
                                                                              const QTimeZone &calendar)
{
    const guidance::LedgerMonths months(transactions, calendar);
    const QHash<int, Decimal> nets = monthNets(months);
    const QDate referenceDay = CalendarDates::localDate(referenceDate, calendar);
    const int current = guidance::monthKey(referenceDay);
    // Two months are needed for a comparison, and the reference month must have transactions of
    // its own.
    if (nets.size() < 2 || !nets.contains(current))
        return {};
    std::optional<Decimal> best;
    for (auto it = nets.cbegin(); it != nets.cend(); ++it) {
        // The reference month is left out of the best value, since it could never beat itself.
        if (it.key() != current && (!best || it.value() > *best))
            best = it.value();
    }
    const Decimal net = nets.value(current);
    // A record must be above zero and strictly above the best other month. With a best of 400, a
    // net of 400 gives nothing and 401 does; with a best of -200, a net of 50 is a record.
    if (net.signum() <= 0 || (best && net <= *best))
        return {};
    // QDate::toString with a pattern writes the Gregorian year and month in ASCII digits
    // whatever the locale: a Thai or Arabic locale must not change the key.
    const QString month = QDate(referenceDay.year(), referenceDay.month(), 1).toString(u"yyyy-MM");
    // The month in the key allows one record milestone per month, however often the net grows
    // within it.
    return {{milestone(MilestoneType::monthlySavingsRecord, L10n::milestone_monthly_savings_record_title(),
                       L10n::milestone_monthly_savings_record_description(), "chart.bar.fill", 90,
                       QStringLiteral("monthlyRecord.") + month),
             90}};
}

MilestoneService::Candidates MilestoneService::totalSavedMilestones(const QList<SavingsGoal> &goals)
{
    // Completed goals count too: the sum covers the current amount of every goal in the list.
    Decimal total;
    for (const SavingsGoal &goal : goals)
        total += goal.currentAmount;
    Candidates result;
    for (const Decimal &threshold : totalSavedThresholds()) {
        // Each threshold at or under the total gives its own candidate, all of rank 80. A total of
        // 2600 gives four: 100, 500, 1000 and 2500.
        if (total < threshold)
            continue;
        result.append({milestone(MilestoneType::totalSaved, L10n::milestone_total_saved_title(wholeEuros(threshold)),
                                 L10n::milestone_total_saved_description(), "trophy.fill", 80,
                                 QStringLiteral("totalSaved.") + threshold.toString()),
                       80});
    }
    return result;
}

MilestoneService::Candidates MilestoneService::goalProgressMilestones(const QList<SavingsGoal> &goals)
{
    Candidates result;
    for (const SavingsGoal &goal : goals) {
        // A target of zero would pass every comparison below, because 0 is not less than 0, so
        // such goals are skipped along with completed ones.
        if (goal.isCompleted || goal.targetAmount.signum() <= 0)
            continue;
        for (int threshold : goalProgressThresholds()) {
            // current / target × 100 ≥ threshold, without a percentage that may not fit
            // an integer for a goal saved far beyond its target.
            if (goal.currentAmount * Decimal(100) < goal.targetAmount * Decimal(threshold))
                continue;
            // A goal at 130 of 200 compares 13000 with 5000, 10000 and 15000, so it yields the 25
            // and 50 milestones but not 75.
            result.append({milestone(MilestoneType::goalProgress, L10n::milestone_goal_progress_title(threshold),
                                     L10n::milestone_goal_progress_description(goal.name, threshold), "medal.fill", 70,
                                     QStringLiteral("goalProgress.%1.%2").arg(goalKey(goal)).arg(threshold)),
                           70});
        }
    }
    return result;
}

MilestoneService::Candidates MilestoneService::consistentSavingMilestones(const QList<Transaction> &transactions,
                                                                          const QDateTime &referenceDate,
                                                                          const QTimeZone &calendar)
{
    const guidance::LedgerMonths months(transactions, calendar);
    const QHash<int, Decimal> nets = monthNets(months);
    int cursor = months.keyOf(referenceDate);
    int streak = 0;
    // Walks back from the reference month, which counts itself, and relies on neighbouring months
    // having keys one apart. A month without transactions or with a net of zero or less ends the
    // streak, and a key of 0 stops the walk.
    while (cursor != 0 && nets.contains(cursor) && nets.value(cursor).signum() > 0) {
        ++streak;
        --cursor;
    }
    Candidates result;
    // A streak of 7 months gives both the 3 and the 6 milestone.
    for (int threshold : consistencyThresholds()) {
        if (streak < threshold)
            continue;
        result.append({milestone(MilestoneType::consistentSaving, L10n::milestone_consistent_saving_title(threshold),
                                 L10n::milestone_consistent_saving_description(threshold), "calendar.badge.checkmark",
                                 60, QStringLiteral("consistency.%1").arg(threshold)),
                       60});
    }
    return result;
}

QString MilestoneService::goalKey(const SavingsGoal &goal)
{
    // QUuid writes lower-case hex digits; the upper-case form is part of the stored keys, so
    // changing it would make shown milestones look new.
    return goal.id().toString(QUuid::WithoutBraces).toUpper();
}

QString MilestoneService::wholeEuros(const Decimal &amount)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit euro(u"EUR", status);
    // The amount reaches ICU as decimal text, without a detour through double. The formatter's
    // string piece only points into this array, which must therefore outlive the call.
    const QByteArray digits = amount.toString().toLatin1();
    const icu::Locale locale = icu::Locale::forLanguageTag(IcuFormat::localeName(QLocale()).constData(), status);
    // ICU calls do nothing once the status holds an error, so one test covers both the currency
    // and the locale.
    if (U_SUCCESS(status)) {
        const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(locale)
                                            .unit(euro)
                                            .precision(icu::number::Precision::maxFraction(0))
                                            .formatDecimal(icu::StringPiece(digits.constData(), digits.size()), status)
                                            .toString(status);
        if (U_SUCCESS(status) && text.length() > 0)
            return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
    }
    // If ICU fails or gives no text, the title still gets an amount, without locale grouping.
    return QStringLiteral("€") + amount.toString();
}
