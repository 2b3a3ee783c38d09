#include "ledger/TransactionFilterIndex.h"

#include "model/KeptForList.h"
#include "model/TextFolding.h"
#include "stores/TransactionStore.h"

#include <QHash>
#include <QSet>
#include <QtConcurrent>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t separator = 0xFFFF;

std::optional<qint64> msecs(const std::optional<QDateTime> &value)
{
    if (!value || !value->isValid())
        return std::nullopt;
    return value->toMSecsSinceEpoch();
}

std::optional<Decimal> magnitude(const std::optional<Decimal> &value)
{
    return value ? std::optional<Decimal>(value->abs()) : std::nullopt;
}

} // namespace

// One unit, eight places at a time: a one-letter search calls this once per row, where
// a library call's own set-up would cost more than the few units it looks at.
static qsizetype findUnit(QStringView text, qsizetype from, char16_t unit)
{
    const qsizetype size = text.size();
    if (from < 0 || from >= size)
        return -1;
    const char16_t *data = text.utf16();
    qsizetype at = from;
#if defined(__SSE2__)
    const __m128i units = _mm_set1_epi16(short(unit));
    for (; at + 8 <= size; at += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(block, units))))
            return at + __builtin_ctz(mask) / 2;
    }
#endif
    for (; at < size; ++at) {
        if (data[at] == unit)
            return at;
    }
    return -1;
}

// Eight places are tested at once on the needle's first and last unit, and only those
// that match both are compared whole.
qsizetype TransactionFilterIndex::findText(QStringView text, qsizetype from, QStringView needle)
{
    const qsizetype n = needle.size();
    const qsizetype size = text.size();
    if (n == 1)
        return findUnit(text, from, needle.front().unicode());
    if (n == 0 || from < 0 || size - from < n)
        return n == 0 && from <= size ? from : -1;
    const char16_t *data = text.utf16();
    const char16_t *pattern = needle.utf16();
    const char16_t first = pattern[0];
    const char16_t last = pattern[n - 1];
    const size_t middleBytes = size_t(n - 2) * sizeof(char16_t);
    auto matchesAt = [&](qsizetype at) {
        return data[at + n - 1] == last && std::memcmp(data + at + 1, pattern + 1, middleBytes) == 0;
    };
    qsizetype at = from;
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi16(short(first));
    const __m128i lasts = _mm_set1_epi16(short(last));
    // The last load of a block ends at at + n - 1 + 8.
    for (; at + n - 1 + 8 <= size; at += 8) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at + n - 1));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi16(head, firsts), _mm_cmpeq_epi16(tail, lasts));
        // Two mask bits per unit.
        unsigned mask = unsigned(_mm_movemask_epi8(both));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            const qsizetype candidate = at + bit / 2;
            if (std::memcmp(data + candidate + 1, pattern + 1, middleBytes) == 0)
                return candidate;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; at + n <= size; ++at) {
        if (data[at] == first && matchesAt(at))
            return at;
    }
    return -1;
}

bool TransactionFilterIndex::BaseKey::operator==(const BaseKey &other) const
{
    return lowerMs == other.lowerMs && upperMs == other.upperMs && direction == other.direction
        && minMagnitude == other.minMagnitude && maxMagnitude == other.maxMagnitude && accountId == other.accountId
        && uncategorizedOnly == other.uncategorizedOnly && customCategories == other.customCategories;
}

