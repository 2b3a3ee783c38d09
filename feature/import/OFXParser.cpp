#include "import/OFXParser.h"

#include "core/Clock.h"
#include "core/UnicodeText.h"
#include "core/UuidGenerator.h"
#include "import/OFXElements.h"
#include "import/ReaderText.h"
#include "import/SharedTexts.h"
#include "import/StatementAmount.h"
#include "import/StatementRowChecks.h"
#include "import/TextEncoding.h"
#include "localization/L10n.h"

#include <algorithm>
#include <array>
#include <vector>

// OFX 1.x files are usually written in Windows-1252 ("CHARSET:1252"): read as Latin 1,
// its euro sign and quotes would turn into control characters.
static TextEncoding encodingOf(const QByteArray &data)
{
    for (TextEncoding encoding : {TextEncoding::utf8, TextEncoding::windowsCP1252}) {
        if (isValidText(data, encoding))
            return encoding;
    }
    return TextEncoding::isoLatin1;
}

static char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// `needle` (upper-case ASCII) at `at`, in any letter case.
static bool matchesAt(QByteArrayView bytes, qsizetype at, QByteArrayView needle)
{
    if (at + needle.size() > bytes.size())
        return false;
    for (qsizetype k = 0; k < needle.size(); ++k) {
        if (asciiUpper(bytes[at + k]) != needle[k])
            return false;
    }
    return true;
}

// Whether `needle` (upper-case ASCII, ending in a byte that is no letter) occurs in any
// letter case. The tags looked for are ASCII, which reads the same in every encoding
// tried, so the bytes are searched without decoding them: each occurrence of the last
// byte, found by the library's fast byte search, is checked for the bytes before it.
static bool containsNoCase(QByteArrayView bytes, QByteArrayView needle)
{
    const char last = needle.back();
    const qsizetype before = needle.size() - 1;
    for (qsizetype at = bytes.indexOf(last, before); at >= 0; at = bytes.indexOf(last, at + 1)) {
        if (matchesAt(bytes, at - before, needle))
            return true;
    }
    return false;
}

bool OFXParser::isOFXFile(const QByteArray &data)
{
    return containsNoCase(data, "<OFX>") || containsNoCase(data, "OFXHEADER:");
}

QList<Transaction> OFXParser::parse(const QByteArray &data) const
{
    return read(data).transactions;
}

// The value of a statement-level element ("<CURDEF>USD") at `at`, the tag `tag` long:
// up to the next "<" or line break, trimmed.
static QByteArrayView tagValueAt(QByteArrayView bytes, qsizetype at, qsizetype tagLength)
{
    qsizetype start = at + tagLength;
    qsizetype end = start;
    while (end < bytes.size() && bytes[end] != '<' && bytes[end] != '\n' && bytes[end] != '\r')
        ++end;
    while (start < end && (bytes[start] == ' ' || bytes[start] == '\t'))
        ++start;
    while (end > start && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t'))
        --end;
    return bytes.sliced(start, end - start);
}

std::optional<QString> OFXParser::currencyCode(QStringView text)
{
    if (text.size() != 3)
        return std::nullopt;
    QString code;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            code += QChar(u - u'a' + u'A');
        else if (u >= u'A' && u <= u'Z')
            code += c;
        else
            return std::nullopt;
    }
    return code;
}

