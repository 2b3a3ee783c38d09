/*
 * Turns a list of transactions into recurring series in two stages. `group` does the part that
 * needs no reference day: it buckets transactions by key, links buckets into chains, splits chains
 * by account and amount, and keeps the bands whose day intervals fit a frequency. `seriesOf` then
 * applies the reference day to that result. `detect` runs both stages on each call, while
 * `detectShared` fetches the grouping through one static keeper, so a grouping must not depend on
 * the reference day. Inside `group`, transactions travel as indices into the input list, and the
 * same indices address the `facts` and magnitude tables.
 */
#include "analysis/RecurringTransactionDetector.h"

#include "analysis/RuleKeyMemo.h"
#include "core/UnicodeText.h"
#include "core/CalendarDates.h"
#include "model/KeptForList.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// What the steps need of one transaction, worked out once.
struct Facts
{
    qint64 msecs = 0;
    qint64 day = 0;  // Julian day in the calendar
    bool dayValid = false;
    bool dayKnown = false;  // local days only for transactions in examined bands
};

// Time range covered by one key's transactions, in milliseconds since the epoch, both ends
// included.
struct Span
{
    qsizetype key;  // index into the group keys
    qint64 first;
    qint64 last;
};

// One or more keys whose spans follow each other without overlap. `key` belongs to the earliest
// span and names the series; `last` is the end of the span joined most recently, and a further
// span must start strictly after it.
struct Chain
{
    qsizetype key;
    QList<qsizetype> keys;
    qint64 last;
    std::vector<qsizetype> members;
};

// A series as grouped, before the reference day sets its confidence and active flag.
struct Found
{
    QString key;
    RecurrenceFrequency frequency = RecurrenceFrequency::monthly;
    Decimal average;
    std::optional<TransactionCategory> category;
    QDateTime last;
    QDateTime next;
    int count = 0;
    // The part of the confidence that is known without a reference day: a factor for the count
    // times the share of fitting intervals.
    double countAndFit = 0;
    double nominal = 0;
    // Holds 0 when `lastDayValid` is false, so check the flag before using it.
    qint64 lastDay = 0;
    bool lastDayValid = false;
    std::optional<QUuid> accountId;
    QSet<QUuid> memberIds;
    QSet<QString> memberKeys;
    // Set only when the account group fell into two or more bands.
    std::optional<int> amountBand;
};

struct AccountGroup
{
    // Empty when the chain was left whole instead of being split by account.
    std::optional<QUuid> accountId;
    std::vector<qsizetype> members;
};

// The lengths come in as arguments so that `group` can count each key's characters once. With
// lengths 9 and 10, a shared beginning is enough. With 3 and 8, the longer key must also have a
// space right after the shorter one, so "abc" matches "abc shop" but not "abcdshop".
bool relatedByLength(const QString &a, qsizetype aLength, const QString &b, qsizetype bLength)
{
    if (aLength == bLength)
        return false;
    const bool aShorter = aLength < bLength;
    const QString &shorter = aShorter ? a : b;
    const QString &longer = aShorter ? b : a;
    const qsizetype shorterLength = aShorter ? aLength : bLength;
    if (!longer.startsWith(shorter))
        return false;
    if (aLength >= 8 && bLength >= 8)
        return true;
    // The comparison of `size()` keeps `at` inside the string: the lengths passed in are character
    // counts, which need not equal the number of UTF-16 units.
    return shorterLength >= 3 && longer.size() > shorter.size() && longer.at(shorter.size()) == u' ';
}

