#include "import/CODACommunication.h"

#include "core/Decimal.h"
#include "core/UnicodeText.h"
#include "import/ReaderText.h"
#include "localization/MoneyText.h"

#include <QStringList>

#include <algorithm>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool allDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
}

// The first twelve digits of the text, and whether there are that many.
bool twelveDigitsOf(QStringView text, char16_t (&digits)[12])
{
    int count = 0;
    for (QChar c : text) {
        if (isDigit(c) && count < 12)
            digits[count++] = c.unicode();
    }
    return count == 12;
}

QString paymentReference(const char16_t (&digits)[12])
{
    static constexpr char16_t shape[] = u"+++ddd/dddd/ddddd+++";
    QString formatted(20, Qt::Uninitialized);
    QChar *out = formatted.data();
    int next = 0;
    for (int i = 0; i < 20; ++i)
        out[i] = QChar(shape[i] == u'd' ? digits[next++] : shape[i]);
    return formatted;
}

// The fields of a structured communication, at their places after its type.
class Fields
{
public:
    explicit Fields(QStringView zone) : m_body(zone.size() > 3 ? zone.sliced(3) : QStringView()) {}

    QStringView raw(qsizetype offset, qsizetype width) const
    {
        const qsizetype start = std::min(offset, m_body.size());
        const qsizetype end = std::min(offset + width, m_body.size());
        return m_body.sliced(start, end - start);
    }
    QString text(qsizetype offset, qsizetype width) const
    {
        return withoutControlCharacters(trimmedViewWhitespace(raw(offset, width)).toString());
    }
    // Digits with `decimals` implied decimals; none unless every character is a digit.
    std::optional<Decimal> number(qsizetype offset, qsizetype width, int decimals) const
    {
        const QStringView digits = raw(offset, width);
        if (digits.size() != width || !allDigits(digits))
            return std::nullopt;
        const std::optional<Decimal> value = Decimal::parse(digits);
        if (!value)
            return std::nullopt;
        return *value * Decimal::fromParts(1, -decimals);
    }
    // DDMMYY as "DD/MM/YYYY"; none when it is no day.
    std::optional<QString> day(qsizetype offset) const
    {
        const QStringView text = raw(offset, 6);
        if (text.size() != 6 || !allDigits(text))
            return std::nullopt;
        const int dd = text.sliced(0, 2).toInt();
        const int mm = text.sliced(2, 2).toInt();
        const int yy = text.sliced(4, 2).toInt();
        if (dd < 1 || dd > 31 || mm < 1 || mm > 12)
            return std::nullopt;
        return text.sliced(0, 2).toString() + u'/' + text.sliced(2, 2).toString() + u'/'
            + QString::number(yy > 79 ? 1900 + yy : 2000 + yy);
    }
    // HHMM, as a check of the fields' places.
    bool isTime(qsizetype offset) const
    {
        const QStringView text = raw(offset, 4);
        return text.size() == 4 && allDigits(text) && text.sliced(0, 2).toInt() < 24 && text.sliced(2, 2).toInt() < 60;
    }

private:
    QStringView m_body;
};

