#pragma once

#include <QString>
#include <QUrl>

// The hosted backend's address and public key: build settings, read from the
// environment (TILLWISE_BACKEND_URL, TILLWISE_BACKEND_ANON_KEY); empty in a build without
// a backend, and then every call fails with "not configured". The maker's pages and
// support address are AppLinks' (application shell).
struct BackendConfig
{
    QUrl projectURL;
    QString anonKey;

    static BackendConfig fromEnvironment();

    // Edge functions; callers pass these names.
    struct Functions
    {
        static constexpr const char *modelDownload = "model-download";
        static constexpr const char *rateCheck = "rate-check";
        static constexpr const char *categoryPropose = "category-propose";
        static constexpr const char *deleteAccount = "delete-account";
    };
};