// Splits only when accounts overlap in time. A member without an account, a single account, or
// accounts that strictly follow one another all give back one group without an account id. Ranges
// 1 to 5 and 6 to 9 stay together, while 1 to 5 and 5 to 9 are split, because touching ends count
// as overlap.
std::vector<AccountGroup> splitByAccount(const std::vector<qsizetype> &members, const QList<Transaction> &transactions,
                                         const std::vector<Facts> &facts)
{
    struct Range
    {
        QUuid account;
        qint64 first;
        qint64 last;
        std::vector<qsizetype> members;
    };
    std::vector<Range> ranges;
    // Stores positions, not pointers, because `ranges` may reallocate while it grows.
    QHash<QUuid, std::size_t> byAccount;
    for (qsizetype index : members) {
        const std::optional<QUuid> &account = transactions.at(index).accountId();
        if (!account)
            return {AccountGroup{std::nullopt, members}};
        auto it = byAccount.constFind(*account);
        if (it == byAccount.cend()) {
            it = byAccount.insert(*account, ranges.size());
            ranges.push_back(Range{*account, facts[index].msecs, facts[index].msecs, {}});
        }
        Range &range = ranges[it.value()];
        range.first = std::min(range.first, facts[index].msecs);
        range.last = std::max(range.last, facts[index].msecs);
        range.members.push_back(index);
    }
    if (ranges.size() < 2)
        return {AccountGroup{std::nullopt, members}};
    std::vector<std::size_t> order(ranges.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return ranges[x].first < ranges[y].first; });
    bool oneAfterAnother = true;
    // With the ranges sorted by start, comparing neighbours is enough: if each one ends before the
    // next begins, no two of them overlap.
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (!(ranges[order[i - 1]].last < ranges[order[i]].first)) {
            oneAfterAnother = false;
            break;
        }
    }
    if (oneAfterAnother)
        return {AccountGroup{std::nullopt, members}};
    std::vector<AccountGroup> groups;
    groups.reserve(ranges.size());
    // Walks `ranges`, not `order`, so groups come out in the order their accounts first appear
    // among the members. The member lists are moved out, which leaves `ranges` unusable
    // afterwards.
    for (Range &range : ranges)
        groups.push_back(AccountGroup{range.account, std::move(range.members)});
    return groups;
}

// Sorts the indices by magnitude and opens a new band wherever a value is more than twice the one
// before it. 10, 20, 41 gives two bands, since 20 is not above 20 but 41 is above 40. Only
// neighbours are compared, so 10, 20, 40 stays one band although its ends differ fourfold. An
// empty part adds no band.
template<typename Magnitude>
void appendBands(std::vector<qsizetype> part, const std::vector<Magnitude> &magnitudes,
                 std::vector<std::vector<qsizetype>> &bands)
{
    std::stable_sort(part.begin(), part.end(),
                     [&](qsizetype x, qsizetype y) { return magnitudes[x] < magnitudes[y]; });
    for (std::size_t i = 0; i < part.size(); ++i) {
        // The first element opens a band of its own, which makes `bands.back()` valid and keeps
        // this part out of the last band of an earlier call.
        if (i == 0 || magnitudes[part[i]] > magnitudes[part[i - 1]] * Magnitude(2))
            bands.emplace_back();
        bands.back().push_back(part[i]);
    }
}

// Positive amounts are banded apart from the others, so a band never mixes signs. Band numbers run
// through the positive bands by rising magnitude, then through zero and negative amounts by rising
// magnitude; zeros end up in a band of their own, because anything above 0 exceeds twice 0.
template<typename Magnitude>
std::vector<std::vector<qsizetype>> amountBands(const std::vector<qsizetype> &members,
                                                const QList<Transaction> &transactions,
                                                const std::vector<Magnitude> &magnitudes)
{
    std::vector<qsizetype> positive;
    std::vector<qsizetype> rest;
    for (qsizetype index : members)
        (transactions.at(index).amount().signum() > 0 ? positive : rest).push_back(index);
    std::vector<std::vector<qsizetype>> bands;
    appendBands(std::move(positive), magnitudes, bands);
    appendBands(std::move(rest), magnitudes, bands);
    return bands;
}

