// Trains the built-in transaction classifier: a softmax regression over the program's
// own sentence vectors of the lines of a corpus that scripts/train-classifier renders.
// Single-threaded with a fixed order and seed, so the same corpus gives the same bytes.
//
// Corpus: UTF-8, tab-separated, one line per example:
//   label <TAB> counterparty <TAB> description <TAB> communication <TAB> direction
// label is a category raw value, or "*" for wording that says nothing of a category
// (trained towards equal probabilities); direction is "in" or "out" (the sign of the
// amount the line gets), or empty for a line without one.
//
// Usage: train_classifier <corpus.tsv> <output .mlmodelc folder> [--epochs N] [--rate-decay D] [--sharpen S] [--check corpus.tsv]
// --check reports how the trained model does on a second corpus of the same form
// (lines the training never saw).
#include "categorization/EmbeddingService.h"
#include "categorization/MLCategorizationService.h"
#include "categorization/ModelVersion.h"
#include "categorization/NorraClassifier.h"
#include "model/Transaction.h"
#include "platform/CompiledModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// One corpus line as a sparse vector: value[j] belongs to input index[j], so the two arrays must
// stay equally long. The training loop uses index unchecked as an offset into the weights, so each
// entry must lie below the model's input dimension.
struct Example
{
    std::vector<int> index;
    std::vector<double> value;
    // Otherwise the position in outputCategories(), the same number main's loops call c.
    int label;  // -1: no category
};

// Advances the caller's state, so the sequence depends only on the starting value. That value must
// not be zero: the shifts and XORs would map zero to zero forever. The product wraps modulo 2^64,
// as unsigned arithmetic does.
std::uint64_t nextRandom(std::uint64_t &state)
{
    // xorshift64*: fixed, portable, good enough for shuffling.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ull;
}

// Appends to examples and stops at the first malformed line with false, leaving what was already
// appended. A line that yields no vector is skipped silently and still counts as success.
bool readCorpus(const QString &path, const EmbeddingService &embeddings, std::vector<Example> &examples)
{
    QFile corpus(path);
    if (!corpus.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QList<TransactionCategory> &categories = MLCategorizationService::outputCategories();
    int lineNumber = 0;
    // One fixed moment for every line, so the clock of the run cannot enter the transactions.
    const QDateTime when(QDate(2025, 1, 1), QTime(12, 0));
    // A final newline leaves an empty last piece, which is skipped; the counter moves first, so
    // reported numbers still match the file when blank lines occur. Lines must end in a bare LF: a
    // CR would stay in the last cell and fail its test.
    for (const QByteArray &raw : corpus.readAll().split('\n')) {
        ++lineNumber;
        if (raw.isEmpty())
            continue;
        const QStringList cells = QString::fromUtf8(raw).split(u'\t');
        // The count is tested first because cells[4] may be read only once five cells are known to
        // exist.
        if (cells.size() != 5 || (!cells[4].isEmpty() && cells[4] != u"in" && cells[4] != u"out")) {
            std::fprintf(stderr, "line %d: five cells expected, the last \"in\", \"out\" or empty\n", lineNumber);
            return false;
        }
        const Decimal amount(cells[4] == u"in" ? 1 : (cells[4] == u"out" ? -1 : 0));
        int label = -1;
        if (cells[0] != u"*") {
            const auto category = fromRawValue<TransactionCategory>(cells[0]);
            // Two failures end in -1 here: a raw value that names no category, and a category that
            // is not among the model's outputs. The "*" lines skip this block and keep their -1
            // legitimately.
            label = category ? int(categories.indexOf(*category)) : -1;
            if (label < 0) {
                std::fprintf(stderr, "line %d: no output category %s\n", lineNumber, qPrintable(cells[0]));
                return false;
            }
        }
        // The description goes in before the counterparty, the reverse of their order in the
        // corpus. Empty counterparty and communication cells become absent values rather than
        // empty strings.
        const Transaction transaction(QUuid(), when, cells[2], amount, QStringLiteral("EUR"),
                                      cells[1].isEmpty() ? std::nullopt : std::optional<QString>(cells[1]),
                                      cells[3].isEmpty() ? std::nullopt : std::optional<QString>(cells[3]),
                                      std::nullopt, std::nullopt, std::nullopt, false, BankSource::unknown, when);
        const auto vector = embeddings.sparseForModel(transaction);
        if (!vector)
            continue;
        Example example;
        example.label = label;
        for (size_t i = 0; i < vector->index.size(); ++i) {
            // A zero input adds nothing to a score or to a gradient, so dropping it changes no
            // result and shortens the inner loops.
            if (vector->value[i] != 0.0f) {
                example.index.push_back(vector->index[i]);
                example.value.push_back(vector->value[i]);
            }
        }
        examples.push_back(std::move(example));
    }
    return true;
}

} // namespace

