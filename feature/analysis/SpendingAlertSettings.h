#pragma once

#include "analysis/AlertSettingsSnapshot.h"
#include "analysis/CategoryAlertThreshold.h"
#include "analysis/ComparisonPeriod.h"
#include "core/Decimal.h"
#include "model/TransactionCategory.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class SettingsStore;

// The spending-alert and budget settings of one financial entity, over four keys behind
// the entity's prefix in the settings store. Reads the store once, when made, and writes
// every assignment at once (also an unchanged value); signals only real changes. It does
// not watch the store: a holder made later sees other writers' changes.
//
// GUI thread only; code elsewhere works on a snapshot(). A write the store refuses is
// reported by the setter's result and writeFailed(); the earlier value then holds, and
// no change is signalled.
class SpendingAlertSettings : public QObject
{
    Q_OBJECT

public:
    struct Keys
    {
        QString comparisonPeriod;
        QString categoryThresholds;
        QString maxAlerts;
        QString alertsEnabled;
    };

    SpendingAlertSettings(SettingsStore &store, const QString &prefix, QObject *parent = nullptr);

    const Keys &keys() const { return m_keys; }

    ComparisonPeriod comparisonPeriod() const;
    const QHash<TransactionCategory, CategoryAlertThreshold> &categoryThresholds() const;
    int maxAlerts() const;
    bool alertsEnabled() const;

    bool setComparisonPeriod(ComparisonPeriod period);
    bool setCategoryThresholds(const QHash<TransactionCategory, CategoryAlertThreshold> &thresholds);
    bool setMaxAlerts(int maxAlerts);
    bool setAlertsEnabled(bool enabled);

    // The stored entry, else the category's default.
    CategoryAlertThreshold threshold(TransactionCategory category) const;
    // Each changes one field of threshold(category) and stores the whole dictionary.
    bool setThreshold(double threshold, TransactionCategory category);
    bool setEnabled(bool enabled, TransactionCategory category);
    bool setComparisonPeriod(std::optional<ComparisonPeriod> period, TransactionCategory category);
    bool setBudgetLimit(std::optional<Decimal> limit, TransactionCategory category);
    // Back to the default entry: no own baseline, no limit.
    bool resetCategory(TransactionCategory category);

    ComparisonPeriod effectiveComparisonPeriod(TransactionCategory category) const;
    std::optional<Decimal> budgetLimit(TransactionCategory category) const;
    bool hasBudgetLimit(TransactionCategory category) const;
    // Stored entries with a limit above zero, in no defined order.
    QList<TransactionCategory> budgetedCategories() const;
    // Enabled, and a changed threshold, an own baseline or a budget.
    bool hasCustomSettings(TransactionCategory category) const;
    int customizedCategoryCount() const;

    // Last month, the default dictionary, 3, on; each written.
    void resetToDefaults();

    AlertSettingsSnapshot snapshot() const;

    // Built-in categories in declaration order less the six income kinds and transfers.
    static const QList<TransactionCategory> &alertableCategories();
    static double defaultThreshold(TransactionCategory category);
    // The category's default entry: its threshold, enabled unless it is not alertable.
    static CategoryAlertThreshold defaultEntry(TransactionCategory category);
    // All 36 default entries.
    static QHash<TransactionCategory, CategoryAlertThreshold> defaultThresholds();

Q_SIGNALS:
    void comparisonPeriodChanged();
    void categoryThresholdsChanged();
    void maxAlertsChanged();
    void alertsEnabledChanged();
    // The store did not take the value of `key`.
    void writeFailed(const QString &key);

private:
    void assertThread() const;
    bool report(bool written, const QString &key);
    bool writeThresholds();
    bool changeEntry(TransactionCategory category, const CategoryAlertThreshold &entry);

    SettingsStore &m_store;
    Keys m_keys;
    ComparisonPeriod m_comparisonPeriod = ComparisonPeriod::lastMonth;
    QHash<TransactionCategory, CategoryAlertThreshold> m_thresholds;
    int m_maxAlerts = 3;
    bool m_alertsEnabled = true;
};