// The magnitudes as whole multiples of the finest exponent among them, when all of them
// stay under 10^30 that way: compared and doubled exactly as the decimals would be, at a
// fraction of the cost. Empty otherwise.
std::vector<__int128> scaledMagnitudes(const QList<Transaction> &transactions)
{
    // A value below 10^30 can be doubled in `appendBands` without nearing the limit of `__int128`,
    // about 1.7 × 10^38.
    constexpr int maxDigits = 30;
    // Keeps the int maximum when every amount is zero; the second loop then skips each entry, so
    // no shift is computed from it.
    int finest = std::numeric_limits<int>::max();
    for (const Transaction &t : transactions) {
        const Decimal amount = t.amount();
        if (!amount.isZero())
            finest = std::min(finest, amount.exponent());
    }
    std::vector<__int128> scaled(transactions.size(), 0);
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        const Decimal amount = transactions.at(i).amount();
        if (amount.isZero())
            continue;
        __int128 value = amount.mantissa() < 0 ? -amount.mantissa() : amount.mantissa();
        int digits = 0;
        for (__int128 rest = value; rest != 0; rest /= 10)
            ++digits;
        const int shift = amount.exponent() - finest;
        // Checked before multiplying, so the loop below cannot overflow. With a finest exponent of
        // -2, an amount of 125 × 10^-1 has 3 digits and a shift of 1, passes with 4, and becomes
        // 1250. One amount that fails gives up the scaling for the whole list, since mixed scales
        // could not be compared.
        if (digits + shift > maxDigits)
            return {};
        for (int k = 0; k < shift; ++k)
            value *= 10;
        scaled[std::size_t(i)] = value;
    }
    return scaled;
}

// Needs at least one interval, which `group` ensures by skipping bands of fewer than two members.
// An even count averages the middle two: 28, 31, 30, 31 sorts to 28, 30, 31, 31 and gives 30.5.
double medianInterval(std::vector<qint64> intervals)
{
    std::sort(intervals.begin(), intervals.end());
    const std::size_t n = intervals.size();
    if (n % 2 == 1)
        return double(intervals[n / 2]);
    return double(intervals[n / 2 - 1] + intervals[n / 2]) * 0.5;
}

// Picks the frequency with the nearest nominal interval among those whose tolerance range, ends
// included, holds the median. No match returns nothing, and `group` then drops the band.
std::optional<RecurrenceFrequency> frequencyFor(double median)
{
    std::optional<RecurrenceFrequency> best;
    double bestDistance = 0;
    for (RecurrenceFrequency frequency : allCases<RecurrenceFrequency>()) {
        const double nominal = nominalIntervalDays(frequency);
        const double tolerance = toleranceDays(frequency);
        if (median < nominal - tolerance || median > nominal + tolerance)
            continue;
        const double distance = std::abs(median - nominal);
        // Cases run from the shortest interval up, so the first of equal distances wins.
        if (!best || distance < bestDistance) {
            best = frequency;
            bestDistance = distance;
        }
    }
    return best;
}

// Share of intervals within tolerance of the nominal one, from 0 to 1. Three fitting out of four
// give 0.75 and pass the default threshold of 0.6; two out of four give 0.5 and fail. The list
// must not be empty, as its size is the divisor.
double consistency(const std::vector<qint64> &intervals, RecurrenceFrequency frequency)
{
    const double nominal = nominalIntervalDays(frequency);
    const double tolerance = toleranceDays(frequency);
    qsizetype fitting = 0;
    for (qint64 interval : intervals) {
        if (std::abs(double(interval) - nominal) <= tolerance)
            ++fitting;
    }
    return double(fitting) / double(intervals.size());
}

