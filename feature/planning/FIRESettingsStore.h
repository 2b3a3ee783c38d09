#pragma once

#include "core/Decimal.h"

#include <QObject>
#include <QString>

#include <optional>

class SettingsStore;

// One entity's FIRE assumptions, kept in the settings under the entity's key prefix ("" for
// the default entity, "entity.<UUID>." otherwise; the backup uses the same keys). Lives on
// the GUI thread.
//
// Loading keeps a stored value only where a projection can use it: finite and within the
// range the FIRE controls offer, overrides finite and above 0; anything else reads as the
// default. Every assignment is written at once, also of an equal value; the signals fire
// only on a real change (a NaN always counts as one). A setter returns false when the
// settings file could not be written; the earlier value then holds, and no signal fires.
class FIRESettingsStore : public QObject
{
    Q_OBJECT

public:
    struct Keys
    {
        explicit Keys(const QString &prefix);

        QString withdrawalRate;
        QString realReturn;
        QString currentAge;
        QString targetAge;
        QString expensesOverride;
        QString netWorthOverride;
        QString plannedContribution;
        QString contributionRaise;
    };

    static constexpr double defaultWithdrawalRate = 0.04;
    static constexpr double defaultRealReturn = 0.05;
    static constexpr int defaultCurrentAge = 35;
    static constexpr int defaultTargetRetirementAge = 65;
    static constexpr double defaultContributionAnnualRaise = 0;

    // The ranges a loaded value must lie in (both ends included).
    static constexpr double minWithdrawalRate = 0.02;
    static constexpr double maxWithdrawalRate = 0.06;
    static constexpr double minRealReturn = 0.01;
    static constexpr double maxRealReturn = 0.10;
    static constexpr int minCurrentAge = 18;
    static constexpr int maxCurrentAge = 90;
    static constexpr int minTargetRetirementAge = 30;
    static constexpr int maxTargetRetirementAge = 90;

    // Loads every value of `prefix` from `defaults`, which must outlive the store.
    FIRESettingsStore(SettingsStore &defaults, const QString &prefix, QObject *parent = nullptr);

    const Keys &keys() const { return m_keys; }

    double withdrawalRate() const;
    double realReturn() const;
    int currentAge() const;
    int targetRetirementAge() const;
    std::optional<Decimal> annualExpensesOverride() const;
    std::optional<Decimal> netWorthOverride() const;
    std::optional<Decimal> plannedMonthlyContribution() const;
    double contributionAnnualRaise() const;

    bool setWithdrawalRate(double value);
    bool setRealReturn(double value);
    bool setCurrentAge(int value);
    bool setTargetRetirementAge(int value);
    bool setAnnualExpensesOverride(const std::optional<Decimal> &value);
    bool setNetWorthOverride(const std::optional<Decimal> &value);
    bool setPlannedMonthlyContribution(const std::optional<Decimal> &value);
    bool setContributionAnnualRaise(double value);

    // Writes the double of the value under `key` when it is present and above 0, and
    // removes the key otherwise.
    bool persistOptionalDecimal(const std::optional<Decimal> &value, const QString &key);

Q_SIGNALS:
    void withdrawalRateChanged();
    void realReturnChanged();
    void currentAgeChanged();
    void targetRetirementAgeChanged();
    void annualExpensesOverrideChanged();
    void netWorthOverrideChanged();
    void plannedMonthlyContributionChanged();
    void contributionAnnualRaiseChanged();
    // After any of the above.
    void changed();

private:
    void assertThread() const;
    double loadDouble(const QString &key, double fallback, double minimum, double maximum) const;
    int loadAge(const QString &key, int fallback, int minimum, int maximum) const;
    std::optional<Decimal> loadOverride(const QString &key) const;
    bool assignDouble(double &field, double value, const QString &key, void (FIRESettingsStore::*signal)());
    bool assignInt(int &field, int value, const QString &key, void (FIRESettingsStore::*signal)());
    bool assignOptional(std::optional<Decimal> &field, const std::optional<Decimal> &value, const QString &key,
                        void (FIRESettingsStore::*signal)());
    void announce(void (FIRESettingsStore::*signal)());

    SettingsStore &m_defaults;
    Keys m_keys;
    double m_withdrawalRate = defaultWithdrawalRate;
    double m_realReturn = defaultRealReturn;
    int m_currentAge = defaultCurrentAge;
    int m_targetRetirementAge = defaultTargetRetirementAge;
    std::optional<Decimal> m_annualExpensesOverride;
    std::optional<Decimal> m_netWorthOverride;
    std::optional<Decimal> m_plannedMonthlyContribution;
    double m_contributionAnnualRaise = defaultContributionAnnualRaise;
};
