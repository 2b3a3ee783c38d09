#pragma once

#include "categorization/CategorizationResult.h"
#include "categorization/EmbeddingService.h"
#include "categorization/MLCategorizationError.h"
#include "categorization/ModelVersion.h"
#include "categorization/TransactionClassifying.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"
#include "platform/CompiledModel.h"

#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The on-device classifier: loads a downloaded model when given one, else the built-in
// "NorraClassifier" of the bundle folder, and turns a transaction's sentence vector into
// a category with the probabilities of all 34 output categories. It applies no
// threshold of its own. Any thread: the opened model is immutable and swapped under a
// lock, loads run one at a time, predictions run on the caller's thread. Progress and
// failures are lines on the standard output; no failure reaches a caller of categorize().
class MLCategorizationService final : public TransactionClassifying
{
public:
    static constexpr float confidenceThreshold = 0.7f;

    // The category of each output position: every built-in category in declaration
    // order except business and revenue, which the classifier never predicts.
    static const QList<TransactionCategory> &outputCategories();

    // `bundleDirectory` holds the built-in model as "NorraClassifier.mlmodelc" (a
    // folder) or "NorraClassifier.mlpackage" (compiled when loaded).
    explicit MLCategorizationService(QString bundleDirectory = defaultBundleDirectory(),
                                     std::shared_ptr<const EmbeddingService> embeddingService = nullptr);
    static QString defaultBundleDirectory();

    // A downloaded model at `downloadedModelPath` when something is there and it opens
    // (its version read from a "v1.2.3" in its name), else the one already loaded, else
    // the built-in model. Gives the built-in model's error, or modelNotFound.
    std::optional<MLCategorizationError> loadModel(const std::optional<QString> &downloadedModelPath);
    // Drops the loaded model and version, then loads as above.
    std::optional<MLCategorizationError> reloadWithDownloadedModel(const QString &path);

    std::optional<ModelVersion> currentVersion() const;
    bool isReady() const;
    bool isModelLoaded() const override { return isReady(); }
    bool isThreadSafe() const override { return true; }

    // Loads the built-in model first when none is loaded.
    std::optional<CategorizationResult> categorize(const Transaction &transaction) override;
    // The same answers: the memo keeps the loaded model (until another is loaded), the
    // normalised counterparties and the predictions by the input's text and direction.
    std::unique_ptr<Memo> makeMemo() const override;
    std::optional<CategorizationResult> categorizeRemembering(const Transaction &transaction, Memo &memo) override;
    std::optional<CategorizationResult> categorize(const QString &text);
    // None without a model or for a vector the model does not take.
    std::optional<CategorizationResult> predict(const std::vector<float> &embedding) const;
    // The same for the sparse form of the input (what categorize() hands over).
    std::optional<CategorizationResult> predict(const EmbeddingService::SparseInput &input) const;

    // The winner of the output walk: `other` at 0 to begin with, a position wins only
    // with a strictly greater value (ties keep the earlier one, NaN never wins).
    static CategorizationResult resultFromProbabilities(const std::vector<float> &probabilities);

    const EmbeddingService &embeddingService() const { return *m_embeddingService; }

private:
    class PredictionMemo;
    // The loaded model into the memo when another has been loaded since it took one.
    std::optional<MLCategorizationError> refresh(PredictionMemo &memo);
    static std::optional<CategorizationResult> predict(const CompiledModel &model,
                                                       const EmbeddingService::SparseInput &input);
    std::optional<MLCategorizationError> loadLocked(const std::optional<QString> &downloadedModelPath);
    std::optional<MLCategorizationError> loadBundled();
    void install(std::shared_ptr<const CompiledModel> model, std::optional<ModelVersion> version, bool keepVersion);
    std::shared_ptr<const CompiledModel> loadedModel() const;
    CompiledModel::Expectation expectation() const;

    QString m_bundleDirectory;
    std::shared_ptr<const EmbeddingService> m_embeddingService;
    std::mutex m_loadMutex;
    mutable std::mutex m_stateMutex;
    std::shared_ptr<const CompiledModel> m_model;
    std::optional<ModelVersion> m_loadedModelVersion;
    // One more with every install: a memo holding the model of the same count holds the
    // loaded one, without a lock.
    std::atomic<quint64> m_installs {0};
};
