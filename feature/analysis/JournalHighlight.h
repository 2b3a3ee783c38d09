#pragma once

#include "analysis/JournalHighlightType.h"
#include "core/Decimal.h"
#include "model/TransactionCategory.h"

#include <QString>
#include <QUuid>

#include <optional>

// One sentence of a journal month, with the figures the engine attached to it.
struct JournalHighlight
{
    QUuid id;
    JournalHighlightType type;
    QString iconName;  // a symbol name chosen by the engine
    bool isPositive = true;
    std::optional<Decimal> value;
    std::optional<int> percentage;  // whole percent
    std::optional<TransactionCategory> category;
    std::optional<QString> goalName;

    bool operator==(const JournalHighlight &) const = default;
};
