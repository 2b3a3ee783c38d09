/*
 * Decides which transactions a list shows. filter() and the single-transaction matches() both go
 * through prepare(), which turns the scope into time bounds in milliseconds, unsigned amount
 * bounds and the sets of categories whose names contain the search text; PreparedFilter::matches()
 * then tests a transaction against those results. A prepared filter therefore stands for one time
 * zone, one list of custom categories and one state of the scope. The other functions derive
 * neighbouring scopes, compare scopes and convert the direction to and from text.
 */
#include "model/TransactionScope.h"

#include "core/DecimalInput.h"
#include "core/Trim.h"
#include "model/TextFolding.h"

#include <QDate>

namespace {

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Limits and typed amounts are compared by size alone, so a minimum of -50 acts as 50; none stays
// none.
std::optional<Decimal> magnitude(const std::optional<Decimal> &value)
{
    if (!value)
        return std::nullopt;
    return value->abs();
}

// An invalid date counts as no bound, so matches() leaves that side open.
std::optional<qint64> msecs(const std::optional<QDateTime> &value)
{
    if (!value || !value->isValid())
        return std::nullopt;
    return value->toMSecsSinceEpoch();
}

// The day is the one the instant falls on in `zone`: 23:30 UTC on 1 March is already 2 March in a
// UTC+1 zone, so the result is the start of 2 March there.
QDateTime startOfDay(const QDateTime &instant, const QTimeZone &zone)
{
    return instant.toTimeZone(zone).date().startOfDay(zone);
}

} // namespace

TransactionScope::TransactionScope(std::optional<QUuid> accountId_, QDateTime month_, QString searchText_,
                                   bool uncategorizedOnly_, bool searchesAllMonths_, Direction direction_,
                                   std::optional<Decimal> minAmount_, std::optional<Decimal> maxAmount_,
                                   std::optional<QDateTime> startDate_, std::optional<QDateTime> endDate_)
    : accountId(accountId_)
    , month(std::move(month_))
    , searchText(std::move(searchText_))
    , uncategorizedOnly(uncategorizedOnly_)
    , direction(direction_)
    , minAmount(minAmount_)
    , maxAmount(maxAmount_)
    , startDate(std::move(startDate_))
    , endDate(std::move(endDate_))
    , searchesAllMonths(searchesAllMonths_)
{
}

// Account, month and searchesAllMonths do not count as filters. Search text is trimmed as in
// prepare(), so text that trims to nothing is no filter either.
bool TransactionScope::hasActiveFilters() const
{
    return direction != Direction::all || minAmount || maxAmount || startDate || endDate
        || uncategorizedOnly || !trimmedPlatform(searchText).isEmpty();
}

