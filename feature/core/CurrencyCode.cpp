#include "core/CurrencyCode.h"

QString normalizedCurrencyCode(QStringView code)
{
    const QStringView trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("EUR");
    return trimmed.toString().toUpper();
}

bool sameCurrency(QStringView a, QStringView b)
{
    // The usual case, both written alike, costs no copy.
    if (a == b)
        return true;
    return normalizedCurrencyCode(a) == normalizedCurrencyCode(b);
}
