/*
 * Sends category corrections to the backend and reads the contributor's statistics back. A
 * correction first needs a user, for which the stored session is restored if necessary; it is then
 * filtered by isShareable(), turned into a row and inserted. Corrections that may not be shared
 * are dropped without an error. The statistics service asks the client for the current user and
 * selects that user's row. Both services report progress and failures through their own fields and
 * changed(), and their continuations are bound to the service object, so they do not run once it
 * is gone.
 */
#include "backend/ContributionService.h"

#include "backend/BackendErrors.h"
#include "backend/PostgrestFilter.h"
#include "model/TransactionCategory.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>

#include <memory>

Q_LOGGING_CATEGORY(contributionLog, "Contribution")

ContributionService::ContributionService(SupabaseClientProviding &client, QObject *parent)
    : QObject(parent), m_client(client)
{
}

// The version is fixed at compile time; an empty one becomes "unknown", so the row always carries
// a text.
QString ContributionService::appVersion()
{
    const QString version = QStringLiteral(TILLWISE_VERSION);
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

QString ContributionService::typeRawValue(Contribution::Type type)
{
    return type == Contribution::Type::proposal ? QStringLiteral("proposal") : QStringLiteral("correction");
}

// The inverse of typeRawValue(); the match is exact, so "Correction" gives none.
std::optional<Contribution::Type> ContributionService::typeFromRawValue(const QString &raw)
{
    if (raw == u"correction")
        return Contribution::Type::correction;
    if (raw == u"proposal")
        return Contribution::Type::proposal;
    return std::nullopt;
}

// Neither side may be transfers or savings, so a correction out of those categories stays local
// just like one into them. An empty original category is allowed.
bool ContributionService::isShareable(const Contribution &contribution)
{
    const QString transfers = rawValue(TransactionCategory::transfers);
    const QString savings = rawValue(TransactionCategory::savings);
    for (const QString &category : {contribution.originalCategory, contribution.suggestedCategory}) {
        if (category == transfers || category == savings)
            return false;
    }
    return contribution.originalCategory != contribution.suggestedCategory && !contribution.userId.isNull();
}

QJsonObject ContributionService::toJson(const Contribution &contribution)
{
    // The id is written in upper case without braces, the same form that loadStats() uses in its
    // filter.
    QJsonObject row{{u"user_id"_qs, contribution.userId.toString(QUuid::WithoutBraces).toUpper()},
                    {u"merchant_key"_qs, contribution.merchantKey},
                    {u"suggested_category"_qs, contribution.suggestedCategory},
                    {u"contribution_type"_qs, typeRawValue(contribution.contributionType)},
                    {u"model_version"_qs, contribution.modelVersion},
                    {u"app_version"_qs, contribution.appVersion}};
    // An empty original category is left out of the row; fromJson() turns the missing key back
    // into an empty string.
    if (!contribution.originalCategory.isEmpty())
        row.insert(u"original_category"_qs, contribution.originalCategory);
    return row;
}

std::optional<Contribution> ContributionService::fromJson(const QJsonObject &json)
{
    // "original_category" is not in this list because toJson() may omit it.
    for (const char *required : {"user_id", "merchant_key", "suggested_category", "contribution_type", "model_version",
                                 "app_version"}) {
        if (!json.value(QLatin1String(required)).isString())
            return std::nullopt;
    }
    const std::optional<Contribution::Type> type = typeFromRawValue(json.value(u"contribution_type").toString());
    const QUuid user(json.value(u"user_id").toString());
    if (!type || user.isNull())
        return std::nullopt;
    Contribution contribution;
    contribution.userId = user;
    contribution.merchantKey = json.value(u"merchant_key").toString();
    contribution.originalCategory = json.value(u"original_category").toString();
    contribution.suggestedCategory = json.value(u"suggested_category").toString();
    contribution.contributionType = *type;
    contribution.modelVersion = json.value(u"model_version").toString();
    contribution.appVersion = json.value(u"app_version").toString();
    return contribution;
}

// Asks the client for a user, and only when there is none restores the session and asks once more.
// The second answer is passed on as it is, so `answer` must cope with none.
void ContributionService::currentUserId(std::function<void(std::optional<QUuid>)> answer)
{
    m_client.currentUserId().then(this, [this, answer](const std::optional<QUuid> &id) {
        if (id)
            return answer(id);
        m_client.restoreSession().then(this, [this, answer](bool restored) {
            if (!restored)
                return answer(std::nullopt);
            m_client.currentUserId().then(this, [answer](const std::optional<QUuid> &again) { answer(again); });
        });
    });
}

void ContributionService::submitCorrection(const QString &merchantKey, const QString &original, const QString &suggested,
                                           const QString &modelVersion)
{
    // Checked before the user is looked up, so an unchanged category never causes a session to be
    // restored.
    if (original == suggested)
        return;
    currentUserId([this, merchantKey, original, suggested, modelVersion](std::optional<QUuid> user) {
        // Without a user the correction is dropped: it is not queued, and no error is set.
        if (!user)
            return;
        Contribution contribution;
        contribution.userId = *user;
        contribution.merchantKey = merchantKey;
        contribution.originalCategory = original;
        contribution.suggestedCategory = suggested;
        contribution.contributionType = Contribution::Type::correction;
        contribution.modelVersion = modelVersion;
        contribution.appVersion = appVersion();
        submit(contribution);
    });
}

void ContributionService::submit(const Contribution &contribution)
{
    if (!isShareable(contribution))
        return;
    // A counter and not a flag, because submissions can overlap: with two under way the first
    // answer brings it from 2 to 1, and the service still counts as submitting.
    ++m_submitting;
    m_lastError.reset();
    Q_EMIT changed();
    m_client.insert(u"contributions"_qs, QJsonArray{toJson(contribution)}).then(this, [this](const BackendResult<BackendDone> &result) {
        if (result.ok()) {
            ++m_submittedCount;
        } else {
            m_lastError = result.error.description;
            qCCritical(contributionLog, "Submit failed: %s", qUtf8Printable(result.error.description));
        }
        --m_submitting;
        Q_EMIT changed();
    });
}

// A percentage: 3 accepted of 4 gives 75.0. The test for zero avoids dividing by zero before the
// first contribution.
double ContributorStats::acceptanceRate() const
{
    return totalContributions > 0 ? double(acceptedContributions) / double(totalContributions) * 100.0 : 0.0;
}

std::optional<ContributorStats> ContributorStats::fromJson(const QJsonObject &json)
{
    ContributorStats stats;
    // Answers whether the value is acceptable, not whether it was present: a missing or null one
    // returns true and leaves `out` untouched. JSON numbers arrive as doubles, so 12.0 passes and
    // 12.5 is refused. The limit of 9e15 lies just below 2^53, up to which a double holds every
    // whole number exactly.
    auto integer = [&json](const char *key, qint64 &out) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return true;
        if (!value.isDouble() || value.toDouble() != std::floor(value.toDouble()) || std::abs(value.toDouble()) > 9e15)
            return false;
        out = qint64(value.toDouble());
        return true;
    };
    if (!integer("total_contributions", stats.totalContributions) || !integer("accepted_contributions", stats.acceptedContributions))
        return std::nullopt;
    const QJsonValue quality = json.value(u"quality_score");
    if (quality.isDouble())
        stats.qualityScore = quality.toDouble();
    else if (!quality.isUndefined() && !quality.isNull())
        return std::nullopt;
    qint64 rank = 0;
    const QJsonValue rankValue = json.value(u"rank");
    // Absence is tested first because integer() also accepts a missing value; without this test a
    // contributor without a rank would get rank 0.
    if (!rankValue.isUndefined() && !rankValue.isNull()) {
        if (!integer("rank", rank))
            return std::nullopt;
        stats.rank = rank;
    }
    return stats;
}

