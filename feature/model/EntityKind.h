#pragma once

#include "core/Enum.h"

#include <QList>
#include <QString>

// The kind of a financial entity. The ordinal matters to the window
// (2 or more: a business kind; 4 to 6: a non-profit kind); it is never stored.
enum class EntityKind {
    personal,
    household,
    soleProprietorship,
    company,
    nonprofit,
    foundation,
    clubOrAssociation,
    other,
};

QString rawValue(EntityKind kind);
template<> std::optional<EntityKind> fromRawValue<EntityKind>(QStringView raw);
template<> const QList<EntityKind> &allCases<EntityKind>();

int ordinal(EntityKind kind);
QString localizationKey(EntityKind kind);
QString displayName(EntityKind kind);
QString iconName(EntityKind kind);
