#pragma once

#include "categorization/CategorizationResult.h"
#include "categorization/LearnedRule.h"
#include "model/LearnedCategoryRule.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <array>
#include <memory>
#include <optional>

class ModelContext;

// The user's learned merchant rules, cached by entity and merchant key so that a lookup
// miss never touches the store. A rule answers for the money of its direction (a rule
// of both directions, stored before rules knew them, where the key has none of that
// direction); a correction with a direction turns the key's rule of both into one of
// its own direction. Main thread only; a snapshot() of the rules answers on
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

    // The entity's rule, else the global one, for money of `direction` (none: the rule of
    // both directions only); a hit records a use of that very rule.
    // A rule stored under a key that still held a payment's date or card number
    // answers for the key it reads as now (LearnedCategoryRule::upgradedKey), unless a
    // rule is stored under that key itself.
    std::optional<CategorizationResult> categorize(const QString &merchantKey, const std::optional<QUuid> &entityId,
                                                   std::optional<MoneyDirection> direction = std::nullopt);
    // The same for the transaction's key and direction, then for the key such a rule was
    // learned under.
    std::optional<CategorizationResult> categorize(const Transaction &transaction, const std::optional<QUuid> &entityId);

    // Without a direction: a rule of both directions.
    void recordCorrection(const QString &merchantKey, TransactionCategory category,
                          std::optional<TransactionSubcategory> subcategory, const std::optional<QUuid> &entityId,
                          std::optional<MoneyDirection> direction = std::nullopt);
    // For the transaction's key and the direction of its money.
    void recordCorrection(const Transaction &transaction, TransactionCategory category,
                          std::optional<TransactionSubcategory> subcategory, const std::optional<QUuid> &entityId);
    struct Correction
    {
        QString merchantKey;
        TransactionCategory category;
        std::optional<TransactionSubcategory> subcategory;
        std::optional<QUuid> entityId;
        std::optional<MoneyDirection> direction;  // none: both
    };
    // The same rules as one recordCorrection() per entry, in order, written in one save
    // (nothing of it on failure).
    void recordCorrections(const QList<Correction> &corrections);

    void deleteRule(const QString &merchantKey, const std::optional<QUuid> &entityId,
                    std::optional<MoneyDirection> direction = std::nullopt);
    // Moves the global rules to the entity; a global rule whose key and direction the
    // entity already has a rule for stays global. Gives the number moved (0 on failure).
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
    struct Answer
    {
        TransactionCategory category;
        std::optional<TransactionSubcategory> subcategory;
    };
    // A key's answers: of its rule of both directions, for money in, for money out.
    struct Entry
    {
        std::array<std::optional<Answer>, 3> answers;
        static size_t slot(std::optional<MoneyDirection> direction)
        {
            return direction ? (*direction == MoneyDirection::in ? 1 : 2) : 0;
        }
        // The rule of the direction, else the one of both; with no direction, that one.
        std::optional<std::pair<Answer, std::optional<MoneyDirection>>> answerFor(
            std::optional<MoneyDirection> direction) const
        {
            if (direction && answers[slot(direction)])
                return std::pair(*answers[slot(direction)], direction);
            if (answers[0])
                return std::pair(*answers[0], std::optional<MoneyDirection>());
            return std::nullopt;
        }
    };
    // The answers of a key's stored rules: of each direction, the first stored with a
    // built-in category.
    static Entry entryOf(const QList<std::shared_ptr<LearnedCategoryRule>> &rules);

public:
    // A rule that answered for a line: its answer and the stored rule (key, entity and
    // direction) to record the use of.
    struct Hit
    {
        CategorizationResult result;
        QString merchantKey;
        std::optional<QUuid> entityId;
        std::optional<MoneyDirection> direction;
    };
    // The rules as they were when taken, for lookups on any thread: the answers of
    // categorize() without recording a use. Immutable; cheap to copy (the tables are shared).
    class Snapshot
    {
    public:
        std::optional<Hit> find(const Transaction &transaction, const std::optional<QUuid> &entityId) const;
        std::optional<Hit> find(const QString &merchantKey, const std::optional<QUuid> &entityId,
                                std::optional<MoneyDirection> direction = std::nullopt) const;
        bool isEmpty() const { return cache.isEmpty(); }

    private:
        friend class LearnedRulesService;
        bool answers(const QString &cacheKey, std::optional<MoneyDirection> direction) const;
        std::optional<QString> answeringKey(const QString &merchantKey, const std::optional<QUuid> &entityId,
                                            std::optional<MoneyDirection> direction) const;
        std::optional<Hit> findExactly(const QString &merchantKey, const std::optional<QUuid> &entityId,
                                       std::optional<MoneyDirection> direction) const;
        std::optional<Hit> hitOf(const QString &storedKey, const std::optional<QUuid> &entityId,
                                 std::optional<MoneyDirection> direction) const;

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
        std::optional<MoneyDirection> direction;
        int count = 0;
        QDateTime lastUsedAt;
    };

    void recordRuleUsage(const QString &merchantKey, const std::optional<QUuid> &entityId,
                         std::optional<MoneyDirection> direction, int count = 1);
    std::optional<CategorizationResult> recorded(const std::optional<Hit> &hit);
    void rebuildUpgrades();
    void setTotals(qint64 rules, qint64 applications);

    ModelContext *m_modelContext;
    std::unique_ptr<ModelContext> m_usageContext;
    Snapshot m_rules;
    qint64 m_totalRules = 0;
    qint64 m_totalApplications = 0;
    QHash<QString, PendingUse> m_pendingUses;  // by cache key and direction
    bool m_flushScheduled = false;
};
