/*
 * Restores one entity's assumptions from the settings into memory and saves each later change
 * under that entity's keys. The constructor fills the fields through the load helpers, which swap
 * unusable stored values for a default or for no override. From then on the getters answer from
 * the fields alone. Each setter passes its field, key and signal to one of three assign helpers,
 * which hand assignStored a write step and an announce step. Getters and assign helpers assert the
 * thread first, because the fields have no lock.
 */
#include "planning/FIRESettingsStore.h"

#include "core/SettingsStore.h"
#include "core/StoredField.h"

#include <QThread>

#include <cmath>

// The prefix is joined as it stands, so it must already end in its separator: "entity.X." gives
// "entity.X.fire.withdrawalRate". These texts are the storage format; changing one leaves values
// saved under the old key unread.
FIRESettingsStore::Keys::Keys(const QString &prefix)
    : withdrawalRate(prefix + QStringLiteral("fire.withdrawalRate"))
    , realReturn(prefix + QStringLiteral("fire.realReturn"))
    , currentAge(prefix + QStringLiteral("fire.currentAge"))
    , targetAge(prefix + QStringLiteral("fire.targetRetirementAge"))
    , expensesOverride(prefix + QStringLiteral("fire.annualExpensesOverride"))
    , netWorthOverride(prefix + QStringLiteral("fire.netWorthOverride"))
    , plannedContribution(prefix + QStringLiteral("fire.plannedMonthlyContribution"))
    , contributionRaise(prefix + QStringLiteral("fire.contributionAnnualRaise"))
{
}

