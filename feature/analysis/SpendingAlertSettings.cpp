/*
 * Keeps the alert and budget settings of one entity in memory and mirrors each change into the
 * settings store. The constructor loads the fields; later reads come from memory, and the setters
 * hand assignStored a field, a write and a signal. Edits to one category run through threshold(),
 * changeEntry() and setCategoryThresholds(), so the dictionary has one way in. Defaults come from
 * a table indexed by enum value.
 */
#include "analysis/SpendingAlertSettings.h"

#include "core/SettingsStore.h"
#include "core/StoredField.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <limits>

namespace {

// The threshold is in euros; `alertable` also becomes the category's initial enabled state.
struct DefaultRow
{
    TransactionCategory category;
    double threshold;
    bool alertable;
};

constexpr DefaultRow kDefaults[] = {
#define TILLWISE_ALERT_DEFAULT(c, threshold, alertable) {TransactionCategory::c, threshold, alertable},
#include "analysis/AlertDefaults.inc"
#undef TILLWISE_ALERT_DEFAULT
};

// Counts the rows only; their order is checked on lookup in defaultRow().
static_assert(std::size(kDefaults) == 36, "one default per built-in category");

// Indexes by enum value, which works only while row n holds the category of value n. Release
// builds drop the assertion, and a misplaced row would then hand back another category's defaults.
const DefaultRow &defaultRow(TransactionCategory category)
{
    const DefaultRow &row = kDefaults[qsizetype(category)];
    Q_ASSERT_X(row.category == category, "AlertDefaults.inc", "rows out of declaration order");
    return row;
}

// Parses the stored dictionary. One entry that fromJson rejects clears *ok and discards the rest,
// so the caller falls back to the defaults; a key that names no known category is merely skipped.
// A stored {} gives an empty map with *ok true, and threshold() then supplies each default. `ok`
// must not be null.
QHash<TransactionCategory, CategoryAlertThreshold> decodeThresholds(const QByteArray &data, bool *ok)
{
    QHash<TransactionCategory, CategoryAlertThreshold> result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    *ok = error.error == QJsonParseError::NoError && document.isObject();
    if (!*ok)
        return result;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Parsed before the key is looked at, so a malformed entry fails the whole dictionary even
        // under an unknown category.
        const std::optional<CategoryAlertThreshold> entry = CategoryAlertThreshold::fromJson(it.value());
        if (!entry) {
            *ok = false;
            return {};
        }
        if (const auto category = fromRawValue<TransactionCategory>(it.key()))
            result.insert(*category, *entry);
    }
    return result;
}

} // namespace