struct TransactionFilterIndex::Shared
{
    // One walk over the rows for the dates and the categories: reading a row costs more
    // than what is done with it.
    explicit Shared(const QList<Transaction> &rows)
    {
        dateMs.resize(size_t(rows.size()));
        QSet<QString> seen;
        // Neighbours mostly share a category: the one before is compared before the set.
        const QString *previous = nullptr;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Transaction &row = rows.at(i);
            dateMs[size_t(i)] = row.date().isValid() ? row.date().toMSecsSinceEpoch() : 0;
            const OptionalText &raw = row.categoryRawValue();
            if (!raw || (previous && (previous == &*raw || *previous == *raw)))
                continue;
            previous = &*raw;
            if (seen.contains(*raw))
                continue;
            seen.insert(*raw);
            firstOfCategory.push_back(uint32_t(i));
        }
        newestFirst = std::is_sorted(dateMs.crbegin(), dateMs.crend());
    }
    std::vector<qint64> dateMs;
    // No date later than the one before it, as the store's lists are.
    bool newestFirst = false;
    // The first row of each distinct stored category text.
    std::vector<uint32_t> firstOfCategory;
    // What is made when first asked, by whichever index asks.
    mutable std::mutex lock;
    mutable std::optional<RankSort::Ranks> merchantRanks;
    mutable std::optional<RankSort::Ranks> dateRanks;
    mutable std::optional<RankSort::Ranks> amountRanks;
};

namespace {

struct NoExtra
{
    bool operator==(const NoExtra &) const = default;
};

} // namespace

std::shared_ptr<const TransactionFilterIndex::Shared> TransactionFilterIndex::sharedFor(const QList<Transaction> &rows)
{
    // A handful: the lists of the entities a user switches between.
    static KeptForList<Shared, NoExtra> kept(6);
    return kept.get(rows, NoExtra(), [&] { return std::make_shared<const Shared>(rows); });
}

void TransactionFilterIndex::setSnapshot(const QList<Transaction> &rows)
{
    if (m_generation != 0 && rows.constData() == m_rows.constData() && rows.size() == m_rows.size())
        return;
    m_shared = sharedFor(rows);
    m_rows = rows;
    m_dateMs = m_shared->dateMs.data();
    ++m_generation;
    m_hasText = false;
    m_text.clear();
    m_offsets.clear();
    m_categoryIds.clear();
    m_categoryValues.clear();
    m_subcategoryIds.clear();
    m_amountsFit = false;
    m_amountScale = 0;
    m_amountUnits.clear();
    m_currencyIds.clear();
    m_currencyRows.clear();
    // A fold of the previous snapshot still running is left to finish unused.
    m_pendingText = QFuture<FoldedText>();
    m_pendingGeneration = 0;
    m_previous.reset();
}

TransactionFilterIndex::FoldedText TransactionFilterIndex::foldTexts(const QList<Transaction> &rows)
{
    FoldedText folded;
    const size_t count = size_t(rows.size());
    folded.offsets.resize(count + 1);
    folded.categoryIds.resize(count);
    folded.subcategoryIds.resize(count);
    QHash<QString, uint16_t> ids;
    QHash<QString, uint16_t> currencies;
    folded.currencyIds.resize(count);
    const QString *lastCurrency = nullptr;
    uint16_t lastCurrencyId = 0;
    // The amounts as they are stored first; brought to one scale once the finest is known.
    folded.amountUnits.resize(count);
    std::vector<int16_t> exponents(count);
    bool narrow = true;
    int scale = 0;
    folded.text.reserve(qsizetype(count) * 48);
    for (size_t i = 0; i < count; ++i) {
        const Transaction &row = rows.at(qsizetype(i));
        const Decimal amount = row.amount();
        const __int128 mantissa = amount.mantissa();
        narrow = narrow && mantissa == __int128(int64_t(mantissa));
        folded.amountUnits[i] = int64_t(mantissa);
        exponents[i] = int16_t(std::clamp(amount.exponent(), -1000, 1000));
        scale = std::max(scale, -int(exponents[i]));
        const QString &currency = row.currency();
        if (lastCurrency == nullptr || currency != *lastCurrency) {
            auto found = currencies.constFind(currency);
            if (found == currencies.constEnd() && folded.currencyRows.size() < 0xFFFF) {
                folded.currencyRows.push_back(uint32_t(i));
                found = currencies.insert(currency, uint16_t(folded.currencyRows.size()));
            }
            lastCurrency = &currency;
            lastCurrencyId = found != currencies.constEnd() ? *found : 0;
        }
        folded.currencyIds[i] = lastCurrencyId;
        folded.offsets[i] = uint32_t(folded.text.size());
        folded.text += TextFolding::fold(row.merchantKey());
        folded.text += QChar(separator);
        folded.text += TextFolding::fold(row.description());
        folded.text += QChar(separator);
        uint16_t id = 0;
        if (const std::optional<QString> &raw = row.categoryRawValue()) {
            auto found = ids.constFind(*raw);
            if (found == ids.constEnd() && folded.categoryValues.size() < 0xFFFF) {
                folded.categoryValues.append(*raw);
                found = ids.insert(*raw, uint16_t(folded.categoryValues.size()));
            }
            if (found != ids.constEnd())
                id = *found;
        }
        folded.categoryIds[i] = id;
        const std::optional<TransactionSubcategory> sub = row.subcategory();
        folded.subcategoryIds[i] = sub && size_t(*sub) < 0xFF ? uint8_t(size_t(*sub) + 1) : 0;
    }
    folded.offsets[count] = uint32_t(folded.text.size());
    folded.text.squeeze();
    // A sum of 2^32 such units stays far within the 38 digits a Decimal keeps exactly.
    bool fits = narrow && scale <= 18;
    constexpr int64_t limit = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; fits && i < count; ++i) {
        int64_t value = folded.amountUnits[i];
        for (int up = exponents[i] + scale; up > 0 && value != 0; --up) {
            fits = value <= limit / 10 && value >= -limit / 10;
            if (!fits)
                break;
            value *= 10;
        }
        folded.amountUnits[i] = value;
    }
    folded.amountsFit = fits;
    folded.amountScale = scale;
    if (!fits)
        folded.amountUnits.clear();
    return folded;
}

