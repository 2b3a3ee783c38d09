#pragma once

#include "categorization/NorraClassifier.h"
#include "platform/CompiledModel.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <vector>

// A valid classifier model whose answer is fixed: the bias makes output `winner` the
// most probable for every input (weights zero), with the given version in model.json.
inline CompiledModel::Description classifierDescription(const QString &version = QStringLiteral("test"))
{
    CompiledModel::Description d;
    const CompiledModel::Expectation e = NorraClassifier::expectation();
    d.embedding = e.embedding;
    d.inputName = e.inputName;
    d.inputDimension = e.inputDimension;
    d.outputName = e.outputName;
    d.outputCount = e.outputCount;
    d.name = NorraClassifier::resourceName();
    d.version = version;
    return d;
}

inline bool writeFixedModel(const QString &folder, int winner, float margin = 8.0f)
{
    const CompiledModel::Description d = classifierDescription();
    std::vector<float> weights(size_t(d.inputDimension) * size_t(d.outputCount), 0.0f);
    std::vector<float> bias(size_t(d.outputCount), 0.0f);
    bias[size_t(winner)] = margin;
    return CompiledModel::write(folder, d, weights, bias).ok();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
