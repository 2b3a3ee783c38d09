#pragma once

#include "analysis/InsightDetail.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// One message of the assistant's conversation. Two messages with the same text are still
// two messages: identity is `id`. A plain value; any thread.
struct ChatMessage
{
    enum class Role { user, assistant };

    QUuid id;
    Role role = Role::user;
    QString content;
    std::optional<InsightDetail> detail;  // none for the user's messages and plain model answers
    QDateTime timestamp;
};
