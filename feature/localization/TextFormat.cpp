/*
 * Replaces printf-style conversions in a text by arguments held as QVariant. apply() walks the
 * text from one '%' to the next, lets parseConversion() read each conversion into a Conversion,
 * and passes that with its argument to writeInteger(), writeDouble() or writeText(), which end in
 * pad(). scan() makes the same walk with the same parser but only records what it finds, so both
 * agree on what counts as a conversion. No state is kept between calls.
 */
#include "localization/TextFormat.h"

#include <QLocale>
#include <QMetaType>

#include <charconv>
#include <cmath>
#include <limits>

// Larger widths or precisions are refused so that a text cannot ask for huge output.
static constexpr int maxFieldSize = 64;

// One parsed conversion. The defaults mean "not given": position 0 takes the next argument in
// turn, width 0 asks for no padding, and precision -1 leaves the choice to the writer, since 0 is
// a precision of its own.
struct Conversion
{
    qsizetype length = 0; // characters from '%' to the conversion letter, inclusive
    int position = 0;
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool zeroPad = false;
    int width = 0;
    int precision = -1;
    QChar letter;
    TextFormat::Kind kind = TextFormat::Kind::Text;
};

static bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads a run of digits, refusing numbers above `limit`. Returns -1 when there are none
// or the number is too large.
static int readNumber(QStringView text, qsizetype &i, int limit)
{
    // On success `i` ends just after the digits. The limit is tested after each digit, so a long
    // run of digits stops early and cannot overflow `value`.
    if (i >= text.size() || !isDigit(text[i]))
        return -1;
    qint64 value = 0;
    while (i < text.size() && isDigit(text[i])) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > limit)
            return -1;
        ++i;
    }
    return int(value);
}

// Parses the conversion that starts with the '%' at `start`; nullopt when it is none.
static std::optional<Conversion> parseConversion(QStringView text, qsizetype start)
{
    Conversion c;
    qsizetype i = start + 1;

    // Positional argument: digits and '$'.
    {
        // Digits here may be a position or a width, and only a following '$' tells which. They are
        // read through the copy `j`, so for "%5d" `i` stays on the 5 and the digits are read again
        // below as flags and width.
        qsizetype j = i;
        const int n = readNumber(text, j, 9999);
        if (n >= 1 && j < text.size() && text[j] == u'$') {
            c.position = n;
            i = j + 1;
        } else if (n == 0 && j < text.size() && text[j] == u'$') {
            // Positions count from 1, so "%0$d" is no conversion.
            return std::nullopt;
        }
    }
    // Flags come in any order and may repeat. A '#' is accepted without effect. Leading zeros are
    // used up here as the zero-pad flag, so "%08d" has the flag and width 8.
    for (; i < text.size(); ++i) {
        const QChar f = text[i];
        if (f == u'-')
            c.leftAlign = true;
        else if (f == u'+')
            c.plusSign = true;
        else if (f == u' ')
            c.spaceSign = true;
        else if (f == u'0')
            c.zeroPad = true;
        else if (f != u'#')
            break;
    }
    if (i < text.size() && isDigit(text[i])) {
        c.width = readNumber(text, i, maxFieldSize);
        if (c.width < 0)
            return std::nullopt;
    }
    if (i < text.size() && text[i] == u'.') {
        ++i;
        if (i < text.size() && isDigit(text[i])) {
            c.precision = readNumber(text, i, maxFieldSize);
            if (c.precision < 0)
                return std::nullopt;
        } else {
            // A point without digits means precision 0, as in printf: "%.f" writes no decimals.
            c.precision = 0;
        }
    }
    // At most two length letters are allowed, and they do not affect the result: the type inside
    // the QVariant decides how a number is read, so "%d" and "%lld" write the same.
    qsizetype lengthStart = i;
    while (i < text.size() && (text[i] == u'l' || text[i] == u'h' || text[i] == u'q'
                               || text[i] == u'L' || text[i] == u'z' || text[i] == u'j'
                               || text[i] == u't')) {
        ++i;
        if (i - lengthStart > 2)
            return std::nullopt;
    }
    const bool hasLength = i > lengthStart;
    if (i >= text.size())
        return std::nullopt;
    c.letter = text[i];
    switch (c.letter.unicode()) {
    case u'd':
    case u'i':
        c.kind = TextFormat::Kind::Integer;
        break;
    case u'@':
        if (hasLength)
            return std::nullopt;
        c.kind = TextFormat::Kind::Text;
        break;
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G':
        c.kind = TextFormat::Kind::Double;
        break;
    default:
        return std::nullopt;
    }
    // `i` stands on the conversion letter, hence the + 1: "%2$@" has its letter at offset 3 and
    // length 4.
    c.length = i - start + 1;
    return c;
}

