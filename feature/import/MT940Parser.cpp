#include "import/MT940Parser.h"

#include "core/Clock.h"
#include "core/UuidGenerator.h"
#include "import/ReaderText.h"
#include "import/StatementRowChecks.h"
#include "import/SharedTexts.h"
#include "import/StatementBank.h"
#include "import/StatementDays.h"
#include "import/StatementLines.h"
#include "import/TextEncoding.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

// One ":61:" statement line with its ":86:" information, as read; the communication is
// a view of the information text.
struct MT940Entry
{
    QDateTime valueDate;
    Decimal amount;
    QString description;
    std::optional<QString> counterparty;
    std::optional<QString> counterpartyAccount;
    std::optional<QStringView> communication;
};

struct TagLine
{
    QStringView tag;
    QStringView content;
};

struct Information
{
    std::optional<QString> counterparty;
    std::optional<QString> counterpartyAccount;
    std::optional<QStringView> communication;
    std::optional<QString> description;
};

} // namespace

static std::optional<TextEncoding> encodingOf(const QByteArray &data)
{
    for (TextEncoding encoding : {TextEncoding::utf8, TextEncoding::windowsCP1252, TextEncoding::isoLatin1}) {
        if (isValidText(data, encoding) && !decodesToEmptyText(data, encoding))
            return encoding;
    }
    return std::nullopt;
}

static bool isSeparatorLine(QStringView line)
{
    const QStringView trimmed = trimmedViewWhitespaceAndNewlines(line);
    return !trimmed.isEmpty() && std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c == u'-'; });
}

// ":20:", ":25:", ":60F:" ...: two to four characters between the first two colons.
static std::optional<TagLine> tagLine(QStringView line)
{
    const QStringView trimmed = trimmedViewWhitespaceAndNewlines(line);
    if (!trimmed.startsWith(u':'))
        return std::nullopt;
    const qsizetype second = trimmed.indexOf(u':', 1);
    if (second < 0)
        return std::nullopt;
    const qsizetype between = second - 1;
    if (between < 2 || between > 4)
        return std::nullopt;
    return TagLine{trimmed.first(second + 1), trimmed.sliced(second + 1)};
}

static bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

static bool isAsciiUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

static int twoDigits(QStringView text)
{
    if (!isAsciiDigit(text[0]) || !isAsciiDigit(text[1]))
        return -1;
    return (text[0].unicode() - u'0') * 10 + (text[1].unicode() - u'0');
}

// YYMMDD; none for a month outside 1-12 or a day outside 1-31.
static std::optional<QDateTime> valueDate(QStringView text, StatementDays &days)
{
    if (text.size() != 6)
        return std::nullopt;
    const int yy = twoDigits(text.sliced(0, 2));
    const int month = twoDigits(text.sliced(2, 2));
    const int day = twoDigits(text.sliced(4, 2));
    if (yy < 0 || month < 0 || day < 0)
        return std::nullopt;
    return days.midnight(yy > 79 ? 1900 + yy : 2000 + yy, month, day);
}

static bool valueDatePastMonthEnd(QStringView text)
{
    const int yy = twoDigits(text.sliced(0, 2));
    return StatementDays::pastMonthEnd(yy > 79 ? 1900 + yy : 2000 + yy, twoDigits(text.sliced(2, 2)),
                                       twoDigits(text.sliced(4, 2)));
}

static std::optional<QStringView> structuredCommunication(QStringView text)
{
    // +++ddd/dddd/ddddd+++
    static constexpr char pattern[] = "+++ddd/dddd/ddddd+++";
    constexpr qsizetype length = sizeof(pattern) - 1;
    for (qsizetype start = text.indexOf(u"+++"); start >= 0 && start + length <= text.size();
         start = text.indexOf(u"+++", start + 1)) {
        bool match = true;
        for (qsizetype k = 3; k < length && match; ++k) {
            const QChar c = text[start + k];
            match = pattern[k] == 'd' ? isAsciiDigit(c) : c == QLatin1Char(pattern[k]);
        }
        if (match)
            return text.sliced(start, length);
    }
    return std::nullopt;
}

