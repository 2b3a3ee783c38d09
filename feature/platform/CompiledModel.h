#pragma once

#include "platform/PlatformResult.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Our model format and its runtime: a folder (by convention "*.mlmodelc") holding
// "model.json", which names the format, the embedding the model was trained on, one
// float32 input of shape [1, N] and one float32 output of K values, and "weights.bin":
// W[K×N] row-major, then b[K], little-endian float32. The output is softmax(W·x + b).
// Opening checks every name, shape and size, the size caps and that every weight is
// finite, and reads the weights into memory, so the folder may be replaced afterwards.
// An opened model is immutable: predict() may run on any thread.
class CompiledModel
{
public:
    static constexpr const char *formatName = "tillwise.softmax-classifier";
    static constexpr int formatVersion = 1;
    static constexpr qint64 maximumDescriptionBytes = 64 * 1024;
    static constexpr qint64 maximumWeightsBytes = 16 * 1024 * 1024;
    static constexpr int maximumDimension = 65536;

    struct Description
    {
        QString embedding;
        QString inputName;
        int inputDimension = 0;   // N of the shape [1, N]
        QString outputName;
        int outputCount = 0;      // K
        QString name;             // informative
        QString version;          // informative
    };

    // What a caller needs of a model; opening refuses any other.
    struct Expectation
    {
        QString embedding;
        QString inputName;
        int inputDimension = 0;
        QString outputName;
        int outputCount = 0;
    };

    static PlatformResult<std::shared_ptr<const CompiledModel>> open(const QString &folder,
                                                                     const std::optional<Expectation> &expected = {});

    // Writes a model folder (created when missing). weights: K×N row-major; bias: K.
    static PlatformResult<void> write(const QString &folder, const Description &description,
                                      const std::vector<float> &weights, const std::vector<float> &bias);
    // The description and weight files' bytes, as write() lays them out.
    static QByteArray descriptionJson(const Description &description);
    static QByteArray weightBytes(const std::vector<float> &weights, const std::vector<float> &bias);

    const Description &description() const { return m_description; }

    // softmax(W·x + b); none when `input` has not N values. Never NaN for finite input.
    std::optional<std::vector<float>> predict(const std::vector<float> &input) const;
    // The same for an input given by its non-zero values at ascending indexes: the same
    // bits as predict() of the dense input, without touching its zeros. None when an
    // index is out of range or a value is not finite.
    std::optional<std::vector<float>> predict(const std::vector<int> &index, const std::vector<float> &value) const;

private:
    CompiledModel() = default;
    static PlatformResult<Description> readDescription(const QByteArray &json);

    Description m_description;
    std::vector<float> m_weightsByInput;  // N×K: the column of each input, for sparse input
    std::vector<float> m_bias;
};
