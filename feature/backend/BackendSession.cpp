/*
 * Converts a session between JSON and its fields, and tells when it is due for a refresh. Both
 * token answers and stored records go through decode(), which gives a complete session or none.
 * encode() writes the expiry as an absolute time, so a record read back later does not depend on
 * the time of reading.
 */
#include "backend/BackendSession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {

bool isToken(const QJsonValue &value)
{
    return value.isString() && !value.toString().isEmpty()
           && value.toString().size() <= BackendSession::maximumTokenLength;
}

} // namespace

std::optional<BackendSession> BackendSession::decode(const QByteArray &json, const QDateTime &now, bool requireUser)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!isToken(object.value(u"access_token")) || !isToken(object.value(u"refresh_token")))
        return std::nullopt;
    const QJsonObject user = object.value(u"user").toObject();
    const QUuid id(user.value(u"id").toString());
    // With `requireUser` false only a wholly absent "user" is accepted; one that is present
    // without a valid id still fails.
    if (id.isNull() && (requireUser || object.contains(u"user")))
        return std::nullopt;
    BackendSession session;
    session.accessToken = object.value(u"access_token").toString();
    session.refreshToken = object.value(u"refresh_token").toString();
    session.userId = id;
    if (user.value(u"email").isString() && !user.value(u"email").toString().isEmpty())
        session.email = user.value(u"email").toString().left(320);
    const QJsonValue expiresAt = object.value(u"expires_at");
    const QJsonValue expiresIn = object.value(u"expires_in");
    // "expires_at" wins when both are given. The upper bounds keep the conversion to qint64 and
    // the date arithmetic in range.
    if (expiresAt.isDouble() && expiresAt.toDouble() > 0 && expiresAt.toDouble() < 1e11)
        session.expiresAt = QDateTime::fromSecsSinceEpoch(qint64(expiresAt.toDouble()), Qt::UTC);
    else if (expiresIn.isDouble() && expiresIn.toDouble() >= 0 && expiresIn.toDouble() < 1e9)
        session.expiresAt = now.toUTC().addSecs(qint64(expiresIn.toDouble()));
    else
        return std::nullopt;
    return session;
}

// Needs a non-null userId: a null one is written as a "user" that decode() refuses.
QByteArray BackendSession::encode() const
{
    QJsonObject user{{u"id"_qs, userId.toString(QUuid::WithoutBraces)}};
    if (email)
        user.insert(u"email"_qs, *email);
    const QJsonObject object{{u"access_token"_qs, accessToken},
                             {u"token_type"_qs, u"bearer"_qs},
                             {u"refresh_token"_qs, refreshToken},
                             {u"expires_at"_qs, double(expiresAt.toSecsSinceEpoch())},
                             {u"user"_qs, user}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool BackendSession::needsRefresh(const QDateTime &now) const
{
    // At 12:00:00 a token that expires at 12:01:00 is already due, one that expires at 12:01:01 is
    // not.
    return !expiresAt.isValid() || now.toUTC().addSecs(60) >= expiresAt;
}
