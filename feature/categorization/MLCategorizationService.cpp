/*
 * Classifies transactions with a model that is opened on demand. A categorize call makes sure a
 * model is installed, has the embedding service build the sparse input and runs the model on it;
 * the output positions are then mapped to categories. m_loadMutex is held for a whole load,
 * m_stateMutex only while the model pointer, version and install count are swapped or read, so
 * reading the state does not wait for a file to open. Where both are held, the load lock is taken
 * first. Readers copy the shared pointer, which keeps their model alive when another is installed
 * meanwhile.
 */
#include "categorization/MLCategorizationService.h"

#include "categorization/NorraClassifier.h"
#include "categorization/StatusLine.h"
#include "platform/ModelCompiler.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <cmath>

// Entry i names output position i of the model. The order follows the enum, so inserting or
// reordering cases there changes what the outputs mean.
const QList<TransactionCategory> &MLCategorizationService::outputCategories()
{
    static const QList<TransactionCategory> categories = [] {
        QList<TransactionCategory> list;
        for (TransactionCategory c : allCases<TransactionCategory>()) {
            if (c != TransactionCategory::business && c != TransactionCategory::revenue)
                list.append(c);
        }
        return list;
    }();
    return categories;
}

// A null service is replaced by a default one, so m_embeddingService can be dereferenced without a
// check everywhere else.
MLCategorizationService::MLCategorizationService(QString bundleDirectory,
                                                 std::shared_ptr<const EmbeddingService> embeddingService)
    : m_bundleDirectory(std::move(bundleDirectory)),
      m_embeddingService(embeddingService ? std::move(embeddingService) : std::make_shared<EmbeddingService>())
{
}

QString MLCategorizationService::defaultBundleDirectory()
{
    return NorraClassifier::bundleDirectory();
}

// Takes the embedding identifier from the service in use, so a model is opened against the
// embedding this instance will really feed it.
CompiledModel::Expectation MLCategorizationService::expectation() const
{
    CompiledModel::Expectation expected = NorraClassifier::expectation();
    expected.embedding = m_embeddingService->embeddingIdentifier();
    return expected;
}

std::shared_ptr<const CompiledModel> MLCategorizationService::loadedModel() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_model;
}

std::optional<ModelVersion> MLCategorizationService::currentVersion() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_loadedModelVersion;
}

bool MLCategorizationService::isReady() const
{
    return loadedModel() != nullptr;
}

// Installing null counts as an install too, which is how a memo notices that the model was
// dropped. With keepVersion the version argument is ignored and the earlier version stays.
void MLCategorizationService::install(std::shared_ptr<const CompiledModel> model, std::optional<ModelVersion> version,
                                      bool keepVersion)
{
    const std::lock_guard lock(m_stateMutex);
    m_model = std::move(model);
    if (!keepVersion)
        m_loadedModelVersion = version;
    // Raised while the state lock is held, so a model and a count read under that lock belong
    // together. The release order pairs with the acquire load in refresh().
    m_installs.fetch_add(1, std::memory_order_release);
}

std::optional<MLCategorizationError> MLCategorizationService::loadModel(const std::optional<QString> &downloadedModelPath)
{
    // The mutex is not recursive: both public loaders take it once and then call loadLocked(),
    // never each other.
    const std::lock_guard lock(m_loadMutex);
    return loadLocked(downloadedModelPath);
}

std::optional<MLCategorizationError> MLCategorizationService::reloadWithDownloadedModel(const QString &path)
{
    const std::lock_guard lock(m_loadMutex);
    // Without this, loadLocked() would find the old model still loaded when the download fails to
    // open, and would return before trying the built-in one. Until the load ends, other threads
    // see no model.
    install(nullptr, std::nullopt, false);
    return loadLocked(path);
}

std::optional<MLCategorizationError> MLCategorizationService::loadLocked(const std::optional<QString> &downloadedModelPath)
{
    // A download that fails to open is only logged; the returned error can come from the built-in
    // model alone.
    if (downloadedModelPath && QFileInfo::exists(*downloadedModelPath)) {
        auto opened = CompiledModel::open(*downloadedModelPath, expectation());
        if (opened) {
            static const QRegularExpression versionInName(QStringLiteral("v(\\d+\\.\\d+\\.\\d+)"));
            // completeBaseName() drops only the last suffix: "model_v1.2.3.mlmodelc" becomes
            // "model_v1.2.3", and the capture is "1.2.3".
            const QRegularExpressionMatch match = versionInName.match(QFileInfo(*downloadedModelPath).completeBaseName());
            const std::optional<ModelVersion> version =
                match.hasMatch() ? ModelVersion::fromString(match.captured(1)) : std::nullopt;
            // A name without a version keeps the version known before; after a reload that is
            // none, and the status line shows "?".
            install(std::move(opened).value(), version, !match.hasMatch());
            const auto shown = currentVersion();
            writeStatusLine(QStringLiteral("NorraClassifier loaded from downloaded model (v%1)")
                                .arg(shown ? shown->string() : QStringLiteral("?")));
            return std::nullopt;
        }
        writeStatusLine(QStringLiteral("Failed to load downloaded model, falling back to bundled: ")
                        + opened.error().description);
    }
    // Also serves threads that found no model at the same time: the first one loads, the next gets
    // the lock afterwards and stops here.
    if (loadedModel())
        return std::nullopt;
    return loadBundled();
}

