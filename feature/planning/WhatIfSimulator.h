#pragma once

#include "core/Decimal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"
#include "planning/FIREProjection.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <optional>

// The arithmetic of the what-if section: the starting figures of one entity, gathered once
// per load, and what a set of adjustments changes about them. Pure functions over plain
// values, callable on any thread; nothing is stored.
class WhatIfSimulator
{
public:
    static constexpr int defaultHorizonYears = 5;

    struct CategoryAmount
    {
        TransactionCategory category;
        Decimal amount;

        bool operator==(const CategoryAmount &) const = default;
    };

    // One subscription as the caller shows it; `key` identifies it in the adjustments.
    struct SubscriptionLine
    {
        QString key;
        QString name;
        Decimal monthlyCost;

        bool operator==(const SubscriptionLine &) const = default;
    };

    // A copy of the FIRE settings; the simulator never reads the settings store. The
    // net-worth override is the caller's to apply to the net worth it passes.
    struct FIRESettingsSnapshot
    {
        double withdrawalRate = 0;
        double realReturn = 0;
        int currentAge = 0;
        int targetRetirementAge = 0;
        std::optional<Decimal> annualExpensesOverride;
        std::optional<Decimal> plannedMonthlyContribution;
        double contributionAnnualRaise = 0;

        bool operator==(const FIRESettingsSnapshot &) const = default;
    };

    struct EmergencyFund
    {
        Decimal current;
        Decimal target;
    };

    struct Baseline
    {
        // Average monthly spending per built-in category over the three months before the
        // reference month, largest first.
        QList<CategoryAmount> monthlySpending;
        Decimal monthlyIncome;
        QList<SubscriptionLine> subscriptions;
        Decimal netWorth;
        double withdrawalRate = 0;
        double realReturn = 0;
        int currentAge = 0;
        int targetRetirementAge = 0;
        Decimal annualExpenses;
        Decimal annualSavings;
        std::optional<Decimal> plannedAnnualContribution;
        double contributionRaise = 0;
        std::optional<Decimal> emergencyFundCurrent;
        std::optional<Decimal> emergencyFundTarget;

        // The planned contribution when there is a plan, else the annual savings.
        Decimal effectiveAnnualContribution() const
        {
            return plannedAnnualContribution ? *plannedAnnualContribution : annualSavings;
        }

        bool operator==(const Baseline &) const = default;
    };

    struct Adjustments
    {
        // Fraction of a category's average cut; a missing category means 0. Not clamped.
        QHash<TransactionCategory, double> categoryCuts;
        QSet<QString> cancelledSubscriptionKeys;
        // On top of what is freed, per month; may be 0 or negative.
        Decimal extraMonthlyDeposit;

        // Every cut equal to 0 (a NaN is not 0), nothing cancelled, no extra deposit.
        bool isEmpty() const;

        bool operator==(const Adjustments &) const = default;
    };

    struct Outcome
    {
        Decimal monthlyFreed;
        Decimal monthlyRedirected;
        FIREProjection fireBefore;
        FIREProjection fireAfter;
        std::optional<int> fireAgeBefore;
        std::optional<int> fireAgeAfter;
        std::optional<int> emergencyFundMonths;
        int horizonYears = 0;
        Decimal netWorthAtHorizonBefore;
        Decimal netWorthAtHorizonAfter;

        bool operator==(const Outcome &) const = default;
    };

    static Baseline baseline(const QList<Transaction> &transactions, const QList<SubscriptionLine> &subscriptions,
                             const Decimal &netWorth, const std::optional<EmergencyFund> &emergencyFund,
                             const FIRESettingsSnapshot &settings, const QDateTime &referenceDate,
                             const QTimeZone &calendar);

    // Cheap: walks only the baseline's short lists.
    static Outcome simulate(const Baseline &baseline, const Adjustments &adjustments, int horizonYears);

    WhatIfSimulator() = delete;
};
