/*
 * Holds a detected series and decides whether its next instalment has been paid. Payments are
 * reduced to candidates carrying a merchant key, a magnitude, a date and an account. isPaid tries
 * the exact rule on the candidates first and turns to the looser text comparison only when none
 * fits; isDueUnpaid builds on that answer. Equality and hash cover the same fields and have to be
 * extended together.
 */
#include "analysis/RecurringTransaction.h"

#include "analysis/RuleKeyMemo.h"
#include "core/UnicodeText.h"
#include "core/CalendarDates.h"
#include "core/UuidText.h"
#include "model/LearnedCategoryRule.h"

#include <cmath>

namespace {

const Decimal kLooseAmountShare = Decimal::fromParts(15, -2);
constexpr qint64 kLooseDays = 7;
constexpr qsizetype kLooseKeyCharacters = 8;

// A series without an account accepts a payment from anywhere; a series with one also rejects
// candidates whose account is unknown.
bool accountPasses(const RecurringTransaction &series, const std::optional<QUuid> &candidateAccount)
{
    if (!series.accountId())
        return true;
    return candidateAccount && *candidateAccount == *series.accountId();
}

} // namespace

RecurringTransaction::PaidCandidate::PaidCandidate(QString key_, Decimal amount_, QDateTime date_,
                                                   std::optional<QUuid> accountId_)
    : key(std::move(key_)), amount(amount_), date(std::move(date_)), accountId(accountId_)
{
}

RecurringTransaction::PaidCandidate::PaidCandidate(const Transaction &transaction)
    : PaidCandidate(LearnedCategoryRule::merchantKey(transaction), transaction.amount().abs(), transaction.date(),
                    transaction.accountId())
{
}

RecurringTransaction::PaidCandidate::PaidCandidate(const Transaction &transaction, RuleKeyMemo &memo)
    : PaidCandidate(memo.key(transaction), transaction.amount().abs(), transaction.date(), transaction.accountId())
{
}

// Dates play no part in this rule, so the caller decides which period's payments are offered.
bool RecurringTransaction::PaidCandidate::matches(const QSet<QString> &keys, const RecurringTransaction &series,
                                                  const Decimal &magnitude) const
{
    if (!keys.contains(key) || !accountPasses(series, accountId))
        return false;
    if (magnitude.isZero())
        return true;
    // For a magnitude of 100, 50 fails (100 < 100 is false) while 50.01 and 200 pass. Multiplying
    // both ways avoids a division and its rounding.
    return magnitude < amount * Decimal(2) && amount <= magnitude * Decimal(2);
}

// Member ids, member keys and the amount band start empty and arrive through the setters. The
// confidence test is negated because NaN fails every comparison and so ends at 0 as well.
RecurringTransaction::RecurringTransaction(QUuid id, QString counterpartyKey, RecurrenceFrequency frequency,
                                           Decimal averageAmount, std::optional<TransactionCategory> category,
                                           QDateTime lastOccurrence, QDateTime nextExpectedDate, int occurrenceCount,
                                           double confidence, bool isActive, std::optional<QUuid> accountId)
    : m_id(id)
    , m_counterpartyKey(std::move(counterpartyKey))
    , m_frequency(frequency)
    , m_averageAmount(averageAmount)
    , m_category(category)
    , m_lastOccurrence(std::move(lastOccurrence))
    , m_nextExpectedDate(std::move(nextExpectedDate))
    , m_occurrenceCount(occurrenceCount)
    , m_confidence(!(confidence >= 0.0) ? 0.0 : std::min(confidence, 1.0))
    , m_isActive(isActive)
    , m_accountId(accountId)
{
}

// The optional parts are tagged on in a fixed order: key "rent" without an account and with band 3
// gives "rent|band3".
QString RecurringTransaction::seriesKey() const
{
    QString key = m_counterpartyKey;
    if (m_accountId)
        key += u'|' + uuidText(*m_accountId);
    if (m_amountBand)
        key += QStringLiteral("|band") + QString::number(*m_amountBand);
    return key;
}

// Writes the same text as seriesKey does for a series without a band, so the two formats must
// change together.
QString RecurringTransaction::accountScopedKey(const QString &key, const std::optional<QUuid> &accountId)
{
    if (!accountId)
        return key;
    return key + u'|' + uuidText(*accountId);
}

bool RecurringTransaction::isPaid(const QList<PaidCandidate> &candidates, const QTimeZone &calendar) const
{
    // A series that was given no member keys is recognised by its counterparty key alone.
    const QSet<QString> keys = m_memberKeys.isEmpty() ? QSet<QString>{m_counterpartyKey} : m_memberKeys;
    const Decimal magnitude = m_averageAmount.abs();
    for (const PaidCandidate &candidate : candidates) {
        if (candidate.matches(keys, *this, magnitude))
            return true;
    }
    return hasLooseMatch(candidates, calendar);
}