static bool isSubfieldCode(QStringView text, qsizetype at)
{
    // "/CNTP/", "/NAME/", "/REMI/", "/EREF/", "/MARF/", "/CSID/", "/IREF/", "/ADDR/"
    static constexpr QStringView codes[] = {u"CNTP", u"NAME", u"REMI", u"EREF", u"MARF", u"CSID", u"IREF", u"ADDR"};
    if (at + 6 > text.size() || text[at + 5] != u'/')
        return false;
    const QStringView candidate = text.sliced(at + 1, 4);
    return std::any_of(std::begin(codes), std::end(codes), [&](QStringView code) { return candidate == code; });
}

// The sub-field codes replaced by a space, then the whitespace normalised, in one pass
// into a buffer (it is never longer than the text), then copied at its size: the row
// keeps it, and a block shrunk in place would leave a gap beside it for every row.
static QString cleanedInformation(QStringView text)
{
    QVarLengthArray<QChar, 512> buffer(text.size());
    QChar *const begin = buffer.data();
    QChar *out = begin;
    bool pendingSpace = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c == u'/' && isSubfieldCode(text, i)) {
            pendingSpace = true;
            i += 6;
            continue;
        }
        if (isReaderWhitespaceOrNewline(c)) {
            pendingSpace = true;
        } else {
            if (pendingSpace && out != begin)
                *out++ = u' ';
            pendingSpace = false;
            *out++ = c;
        }
        ++i;
    }
    return QString(begin, out - begin);
}

static Information readInformation(QStringView raw)
{
    Information info;
    const QStringView text = trimmedViewWhitespaceAndNewlines(raw);
    if (text.isEmpty())
        return info;
    info.communication = structuredCommunication(text);

    if (const qsizetype at = text.indexOf(u"/CNTP/"); at >= 0) {
        // The pieces between the slashes after the code: account, BIC, name, ...
        const QStringView after = text.sliced(at + 6);
        const qsizetype firstSlash = after.indexOf(u'/');
        const qsizetype secondSlash = firstSlash < 0 ? -1 : after.indexOf(u'/', firstSlash + 1);
        if (secondSlash >= 0) {
            const qsizetype thirdSlash = after.indexOf(u'/', secondSlash + 1);
            const QStringView namePiece = thirdSlash < 0 ? after.sliced(secondSlash + 1)
                                                         : after.sliced(secondSlash + 1, thirdSlash - secondSlash - 1);
            const QStringView name = trimmedViewWhitespaceAndNewlines(namePiece);
            if (!name.isEmpty()) {
                info.counterparty = name.toString();
                const QStringView account = trimmedViewWhitespaceAndNewlines(after.first(firstSlash));
                if (!account.isEmpty())
                    info.counterpartyAccount = account.toString();
                info.description = cleanedInformation(text);
                return info;
            }
        }
    }
    if (const qsizetype at = text.indexOf(u"/NAME/"); at >= 0) {
        const QStringView after = text.sliced(at + 6);
        const qsizetype slash = after.indexOf(u'/');
        const QStringView name = trimmedViewWhitespaceAndNewlines(slash < 0 ? after : after.first(slash));
        if (!name.isEmpty()) {
            info.counterparty = name.toString();
            info.description = cleanedInformation(text);
            return info;
        }
    }
    // By lines: the first is the counterparty, all of them the description.
    QString description;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QStringView line = trimmedViewWhitespaceAndNewlines(text.sliced(start, end - start));
        if (!line.isEmpty()) {
            if (!info.counterparty)
                info.counterparty = line.toString();
            if (!description.isEmpty())
                description += u' ';
            description += line;
        }
        start = end + 1;
    }
    if (info.counterparty)
        info.description = QString(description.constData(), description.size());  // at its size, kept
    return info;
}

// What became of one ":61:" line: an entry, or the reason it was left out.
struct EntryOutcome
{
    std::optional<MT940Entry> entry;
    QString skipped;  // localised detail when left out
    std::optional<QString> pastMonthEnd;  // the value date as written, when its day is past its month's end
};

