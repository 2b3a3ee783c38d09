#pragma once

#include "platform/GenerationSchema.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A function the on-device model may call while it answers: its name and description as
// the model reads them, the record its arguments must fit, and the call itself, which
// gets arguments already checked against that record and hands back text for the model.
// The call may run on the thread that asked the model; it must not fail.
struct LanguageModelTool
{
    QString name;
    QString description;
    GenerationSchema arguments;
    std::function<QString(const QJsonObject &arguments)> call;
};

// A plain-text answer of the model, or a failure with a short reason for the log (never
// shown to the user).
struct LanguageModelTextResponse
{
    std::optional<QString> text;
    QString failure;

    static LanguageModelTextResponse answer(QString text) { return {std::move(text), {}}; }
    static LanguageModelTextResponse failed(QString reason) { return {std::nullopt, std::move(reason)}; }
    bool succeeded() const { return text.has_value(); }
};