TransactionScope::PreparedFilter TransactionScope::prepare(const QTimeZone &calendar,
                                                           const QList<CustomCategory> &customCategories) const
{
    PreparedFilter f;
    // A copy, so later changes to this scope do not reach the prepared filter; matches() reads
    // direction, account and uncategorizedOnly from it.
    f.scope = *this;
    f.query = trimmedPlatform(searchText);
    f.isSearching = !f.query.isEmpty();
    f.queryIsASCII = isAscii(f.query);

    // Explicit dates replace the month altogether: with only a start date the range has no upper
    // end, and with only an end date no lower one.
    if (startDate || endDate) {
        if (startDate)
            f.lowerBound = startOfDay(*startDate, calendar);
        if (endDate) {
            const QDate day = endDate->toTimeZone(calendar).date();
            const QDate next = day.addDays(1);
            // The end day is included, so the exclusive upper bound is the start of the next day:
            // an end of 31 March keeps everything before 1 April. An invalid end date passes
            // through here and is dropped by msecs() below.
            f.upperBound = next.isValid() ? next.startOfDay(calendar) : *endDate;
        }
    } else if (!(f.isSearching && searchesAllMonths)) {
        // The month applies unless text is being searched with searchesAllMonths set; that flag
        // without search text changes nothing.
        const QDate day = month.toTimeZone(calendar).date();
        // An invalid month leaves both bounds unset, so transactions of every date pass.
        if (day.isValid()) {
            const QDate first(day.year(), day.month(), 1);
            // A half-open range: any instant in March gives 1 March up to but not including 1
            // April, so neighbouring months neither overlap nor leave a gap.
            const QDate nextFirst = first.addMonths(1);
            if (first.isValid() && nextFirst.isValid()) {
                f.lowerBound = first.startOfDay(calendar);
                f.upperBound = nextFirst.startOfDay(calendar);
            }
        }
    }
    f.m_lowerMs = msecs(f.lowerBound);
    f.m_upperMs = msecs(f.upperBound);
    f.m_minMagnitude = magnitude(minAmount);
    f.m_maxMagnitude = magnitude(maxAmount);

    // Without a query matches() returns before it reads anything filled in below.
    if (!f.isSearching)
        return f;

    f.m_foldedQuery = TextFolding::fold(f.query);
    // Categories are searched by display name but collected by raw value, which is what a
    // transaction stores.
    for (TransactionCategory category : allCases<TransactionCategory>()) {
        if (TextFolding::foldedContains(displayName(category), f.m_foldedQuery))
            f.categoryRawValues.insert(rawValue(category));
    }
    for (const CustomCategory &custom : customCategories) {
        if (TextFolding::foldedContains(custom.name, f.m_foldedQuery))
            f.categoryRawValues.insert(custom.identifier());
    }
    const QList<TransactionSubcategory> &subcategories = allCases<TransactionSubcategory>();
    // Indexed by enum value. This relies on the cases being numbered from 0 without gaps, since
    // the size is the number of cases.
    f.m_subcategoryHits.assign(subcategories.size(), false);
    for (TransactionSubcategory subcategory : subcategories) {
        if (TextFolding::foldedContains(displayName(subcategory), f.m_foldedQuery)) {
            f.subcategoryRawValues.insert(rawValue(subcategory));
            f.m_subcategoryHits[size_t(subcategory)] = true;
        }
    }
    f.amountQuery = DecimalInput::parse(f.query);
    // The sign is dropped, so a query read as 12.5 finds both +12.5 and -12.5.
    f.m_amountMagnitude = magnitude(f.amountQuery);
    return f;
}

bool TransactionScope::PreparedFilter::textMatches(QStringView field) const
{
    // Folding covers both the plain case-insensitive search and the
    // diacritic-insensitive one; for plain ASCII it is lower-casing only.
    return TextFolding::foldedContains(field, m_foldedQuery);
}

// Every filter has to pass, while for the search text one hit in merchant key, description,
// category, subcategory or amount is enough.
bool TransactionScope::PreparedFilter::matches(const Transaction &t) const
{
    if (m_lowerMs || m_upperMs) {
        const qint64 at = t.date().toMSecsSinceEpoch();
        if (m_lowerMs && at < *m_lowerMs)
            return false;
        if (m_upperMs && at >= *m_upperMs)
            return false;
    }

    // A zero amount has sign 0 and is neither incoming nor outgoing, so it passes only with
    // Direction::all.
    const int sign = t.amount().signum();
    if (scope.direction == Direction::incoming && sign <= 0)
        return false;
    if (scope.direction == Direction::outgoing && sign >= 0)
        return false;

    // Both limits are inclusive and apply to the size: with 10 to 50, amounts of 10 and -50 pass
    // and -50.01 does not.
    if (m_minMagnitude || m_maxMagnitude) {
        const Decimal size = t.amount().abs();
        if (m_minMagnitude && size < *m_minMagnitude)
            return false;
        if (m_maxMagnitude && *m_maxMagnitude < size)
            return false;
    }

    if (scope.accountId && t.accountId() != scope.accountId)
        return false;

    // A missing raw value and an empty one both count as uncategorised.
    if (scope.uncategorizedOnly && t.categoryRawValue() && !t.categoryRawValue()->isEmpty())
        return false;

    if (!isSearching)
        return true;

    if (textMatches(t.merchantKey()))
        return true;
    if (textMatches(t.description()))
        return true;
    // The set holds raw values of built-in categories and identifiers of custom ones, so one
    // lookup covers both.
    if (t.categoryRawValue() && categoryRawValues.contains(*t.categoryRawValue()))
        return true;
    if (const auto sub = t.subcategory()) {
        const size_t index = size_t(*sub);
        // The size check keeps an index beyond the prepared flags from reading past their end.
        if (index < m_subcategoryHits.size() && m_subcategoryHits[index])
            return true;
    }
    if (m_amountMagnitude && t.amount().abs() == *m_amountMagnitude)
        return true;
    return false;
}

