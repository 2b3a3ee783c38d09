/*
 * Finds unusually high spending in the reference month by comparing each payment with the other
 * payments filed under the same key. One pass splits the spending lines into that month and the
 * rest, a second turns each large enough history into a mean and a standard deviation, and a third
 * scores the month's payments. The lists hold indexes into the caller's transactions, so nothing
 * is copied until an anomaly is reported.
 */
#include "analysis/AnomalyDetectionService.h"

#include "analysis/RuleKeyMemo.h"
#include "core/CalendarDates.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype kMostAnomalies = 5;

struct MerchantStatistics
{
    Decimal mean;
    double standardDeviation;
};

} // namespace

AnomalyDetectionResult AnomalyDetectionService::detect(const QList<Transaction> &transactions,
                                                       const QDateTime &referenceDate) const
{
    return detect(transactions, referenceDate, CalendarDates::current());
}

AnomalyDetectionResult AnomalyDetectionService::detect(const QList<Transaction> &transactions,
                                                       const QDateTime &referenceDate, const QTimeZone &calendar) const
{
    AnomalyDetectionResult result;
    const QDateTime from = CalendarDates::startOfMonth(referenceDate, calendar);
    const QDateTime to = CalendarDates::startOfNextMonth(referenceDate, calendar);
    const qint64 lower = from.toMSecsSinceEpoch();
    const qint64 upper = to.toMSecsSinceEpoch();

    RuleKeyMemo memo;
    QList<qsizetype> current;
    QHash<QString, QList<qsizetype>> history;
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        const Transaction &t = transactions.at(i);
        if (!t.countsAsSpending())
            continue;
        const qint64 when = t.date().toMSecsSinceEpoch();
        // The range is half-open: a payment at the very start of the next month belongs to the
        // history.
        if (when >= lower && when < upper)
            current.append(i);
        else
            history[memo.key(t)].append(i);
    }

    QHash<QString, MerchantStatistics> statistics;
    for (auto it = history.cbegin(); it != history.cend(); ++it) {
        const QList<qsizetype> &members = it.value();
        if (members.size() < minimumHistory)
            continue;
        // Set before the variance check, so a merchant that charges the same amount each time
        // still counts as enough history.
        result.hasEnoughHistory = true;
        Decimal sum;
        for (qsizetype index : members)
            sum += transactions.at(index).amount().abs();
        const Decimal mean = sum / Decimal(qint64(members.size()));
        double squares = 0;
        for (qsizetype index : members) {
            const double deviation = (transactions.at(index).amount().abs() - mean).toDouble();
            squares += deviation * deviation;
        }
        const double variance = squares / double(members.size());
        // Equal amounts have zero variance and get no entry, which keeps the division by the
        // standard deviation below from dividing by zero.
        if (variance > 0)
            statistics.insert(it.key(), MerchantStatistics{mean, std::sqrt(variance)});
    }

    for (qsizetype index : current) {
        const Transaction &t = transactions.at(index);
        const QString &key = memo.key(t);
        const auto found = statistics.constFind(key);
        if (found == statistics.cend())
            continue;
        const Decimal deviation = t.amount().abs() - found->mean;
        const double z = deviation.toDouble() / found->standardDeviation;
        // Both limits must hold. With the defaults and a history of 50, 60 and 70, the mean is 60
        // and the deviation about 8.16: a payment of 80 scores about 2.45 and lies 20 above, so it
        // is reported, while 79 scores about 2.33 but lies only 19 above.
        if (z >= zScoreThreshold && deviation >= minimumDeviation)
            result.anomalies.append(SpendingAnomaly{t.id(), t, key, found->mean, z});
    }
    // Sorting comes before the cut, so the entries dropped are the weakest; equal scores keep the
    // order of the input.
    std::stable_sort(result.anomalies.begin(), result.anomalies.end(),
                     [](const SpendingAnomaly &x, const SpendingAnomaly &y) { return x.zScore > y.zScore; });
    if (result.anomalies.size() > kMostAnomalies)
        result.anomalies.erase(result.anomalies.begin() + kMostAnomalies, result.anomalies.end());
    return result;
}