// `members` sorted by date, earliest first.
std::optional<TransactionCategory> dominantCategory(const std::vector<qsizetype> &members,
                                                    const QList<Transaction> &transactions)
{
    // A category the user corrected outranks any count. Walking backwards finds the latest such
    // transaction, and a corrected one without a category is passed over.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        const Transaction &t = transactions.at(*it);
        if (t.userCorrected() && t.category())
            return t.category();
    }
    struct Tally
    {
        int count = 0;
        std::size_t latest = 0;
    };
    QHash<TransactionCategory, Tally> tallies;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (const auto category = transactions.at(members[i]).category()) {
            Tally &tally = tallies[*category];
            ++tally.count;
            tally.latest = i;
        }
    }
    std::optional<TransactionCategory> best;
    Tally bestTally;
    // `QHash` iterates in no fixed order, so equal counts are settled by the latest position,
    // which two categories can't share. With A at positions 0 and 3 and B at 1 and 2, both count 2
    // and A wins.
    for (auto it = tallies.cbegin(); it != tallies.cend(); ++it) {
        const Tally &tally = it.value();
        if (!best || tally.count > bestTally.count
            || (tally.count == bestTally.count && tally.latest > bestTally.latest)) {
            best = it.key();
            bestTally = tally;
        }
    }
    return best;
}

} // namespace

// Handed out as a shared pointer to const, because `detectShared` may give one instance to several
// callers at once.
struct RecurringTransactionDetector::Grouping
{
    std::vector<Found> found;  // by next expected date
};

// Applies the same test as the chain building in `group`, which calls `relatedByLength` directly
// with lengths it has already counted.
bool RecurringTransactionDetector::areRelatedKeys(const QString &chainKey, const QString &spanKey)
{
    return relatedByLength(chainKey, characterCount(chainKey), spanKey, characterCount(spanKey));
}

QList<RecurringTransaction> RecurringTransactionDetector::detect(const QList<Transaction> &transactions,
                                                                 const QDateTime &referenceDate) const
{
    return detect(transactions, referenceDate, CalendarDates::current());
}

