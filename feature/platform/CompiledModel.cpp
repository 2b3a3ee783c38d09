/*
 * Loads, runs and writes a one-layer linear classifier kept in a folder as a JSON description and
 * a file of raw floats. open() checks the description, then the caller's expectation, then the
 * size and contents of the weights, and hands out a model only when all of it holds. predict()
 * adds the weighted inputs to the biases and turns the scores into shares that sum to about 1. The
 * writing functions produce the same layout that open() reads.
 */
#include "platform/CompiledModel.h"

#include "core/CappedRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const QString descriptionFile = QStringLiteral("model.json");
const QString weightsFile = QStringLiteral("weights.bin");

PlatformError fail(const QString &what)
{
    return PlatformError{QStringLiteral("Model cannot be used: ") + what};
}

// Reads at most `cap` bytes; a larger file is refused before anything is read.
PlatformResult<QByteArray> readModelFile(const QString &path, qint64 cap)
{
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(info.fileName() + QStringLiteral(" is missing"));
    if (info.size() > cap)
        return fail(info.fileName() + QStringLiteral(" is larger than allowed"));
    if (!file.open(QIODevice::ReadOnly))
        return fail(info.fileName() + QStringLiteral(" cannot be read"));
    // The size was only a snapshot: the file may grow between that check and this read, so the cap
    // is applied again while reading.
    std::optional<QByteArray> bytes = readCapped(file, cap);
    if (!bytes)
        return fail(info.fileName() + QStringLiteral(" is larger than allowed"));
    return *std::move(bytes);
}

// JSON numbers arrive as doubles, so whole numbers have to be picked out: 8 passes, while 8.5, 0
// and the text "8" do not. The upper bound is tested before the cast to int.
std::optional<int> positiveInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (d != std::floor(d) || d < 1 || d > CompiledModel::maximumDimension)
        return std::nullopt;
    return int(d);
}

// Builds the bits from four little-endian bytes, so the result does not depend on the machine's
// byte order: 00 00 80 3f gives 1.0. Going through unsigned char stops bytes of 0x80 and above
// from being sign-extended.
float readFloat(const char *bytes)
{
    const auto *u = reinterpret_cast<const unsigned char *>(bytes);
    const std::uint32_t bits = std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16
                               | std::uint32_t(u[3]) << 24;
    float value;
    // Copies the bits, since reading an integer through a float pointer would break the aliasing
    // rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The reverse of readFloat(): lowest byte first on every machine.
void appendFloat(QByteArray &out, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const char bytes[4] = {char(bits & 0xff), char(bits >> 8 & 0xff), char(bits >> 16 & 0xff), char(bits >> 24)};
    out.append(bytes, 4);
}

} // namespace

PlatformResult<CompiledModel::Description> CompiledModel::readDescription(const QByteArray &json)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("model.json is not a JSON object"));
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(formatName)
        || root.value(QStringLiteral("formatVersion")).toInt(-1) != formatVersion)
        return fail(QStringLiteral("unknown model format"));
    Description d;
    d.embedding = root.value(QStringLiteral("embedding")).toString();
    d.name = root.value(QStringLiteral("name")).toString();
    d.version = root.value(QStringLiteral("version")).toString();
    // The embedding is required because open() compares it with the caller's; an empty name or
    // version is accepted.
    if (d.embedding.isEmpty())
        return fail(QStringLiteral("no embedding named"));

    const QJsonObject input = root.value(QStringLiteral("input")).toObject();
    const QJsonObject output = root.value(QStringLiteral("output")).toObject();
    d.inputName = input.value(QStringLiteral("name")).toString();
    d.outputName = output.value(QStringLiteral("name")).toString();
    if (d.inputName.isEmpty() || d.outputName.isEmpty())
        return fail(QStringLiteral("input or output without a name"));
    if (input.value(QStringLiteral("type")).toString() != QLatin1String("float32")
        || output.value(QStringLiteral("type")).toString() != QLatin1String("float32"))
        return fail(QStringLiteral("only float32 features are supported"));
    const QJsonArray inputShape = input.value(QStringLiteral("shape")).toArray();
    const QJsonArray outputShape = output.value(QStringLiteral("shape")).toArray();
    // The length is checked before an element is taken. A missing or mistyped shape reads as an
    // empty array and is refused below. Shapes [1, 512] and [8] give an input dimension of 512 and
    // 8 outputs.
    const auto batch = inputShape.size() == 2 ? positiveInt(inputShape[0]) : std::nullopt;
    const auto n = inputShape.size() == 2 ? positiveInt(inputShape[1]) : std::nullopt;
    const auto k = outputShape.size() == 1 ? positiveInt(outputShape[0]) : std::nullopt;
    if (!batch || *batch != 1 || !n)
        return fail(QStringLiteral("input shape must be [1, N]"));
    if (!k)
        return fail(QStringLiteral("output shape must be [K]"));
    d.inputDimension = *n;
    d.outputCount = *k;
    return d;
}

