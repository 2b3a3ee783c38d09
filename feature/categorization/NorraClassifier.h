#pragma once

#include "categorization/EmbeddingService.h"
#include "categorization/NorraClassifierInput.h"
#include "categorization/NorraClassifierOutput.h"
#include "platform/CompiledModel.h"
#include "platform/PlatformResult.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <memory>

// The transaction classifier model: its interface (input "embeddings" [1, N] as
// EmbeddingService gives it, output "probabilities" of 34 values), where the built-in
// copy lives, and a typed wrapper over an opened model. Opened models are immutable:
// predictions may run on any thread.
class NorraClassifier
{
public:
    static QString resourceName() { return QStringLiteral("NorraClassifier"); }
    static QString inputName() { return QStringLiteral("embeddings"); }
    static QString outputName() { return QStringLiteral("probabilities"); }
    static constexpr int inputDimension = EmbeddingService::modelInputDimension;
    static constexpr int outputCount = 34;

    // The feature module's resource folder holding the built-in model.
    static QString bundleDirectory();
    // The built-in compiled model, "NorraClassifier.mlmodelc" in that folder.
    static QString bundledModelPath();
    // What an opened model must offer.
    static CompiledModel::Expectation expectation();

    // Opens the built-in model, or the compiled model at `folder`.
    static PlatformResult<NorraClassifier> open();
    static PlatformResult<NorraClassifier> open(const QString &folder);
    // The same on a worker thread.
    static QFuture<PlatformResult<NorraClassifier>> load();
    static QFuture<PlatformResult<NorraClassifier>> load(const QString &folder);

    explicit NorraClassifier(std::shared_ptr<const CompiledModel> model) : m_model(std::move(model)) {}
    const std::shared_ptr<const CompiledModel> &model() const { return m_model; }

    PlatformResult<NorraClassifierOutput> prediction(const NorraClassifierInput &input) const;
    PlatformResult<NorraClassifierOutput> prediction(const std::vector<float> &embeddings) const;
    // One output per input, in input order; the first failure fails the batch.
    PlatformResult<QList<NorraClassifierOutput>> predictions(const QList<NorraClassifierInput> &inputs) const;

private:
    std::shared_ptr<const CompiledModel> m_model;
};
