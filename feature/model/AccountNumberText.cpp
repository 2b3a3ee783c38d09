/*
 * Brings an account number into its display form: the normalised number is tried first as a valid
 * IBAN, then as twelve digits, and otherwise the trimmed input comes back.
 */
#include "model/AccountNumberText.h"

#include "model/IBANMatcher.h"
#include "model/IBANValidator.h"

#include <algorithm>

namespace AccountNumberText {

QString shown(QStringView written)
{
    // Longer than any IBAN with its spaces: no account number to regroup.
    constexpr qsizetype longestGrouped = 34 + 34 / 4 + 2;
    const QStringView trimmed = written.trimmed();
    if (trimmed.size() > longestGrouped)
        return trimmed.toString();
    const std::optional<QString> number = IBANMatcher::normalize(trimmed);
    if (!number)
        return trimmed.toString();
    if (IBANValidator::isValid(*number))
        return IBANValidator::formatted(*number);
    constexpr qsizetype belgianDigits = 12;
    // Digits are compared directly because QChar::isDigit() also accepts those of other scripts.
    if (number->size() == belgianDigits
        && std::all_of(number->cbegin(), number->cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return number->first(3) + u'-' + number->sliced(3, 7) + u'-' + number->sliced(10);
    return trimmed.toString();
}

} // namespace AccountNumberText
