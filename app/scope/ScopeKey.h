#pragma once

#include "scope/MacScope.h"

#include <QString>
#include <QStringList>

// The entity ("*" for none) and every field the scope's filter applies, joined by "|":
// the part of a section's computation key that the scope decides. GUI thread.
inline QString scopeFilterKey(const MacScope &scope)
{
    const auto id = [](const std::optional<QUuid> &value) {
        return value ? value->toString(QUuid::WithoutBraces) : QStringLiteral("*");
    };
    const auto instant = [](const std::optional<QDateTime> &value) {
        return value ? QString::number(value->toMSecsSinceEpoch()) : QStringLiteral("-");
    };
    const auto amount = [](const std::optional<Decimal> &value) {
        return value ? value->toString() : QStringLiteral("-");
    };
    return QStringList{id(scope.entityId()),
                       QString::number(scope.month().toSecsSinceEpoch()),
                       scope.searchText(),
                       rawValue(scope.direction()),
                       id(scope.accountId()),
                       scope.uncategorizedOnly() ? QStringLiteral("u") : QStringLiteral("a"),
                       amount(scope.minAmount()),
                       amount(scope.maxAmount()),
                       instant(scope.startDate()),
                       instant(scope.endDate())}
        .join(u'|');
}