static EntryOutcome parseEntry(QStringView rawContent, QStringView information, StatementDays &days,
                               const QString &fallbackDescription)
{
    EntryOutcome outcome;
    const QStringView content = trimmedViewWhitespaceAndNewlines(rawContent);
    const qsizetype length = content.size();
    if (length < 16) {
        outcome.skipped = L10n::format(u"error_mt940_detail_line_too_short", {elidedForMessage(content)});
        return outcome;
    }
    const std::optional<QDateTime> date = valueDate(content.first(6), days);
    if (!date) {
        outcome.skipped = L10n::string(u"import_warning_detail_no_date");
        return outcome;
    }
    if (valueDatePastMonthEnd(content.first(6)))
        outcome.pastMonthEnd = content.first(6).toString();

    // The entry date (MMDD) is skipped; some banks write four spaces in its place.
    qsizetype pos = 6;
    if (length > 10 && (content[10] == u'C' || content[10] == u'D' || content[10] == u'R')) {
        const QStringView entryDate = content.sliced(6, 4);
        if (std::all_of(entryDate.begin(), entryDate.end(), isAsciiDigit)
            || std::all_of(entryDate.begin(), entryDate.end(), [](QChar c) { return c == u' '; }))
            pos = 10;
    }
    bool reversal = false;
    if (content[pos] == u'R') {
        reversal = true;
        ++pos;
    }
    const QChar mark = content[pos];
    if (mark != u'D' && mark != u'C') {
        outcome.skipped = L10n::format(u"error_mt940_detail_invalid_direction_marker", {QString(mark)});
        return outcome;
    }
    const bool debit = mark == u'D';
    ++pos;
    // Optional funds code: the third letter of the currency code.
    if (pos < length && isAsciiUpper(content[pos]))
        ++pos;

    const qsizetype amountStart = pos;
    while (pos < length && (content[pos].isNumber() || content[pos] == u',' || content[pos] == u'.'))
        ++pos;
    const QStringView run = content.sliced(amountStart, pos - amountStart);
    if (run.isEmpty()) {
        outcome.skipped = L10n::format(u"import_warning_detail_unreadable_amount", {QString()});
        return outcome;
    }
    // Some banks (Knab) leave out the decimal comma of whole amounts; a line cut inside
    // its amount is caught by the statement's missing closing balance instead.
    const bool hasComma = run.contains(u',');
    const bool dropPoints = hasComma || run.count(u'.') > 1;
    QVarLengthArray<QChar, 32> number;
    for (QChar c : run) {
        if (c == u'.' && dropPoints)
            continue;
        number.append(c == u',' ? QChar(u'.') : c);
    }
    const std::optional<Decimal> amount = parsePlainDecimal(QStringView(number.data(), number.size()));
    if (!amount) {
        outcome.skipped = L10n::format(u"import_warning_detail_unreadable_amount", {elidedForMessage(run)});
        return outcome;
    }

    MT940Entry entry;
    entry.valueDate = *date;
    entry.amount = reversal != debit ? -*amount : *amount;
    Information info = readInformation(information);
    entry.counterparty = std::move(info.counterparty);
    entry.counterpartyAccount = std::move(info.counterpartyAccount);
    entry.communication = std::move(info.communication);
    if (info.description) {
        entry.description = std::move(*info.description);
    } else {
        entry.description = trimmedWhitespaceAndNewlines(information);
        if (entry.description.isEmpty())
            entry.description = fallbackDescription;
    }
    outcome.entry = std::move(entry);
    return outcome;
}

// Three upper-case letters after the mark and the date of a balance.
static std::optional<QString> balanceCurrency(QStringView content)
{
    const QStringView trimmed = trimmedViewWhitespaceAndNewlines(content);
    if (trimmed.size() < 10)
        return std::nullopt;
    const QStringView currency = trimmed.sliced(7, 3);
    if (!std::all_of(currency.cbegin(), currency.cend(), isAsciiUpper))
        return std::nullopt;
    return currency.toString();
}

