#pragma once

#include "categorization/CategorizationResult.h"
#include "categorization/CategorizationSource.h"
#include "categorization/LearnedRulesService.h"
#include "categorization/ModelUpdateService.h"
#include "categorization/ModelVersion.h"
#include "categorization/TransactionCategorizer.h"
#include "categorization/TransactionClassifying.h"
#include "model/AccountType.h"
#include "model/EntityKind.h"
#include "model/Transaction.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUuid>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

class MLCategorizationService;
class ModelContext;
class SupabaseClientProviding;

// Decides a transaction's category: learned rule (of the money's direction), sure keyword
// answer (sure only where the built-in model does not contradict it), account type (but
// for money out whose text names a spending; with the business lines of a company's
// account), classifier, any keyword answer, then `other`. Counts the deciding
// sources of this run. The answer depends only on the transaction, the account, the
// entity's kind, the learned rules and the loaded model. Main thread only, but for a
// Snapshot, which decides on any thread.
class SmartCategorizationService : public QObject
{
    Q_OBJECT

public:
    static constexpr float mlConfidenceThreshold = 0.7f;

    // With its own classifier (nothing loaded yet) and model update service over
    // `supabaseClient` (none: the process-wide client), which must outlive the service.
    explicit SmartCategorizationService(ModelContext &modelContext, SupabaseClientProviding *supabaseClient = nullptr,
                                        QObject *parent = nullptr);
    // With the given classifier in the classifier step; without one that step gives no
    // result, as with no model loaded. initializeML() and downloadModelUpdate() load
    // and reload it only when it is an MLCategorizationService.
    SmartCategorizationService(ModelContext &modelContext, std::shared_ptr<TransactionClassifying> classifier,
                               SupabaseClientProviding *supabaseClient = nullptr, QObject *parent = nullptr);
    ~SmartCategorizationService() override;

    LearnedRulesService &learnedRulesService() { return *m_learnedRulesService; }
    ModelUpdateService &modelUpdateService() { return *m_modelUpdateService; }
    // The classifier actor, when the classifier is one.
    const std::shared_ptr<MLCategorizationService> &mlService() const { return m_classifierActor; }
    const TransactionCategorizer &ruleBasedCategorizer() const { return m_ruleBasedCategorizer; }
    ModelContext &modelContext() const { return *m_modelContext; }

    bool isMLReady() const;
    // The version of the loaded model, none before a load.
    std::optional<ModelVersion> mlModelVersion() const;

    // Loads the installed downloaded model when it is newer than the built-in one, else
    // the built-in one, on a worker thread. Never fails: a failure is a line on the
    // standard output and the classifier step loads the built-in model on first use.
    QFuture<void> initializeML();
    QFuture<void> checkForModelUpdates();
    // Downloads and installs the newest release and reloads the classifier with it.
    // False when the download or installation failed, or when the classifier cannot
    // use the installed model (the update service's lastError says why).
    QFuture<bool> downloadModelUpdate();

    // The entity's kind is looked up in the model context for a line that no earlier step
    // decides, once per entity until the context saves or hears of another commit.
    CategorizationResult categorize(const Transaction &transaction, AccountType accountType,
                                    const std::optional<QUuid> &entityId);
    // The same with the kind of the account's entity given (none: not known), so the
    // store is not asked for it.
    CategorizationResult categorize(const Transaction &transaction, AccountType accountType,
                                    const std::optional<QUuid> &entityId, std::optional<EntityKind> entityKind);
    // One at a time, in order, as transactions of no account type and no entity.
    QList<QPair<Transaction, CategorizationResult>> categorize(const QList<Transaction> &transactions);