// Each "<STMTTRN>" up to the nearest "</STMTTRN>" after it, in text order, found by
// walking the tags of the bytes once; only the blocks are decoded. A block or a
// transaction list left open means the file was cut short. The walk also follows the
// statement a block sits in (bank, credit card or investment) and that statement's
// CURDEF.
ImportResult OFXParser::read(const QByteArray &data) const
{
    static constexpr QByteArrayView open = "<STMTTRN>";
    static constexpr QByteArrayView close = "</STMTTRN>";
    static constexpr QByteArrayView listOpen = "<BANKTRANLIST>";
    static constexpr QByteArrayView listClose = "</BANKTRANLIST>";
    static constexpr QByteArrayView bankOpen = "<STMTRS>";
    static constexpr QByteArrayView cardOpen = "<CCSTMTRS>";
    static constexpr QByteArrayView investmentOpen = "<INVSTMTRS>";
    static constexpr QByteArrayView statementCloses[] = {"</STMTRS>", "</CCSTMTRS>", "</INVSTMTRS>"};
    // Aggregates found only in investment statements.
    static constexpr QByteArrayView investmentParts[] = {"<INVBANKTRAN>", "<INVTRANLIST>"};
    static constexpr QByteArrayView defaultCurrency = "<CURDEF>";
    static constexpr QByteArrayView accountId = "<ACCTID>";
    const TextEncoding encoding = encodingOf(data);
    const QByteArrayView bytes(data);
    const QDateTime importedAt = Clock::now();
    ImportResult result;
    result.sourceType = ImportSourceType::ofx;
    // Grown as a vector: its growth moves the transactions instead of copying them.
    std::vector<Transaction> found;
    qsizetype openLists = 0;
    qsizetype blockStart = -1;
    qint64 blockLine = 0;
    qint64 line = 1;
    qsizetype counted = 0;  // bytes whose line feeds are in `line`
    QString block;
    UuidGenerator uuids;
    SharedTexts names;  // a statement names the same counterparties again and again
    StatementRowChecks checks(importedAt);
    enum class Statement { none, bank, investment };
    Statement statement = Statement::none;
    bool bankOrCardStatement = false;
    bool investmentStatement = false;
    // The statement's CURDEF; one text for all its rows.
    QString statementCurrency = QStringLiteral("EUR");
    const QString euro = statementCurrency;
    const auto lineAt = [&](qsizetype at) {
        line += std::count(bytes.begin() + counted, bytes.begin() + at, '\n');
        counted = at;
        return line;
    };
    OFXElements::MarkupSections<QByteArrayView, QByteArrayView> sections(bytes);
    for (qsizetype at = bytes.indexOf('<'); at >= 0; at = bytes.indexOf('<', at + 1)) {
        // Most tags are none of those looked for: their second byte tells.
        const char second = at + 1 < bytes.size() ? asciiUpper(bytes[at + 1]) : '\0';
        if (second == '!' || second == '?') {
            const std::optional<qsizetype> end = sections.endOf(at);
            if (!end)
                continue;
            // What reads as a transaction there is said to be left out, at its own line.
            for (qsizetype inside = at + 1; inside + open.size() <= *end; ++inside) {
                inside = bytes.indexOf('<', inside);
                if (inside < 0 || inside + open.size() > *end)
                    break;
                if (matchesAt(bytes, inside, open)) {
                    const qint64 hidden = lineAt(inside);
                    result.warnings.append(ImportWarning{
                        hidden, L10n::format(u"import_warning_line_skipped",
                                             {hidden, L10n::string(u"import_warning_detail_markup")})});
                }
            }
            at = *end - 1;
            continue;
        }
        if (second != 'S' && second != '/' && second != 'B' && second != 'C' && second != 'I' && second != 'A')
            continue;
        if (blockStart < 0 && matchesAt(bytes, at, open)) {
            blockStart = at + open.size();
            blockLine = lineAt(at);
        } else if (blockStart >= 0 && matchesAt(bytes, at, close)) {
            const qsizetype blockEnd = at;
            const qsizetype start = std::exchange(blockStart, -1);
            at += close.size() - 1;
            if (statement == Statement::investment) {
                result.warnings.append(ImportWarning{
                    blockLine, L10n::format(u"import_warning_line_skipped",
                                            {blockLine, L10n::string(u"import_warning_detail_investment")})});
                continue;
            }
            block.resize(0);
            appendDecodedText(block, bytes.sliced(start, blockEnd - start), encoding);
            QString skipped;
            std::optional<QString> pastMonthEnd;
            const qsizetype warningsBefore = result.warnings.size();
            if (std::optional<Transaction> transaction =
                    parseTransaction(block, importedAt, uuids, names, statementCurrency, checks, blockLine,
                                     result.warnings, skipped, pastMonthEnd)) {
                if (pastMonthEnd) {
                    result.warnings.insert(warningsBefore,
                                           ImportWarning{blockLine, L10n::format(u"import_warning_day_past_month_end",
                                                                                 {blockLine, *pastMonthEnd})});
                }
                found.push_back(std::move(*transaction));
            } else {
                result.warnings.append(
                    ImportWarning{blockLine, L10n::format(u"import_warning_line_skipped", {blockLine, skipped})});
            }
        } else if (blockStart >= 0) {
            continue;
        } else if (matchesAt(bytes, at, listOpen)) {
            ++openLists;
        } else if (matchesAt(bytes, at, listClose)) {
            openLists = std::max<qsizetype>(0, openLists - 1);
        } else if (matchesAt(bytes, at, bankOpen) || matchesAt(bytes, at, cardOpen)) {
            statement = Statement::bank;
            bankOrCardStatement = true;
            statementCurrency = euro;
        } else if (matchesAt(bytes, at, investmentOpen)) {
            statement = Statement::investment;
            investmentStatement = true;
        } else if (statement == Statement::bank && !result.sourceAccountNumber && matchesAt(bytes, at, accountId)) {
            // The first bank or card statement's own account (its BANKACCTFROM or CCACCTFROM).
            // OFX allows 22 characters, an IBAN 34: what goes beyond is no account number.
            constexpr qsizetype longestAccountId = 34;
            const QByteArrayView value = tagValueAt(bytes, at, accountId.size());
            if (value.size() <= longestAccountId && !value.isEmpty()) {
                // In the file's own encoding, as every other text of it.
                if (std::optional<QString> text = decodeText(value.toByteArray(), encoding))
                    result.sourceAccountNumber = withoutControlCharacters(*std::move(text));
            }
        } else if (matchesAt(bytes, at, defaultCurrency)) {
            const QByteArrayView value = tagValueAt(bytes, at, defaultCurrency.size());
            if (std::optional<QString> code = currencyCode(QString::fromLatin1(value)); code && statement == Statement::bank)
                statementCurrency = *code == euro ? euro : *code;
        } else if (std::any_of(std::begin(statementCloses), std::end(statementCloses),
                               [&](QByteArrayView tag) { return matchesAt(bytes, at, tag); })) {
            statement = Statement::none;
            statementCurrency = euro;
        } else if (std::any_of(std::begin(investmentParts), std::end(investmentParts),
                               [&](QByteArrayView tag) { return matchesAt(bytes, at, tag); })) {
            investmentStatement = true;
        }
    }
    // Holdings, trades and their cash are no bank statement: nothing of such a file is
    // imported, rather than its cash lines as if they were a bank account's.
    if (investmentStatement && !bankOrCardStatement)
        throw OFXParserError::investmentStatement();
    if (blockStart >= 0 || openLists > 0)
        throw OFXParserError::cutShort();
    if (found.empty())
        throw OFXParserError::noTransactionsFound(result.warnings);
    QList<Transaction> transactions;
    transactions.reserve(qsizetype(found.size()));
    for (Transaction &transaction : found)
        transactions.append(std::move(transaction));
    found = {};
    result.transactions = sortedNewestFirst(std::move(transactions));
    return result;
}