// Non-empty texts joined by `separator`; none when every one is empty.
std::optional<QString> joinedTexts(std::initializer_list<QString> texts, QStringView separator)
{
    QStringList kept;
    for (const QString &text : texts) {
        if (!text.isEmpty())
            kept.append(text);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(separator);
}

// A terminal's name and place, where the day (and the time) before them sit where the
// type puts them: otherwise the places are not the type's.
std::optional<QString> terminal(const Fields &f, qsizetype dayAt, std::optional<qsizetype> timeAt, qsizetype nameAt)
{
    if (!f.day(dayAt) || (timeAt && !f.isTime(*timeAt)))
        return std::nullopt;
    return joinedTexts({f.text(nameAt, 16), f.text(nameAt + 16, 10)}, u" ");
}

// A percentage of 4 whole and 8 decimal digits, in the amounts' decimal comma.
std::optional<QString> percentage(const Fields &f, qsizetype offset)
{
    const std::optional<Decimal> value = f.number(offset, 12, 8);
    if (!value)
        return std::nullopt;
    return value->toString().replace(u'.', u',');
}

std::optional<QString> readType(int type, const Fields &f)
{
    switch (type) {
    case 103: // a number: of the cheque, of the card...
        return joinedTexts({f.text(0, 12)}, u"");
    case 105: { // the original amount in its currency, with a payment reference when given
        const std::optional<Decimal> original = f.number(15, 15, 3);
        const QString currency = f.text(42, 3);
        if (!original || currency.size() != 3)
            return std::nullopt;
        char16_t digits[12];
        const QStringView reference = f.raw(45, 12);
        const bool referenced = reference.size() == 12 && allDigits(reference) && twelveDigitsOf(reference, digits);
        return joinedTexts({MoneyText::plainAmount(*original) + u' ' + currency,
                            referenced ? paymentReference(digits) : QString()},
                           u" ");
    }
    case 106: { // an amount as a percentage of another: "21 % × 8,00 = 1,68"
        const std::optional<Decimal> amount = f.number(0, 15, 3);
        const std::optional<Decimal> base = f.number(15, 15, 3);
        const std::optional<QString> percent = percentage(f, 30);
        if (!amount || !base || !percent)
            return std::nullopt;
        return *percent + QStringLiteral(" % \u00D7 ") + MoneyText::plainAmount(*base) + QStringLiteral(" = ")
            + MoneyText::plainAmount(*amount);
    }
    case 107: // a domiciliation: its number
        return joinedTexts({f.text(0, 12)}, u"");
    case 108: { // a closing: the period it covers
        const std::optional<QString> from = f.day(42);
        const std::optional<QString> to = f.day(48);
        if (!from || !to)
            return std::nullopt;
        return *from + QStringLiteral(" - ") + *to;
    }
    case 111: // card payments at a terminal, added up
        return terminal(f, 16, std::nullopt, 35);
    case 112: // a cash machine
    case 113: // a card payment or withdrawal at a terminal
        return terminal(f, 27, 33, 38);
    case 114: // one card payment to the account's own terminal
        return terminal(f, 16, 22, 27);
    case 115: // a deposit at a terminal
        return terminal(f, 29, 35, 68);
    case 121: { // a bill: its number and when it falls due
        const std::optional<QString> due = f.day(15);
        if (!due)
            return std::nullopt;
        return joinedTexts({f.text(50, 13), *due}, u" ");
    }
    case 122: { // the interest of a bill: its number
        if (!f.number(0, 4, 0))
            return std::nullopt;
        return joinedTexts({f.text(46, 13)}, u"");
    }
    case 123: { // a fee of a guarantee: its number and its period
        const std::optional<QString> from = f.day(0);
        if (!from)
            return std::nullopt;
        const std::optional<QString> to = f.day(6);
        return joinedTexts({f.text(44, 13), to ? *from + QStringLiteral(" - ") + *to : *from}, u" ");
    }
    case 124: { // a credit card: its issuer and number
        static const char16_t *const issuers[] = {u"", u"Mastercard", u"Visa", u"American Express", u"Diners Club"};
        const QStringView issuer = f.raw(20, 1);
        const int index = issuer.size() == 1 && isDigit(issuer[0]) ? issuer[0].unicode() - u'0' : 0;
        return joinedTexts({index >= 1 && index <= 4 ? QString::fromUtf16(issuers[index]) : QString(), f.text(0, 20)},
                           u" ");
    }
    case 125: // a credit: its account and the transaction's reference
        return joinedTexts({f.text(0, 27), f.text(99, 13)}, u" ");
    case 126: // a term investment: its deposit number
        return joinedTexts({f.text(0, 15)}, u"");
    case 127: { // a SEPA direct debit: its communication, the creditor and the mandate
        if (!f.day(0))
            return std::nullopt;
        return joinedTexts({f.text(79, 62), f.text(9, 35), f.text(44, 35)}, u" - ");
    }
    default:
        return std::nullopt;
    }
}

} // namespace

namespace CODACommunication {

QStringView joinedZone(Zone &zone, QStringView first, QStringView second, QStringView third)
{
    zone.clear();
    const auto append = [&zone](QStringView part, qsizetype width) {
        const qsizetype taken = std::min(part.size(), width);
        for (qsizetype i = 0; i < taken; ++i)
            zone.append(part[i].unicode());
        for (qsizetype i = taken; i < width; ++i)
            zone.append(u' ');
    };
    append(first, 53);
    append(second, 53);
    append(third, 43);
    return QStringView(zone.constData(), zone.size());
}

QString writtenText(QStringView zone)
{
    QString text;
    appendWithoutControlCharacters(text, trimmedViewWhitespace(zone));
    return trimmedWhitespace(std::move(text));
}

std::optional<QString> readStructured(QStringView zone)
{
    const QStringView text = trimmedViewWhitespace(zone);
    char16_t digits[12];
    if (text.size() < 3 || !isDigit(text[0]) || !isDigit(text[1]) || !isDigit(text[2])) {
        // No type: twelve digits are still a payment reference, as before.
        if (twelveDigitsOf(text, digits))
            return paymentReference(digits);
        return std::nullopt;
    }
    const int type = text.first(3).toInt();
    if (type == 101 || type == 102) {
        // The twelve digits after the type; short of them, the first twelve, as before.
        if (twelveDigitsOf(text.sliced(3), digits) || twelveDigitsOf(text, digits))
            return paymentReference(digits);
        return std::nullopt;
    }
    std::optional<QString> read = readType(type, Fields(zone.sliced(zone.indexOf(text.front()))));
    if (read)
        *read = normalizedWhitespace(*read);
    if (read && read->isEmpty())
        return std::nullopt;
    return read;
}

QString formerReading(QStringView first, QStringView second, bool structured)
{
    const QStringView a = trimmedViewWhitespace(first);
    const QStringView b = trimmedViewWhitespace(second);
    QString communication;
    if (b.isEmpty()) {
        communication = withoutControlCharacters(a.toString());
    } else {
        appendWithoutControlCharacters(communication, a);
        communication += u' ';
        appendWithoutControlCharacters(communication, b);
        communication = trimmedWhitespace(std::move(communication));
    }
    if (!structured)
        return communication;
    const QStringView text(communication);
    char16_t digits[12];
    bool found = false;
    if (text.startsWith(u"101") || text.startsWith(u"102"))
        found = twelveDigitsOf(text.sliced(3), digits);
    else if (text.size() >= 3 && isDigit(text[0]) && isDigit(text[1]) && isDigit(text[2]))
        return communication;
    if (!found)
        found = twelveDigitsOf(text, digits);
    return found ? paymentReference(digits) : communication;
}

} // namespace CODACommunication