void TransactionFilterIndex::foldInBackground()
{
    if (textFoldedOrPending())
        return;
    // The task holds its own reference to the rows: the index may go, or change snapshot,
    // while it runs.
    m_pendingText = QtConcurrent::run([rows = m_rows] { return foldTexts(rows); });
    m_pendingGeneration = m_generation;
}

void TransactionFilterIndex::buildText()
{
    if (m_hasText)
        return;
    m_hasText = true;
    FoldedText folded = m_pendingGeneration == m_generation && m_pendingText.isValid() ? m_pendingText.takeResult()
                                                                                       : foldTexts(m_rows);
    m_pendingText = QFuture<FoldedText>();
    m_pendingGeneration = 0;
    m_text = std::move(folded.text);
    m_offsets = std::move(folded.offsets);
    m_categoryIds = std::move(folded.categoryIds);
    m_categoryValues = std::move(folded.categoryValues);
    m_subcategoryIds = std::move(folded.subcategoryIds);
    m_amountsFit = folded.amountsFit;
    m_amountScale = folded.amountScale;
    m_amountUnits = std::move(folded.amountUnits);
    m_currencyIds = std::move(folded.currencyIds);
    m_currencyRows = std::move(folded.currencyRows);
}

FilteredSelectionSummary TransactionFilterIndex::summary(const std::vector<uint32_t> &rows,
                                                         const std::optional<QString> &countedCurrency) const
{
    FilteredSelectionSummary summary;
    const auto counts = [&](const Transaction &row) {
        return !countedCurrency || TransactionStore::isInCurrency(row, *countedCurrency);
    };
    if (!m_hasText || !m_amountsFit) {
        for (const uint32_t row : rows) {
            const Transaction &transaction = m_rows.at(row);
            if (counts(transaction))
                summary.add(transaction);
            else
                ++summary.count;
        }
        return summary;
    }
    // Each currency tested once, on its first row; the amounts added as whole numbers,
    // which is exact, as the Decimal sum is.
    std::vector<bool> countedId(m_currencyRows.size() + 1, true);
    for (size_t id = 0; id < m_currencyRows.size(); ++id)
        countedId[id + 1] = counts(m_rows.at(m_currencyRows[id]));
    __int128 incoming = 0;
    __int128 outgoing = 0;
    for (const uint32_t row : rows) {
        const uint16_t id = m_currencyIds[row];
        if (countedCurrency && !(id != 0 ? countedId[id] : counts(m_rows.at(row))))
            continue;
        const int64_t units = m_amountUnits[row];
        if (units > 0)
            incoming += units;
        else
            outgoing -= units;
    }
    summary.count = qsizetype(rows.size());
    summary.incoming = Decimal::fromParts(incoming, -m_amountScale);
    summary.outgoing = Decimal::fromParts(outgoing, -m_amountScale);
    return summary;
}

