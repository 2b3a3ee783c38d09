/*
 * Offers the fixed colour and icon names for entities and turns a colour name into the colour to
 * paint. Both lists are built on first use and returned by reference, so callers share one copy.
 */
#include "model/EntityPalette.h"

const QStringList &EntityPalette::colorIdentifiers()
{
    static const QStringList ids = {
        QStringLiteral("blue"), QStringLiteral("purple"), QStringLiteral("green"), QStringLiteral("orange"),
        QStringLiteral("red"), QStringLiteral("teal"), QStringLiteral("pink"), QStringLiteral("indigo"),
        QStringLiteral("brown"), QStringLiteral("gray"),
    };
    return ids;
}

const QStringList &EntityPalette::iconNames()
{
    static const QStringList names = {
        QStringLiteral("person.fill"), QStringLiteral("house.fill"), QStringLiteral("person.2.fill"),
        QStringLiteral("briefcase.fill"), QStringLiteral("building.2.fill"), QStringLiteral("building.columns.fill"),
        QStringLiteral("heart.circle.fill"), QStringLiteral("figure.2.arms.open"), QStringLiteral("sportscourt.fill"),
        QStringLiteral("leaf.fill"), QStringLiteral("shippingbox.fill"), QStringLiteral("folder.fill"),
    };
    return names;
}

// Names are compared exactly, case included, so "Purple" is unknown here.
QColor EntityPalette::standardColor(QStringView name)
{
    // The system palette's standard hues of these names.
    if (name == u"purple") return QColor(175, 82, 222);
    if (name == u"green") return QColor(52, 199, 89);
    if (name == u"orange") return QColor(255, 149, 0);
    if (name == u"red") return QColor(255, 59, 48);
    if (name == u"teal") return QColor(48, 176, 199);
    if (name == u"pink") return QColor(255, 45, 85);
    if (name == u"indigo") return QColor(88, 86, 214);
    if (name == u"brown") return QColor(162, 132, 94);
    if (name == u"gray") return QColor(142, 142, 147);
    // "blue" has no test of its own and arrives here together with unknown names. A name added to
    // colorIdentifiers() needs its own test above, or it is painted blue.
    return QColor(0, 122, 255);
}

QColor EntityPalette::color(const std::optional<QString> &identifier)
{
    if (!identifier)
        return standardColor(u"blue");
    return standardColor(*identifier);
}
