#include "import/OFXParser.h"

#include "core/Clock.h"
#include "import/ReaderText.h"
#include "import/StatementAmount.h"
#include "import/TextEncoding.h"

#include <QUuid>

#include <algorithm>
#include <vector>

// OFX 1.x files are usually written in Windows-1252 ("CHARSET:1252"): read as Latin 1,
// its euro sign and quotes would turn into control characters.
static std::optional<QString> decodeOFX(const QByteArray &data)
{
    for (TextEncoding encoding : {TextEncoding::utf8, TextEncoding::windowsCP1252}) {
        if (std::optional<QString> text = decodeText(data, encoding))
            return text;
    }
    return decodeText(data, TextEncoding::isoLatin1);
}

bool OFXParser::isOFXFile(const QByteArray &data)
{
    const std::optional<QString> text = decodeOFX(data);
    return text
        && (text->contains(u"<OFX>", Qt::CaseInsensitive) || text->contains(u"OFXHEADER:", Qt::CaseInsensitive));
}

QList<Transaction> OFXParser::parse(const QByteArray &data) const
{
    const std::optional<QString> text = decodeOFX(data);
    if (!text)
        throw OFXParserError::invalidEncoding();
    QList<Transaction> transactions = parseTransactions(*text);
    if (transactions.isEmpty())
        throw OFXParserError::noTransactionsFound();
    transactions = categorizer.categorize(transactions);
    return sortedNewestFirst(std::move(transactions));
}

// Each "<STMTTRN>" up to the nearest "</STMTTRN>" after it, in text order. Found by
// plain search: a lazy pattern would rescan the rest of the text from every unclosed
// opening tag.
QList<Transaction> OFXParser::parseTransactions(const QString &text) const
{
    static constexpr QStringView open = u"<STMTTRN>";
    static constexpr QStringView close = u"</STMTTRN>";
    // Grown as a vector: its growth moves the transactions instead of copying them.
    std::vector<Transaction> found;
    const QDateTime importedAt = Clock::now();
    qsizetype from = 0;
    while (true) {
        const qsizetype start = text.indexOf(open, from, Qt::CaseInsensitive);
        if (start < 0)
            break;
        const qsizetype contentStart = start + open.size();
        const qsizetype end = text.indexOf(close, contentStart, Qt::CaseInsensitive);
        if (end < 0)
            break;
        if (std::optional<Transaction> transaction =
                parseTransaction(QStringView(text).sliced(contentStart, end - contentStart), importedAt)) {
            found.push_back(std::move(*transaction));
        }
        from = end + close.size();
    }
    QList<Transaction> transactions;
    transactions.reserve(qsizetype(found.size()));
    for (Transaction &transaction : found)
        transactions.append(std::move(transaction));
    return transactions;
}

std::optional<Transaction> OFXParser::parseTransaction(QStringView block, const QDateTime &importedAt)
{
    const std::optional<QString> posted = tagValue(u"DTPOSTED", block);
    const std::optional<QDateTime> date = posted ? parseDate(*posted) : std::nullopt;
    if (!date)
        return std::nullopt;
    const std::optional<QString> amountText = tagValue(u"TRNAMT", block);
    const std::optional<Decimal> amount = amountText ? parseAmount(*amountText) : std::nullopt;
    if (!amount)
        return std::nullopt;

    const std::optional<QString> name = tagValue(u"NAME", block);
    const std::optional<QString> memo = tagValue(u"MEMO", block);
    const std::optional<QString> payee = tagValue(u"PAYEE", block);
    const std::optional<QString> checkNumber = tagValue(u"CHECKNUM", block);
    const std::optional<QString> type = tagValue(u"TRNTYPE", block);

    QString description;
    if (name)
        description = *name;
    else if (payee)
        description = *payee;
    else if (memo)
        description = *memo;
    else if (type)
        description = typeLabel(*type);
    else
        description = QStringLiteral("Transaction");

    QStringList parts;
    if (memo && *memo != description)
        parts.append(*memo);
    if (checkNumber)
        parts.append(QStringLiteral("Check #") + *checkNumber);
    std::optional<QString> communication;
    if (!parts.isEmpty())
        communication = parts.join(QStringLiteral(" - "));
    std::optional<QString> counterparty;
    if (name)
        counterparty = cleanText(*name);

    return Transaction(QUuid::createUuid(), *date, cleanText(description), *amount, QStringLiteral("EUR"),
                       counterparty, communication, std::nullopt, std::nullopt, std::nullopt, false,
                       BankSource::unknown, importedAt);
}

