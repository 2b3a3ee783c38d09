#include "localization/IcuFormat.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace {

icu::UnicodeString toIcu(QStringView text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale out = icu::Locale::forLanguageTag(IcuFormat::localeName(locale).constData(), status);
    return U_SUCCESS(status) ? out : icu::Locale::getRoot();
}

// One formatter per locale, skeleton and zone and thread: building one parses CLDR data.
icu::SimpleDateFormat *dateFormatter(QStringView skeleton, const QLocale &locale, const QTimeZone &timeZone)
{
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::SimpleDateFormat>> cache;
    const QByteArray zoneId = timeZone.isValid() ? timeZone.id() : QByteArrayLiteral("UTC");
    std::string key = IcuFormat::localeName(locale).toStdString() + '|' + skeleton.toString().toStdString() + '|'
        + zoneId.toStdString();
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second.get();

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(loc, status));
    if (U_FAILURE(status))
        return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
    if (U_FAILURE(status))
        return nullptr;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, loc, status);
    if (U_FAILURE(status))
        return nullptr;
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId.toStdString())));
    return cache.emplace(std::move(key), std::move(formatter)).first->second.get();
}

// A plain number's formatter (grouping, the fraction digits asked, half-even), one per
// locale, digits and thread: settling its options reads CLDR data.
const icu::number::LocalizedNumberFormatter &plainNumberFormatter(const QLocale &locale, int minFraction, int maxFraction)
{
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::number::LocalizedNumberFormatter>> cache;
    std::string key = IcuFormat::localeName(locale).toStdString() + '|' + std::to_string(minFraction) + '|'
        + std::to_string(maxFraction);
    auto found = cache.find(key);
    if (found == cache.end()) {
        auto formatter = std::make_unique<icu::number::LocalizedNumberFormatter>(
            icu::number::NumberFormatter::withLocale(icuLocale(locale))
                .precision(icu::number::Precision::minMaxFraction(minFraction, maxFraction))
                .roundingMode(UNUM_ROUND_HALFEVEN));
        found = cache.emplace(std::move(key), std::move(formatter)).first;
    }
    return *found->second;
}

} // namespace

QByteArray IcuFormat::localeName(const QLocale &locale)
{
    return locale.bcp47Name().toLatin1();
}

QString IcuFormat::date(const QDateTime &instant, QStringView skeleton, const QLocale &locale, const QTimeZone &timeZone)
{
    if (!instant.isValid())
        return {};
    icu::SimpleDateFormat *formatter = dateFormatter(skeleton, locale, timeZone);
    if (!formatter)
        return {};
    icu::UnicodeString out;
    formatter->format(static_cast<UDate>(instant.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString IcuFormat::datePattern(QStringView skeleton, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
    return U_SUCCESS(status) ? fromIcu(pattern) : QString();
}

QString IcuFormat::percent(double ratio, const QLocale &locale, int maxFraction)
{
    if (!std::isfinite(ratio))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString out = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                                       .unit(icu::MeasureUnit::getPercent())
                                       .scale(icu::number::Scale::powerOfTen(2))
                                       .precision(icu::number::Precision::maxFraction(std::clamp(maxFraction, 0, 6)))
                                       .roundingMode(UNUM_ROUND_HALFEVEN)
                                       .formatDouble(ratio, status)
                                       .toString(status);
    return U_SUCCESS(status) ? fromIcu(out) : QString();
}

QString IcuFormat::signedPercent(double ratio, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString out = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                                       .unit(icu::MeasureUnit::getPercent())
                                       .scale(icu::number::Scale::powerOfTen(2))
                                       .precision(icu::number::Precision::integer())
                                       .roundingMode(UNUM_ROUND_DOWN)
                                       .sign(UNUM_SIGN_ALWAYS)
                                       .formatDouble(ratio, status)
                                       .toString(status);
    return U_SUCCESS(status) ? fromIcu(out) : QString();
}

QString IcuFormat::megabytes(double megabytes, const QLocale &locale)
{
    if (!std::isfinite(megabytes))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString out = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                                       .unit(icu::MeasureUnit::getMegabyte())
                                       .unitWidth(UNUM_UNIT_WIDTH_SHORT)
                                       .precision(icu::number::Precision::fixedFraction(1))
                                       .roundingMode(UNUM_ROUND_HALFEVEN)
                                       .formatDouble(megabytes, status)
                                       .toString(status);
    return U_SUCCESS(status) ? fromIcu(out) : QString();
}

QString IcuFormat::decimal(double value, int minFraction, int maxFraction, const QLocale &locale)
{
    if (!std::isfinite(value))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString out =
        plainNumberFormatter(locale, minFraction, maxFraction).formatDouble(value, status).toString(status);
    return U_SUCCESS(status) ? fromIcu(out) : QString();
}

QString IcuFormat::currency(const Decimal &amount, QStringView currencyCode, const QLocale &locale)
{
    // Settling a formatter's options reads CLDR data: one per locale and currency and
    // thread, so that a table's cells cost only the formatting.
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::number::LocalizedNumberFormatter>> cache;
    std::string key = localeName(locale).toStdString() + '|' + currencyCode.toString().toStdString();
    auto found = cache.find(key);
    if (found == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::CurrencyUnit unit(toIcu(currencyCode).getTerminatedBuffer(), status);
        if (U_FAILURE(status))
            return {};
        auto formatter = std::make_unique<icu::number::LocalizedNumberFormatter>(
            icu::number::NumberFormatter::withLocale(icuLocale(locale))
                .unit(unit)
                .precision(icu::number::Precision::fixedFraction(2))
                .roundingMode(UNUM_ROUND_HALFEVEN));
        found = cache.emplace(std::move(key), std::move(formatter)).first;
    }
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray digits = amount.toString().toLatin1();
    const icu::UnicodeString out = found->second->formatDecimal(icu::StringPiece(digits.constData(), digits.size()), status)
                                       .toString(status);
    return U_SUCCESS(status) ? fromIcu(out) : QString();
}

QString IcuFormat::number(const Decimal &amount, int minFraction, int maxFraction, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray digits = amount.toString().toLatin1();
    const icu::UnicodeString out = plainNumberFormatter(locale, minFraction, maxFraction)
                                       .formatDecimal(icu::StringPiece(digits.constData(), digits.size()), status)
                                       .toString(status);
    return U_SUCCESS(status) ? fromIcu(out) : QString();
}
