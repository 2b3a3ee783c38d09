/*
 * Builds and describes update failures. A cause is stored either as text or as a nested error, and
 * descriptions are put together on request by walking down the nested errors.
 */
#include "categorization/ModelUpdateError.h"

#include "localization/L10n.h"

ModelUpdateError ModelUpdateError::withText(Kind kind, const QString &cause)
{
    ModelUpdateError error(kind);
    error.m_causeText = cause;
    return error;
}

// The copy lives on the heap because a class cannot hold itself by value; being const, it can be
// shared by copies of the outer error.
ModelUpdateError ModelUpdateError::withInner(Kind kind, const ModelUpdateError &cause)
{
    ModelUpdateError error(kind);
    error.m_inner = std::make_shared<const ModelUpdateError>(cause);
    return error;
}

ModelUpdateError ModelUpdateError::hashMismatch(const QString &expected, const QString &actual)
{
    ModelUpdateError error(Kind::hashMismatch);
    error.m_expected = expected;
    error.m_actual = actual;
    return error;
}

QString ModelUpdateError::causeDescription() const
{
    return m_inner ? m_inner->errorDescription() : m_causeText;
}

// downloadFailed(serverError()) gives the download text with the server text inside. Hashes are
// cut to their first 8 characters.
QString ModelUpdateError::errorDescription() const
{
    switch (m_kind) {
    case Kind::networkError: return L10n::error_model_update_network(causeDescription());
    case Kind::downloadFailed: return L10n::error_model_update_download_failed(causeDescription());
    case Kind::installationFailed: return L10n::error_model_update_installation_failed(causeDescription());
    case Kind::hashMismatch: return L10n::error_model_update_hash_mismatch(m_expected.left(8), m_actual.left(8));
    case Kind::serverError: return L10n::error_model_update_server();
    case Kind::noUpdateAvailable: return L10n::error_model_update_no_update_available();
    case Kind::noModelOffered: return L10n::error_model_update_no_model_offered();
    }
    return {};
}

// Nested errors are compared by content, not by pointer. The check that both or neither have one
// must come first, as the last line dereferences both.
bool ModelUpdateError::operator==(const ModelUpdateError &other) const
{
    if (m_kind != other.m_kind || m_causeText != other.m_causeText || m_expected != other.m_expected
        || m_actual != other.m_actual || bool(m_inner) != bool(other.m_inner))
        return false;
    return !m_inner || *m_inner == *other.m_inner;
}