// The keys are built in the initialiser list because every load in the body needs them. Fields are
// assigned directly, not through the setters, so loading neither writes back nor signals.
FIRESettingsStore::FIRESettingsStore(SettingsStore &defaults, const QString &prefix, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_keys(prefix)
{
    // A restored NaN, infinity or absurd age would break every projection, so only what the
    // FIRE controls could have set is kept.
    m_withdrawalRate = loadDouble(m_keys.withdrawalRate, defaultWithdrawalRate, minWithdrawalRate, maxWithdrawalRate);
    m_realReturn = loadDouble(m_keys.realReturn, defaultRealReturn, minRealReturn, maxRealReturn);
    m_currentAge = loadAge(m_keys.currentAge, defaultCurrentAge, minCurrentAge, maxCurrentAge);
    m_targetRetirementAge =
        loadAge(m_keys.targetAge, defaultTargetRetirementAge, minTargetRetirementAge, maxTargetRetirementAge);
    m_annualExpensesOverride = loadOverride(m_keys.expensesOverride);
    m_netWorthOverride = loadOverride(m_keys.netWorthOverride);
    m_plannedMonthlyContribution = loadOverride(m_keys.plannedContribution);
    // The raise has no range, unlike the rates above: any finite value is kept, a negative one
    // included.
    const double raise = m_defaults.doubleValue(m_keys.contributionRaise);
    m_contributionAnnualRaise = std::isfinite(raise) ? raise : defaultContributionAnnualRaise;
}

void FIRESettingsStore::assertThread() const
{
    // Compares with the thread this object belongs to, so moving the object moves the permitted
    // thread too. The check vanishes in builds without Qt assertions.
    Q_ASSERT_X(QThread::currentThread() == thread(), "FIRESettingsStore", "used off the GUI thread");
}

// An out-of-range value is replaced, not clamped: a stored withdrawal rate of 0.07 loads as the
// default 0.04, not as the maximum 0.06.
double FIRESettingsStore::loadDouble(const QString &key, double fallback, double minimum, double maximum) const
{
    const double value = m_defaults.doubleValue(key);
    return value >= minimum && value <= maximum ? value : fallback;  // false for NaN
}

int FIRESettingsStore::loadAge(const QString &key, int fallback, int minimum, int maximum) const
{
    // The range is tested on the 64-bit value before narrowing. Casting first could wrap a stored
    // 4294967331 to a plausible age of 35.
    const qint64 value = m_defaults.integer(key);
    return value >= minimum && value <= maximum ? int(value) : fallback;
}

std::optional<Decimal> FIRESettingsStore::loadOverride(const QString &key) const
{
    const double value = m_defaults.doubleValue(key);
    // Infinity passes the test against 0, so finiteness needs its own check.
    if (!std::isfinite(value) || !(value > 0))
        return std::nullopt;
    // The conversion itself yields an optional, so a double it cannot represent also reads as no
    // override.
    return Decimal::fromDouble(value);
}

double FIRESettingsStore::withdrawalRate() const { assertThread(); return m_withdrawalRate; }
double FIRESettingsStore::realReturn() const { assertThread(); return m_realReturn; }
int FIRESettingsStore::currentAge() const { assertThread(); return m_currentAge; }
int FIRESettingsStore::targetRetirementAge() const { assertThread(); return m_targetRetirementAge; }
std::optional<Decimal> FIRESettingsStore::annualExpensesOverride() const { assertThread(); return m_annualExpensesOverride; }
std::optional<Decimal> FIRESettingsStore::netWorthOverride() const { assertThread(); return m_netWorthOverride; }
std::optional<Decimal> FIRESettingsStore::plannedMonthlyContribution() const { assertThread(); return m_plannedMonthlyContribution; }
double FIRESettingsStore::contributionAnnualRaise() const { assertThread(); return m_contributionAnnualRaise; }

// No range is checked here, so callers keep to the limits in the header: loading would turn an
// out-of-range rate back into the default.
bool FIRESettingsStore::setWithdrawalRate(double value)
{
    return assignDouble(m_withdrawalRate, value, m_keys.withdrawalRate, &FIRESettingsStore::withdrawalRateChanged);
}

bool FIRESettingsStore::setRealReturn(double value)
{
    return assignDouble(m_realReturn, value, m_keys.realReturn, &FIRESettingsStore::realReturnChanged);
}

bool FIRESettingsStore::setCurrentAge(int value)
{
    return assignInt(m_currentAge, value, m_keys.currentAge, &FIRESettingsStore::currentAgeChanged);
}

bool FIRESettingsStore::setTargetRetirementAge(int value)
{
    return assignInt(m_targetRetirementAge, value, m_keys.targetAge, &FIRESettingsStore::targetRetirementAgeChanged);
}

// Passing no value clears the override and removes its key.
bool FIRESettingsStore::setAnnualExpensesOverride(const std::optional<Decimal> &value)
{
    return assignOptional(m_annualExpensesOverride, value, m_keys.expensesOverride,
                          &FIRESettingsStore::annualExpensesOverrideChanged);
}

bool FIRESettingsStore::setNetWorthOverride(const std::optional<Decimal> &value)
{
    return assignOptional(m_netWorthOverride, value, m_keys.netWorthOverride, &FIRESettingsStore::netWorthOverrideChanged);
}

bool FIRESettingsStore::setPlannedMonthlyContribution(const std::optional<Decimal> &value)
{
    return assignOptional(m_plannedMonthlyContribution, value, m_keys.plannedContribution,
                          &FIRESettingsStore::plannedMonthlyContributionChanged);
}

bool FIRESettingsStore::setContributionAnnualRaise(double value)
{
    return assignDouble(m_contributionAnnualRaise, value, m_keys.contributionRaise,
                        &FIRESettingsStore::contributionAnnualRaiseChanged);
}

bool FIRESettingsStore::persistOptionalDecimal(const std::optional<Decimal> &value, const QString &key)
{
    assertThread();
    // Zero and negative amounts are stored as an absent key, which agrees with loadOverride: it
    // accepts only amounts above 0.
    if (value && *value > Decimal(0))
        return m_defaults.setDouble(key, value->toDouble());
    return m_defaults.remove(key);
}

// Taking the signal as a member pointer lets one helper serve every double field. Field, key and
// signal must belong together; the compiler cannot notice a mismatched trio.
bool FIRESettingsStore::assignDouble(double &field, double value, const QString &key,
                                     void (FIRESettingsStore::*signal)())
{
    assertThread();
    // Both lambdas capture by reference, so they may run only while this call is active.
    return assignStored(field, value, [&] { return m_defaults.setDouble(key, value); }, [&] { announce(signal); });
}

bool FIRESettingsStore::assignInt(int &field, int value, const QString &key, void (FIRESettingsStore::*signal)())
{
    assertThread();
    return assignStored(field, value, [&] { return m_defaults.setInteger(key, value); }, [&] { announce(signal); });
}

bool FIRESettingsStore::assignOptional(std::optional<Decimal> &field, const std::optional<Decimal> &value,
                                       const QString &key, void (FIRESettingsStore::*signal)())
{
    assertThread();
    // Writing goes through persistOptionalDecimal because an optional has two stored forms, a
    // number or no key at all.
    return assignStored(field, value, [&] { return persistOptionalDecimal(value, key); }, [&] { announce(signal); });
}

void FIRESettingsStore::announce(void (FIRESettingsStore::*signal)())
{
    // The parentheses are required, since a call binds tighter than ->*. Directly connected slots
    // of the specific signal finish before changed() goes out.
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}
