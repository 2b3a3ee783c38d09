#pragma once

#include <QString>

// Failures of the classifier. The descriptions are fixed English texts: they go to the
// standard output, never to the user.
class MLCategorizationError
{
public:
    enum class Kind {
        predictionFailed,   // carries the underlying error's text
        modelNotFound,
        embeddingFailed,
        modelUnusable,      // the model did not open or compile; carries the reason
    };

    static MLCategorizationError predictionFailed(const QString &underlying) { return {Kind::predictionFailed, underlying}; }
    static MLCategorizationError modelNotFound() { return {Kind::modelNotFound, {}}; }
    static MLCategorizationError embeddingFailed() { return {Kind::embeddingFailed, {}}; }
    static MLCategorizationError modelUnusable(const QString &reason) { return {Kind::modelUnusable, reason}; }

    Kind kind() const { return m_kind; }
    QString underlying() const { return m_underlying; }
    QString description() const;

    bool operator==(const MLCategorizationError &) const = default;

private:
    MLCategorizationError(Kind kind, QString underlying) : m_kind(kind), m_underlying(std::move(underlying)) {}

    Kind m_kind;
    QString m_underlying;
};