// The signed amount of a balance ("C240101EUR1000,00"); none when unreadable.
static std::optional<Decimal> balanceAmount(QStringView content)
{
    const QStringView trimmed = trimmedViewWhitespaceAndNewlines(content);
    if (trimmed.size() < 8 || (trimmed[0] != u'C' && trimmed[0] != u'D'))
        return std::nullopt;
    // Some banks leave out the currency.
    qsizetype start = 7;
    if (trimmed.size() > 10 && std::all_of(trimmed.begin() + 7, trimmed.begin() + 10, isAsciiUpper))
        start = 10;
    QString number = trimmed.sliced(start).toString();
    if (!number.contains(u','))
        return std::nullopt;
    number.remove(u'.');
    number.replace(u',', u'.');
    const std::optional<Decimal> amount = parsePlainDecimal(number);
    if (!amount)
        return std::nullopt;
    return trimmed[0] == u'D' ? -*amount : *amount;
}

namespace {

// The reading of one file: blocks are the runs of lines between separator lines, read
// line by line as they come. Each statement line becomes its transaction when it ends,
// with the currency and bank of the block's tags so far; a row whose currency or bank a
// later tag of the block changes is made again when the block ends, and a block that
// cannot be read takes its rows back.
class MT940Reading
{
public:
    MT940Reading(ImportResult &result, qsizetype expectedEntries)
        : m_result(result), m_now(Clock::now()), m_checks(m_now)
    {
        m_transactions.reserve(expectedEntries);
        m_fallbackDescription = L10n::string(u"import_mt940_fallback_description");
    }

    void line(QStringView line, qint64 number);
    void finish();

private:
    enum class EntryPart { none, content, information };
    // Only these tags are read; for each the last occurrence of a block counts.
    enum Tag { reference, account, openingFinal, openingInterim, tagCount };

    void endEntry();
    Transaction transactionOf(MT940Entry &&entry);
    void endBlock();
    void tagStarted(QStringView tag, QStringView content, qint64 number);
    void warn(qint64 line, QString text) { m_blockWarnings.append(ImportWarning{line, std::move(text)}); }

    ImportResult &m_result;
    StatementDays m_days;
    UuidGenerator m_uuids;
    SharedTexts m_names;  // counterparty names and accounts come back row after row
    QString m_fallbackDescription;
    QDateTime m_now;
    StatementRowChecks m_checks;
    QList<Transaction> m_transactions;  // reserved once: growing would move every row
    // The currency and bank of the block's tags as they stand, for the next row.
    QString m_rowCurrency;
    BankSource m_rowBank = BankSource::unknown;
    bool m_tagsChanged = true;
    qsizetype m_statements = 0;
    bool m_anyBlock = false;

    // The block being read.
    bool m_inBlock = false;
    bool m_blockBlank = true;
    qint64 m_blockFirst = 0;
    qint64 m_blockLast = 0;
    std::optional<QString> m_tags[tagCount];
    int m_currentTag = -1;  // the wanted tag whose continuation lines follow, or -1
    bool m_inTag = false;
    qsizetype m_blockStart = 0;  // the block's first row in m_transactions
    QList<ImportWarning> m_blockWarnings;
    bool m_sawClosing = false;            // a closing balance in the block
    bool m_interimReport = false;         // an MT942's floor limit or time of its report
    bool m_warnedUnbalanced = false;      // once a file: statements without balances
    bool m_closedAfterLastEntry = true;   // no statement line after the last closing balance
    // The balance check of the statement being read inside the block.
    std::optional<Decimal> m_opening;
    Decimal m_sum;

    // The statement line being gathered.
    EntryPart m_part = EntryPart::none;
    QString m_content;
    QString m_information;
    qint64 m_entryLine = 0;

    // A block that cannot be read: it fails the file unless it is its last.
    std::optional<MT940ParserError> m_failed;
    qint64 m_failedFirst = 0;
    qint64 m_failedLast = 0;
    // The last complete block, when it had no closing balance after its last line.
    bool m_lastBlockOpen = false;
};

} // namespace

