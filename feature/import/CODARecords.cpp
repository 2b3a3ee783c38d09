/*
 * Turns the fixed positions of a record into amounts, dates, an account with its name, and a
 * currency. What can't be read comes back empty instead of as an error, so the caller decides what
 * a missing value means. The counterparty's name is a view into the record passed in, whose text
 * must therefore outlive it; the account is a copy.
 */
#include "import/CODARecords.h"

#include "import/ImportKeywords.h"
#include "import/StatementDays.h"
#include "model/IBANValidator.h"

namespace CODARecords {

std::optional<Decimal> codaAmount(QStringView signField, QStringView amountField)
{
    const QStringView text = trimmedViewWhitespace(amountField);
    if (text.isEmpty())
        return std::nullopt;
    qint64 digits = 0;
    // Eighteen digits always fit a qint64, so the usual field is summed up directly. Longer text,
    // or text with another character in it, goes to parsePlainDecimal, and the partial sum is
    // dropped.
    bool plain = text.size() <= 18;
    for (qsizetype i = 0; plain && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        plain = c >= u'0' && c <= u'9';
        digits = digits * 10 + (c - u'0');
    }
    std::optional<Decimal> value = plain ? std::optional<Decimal>(Decimal(digits)) : parsePlainDecimal(text);
    if (!value)
        return std::nullopt;
    // Applies the three implied decimals: "000000001234560" becomes 1234.560. Any sign other than
    // "1", a blank included, leaves the amount positive.
    const Decimal scaled = *value * Decimal::fromParts(1, -3);
    return signField == u"1" ? -scaled : scaled;
}

std::optional<QDateTime> codaDate(QStringView fieldText, StatementDays &days,
                                  std::optional<QString> *pastMonthEnd)
{
    const QStringView text = trimmedViewWhitespace(fieldText);
    if (text.size() != 6)
        return std::nullopt;
    const int day = parseWholeNumber(text.sliced(0, 2)).value_or(0);
    const int month = parseWholeNumber(text.sliced(2, 2)).value_or(0);
    // An unreadable day or month has become 0 above and ends here too.
    if (day < 1 || month < 1)
        return std::nullopt;
    const std::optional<int> yy = parseWholeNumber(text.sliced(4, 2));
    // The century turns at 80: "79" gives 2079, "80" gives 1980.
    const int year = !yy ? 2000 : (*yy > 79 ? 1900 + *yy : 2000 + *yy);
    if (pastMonthEnd && StatementDays::pastMonthEnd(year, month, day))
        *pastMonthEnd = text.toString();
    return days.midnight(year, month, day);
}

QString withoutSpaces(QStringView text)
{
    // Sized for the longest possible result and cut to what was written.
    QString result(text.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (QChar c : text) {
        if (c != u' ')
            *out++ = c;
    }
    result.truncate(out - result.constData());
    return result;
}

static bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

static bool isAsciiAlphanumeric(QChar c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

CounterpartyFields counterpartyFields(QStringView third)
{
    CounterpartyFields result;
    result.name = trimmedField(third, 48, 35);
    // A blank here means the twelve-character Belgian number, so the name keeps its usual place.
    if (charAt(third, 23) == u' ') {
        result.account = withoutSpaces(trimmedField(third, 11, 12));
        return result;
    }
    const QStringView area = field(third, 11, 34);
    qsizetype start = 0;
    while (start < area.size() && isReaderWhitespace(area[start]))
        ++start;
    std::optional<int> length;
    if (start + 4 <= area.size() && isAsciiLetter(area[start]) && isAsciiLetter(area[start + 1]))
        length = IBANValidator::expectedLength(area.sliced(start, 2).toString().toUpper());
    qsizetype end = start;
    // Collects characters until the country's length is reached. A single blank is skipped only
    // when a letter or digit follows; two in a row end the number.
    if (length) {
        QString number;
        while (end < area.size() && number.size() < *length) {
            const QChar c = area[end];
            if (isAsciiAlphanumeric(c))
                number += c;
            else if (c != u' ' || end + 1 >= area.size() || !isAsciiAlphanumeric(area[end + 1]))
                break;
            ++end;
        }
        // A number that stops short is no IBAN, so the reset sends it to the fallback below.
        if (number.size() == *length)
            result.account = number;
        else
            length.reset();
    }
    if (!length) {
        // No IBAN of a known country: the whole field, as written.
        result.account = withoutSpaces(trimmedViewWhitespaceAndNewlines(area));
        return result;
    }
    // What follows the IBAN before position 48: blanks and a currency code, or the start
    // of the name.
    const qsizetype after = 11 + end;
    const QStringView rest = field(third, after, 48 - after);
    qsizetype at = 0;
    while (at < rest.size() && isReaderWhitespace(rest[at]))
        ++at;
    // Three letters that aren't a listed currency stay as the start of the name.
    if (at + 3 <= rest.size() && ImportKeywords::list(u"currencyCodes").contains(rest.sliced(at, 3).toString()))
        at += 3;
    while (at < rest.size() && isReaderWhitespace(rest[at]))
        ++at;
    // The name still ends at position 82: one starting at 33 is 50 wide. With nothing left here,
    // the name from 48 stands.
    if (at < rest.size())
        result.name = trimmedField(third, after + at, 83 - (after + at));
    return result;
}

QString accountCurrency(QStringView record, QChar structure)
{
    const QStringView code = structure == u'0' ? field(record, 19, 3) : field(record, 40, 3);
    // The size is tested first because all_of is true for an empty field.
    if (code.size() != 3 || !std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
        return QString();
    return code.toString();
}

FirstFields readFirst(QStringView record, StatementDays &days)
{
    FirstFields fields;
    fields.type = charAt(record, 54);
    fields.amount = codaAmount(field(record, 32, 1), field(record, 33, 15));
    fields.valueDate = codaDate(field(record, 48, 6), days, &fields.valuePastMonthEnd);
    fields.entryDate = codaDate(field(record, 116, 6), days, &fields.entryPastMonthEnd);
    return fields;
}

} // namespace CODARecords
