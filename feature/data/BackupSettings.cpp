// The settings a backup carries, read from the settings store and written back to it.

#include "data/BackupService.h"

#include "analysis/SpendingAlertSettings.h"
#include "analysis/SubscriptionDecisions.h"
#include "core/SettingsStore.h"
#include "data/BackupCoding.h"
#include "model/TransactionCategory.h"
#include "planning/FIRESettingsStore.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

using S = BackupDocument::Settings;

// Code-point order after canonical composition.
bool codePointLess(const QString &a, const QString &b)
{
    // Comparing whole code points matters beyond U+FFFF: U+1F600 is stored as D83D DE00 and by
    // UTF-16 units would come before U+FF01, while here 0x1F600 rightly comes after 0xFF01.
    // Composing first makes "e" followed by U+0301 compare equal to the single U+00E9.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

// The counts of alerts the settings window offers.
constexpr qint64 minMaxAlerts = 1;
constexpr qint64 maxMaxAlerts = 5;

// A limit or override of the settings: plain decimal notation only.
std::optional<Decimal> settingsDecimal(const std::optional<QString> &text)
{
    // An absent text and one the parser refuses both end as none, so the callers cannot tell them
    // apart.
    return text ? BackupCoding::parseDecimal(*text) : std::nullopt;
}

} // namespace

// Opens the three holders on the same store and prefix and copies what they return into plain
// values and raw texts. All three sections are set even when nothing was ever changed, so a
// document made from this result restores every section.
S BackupService::currentSettings(SettingsStore &settings, const QString &prefix)
{
    SpendingAlertSettings alerts(settings, prefix);
    FIRESettingsStore fire(settings, prefix);
    SubscriptionDecisions decisions(settings, prefix);

    S::Budgets budgets;
    budgets.alertsEnabled = alerts.alertsEnabled();
    budgets.maxAlerts = alerts.maxAlerts();
    budgets.comparisonPeriod = rawValue(alerts.comparisonPeriod());
    const auto &thresholds = alerts.categoryThresholds();
    for (auto it = thresholds.cbegin(); it != thresholds.cend(); ++it) {
        S::CategoryBudget budget;
        budget.categoryRawValue = rawValue(it.key());
        budget.threshold = it->threshold;
        budget.enabled = it->enabled;
        // Left unset when the category has no period or limit of its own, so that a restore does
        // not invent one.
        if (it->comparisonPeriod)
            budget.comparisonPeriod = rawValue(*it->comparisonPeriod);
        if (it->budgetLimit)
            budget.budgetLimit = it->budgetLimit->toString();
        budgets.categories.append(budget);
    }
    // A QHash has no fixed iteration order, and it can differ from one run to the next. Without
    // this sort two exports of the same settings could differ.
    std::sort(budgets.categories.begin(), budgets.categories.end(),
              [](const S::CategoryBudget &a, const S::CategoryBudget &b) {
                  return codePointLess(a.categoryRawValue, b.categoryRawValue);
              });

    S::Fire inputs;
    inputs.withdrawalRate = fire.withdrawalRate();
    inputs.realReturn = fire.realReturn();
    inputs.currentAge = fire.currentAge();
    inputs.targetRetirementAge = fire.targetRetirementAge();
    // Decimals travel as text, which keeps their digits exact; settingsDecimal() reads them back
    // on restore. An override that is not set stays absent.
    if (const auto value = fire.annualExpensesOverride())
        inputs.annualExpensesOverride = value->toString();
    if (const auto value = fire.netWorthOverride())
        inputs.netWorthOverride = value->toString();
    if (const auto value = fire.plannedMonthlyContribution())
        inputs.plannedMonthlyContribution = value->toString();
    inputs.contributionAnnualRaise = fire.contributionAnnualRaise();

    QList<S::SubscriptionDecision> decided;
    const auto &stored = decisions.decisions();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        decided.append(S::SubscriptionDecision{it.key(), SubscriptionDecisions::rawValue(it.value())});
    std::sort(decided.begin(), decided.end(), [](const S::SubscriptionDecision &a, const S::SubscriptionDecision &b) {
        return codePointLess(a.counterpartyKey, b.counterpartyKey);
    });

    S result;
    result.budgets = std::move(budgets);
    result.fire = std::move(inputs);
    result.subscriptionDecisions = std::move(decided);
    return result;
}

