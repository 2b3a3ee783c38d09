/*
 * Parses a colour text with colorFromHex and supplies the fallback gray.
 */
#include "model/StandardGray.h"

#include "core/Color.h"

QColor colorOrStandardGray(QStringView hex)
{
    return colorFromHex(hex).value_or(kStandardGray);
}
