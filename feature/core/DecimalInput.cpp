/*
 * Turns typed amounts into exact decimals, and instants into calendar day stamps. An amount loses
 * its euro sign, spaces and apostrophes, then its leading sign is set aside and its points and
 * commas are settled into plain decimal points. What remains must be digits with at most one
 * point; Decimal::parse reads it and the sign is applied to the result. The functions share no
 * state.
 */
#include "core/DecimalInput.h"

#include "core/Trim.h"

#include <QChar>
#include <QList>

// Whether the occurrences of `separator` split the text into thousands groups.
static bool isGroupingPattern(const QString &text, QChar separator)
{
    // Empty pieces count: ".125" has an empty first piece, and "1,,234" fails on its empty middle
    // one.
    const QList<QStringView> pieces = QStringView(text).split(separator, Qt::KeepEmptyParts);
    // A first group without a nonzero digit ("0,125", ".125") is a decimal fraction,
    // never thousands: reading it as 125 would be a thousandfold error.
    const QStringView first = pieces.first();
    bool firstHasNonZeroDigit = false;
    for (QChar c : first) {
        if (c != u'0') {
            firstHasNonZeroDigit = true;
            break;
        }
    }
    if (!firstHasNonZeroDigit)
        return false;
    // A single separator is ambiguous, and exactly three characters after it decide for thousands:
    // "1,234" is 1234, while "1,23" and "1,2345" are fractions.
    if (pieces.size() < 3)
        return pieces.last().size() == 3;
    if (first.size() < 1 || first.size() > 3)
        return false;
    for (qsizetype i = 1; i < pieces.size(); ++i)
        if (pieces[i].size() != 3)
            return false;
    return true;
}

static QString normalisedSeparators(QString text)
{
    const qsizetype lastPoint = text.lastIndexOf(u'.');
    const qsizetype lastComma = text.lastIndexOf(u',');
    const bool hasPoint = lastPoint >= 0;
    const bool hasComma = lastComma >= 0;
    if (!hasPoint && !hasComma)
        return text;
    if (!hasPoint) {
        if (isGroupingPattern(text, u','))
            return text.remove(u',');
        // Repeated commas that form no groups become several points, "1,23,456" to "1.23.456",
        // which parse() refuses by counting them.
        return text.replace(u',', u'.');
    }
    if (!hasComma) {
        if (isGroupingPattern(text, u'.'))
            return text.remove(u'.');
        return text;
    }
    // Both: the separator that occurs last is the decimal separator.
    if (lastPoint < lastComma) {
        // "1.234,56" becomes "1234.56".
        text.remove(u'.');
        return text.replace(u',', u'.');
    }
    return text.remove(u',');
}

std::optional<Decimal> DecimalInput::parse(QStringView input)
{
    QString text = trimmedPlatform(input);
    for (const char16_t removed : {u'\u20AC', u'\u00A0', u'\u202F', u' ', u'\''})
        text.remove(QChar(removed));
    if (text.isEmpty())
        return std::nullopt;

    // Looked for after the removals, so "€ -5" has its sign in front. One sign is taken; the
    // second in "--5" fails as a non-digit.
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        text.remove(0, 1);

    text = normalisedSeparators(std::move(text));
    if (text.isEmpty())
        return std::nullopt;

    // Only numeric characters and points. Decimal digits of any script read as their
    // value; other numeric characters (fractions, superscripts, numerals) give none.
    QString plain;
    plain.reserve(text.size());
    int points = 0;
    bool anyDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (c == U'.') {
            ++points;
            plain += u'.';
            continue;
        }
        // Letters end here too, so "1e5" gives none although Decimal::parse accepts exponents.
        if (!QChar::isDigit(c) && !QChar::isNumber(c))
            return std::nullopt;
        const int digit = QChar::category(c) == QChar::Number_DecimalDigit ? QChar::digitValue(c) : -1;
        if (digit < 0 || digit > 9)
            return std::nullopt;
        anyDigit = true;
        plain += QChar(u'0' + digit);
    }
    if (points >= 2 || !anyDigit)
        return std::nullopt;

    std::optional<Decimal> value = Decimal::parse(plain);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

QString isoDateStamp(const QDateTime &date, const QTimeZone &timeZone)
{
    // The zone comes before the date: 23:30 UTC on the 12th is already the 13th at UTC+1.
    const QDate day = date.toTimeZone(timeZone).date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}
