#pragma once

#include <QString>

struct SecretResult;

// The localised texts of backend and secret-store failures, as services keep them in
// their lastError and the window shows them (the keys "error_backend_…" and
// "error_secret_service_…", read here).
namespace BackendErrors {

QString notConfigured();
QString unreachable();
QString timedOut();
QString status(int httpStatus);
QString badAnswer();
QString answerTooLarge();
QString badName();
QString fileNotWritten();
QString redirectRefused();
// Why a secret could not be read, kept or removed: no secret service, refused, failed.
QString secretStoreText(const SecretResult &result);

} // namespace BackendErrors
