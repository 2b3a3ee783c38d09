#pragma once

#include "core/UuidText.h"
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

    // The entity's upper-case UUID or "*", "|", the key: a key can be listed twice, once
    // global and once for an entity.
    QString id() const
    {
        return (entityId ? uuidText(*entityId) : QStringLiteral("*")) + QLatin1Char('|') + merchantKey;
    }

    bool operator==(const LearnedRuleRow &) const = default;
};
