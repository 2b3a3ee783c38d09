#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The model's answer to one request: a record that fits the request's schema, or a
// failure with a short reason for the log (never shown to the user).
struct LanguageModelResponse
{
    std::optional<QJsonObject> content;
    QString failure;

    static LanguageModelResponse answer(QJsonObject content) { return {std::move(content), {}}; }
    static LanguageModelResponse failed(QString reason) { return {std::nullopt, std::move(reason)}; }
    bool succeeded() const { return content.has_value(); }
};