std::optional<MLCategorizationError> MLCategorizationService::loadBundled()
{
    const QDir bundle(m_bundleDirectory);
    const QString compiled = bundle.filePath(NorraClassifier::resourceName() + QStringLiteral(".mlmodelc"));
    // The compiled folder has precedence. If it exists but does not open, its error is returned
    // and the package is not tried.
    if (QFileInfo::exists(compiled)) {
        auto opened = CompiledModel::open(compiled, expectation());
        if (!opened)
            return MLCategorizationError::modelUnusable(opened.error().description);
        install(std::move(opened).value(), ModelVersion::bundled, false);
        writeStatusLine(QStringLiteral("NorraClassifier loaded successfully (bundled v%1)").arg(ModelVersion::bundled.string()));
        return std::nullopt;
    }
    const QString package = bundle.filePath(NorraClassifier::resourceName() + QStringLiteral(".mlpackage"));
    if (QFileInfo::exists(package)) {
        // The weights are read into memory, so the compiled copy need not outlive the load.
        QTemporaryDir temporary;
        if (!temporary.isValid())
            return MLCategorizationError::modelUnusable(QStringLiteral("no temporary folder to compile into"));
        const auto folder = ModelCompiler::compile(package, temporary.path(), NorraClassifier::resourceName());
        if (!folder)
            return MLCategorizationError::modelUnusable(folder.error().description);
        auto opened = CompiledModel::open(folder.value(), expectation());
        if (!opened)
            return MLCategorizationError::modelUnusable(opened.error().description);
        install(std::move(opened).value(), ModelVersion::bundled, false);
        writeStatusLine(QStringLiteral("NorraClassifier loaded and compiled successfully (bundled v%1)")
                            .arg(ModelVersion::bundled.string()));
        return std::nullopt;
    }
    return MLCategorizationError::modelNotFound();
}

// Walks as many positions as both lists have, so an empty vector gives `other` at 0. For 0.1, 0.6,
// 0.6 the second position wins with 0.6. As `best` starts at 0, the clamp can only lower a value:
// 1.02 becomes 1, while the per-category value is passed on unclamped.
CategorizationResult MLCategorizationService::resultFromProbabilities(const std::vector<float> &probabilities)
{
    const QList<TransactionCategory> &categories = outputCategories();
    CategoryProbabilities all;
    TransactionCategory winner = TransactionCategory::other;
    float best = 0;
    for (qsizetype i = 0; i < categories.size() && size_t(i) < probabilities.size(); ++i) {
        const float p = probabilities[size_t(i)];
        all.set(categories[i], p);
        if (p > best) {
            best = p;
            winner = categories[i];
        }
    }
    return CategorizationResult(winner, std::nullopt, std::clamp(best, 0.0f, 1.0f), CategorizationSource::mlModel,
                                all);
}

std::optional<CategorizationResult> MLCategorizationService::predict(const std::vector<float> &embedding) const
{
    // Taken once, so the whole prediction runs on one model even if another is installed
    // meanwhile.
    const std::shared_ptr<const CompiledModel> model = loadedModel();
    if (!model)
        return std::nullopt;
    const auto output = NorraClassifier(model).prediction(embedding);
    if (!output) {
        writeStatusLine(QStringLiteral("ML prediction failed: ") + output.error().description);
        return std::nullopt;
    }
    // Fewer values than categories would leave some without a probability, so the output is
    // refused. Surplus values pass and are ignored by the walk.
    if (output.value().probabilities().size() < size_t(outputCategories().size())) {
        writeStatusLine(QStringLiteral("No probabilities in model output"));
        return std::nullopt;
    }
    return resultFromProbabilities(output.value().probabilities());
}

std::optional<CategorizationResult> MLCategorizationService::predict(const EmbeddingService::SparseInput &input) const
{
    const std::shared_ptr<const CompiledModel> model = loadedModel();
    if (!model)
        return std::nullopt;
    return predict(*model, input);
}

// Takes the model from the caller, so a memo can predict with the one it holds instead of the one
// installed at that moment.
std::optional<CategorizationResult> MLCategorizationService::predict(const CompiledModel &model,
                                                                     const EmbeddingService::SparseInput &input)
{
    const auto probabilities = model.predict(input.index, input.value);
    if (!probabilities) {
        writeStatusLine(QStringLiteral("ML prediction failed: input out of the model's range"));
        return std::nullopt;
    }
    if (probabilities->size() < size_t(outputCategories().size())) {
        writeStatusLine(QStringLiteral("No probabilities in model output"));
        return std::nullopt;
    }
    return resultFromProbabilities(*probabilities);
}

