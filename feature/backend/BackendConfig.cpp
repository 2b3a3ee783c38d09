/*
 * Reads the settings at each call; a malformed address becomes an invalid QUrl.
 */
#include "backend/BackendConfig.h"

BackendConfig BackendConfig::fromEnvironment()
{
    return {QUrl(qEnvironmentVariable("TILLWISE_BACKEND_URL"), QUrl::StrictMode),
            qEnvironmentVariable("TILLWISE_BACKEND_ANON_KEY")};
}
