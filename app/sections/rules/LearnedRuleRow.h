#pragma once

#include "core/UuidText.h"
#include "model/LearnedCategoryRule.h"
#include "model/TransactionCategory.h"

#include <QString>
#include <QUuid>

#include <optional>

// One learned rule as the rules pane lists it; the subcategory is not shown.
struct LearnedRuleRow
{
    QString merchantKey;
    TransactionCategory category;
    qint64 usageCount = 0;
    std::optional<QUuid> entityId;  // none: a global rule
    std::optional<MoneyDirection> direction;  // none: both

    // The entity's upper-case UUID or "*", "|", the key, and "|in" or "|out" for a rule of
    // one direction: a key can be listed more than once, global and for an entity, for
    // money in and out.
    QString id() const
    {
        return (entityId ? uuidText(*entityId) : QStringLiteral("*")) + QLatin1Char('|') + merchantKey
               + (direction ? QLatin1Char('|') + LearnedCategoryRule::rawValueOf(*direction) : QString());
    }

    bool operator==(const LearnedRuleRow &) const = default;
};
