#pragma once

#include "categorization/CategorizationResult.h"
#include "categorization/CategorizationSource.h"
#include "categorization/LearnedRulesService.h"
#include "categorization/TransactionCategorizer.h"
#include "categorization/TransactionClassifying.h"
#include "model/AccountType.h"
#include "model/Transaction.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUuid>

#include <memory>
#include <optional>

class ModelContext;

// Decides a transaction's category: learned rule, sure keyword answer, account type,
// classifier, any keyword answer, then `other`. Counts the deciding sources of this
// run. Main thread only.
class SmartCategorizationService : public QObject
{
    Q_OBJECT

public:
    static constexpr float mlConfidenceThreshold = 0.7f;

    // Without a classifier the classifier step gives no result, as with no model loaded.
    explicit SmartCategorizationService(ModelContext &modelContext,
                                        std::shared_ptr<TransactionClassifying> classifier = nullptr,
                                        QObject *parent = nullptr);

    LearnedRulesService &learnedRulesService() { return *m_learnedRulesService; }
    const TransactionCategorizer &ruleBasedCategorizer() const { return m_ruleBasedCategorizer; }
    ModelContext &modelContext() const { return *m_modelContext; }

    bool isMLReady() const;

    CategorizationResult categorize(const Transaction &transaction, AccountType accountType,
                                    const std::optional<QUuid> &entityId);
    // One at a time, in order, as transactions of no account type and no entity.
    QList<QPair<Transaction, CategorizationResult>> categorize(const QList<Transaction> &transactions);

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
    CategorizationResult counted(CategorizationResult result);

    std::unique_ptr<LearnedRulesService> m_learnedRulesService;
    std::shared_ptr<TransactionClassifying> m_mlService;
    TransactionCategorizer m_ruleBasedCategorizer;
    ModelContext *m_modelContext;
    qint64 m_accountTypeCount = 0;
    qint64 m_userLearnedCount = 0;
    qint64 m_mlModelCount = 0;
    qint64 m_builtInRulesCount = 0;
    qint64 m_fallbackCount = 0;
};