void MT940Reading::line(QStringView line, qint64 number)
{
    if (isSeparatorLine(line)) {
        endBlock();
        return;
    }
    if (!m_inBlock) {
        m_inBlock = true;
        m_blockFirst = number;
    }
    if (!trimmedViewWhitespaceAndNewlines(line).isEmpty()) {
        m_blockLast = number;
        if (m_blockBlank) {
            m_blockBlank = false;
            // A block after one that failed: the failure was not the file's end.
            if (m_failed)
                throw *m_failed;
            m_lastBlockOpen = false;
        }
    }

    // Statement lines: ":61:" with the lines up to the next one that begins with ":",
    // then ":86:" when that line is one.
    if (m_part != EntryPart::none) {
        if (!line.startsWith(u':')) {
            if (m_part == EntryPart::content) {
                m_content += line;
            } else {
                m_information += u'\n';
                m_information += line;
            }
        } else if (m_part == EntryPart::content && line.startsWith(u":86:")) {
            m_part = EntryPart::information;
            m_information.resize(0);
            m_information += line.sliced(4);
        } else {
            endEntry();
        }
    }
    if (m_part == EntryPart::none && line.startsWith(u":61:")) {
        m_part = EntryPart::content;
        m_content.resize(0);
        m_content += line.sliced(4);
        m_information.resize(0);
        m_entryLine = number;
        m_closedAfterLastEntry = false;
    }

    if (const std::optional<TagLine> tag = tagLine(line)) {
        m_inTag = true;
        tagStarted(tag->tag, tag->content, number);
    } else if (m_inTag && m_currentTag >= 0) {
        QString &content = *m_tags[m_currentTag];
        content += u'\n';
        content += line;
        m_tagsChanged = true;
    }
}

void MT940Reading::tagStarted(QStringView tag, QStringView content, qint64 number)
{
    static constexpr QStringView wanted[tagCount] = {u":20:", u":25:", u":60F:", u":60M:"};
    m_currentTag = -1;
    for (int k = 0; k < tagCount; ++k) {
        if (tag == wanted[k]) {
            m_currentTag = k;
            m_tags[k] = content.toString();
            m_tagsChanged = true;
        }
    }
    if (tag == u":34F:" || tag == u":13D:")
        m_interimReport = true;
    if (m_currentTag == openingFinal || m_currentTag == openingInterim) {
        m_opening = balanceAmount(content);
        m_sum = Decimal();
    } else if (tag == u":62F:" || tag == u":62M:") {
        m_sawClosing = true;
        m_closedAfterLastEntry = true;
        const std::optional<Decimal> closing = balanceAmount(content);
        if (m_opening && closing && *closing - *m_opening != m_sum) {
            warn(number, L10n::format(u"import_warning_balance_mismatch",
                                      {number, MoneyText::plainAmount(m_sum),
                                       MoneyText::plainAmount(*closing - *m_opening)}));
        }
        m_opening.reset();
        m_sum = Decimal();
    }
}

void MT940Reading::endEntry()
{
    if (m_part == EntryPart::none)
        return;
    const QStringView information = m_part == EntryPart::information ? QStringView(m_information) : QStringView();
    m_part = EntryPart::none;
    EntryOutcome outcome = parseEntry(m_content, information, m_days, m_fallbackDescription);
    if (!outcome.entry) {
        warn(m_entryLine, L10n::format(u"import_warning_line_skipped", {m_entryLine, outcome.skipped}));
    } else if (StatementRowChecks::keepsAmount(outcome.entry->amount, m_entryLine, m_blockWarnings)) {
        // A row left out for its amount counts in no balance, as an unreadable one.
        m_sum += outcome.entry->amount;
        m_transactions.append(transactionOf(std::move(*outcome.entry)));
        if (outcome.pastMonthEnd)
            warn(m_entryLine, L10n::format(u"import_warning_day_past_month_end", {m_entryLine, *outcome.pastMonthEnd}));
    }
}

// The currency of a statement's opening balance, EUR when it names none.
static QString statementCurrency(const std::optional<QString> &openingFinal, const std::optional<QString> &openingInterim)
{
    const std::optional<QString> &opening = openingFinal ? openingFinal : openingInterim;
    return (opening ? balanceCurrency(*opening) : std::nullopt).value_or(QStringLiteral("EUR"));
}