// An empty list gives an empty grouping, not a null pointer, so callers may dereference the result
// unchecked. The calendar matters here because it decides the local day of each transaction, and
// with it the intervals and the next date.
std::shared_ptr<const RecurringTransactionDetector::Grouping>
RecurringTransactionDetector::group(const QList<Transaction> &transactions, const QTimeZone &calendar) const
{
    auto grouping = std::make_shared<Grouping>();
    RuleKeyMemo memo;
    const RuleKeyGroups groups = RuleKeyGroups::of(transactions, memo);
    const qsizetype keyCount = groups.keys.size();
    if (keyCount == 0)
        return grouping;

    std::vector<Facts> facts(transactions.size());
    for (qsizetype i = 0; i < transactions.size(); ++i)
        facts[i].msecs = transactions.at(i).date().toMSecsSinceEpoch();

    // Spans, earliest first, then by key.
    std::vector<Span> spans;
    spans.reserve(keyCount);
    for (qsizetype g = 0; g < keyCount; ++g) {
        // The extreme start values let the first member set both ends. Each key has at least one
        // member, so they never remain in a finished span.
        Span span{g, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
        for (qsizetype index : groups.members.at(g)) {
            span.first = std::min(span.first, facts[index].msecs);
            span.last = std::max(span.last, facts[index].msecs);
        }
        spans.push_back(span);
    }
    // Chains are built by one pass in this order, so a span only ever joins chains made of spans
    // that start no later. Keys are distinct, so the second comparison leaves no ties and the
    // chains don't depend on which key appeared first in the input.
    std::stable_sort(spans.begin(), spans.end(), [&](const Span &x, const Span &y) {
        if (x.first != y.first)
            return x.first < y.first;
        return groups.keys.at(x.key) < groups.keys.at(y.key);
    });

    // Related keys are found through prefixes (keys the span's key begins with) and a
    // sorted key list (keys that begin with the span's key), never by scanning all chains.
    std::vector<qsizetype> lengths(keyCount);
    for (qsizetype g = 0; g < keyCount; ++g)
        lengths[g] = characterCount(groups.keys.at(g));
    std::vector<qsizetype> sortedKeys(keyCount);
    std::iota(sortedKeys.begin(), sortedKeys.end(), 0);
    std::sort(sortedKeys.begin(), sortedKeys.end(),
              [&](qsizetype x, qsizetype y) { return groups.keys.at(x) < groups.keys.at(y); });
    // The views point into `groups.keys`, which must stay unchanged while this map is in use. They
    // allow prefix lookups without building a string for each.
    QHash<QStringView, qsizetype> keyIndex;
    keyIndex.reserve(keyCount);
    for (qsizetype g = 0; g < keyCount; ++g)
        keyIndex.insert(QStringView(groups.keys.at(g)), g);
    // -1 marks a key whose span has not been handled yet; `consider` ignores such keys.
    std::vector<qsizetype> chainOfKey(keyCount, -1);

    std::vector<Chain> chains;
    for (const Span &span : spans) {
        const QString &key = groups.keys.at(span.key);
        qsizetype chosen = -1;
        // Offers the chain that holds `other` as a home for this span. The chain must have ended
        // strictly before the span starts, and any of its keys may be the link, not just the
        // latest. Among several candidates the one that ended last wins, then the one created
        // first, so the order in which the two searches below find them makes no difference.
        auto consider = [&](qsizetype other) {
            const qsizetype chain = chainOfKey[other];
            if (chain < 0 || !(chains[chain].last < span.first))
                return;
            if (!relatedByLength(groups.keys.at(other), lengths[other], key, lengths[span.key]))
                return;
            if (chosen < 0 || chains[chain].last > chains[chosen].last
                || (chains[chain].last == chains[chosen].last && chain < chosen))
                chosen = chain;
        };
        // Stops one short of the full length so that the key does not find itself.
        for (qsizetype prefix = 1; prefix < key.size(); ++prefix) {
            const auto found = keyIndex.constFind(QStringView(key).first(prefix));
            if (found != keyIndex.cend())
                consider(found.value());
        }
        // In sorted order, all keys beginning with `key` stand side by side from this position on,
        // so the loop can end at the first one that doesn't. For "net" it visits "net", "net shop"
        // and "netto" and stops at "new".
        auto from = std::lower_bound(sortedKeys.begin(), sortedKeys.end(), key,
                                     [&](qsizetype x, const QString &k) { return groups.keys.at(x) < k; });
        for (auto it = from; it != sortedKeys.end() && groups.keys.at(*it).startsWith(key); ++it) {
            if (*it != span.key)
                consider(*it);
        }
        const QList<qsizetype> &members = groups.members.at(span.key);
        if (chosen < 0) {
            // Taken before the push, so the size is the index the new chain is about to get.
            chainOfKey[span.key] = qsizetype(chains.size());
            chains.push_back(Chain{span.key, {span.key}, span.last, {members.cbegin(), members.cend()}});
        } else {
            Chain &chain = chains[chosen];
            chainOfKey[span.key] = chosen;
            chain.keys.append(span.key);
            // No maximum is needed: `consider` accepted the chain only because its old end lies
            // before this span's start. `chain.key` stays at the earliest key.
            chain.last = span.last;
            chain.members.insert(chain.members.end(), members.cbegin(), members.cend());
        }
    }

    const std::vector<__int128> scaled = scaledMagnitudes(transactions);
    std::vector<Decimal> magnitudes;
    // Empty can only mean that scaling was given up, since an empty input has already returned.
    // Just one of the two magnitude tables is filled.
    if (scaled.empty()) {
        magnitudes.resize(transactions.size());
        for (qsizetype i = 0; i < transactions.size(); ++i)
            magnitudes[i] = transactions.at(i).amount().abs();
    }

    // A negative setting becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned number and reject every chain.
    const auto minimum = std::size_t(std::max(m_configuration.minimumOccurrences, 0));
    std::vector<Found> &result = grouping->found;

    for (const Chain &chain : chains) {
        // Splitting only makes sets smaller, so one that is too small can be dropped here, and
        // again after each split.
        if (chain.members.size() < minimum)
            continue;
        // Covers every key of the chain, so a series lists them all even if its own band holds
        // transactions of only some.
        QSet<QString> memberKeys;
        for (qsizetype key : chain.keys)
            memberKeys.insert(groups.keys.at(key));
        for (const AccountGroup &group : splitByAccount(chain.members, transactions, facts)) {
            if (group.members.size() < minimum)
                continue;
            const std::vector<std::vector<qsizetype>> bands = scaled.empty()
                ? amountBands(group.members, transactions, magnitudes)
                : amountBands(group.members, transactions, scaled);
            for (std::size_t bandNumber = 0; bandNumber < bands.size(); ++bandNumber) {
                std::vector<qsizetype> band = bands[bandNumber];
                const std::size_t n = band.size();
                // Two members are the least that yield an interval, whatever the configured
                // minimum says.
                if (n < minimum || n < 2)
                    continue;
                // Bands arrive sorted by magnitude. The intervals, `band.back()` as the latest
                // transaction and `dominantCategory` all rely on date order.
                std::stable_sort(band.begin(), band.end(),
                                 [&](qsizetype x, qsizetype y) { return facts[x].msecs < facts[y].msecs; });
                for (qsizetype index : band) {
                    Facts &f = facts[index];
                    if (!f.dayKnown) {
                        const QDate day = CalendarDates::localDate(transactions.at(index).date(), calendar);
                        f.dayKnown = true;
                        f.dayValid = day.isValid();
                        f.day = day.isValid() ? day.toJulianDay() : 0;
                    }
                }
                std::vector<qint64> intervals;
                intervals.reserve(n - 1);
                for (std::size_t i = 1; i < n; ++i) {
                    const Facts &a = facts[band[i - 1]];
                    const Facts &b = facts[band[i]];
                    // Counts calendar days, not elapsed time: 23:00 and 01:00 the next morning are
                    // one day apart, and a clock change does not shift the result. If either day
                    // is invalid the interval is 0, which keeps the list at n - 1 entries.
                    intervals.push_back(a.dayValid && b.dayValid ? b.day - a.day : 0);
                }
                const std::optional<RecurrenceFrequency> frequency = frequencyFor(medianInterval(intervals));
                if (!frequency)
                    continue;
                const double fit = consistency(intervals, *frequency);
                // The negated form also drops the band if either side is NaN.
                if (!(fit >= m_configuration.consistencyThreshold))
                    continue;

                const Transaction &latest = transactions.at(band.back());
                const QDateTime &last = latest.date();
                // Steps by a calendar unit from the last date instead of adding the median in
                // days. A band for which no such date can be formed is left out.
                const std::optional<QDateTime> next = CalendarDates::adding(
                    last, calendarComponent(*frequency), calendarValue(*frequency), calendar);
                if (!next)
                    continue;
                const Facts &lastFacts = facts[band.back()];
                Decimal sum;
                QSet<QUuid> ids;
                ids.reserve(qsizetype(n));
                for (qsizetype index : band) {
                    sum += transactions.at(index).amount();
                    ids.insert(transactions.at(index).id());
                }
                Found found;
                found.key = groups.keys.at(chain.key);
                found.frequency = *frequency;
                // The mean keeps its sign, and since a band never mixes signs, amounts cannot
                // cancel out. A division without a result falls back to a default `Decimal`.
                found.average = sum.dividedBy(Decimal(qint64(n))).value_or(Decimal());
                found.category = dominantCategory(band, transactions);
                found.last = last;
                found.next = *next;
                found.count = int(n);
                // The count factor grows from 0.5 by a twelfth per transaction and is capped at 1.
                // Three transactions give 0.75, six or more give 1.0; three with a fit of 0.8 give
                // 0.6.
                found.countAndFit = std::min(double(n) / 12.0 + 0.5, 1.0) * fit;
                found.nominal = nominalIntervalDays(*frequency);
                found.lastDay = lastFacts.day;
                found.lastDayValid = lastFacts.dayValid;
                found.accountId = group.accountId;
                found.memberIds = std::move(ids);
                found.memberKeys = memberKeys;
                // The number counts all bands of the group, including those rejected in this loop,
                // so the numbers of the resulting series may have gaps.
                if (bands.size() >= 2)
                    found.amountBand = int(bandNumber);
                result.push_back(std::move(found));
            }
        }
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const Found &x, const Found &y) { return x.next < y.next; });
    return grouping;
}

