#pragma once

#include "core/Decimal.h"

#include <QTest>

// Lets QCOMPARE print Decimal values on failure.
inline char *toString(const Decimal &value)
{
    return QTest::toString(value.toString());
}