static QString statementAccount(const std::optional<QString> &account)
{
    return account ? trimmedWhitespaceAndNewlines(*account) : QString();
}

// A row of the block made again with the currency and bank of the block's last tags.
static Transaction withOrigin(const Transaction &row, const QString &currency, BankSource bank)
{
    Transaction remade(row.id(), row.date(), row.description(), row.amount(), currency, row.counterparty(),
                       row.communication(), std::nullopt, std::nullopt, std::nullopt, false, bank, row.importedAt());
    remade.setCounterpartyAccountNumber(row.counterpartyAccountNumber());
    return remade;
}

// Digits, "+" and "/": nothing to clean. The description most often ends with it, and
// then the two share one text.
static OptionalText communicationText(const QString &description, QStringView communication)
{
    if (description.endsWith(communication))
        return sharedEnding(description, communication.size());
    return communication.toString();
}

Transaction MT940Reading::transactionOf(MT940Entry &&entry)
{
    if (m_tagsChanged) {
        m_tagsChanged = false;
        // One text for all the rows of a currency.
        if (QString currency = statementCurrency(m_tags[openingFinal], m_tags[openingInterim]); currency != m_rowCurrency)
            m_rowCurrency = std::move(currency);
        m_rowBank = statementBank(statementAccount(m_tags[account]));
    }
    std::optional<QString> counterparty;
    if (entry.counterparty)
        counterparty = m_names.shared(storableText(*entry.counterparty));
    std::optional<QString> counterpartyAccount;
    if (entry.counterpartyAccount)
        counterpartyAccount = m_names.shared(withoutControlCharacters(std::move(*entry.counterpartyAccount)));
    QString description = storableText(entry.description);
    OptionalText communication;
    if (entry.communication)
        communication = communicationText(description, *entry.communication);
    OptionalText storedCounterparty = std::move(counterparty);
    m_checks.checkTexts(description, storedCounterparty, communication, entry.amount, entry.valueDate, m_entryLine,
                        m_blockWarnings);
    m_checks.checkDate(entry.valueDate, m_entryLine, m_blockWarnings);
    Transaction transaction(m_uuids.next(), entry.valueDate, std::move(description), entry.amount, m_rowCurrency,
                            std::move(storedCounterparty), std::move(communication), std::nullopt, std::nullopt,
                            std::nullopt, false, m_rowBank, m_now);
    transaction.setCounterpartyAccountNumber(std::move(counterpartyAccount));
    return transaction;
}

void MT940Reading::endBlock()
{
    endEntry();
    const bool blank = m_blockBlank;
    const qint64 first = m_blockFirst;
    const qint64 last = m_blockLast;
    const qsizetype blockStart = std::exchange(m_blockStart, m_transactions.size());
    m_inBlock = false;
    m_blockBlank = true;
    m_currentTag = -1;
    m_inTag = false;
    m_opening.reset();
    m_sum = Decimal();
    std::optional<QString> tags[tagCount];
    for (int k = 0; k < tagCount; ++k)
        tags[k] = std::exchange(m_tags[k], std::nullopt);
    m_tagsChanged = true;
    QList<ImportWarning> warnings = std::exchange(m_blockWarnings, {});
    // A statement ends with its closing balance.
    const bool closed = m_sawClosing && m_closedAfterLastEntry;
    // A statement of rows without any balance (as some banks export it): nothing says
    // whether it is whole. An interim report (MT942) is no statement.
    const bool unbalanced = !tags[openingFinal] && !tags[openingInterim] && !m_sawClosing && !m_interimReport
        && tags[reference] && m_transactions.size() > blockStart;
    m_interimReport = false;
    m_sawClosing = false;
    m_closedAfterLastEntry = true;
    // Blank blocks (blank lines between two separators) hold no statement.
    if (blank)
        return;
    m_anyBlock = true;

    if (!tags[reference] || (!tags[openingFinal] && !tags[openingInterim] && !unbalanced)) {
        m_failed = !tags[reference] ? MT940ParserError::missingRequiredTag(QStringLiteral(":20:"))
                                    : MT940ParserError::missingRequiredTag(QStringLiteral(":60F: or :60M:"));
        m_failedFirst = first;
        m_failedLast = last;
        m_transactions.erase(m_transactions.begin() + blockStart, m_transactions.end());
        m_blockStart = blockStart;
        return;
    }
    // An unclosed statement is the file's end cut off, unless another block follows.
    m_lastBlockOpen = !closed && !unbalanced;
    if (unbalanced && !m_warnedUnbalanced) {
        m_warnedUnbalanced = true;
        warnings.append(ImportWarning{first, L10n::format(u"import_warning_no_balances", {first})});
    }

    const QString accountIdentification = statementAccount(tags[account]);
    if (m_statements == 0 && !accountIdentification.isEmpty())
        m_result.sourceAccountNumber = accountIdentification;
    ++m_statements;
    const BankSource bank = statementBank(accountIdentification);
    const QString currency = statementCurrency(tags[openingFinal], tags[openingInterim]);
    Transaction *rows = m_transactions.data();
    for (qsizetype i = blockStart; i < m_transactions.size(); ++i) {
        if (rows[i].currency() != currency || rows[i].bankSource() != bank)
            rows[i] = withOrigin(rows[i], currency, bank);
    }
    m_result.warnings.append(std::move(warnings));
}

