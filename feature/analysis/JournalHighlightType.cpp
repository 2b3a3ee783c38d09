/*
 * Builds highlight values in which the kind decides the payload field that gets filled, and turns
 * such a value into its localised sentence. The category factories go through one private helper,
 * the goal and day factories fill their own field, and kinds without a payload are built inline in
 * the header. text() reads back the field belonging to the kind, so a new kind with a payload
 * needs a factory that sets it as well as a switch case.
 */
#include "analysis/JournalHighlightType.h"

#include "localization/L10n.h"

using Case = JournalHighlightType::Case;

// Does not check that the kind takes a category; the callers below pass only kinds that do.
JournalHighlightType JournalHighlightType::withCategory(Case kind, TransactionCategory category)
{
    JournalHighlightType type(kind);
    type.m_category = category;
    return type;
}

JournalHighlightType JournalHighlightType::categorySpendingReduced(TransactionCategory category)
{
    return withCategory(Case::categorySpendingReduced, category);
}

JournalHighlightType JournalHighlightType::categorySpendingIncreased(TransactionCategory category)
{
    return withCategory(Case::categorySpendingIncreased, category);
}

JournalHighlightType JournalHighlightType::goalProgress(QString goalName)
{
    JournalHighlightType type(Case::goalProgress);
    type.m_goalName = std::move(goalName);
    return type;
}

JournalHighlightType JournalHighlightType::highestSpendingCategory(TransactionCategory category)
{
    return withCategory(Case::highestSpendingCategory, category);
}

JournalHighlightType JournalHighlightType::lowestSpendingCategory(TransactionCategory category)
{
    return withCategory(Case::lowestSpendingCategory, category);
}

JournalHighlightType JournalHighlightType::noExpenseDay(int days)
{
    JournalHighlightType type(Case::noExpenseDay);
    type.m_days = days;
    return type;
}

QString JournalHighlightType::text() const
{
    // Resolved once for the four sentences that use it; the test keeps kinds without a category
    // from dereferencing an empty optional.
    const QString categoryName = m_category ? displayName(*m_category) : QString();
    switch (m_kind) {
    case Case::categorySpendingReduced: return L10n::highlight_spent_less_on(categoryName);
    case Case::categorySpendingIncreased: return L10n::highlight_spent_more_on(categoryName);
    case Case::goalProgress: return L10n::highlight_goal_progress(m_goalName);
    case Case::highestSpendingCategory: return L10n::highlight_top_spending(categoryName);
    case Case::lowestSpendingCategory: return L10n::highlight_minimal_spending(categoryName);
    case Case::noExpenseDay: return L10n::highlight_no_spend_days(m_days);
    case Case::savingsRateImproved: return L10n::highlight_savings_rate_improved();
    case Case::savingsRateDeclined: return L10n::highlight_savings_rate_declined();
    case Case::budgetAdherenceGood: return L10n::highlight_budget_adherence_good();
    case Case::budgetAdherencePoor: return L10n::highlight_budget_adherence_poor();
    case Case::newIncomeSource: return L10n::highlight_new_income_source();
    }
    // Reached only if the kind is none of the enumerators. Without a default label, compilers can
    // warn when a new case is left out above.
    return QString();
}
