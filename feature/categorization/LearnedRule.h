/*
 * A plain copy of a stored rule, compared field by field, so a listing can be kept and compared
 * without holding on to the stored row.
 */
#pragma once

#include "model/LearnedCategoryRule.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QString>
#include <QUuid>

#include <optional>

// One row of the learned-rules listing.
struct LearnedRule
{
    QString merchantKey;
    TransactionCategory category;
    std::optional<TransactionSubcategory> subcategory;
    qint64 usageCount = 0;
    std::optional<QUuid> entityId;
    std::optional<MoneyDirection> direction;  // none: both

    bool operator==(const LearnedRule &) const = default;
};
