#pragma once

#include "shell/AccountSession.h"

#include <QStringList>

#include <memory>

class AuthService;
class LiveSupabaseClient;
class SettingsStore;

// The account over the authentication service and the process's backend client: restoring
// first moves a legacy session (none on this system), then settles the state from the
// stored session; sign-out always ends the session here, and says when the keyring would
// not let the kept session go. GUI thread; the client and the
// settings must outlive it.
class BackendAccountSession final : public AccountSession
{
    Q_OBJECT

public:
    BackendAccountSession(LiveSupabaseClient &client, SettingsStore &settings, QStringList launchArguments,
                          QObject *parent = nullptr);
    ~BackendAccountSession() override;

    bool isAuthenticated() const override;
    void restoreSession() override;
    void signOut() override;
    std::optional<QString> signOutProblem() const override;
    AuthService &auth() const { return *m_auth; }

private:
    LiveSupabaseClient &m_client;
    QStringList m_arguments;
    std::unique_ptr<AuthService> m_auth;
};
