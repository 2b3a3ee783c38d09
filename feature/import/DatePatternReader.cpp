/*
 * Parses a date text with an ICU formatter and converts the resulting instant back into year,
 * month and day. Formatters are built once per pattern and locale and kept per thread, together
 * with one calendar; formatter and calendar both use GMT, so the day read back is the day that was
 * written.
 */
#include "import/DatePatternReader.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>
#include <string>

namespace {

// A read-only alias that copies nothing: the viewed text must outlive it. The false says that the
// text need not end in a NUL.
icu::UnicodeString alias(QStringView text)
{
    return icu::UnicodeString(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

struct ThreadFormats
{
    std::unique_ptr<icu::GregorianCalendar> calendar;
    std::map<std::pair<std::string, std::u16string>, std::unique_ptr<icu::SimpleDateFormat>> formats;
    UDate twoDigitYearStart = 0;

    // Fixes the start of the two-digit year window at 1 January 1950: "50" reads as 1950, "75" as
    // 1975 and "49" as 2049. clear() removes the current time of day, which would otherwise shift
    // that start.
    ThreadFormats()
    {
        UErrorCode status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(*icu::TimeZone::getGMT(), status);
        calendar->clear();
        calendar->set(1950, UCAL_JANUARY, 1);
        twoDigitYearStart = calendar->getTime(status);
    }

    icu::SimpleDateFormat *format(QStringView pattern, const char *locale)
    {
        auto key = std::make_pair(std::string(locale),
                                  std::u16string(reinterpret_cast<const char16_t *>(pattern.utf16()), pattern.size()));
        auto it = formats.find(key);
        if (it != formats.end())
            return it->second.get();
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(key.second.data(), int32_t(key.second.size())),
                                                              icu::Locale(locale), status);
        if (U_FAILURE(status))
            return nullptr;
        format->adoptCalendar(new icu::GregorianCalendar(*icu::TimeZone::getGMT(), icu::Locale(locale), status));
        // Must follow adoptCalendar(), because the setting also lives in the calendar and a new
        // one is lenient; it would roll 31/04 over to 1 May.
        format->setLenient(false);
        format->set2DigitYearStart(twoDigitYearStart, status);
        if (U_FAILURE(status))
            return nullptr;
        return formats.emplace(std::move(key), std::move(format)).first->second.get();
    }
};

ThreadFormats &threadFormats()
{
    thread_local ThreadFormats formats;
    return formats;
}

} // namespace

std::optional<QDate> DatePatternReader::read(QStringView text, QStringView pattern, const char *locale)
{
    if (text.isEmpty())
        return std::nullopt;
    ThreadFormats &formats = threadFormats();
    icu::SimpleDateFormat *format = formats.format(pattern, locale);
    if (!format)
        return std::nullopt;
    const icu::UnicodeString input = alias(text);
    icu::ParsePosition position(0);
    const UDate instant = format->parse(input, position);
    // parse() may stop early without an error, so the end position is compared too; otherwise
    // "01/02/24x" would pass.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    formats.calendar->setTime(instant, status);
    const int32_t year = formats.calendar->get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0, QDate from 1.
    const int32_t month = formats.calendar->get(UCAL_MONTH, status) + 1;
    const int32_t day = formats.calendar->get(UCAL_DATE, status);
    if (U_FAILURE(status))
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}
