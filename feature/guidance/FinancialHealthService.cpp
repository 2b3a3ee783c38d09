/*
 * Rates one month of a ledger by four measures, each a component with its own score, weight and
 * figure, and adds them up by weight. The entry points that take the alert settings copy the
 * budget limits out of them first; from there every path ends in the five-argument score function,
 * on a pool thread or on the caller's. That function cuts the ledger into months once, gives the
 * reference month's rows to three components and the cut itself to spending control. The grade
 * comes last, from the rounded and clamped total.
 */
#include "guidance/FinancialHealthService.h"

#include "analysis/RecurringTransactionDetector.h"
#include "analysis/SpendingAlertSettings.h"
#include "analysis/UpcomingBillsService.h"
#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/LatestRun.h"
#include "guidance/GuidanceMath.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "localization/MoneyText.h"

#include <QtConcurrent/QtConcurrentRun>

using Component = FinancialHealthScore::Component;
using Kind = FinancialHealthScore::Kind;

namespace {

const QString &emDash()
{
    static const QString dash(QChar(0x2014));
    return dash;
}

// Leaves tip and basis unset; the no-income and no-budget cases add theirs afterwards.
Component neutral(Kind kind, double weight, int score)
{
    Component component{kind, score, weight, emDash(), std::nullopt, std::nullopt};
    return component;
}

// Scores are whole, so 69 is the last one with a tip and 70 gets none.
std::optional<QString> tipBelow70(int score, QString tip)
{
    return score <= 69 ? std::optional<QString>(std::move(tip)) : std::nullopt;
}

} // namespace

BudgetLimitsSnapshot::BudgetLimitsSnapshot(const SpendingAlertSettings &settings)
{
    for (TransactionCategory category : settings.budgetedCategories()) {
        // A category without a limit gets no entry, so an empty map means that no budget is set;
        // budgetAdherenceComponent relies on that.
        if (const std::optional<Decimal> limit = settings.budgetLimit(category))
            limits.insert(category, *limit);
    }
}

QFuture<FinancialHealthScore> FinancialHealthService::score(const QList<Transaction> &transactions,
                                                            const SpendingAlertSettings &settings,
                                                            const QDateTime &referenceDate)
{
    // Taken before the task starts, because the settings may be read on the GUI thread only; the
    // lambda then works on its own copies.
    const BudgetLimitsSnapshot snapshot(settings);
    return QtConcurrent::run([transactions, limits = snapshot.limits, referenceDate] {
        // The hash of limits selects the pure overload; the settings would select the asynchronous
        // one again.
        return score(transactions, limits, referenceDate);
    });
}

quint64 FinancialHealthService::score(LatestRun &runner, QObject *receiver, const QList<Transaction> &transactions,
                                      const SpendingAlertSettings &settings, const QDateTime &referenceDate,
                                      std::function<void(const FinancialHealthScore &)> deliver)
{
    const BudgetLimitsSnapshot snapshot(settings);
    return runner.start(
        receiver,
        [transactions, limits = snapshot.limits, referenceDate] { return score(transactions, limits, referenceDate); },
        [deliver = std::move(deliver)](const FinancialHealthScore &result) { deliver(result); });
}

FinancialHealthScore FinancialHealthService::scoreOnMainThread(const QList<Transaction> &transactions,
                                                               const SpendingAlertSettings &settings,
                                                               const QDateTime &referenceDate)
{
    return score(transactions, BudgetLimitsSnapshot(settings).limits, referenceDate);
}

FinancialHealthScore FinancialHealthService::score(const QList<Transaction> &transactions,
                                                   const QHash<TransactionCategory, Decimal> &limits,
                                                   const QDateTime &referenceDate)
{
    // The clock is read here, so in the asynchronous forms the bills count from the moment the
    // pool runs the work, not from the call.
    return score(transactions, limits, referenceDate, Clock::now(), CalendarDates::current());
}