std::optional<CategorizationResult> MLCategorizationService::categorize(const Transaction &transaction)
{
    // The model may still be dropped between this check and the prediction; predict() fetches it
    // again and gives none in that case.
    if (!isReady()) {
        if (const auto error = loadModel(std::nullopt)) {
            writeStatusLine(QStringLiteral("Failed to load ML model: ") + error->description());
            return std::nullopt;
        }
    }
    const auto vector = m_embeddingService->sparseForModel(transaction);
    if (!vector) {
        writeStatusLine(QStringLiteral("Failed to generate embedding for transaction"));
        return std::nullopt;
    }
    return predict(*vector);
}

std::optional<CategorizationResult> MLCategorizationService::categorize(const QString &text)
{
    if (!isReady()) {
        if (const auto error = loadModel(std::nullopt)) {
            writeStatusLine(QStringLiteral("Failed to load ML model: ") + error->description());
            return std::nullopt;
        }
    }
    const auto vector = m_embeddingService->sparseForModel(text);
    if (!vector) {
        writeStatusLine(QStringLiteral("Failed to generate embedding for text"));
        return std::nullopt;
    }
    return predict(*vector);
}

// Has no lock of its own, so one memo must not be used by two threads at once.
class MLCategorizationService::PredictionMemo final : public TransactionClassifying::Memo
{
public:
    // Per table: a statement names far fewer than this; a table that fills up starts over.
    static constexpr qsizetype limit = 2048;

    // Shared ownership: the model stays in memory until refresh() replaces it or the memo goes.
    std::shared_ptr<const CompiledModel> model;
    quint64 installs = 0;
    QHash<QString, QString> names;
    // By the input's text: for no amount, money in, money out.
    std::array<QHash<QString, CategorizationResult>, 3> predictions;
};

std::unique_ptr<TransactionClassifying::Memo> MLCategorizationService::makeMemo() const
{
    return std::make_unique<PredictionMemo>();
}

std::optional<MLCategorizationError> MLCategorizationService::refresh(PredictionMemo &memo)
{
    // The usual path, with no lock taken. An empty memo has no model and therefore always goes on,
    // whatever its count says.
    if (memo.model && memo.installs == m_installs.load(std::memory_order_acquire))
        return std::nullopt;
    if (!isReady()) {
        if (auto error = loadModel(std::nullopt))
            return error;
    }
    // Model and count are read under one lock, otherwise an install in between could pair the old
    // model with the new count and the memo would never notice. The count changes only under this
    // lock, so a relaxed read is enough.
    const std::lock_guard lock(m_stateMutex);
    memo.model = m_model;
    memo.installs = m_installs.load(std::memory_order_relaxed);
    // These answers came from the earlier model. The names do not depend on a model and stay.
    for (auto &predictions : memo.predictions)
        predictions.clear();
    return std::nullopt;
}

std::optional<CategorizationResult> MLCategorizationService::categorizeRemembering(const Transaction &transaction,
                                                                                   Memo &memo)
{
    // A memo made by another classifier has nothing usable here, so the call falls back to the
    // plain path.
    auto *own = dynamic_cast<PredictionMemo *>(&memo);
    if (!own)
        return categorize(transaction);
    if (const auto error = refresh(*own)) {
        writeStatusLine(QStringLiteral("Failed to load ML model: ") + error->description());
        return std::nullopt;
    }
    if (own->names.size() >= PredictionMemo::limit)
        own->names.clear();
    const QString text = EmbeddingService::modelTextOf(transaction, &own->names);
    const Decimal &amount = transaction.amount();
    // An amount of 0 uses table 0, 25.00 table 1 and -25.00 table 2. The size of the amount is not
    // part of the key, so this holds only while the model input takes no more than the direction
    // from it.
    QHash<QString, CategorizationResult> &predictions =
        own->predictions[amount.isZero() ? 0 : amount.isNegative() ? 2 : 1];
    if (const auto known = predictions.constFind(text); known != predictions.cend())
        return *known;
    const auto vector = m_embeddingService->sparseForModelText(text, amount);
    if (!vector) {
        writeStatusLine(QStringLiteral("Failed to generate embedding for transaction"));
        return std::nullopt;
    }
    // Unloaded since (a reload under way): none, as predict() gives.
    if (!own->model)
        return std::nullopt;
    auto predicted = predict(*own->model, *vector);
    // A failed prediction is tried (and reported) again.
    if (predicted) {
        // With 2048 entries the table is emptied before the next insert, which bounds the memory
        // without tracking which entries are old.
        if (predictions.size() >= PredictionMemo::limit)
            predictions.clear();
        predictions.insert(text, *predicted);
    }
    return predicted;
}