// Builds fresh series with new ids and leaves the grouping untouched, so one grouping can serve
// several calls and reference days. The order by next date carries over.
QList<RecurringTransaction> RecurringTransactionDetector::seriesOf(const Grouping &grouping,
                                                                   const QDateTime &referenceDate,
                                                                   const QTimeZone &calendar) const
{
    const QDate referenceDay = CalendarDates::localDate(referenceDate, calendar);
    QList<RecurringTransaction> result;
    result.reserve(qsizetype(grouping.found.size()));
    for (const Found &found : grouping.found) {
        // Days since the last transaction, negative when the reference day lies before it, and 0
        // when either day is invalid. At 0 or below the confidence is not reduced.
        const qint64 d = found.lastDayValid && referenceDay.isValid() ? referenceDay.toJulianDay() - found.lastDay : 0;
        const double horizon = 1.5 * found.nominal;
        double confidence = found.countAndFit;
        // Confidence fades once the silence exceeds one and a half intervals. With a nominal of 30
        // days the horizon is 45: day 75 gives 1 - 30/60 = 0.5, and from day 87 on the factor
        // stays at its floor of 0.3.
        if (double(d) > horizon)
            confidence *= std::max(1.0 - (double(d) - horizon) / (2.0 * found.nominal), 0.3);
        // With a nominal of 30 days and the default multiplier of 2.0, a series is still active on
        // day 60 and inactive from day 61.
        const bool active = found.nominal * m_configuration.inactivityMultiplier >= double(d);
        RecurringTransaction series(QUuid::createUuid(), found.key, found.frequency, found.average, found.category,
                                    found.last, found.next, found.count, confidence, active, found.accountId);
        series.setMemberIds(found.memberIds);
        series.setMemberKeys(found.memberKeys);
        series.setAmountBand(found.amountBand);
        result.append(std::move(series));
    }
    return result;
}

