/*
 * Locates the built-in classifier model, opens a model folder against a fixed expectation and
 * wraps raw output in typed results. The open and load overloads without a folder forward to their
 * siblings with the built-in path, and load runs open on a worker thread. All predictions pass
 * through the overload taking a NorraClassifierInput, where a failed predict becomes a
 * PlatformError.
 */
#include "categorization/NorraClassifier.h"

#include "categorization/ClassifierText.h"
#include "categorization/EmbeddingService.h"
#include "platform/HashedSentenceEmbedding.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

// The resources of a static library are registered only when asked for (at global
// scope: the macro declares a function of the global namespace).
static void registerResources()
{
    // A function-local static is initialised once even when threads race, so repeated calls
    // register the resources a single time.
    static const bool registered = [] {
        Q_INIT_RESOURCE(classifier_model);
        return true;
    }();
    (void)registered;
}

QString NorraClassifier::bundleDirectory()
{
    // Must come before the path is used, since a ":/" path resolves only against registered
    // resources.
    registerResources();
    return QStringLiteral(":/NorravelFeature_NorravelFeature.bundle");
}

QString NorraClassifier::bundledModelPath()
{
    return QDir(bundleDirectory()).filePath(resourceName() + QStringLiteral(".mlmodelc"));
}

CompiledModel::Expectation NorraClassifier::expectation()
{
    // The identifier joins three parts, so a change to one of them alters what open asks of a
    // model.
    return {HashedSentenceEmbedding::identifierFor(EmbeddingService::embeddingDimension) + ClassifierText::identifierSuffix
                + EmbeddingService::directionSuffix,
            inputName(), inputDimension, outputName(), outputCount};
}

PlatformResult<NorraClassifier> NorraClassifier::open()
{
    return open(bundledModelPath());
}

PlatformResult<NorraClassifier> NorraClassifier::open(const QString &folder)
{
    auto model = CompiledModel::open(folder, expectation());
    if (!model)
        return model.error();
    return NorraClassifier(std::move(model).value());
}

QFuture<PlatformResult<NorraClassifier>> NorraClassifier::load()
{
    return load(bundledModelPath());
}

QFuture<PlatformResult<NorraClassifier>> NorraClassifier::load(const QString &folder)
{
    // Captures the folder by value, because the caller's string may be gone when the worker runs.
    return QtConcurrent::run([folder] { return open(folder); });
}

PlatformResult<NorraClassifierOutput> NorraClassifier::prediction(const NorraClassifierInput &input) const
{
    const auto probabilities = m_model->predict(input.embeddings());
    if (!probabilities)
        return PlatformError{QStringLiteral("input \"embeddings\" must hold %1 finite values, not %2")
                                 .arg(m_model->description().inputDimension)
                                 .arg(input.embeddings().size())};
    return NorraClassifierOutput(*probabilities);
}

PlatformResult<NorraClassifierOutput> NorraClassifier::prediction(const std::vector<float> &embeddings) const
{
    return prediction(NorraClassifierInput(embeddings));
}

PlatformResult<QList<NorraClassifierOutput>> NorraClassifier::predictions(const QList<NorraClassifierInput> &inputs) const
{
    QList<NorraClassifierOutput> outputs;
    outputs.reserve(inputs.size());
    for (const NorraClassifierInput &input : inputs) {
        auto output = prediction(input);
        // Outputs gathered so far are dropped, so the caller gets no partial list; an empty input
        // list succeeds with an empty result.
        if (!output)
            return output.error();
        outputs.append(std::move(output).value());
    }
    return outputs;
}