PlatformResult<std::shared_ptr<const CompiledModel>> CompiledModel::open(const QString &folder,
                                                                         const std::optional<Expectation> &expected)
{
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("no model folder at ") + folder);
    const QDir dir(folder);
    const auto json = readModelFile(dir.filePath(descriptionFile), maximumDescriptionBytes);
    if (!json)
        return json.error();
    auto description = readDescription(json.value());
    if (!description)
        return description.error();
    const Description &d = description.value();
    // Without an expectation, any well-formed description is accepted and the caller has to look
    // at the dimensions itself.
    if (expected) {
        if (d.embedding != expected->embedding)
            return fail(QStringLiteral("trained on the embedding ") + d.embedding);
        // Name and size must both match, as the caller builds its input vectors for exactly this
        // shape.
        if (d.inputName != expected->inputName || d.inputDimension != expected->inputDimension)
            return fail(QStringLiteral("input is not %1 [1, %2]").arg(expected->inputName).arg(expected->inputDimension));
        if (d.outputName != expected->outputName || d.outputCount != expected->outputCount)
            return fail(QStringLiteral("output is not %1 [%2]").arg(expected->outputName).arg(expected->outputCount));
    }
    const qint64 n = d.inputDimension, k = d.outputCount;
    // One weight per input and output plus one bias per output, four bytes each: 512 inputs and 8
    // outputs need (4096 + 8) * 4 = 16416 bytes. The factors are qint64, so the product is not
    // formed in int.
    const qint64 expectedBytes = (k * n + k) * 4;
    if (expectedBytes > maximumWeightsBytes)
        return fail(QStringLiteral("weights are larger than allowed"));
    const auto weights = readModelFile(dir.filePath(weightsFile), maximumWeightsBytes);
    if (!weights)
        return weights.error();
    // An exact match is required, because the loops below compute offsets from the shapes alone
    // and would otherwise read past the end or misplace the biases.
    if (weights.value().size() != expectedBytes)
        return fail(QStringLiteral("weights.bin holds %1 bytes, %2 expected").arg(weights.value().size()).arg(expectedBytes));

    // Filled through a non-const pointer and returned as const, so callers cannot change it. An
    // early return below frees the half-filled model.
    auto model = std::shared_ptr<CompiledModel>(new CompiledModel());
    model->m_description = d;
    model->m_weightsByInput.resize(size_t(n * k));
    model->m_bias.resize(size_t(k));
    const char *bytes = weights.value().constData();
    for (qint64 row = 0; row < k; ++row) {
        for (qint64 column = 0; column < n; ++column) {
            const float w = readFloat(bytes + (row * n + column) * 4);
            // A single NaN or infinity would spread through the scores into the whole prediction,
            // so it is refused at load time.
            if (!std::isfinite(w))
                return fail(QStringLiteral("a weight is not a finite number"));
            // The file goes output by output, memory input by input, so that predict() finds all
            // weights of one input side by side. With 3 inputs and 2 outputs, the weight for
            // output 1 and input 0 is number 3 in the file and number 1 in memory.
            model->m_weightsByInput[size_t(column * k + row)] = w;
        }
    }
    for (qint64 row = 0; row < k; ++row) {
        // The biases follow the last weight, so their offset starts at k * n floats.
        const float b = readFloat(bytes + (k * n + row) * 4);
        if (!std::isfinite(b))
            return fail(QStringLiteral("a bias is not a finite number"));
        model->m_bias[size_t(row)] = b;
    }
    return std::shared_ptr<const CompiledModel>(std::move(model));
}

namespace {

// Needs at least one score, which holds because the output count is at least 1.
std::vector<float> softmax(std::vector<float> scores)
{
    float highest = scores[0];
    for (float s : scores)
        highest = std::max(highest, s);
    float sum = 0;
    for (float &s : scores) {
        // Subtracting the highest score keeps every exponent at or below 0, so large finite scores
        // do not overflow. The highest becomes exp(0) = 1, so the sum is not 0. Scores of 1000 and
        // 1000 give 0.5 each, where exp(1000) alone would be infinite.
        s = std::exp(s - highest);
        sum += s;
    }
    for (float &s : scores)
        s /= sum;
    return scores;
}

} // namespace