QList<RecurringTransaction> RecurringTransactionDetector::detect(const QList<Transaction> &transactions,
                                                                 const QDateTime &referenceDate,
                                                                 const QTimeZone &calendar) const
{
    // The temporary pointer from `group` lives until the full expression ends, so the reference
    // stays valid throughout `seriesOf`.
    return seriesOf(*group(transactions, calendar), referenceDate, calendar);
}

namespace {

// What a grouping was made with besides its list.
struct GroupingKey
{
    QTimeZone calendar;
    // Compared as a whole, so configurations that differ only in `inactivityMultiplier`, which
    // `group` does not read, still count as different keys.
    RecurringTransactionDetector::Configuration configuration;

    bool operator==(const GroupingKey &) const = default;
};

// Built on first use, which C++ makes thread-safe for a local static, and shared by all detector
// instances.
KeptForList<RecurringTransactionDetector::Grouping, GroupingKey> &keptGroupings()
{
    static KeptForList<RecurringTransactionDetector::Grouping, GroupingKey> kept(4);
    return kept;
}

} // namespace

QList<RecurringTransaction> RecurringTransactionDetector::detectShared(const QList<Transaction> &transactions,
                                                                       const QDateTime &referenceDate,
                                                                       const QTimeZone &calendar) const
{
    if (transactions.isEmpty())
        return detect(transactions, referenceDate, calendar);
    // Whatever the lambda uses besides the list must be part of `GroupingKey`, or a grouping made
    // under other settings could be returned. The local pointer keeps the grouping alive while
    // `seriesOf` reads it, even if the keeper drops it meanwhile.
    const std::shared_ptr<const Grouping> grouping = keptGroupings().get(
        transactions, GroupingKey{calendar, m_configuration}, [&] { return group(transactions, calendar); });
    return seriesOf(*grouping, referenceDate, calendar);
}

void RecurringTransactionDetector::forgetSharedDetections()
{
    keptGroupings().forget();
}
