/*
 * Turns each kind of backend or secret-store failure into a localised text, looked up at the
 * moment of the call, so a text that a service has already kept stays in the language it was
 * looked up in.
 */
#include "backend/BackendErrors.h"

#include "localization/L10n.h"
#include "platform/SecretStore.h"

QString BackendErrors::notConfigured() { return L10n::string(u"error_backend_not_configured"); }
QString BackendErrors::unreachable() { return L10n::string(u"error_backend_unreachable"); }
QString BackendErrors::timedOut() { return L10n::string(u"error_backend_timed_out"); }
QString BackendErrors::status(int httpStatus) { return L10n::format(u"error_backend_status", {qint64(httpStatus)}); }
QString BackendErrors::badAnswer() { return L10n::string(u"error_backend_bad_answer"); }
QString BackendErrors::answerTooLarge() { return L10n::string(u"error_backend_answer_too_large"); }
QString BackendErrors::badName() { return L10n::string(u"error_backend_bad_name"); }
QString BackendErrors::fileNotWritten() { return L10n::string(u"error_backend_file_not_written"); }
QString BackendErrors::redirectRefused() { return L10n::string(u"error_backend_redirect_refused"); }

// Meant for results that failed: the default branch gives the general failure text for every
// status but unavailable and declined, so even a successful result would read as a failure.
QString BackendErrors::secretStoreText(const SecretResult &result)
{
    switch (result.status) {
    case SecretResult::Status::unavailable:
        return L10n::string(u"error_secret_service_unavailable");
    case SecretResult::Status::declined:
        return L10n::string(u"error_secret_service_declined");
    default:
        return L10n::string(u"error_secret_service_failed");
    }
}
