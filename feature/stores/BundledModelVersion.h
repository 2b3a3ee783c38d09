#pragma once

#include <QString>

// The version of the classifier model built into the program, as contributions name it.
inline QString bundledModelVersionText()
{
    return QStringLiteral("4.6.1");
}
