/*
 * Writes money in the Dutch of Belgium, whatever the language of the texts around it. Euro amounts
 * have their own path, other codes go to the currency formatter if they look like a code, and the
 * rest get the number followed by the code. euroWithCents() instead returns the two parts of an
 * amount separately.
 */
#include "localization/MoneyText.h"

#include "core/CurrencyCode.h"
#include "localization/IcuFormat.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace {

const QLocale &belgianDutch()
{
    static const QLocale locale(QLocale::Dutch, QLocale::Belgium);
    return locale;
}

} // namespace

const QLocale &MoneyText::locale()
{
    return belgianDutch();
}

QString MoneyText::euroFormatted(const Decimal &amount)
{
    const QString text = IcuFormat::currency(amount, u"EUR", belgianDutch());
    return text.isEmpty() ? QStringLiteral("€\u00a00,00") : text;
}

QString MoneyText::formatted(const Decimal &amount, QStringView currencyCode)
{
    if (currencyCode == u"EUR")
        return euroFormatted(amount);
    const QString code = normalizedCurrencyCode(currencyCode);
    // Checked again, because another spelling may become "EUR" once normalized.
    if (code == u"EUR")
        return euroFormatted(amount);
    // Tests the shape of a code, three ASCII capitals, not whether such a currency exists.
    const bool letters = code.size() == 3
        && std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
    if (letters) {
        if (const QString text = IcuFormat::currency(amount, code, belgianDutch()); !text.isEmpty())
            return text;
    }
    // The no-break space keeps the amount and its code on one line.
    return IcuFormat::number(amount, 2, 2, belgianDutch()) + QChar(0x00a0) + code;
}

QString MoneyText::plainAmount(const Decimal &amount)
{
    // Decimal holds at most 38 digits, so 38 fraction digits keep every one.
    const QString text = IcuFormat::number(amount, 2, 38, belgianDutch());
    return text.isEmpty() ? amount.toString() : text;
}

MoneyText::EurosAndCents MoneyText::euroWithCents(const Decimal &amount)
{
    // The sign is dropped here, so a caller has to show it itself. Both parts are cut, not
    // rounded: -1234.567 gives "1.234" and "56", and 0.999 gives 99 cents instead of 100.
    const Decimal magnitude = amount.abs();
    const Decimal whole = magnitude.rounded(0, RoundingMode::down);
    const Decimal cents = ((magnitude - whole) * Decimal(100)).rounded(0, RoundingMode::down);

    UErrorCode status = U_ZERO_ERROR;
    // StringPiece just points at these bytes, so they need a name that outlives the call. Passing
    // digits avoids the loss of precision a double would bring.
    const QByteArray digits = whole.toString().toLatin1();
    const icu::UnicodeString grouped = icu::number::NumberFormatter::withLocale(icu::Locale("nl", "BE"))
                                           .precision(icu::number::Precision::integer())
                                           .formatDecimal(icu::StringPiece(digits.constData(), digits.size()), status)
                                           .toString(status);
    QString euros = U_SUCCESS(status) ? QString(reinterpret_cast<const QChar *>(grouped.getBuffer()), grouped.length())
                                      : whole.toString();
    if (euros.isEmpty())
        euros = whole.toString();
    const qint64 centValue = cents.toInt64().value_or(0);
    // Padded to two digits, so 5 cents reads "05".
    return {euros, QStringLiteral("%1").arg(centValue, 2, 10, QLatin1Char('0'))};
}