std::optional<std::vector<float>> CompiledModel::predict(const std::vector<float> &input) const
{
    const size_t n = size_t(m_description.inputDimension), k = size_t(m_description.outputCount);
    if (input.size() != n)
        return std::nullopt;
    std::vector<float> scores(m_bias);
    // Column by column over the non-zero inputs: sentence vectors are sparse, and the
    // inner loop over the outputs has no dependency between its steps.
    for (size_t column = 0; column < n; ++column) {
        const float x = input[column];
        // A NaN is not equal to 0, so it does not slip through here and reaches the check below.
        if (x == 0.0f)
            continue;
        if (!std::isfinite(x))
            return std::nullopt;
        // The k weights of this input lie together, one for each output.
        const float *w = m_weightsByInput.data() + column * k;
        for (size_t row = 0; row < k; ++row)
            scores[row] += x * w[row];
    }
    return softmax(std::move(scores));
}

// Takes only the listed inputs and treats the others as 0: indices {2, 5} with values {1, 3} mean
// input 2 is 1 and input 5 is 3. It adds in the same order as the dense form and so reaches the
// same scores. Empty lists give the result of the biases alone.
std::optional<std::vector<float>> CompiledModel::predict(const std::vector<int> &index, const std::vector<float> &value) const
{
    const size_t n = size_t(m_description.inputDimension), k = size_t(m_description.outputCount);
    if (index.size() != value.size())
        return std::nullopt;
    std::vector<float> scores(m_bias);
    for (size_t i = 0; i < index.size(); ++i) {
        const float x = value[i];
        // Indices must rise strictly, which also rules out duplicates that would add an input
        // twice. The negative test comes before the cast to size_t, which would turn -1 into a
        // huge number. Entries with the value 0 are checked as well.
        if (index[i] < 0 || size_t(index[i]) >= n || (i > 0 && index[i] <= index[i - 1]) || !std::isfinite(x))
            return std::nullopt;
        if (x == 0.0f)
            continue;
        const float *w = m_weightsByInput.data() + size_t(index[i]) * k;
        for (size_t row = 0; row < k; ++row)
            scores[row] += x * w[row];
    }
    return softmax(std::move(scores));
}

// Has to stay in step with readDescription(): same keys, same type name, and a leading 1 in the
// input shape.
QByteArray CompiledModel::descriptionJson(const Description &d)
{
    const QJsonObject root{
        {QStringLiteral("format"), QLatin1String(formatName)},
        {QStringLiteral("formatVersion"), formatVersion},
        {QStringLiteral("name"), d.name},
        {QStringLiteral("version"), d.version},
        {QStringLiteral("embedding"), d.embedding},
        {QStringLiteral("input"), QJsonObject{{QStringLiteral("name"), d.inputName},
                                              {QStringLiteral("type"), QStringLiteral("float32")},
                                              {QStringLiteral("shape"), QJsonArray{1, d.inputDimension}}}},
        {QStringLiteral("output"), QJsonObject{{QStringLiteral("name"), d.outputName},
                                               {QStringLiteral("type"), QStringLiteral("float32")},
                                               {QStringLiteral("shape"), QJsonArray{d.outputCount}}}},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Expects the weights in file order, all inputs of output 0 first, then those of output 1. This is
// not the order the loaded model keeps in memory.
QByteArray CompiledModel::weightBytes(const std::vector<float> &weights, const std::vector<float> &bias)
{
    QByteArray out;
    out.reserve(qsizetype((weights.size() + bias.size()) * 4));
    for (float w : weights)
        appendFloat(out, w);
    for (float b : bias)
        appendFloat(out, b);
    return out;
}

PlatformResult<void> CompiledModel::write(const QString &folder, const Description &description,
                                          const std::vector<float> &weights, const std::vector<float> &bias)
{
    // Checked before anything is created, so a mismatch leaves the folder untouched.
    if (weights.size() != size_t(description.inputDimension) * size_t(description.outputCount)
        || bias.size() != size_t(description.outputCount))
        return PlatformError{QStringLiteral("weights do not fit the model's shapes")};
    if (!QDir().mkpath(folder))
        return PlatformError{QStringLiteral("cannot create ") + folder};
    const QDir dir(folder);
    for (const auto &[name, bytes] : {std::pair{descriptionFile, descriptionJson(description)},
                                      std::pair{weightsFile, weightBytes(weights, bias)}}) {
        QSaveFile file(dir.filePath(name));
        // Each file takes its name only on commit, so a failed write leaves that file's earlier
        // contents in place.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return PlatformError{QStringLiteral("cannot write ") + dir.filePath(name)};
    }
    return {};
}
