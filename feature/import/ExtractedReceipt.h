#pragma once

#include "platform/GenerationSchema.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The language model's answer about one receipt, as the model writes it.
struct ExtractedReceipt
{
    std::optional<QString> merchantName;
    std::optional<double> totalAmount;
    std::optional<QString> date;

    // The answer's shape with the descriptions the model reads.
    static GenerationSchema schema();
    // An answer that fits schema().
    static ExtractedReceipt fromJson(const QJsonObject &json);
};