// Each section is handled on its own and each value in it is judged alone, so one refused rate or
// category does not stop the rest from being written.
void BackupService::restoreSettings(SettingsStore &settings, const S &backup, const QString &prefix)
{
    if (backup.budgets) {
        const S::Budgets &budgets = *backup.budgets;
        SpendingAlertSettings alerts(settings, prefix);
        alerts.setAlertsEnabled(budgets.alertsEnabled);
        // The range is tested before the cast, so only 1 to 5 is ever narrowed to int.
        if (budgets.maxAlerts >= minMaxAlerts && budgets.maxAlerts <= maxMaxAlerts)
            alerts.setMaxAlerts(int(budgets.maxAlerts));
        if (const auto period = fromRawValue<ComparisonPeriod>(budgets.comparisonPeriod))
            alerts.setComparisonPeriod(*period);
        // Starts from the stored table because the setter below takes a whole one: categories the
        // backup does not name keep their entries. If a category appears twice in the backup, the
        // later entry wins.
        QHash<TransactionCategory, CategoryAlertThreshold> table = alerts.categoryThresholds();
        for (const S::CategoryBudget &budget : budgets.categories) {
            const auto category = fromRawValue<TransactionCategory>(budget.categoryRawValue);
            // The finite test is needed beside the sign test, since NaN < 0 is false and a NaN
            // would pass. A threshold of zero is accepted.
            if (!category || !std::isfinite(budget.threshold) || budget.threshold < 0)
                continue;
            // A fresh entry, not the stored one amended: a stored limit of 200 is gone when the
            // backup names the category without a limit.
            CategoryAlertThreshold entry;
            entry.threshold = budget.threshold;
            entry.enabled = budget.enabled;
            if (budget.comparisonPeriod)
                entry.comparisonPeriod = fromRawValue<ComparisonPeriod>(*budget.comparisonPeriod);
            entry.budgetLimit = settingsDecimal(budget.budgetLimit);
            table.insert(*category, entry);
        }
        alerts.setCategoryThresholds(table);
    }
    if (backup.fire) {
        const S::Fire &inputs = *backup.fire;
        FIRESettingsStore fire(settings, prefix);
        // Both bounds are inclusive. A NaN fails every comparison, so it is passed over here
        // without a test of its own.
        if (inputs.withdrawalRate >= FIRESettingsStore::minWithdrawalRate
            && inputs.withdrawalRate <= FIRESettingsStore::maxWithdrawalRate)
            fire.setWithdrawalRate(inputs.withdrawalRate);
        if (inputs.realReturn >= FIRESettingsStore::minRealReturn && inputs.realReturn <= FIRESettingsStore::maxRealReturn)
            fire.setRealReturn(inputs.realReturn);
        if (inputs.currentAge >= FIRESettingsStore::minCurrentAge && inputs.currentAge <= FIRESettingsStore::maxCurrentAge)
            fire.setCurrentAge(int(inputs.currentAge));
        if (inputs.targetRetirementAge >= FIRESettingsStore::minTargetRetirementAge
            && inputs.targetRetirementAge <= FIRESettingsStore::maxTargetRetirementAge)
            fire.setTargetRetirementAge(int(inputs.targetRetirementAge));
        // Unlike the rates and ages above, these three are written without a condition, so an
        // absent value also replaces the stored one.
        fire.setAnnualExpensesOverride(settingsDecimal(inputs.annualExpensesOverride));
        fire.setNetWorthOverride(settingsDecimal(inputs.netWorthOverride));
        fire.setPlannedMonthlyContribution(settingsDecimal(inputs.plannedMonthlyContribution));
        if (inputs.contributionAnnualRaise && std::isfinite(*inputs.contributionAnnualRaise))
            fire.setContributionAnnualRaise(*inputs.contributionAnnualRaise);
    }
    if (backup.subscriptionDecisions) {
        // Known decisions are gathered first and handed over in one merge, which settles conflicts
        // with the stored ones.
        SubscriptionDecisions::Decisions incoming;
        for (const S::SubscriptionDecision &entry : *backup.subscriptionDecisions) {
            if (const auto decision = SubscriptionDecisions::fromRawValue(entry.decision))
                incoming.insert(entry.counterpartyKey, *decision);
        }
        SubscriptionDecisions(settings, prefix).merge(incoming);
    }
}