// Compares with the counterparty key only; the member keys are not consulted here.
bool RecurringTransaction::hasLooseMatch(const QList<PaidCandidate> &candidates, const QTimeZone &calendar) const
{
    const Decimal magnitude = m_averageAmount.abs();
    // The share below divides by this magnitude. A zero average is left to the exact rule, which
    // then accepts any amount.
    if (magnitude.signum() <= 0)
        return false;
    // Both dates are reduced to calendar days in the same zone, so the time of day cannot tip the
    // distance.
    const QDate expected = CalendarDates::localDate(m_nextExpectedDate, calendar);
    if (!expected.isValid())
        return false;
    const qsizetype ownLength = characterCount(m_counterpartyKey);
    for (const PaidCandidate &candidate : candidates) {
        // An identical key is left to the exact rule. The minimum length keeps a very short key
        // from matching every longer one that happens to begin with it.
        if (candidate.key == m_counterpartyKey || ownLength < kLooseKeyCharacters
            || characterCount(candidate.key) < kLooseKeyCharacters)
            continue;
        if (!candidate.key.startsWith(m_counterpartyKey) && !m_counterpartyKey.startsWith(candidate.key))
            continue;
        if (!accountPasses(*this, candidate.accountId))
            continue;
        // The deviation is relative to the series' average, with the limit included: for 100,
        // amounts from 85 to 115 pass and 116, a share of 0.16, does not.
        const std::optional<Decimal> share = (candidate.amount - magnitude).abs().dividedBy(magnitude);
        if (!share || *share > kLooseAmountShare)
            continue;
        const QDate day = CalendarDates::localDate(candidate.date, calendar);
        if (!day.isValid())
            continue;
        // Early and late payments count alike: expected on the 10th, the 3rd through the 17th
        // pass.
        if (std::llabs(expected.daysTo(day)) <= kLooseDays)
            return true;
    }
    return false;
}

bool RecurringTransaction::isDueUnpaid(const QDateTime &date, const QList<PaidCandidate> &candidates,
                                       const QTimeZone &calendar) const
{
    // The cheap tests come first, so the candidates are searched only for an active series that is
    // already due.
    return m_isActive && m_nextExpectedDate <= date && !isPaid(candidates, calendar);
}

// The id takes part, so two detections of the same series compare unequal; use seriesKey to
// recognise a series across detections.
bool RecurringTransaction::operator==(const RecurringTransaction &other) const
{
    return m_id == other.m_id && m_counterpartyKey == other.m_counterpartyKey && m_frequency == other.m_frequency
        && m_averageAmount == other.m_averageAmount && m_category == other.m_category
        && m_lastOccurrence == other.m_lastOccurrence && m_nextExpectedDate == other.m_nextExpectedDate
        && m_occurrenceCount == other.m_occurrenceCount && m_confidence == other.m_confidence
        && m_isActive == other.m_isActive && m_accountId == other.m_accountId && m_memberIds == other.m_memberIds
        && m_memberKeys == other.m_memberKeys && m_amountBand == other.m_amountBand;
}

size_t qHash(const RecurringTransaction &s, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, s.id());
    seed = combine(seed, s.counterpartyKey());
    seed = combine(seed, s.frequency());
    seed = combine(seed, s.averageAmount());
    seed = combine(seed, s.category() ? qHash(*s.category()) : size_t(0x5eed));
    seed = combine(seed, s.lastOccurrence());
    seed = combine(seed, s.nextExpectedDate());
    seed = combine(seed, s.occurrenceCount());
    // +0.0 for -0.0, so that equal numbers hash alike.
    seed = combine(seed, s.confidence() + 0.0);
    seed = combine(seed, s.isActive());
    seed = combine(seed, s.accountId() ? qHash(*s.accountId()) : size_t(0x5eed));
    // Sets have no fixed iteration order, so their elements are combined commutatively; otherwise
    // equal sets could hash differently.
    seed = combine(seed, qHashRangeCommutative(s.memberIds().cbegin(), s.memberIds().cend()));
    seed = combine(seed, qHashRangeCommutative(s.memberKeys().cbegin(), s.memberKeys().cend()));
    // Shifted by one so that band 0 does not hash like a missing band.
    seed = combine(seed, s.amountBand() ? size_t(*s.amountBand()) + 1 : size_t(0));
    return seed;
}