std::vector<bool> TransactionFilterIndex::textHits(const QString &folded) const
{
    const size_t count = size_t(m_rows.size());
    std::vector<bool> hit(count, false);
    const QStringView text(m_text);
    qsizetype from = 0;
    uint32_t row = 0;
    while (true) {
        const qsizetype at = findText(text, from, folded);
        if (at < 0)
            break;
        // Hits come in text order: the row is found by walking on, not by searching.
        while (m_offsets[row + 1] <= uint32_t(at))
            ++row;
        hit[row] = true;
        from = qsizetype(m_offsets[row + 1]);
    }
    return hit;
}

namespace {

RankSort::Ranks merchantRanksOf(const QList<Transaction> &rows)
{
    const size_t count = size_t(rows.size());
    QHash<QString, uint32_t> slots;
    QList<QString> names;
    std::vector<uint32_t> slotOf(count);
    for (size_t i = 0; i < count; ++i) {
        const QString name = rows.at(qsizetype(i)).merchantKey();
        auto found = slots.constFind(name);
        if (found == slots.constEnd()) {
            found = slots.insert(name, uint32_t(names.size()));
            names.append(name);
        }
        slotOf[i] = *found;
    }
    // Plain code-unit order: QString's operator< compares UTF-16 units, no locale. Each
    // distinct name is compared, not each row.
    std::vector<uint32_t> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return names[a] < names[b]; });
    std::vector<uint32_t> rankOfSlot(order.size());
    uint32_t rank = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && names[order[k]] != names[order[k - 1]])
            ++rank;
        rankOfSlot[order[k]] = rank;
    }
    RankSort::Ranks ranks;
    ranks.ranks.resize(count);
    for (size_t i = 0; i < count; ++i)
        ranks.ranks[i] = rankOfSlot[slotOf[i]];
    ranks.maximum = rank;
    return ranks;
}

// The store's lists are newest first: their dates are ranked in one walk, without a sort.
RankSort::Ranks dateRanksOf(const std::vector<qint64> &dates, bool newestFirst)
{
    const size_t count = dates.size();
    if (count > 1 && newestFirst) {
        RankSort::Ranks ranks;
        ranks.ranks.resize(count);
        uint32_t rank = 0;
        for (size_t k = count; k-- > 0;) {
            if (k + 1 < count && dates[k] != dates[k + 1])
                ++rank;
            ranks.ranks[k] = rank;
        }
        ranks.maximum = rank;
        return ranks;
    }
    return RankSort::denseRanks(std::vector<int64_t>(dates.cbegin(), dates.cend()));
}

RankSort::Ranks amountRanksOf(const QList<Transaction> &rows)
{
    const size_t count = size_t(rows.size());
    // Every amount as a whole number at the finest scale among them, when each fits 64
    // bits there: then they rank as numbers, without comparing decimals.
    int scale = 0;
    for (const Transaction &row : rows)
        scale = std::max(scale, -row.amount().exponent());
    std::vector<int64_t> keys(count);
    bool fits = scale <= 18;
    constexpr __int128 limit = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; fits && i < count; ++i) {
        const Decimal &amount = rows.at(qsizetype(i)).amount();
        __int128 value = amount.mantissa();
        for (int up = amount.exponent() + scale; fits && up > 0 && value != 0; --up) {
            fits = value <= limit / 10 && value >= -limit / 10;
            value *= 10;
        }
        fits = fits && value <= limit && value >= -limit;
        keys[i] = int64_t(value);
    }
    if (fits)
        return RankSort::denseRanks(keys);
    // Amounts too far apart for one scale: ranked by comparing them.
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    // By value: the amount is made from its stored parts on every call.
    const auto amountAt = [&rows](uint32_t i) { return rows.at(qsizetype(i)).amount(); };
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return amountAt(a) < amountAt(b); });
    RankSort::Ranks ranks;
    ranks.ranks.resize(count);
    uint32_t rank = 0;
    for (size_t k = 0; k < count; ++k) {
        if (k > 0 && amountAt(order[k]) != amountAt(order[k - 1]))
            ++rank;
        ranks.ranks[order[k]] = rank;
    }
    ranks.maximum = rank;
    return ranks;
}

} // namespace