// "&amp;", "&lt;", "&#233;" ... stand for one character in SGML and XML values alike.
// A reference that names nothing is kept as written.
static QString decodedCharacterReferences(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    static const std::pair<QStringView, char16_t> named[] = {
        {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''},
    };
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype semicolon = text[i] == u'&' ? text.indexOf(u';', i + 1) : -1;
        if (semicolon < 0 || semicolon - i > 10) {
            result += text[i++];
            continue;
        }
        const QStringView name = text.sliced(i + 1, semicolon - i - 1);
        std::optional<char32_t> character;
        for (const auto &[entity, value] : named) {
            if (name == entity)
                character = value;
        }
        if (!character && name.size() > 1 && name[0] == u'#') {
            const bool hex = name[1] == u'x' || name[1] == u'X';
            bool ok = false;
            const uint value = name.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            const bool digitsOnly = std::all_of(name.begin() + (hex ? 2 : 1), name.end(), [hex](QChar c) {
                return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
            });
            if (ok && digitsOnly && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                character = char32_t(value);
        }
        if (!character) {
            result += text[i++];
            continue;
        }
        result += QString::fromUcs4(&*character, 1);
        i = semicolon + 1;
    }
    return result;
}

// "<NAME>value" up to the next "<" or line feed, else "<NAME>value</NAME>"; the first
// occurrence with such a value wins. A value written as a CDATA section is its content.
// Trimmed; empty counts as absent.
std::optional<QString> OFXParser::tagValue(QStringView name, QStringView block)
{
    static constexpr QStringView cdataOpen = u"<![CDATA[";
    static constexpr QStringView cdataClose = u"]]>";
    const QString openTag = u'<' + name.toString() + u'>';
    const QString closeTag = QStringLiteral("</") + name.toString() + u'>';

    std::optional<QStringView> raw;
    bool literal = false;
    for (qsizetype at = block.indexOf(openTag, 0, Qt::CaseInsensitive); at >= 0;
         at = block.indexOf(openTag, at + 1, Qt::CaseInsensitive)) {
        const qsizetype start = at + openTag.size();
        if (block.sliced(start).startsWith(cdataOpen)) {
            const qsizetype contentStart = start + cdataOpen.size();
            const qsizetype contentEnd = block.indexOf(cdataClose, contentStart);
            if (contentEnd > contentStart) {
                raw = block.sliced(contentStart, contentEnd - contentStart);
                literal = true;
                break;
            }
            continue;
        }
        qsizetype end = start;
        while (end < block.size() && block[end] != u'<' && block[end] != u'\n')
            ++end;
        if (end > start) {
            raw = block.sliced(start, end - start);
            break;
        }
    }
    if (!raw) {
        for (qsizetype at = block.indexOf(openTag, 0, Qt::CaseInsensitive); at >= 0;
             at = block.indexOf(openTag, at + 1, Qt::CaseInsensitive)) {
            const qsizetype start = at + openTag.size();
            const qsizetype end = block.indexOf(u'<', start);
            if (end < 0)
                break;
            if (block.sliced(end).startsWith(closeTag, Qt::CaseInsensitive)) {
                raw = block.sliced(start, end - start);
                break;
            }
        }
    }
    if (!raw)
        return std::nullopt;
    const QString text = literal ? raw->toString() : decodedCharacterReferences(*raw);
    QString value = trimmedWhitespaceAndNewlines(text);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

static bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

static int digitsValue(QStringView text)
{
    int value = 0;
    for (QChar c : text)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

// yyyyMMdd, then HHmmss and ".SSS" when the pattern has them; exact digit counts.
static std::optional<QDateTime> fixedPatternDate(QStringView text, qsizetype patternLength)
{
    if (text.size() != patternLength || !allDigits(text.first(8)))
        return std::nullopt;
    const QDate date(digitsValue(text.sliced(0, 4)), digitsValue(text.sliced(4, 2)), digitsValue(text.sliced(6, 2)));
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (patternLength >= 14) {
        if (!allDigits(text.sliced(8, 6)))
            return std::nullopt;
        time = QTime(digitsValue(text.sliced(8, 2)), digitsValue(text.sliced(10, 2)), digitsValue(text.sliced(12, 2)));
        if (!time.isValid())
            return std::nullopt;
        if (patternLength == 18) {
            if (text[14] != u'.' || !allDigits(text.sliced(15, 3)))
                return std::nullopt;
            time = time.addMSecs(digitsValue(text.sliced(15, 3)));
        }
    }
    return QDateTime(date, time, Qt::UTC);
}

// The bracketed zone suffix is dropped, not applied: every date is read in UTC.
std::optional<QDateTime> OFXParser::parseDate(QStringView value)
{
    QString text;
    // Remove "[...]" greedily within each line, as "\[.*\]" does.
    qsizetype lineStart = 0;
    while (lineStart <= value.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < value.size() && !isReaderNewline(value[lineEnd]))
            ++lineEnd;
        const QStringView line = value.sliced(lineStart, lineEnd - lineStart);
        const qsizetype open = line.indexOf(u'[');
        const qsizetype close = line.lastIndexOf(u']');
        if (open >= 0 && close > open)
            text += line.first(open).toString() + line.sliced(close + 1).toString();
        else
            text += line;
        if (lineEnd < value.size())
            text += value[lineEnd];
        lineStart = lineEnd + 1;
    }
    text = trimmedWhitespace(text);
    for (qsizetype length : {14, 18, 8}) {
        if (std::optional<QDateTime> date = fixedPatternDate(QStringView(text).first(std::min(length, text.size())), length))
            return date;
    }
    return std::nullopt;
}

std::optional<Decimal> OFXParser::parseAmount(QStringView value)
{
    QString text = trimmedWhitespace(value);
    text.remove(QChar(0x20AC));
    text.remove(u'$');
    text.remove(QChar(0x00A3));
    text = trimmedWhitespace(text);

    return parseStatementAmount(text);
}

QString OFXParser::typeLabel(const QString &type)
{
    static const std::pair<QStringView, QStringView> labels[] = {
        {u"CREDIT", u"Credit"},
        {u"DEBIT", u"Debit"},
        {u"INT", u"Interest"},
        {u"DIV", u"Dividend"},
        {u"FEE", u"Fee"},
        {u"SRVCHG", u"Service Charge"},
        {u"DEP", u"Deposit"},
        {u"ATM", u"ATM"},
        {u"POS", u"Point of Sale"},
        {u"XFER", u"Transfer"},
        {u"CHECK", u"Check"},
        {u"PAYMENT", u"Payment"},
        {u"CASH", u"Cash"},
        {u"DIRECTDEP", u"Direct Deposit"},
        {u"DIRECTDEBIT", u"Direct Debit"},
        {u"REPEATPMT", u"Recurring Payment"},
        {u"OTHER", u"Other"},
    };
    const QString upper = type.toUpper();
    for (const auto &[code, label] : labels) {
        if (upper == code)
            return label.toString();
    }
    return type;
}

QString OFXParser::cleanText(QStringView text)
{
    const QString trimmed = trimmedWhitespaceAndNewlines(text);
    QString result;
    result.reserve(trimmed.size());
    qsizetype i = 0;
    while (i < trimmed.size()) {
        while (i < trimmed.size() && isReaderWhitespace(trimmed[i]))
            ++i;
        const qsizetype start = i;
        while (i < trimmed.size() && !isReaderWhitespace(trimmed[i]))
            ++i;
        if (i > start) {
            if (!result.isEmpty())
                result += u' ';
            result += QStringView(trimmed).sliced(start, i - start);
        }
    }
    return result;
}
