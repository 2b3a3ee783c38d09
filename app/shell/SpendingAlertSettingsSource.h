#pragma once

#include "model/TransactionCategory.h"

#include <QList>

// The default entity's spending-alert settings as the settings window edits them; the
// spending analysis provides them. Every setter persists at once. GUI thread.
class SpendingAlertSettingsSource
{
public:
    enum class Comparison { lastMonth, threeMonthAverage, yearOverYear };

    struct Threshold
    {
        double threshold = 0; // a percentage: 30 means 30 %
        bool enabled = true;
    };

    virtual ~SpendingAlertSettingsSource() = default;
    virtual bool alertsEnabled() const = 0;
    virtual void setAlertsEnabled(bool enabled) = 0;
    virtual Comparison comparisonPeriod() const = 0;
    virtual void setComparisonPeriod(Comparison period) = 0;
    virtual int maxAlerts() const = 0;
    virtual void setMaxAlerts(int count) = 0;
    virtual Threshold threshold(TransactionCategory category) const = 0;
    virtual void setThreshold(double percentage, TransactionCategory category) = 0;
    virtual void setEnabled(bool enabled, TransactionCategory category) = 0;
    virtual bool isCustomised(TransactionCategory category) const = 0;
    virtual int customisedCategoryCount() const = 0;
    virtual void resetToDefaults() = 0;
    // Reads the stored settings again (another writer, such as the settings sync, changed them).
    virtual void reload() {}

    // The built-in categories in declaration order without the seven income and
    // transfer ones.
    static QList<TransactionCategory> displayCategories()
    {
        QList<TransactionCategory> out;
        for (TransactionCategory category : allCases<TransactionCategory>())
            if (!isIncome(category) && category != TransactionCategory::transfers)
                out.append(category);
        return out;
    }
};
