#pragma once

#include "categorization/KeywordTables.h"
#include "model/EntityKind.h"
#include "model/Transaction.h"

#include <QStringView>

#include <optional>

// The wording that makes a line of a business account business spending or revenue
// (keywords.json, "businessLines"): money out with invoice wording, money in with
// invoice or fee wording, either with a structured communication where the other side
// is a company. Says nothing of the account; the cascade asks only for business
// accounts. Immutable; safe from any thread.
class BusinessLines
{
public:
    // The business or revenue answer the line's wording gives, or none (also for zero).
    static std::optional<KeywordAnswer> answer(const Transaction &transaction);
    // A company or a sole proprietorship.
    static bool isBusinessKind(EntityKind kind);
    // A household's income (salary, side income): never what a business earns.
    static bool isHouseholdIncome(TransactionCategory category);
    // "+++123/4567/89012+++" (or with "***", or without the slashes), or a text of
    // nothing but the twelve digits of a valid one.
    static bool hasStructuredCommunication(QStringView text);
};