// Only reads; defaults are not written back. The key list follows the field order of Keys, so
// reordering that struct alone would swap the stored settings. The store is held by reference and
// must outlive this object.
SpendingAlertSettings::SpendingAlertSettings(SettingsStore &store, const QString &prefix, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_keys{prefix + QStringLiteral("spendingAlert.comparisonPeriod"),
             prefix + QStringLiteral("spendingAlert.categoryThresholds"),
             prefix + QStringLiteral("spendingAlert.maxAlerts"), prefix + QStringLiteral("spendingAlert.enabled")}
{
    if (const std::optional<QString> text = m_store.string(m_keys.comparisonPeriod))
        m_comparisonPeriod = fromRawValue<ComparisonPeriod>(*text).value_or(ComparisonPeriod::lastMonth);

    // Stays false both when the key is missing and when decoding fails, so either case loads the
    // defaults.
    bool decoded = false;
    if (const std::optional<QByteArray> data = m_store.data(m_keys.categoryThresholds))
        m_thresholds = decodeThresholds(*data, &decoded);
    if (!decoded)
        m_thresholds = defaultThresholds();

    // contains() tells a missing key, which leaves the initial 3, from a stored number.
    if (m_store.contains(m_keys.maxAlerts)) {
        // A backup can hold any integer; one beyond int clamps rather than wraps.
        const qint64 stored = m_store.integer(m_keys.maxAlerts);
        m_maxAlerts = int(std::clamp<qint64>(stored, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    if (m_store.contains(m_keys.alertsEnabled))
        m_alertsEnabled = m_store.boolValue(m_keys.alertsEnabled);
}

// Compares with the thread this QObject lives in, in debug builds only.
void SpendingAlertSettings::assertThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "SpendingAlertSettings", "used off the GUI thread");
}

// Passes the store's answer through, so that a write lambda can both signal a refusal and return
// it to assignStored.
bool SpendingAlertSettings::report(bool written, const QString &key)
{
    if (!written)
        Q_EMIT writeFailed(key);
    return written;
}

ComparisonPeriod SpendingAlertSettings::comparisonPeriod() const
{
    assertThread();
    return m_comparisonPeriod;
}

const QHash<TransactionCategory, CategoryAlertThreshold> &SpendingAlertSettings::categoryThresholds() const
{
    assertThread();
    return m_thresholds;
}

int SpendingAlertSettings::maxAlerts() const
{
    assertThread();
    return m_maxAlerts;
}

bool SpendingAlertSettings::alertsEnabled() const
{
    assertThread();
    return m_alertsEnabled;
}

bool SpendingAlertSettings::setComparisonPeriod(ComparisonPeriod period)
{
    assertThread();
    return assignStored(
        m_comparisonPeriod, period,
        [&] { return report(m_store.setString(m_keys.comparisonPeriod, rawValue(period)), m_keys.comparisonPeriod); },
        [this] { Q_EMIT comparisonPeriodChanged(); });
}

// Serialises m_thresholds rather than an argument, so the new map must already be in the field
// when assignStored calls this.
bool SpendingAlertSettings::writeThresholds()
{
    QJsonObject object;
    for (auto it = m_thresholds.cbegin(); it != m_thresholds.cend(); ++it)
        object.insert(rawValue(it.key()), it.value().toJson());
    const QByteArray data = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return report(m_store.setValue(m_keys.categoryThresholds, data), m_keys.categoryThresholds);
}

bool SpendingAlertSettings::setCategoryThresholds(const QHash<TransactionCategory, CategoryAlertThreshold> &thresholds)
{
    assertThread();
    return assignStored(m_thresholds, thresholds, [this] { return writeThresholds(); },
                        [this] { Q_EMIT categoryThresholdsChanged(); });
}

bool SpendingAlertSettings::setMaxAlerts(int maxAlerts)
{
    assertThread();
    return assignStored(
        m_maxAlerts, maxAlerts, [&] { return report(m_store.setInteger(m_keys.maxAlerts, maxAlerts), m_keys.maxAlerts); },
        [this] { Q_EMIT maxAlertsChanged(); });
}

bool SpendingAlertSettings::setAlertsEnabled(bool enabled)
{
    assertThread();
    return assignStored(
        m_alertsEnabled, enabled,
        [&] { return report(m_store.setBool(m_keys.alertsEnabled, enabled), m_keys.alertsEnabled); },
        [this] { Q_EMIT alertsEnabledChanged(); });
}

CategoryAlertThreshold SpendingAlertSettings::threshold(TransactionCategory category) const
{
    assertThread();
    const auto it = m_thresholds.constFind(category);
    return it != m_thresholds.cend() ? it.value() : defaultEntry(category);
}

// Edits a copy: m_thresholds must still hold the old map when assignStored compares the two, and
// when a refused write has to leave it in force.
bool SpendingAlertSettings::changeEntry(TransactionCategory category, const CategoryAlertThreshold &entry)
{
    QHash<TransactionCategory, CategoryAlertThreshold> thresholds = m_thresholds;
    thresholds.insert(category, entry);
    return setCategoryThresholds(thresholds);
}

// Starts from threshold(), so the first edit of a category absent from the map stores its default
// entry with this one field replaced.
bool SpendingAlertSettings::setThreshold(double value, TransactionCategory category)
{
    CategoryAlertThreshold entry = threshold(category);
    entry.threshold = value;
    return changeEntry(category, entry);
}

bool SpendingAlertSettings::setEnabled(bool enabled, TransactionCategory category)
{
    CategoryAlertThreshold entry = threshold(category);
    entry.enabled = enabled;
    return changeEntry(category, entry);
}

// nullopt drops the category's own baseline, so it follows the shared period again. Observers get
// categoryThresholdsChanged(), not comparisonPeriodChanged().
bool SpendingAlertSettings::setComparisonPeriod(std::optional<ComparisonPeriod> period, TransactionCategory category)
{
    CategoryAlertThreshold entry = threshold(category);
    entry.comparisonPeriod = period;
    return changeEntry(category, entry);
}

bool SpendingAlertSettings::setBudgetLimit(std::optional<Decimal> limit, TransactionCategory category)
{
    CategoryAlertThreshold entry = threshold(category);
    entry.budgetLimit = limit;
    return changeEntry(category, entry);
}

bool SpendingAlertSettings::resetCategory(TransactionCategory category)
{
    assertThread();
    return changeEntry(category, defaultEntry(category));
}

ComparisonPeriod SpendingAlertSettings::effectiveComparisonPeriod(TransactionCategory category) const
{
    return threshold(category).comparisonPeriod.value_or(comparisonPeriod());
}

// Returns a stored limit as it is, zero included; hasBudgetLimit() tests for one that counts.
std::optional<Decimal> SpendingAlertSettings::budgetLimit(TransactionCategory category) const
{
    return threshold(category).budgetLimit;
}

bool SpendingAlertSettings::hasBudgetLimit(TransactionCategory category) const
{
    return threshold(category).hasBudget();
}

QList<TransactionCategory> SpendingAlertSettings::budgetedCategories() const
{
    assertThread();
    QList<TransactionCategory> result;
    for (auto it = m_thresholds.cbegin(); it != m_thresholds.cend(); ++it) {
        if (it.value().hasBudget())
            result.append(it.key());
    }
    return result;
}

// The enabled test comes first, so a disabled category counts as not customised even when it has a
// budget.
bool SpendingAlertSettings::hasCustomSettings(TransactionCategory category) const
{
    const CategoryAlertThreshold entry = threshold(category);
    if (!entry.enabled)
        return false;
    if (entry.threshold != defaultThreshold(category) || entry.comparisonPeriod)
        return true;
    return entry.hasBudget();
}

int SpendingAlertSettings::customizedCategoryCount() const
{
    int count = 0;
    for (TransactionCategory category : alertableCategories()) {
        if (hasCustomSettings(category))
            ++count;
    }
    return count;
}

// The four writes are independent: if one is refused the others still go ahead, and writeFailed()
// is the only report, since the results are dropped here.
void SpendingAlertSettings::resetToDefaults()
{
    setComparisonPeriod(ComparisonPeriod::lastMonth);
    setCategoryThresholds(defaultThresholds());
    setMaxAlerts(3);
    setAlertsEnabled(true);
}

// Resolves the fallbacks up front, so each category gets an entry and an effective period. With
// lastMonth shared and yearOverYear set on one category, that one maps to yearOverYear and those
// without an own period to lastMonth. `limits` takes every limit that is set, zero included.
AlertSettingsSnapshot SpendingAlertSettings::snapshot() const
{
    assertThread();
    AlertSettingsSnapshot snapshot;
    snapshot.alertsEnabled = m_alertsEnabled;
    snapshot.maxAlerts = m_maxAlerts;
    snapshot.comparisonPeriod = m_comparisonPeriod;
    for (TransactionCategory category : allCases<TransactionCategory>()) {
        const CategoryAlertThreshold entry = threshold(category);
        snapshot.thresholds.insert(category, entry);
        if (entry.budgetLimit)
            snapshot.limits.insert(category, *entry.budgetLimit);
        snapshot.effectivePeriods.insert(category, entry.comparisonPeriod.value_or(m_comparisonPeriod));
    }
    return snapshot;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const QList<TransactionCategory> &SpendingAlertSettings::alertableCategories()
{
    static const QList<TransactionCategory> categories = [] {
        QList<TransactionCategory> list;
        for (const DefaultRow &row : kDefaults) {
            if (row.alertable)
                list.append(row.category);
        }
        return list;
    }();
    return categories;
}

double SpendingAlertSettings::defaultThreshold(TransactionCategory category)
{
    return defaultRow(category).threshold;
}

CategoryAlertThreshold SpendingAlertSettings::defaultEntry(TransactionCategory category)
{
    const DefaultRow &row = defaultRow(category);
    return CategoryAlertThreshold{row.threshold, row.alertable, std::nullopt, std::nullopt};
}

QHash<TransactionCategory, CategoryAlertThreshold> SpendingAlertSettings::defaultThresholds()
{
    QHash<TransactionCategory, CategoryAlertThreshold> result;
    for (const DefaultRow &row : kDefaults)
        result.insert(row.category, defaultEntry(row.category));
    return result;
}
