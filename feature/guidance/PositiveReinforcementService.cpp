/*
 * Finds what went well in a month by setting its category totals against the budget limits and the
 * month before. The two shorter wins() overloads only fill in the limits and the zone, so all the
 * work happens in the last one. It gives up early when there is no earlier month to compare with,
 * otherwise gathers candidates with fixed priorities and ranks them. Each win fills only the
 * figures that its type needs and leaves the others empty.
 */
#include "guidance/PositiveReinforcementService.h"

#include "core/CalendarDates.h"
#include "guidance/GuidanceMath.h"

size_t qHash(WinType type, size_t seed) noexcept
{
    // Converted to int so that Qt's own overload is called; with the enum the call would recurse
    // forever.
    return qHash(int(type), seed);
}

FinancialWin::FinancialWin(QUuid id, WinType type, std::optional<TransactionCategory> category, QString iconName,
                           std::optional<int> count, std::optional<int> total, std::optional<Decimal> amount,
                           std::optional<int> percent)
    : m_id(id), m_type(type), m_category(category), m_iconName(std::move(iconName)), m_count(count), m_total(total),
      m_amount(std::move(amount)), m_percent(percent)
{
}

PositiveReinforcementResult PositiveReinforcementService::wins(const QList<Transaction> &transactions,
                                                               const AlertSettingsSnapshot &settings,
                                                               const QDateTime &referenceDate)
{
    return wins(transactions, settings.limits, referenceDate);
}

PositiveReinforcementResult PositiveReinforcementService::wins(const QList<Transaction> &transactions,
                                                               const QHash<TransactionCategory, Decimal> &budgetLimits,
                                                               const QDateTime &referenceDate)
{
    return wins(transactions, budgetLimits, referenceDate, CalendarDates::current());
}

PositiveReinforcementResult PositiveReinforcementService::wins(const QList<Transaction> &transactions,
                                                               const QHash<TransactionCategory, Decimal> &budgetLimits,
                                                               const QDateTime &referenceDate,
                                                               const QTimeZone &calendar)
{
    PositiveReinforcementResult result;
    // Going back from the first of the month avoids days the previous month lacks, such as 31
    // March minus one month.
    const QDateTime thisMonth = CalendarDates::startOfMonth(referenceDate, calendar);
    const std::optional<QDateTime> lastMonth =
        CalendarDates::adding(thisMonth, CalendarDates::Component::month, -1, calendar);
    if (!lastMonth)
        return result;
    const guidance::LedgerMonths months(transactions, calendar);
    const int thisKey = months.keyOf(thisMonth);
    const QHash<TransactionCategory, Decimal> now = months.categorySpending(thisKey);
    const QHash<TransactionCategory, Decimal> before = months.categorySpending(months.keyOf(*lastMonth));
    // Returns with hasEnoughData false, even if a budget or the savings rate alone would have
    // earned a win.
    if (before.isEmpty())
        return result;

    QList<std::pair<FinancialWin, int>> candidates;
    if (!budgetLimits.isEmpty()) {
        int under = 0;
        for (auto it = budgetLimits.cbegin(); it != budgetLimits.cend(); ++it) {
            // A budgeted category without spending reads as zero and is kept, unless its limit is
            // zero too, because 0 < 0 fails. The hash's order does not matter for a count.
            if (now.value(it.key()) < it.value())
                ++under;
        }
        const int budgeted = int(budgetLimits.size());
        // The two budget wins exclude each other. Three of three, or one of one, is perfect; two
        // of three is adherence with count 2 and total 3; one of three earns nothing.
        if (under == budgeted) {
            candidates.append({FinancialWin(QUuid::createUuid(), WinType::perfectBudgetMonth, std::nullopt,
                                            QStringLiteral("star.fill"), budgeted, budgeted, std::nullopt, std::nullopt),
                               100});
        } else if (under >= 2) {
            candidates.append({FinancialWin(QUuid::createUuid(), WinType::budgetAdherence, std::nullopt,
                                            QStringLiteral("checkmark.shield.fill"), under, budgeted, std::nullopt,
                                            std::nullopt),
                               80});
        }
    }

    const Decimal income = months.income(thisKey);
    if (income.signum() > 0) {
        const Decimal saved = income - months.spending(thisKey);
        // rate ≥ 0.15, and its whole percent, in decimal: 1000 against 710 is 29, not 28.
        if (saved * Decimal(100) >= income * Decimal(15)) {
            candidates.append({FinancialWin(QUuid::createUuid(), WinType::goodSavingsRate, std::nullopt,
                                            QStringLiteral("chart.line.uptrend.xyaxis"), std::nullopt, std::nullopt,
                                            std::nullopt, guidance::percentInt(saved, income)),
                               90});
        }
    }

    std::optional<TransactionCategory> held;
    // Read only once held is set, so its initial value never takes part in a comparison.
    Decimal heldDecrease;
    // Declaration order: of two equal decreases the earlier category stays.
    for (TransactionCategory category : guidance::categoriesInOrder(before)) {
        const Decimal last = before.value(category);
        if (last.signum() <= 0)
            continue;
        // A category with no spending this month counts as a full decrease: 30 before and none now
        // gives 30.
        const Decimal decrease = last - now.value(category);
        // The fixed floor filters small categories, the share filters large ones. 100 to 80
        // qualifies with 20 and 20 %; 200 to 175 fails, as 25 is only 12.5 %.
        if (decrease < Decimal(20) || decrease * Decimal(100) < last * Decimal(15))
            continue;
        if (!held || decrease > heldDecrease) {
            held = category;
            heldDecrease = decrease;
        }
    }
    if (held) {
        candidates.append({FinancialWin(QUuid::createUuid(), WinType::spendingDecrease, held,
                                        QStringLiteral("arrow.down.circle.fill"), std::nullopt, std::nullopt,
                                        heldDecrease, std::nullopt),
                           70});
    }

    // At most three candidates can exist, since only one budget win is possible, so the ranking
    // here settles their order.
    result.wins = guidance::ranked(std::move(candidates), 3);
    // Set even when the list is empty: the month could be judged but earned no win.
    result.hasEnoughData = true;
    return result;
}
