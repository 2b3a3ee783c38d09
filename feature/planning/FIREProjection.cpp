/*
 * Works out from one set of inputs how much wealth covers the yearly expenses, how long it takes
 * to get there and what must be saved to arrive by the target age. fiNumber() is the target that
 * the other results build on, and it returns 0 for invalid inputs, so the yes-or-no methods check
 * hasValidInputs() before comparing with it. Money stays in Decimal until powers or logarithms are
 * needed, then goes through double, where non-finite results become none. The methods are const
 * and change no field.
 */
#include "planning/FIREProjection.h"

#include "core/CheckedMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

std::optional<double> finiteOrNone(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> FIREProjection::ageAfter(int age, double years)
{
    // Rounds up to a whole year, but first takes off the tolerance so that rounding noise just
    // above a whole number does not add a year. Age 40 and 12.4 years give 53, as long as the
    // tolerance is below 0.4.
    const std::optional<qint64> whole = checkedCeilToInt(years - wholeYearTolerance);
    if (!whole)
        return std::nullopt;
    const std::optional<qint64> sum = checkedAdd(age, *whole);
    if (!sum || *sum > std::numeric_limits<int>::max() || *sum < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(*sum);
}

bool FIREProjection::hasValidInputs() const
{
    return annualExpenses > Decimal(0) && withdrawalRate > 0;
}

Decimal FIREProjection::fiNumber() const
{
    return fiNumber(1.0);
}

// Expenses times the multiplier, divided by the withdrawal rate: 40000 at 0.04 gives 1000000, and
// a multiplier of 1.5 gives 1500000. A factor that does not convert or a division that fails also
// ends in 0.
Decimal FIREProjection::fiNumber(double multiplier) const
{
    if (!hasValidInputs())
        return Decimal(0);
    const std::optional<Decimal> factor = Decimal::fromDouble(multiplier);
    const std::optional<Decimal> rate = Decimal::fromDouble(withdrawalRate);
    if (!factor || !rate)
        return Decimal(0);
    return (annualExpenses * *factor).dividedBy(*rate).value_or(Decimal(0));
}

Decimal FIREProjection::fiGap() const
{
    const Decimal gap = fiNumber() - currentNetWorth;
    return gap > Decimal(0) ? gap : Decimal(0);
}

double FIREProjection::progress() const
{
    const Decimal fi = fiNumber();
    if (!(fi > Decimal(0)))
        return 0;
    const double ratio = currentNetWorth.dividedBy(fi).value_or(Decimal(0)).toDouble();
    // Negative net worth shows as 0 and a surplus as 1; 250000 of 1000000 is 0.25.
    return std::clamp(ratio, 0.0, 1.0);
}

bool FIREProjection::isFinanciallyIndependent() const
{
    // Without the input check, a target of 0 would count as reached by any net worth that is not
    // negative.
    return hasValidInputs() && currentNetWorth >= fiNumber();
}

int FIREProjection::yearsUntilTargetAge() const
{
    // Subtracted in 64 bits, since two extreme int ages could overflow an int.
    const qint64 years = qint64(targetRetirementAge) - qint64(currentAge);
    return years > 0 ? int(std::min<qint64>(years, std::numeric_limits<int>::max())) : 0;
}

std::optional<double> FIREProjection::yearsToFIRE() const
{
    if (!hasValidInputs())
        return std::nullopt;
    const double f = fiNumber().toDouble();
    const double n = currentNetWorth.toDouble();
    const double s = annualSavings.toDouble();
    const double r = realReturn;
    if (std::isnan(r))
        return std::nullopt;
    if (n >= f)
        return 0.0;
    // Without growth the gap closes in a straight line: 600000 missing at 50000 a year takes 12
    // years. A negative return is treated as zero here.
    if (r <= 0) {
        if (s > 0)
            return finiteOrNone((f - n) / s);
        return std::nullopt;
    }
    // Solves n(1+r)^t + s((1+r)^t - 1)/r = f for t, which gives (1+r)^t = (f+k)/(n+k). With n = 0,
    // f = 1000000, s = 50000 and r = 0.05, k is 1000000, the quotient is 2 and t is about 14.2
    // years.
    const double k = s / r;
    // Here n*r + s is zero or less: the yearly loss on a negative net worth eats all the savings,
    // so the balance does not rise.
    if (n + k <= 0)
        return std::nullopt;
    const double q = (f + k) / (n + k);
    if (!(q > 0))
        return std::nullopt;
    // log1p keeps a tiny return from rounding 1 + r to 1; a zero logarithm still gives
    // an infinite (so no) value rather than a trap.
    const std::optional<double> years = finiteOrNone(std::log(q) / std::log1p(r));
    if (!years)
        return std::nullopt;
    return *years > 0 ? *years : 0.0;
}

std::optional<int> FIREProjection::estimatedFIREAge() const
{
    const std::optional<double> years = yearsToFIRE();
    if (!years)
        return std::nullopt;
    return ageAfter(currentAge, *years);
}

bool FIREProjection::isBehindTarget() const
{
    if (!hasValidInputs() || !(currentNetWorth < fiNumber()) || !(currentAge < targetRetirementAge))
        return false;
    // Compares unrounded years, so 10.2 years with 10 left is behind. No estimate at all gives
    // false; isUnreachable() reports that case.
    const std::optional<double> years = yearsToFIRE();
    return years && *years > double(qint64(targetRetirementAge) - qint64(currentAge));
}

// The net worth that grows to the FI number by the target age with no further saving: 1000000 at
// 5% over 20 years needs about 376889 today. At or past the target age, or without a positive
// return, it is the full FI number.
Decimal FIREProjection::coastFINumber() const
{
    if (!hasValidInputs())
        return Decimal(0);
    const Decimal fi = fiNumber();
    const double growth = 1.0 + (realReturn > 0 ? realReturn : 0.0);
    const double factor = std::pow(growth, double(yearsUntilTargetAge()));
    if (!(factor > 0))
        return fi;
    // A factor too large for a double compounds anything to FI: nothing is needed today.
    const std::optional<Decimal> divisor = Decimal::fromDouble(factor);
    if (!divisor)
        return Decimal(0);
    return fi.dividedBy(*divisor).value_or(Decimal(0));
}

bool FIREProjection::isCoastFI() const
{
    return hasValidInputs() && currentNetWorth >= coastFINumber();
}

bool FIREProjection::isUnreachable() const
{
    return hasValidInputs() && currentNetWorth < fiNumber() && !yearsToFIRE();
}

Decimal FIREProjection::annualContribution(const std::optional<Decimal> &plannedMonthly) const
{
    return plannedMonthly ? *plannedMonthly * Decimal(12) : annualSavings;
}

std::optional<double> FIREProjection::yearsToFIRE(const Decimal &annualContribution, double annualRaise) const
{
    if (!hasValidInputs())
        return std::nullopt;
    const double f = fiNumber().toDouble();
    const double n = currentNetWorth.toDouble();
    if (!(f > n))
        return 0.0;
    const double c = annualContribution.toDouble();
    const double r = realReturn;
    const double g = annualRaise;
    double balance = n;
    // Steps year by year because the contribution grows by the raise; it is added at the end of
    // the year, the first one unraised. A target not reached within 100 years gives none.
    for (int year = 0; year < 100; ++year) {
        const double next = balance * (1 + r) + c * std::pow(1 + g, year);
        // The balance is still below f here, so the divisor is positive. The last year is split
        // evenly: with no return and 10000 a year towards 25000, the balance is 20000 after two
        // years and the answer is 2.5.
        if (next >= f)
            return finiteOrNone(year + (f - balance) / (next - balance));
        // A positive contribution is not given up on while the balance falls, since later raises
        // may turn it.
        if (!(next > balance) && c <= 0)
            return std::nullopt;
        balance = next;
    }
    return std::nullopt;
}

std::optional<Decimal> FIREProjection::requiredAnnualContribution(double annualRaise) const
{
    const qint64 years = qint64(targetRetirementAge) - qint64(currentAge);
    if (years <= 0)
        return std::nullopt;
    const double n = double(years);
    const double f = fiNumber().toDouble();
    const double worth = currentNetWorth.toDouble();
    const double r = realReturn;
    const double g = annualRaise;
    const double growth = std::pow(1 + r, n);
    const double grown = worth * growth;
    // Zero worth times an infinite growth is NaN, which the next test would take for a target
    // already met.
    if (std::isnan(grown))
        return std::nullopt;
    if (!(f > grown))
        return Decimal(0);
    // What a first contribution of 1 grows to, with the same year-end timing as the loop in
    // yearsToFIRE: for r = 0.05, g = 0 and two years it is 1.05 + 1 = 2.05. Equal rates would
    // divide zero by zero, so they use the limit n(1+r)^(n-1).
    const double factor = std::fabs(r - g) < 1e-9 ? n * std::pow(1 + r, n - 1)
                                                  : (growth - std::pow(1 + g, n)) / (r - g);
    if (!(factor > 0))
        return std::nullopt;
    // fromDouble gives none for a non-finite quotient.
    return Decimal::fromDouble((f - grown) / factor);
}

std::optional<Decimal> FIREProjection::requiredMonthlyContribution(double annualRaise) const
{
    const std::optional<Decimal> annual = requiredAnnualContribution(annualRaise);
    if (!annual)
        return std::nullopt;
    return *annual / Decimal(12);
}
