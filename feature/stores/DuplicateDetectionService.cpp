#include "stores/DuplicateDetectionService.h"

#include "core/CalendarDates.h"
#include "core/Decimal.h"

#include <QHash>

#include <limits>
#include <vector>

namespace {

// Equal exactly when the signature texts are equal, without formatting any date.
struct SignatureKey
{
    qint64 seconds;
    Decimal amount;
    QString description;

    bool operator==(const SignatureKey &) const = default;
};

size_t qHash(const SignatureKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.seconds, key.amount, key.description);
}

SignatureKey signatureKey(const Transaction &t)
{
    qint64 seconds = std::numeric_limits<qint64>::min();
    if (t.date().isValid()) {
        const qint64 ms = t.date().toMSecsSinceEpoch();
        seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    }
    return {seconds, t.amount(), t.description()};
}

struct DayKey
{
    qint64 julianDay;
    Decimal amount;

    bool operator==(const DayKey &) const = default;
};

size_t qHash(const DayKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.julianDay, key.amount);
}

DayKey dayKey(const Transaction &t)
{
    const qint64 day = t.date().isValid() ? CalendarDates::localDate(t.date(), CalendarDates::current()).toJulianDay()
                                          : std::numeric_limits<qint64>::min();
    return {day, t.amount()};
}

} // namespace

DuplicateCheckResult DuplicateDetectionService::checkForDuplicates(const QList<Transaction> &incoming,
                                                                   const QList<Transaction> &existing) const
{
    DuplicateCheckResult result;
    if (incoming.isEmpty())
        return result;

    // Existing rows by signature, each list in existing order with a cursor of the next
    // one to hand out; the first of each local day and amount.
    struct Bucket
    {
        std::vector<qsizetype> rows;
        size_t next = 0;
    };
    QHash<SignatureKey, Bucket> bySignature;
    QHash<DayKey, qsizetype> firstOfDay;
    bySignature.reserve(existing.size());
    firstOfDay.reserve(existing.size());
    for (qsizetype i = 0; i < existing.size(); ++i) {
        bySignature[signatureKey(existing.at(i))].rows.push_back(i);
        const DayKey day = dayKey(existing.at(i));
        if (!firstOfDay.contains(day))
            firstOfDay.insert(day, i);
    }

    for (const Transaction &row : incoming) {
        const auto bucket = bySignature.find(signatureKey(row));
        if (bucket != bySignature.end() && bucket->next < bucket->rows.size()) {
            const qsizetype match = bucket->rows[bucket->next++];
            result.exactDuplicates.append({row.id(), row, existing.at(match), DuplicateMatchType::exact});
            continue;
        }
        const auto near = firstOfDay.constFind(dayKey(row));
        if (near != firstOfDay.cend()) {
            result.nearDuplicates.append({row.id(), row, existing.at(*near), DuplicateMatchType::nearDuplicate});
            continue;
        }
        result.uniqueTransactions.append(row);
    }
    return result;
}

QList<DuplicateMatch> DuplicateDetectionService::findPotentialDuplicates(const Transaction &transaction,
                                                                         const QList<Transaction> &existing) const
{
    QList<DuplicateMatch> matches;
    const SignatureKey signature = signatureKey(transaction);
    const DayKey day = dayKey(transaction);
    for (const Transaction &other : existing) {
        if (signatureKey(other) == signature)
            matches.append({transaction.id(), transaction, other, DuplicateMatchType::exact});
        else if (dayKey(other) == day)
            matches.append({transaction.id(), transaction, other, DuplicateMatchType::nearDuplicate});
    }
    return matches;
}

QString DuplicateDetectionService::nearKey(const Transaction &transaction)
{
    const QDate day = CalendarDates::localDate(transaction.date(), CalendarDates::current());
    return day.toString(u"yyyy-MM-dd") + u'|' + transaction.amount().toString();
}