// Prepares afresh on each call, going through the category names again when there is a query. For
// many transactions, use filter() or keep one prepared filter.
bool TransactionScope::matches(const Transaction &transaction, const QTimeZone &calendar,
                               const QList<CustomCategory> &customCategories) const
{
    return prepare(calendar, customCategories).matches(transaction);
}

QList<Transaction> TransactionScope::filter(const QList<Transaction> &transactions, const QTimeZone &calendar,
                                            const QList<CustomCategory> &customCategories) const
{
    const PreparedFilter prepared = prepare(calendar, customCategories);
    // Positions first, so the result is allocated once at its final size.
    std::vector<qsizetype> positions;
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        if (prepared.matches(transactions[i]))
            positions.push_back(i);
    }
    QList<Transaction> kept;
    kept.reserve(qsizetype(positions.size()));
    for (const qsizetype i : positions)
        kept.append(transactions[i]);
    return kept;
}

// Everything but account and month returns to its default, searchesAllMonths included.
TransactionScope TransactionScope::clearingFilters() const
{
    TransactionScope cleared;
    cleared.accountId = accountId;
    cleared.month = month;
    return cleared;
}

// Positive `back` goes to earlier months, negative to later ones. Search text, direction, amounts
// and dates are dropped. addMonths() clamps the day: 31 March with back = 1 becomes 28 or 29
// February, and going forward again gives that same day in March, not the 31st.
TransactionScope TransactionScope::shiftingMonth(int back, const QTimeZone &calendar) const
{
    TransactionScope shifted;
    shifted.accountId = accountId;
    shifted.uncategorizedOnly = uncategorizedOnly;
    shifted.month = month;
    // Negating the smallest int would overflow, which is undefined, so the month stays unchanged.
    if (back == std::numeric_limits<int>::min())
        return shifted;
    const QDateTime local = month.toTimeZone(calendar);
    const QDate date = local.date().addMonths(-back);
    if (date.isValid()) {
        QDateTime moved(date, local.time(), calendar);
        if (!moved.isValid()) {
            // The same wall-clock time falls in a daylight-saving gap that day: read it with
            // the offset in force before the gap, which lands just past it, in the same day.
            const int offsetBefore = calendar.offsetFromUtc(QDateTime(date, local.time(), Qt::UTC).addDays(-1));
            moved = QDateTime(date, local.time(), Qt::OffsetFromUTC, offsetBefore).toTimeZone(calendar);
        }
        if (moved.isValid())
            shifted.month = moved;
    }
    return shifted;
}

bool TransactionScope::operator==(const TransactionScope &other) const
{
    if (!(accountId == other.accountId && month == other.month && uncategorizedOnly == other.uncategorizedOnly
          && direction == other.direction && minAmount == other.minAmount && maxAmount == other.maxAmount
          && startDate == other.startDate && endDate == other.endDate
          && searchesAllMonths == other.searchesAllMonths))
        return false;
    // Identical texts skip the normalisation. Otherwise "é" as one code point equals "e" followed
    // by a combining accent.
    if (searchText == other.searchText)
        return true;
    return searchText.normalized(QString::NormalizationForm_C)
        == other.searchText.normalized(QString::NormalizationForm_C);
}

QString rawValue(TransactionScope::Direction direction)
{
    switch (direction) {
    case TransactionScope::Direction::all:
        return QStringLiteral("all");
    case TransactionScope::Direction::incoming:
        return QStringLiteral("incoming");
    case TransactionScope::Direction::outgoing:
        return QStringLiteral("outgoing");
    }
    return QString();
}

template<>
std::optional<TransactionScope::Direction> fromRawValue<TransactionScope::Direction>(QStringView raw)
{
    // The comparison is exact, so "All" yields none.
    for (TransactionScope::Direction d : allCases<TransactionScope::Direction>()) {
        if (raw == rawValue(d))
            return d;
    }
    return std::nullopt;
}

template<>
const QList<TransactionScope::Direction> &allCases<TransactionScope::Direction>()
{
    static const QList<TransactionScope::Direction> cases = {
        TransactionScope::Direction::all, TransactionScope::Direction::incoming,
        TransactionScope::Direction::outgoing};
    return cases;
}

size_t qHash(TransactionScope::Direction direction, size_t seed) noexcept
{
    // Hashes the raw text, so the value agrees with qHash() of that string under the same seed.
    return qHash(rawValue(direction), seed);
}
