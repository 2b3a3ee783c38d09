/*
 * Builds the log text of a classifier failure: predictionFailed prefixes the carried text,
 * modelUnusable gives it unchanged, and the other kinds use fixed sentences.
 */
#include "categorization/MLCategorizationError.h"

QString MLCategorizationError::description() const
{
    switch (m_kind) {
    case Kind::predictionFailed: return QStringLiteral("ML prediction failed: ") + m_underlying;
    case Kind::modelNotFound: return QStringLiteral("NorraClassifier model not found in bundle");
    case Kind::embeddingFailed: return QStringLiteral("Failed to generate text embedding");
    case Kind::modelUnusable: return m_underlying;
    }
    return {};
}
