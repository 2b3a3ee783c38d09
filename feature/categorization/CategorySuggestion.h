#pragma once

#include "core/Decimal.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

// A proposed custom category for a cluster of uncategorised expenses.
struct CategorySuggestion
{
    QUuid id;
    QString suggestedName;
    QString matchingPattern;
    int transactionCount = 0;
    Decimal totalAmount;
    QSet<QUuid> transactionIds;
    QString suggestedIconName;
    QString suggestedColorHex;
    QStringList examples;
};

struct CategorySuggestionResult
{
    QList<CategorySuggestion> suggestions;  // best first, at most three
    bool hasEnoughData = false;
};
