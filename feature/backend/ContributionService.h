#pragma once

#include "backend/ContributionSubmitting.h"
#include "backend/SupabaseClientProviding.h"

#include <QJsonObject>
#include <QObject>

// Shares the signed-in user's category corrections with the backend: one row of
// "contributions" each. Nothing is sent without a signed-in user; a correction to or from
// transfers or savings is never sent (its merchant key is often a person's name). A failed
// insert lands in lastError() and the log ("Submit failed: …"), never with the user;
// nothing is retried. GUI thread; the client must outlive the service.
class ContributionService final : public QObject, public ContributionSubmitting
{
    Q_OBJECT

public:
    explicit ContributionService(SupabaseClientProviding &client, QObject *parent = nullptr);

    // ContributionSubmitting: the signed-in user (restoring the session when needed).
    void currentUserId(std::function<void(std::optional<QUuid>)> answer) override;
    void submit(const Contribution &contribution) override;

    // A correction from `original` to `suggested` (category raw texts) for the signed-in
    // user; nothing when nobody is signed in or the two are equal.
    void submitCorrection(const QString &merchantKey, const QString &original, const QString &suggested,
                          const QString &modelVersion);

    int submittedCount() const { return m_submittedCount; }
    bool isSubmitting() const { return m_submitting > 0; }
    std::optional<QString> lastError() const { return m_lastError; }

    // Whether the correction may leave the machine at all.
    static bool isShareable(const Contribution &contribution);
    // The row: seven keys, "original_category" left out when empty.
    static QJsonObject toJson(const Contribution &contribution);
    // None for a row that lacks a required key or names an unknown type.
    static std::optional<Contribution> fromJson(const QJsonObject &json);
    static QString typeRawValue(Contribution::Type type);
    static std::optional<Contribution::Type> typeFromRawValue(const QString &raw);
    // The program's version, "unknown" when the build has none.
    static QString appVersion();

Q_SIGNALS:
    void changed();

private:
    SupabaseClientProviding &m_client;
    int m_submittedCount = 0;
    int m_submitting = 0;
    std::optional<QString> m_lastError;
};

// The user's own figures in "contributor_stats".
struct ContributorStats
{
    qint64 totalContributions = 0;
    qint64 acceptedContributions = 0;
    double qualityScore = 0;
    std::optional<qint64> rank;

    // Percent accepted; 0 without contributions.
    double acceptanceRate() const;
    // Missing or null members count as 0 (rank as absent); a member of the wrong type fails.
    static std::optional<ContributorStats> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const ContributorStats &) const = default;
};

// Loads the signed-in user's statistics; for a signed-out user they are cleared. Failures
// land in lastError() and keep the previous figures. GUI thread.
class ContributorStatsService final : public QObject
{
    Q_OBJECT

public:
    explicit ContributorStatsService(SupabaseClientProviding &client, QObject *parent = nullptr);

    QFuture<void> loadStats();
    std::optional<ContributorStats> stats() const { return m_stats; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> lastError() const { return m_lastError; }

Q_SIGNALS:
    void changed();

private:
    SupabaseClientProviding &m_client;
    std::optional<ContributorStats> m_stats;
    bool m_loading = false;
    std::optional<QString> m_lastError;
};