// The transaction's own currency: the CURSYM of a CURRENCY aggregate, in which OFX writes
// the amounts of a transaction in another currency than the statement's. ORIGCURRENCY
// only tells where an amount already in the statement's currency came from.
static std::optional<QString> ownCurrency(QStringView block, const OFXElements::ElementValue &symbol)
{
    if (!symbol.present)
        return std::nullopt;
    const QStringView before = block.first(symbol.position);
    const qsizetype aggregate = before.lastIndexOf(u"CURRENCY>", -1, Qt::CaseInsensitive);
    if (aggregate < 1 || before[aggregate - 1] != u'<')
        return std::nullopt;
    return OFXParser::currencyCode(symbol.view());
}

// A text of the block as stored: control characters out, blanks joined. None when
// nothing visible is left, so that the next element describes the row.
static std::optional<QString> visibleText(const QString &text)
{
    QString cleaned = storableText(text);
    if (!StatementRowChecks::hasVisibleText(cleaned))
        return std::nullopt;
    return cleaned;
}

std::optional<Transaction> OFXParser::parseTransaction(QStringView block, const QDateTime &importedAt,
                                                       UuidGenerator &uuids, SharedTexts &names,
                                                       const QString &statementCurrency, StatementRowChecks &checks,
                                                       qint64 line, QList<ImportWarning> &warnings, QString &skipped,
                                                       std::optional<QString> &pastMonthEnd)
{
    using enum OFXElements::Element;
    pastMonthEnd.reset();
    const std::array<OFXElements::ElementValue, elementCount> values = OFXElements::elementValues(block);
    bool pastEnd = false;
    const std::optional<QDateTime> date = values[posted].present ? parseDate(values[posted].view(), pastEnd) : std::nullopt;
    if (pastEnd)
        pastMonthEnd = elidedForMessage(values[posted].view());
    if (!date) {
        skipped = L10n::string(u"import_warning_detail_no_date");
        return std::nullopt;
    }
    const std::optional<Decimal> value = values[amount].present ? parseAmount(values[amount].view()) : std::nullopt;
    if (!value) {
        skipped = L10n::format(u"import_warning_detail_unreadable_amount", {elidedForMessage(values[amount].view())});
        return std::nullopt;
    }
    if (!TransactionEntryLimits::acceptsAmount(*value)) {
        skipped = StatementRowChecks::amountTooLargeDetail();
        return std::nullopt;
    }

    // Most often the name is clean already, and one text serves as read, cleaned and
    // shared between the rows that name it.
    std::optional<QString> nameValue;
    OptionalText counterparty;
    if (values[name].present) {
        const QString raw = names.shared(values[name].text());
        if (std::optional<QString> cleaned = visibleText(raw)) {
            counterparty = *cleaned == raw ? raw : *cleaned;
            nameValue = raw;
        }
    }
    const OFXElements::ElementValue &memoValue = values[memo];
    const std::optional<QString> memoText = memoValue.present ? visibleText(memoValue.text()) : std::nullopt;
    std::optional<QString> payeeText = values[payee].present ? visibleText(values[payee].text()) : std::nullopt;
    // The description as written and as stored.
    QString written;
    QString description;
    if (nameValue) {
        written = *nameValue;
        description = *counterparty;
    } else if (payeeText) {
        written = values[payee].text();
        description = std::move(*payeeText);
    } else if (memoText) {
        written = memoValue.text();
        description = *memoText;
    } else if (values[type].present) {
        written = typeLabel(values[type].text());
        description = cleanText(written);
    }

    // A memo already used as the description is not repeated.
    QString communicationText;
    if (memoText && memoValue.view() != written)
        communicationText = memoValue.text();
    if (values[checkNumber].present) {
        if (!communicationText.isEmpty())
            communicationText += QStringLiteral(" - ");
        communicationText += QStringLiteral("Check #");
        communicationText += values[checkNumber].view();
    }
    OptionalText communication;
    if (!communicationText.isEmpty())
        communication = withoutControlCharacters(std::move(communicationText));
    checks.checkTexts(description, counterparty, communication, *value, *date, line, warnings);
    checks.checkDate(*date, line, warnings);

    QString currency = statementCurrency;
    if (std::optional<QString> own = ownCurrency(block, values[currencySymbol]); own && *own != currency)
        currency = std::move(*own);
    return Transaction(uuids.next(), *date, std::move(description), *value, std::move(currency),
                       std::move(counterparty), std::move(communication), std::nullopt, std::nullopt, std::nullopt,
                       false, BankSource::unknown, importedAt);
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

// yyyyMMdd, then HHmmss and ".SSS" when the pattern has them; exact digit counts. A day
// alone (or at 00:00:00) is that calendar day, local midnight like every statement's
// days; a time of day is read in UTC.
static std::optional<QDateTime> fixedPatternDate(QStringView text, qsizetype patternLength, bool &pastMonthEnd)
{
    if (text.size() != patternLength || !allDigits(text.first(8)))
        return std::nullopt;
    // A day past the end of its month (30 February) reads as the month's last day.
    const int year = digitsValue(text.sliced(0, 4));
    const int month = digitsValue(text.sliced(4, 2));
    const int day = digitsValue(text.sliced(6, 2));
    const QDate first(year, month, 1);
    if (!first.isValid() || day < 1 || day > 31)
        return std::nullopt;
    const QDate date(year, month, std::min(day, first.daysInMonth()));
    pastMonthEnd = day > first.daysInMonth();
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
    if (time == QTime(0, 0))
        return localMidnight(date.year(), date.month(), date.day());
    return QDateTime(date, time, Qt::UTC);
}

static std::optional<QDateTime> patternDate(QStringView text, bool &pastMonthEnd)
{
    for (qsizetype length : {14, 18, 8}) {
        if (std::optional<QDateTime> date = fixedPatternDate(text.first(std::min(length, text.size())), length, pastMonthEnd))
            return date;
    }
    return std::nullopt;
}

std::optional<QDateTime> OFXParser::parseDate(QStringView value)
{
    bool pastMonthEnd = false;
    return parseDate(value, pastMonthEnd);
}

// The bracketed zone suffix is dropped, not applied: every date is read in UTC.
std::optional<QDateTime> OFXParser::parseDate(QStringView value, bool &pastMonthEnd)
{
    pastMonthEnd = false;
    // A value of one line (the usual) is read without copying it.
    if (std::none_of(value.begin(), value.end(), isReaderNewline)) {
        const qsizetype open = value.indexOf(u'[');
        const qsizetype close = value.lastIndexOf(u']');
        if (open < 0 || close < open)
            return patternDate(trimmedViewWhitespace(value), pastMonthEnd);
        // A zone suffix with nothing but blanks after it (the usual) is cut off the view.
        const QStringView after = value.sliced(close + 1);
        if (std::all_of(after.begin(), after.end(), isReaderWhitespace))
            return patternDate(trimmedViewWhitespace(value.first(open)), pastMonthEnd);
    }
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
    return patternDate(trimmedViewWhitespace(text), pastMonthEnd);
}

std::optional<Decimal> OFXParser::parseAmount(QStringView value)
{
    const QStringView trimmed = trimmedViewWhitespace(value);
    if (std::none_of(trimmed.begin(), trimmed.end(),
                     [](QChar c) { return c == QChar(0x20AC) || c == u'$' || c == QChar(0x00A3); }))
        return parseStatementAmount(trimmed);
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

// Already clean: no control character, nothing to trim, single spaces between words.
static bool isCleanText(QStringView text)
{
    if (text.isEmpty())
        return true;
    if (isReaderWhitespaceOrNewline(text.front()) || isReaderWhitespaceOrNewline(text.back()))
        return false;
    bool previousSpace = false;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            return false;
        if (isReaderWhitespace(c)) {
            if (c != u' ' || previousSpace)
                return false;
            previousSpace = true;
        } else {
            previousSpace = false;
        }
    }
    return true;
}

QString OFXParser::cleanText(const QString &text)
{
    return isCleanText(text) ? text : cleanText(QStringView(text));
}

QString OFXParser::cleanText(QStringView text)
{
    if (isCleanText(text))
        return text.toString();
    const QString trimmed = trimmedWhitespaceAndNewlines(withoutControlCharacters(text.toString()));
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