QJsonObject ContributorStats::toJson() const
{
    QJsonObject json{{u"total_contributions"_qs, double(totalContributions)},
                     {u"accepted_contributions"_qs, double(acceptedContributions)},
                     {u"quality_score"_qs, qualityScore}};
    // The key is written only when there is a rank, so fromJson() restores the same difference
    // between none and a number.
    if (rank)
        json.insert(u"rank"_qs, double(*rank));
    return json;
}

ContributorStatsService::ContributorStatsService(SupabaseClientProviding &client, QObject *parent)
    : QObject(parent), m_client(client)
{
}

// The future finishes on success and on failure alike, so the outcome has to be read from the
// fields. Unlike a submission, this does not try to restore a session.
QFuture<void> ContributorStatsService::loadStats()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_client.currentUserId().then(this, [this, promise](const std::optional<QUuid> &user) {
        // Being without a user is not an error: the old figures are cleared, so those of a
        // previous user do not stay visible.
        if (!user) {
            m_stats.reset();
            Q_EMIT changed();
            return promise->finish();
        }
        m_loading = true;
        m_lastError.reset();
        Q_EMIT changed();
        const QMap<QString, QString> query{{u"user_id"_qs, PostgrestFilter::equalTo(user->toString(QUuid::WithoutBraces).toUpper())}};
        m_client.select(u"contributor_stats"_qs, query).then(this, [this, promise](const BackendResult<QJsonArray> &rows) {
            // A failed call or an unreadable row keeps the earlier figures and sets the error,
            // while an empty answer means that the user has no statistics and clears them.
            if (!rows.ok()) {
                m_lastError = rows.error.description;
            } else if (rows.value->isEmpty()) {
                m_stats.reset();
            } else if (const auto stats = ContributorStats::fromJson(rows.value->first().toObject())) {
                m_stats = stats;
            } else {
                m_lastError = BackendErrors::badAnswer();
            }
            // The loading flag falls before the signal, and the future finishes after it, so
            // listeners and waiting callers both see the final state.
            m_loading = false;
            Q_EMIT changed();
            promise->finish();
        });
    });
    return promise->future();
}
