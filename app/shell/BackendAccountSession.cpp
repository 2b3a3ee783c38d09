/*
 * Adapts the authentication service to the account interface: queries pass straight through, and
 * the service's state changes are forwarded as this object's own signal. Restoring and signing out
 * finish in continuations, so their callers must wait for stateChanged.
 */
#include "shell/BackendAccountSession.h"

#include "backend/AuthService.h"
#include "backend/LiveSupabaseClient.h"

BackendAccountSession::BackendAccountSession(LiveSupabaseClient &client, SettingsStore &settings,
                                             QStringList launchArguments, QObject *parent)
    : AccountSession(parent), m_client(client), m_arguments(std::move(launchArguments)),
      m_auth(std::make_unique<AuthService>(client, settings, true))
{
    connect(m_auth.get(), &AuthService::stateChanged, this, &AccountSession::stateChanged);
}

BackendAccountSession::~BackendAccountSession() = default;

bool BackendAccountSession::isAuthenticated() const
{
    return m_auth->isAuthenticated();
}

void BackendAccountSession::restoreSession()
{
    // The restore runs only after the migration has finished, whatever its result.
    m_client.migrateLegacySessionIfNeeded(m_arguments).then(this, [this](bool) { m_auth->restoreSession(); });
}

void BackendAccountSession::signOut()
{
    // Emitted on completion, so listeners can read signOutProblem() then.
    m_auth->signOut().then(this, [this] { Q_EMIT stateChanged(); });
}

std::optional<QString> BackendAccountSession::signOutProblem() const
{
    return m_auth->signOutProblem();
}
