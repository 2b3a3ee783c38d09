#pragma once

#include <QColor>
#include <QStringList>

#include <optional>

// The fixed colours and icons offered for financial entities.
class EntityPalette
{
public:
    static const QStringList &colorIdentifiers();
    static const QStringList &iconNames();
    // The colour to paint an entity with; blue for none and for anything unknown.
    static QColor color(const std::optional<QString> &identifier);
    // The platform's standard colour of a palette name (blue when unknown).
    static QColor standardColor(QStringView name);
};
