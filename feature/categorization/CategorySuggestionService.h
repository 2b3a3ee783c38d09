#pragma once

#include "categorization/CategorySuggestion.h"
#include "model/CustomCategory.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// Proposes up to three custom categories for frequent uncategorised expenses.
// Stateless; any thread.
class CategorySuggestionService
{
public:
    static inline const Decimal minimumTotalAmount = Decimal(15);

    CategorySuggestionResult generateSuggestions(const QList<Transaction> &transactions,
                                                 const QList<CustomCategory> &customCategories,
                                                 const QDateTime &referenceDate) const;

    static QString displayName(const QString &pattern);
    // Symbol name and colour text.
    static QPair<QString, QString> iconAndColor(const QString &pattern);

private:
    static CategorySuggestion makeSuggestion(const QString &pattern, const QList<Transaction> &transactions);
};