FinancialHealthScore FinancialHealthService::score(const QList<Transaction> &transactions,
                                                   const QHash<TransactionCategory, Decimal> &limits,
                                                   const QDateTime &referenceDate, const QDateTime &now,
                                                   const QTimeZone &calendar)
{
    const guidance::LedgerMonths months(transactions, calendar);
    const QList<Transaction> monthTransactions = months.transactions(referenceDate);

    FinancialHealthScore result;
    // Bill readiness also gets the whole ledger, since a recurring series shows only across a
    // longer stretch than one month.
    result.components = {
        savingsRateComponent(monthTransactions),
        budgetAdherenceComponent(monthTransactions, limits),
        spendingControlComponent(months, referenceDate),
        billReadinessComponent(transactions, monthTransactions, now, calendar),
    };
    // Weighted in decimal: 74.5 must round up, whatever binary fractions 0.3 and 0.2 have.
    Decimal total;
    // Scores of 50, 66, 100 and 75 add up to 15 + 19.8 + 20 + 15 = 69.8, which becomes 70.
    for (const Component &component : std::as_const(result.components))
        total += Decimal(component.score) * Decimal::fromDouble(component.weight).value_or(Decimal());
    const qint64 rounded = total.toInt64(RoundingMode::halfAwayFromZero).value_or(0);
    result.score = int(std::clamp<qint64>(rounded, 0, 100));
    result.grade = FinancialHealthScore::gradeFor(result.score);
    return result;
}

Component FinancialHealthService::savingsRateComponent(const QList<Transaction> &monthTransactions)
{
    constexpr double weight = 0.3;
    const Decimal income = totalIncome(monthTransactions);
    const Decimal spending = totalSpending(monthTransactions);
    // Without income there is no ratio to take; the score is then 0, not a middle value, so this
    // case pulls the total down.
    if (income.signum() <= 0) {
        Component component = neutral(Kind::savingsRate, weight, 0);
        component.tip = L10n::tip_no_income();
        return component;
    }
    const Decimal saved = income - spending;
    // Rate clamped to 0…1; the score reaches 100 at a rate of 0.2 (rate / 0.2 × 100).
    const int percent = std::clamp(guidance::percentInt(saved, income), 0, 100);
    // Scored from the amounts, because the shown percentage has lost its fraction: 419 saved of
    // 3000 shows 13 but scores 69 (2095 / 3000), where 13 × 5 would give 65. Overspending makes
    // saved negative, and both clamps give 0.
    const int score = std::clamp(guidance::percentInt(saved * Decimal(5), income), 0, 100);
    Component component{Kind::savingsRate, score, weight, L10n::savings_rate_value(percent),
                        tipBelow70(score, L10n::tip_savings_low()),
                        L10n::health_basis_savings(MoneyText::euroFormatted(income),
                                                   MoneyText::euroFormatted(spending), 30)};
    return component;
}

Component FinancialHealthService::budgetAdherenceComponent(const QList<Transaction> &monthTransactions,
                                                           const QHash<TransactionCategory, Decimal> &limits)
{
    constexpr double weight = 0.3;
    if (limits.isEmpty()) {
        Component component = neutral(Kind::budgetAdherence, weight, 50);
        component.tip = L10n::tip_no_budgets();
        component.basis = L10n::health_basis_neutral(30);
        return component;
    }
    QHash<TransactionCategory, Decimal> spent;
    for (const Transaction &t : monthTransactions) {
        if (t.countsAsSpending() && t.category())
            spent[*t.category()] += t.absoluteAmount();
    }
    int within = 0;
    // A category with no spending reads as zero and is within its limit. A limit of zero or less
    // is never within but still counts in the divisor, so it lowers the score.
    for (auto it = limits.cbegin(); it != limits.cend(); ++it) {
        if (it.value().signum() > 0 && spent.value(it.key()) <= it.value())
            ++within;
    }
    const int count = int(limits.size());
    // The early return for empty limits keeps count above zero. The fraction is dropped: 2 of 3
    // budgets give 66, which still earns the tip.
    const int score = within * 100 / count;
    Component component{Kind::budgetAdherence, score, weight, L10n::budget_adherence_value(within, count),
                        tipBelow70(score, L10n::tip_budget_low()), L10n::health_basis_budgets(30)};
    return component;
}