namespace {

// A shared value made by the first index that asks for it.
template<typename T, typename Make>
const T &madeOnce(std::mutex &lock, std::optional<T> &slot, Make make)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (!slot)
        slot = make();
    return *slot;
}

} // namespace

const TransactionFilterIndex::Shared &TransactionFilterIndex::shared()
{
    if (!m_shared)
        setSnapshot({});
    return *m_shared;
}

const RankSort::Ranks &TransactionFilterIndex::merchantRanks()
{
    const Shared &facts = shared();
    return madeOnce(facts.lock, facts.merchantRanks, [&] { return merchantRanksOf(m_rows); });
}

const RankSort::Ranks &TransactionFilterIndex::dateRanks()
{
    const Shared &facts = shared();
    return madeOnce(facts.lock, facts.dateRanks, [&] { return dateRanksOf(facts.dateMs, facts.newestFirst); });
}

const RankSort::Ranks &TransactionFilterIndex::amountRanks()
{
    const Shared &facts = shared();
    return madeOnce(facts.lock, facts.amountRanks, [&] { return amountRanksOf(m_rows); });
}

const std::vector<uint32_t> &TransactionFilterIndex::firstRowOfEachCategory()
{
    return shared().firstOfCategory;
}

bool TransactionFilterIndex::passesBase(const Transaction &row, uint32_t index, const BaseKey &key) const
{
    const qint64 at = m_dateMs[index];
    if (key.lowerMs && at < *key.lowerMs)
        return false;
    if (key.upperMs && at >= *key.upperMs)
        return false;
    if (key.direction != TransactionScope::Direction::all) {
        const int sign = row.amount().signum();
        if (key.direction == TransactionScope::Direction::incoming && sign <= 0)
            return false;
        if (key.direction == TransactionScope::Direction::outgoing && sign >= 0)
            return false;
    }
    if (key.minMagnitude || key.maxMagnitude) {
        const Decimal size = row.amount().abs();
        if (key.minMagnitude && size < *key.minMagnitude)
            return false;
        if (key.maxMagnitude && *key.maxMagnitude < size)
            return false;
    }
    if (key.accountId && row.accountId() != key.accountId)
        return false;
    if (key.uncategorizedOnly && row.categoryRawValue() && !row.categoryRawValue()->isEmpty())
        return false;
    return true;
}

