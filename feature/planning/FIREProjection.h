#pragma once

#include "core/Decimal.h"

#include <optional>

// One FIRE projection: seven inputs and every figure derived from them. A plain value,
// usable on any thread. Money stays decimal; times, rates and ratios are doubles.
// Impossible inputs give 0, no value or false, never a trap: a NaN, an infinity or a
// figure beyond the integer range gives no value where the result is optional.
struct FIREProjection
{
    Decimal annualExpenses;
    double withdrawalRate = 0;
    Decimal currentNetWorth;
    double realReturn = 0;
    Decimal annualSavings;
    int currentAge = 0;
    int targetRetirementAge = 0;

    static constexpr double leanMultiplier = 0.7;
    static constexpr double fatMultiplier = 1.5;

    // annualExpenses > 0 and withdrawalRate > 0.
    bool hasValidInputs() const;

    // annualExpenses / withdrawalRate; 0 without valid inputs.
    Decimal fiNumber() const;
    // (annualExpenses x multiplier) / withdrawalRate, multiplied first; 0 without valid inputs.
    Decimal fiNumber(double multiplier) const;
    Decimal leanFINumber() const { return fiNumber(leanMultiplier); }
    Decimal fatFINumber() const { return fiNumber(fatMultiplier); }
    // fiNumber - currentNetWorth when above 0, else 0.
    Decimal fiGap() const;
    // currentNetWorth / fiNumber held to 0..1; 0 when the FI number is not above 0.
    double progress() const;
    bool isFinanciallyIndependent() const;
    // targetRetirementAge - currentAge when positive, else 0.
    int yearsUntilTargetAge() const;

    // Closed form at today's savings rate, fractional.
    std::optional<double> yearsToFIRE() const;
    // currentAge + yearsToFIRE rounded up.
    std::optional<int> estimatedFIREAge() const;
    // `age` + `years` rounded up to a whole year, where a time within a millionth of a
    // year above a whole number (floating-point noise: 9.0000001) counts as that number.
    // None when it is not finite or does not fit an int.
    static std::optional<int> ageAfter(int age, double years);
    static constexpr double wholeYearTolerance = 1e-6;
    bool isBehindTarget() const;
    // The net worth today that compounds to the FI number by the target age.
    Decimal coastFINumber() const;
    bool isCoastFI() const;
    // Valid inputs, short of FI, and no closed-form time.
    bool isUnreachable() const;

    // plannedMonthly x 12 when given, else annualSavings.
    Decimal annualContribution(const std::optional<Decimal> &plannedMonthly) const;
    // Year by year over at most 100 years, the contribution growing by annualRaise a year;
    // the year that reaches FI is interpolated.
    std::optional<double> yearsToFIRE(const Decimal &annualContribution, double annualRaise) const;
    // The first year's contribution, growing by annualRaise, that reaches FI at the target age.
    std::optional<Decimal> requiredAnnualContribution(double annualRaise) const;
    std::optional<Decimal> requiredMonthlyContribution(double annualRaise) const;

    bool operator==(const FIREProjection &) const = default;
};
