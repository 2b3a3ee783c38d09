#include "categorization/SmartCategorizationService.h"

#include "categorization/MLCategorizationService.h"
#include "categorization/StatusLine.h"
#include "localization/L10n.h"
#include "model/LearnedCategoryRule.h"
#include "persistence/ModelContext.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

SmartCategorizationService::SmartCategorizationService(ModelContext &modelContext,
                                                       SupabaseClientProviding *supabaseClient, QObject *parent)
    : SmartCategorizationService(modelContext, std::make_shared<MLCategorizationService>(), supabaseClient, parent)
{
}

SmartCategorizationService::SmartCategorizationService(ModelContext &modelContext,
                                                       std::shared_ptr<TransactionClassifying> classifier,
                                                       SupabaseClientProviding *supabaseClient, QObject *parent)
    : QObject(parent), m_learnedRulesService(std::make_unique<LearnedRulesService>(modelContext)),
      m_mlService(std::move(classifier)),
      m_classifierActor(std::dynamic_pointer_cast<MLCategorizationService>(m_mlService)),
      m_modelUpdateService(std::make_unique<ModelUpdateService>(supabaseClient, ModelUpdateService::bundleAppVersion())),
      m_modelContext(&modelContext)
{
}

SmartCategorizationService::~SmartCategorizationService() = default;

std::optional<ModelVersion> SmartCategorizationService::mlModelVersion() const
{
    return m_classifierActor ? m_classifierActor->currentVersion() : std::nullopt;
}

QFuture<void> SmartCategorizationService::initializeML()
{
    if (!m_classifierActor)
        return QtConcurrent::run([] {});
    const std::optional<QString> path = m_modelUpdateService->downloadedModelPath();
    // The actor outlives this run even when the service goes first.
    return QtConcurrent::run([actor = m_classifierActor, path] {
        if (const auto error = actor->loadModel(path))
            writeStatusLine(QStringLiteral("ML model initialization failed: ") + error->description());
    });
}

QFuture<void> SmartCategorizationService::checkForModelUpdates()
{
    return m_modelUpdateService->checkForUpdates();
}

QFuture<bool> SmartCategorizationService::downloadModelUpdate()
{
    QPointer<SmartCategorizationService> self(this);
    return m_modelUpdateService->downloadUpdate().then(this, [self](bool installed) {
        if (!installed || !self)
            return installed;
        const std::optional<QString> path = self->m_modelUpdateService->downloadedModelPath();
        if (!path || !self->m_classifierActor)
            return true;
        const auto error = self->m_classifierActor->reloadWithDownloadedModel(*path);
        const auto expected = self->m_modelUpdateService->installedModel()->modelVersion();
        if (error || self->m_classifierActor->currentVersion() != expected) {
            const QString cause = error ? error->description() : L10n::error_model_update_model_not_loaded();
            writeStatusLine(QStringLiteral("Failed to reload with new model: ") + cause);
            self->m_modelUpdateService->reportInstallationFailure(cause);
            return false;
        }
        return true;
    });
}

bool SmartCategorizationService::isMLReady() const
{
    return m_mlService && m_mlService->isModelLoaded();
}

CategorizationResult SmartCategorizationService::counted(CategorizationResult result)
{
    switch (result.source) {
    case CategorizationSource::userLearned: ++m_userLearnedCount; break;
    case CategorizationSource::accountType: ++m_accountTypeCount; break;
    case CategorizationSource::mlModel: ++m_mlModelCount; break;
    case CategorizationSource::builtInRules: ++m_builtInRulesCount; break;
    case CategorizationSource::fallback: ++m_fallbackCount; break;
    }
    Q_EMIT statisticsChanged();
    return result;
}

CategorizationResult SmartCategorizationService::categorize(const Transaction &transaction, AccountType accountType,
                                                            const std::optional<QUuid> &entityId)
{
    if (auto learned = m_learnedRulesService->categorize(transaction, entityId))
        return counted(*learned);

    const TransactionCategorizer::Categorization keyword = m_ruleBasedCategorizer.categorize(transaction);
    const bool notOther = keyword.category != TransactionCategory::other;

    // A transfer on an account whose type implies a category is that account's own
    // business: leave it to the account-type step.
    bool earlyAllowed = true;
    if (keyword.category == TransactionCategory::transfers) {
        if (impliedCategory(accountType, Decimal(-1)) || impliedCategory(accountType, Decimal(1)))
            earlyAllowed = false;
    }
    if (earlyAllowed && notOther && keyword.confidence >= 0.8f)
        return counted(CategorizationResult(keyword.category, keyword.subcategory, keyword.confidence,
                                            CategorizationSource::builtInRules));

    if (const auto implied = impliedCategory(accountType, transaction.amount()))
        return counted(CategorizationResult(implied->category, implied->subcategory, 1.0f,
                                            CategorizationSource::accountType));

    if (m_mlService) {
        if (auto predicted = m_mlService->categorize(transaction); predicted && predicted->confidence >= mlConfidenceThreshold)
            return counted(*predicted);
    }

    if (notOther || keyword.confidence >= 0.5f)
        return counted(CategorizationResult(keyword.category, keyword.subcategory, keyword.confidence,
                                            CategorizationSource::builtInRules));

    return counted(CategorizationResult(TransactionCategory::other, std::nullopt, 0.3f, CategorizationSource::fallback));
}

QList<QPair<Transaction, CategorizationResult>> SmartCategorizationService::categorize(const QList<Transaction> &transactions)
{
    QList<QPair<Transaction, CategorizationResult>> results;
    results.reserve(transactions.size());
    for (const Transaction &transaction : transactions)
        results.append({transaction, categorize(transaction, AccountType::notSet, std::nullopt)});
    // The batch's rule uses go to the store in one write.
    m_learnedRulesService->flushUsage();
    return results;
}

void SmartCategorizationService::recordUserCorrection(const Transaction &transaction, TransactionCategory newCategory,
                                                      std::optional<TransactionSubcategory> newSubcategory,
                                                      const std::optional<QUuid> &entityId)
{
    m_learnedRulesService->recordCorrection(LearnedCategoryRule::merchantKey(transaction), newCategory, newSubcategory,
                                            entityId);
}

void SmartCategorizationService::recordCorrection(const QString &merchantKey, TransactionCategory category,
                                                  std::optional<TransactionSubcategory> subcategory)
{
    m_learnedRulesService->recordCorrection(merchantKey, category, subcategory, std::nullopt);
}

qint64 SmartCategorizationService::totalCategorizations() const
{
    return m_userLearnedCount + m_mlModelCount + m_builtInRulesCount + m_fallbackCount;
}

QHash<CategorizationSource, double> SmartCategorizationService::sourceBreakdown() const
{
    const qint64 total = totalCategorizations();
    if (total <= 0)
        return {};
    const double t = double(total);
    return {
        {CategorizationSource::userLearned, double(m_userLearnedCount) / t * 100.0},
        {CategorizationSource::mlModel, double(m_mlModelCount) / t * 100.0},
        {CategorizationSource::builtInRules, double(m_builtInRulesCount) / t * 100.0},
        {CategorizationSource::fallback, double(m_fallbackCount) / t * 100.0},
    };
}

void SmartCategorizationService::resetStatistics()
{
    bool changed = false;
    for (qint64 *counter : {&m_userLearnedCount, &m_mlModelCount, &m_builtInRulesCount, &m_fallbackCount}) {
        if (*counter != 0) {
            *counter = 0;
            changed = true;
        }
    }
    if (changed)
        Q_EMIT statisticsChanged();
}
