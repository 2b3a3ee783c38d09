#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// The signed-in user's session as the backend hands it out and as it is kept in the
// session store. The tokens are secrets: never logged, never shown.
struct BackendSession
{
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;  // UTC
    QUuid userId;
    std::optional<QString> email;

    // A token answer or a stored record: "access_token", "refresh_token", "user" with "id",
    // and "expires_at" (Unix seconds) or "expires_in" (seconds from `now`). None for
    // anything else, and for tokens beyond the sizes a backend issues.
    // With `requireUser` false a token answer without "user" decodes with a null userId.
    static std::optional<BackendSession> decode(const QByteArray &json, const QDateTime &now, bool requireUser = true);
    // The stored record.
    QByteArray encode() const;
    // Expired, or about to within a minute: refresh before use.
    bool needsRefresh(const QDateTime &now) const;

    static constexpr qsizetype maximumTokenLength = 16 * 1024;
};