std::vector<uint32_t> TransactionFilterIndex::filter(const TransactionScope &scope, const QTimeZone &calendar,
                                                     const QList<CustomCategory> &customCategories)
{
    const TransactionScope::PreparedFilter prepared = scope.prepare(calendar, customCategories);
    BaseKey key;
    key.lowerMs = msecs(prepared.lowerBound);
    key.upperMs = msecs(prepared.upperBound);
    key.direction = scope.direction;
    key.minMagnitude = magnitude(scope.minAmount);
    key.maxMagnitude = magnitude(scope.maxAmount);
    key.accountId = scope.accountId;
    key.uncategorizedOnly = scope.uncategorizedOnly;

    const uint32_t count = uint32_t(m_rows.size());
    std::vector<uint32_t> kept;
    if (!prepared.isSearching) {
        // Newest first, the rows within the dates are one run of the list.
        uint32_t begin = 0;
        uint32_t end = count;
        if (m_shared && m_shared->newestFirst) {
            const std::vector<qint64> &dates = m_shared->dateMs;
            if (key.upperMs)
                begin = uint32_t(std::partition_point(dates.cbegin(), dates.cend(),
                                                      [&](qint64 at) { return at >= *key.upperMs; })
                                 - dates.cbegin());
            if (key.lowerMs)
                end = uint32_t(std::partition_point(dates.cbegin() + begin, dates.cend(),
                                                    [&](qint64 at) { return at >= *key.lowerMs; })
                               - dates.cbegin());
        }
        for (uint32_t i = begin; i < end; ++i) {
            if (passesBase(m_rows.at(i), i, key))
                kept.push_back(i);
        }
        return kept;
    }

    key.customCategories = customCategories;
    buildText();
    const QString folded = TextFolding::fold(prepared.query);
    const bool hasAmount = prepared.amountQuery.has_value();
    const std::optional<Decimal> amountMagnitude = magnitude(prepared.amountQuery);

    if (m_previous && m_previous->generation == m_generation && m_previous->key == key
        && m_previous->foldedQuery == folded && m_previous->hadAmount == hasAmount)
        return m_previous->rows;

    std::vector<bool> categoryHit(size_t(m_categoryValues.size()) + 1, false);
    for (qsizetype c = 0; c < m_categoryValues.size(); ++c)
        categoryHit[size_t(c) + 1] = prepared.categoryRawValues.contains(m_categoryValues[c]);
    const QList<TransactionSubcategory> &subcategories = allCases<TransactionSubcategory>();
    std::vector<bool> subcategoryHit(size_t(subcategories.size()) + 1, false);
    if (!prepared.subcategoryRawValues.isEmpty()) {
        for (TransactionSubcategory sub : subcategories)
            subcategoryHit[size_t(sub) + 1] = prepared.subcategoryRawValues.contains(rawValue(sub));
    }

    // The text of a row is the merchant name and the description, folded; a query that
    // holds the separator could only match across the two, so it is tested per field.
    const bool plainQuery = !folded.contains(QChar(separator));
    auto textMatches = [&](uint32_t i) {
        if (plainQuery) {
            const QStringView span(m_text.constData() + m_offsets[i], m_offsets[i + 1] - m_offsets[i]);
            return findText(span, 0, folded) >= 0;
        }
        const Transaction &row = m_rows.at(i);
        return TextFolding::foldedContains(row.merchantKey(), folded)
            || TextFolding::foldedContains(row.description(), folded);
    };
    // Tested from the interned ids; a row itself is read only for an amount query.
    auto otherMatches = [&](uint32_t i) {
        if (categoryHit[m_categoryIds[i]])
            return true;
        const size_t sub = m_subcategoryIds[i];
        if (sub < subcategoryHit.size() && subcategoryHit[sub])
            return true;
        return amountMagnitude && m_rows.at(i).amount().abs() == *amountMagnitude;
    };

    // A longer query without an amount in it finds a subset of what its prefix found
    // (every name that holds it holds the shorter one), so only those rows are tested.
    const bool narrows = m_previous && m_previous->generation == m_generation && m_previous->key == key
        && !hasAmount && !m_previous->foldedQuery.isEmpty() && folded.contains(m_previous->foldedQuery);
    // A search per row costs a call each; over many rows one scan of the whole text is
    // cheaper, so a narrowing of a large result scans too.
    const bool scanWhole = plainQuery && !folded.isEmpty();
    if (narrows && !(scanWhole && m_previous->rows.size() > count / 8)) {
        for (const uint32_t i : m_previous->rows) {
            if (textMatches(i) || otherMatches(i))
                kept.push_back(i);
        }
    } else if (narrows) {
        const std::vector<bool> textHit = textHits(folded);
        for (const uint32_t i : m_previous->rows) {
            if (textHit[i] || otherMatches(i))
                kept.push_back(i);
        }
    } else if (scanWhole) {
        // One scan of the whole text marks the rows whose names hold the query.
        const std::vector<bool> textHit = textHits(folded);
        for (uint32_t i = 0; i < count; ++i) {
            if ((textHit[i] || otherMatches(i)) && passesBase(m_rows.at(i), i, key))
                kept.push_back(i);
        }
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            if (passesBase(m_rows.at(i), i, key) && (textMatches(i) || otherMatches(i)))
                kept.push_back(i);
        }
    }
    m_previous = Previous{m_generation, key, folded, hasAmount, kept};
    return kept;
}