// Bool is not in the list, so a bool argument is written through its own text and not as 0 or 1.
static bool isIntegral(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

static bool isFloating(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

static QString integralText(const QVariant &v)
{
    // The unsigned 64-bit types are read apart because their upper half does not fit in qint64.
    if (v.metaType().id() == QMetaType::ULongLong || v.metaType().id() == QMetaType::ULong)
        return QString::number(v.toULongLong());
    return QString::number(v.toLongLong());
}

static QString shortestText(double d)
{
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Writes `body` (digits or text, without sign) with the sign, padding and alignment asked.
static QString pad(const Conversion &c, QString sign, QString body, bool numeric)
{
    // The sign is kept apart from the body so that zeros go between them: width 6 with "-" and
    // "42" gives "-00042". Left alignment wins over zero padding, and a text longer than the width
    // is never cut.
    const qsizetype used = sign.size() + body.size();
    if (c.width > used) {
        const qsizetype fill = c.width - used;
        if (c.leftAlign)
            return sign + body + QString(fill, u' ');
        if (c.zeroPad && numeric)
            return sign + QString(fill, u'0') + body;
        return QString(fill, u' ') + sign + body;
    }
    return sign + body;
}

static QString signFor(const Conversion &c, bool negative)
{
    // A minus comes before either flag, and '+' wins over the space when both are given.
    if (negative)
        return QStringLiteral("-");
    if (c.plusSign)
        return QStringLiteral("+");
    if (c.spaceSign)
        return QStringLiteral(" ");
    return QString();
}

static QString writeInteger(const Conversion &c, const QVariant &arg)
{
    QString digits;
    bool negative = false;
    if (isIntegral(arg)) {
        digits = integralText(arg);
    } else if (isFloating(arg)) {
        const double d = arg.toDouble();
        // The cast to qint64 is undefined for a value out of range. double(max) rounds up to 2^63,
        // which no longer fits, so the upper comparison must be strict. Within range the cast
        // drops the fraction: 2.9 becomes 2, and -0.5 becomes 0 without a sign.
        if (std::isfinite(d) && d > double(std::numeric_limits<qint64>::min())
            && d < double(std::numeric_limits<qint64>::max()))
            digits = QString::number(qint64(d));
        else
            return pad(c, QString(), shortestText(d), false);
    } else {
        // Not a number: show the argument's own text rather than a made-up number.
        return pad(c, QString(), arg.toString(), false);
    }
    // The sign is taken off first, so that the precision counts digits only and pad() can place
    // zeros after the sign.
    if (digits.startsWith(u'-')) {
        negative = true;
        digits.remove(0, 1);
    }
    // The precision is the least number of digits: 7 with "%.3d" gives "007". As in printf, zero
    // with precision 0 has no digits at all.
    if (c.precision >= 0 && digits.size() < c.precision)
        digits.prepend(QString(c.precision - digits.size(), u'0'));
    if (c.precision == 0 && digits == u"0")
        digits.clear();
    // A given precision switches zero padding off, as in printf, so "%06.3d" with 7 is filled with
    // spaces: "   007".
    Conversion noZeroPad = c;
    if (c.precision >= 0)
        noZeroPad.zeroPad = false;
    return pad(noZeroPad, signFor(c, negative), digits, true);
}

static QString writeDouble(const Conversion &c, const QVariant &arg, QChar decimalPoint)
{
    double d;
    if (isFloating(arg) || isIntegral(arg))
        d = arg.toDouble();
    else
        return pad(c, QString(), arg.toString(), false);
    // signbit() also sees the sign of -0.0, which a comparison with zero would miss, so "%.1f"
    // writes it as "-0.0". A NaN gets no minus.
    const bool negative = std::signbit(d) && !std::isnan(d);
    const double magnitude = std::fabs(d);
    const int precision = c.precision < 0 ? 6 : c.precision;
    QString body;
    if (!std::isfinite(magnitude)) {
        body = std::isnan(magnitude) ? QStringLiteral("nan") : QStringLiteral("inf");
        if (c.letter.isUpper())
            body = body.toUpper();
        // Zeros in front of "inf" or "nan" would make no sense, so the width is filled with
        // spaces.
        Conversion spaces = c;
        spaces.zeroPad = false;
        return pad(spaces, signFor(c, negative), body, false);
    }
    // std::to_chars writes what printf writes in the C locale: the exact binary value
    // rounded, so a tie such as 0.125 goes to the even digit ("0.12"). QString::number
    // rounds such ties up.
    const char letter = char(c.letter.toLower().unicode());
    const std::chars_format style = letter == 'f' ? std::chars_format::fixed
        : letter == 'e'                          ? std::chars_format::scientific
                                                 : std::chars_format::general;
    // The decimals stay within 64 because parseConversion() refuses a precision above
    // maxFieldSize. Raising that limit means enlarging this buffer too.
    char buffer[400];  // 309 integer digits, the point and at most 64 decimals
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, style, precision);
    if (written.ec == std::errc())
        body = QString::fromLatin1(buffer, written.ptr - buffer);
    else
        body = QString::number(magnitude, letter, precision);
    if (c.letter.isUpper())
        body = body.toUpper();
    // The number is written with a '.' first and the language's sign is put in afterwards. The
    // body has at most one point, so nothing else is replaced.
    if (decimalPoint != u'.')
        body.replace(u'.', decimalPoint);
    return pad(c, signFor(c, negative), body, true);
}

static QString writeText(const Conversion &c, const QVariant &arg)
{
    QString text;
    if (isIntegral(arg))
        text = integralText(arg);
    else if (isFloating(arg))
        text = shortestText(arg.toDouble());
    else
        text = arg.toString();
    // A width pads a text, but a precision does not shorten it: "%.3@" still writes the whole
    // argument.
    return pad(c, QString(), text, false);
}

bool TextFormat::isWholeNumber(const QVariant &arg)
{
    return isIntegral(arg);
}

QString TextFormat::apply(QStringView format, const QVariantList &args, QChar decimalPoint)
{
    QString out;
    out.reserve(format.size() + 16 * args.size());
    // `next` moves only for conversions without a position, so in "%2$@ %@" the second one takes
    // the first argument.
    qsizetype next = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        const qsizetype percent = format.indexOf(u'%', i);
        if (percent < 0) {
            out += format.mid(i);
            break;
        }
        out += format.mid(i, percent - i);
        // "%%" must be tested before parsing, because parseConversion() does not know it and would
        // leave both signs in the text.
        if (percent + 1 < format.size() && format[percent + 1] == u'%') {
            out += u'%';
            i = percent + 2;
            continue;
        }
        const std::optional<Conversion> c = parseConversion(format, percent);
        if (!c) {
            // Only the '%' is written, and the walk goes on at the character after it, so the rest
            // of an unknown sequence is copied as plain text or may hold a conversion of its own.
            out += u'%';
            i = percent + 1;
            continue;
        }
        const qsizetype index = c->position > 0 ? c->position - 1 : next++;
        if (index >= args.size()) {
            // A conversion without an argument still uses up its turn, and its own characters are
            // copied from the format.
            out += format.mid(percent, c->length);
        } else {
            const QVariant &arg = args.at(index);
            switch (c->kind) {
            case Kind::Integer:
                out += writeInteger(*c, arg);
                break;
            case Kind::Double:
                out += writeDouble(*c, arg, decimalPoint);
                break;
            case Kind::Text:
                out += writeText(*c, arg);
                break;
            }
        }
        // The walk moves on in the format and never looks at `out` again, which is why a '%'
        // inside an argument is not read as a conversion.
        i = percent + c->length;
    }
    return out;
}

TextFormat::Scan TextFormat::scan(QStringView format)
{
    Scan result;
    qsizetype i = 0;
    while (i < format.size()) {
        const qsizetype percent = format.indexOf(u'%', i);
        if (percent < 0)
            break;
        if (percent + 1 < format.size() && format[percent + 1] == u'%') {
            result.hasEscapedPercent = true;
            i = percent + 2;
            continue;
        }
        if (const std::optional<Conversion> c = parseConversion(format, percent)) {
            // A named position is stored as written, from 1, and 0 stands for one taken in turn;
            // the caller must do the counting of those itself.
            result.placeholders.append({c->position, c->kind, percent, c->length});
            i = percent + c->length;
            continue;
        }
        if (percent + 1 < format.size()) {
            const QChar after = format[percent + 1];
            // A letter, digit, '@', '$' or '.' after the '%' hints at a conversion gone wrong, as
            // in "%s", while the sign in "50%, " is taken as plain text.
            if (after.isLetterOrNumber() || after == u'@' || after == u'$' || after == u'.')
                result.suspicious.append(percent);
        }
        i = percent + 1;
    }
    return result;
}
