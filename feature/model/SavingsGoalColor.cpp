/*
 * Ties each goal colour to its hex text and English name through one table.
 */
#include "model/SavingsGoalColor.h"

#include "core/RawValueIndex.h"
#include "core/Color.h"

namespace {
struct ColorInfo {
    const char16_t *raw;
    const char16_t *name;
};
// Keep the enum's order: displayName uses the enum value as index, so teal, value 4, must stay the
// fifth row.
constexpr ColorInfo kColors[] = {
    {u"#4078D9", u"Blue"}, {u"#34B36A", u"Green"}, {u"#F28C3C", u"Orange"}, {u"#9B59B6", u"Purple"},
    {u"#1ABC9C", u"Teal"}, {u"#E74C3C", u"Red"},   {u"#E91E63", u"Pink"},   {u"#3F51B5", u"Indigo"},
};
} // namespace

TILLWISE_RAW_VALUES(SavingsGoalColor, kColors, &ColorInfo::raw)

QString displayName(SavingsGoalColor color)
{
    return QString::fromUtf16(kColors[static_cast<int>(color)].name);
}

QColor color(SavingsGoalColor c)
{
    return colorFromHex(rawValue(c)).value_or(QColor(0, 122, 255));
}