Component FinancialHealthService::spendingControlComponent(const QList<Transaction> &transactions,
                                                           const QDateTime &referenceDate, const QTimeZone &calendar)
{
    return spendingControlComponent(guidance::LedgerMonths(transactions, calendar), referenceDate);
}

Component FinancialHealthService::spendingControlComponent(const guidance::LedgerMonths &months,
                                                           const QDateTime &referenceDate)
{
    constexpr double weight = 0.2;
    // Stepped in the zone of the cut, so that both months are found by the same calendar.
    const std::optional<QDateTime> previousDate =
        CalendarDates::adding(referenceDate, CalendarDates::Component::month, -1, months.zone());
    if (!previousDate)
        return neutral(Kind::spendingControl, weight, 50);
    const Decimal current = months.spending(months.keyOf(referenceDate));
    const Decimal previous = months.spending(months.keyOf(*previousDate));
    if (previous.signum() <= 0)
        return neutral(Kind::spendingControl, weight, 50);

    // Bands compared in decimal: change ≤ 0.05 is (current − previous) ≤ 0.05 × previous.
    const Decimal difference = current - previous;
    // The first band that fits wins, so the limits must rise. From 1000 to 1150 the difference of
    // 150 equals 0.15 × 1000 and scores 70; 1151 scores 40. A fall in spending is negative and
    // scores 100.
    int score = 10;
    if (difference <= previous * *Decimal::parse(u"0.05"))
        score = 100;
    else if (difference <= previous * *Decimal::parse(u"0.15"))
        score = 70;
    else if (difference <= previous * *Decimal::parse(u"0.3"))
        score = 40;
    // Rounded down for display only: 1059 after 1000 shows 5, though its 5.9% already lies in the
    // 70 band.
    const qint64 percent = guidance::percent(difference, previous).value_or(0);
    // Always signed, in the language's percentages: "+12%", "+0%", "-20%", "+12 %".
    const QString change = LocaleText::signedWholePercent(percent);
    // Any band under 100 carries the tip, so here a score of 70 has one too.
    Component component{Kind::spendingControl, score, weight, L10n::health_vs_prev(change),
                        score < 100 ? std::optional<QString>(L10n::tip_spending_high()) : std::nullopt,
                        L10n::health_basis_control(20)};
    return component;
}

// Sets the bills expected from now on against what the reference month has left, its income less
// its spending; the two periods differ when another month is in view.
Component FinancialHealthService::billReadinessComponent(const QList<Transaction> &transactions,
                                                         const QList<Transaction> &monthTransactions,
                                                         const QDateTime &now, const QTimeZone &calendar)
{
    constexpr double weight = 0.2;
    const RecurringTransactionDetector detector(RecurringTransactionDetector::Configuration{3, 0.6, 2.0});
    const QList<RecurringTransaction> series = detector.detectShared(transactions, now, calendar);
    const QList<UpcomingBill> bills = UpcomingBillsService::upcomingBills(transactions, series, now, calendar);
    if (bills.isEmpty())
        return neutral(Kind::billReadiness, weight, 80);

    Decimal billsTotal;
    for (const UpcomingBill &bill : bills)
        billsTotal += bill.expectedAmount.abs();
    const Decimal available = totalIncome(monthTransactions) - totalSpending(monthTransactions);
    int score = 100;
    std::optional<QString> tip;
    // With 300 left against bills of 400 the score is 75 without a tip, with 200 it is 50 with
    // one, and a negative remainder counts as zero.
    if (available < billsTotal) {
        if (billsTotal.signum() > 0) {
            score = std::clamp(guidance::percentInt(std::max(available, Decimal()), billsTotal), 0, 100);
            tip = tipBelow70(score, L10n::tip_bills_low());
        } else {
            // Reached when the bills add up to zero and the month is overdrawn: no ratio exists,
            // so the score is the same as for no bills.
            score = 80;
        }
    }
    Component component{Kind::billReadiness, score, weight, L10n::billCount(bills.size()), tip,
                        L10n::health_basis_bills(billLookAheadDays, 20)};
    return component;
}