void MT940Reading::finish()
{
    endBlock();
    if (!m_anyBlock)
        throw MT940ParserError::invalidFormat(L10n::string(u"error_mt940_detail_no_statement_blocks"));
    if (m_failed) {
        // A trailing fragment does not cost the complete statements before it.
        if (m_statements == 0)
            throw *m_failed;
        m_result.warnings.append(ImportWarning{
            m_failedFirst, L10n::format(u"import_warning_fragment", {m_failedFirst, m_failedLast})});
    } else if (m_lastBlockOpen) {
        throw MT940ParserError::cutShort();
    }
    m_result.transactions = sortedNewestFirst(std::move(m_transactions));
}

// The tag at the start of a line of the file.
static bool hasTagLine(const QByteArray &data, const char *tag)
{
    const QByteArrayView view(tag);
    return data.startsWith(view) || data.contains("\n" + QByteArray(tag));
}

bool MT940Parser::isMT940File(const QByteArray &data)
{
    // The tags are ASCII, which reads the same in every encoding tried. A statement
    // without balances is known by its reference, its account and its statement lines.
    if (!data.contains(":20:"))
        return false;
    return data.contains(":60F:") || data.contains(":60M:")
        || (hasTagLine(data, ":20:") && hasTagLine(data, ":25:") && hasTagLine(data, ":61:"));
}

ImportResult MT940Parser::read(const QByteArray &data) const
{
    // Nothing but a byte order mark and blank space is an empty file, not a format fault.
    const QByteArrayView content = QByteArrayView(data).startsWith("\xEF\xBB\xBF") ? QByteArrayView(data).sliced(3)
                                                                                   : QByteArrayView(data);
    if (std::all_of(content.begin(), content.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }))
        throw MT940ParserError::emptyFile();
    const std::optional<TextEncoding> encoding = encodingOf(data);
    if (!encoding)
        throw MT940ParserError::emptyFile();
    ImportResult result;
    result.sourceType = ImportSourceType::mt940;
    {
        // Each statement line opens with ":61:"; the count may take in a few from text.
        MT940Reading reading(result, data.count(":61:"));
        StatementLines lines(data, *encoding);
        QStringView line;
        while (lines.next(line))
            reading.line(line, lines.lineNumber());
        reading.finish();
    }
    if (!result.transactions.isEmpty())
        result.detectedBank = result.transactions.first().bankSource();
    return result;
}

QList<Transaction> MT940Parser::parse(const QByteArray &data) const
{
    return read(data).transactions;
}

std::optional<QString> MT940Parser::sourceAccountNumber(const QByteArray &data) const
{
    try {
        return read(data).sourceAccountNumber;
    } catch (const MT940ParserError &) {
        return std::nullopt;
    }
}
