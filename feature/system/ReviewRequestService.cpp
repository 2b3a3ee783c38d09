/*
 * Gates the rating request on a stored flag, the active days and the transaction count, in that
 * order. Nothing here writes the flag; this code only reads it and removes it.
 */
#include "system/ReviewRequestService.h"

#include "backend/UsageAnalytics.h"
#include "core/SettingsStore.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(reviewRequestLog, "ReviewRequest")

ReviewRequestService::ReviewRequestService(SettingsStore &settings, std::shared_ptr<const UsageAnalytics> analytics)
    : m_settings(settings), m_analytics(std::move(analytics))
{
}

bool ReviewRequestService::requestReviewIfEligible(qint64 transactionCount)
{
    if (hasRequestedReview())
        return false;
    const long activeDays = m_analytics->totalActiveDays();
    // Both minimums must be reached, each inclusive: 3 days with 25 transactions pass, 3 days with
    // 24 do not.
    if (activeDays < minimumActiveDays || transactionCount < minimumTransactions) {
        qCDebug(reviewRequestLog, "Review gate not met: activeDays=%ld txCount=%ld", activeDays, long(transactionCount));
        return false;
    }
    qCDebug(reviewRequestLog, "Review prompt skipped: not offered on this system");
    return false;
}

bool ReviewRequestService::hasRequestedReview() const
{
    return m_settings.boolValue(QLatin1String(requestedKey));
}

void ReviewRequestService::resetReviewRequest()
{
    // Removes the key instead of storing false, so the flag is absent again.
    m_settings.remove(QLatin1String(requestedKey));
}