// Returns 2 for wrong usage and 1 when reading or writing fails. The model is written before the
// check corpus is read, so a bad check corpus returns 1 with the model already in place.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int epochs = 40;
    double rateDecay = 0.05;
    double sharpen = 1.5;
    QString checkPath;
    bool usable = argc >= 3;
    for (int i = 3; usable && i < argc; i += 2) {
        const QByteArray option(argv[i]);
        // Options come in pairs; this test keeps the branches below from reading a value past the
        // last argument.
        if (i + 1 >= argc)
            usable = false;
        else if (option == "--epochs")
            epochs = std::atoi(argv[i + 1]);
        else if (option == "--rate-decay")
            rateDecay = std::atof(argv[i + 1]);
        else if (option == "--sharpen")
            sharpen = std::atof(argv[i + 1]);
        else if (option == "--check")
            checkPath = QString::fromLocal8Bit(argv[i + 1]);
        else
            usable = false;
    }
    // atoi gives 0 for text that is no number, so such an epoch count is turned away here too.
    if (!usable || epochs <= 0) {
        std::fprintf(stderr, "usage: train_classifier <corpus.tsv> <output folder> [--epochs N] [--rate-decay D] [--sharpen S] [--check corpus.tsv]\n");
        return 2;
    }
    const QList<TransactionCategory> &categories = MLCategorizationService::outputCategories();
    const int k = int(categories.size());
    const int n = NorraClassifier::inputDimension;
    const EmbeddingService embeddings;

    std::vector<Example> examples;
    if (!readCorpus(QString::fromLocal8Bit(argv[1]), embeddings, examples))
        return 1;
    // The shuffle starts at order.size() - 1, which would wrap around for an empty corpus.
    if (examples.empty()) {
        std::fprintf(stderr, "empty corpus\n");
        return 1;
    }

    // W is kept input-major (N×K) while training: each example touches few inputs.
    std::vector<double> w(static_cast<size_t>(n) * static_cast<size_t>(k), 0.0), b(static_cast<size_t>(k), 0.0);
    std::vector<size_t> order(examples.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::uint64_t seed = 0x5eed1234abcdull;
    std::vector<double> scores(static_cast<size_t>(k), 0.0);
    const double decay = 1e-6;
    // The weights averaged over the epochs of the second half: steadier than the last
    // step's, which still jump with the last examples seen.
    std::vector<double> wMean(w.size(), 0.0), bMean(b.size(), 0.0);
    int averaged = 0;
    for (int epoch = 0; epoch < epochs; ++epoch) {
        // Fisher-Yates shuffle: position i swaps with one drawn from 0 to i. The order carries
        // over, so each epoch reshuffles the previous one's result.
        for (size_t i = order.size() - 1; i > 0; --i)
            std::swap(order[i], order[size_t(nextRandom(seed) % (i + 1))]);
        // With the default decay the rate is 0.5 in the first epoch and 0.5 / 2 = 0.25 at epoch
        // index 20.
        const double rate = 0.5 / (1.0 + rateDecay * epoch);
        double loss = 0;
        size_t seen = 0;
        for (size_t position : order) {
            const Example &e = examples[position];
            // The scores buffer serves three steps in turn: raw scores, then probabilities, then
            // the gradient.
            for (int c = 0; c < k; ++c)
                scores[size_t(c)] = b[size_t(c)];
            for (size_t j = 0; j < e.index.size(); ++j) {
                const double *column = &w[size_t(e.index[j]) * size_t(k)];
                for (int c = 0; c < k; ++c)
                    scores[size_t(c)] += e.value[j] * column[c];
            }
            // Subtracting the highest score leaves the probabilities unchanged but keeps every
            // exponent at or below 0, so exp cannot overflow and the sum is at least 1.
            double highest = scores[0];
            for (double s : scores)
                highest = std::max(highest, s);
            double sum = 0;
            for (double &s : scores) {
                s = std::exp(s - highest);
                sum += s;
            }
            for (double &s : scores)
                s /= sum;
            // Gradient of the cross-entropy: p - target.
            for (int c = 0; c < k; ++c) {
                // A true class at p = 0.7 gets 0.7 - 1 = -0.3, which raises its score; a wrong
                // class at 0.2 gets +0.2, which lowers it. For a "*" line the loss bottoms out at
                // log k, not at 0.
                const double target = e.label < 0 ? 1.0 / k : (c == e.label ? 1.0 : 0.0);
                if (target > 0)
                    loss -= target * std::log(std::max(scores[size_t(c)], 1e-12));
                // Must follow the loss, which still needs the probability.
                scores[size_t(c)] -= target;
            }
            for (size_t j = 0; j < e.index.size(); ++j) {
                double *column = &w[size_t(e.index[j]) * size_t(k)];
                const double step = rate * e.value[j];
                for (int c = 0; c < k; ++c)
                    column[c] -= step * scores[size_t(c)];
            }
            // The bias moves at a tenth of the rate, since every example touches it, and it is
            // left out of the decay below.
            for (int c = 0; c < k; ++c)
                b[size_t(c)] -= rate * 0.1 * scores[size_t(c)];
            // Shrinking touches all N×K weights, so it is done in one step per 256 examples to
            // keep the single update sparse. The count restarts each epoch: 1000 examples give
            // three shrinks, and the last 232 give none.
            if (++seen % 256 == 0) {
                for (double &v : w)
                    v *= 1.0 - decay * 256;
            }
        }
        std::fprintf(stderr, "epoch %d: mean loss %.4f\n", epoch + 1, loss / double(examples.size()));
        // 40 epochs average the last 20, 5 average the last 3, and a single epoch averages itself,
        // so the divisor below is never zero.
        if (2 * (epoch + 1) > epochs) {
            for (size_t i = 0; i < w.size(); ++i)
                wMean[i] += w[i];
            for (size_t i = 0; i < b.size(); ++i)
                bMean[i] += b[i];
            ++averaged;
        }
    }
    for (double &v : wMean)
        v /= averaged;
    for (double &v : bMean)
        v /= averaged;
    w.swap(wMean);
    b.swap(bMean);
    // Averaged weights answer more timidly than the model knows; scaling the scores
    // gives the confidences back their spread.
    for (double &v : w)
        v *= sharpen;
    // Weights and bias need the same factor: a positive one then keeps the ranking of the classes
    // and changes only the confidence. Between two classes a score gap of 2 means 0.88; times 1.5
    // it is 3, or 0.95.
    for (double &v : b)
        v *= sharpen;

    // Transposes to class-major order (K×N): the weight of input i for class c moves from i * k +
    // c to c * n + i.
    std::vector<float> weights(static_cast<size_t>(k) * static_cast<size_t>(n)), bias(static_cast<size_t>(k));
    for (int c = 0; c < k; ++c) {
        bias[size_t(c)] = float(b[size_t(c)]);
        for (int i = 0; i < n; ++i)
            weights[size_t(c) * size_t(n) + size_t(i)] = float(w[size_t(i) * size_t(k) + size_t(c)]);
    }
    CompiledModel::Description description;
    description.embedding = embeddings.embeddingIdentifier();
    description.inputName = NorraClassifier::inputName();
    description.inputDimension = n;
    description.outputName = NorraClassifier::outputName();
    description.outputCount = k;
    description.name = NorraClassifier::resourceName();
    description.version = ModelVersion::bundled.string();
    if (const auto written = CompiledModel::write(QString::fromLocal8Bit(argv[2]), description, weights, bias); !written) {
        std::fprintf(stderr, "%s\n", qPrintable(written.error().description));
        return 1;
    }
    std::fprintf(stderr, "trained on %zu lines\n", examples.size());
    // Scores with the exported floats in their written layout, so rounding and sharpening are part
    // of what is measured.
    if (!checkPath.isEmpty()) {
        std::vector<Example> checks;
        if (!readCorpus(checkPath, embeddings, checks))
            return 1;
        int right = 0, accepted = 0, acceptedRight = 0, sureWrong = 0;
        for (const Example &e : checks) {
            std::vector<double> p(static_cast<size_t>(k));
            for (int c = 0; c < k; ++c) {
                double z = bias[size_t(c)];
                for (size_t j = 0; j < e.index.size(); ++j)
                    z += e.value[j] * weights[size_t(c) * size_t(n) + size_t(e.index[j])];
                p[size_t(c)] = z;
            }
            const double highest = *std::max_element(p.begin(), p.end());
            double sum = 0;
            // Leaves p unnormalized; only the best class is divided by the sum.
            for (double &v : p)
                sum += (v = std::exp(v - highest));
            const int best = int(std::max_element(p.begin(), p.end()) - p.begin());
            const double confidence = p[size_t(best)] / sum;
            // A "*" line has label -1, which no class equals, so it never counts as right and
            // counts as wrong when the model is sure.
            right += best == e.label;
            if (confidence >= 0.7) {
                ++accepted;
                acceptedRight += best == e.label;
            }
            sureWrong += confidence >= 0.8 && best != e.label;
            if (checks.size() <= 50)
                std::printf("  %s %s %.2f\n", best == e.label ? "right" : "WRONG",
                            qPrintable(rawValue(categories[best])), confidence);
        }
        // An empty check corpus is no error: the divisor of at least 1 makes it print 0.0%.
        std::printf("check: %zu lines, %d right (%.1f%%), %d at 0.7 or more of which %d right, %d wrong at 0.8 or more\n",
                    checks.size(), right, 100.0 * right / double(std::max<size_t>(checks.size(), 1)), accepted,
                    acceptedRight, sureWrong);
    }
    return 0;
}