    // The cascade as it stands when taken (the learned rules, the keyword tables, the
    // classifier), deciding lines on any thread with the answers categorize() gives; the
    // caller says whether the line's entity is a business. What it decided goes into a
    // Tally, which takeTally() adds to this service's counts and rule uses on the main
    // thread. Immutable; the rules learned after it was taken do not reach it.
    class Snapshot
    {
    public:
        struct Tally
        {
            std::array<qint64, 5> sources {};  // decisions by CategorizationSource
            QHash<QString, LearnedRulesService::Use> uses;  // by the rule's cache key and direction
            void add(const Tally &other);
        };
        // `memo`: of makeMemo(), one per thread.
        CategorizationResult categorize(const Transaction &transaction, AccountType accountType,
                                        const std::optional<QUuid> &entityId, bool businessOwner, Tally &tally,
                                        TransactionClassifying::Memo &memo) const;
        std::unique_ptr<TransactionClassifying::Memo> makeMemo() const;

    private:
        friend class SmartCategorizationService;
        LearnedRulesService::Snapshot m_rules;
        TransactionCategorizer m_keywords;
        std::shared_ptr<TransactionClassifying> m_classifier;
        // Held around a classifier that is not safe from several threads at once.
        std::shared_ptr<std::mutex> m_classifierLock;
    };
    std::shared_ptr<const Snapshot> snapshot() const;
    void takeTally(const Snapshot::Tally &tally);
    // Whether the entity is a business (a company or an association), as the store says;
    // remembered as categorize() does.
    bool isBusinessEntity(const std::optional<QUuid> &entityId);

    void recordUserCorrection(const Transaction &transaction, TransactionCategory newCategory,
                              std::optional<TransactionSubcategory> newSubcategory,
                              const std::optional<QUuid> &entityId);
    // The key is used as given, for no entity.
    void recordCorrection(const QString &merchantKey, TransactionCategory category,
                          std::optional<TransactionSubcategory> subcategory);

    qint64 userLearnedCount() const { return m_userLearnedCount; }
    qint64 accountTypeCount() const { return m_accountTypeCount; }
    qint64 mlModelCount() const { return m_mlModelCount; }
    qint64 builtInRulesCount() const { return m_builtInRulesCount; }
    qint64 fallbackCount() const { return m_fallbackCount; }

    qint64 totalCategorizations() const;
    QHash<CategorizationSource, double> sourceBreakdown() const;
    void resetStatistics();

Q_SIGNALS:
    void statisticsChanged();

private:
    qint64 &counter(CategorizationSource source);
    CategorizationResult counted(CategorizationResult result);
    template<typename BusinessOwner>
    CategorizationResult decide(const Transaction &transaction, AccountType accountType,
                                const std::optional<QUuid> &entityId, BusinessOwner &&businessOwner);
    // The cascade's steps over its inputs, counting nothing: `learned()` and `classify()`
    // give the learned rule's and the classifier's answers (each asked at most once).
    template<typename Learned, typename Classify, typename BusinessOwner>
    static CategorizationResult decideWith(const TransactionCategorizer &keywords, const Transaction &transaction,
                                           AccountType accountType, Learned &&learned, Classify &&classify,
                                           BusinessOwner &&businessOwner);
    void forgetEntityKinds();

    std::unique_ptr<LearnedRulesService> m_learnedRulesService;
    std::shared_ptr<TransactionClassifying> m_mlService;
    // The classifier's memo for this service's own lines, made on first use.
    std::unique_ptr<TransactionClassifying::Memo> m_classifierMemo;
    std::shared_ptr<MLCategorizationService> m_classifierActor;
    std::unique_ptr<ModelUpdateService> m_modelUpdateService;
    TransactionCategorizer m_ruleBasedCategorizer;
    ModelContext *m_modelContext;
    // Whether an entity is a business, by id, as the store last said.
    std::mutex m_entityKindsMutex;
    QHash<QUuid, bool> m_businessEntities;
    qint64 m_accountTypeCount = 0;
    qint64 m_userLearnedCount = 0;
    qint64 m_mlModelCount = 0;
    qint64 m_builtInRulesCount = 0;
    qint64 m_fallbackCount = 0;
};
