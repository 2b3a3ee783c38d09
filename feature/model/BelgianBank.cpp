/*
 * Picks a bank's display name by the default locale's language, read anew at each call. A bank
 * with no name at all gives an empty text.
 */
#include "model/BelgianBank.h"

#include <QLocale>

QString BelgianBank::localizedName() const
{
    const QString *chosen = &en;
    switch (QLocale().language()) {
    case QLocale::Dutch:
        chosen = &nl;
        break;
    case QLocale::French:
        chosen = &fr;
        break;
    case QLocale::German:
        chosen = &de;
        break;
    default:
        break;
    }
    if (!chosen->isEmpty())
        return *chosen;
    for (const QString *name : {&nl, &fr, &en, &de}) {
        if (!name->isEmpty())
            return *name;
    }
    return QString();
}
