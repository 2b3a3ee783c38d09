#pragma once

#include <QString>
#include <QStringView>
#include <QVariantList>

// Text lookup by key. Until the localisation tables are built a key resolves to itself.
class L10n
{
public:
    // The localised text of `key`, or the key itself when no table has it.
    static QString string(QStringView key) { return key.toString(); }
    // The localised text of `key` with printf-style arguments (int/qint64, QString, double).
    static QString format(QStringView key, const QVariantList &args)
    {
        Q_UNUSED(args);
        return key.toString();
    }
};
