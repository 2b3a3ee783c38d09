#pragma once

#include "core/Enum.h"

#include <QColor>
#include <QList>
#include <QString>

// The colours offered for savings goals; the raw value is the colour text.
enum class SavingsGoalColor {
    blue,
    green,
    orange,
    purple,
    teal,
    red,
    pink,
    indigo,
};

QString rawValue(SavingsGoalColor color);
template<> std::optional<SavingsGoalColor> fromRawValue<SavingsGoalColor>(QStringView raw);
template<> const QList<SavingsGoalColor> &allCases<SavingsGoalColor>();

// Fixed English names; these are not looked up in the text tables.
QString displayName(SavingsGoalColor color);
QColor color(SavingsGoalColor color);
