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
    int ownCount;  // the list's own keywords; the German ones, then the specific ones, follow them
};

// A keyword that decides only where one of its companion words stands in the same
// transaction ("bancontact" is a withdrawal only beside "geldopname"); without
// companions it never decides. With a list, the rule holds for the keyword's place in
// that list only, and the keyword decides as usual for its other lists.
struct CompanionRule
{
    const char16_t *keyword;
    const char16_t *const *companions;
    int count;
    std::optional<KeywordList> list;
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

// Payment wording: words that only say how the money moved. A step that matched
// through them alone answers at paymentWordingConfidence at most, and only when no
// step matched through other words.
extern const float paymentWordingConfidence;
extern const char16_t *const movementWordTexts[movementWordCount];
extern const CompanionRule companionRules[companionRuleCount];
// Direct-debit boilerplate ("Schuldeiser", "référence du mandat"): blanked out before searching.
extern const char16_t *const notSearchedTexts[notSearchedCount];
// Keywords more specific than a keyword inside them: a hit inside one of their hits does not count.
extern const char16_t *const specificKeywordTexts[specificKeywordCount];
// Words of the banks' line shapes that the classifier is not shown (folded, lower case).
extern const char16_t *const classifierStopWordTexts[classifierStopWordCount];

// Keywords that match whole words only whatever their length (KeywordMatcher).
extern const char16_t *const wholeWordKeywordTexts[wholeWordKeywordCount];
// Words that name a kind of body, not a trade: an answer resting on them alone is
// treated as one resting on payment wording.
extern const char16_t *const genericWordTexts[genericWordCount];

// Fee and interest wording beside a card, account or direct-debit word is a bank charge.
// A context word counts within wordsBetween words of a fee word, after it only when
// afterFeeOnly is set.
struct FeeContext
{
    const char16_t *const *words;
    int count;
    int wordsBetween;
    bool afterFeeOnly;
    std::optional<TransactionSubcategory> subcategory;
};
extern const char16_t *const feeWordTexts[feeWordCount];
extern const FeeContext feeContexts[feeContextCount];
extern const KeywordAnswer feeAnswer;

// A sure keyword answer that the built-in model contradicts (another category at
// `contradiction` or more) gives way to the model's answer at `takeOver` or more, and is
// otherwise given at `suggested` at most.
struct AgreementRule
{
    float contradiction;
    float takeOver;
    float suggested;
};
extern const AgreementRule agreementRule;

// Money of a business account that nothing more specific decides: out with invoice
// wording is business spending, in with invoice or fee wording revenue; a structured
// communication counts as invoice wording where the other side is a company (a legal form
// in its name). A model answer of a household's income never overrides revenue.
extern const KeywordAnswer businessSpending;
extern const KeywordAnswer businessRevenue;
extern const char16_t *const businessInvoiceWordTexts[businessInvoiceWordCount];
extern const char16_t *const businessFeeWordTexts[businessFeeWordCount];
extern const char16_t *const companyFormTexts[companyFormCount];
extern const TransactionCategory householdIncomeCategories[householdIncomeCount];
