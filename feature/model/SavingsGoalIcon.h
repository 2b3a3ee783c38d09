#pragma once

#include "core/Enum.h"

#include <QList>
#include <QString>

// The icons offered for savings goals; the raw value is the symbol name.
enum class SavingsGoalIcon {
    airplane,
    car,
    house,
    gift,
    graduationcap,
    heart,
    star,
    dollarsign,
    creditcard,
    bag,
    bicycle,
    tram,
    globe,
    camera,
    gamecontroller,
    guitars,
};

QString rawValue(SavingsGoalIcon icon);
template<> std::optional<SavingsGoalIcon> fromRawValue<SavingsGoalIcon>(QStringView raw);
template<> const QList<SavingsGoalIcon> &allCases<SavingsGoalIcon>();
