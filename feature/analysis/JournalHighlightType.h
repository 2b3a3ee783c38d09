#pragma once

#include "model/TransactionCategory.h"

#include <QString>

#include <optional>

// What a journal highlight says, with the value its sentence names: a category, a
// savings goal's name or a number of days. A plain value; any thread.
class JournalHighlightType
{
public:
    enum class Case {
        categorySpendingReduced,
        categorySpendingIncreased,
        goalProgress,
        highestSpendingCategory,
        lowestSpendingCategory,
        noExpenseDay,
        savingsRateImproved,
        savingsRateDeclined,
        budgetAdherenceGood,
        budgetAdherencePoor,
        newIncomeSource,
    };

    static JournalHighlightType categorySpendingReduced(TransactionCategory category);
    static JournalHighlightType categorySpendingIncreased(TransactionCategory category);
    static JournalHighlightType goalProgress(QString goalName);
    static JournalHighlightType highestSpendingCategory(TransactionCategory category);
    static JournalHighlightType lowestSpendingCategory(TransactionCategory category);
    static JournalHighlightType noExpenseDay(int days);
    static JournalHighlightType savingsRateImproved() { return JournalHighlightType(Case::savingsRateImproved); }
    static JournalHighlightType savingsRateDeclined() { return JournalHighlightType(Case::savingsRateDeclined); }
    static JournalHighlightType budgetAdherenceGood() { return JournalHighlightType(Case::budgetAdherenceGood); }
    static JournalHighlightType budgetAdherencePoor() { return JournalHighlightType(Case::budgetAdherencePoor); }
    static JournalHighlightType newIncomeSource() { return JournalHighlightType(Case::newIncomeSource); }

    Case kind() const { return m_kind; }
    // Present for the four category cases.
    std::optional<TransactionCategory> category() const { return m_category; }
    // The goal's name for goalProgress, else empty.
    const QString &goalName() const { return m_goalName; }
    // The number of days for noExpenseDay, else 0.
    int days() const { return m_days; }

    // The localised sentence, in the language of the texts.
    QString text() const;

    bool operator==(const JournalHighlightType &) const = default;

private:
    explicit JournalHighlightType(Case kind) : m_kind(kind) {}
    static JournalHighlightType withCategory(Case kind, TransactionCategory category);

    Case m_kind;
    std::optional<TransactionCategory> m_category;
    QString m_goalName;
    int m_days = 0;
};
