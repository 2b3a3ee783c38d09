#pragma once

#include "categorization/CategorizationResult.h"
#include "categorization/LearnedRule.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class ModelContext;
class LearnedCategoryRule;

// The user's learned merchant rules, cached by entity and merchant key so that a lookup
// miss never touches the store. Main thread only; a snapshot() of the rules answers on
// any thread, and the uses it found are recorded with recordUses() on the main thread.
//
// Uses found by lookups are written through a context of the service's own, in one
// small transaction per event-loop turn (or at flushUsage()), so a hit never commits
// the caller's unrelated pending changes and a batch of hits costs one commit.
class LearnedRulesService : public QObject
{
    Q_OBJECT

public:
    explicit LearnedRulesService(ModelContext &modelContext, QObject *parent = nullptr);
    ~LearnedRulesService() override;

    ModelContext &modelContext() const { return *m_modelContext; }

    void refreshCache();

    // The entity's rule, else the global one; a hit records a use of that very rule.
    // A rule stored under a key that still held a payment's date or card number
    // answers for the key it reads as now (LearnedCategoryRule::upgradedKey), unless a
    // rule is stored under that key itself.
    std::optional<CategorizationResult> categorize(const QString &merchantKey, const std::optional<QUuid> &entityId);
    // The same for the transaction's key, then for the key such a rule was learned under.
    std::optional<CategorizationResult> categorize(const Transaction &transaction, const std::optional<QUuid> &entityId);

    void recordCorrection(const QString &merchantKey, TransactionCategory category,
                          std::optional<TransactionSubcategory> subcategory, const std::optional<QUuid> &entityId);
    void recordCorrection(const Transaction &transaction, TransactionCategory category,
                          std::optional<TransactionSubcategory> subcategory, const std::optional<QUuid> &entityId);
    struct Correction
    {
        QString merchantKey;
        TransactionCategory category;
        std::optional<TransactionSubcategory> subcategory;
        std::optional<QUuid> entityId;
    };
    // The same rules as one recordCorrection() per entry, in order, written in one save
    // (nothing of it on failure).
    void recordCorrections(const QList<Correction> &corrections);

    void deleteRule(const QString &merchantKey, const std::optional<QUuid> &entityId);
    // Moves the global rules to the entity; a global rule whose key the entity already
    // has a rule for stays global. Gives the number moved (0 on failure).
    int adoptGlobalRules(const QUuid &entityId);
    // Most recently used first; rules without a built-in category are left out.
    QList<LearnedRule> getAllRules();

    qint64 totalRules() const { return m_totalRules; }
    qint64 totalApplications() const { return m_totalApplications; }

    // Writes the uses recorded since the last write; on failure they are dropped. A use
    // of a rule that is no longer stored is dropped on its own.
    void flushUsage();

    static QString cacheKey(const QString &merchantKey, const std::optional<QUuid> &entityId);

private:
    struct Entry
    {
        TransactionCategory category;
        std::optional<TransactionSubcategory> subcategory;
    };

public:
    // A rule that answered for a line: its answer and the stored rule (key and entity) to
    // record the use of.
    struct Hit
    {
        CategorizationResult result;
        QString merchantKey;
        std::optional<QUuid> entityId;
    };
    // The rules as they were when taken, for lookups on any thread: the answers of
    // categorize() without recording a use. Immutable; cheap to copy (the tables are shared).
    class Snapshot
    {
    public:
        std::optional<Hit> find(const Transaction &transaction, const std::optional<QUuid> &entityId) const;
        std::optional<Hit> find(const QString &merchantKey, const std::optional<QUuid> &entityId) const;
        bool isEmpty() const { return cache.isEmpty(); }

    private:
        friend class LearnedRulesService;
        std::optional<QString> answeringKey(const QString &merchantKey, const std::optional<QUuid> &entityId) const;
        std::optional<Hit> findExactly(const QString &merchantKey, const std::optional<QUuid> &entityId) const;

        QHash<QString, Entry> cache;
        // Cache key of an upgraded key → the stored key whose rule answers for it.
        QHash<QString, QString> upgrades;
    };
    Snapshot snapshot() const { return m_rules; }
    // A use of each hit, as categorize() records for its own, `count` times each.
    struct Use
    {
        Hit hit;
        int count = 0;
    };
    void recordUses(const QList<Use> &uses);

Q_SIGNALS:
    void rulesChanged();
    void totalsChanged();

private:
    struct PendingUse
    {
        QString merchantKey;
        std::optional<QUuid> entityId;
        int count = 0;
        QDateTime lastUsedAt;
    };

    void recordRuleUsage(const QString &merchantKey, const std::optional<QUuid> &entityId, int count = 1);
    std::optional<CategorizationResult> recorded(const std::optional<Hit> &hit);
    void rebuildUpgrades();
    void setTotals(qint64 rules, qint64 applications);

    ModelContext *m_modelContext;
    std::unique_ptr<ModelContext> m_usageContext;
    Snapshot m_rules;
    qint64 m_totalRules = 0;
    qint64 m_totalApplications = 0;
    QHash<QString, PendingUse> m_pendingUses;  // by cache key
    bool m_flushScheduled = false;
};
