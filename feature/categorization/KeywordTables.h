#pragma once

#include "categorization/KeywordList.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <optional>

// The fixed data of the keyword categoriser, generated from keywords.json.

struct KeywordListTable
{
    const char16_t *name;
    const char16_t *const *keywords;
    int count;
};

// What a chain step (or a chain's fallback) answers.
struct KeywordAnswer
{
    TransactionCategory category;
    std::optional<TransactionSubcategory> subcategory;
    float confidence;
};

// An income step tests either a keyword list or one literal keyword.
struct IncomeChainStep
{
    std::optional<KeywordList> list;
    const char16_t *keyword;
    KeywordAnswer answer;
};

// An expense step searches the counterparty and the description, and the
// communication as well when searchesCommunication is set.
struct ExpenseChainStep
{
    KeywordList list;
    bool searchesCommunication;
    KeywordAnswer answer;
};

extern const KeywordListTable keywordListTables[keywordListCount];
extern const IncomeChainStep incomeChain[incomeChainLength];
extern const ExpenseChainStep expenseChain[expenseChainLength];
extern const KeywordAnswer incomeFallback;
extern const KeywordAnswer expenseFallback;
extern const char16_t *const usCompanyKeywordTexts[usCompanyKeywordCount];
