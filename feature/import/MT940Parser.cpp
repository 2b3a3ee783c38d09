#include "import/MT940Parser.h"

#include "core/Clock.h"
#include "import/ReaderText.h"
#include "import/TextEncoding.h"
#include "localization/L10n.h"
#include "model/BankSourceFromBank.h"
#include "model/BelgianBankDirectory.h"

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <vector>

// One ":61:" statement line with its ":86:" information.
struct MT940Entry
{
    QDateTime valueDate;
    Decimal amount;
    QString typeCode;
    std::optional<QString> reference;
    QString description;
    std::optional<QString> counterparty;
    std::optional<QString> counterpartyAccount;
    std::optional<QString> communication;
};

// One statement block.
struct MT940Statement
{
    QString transactionReference;
    QString accountIdentification;
    std::optional<QString> currency;
    std::vector<MT940Entry> entries;
};

static std::optional<QString> decodeMT940(const QByteArray &data)
{
    for (TextEncoding encoding : {TextEncoding::utf8, TextEncoding::windowsCP1252, TextEncoding::isoLatin1}) {
        std::optional<QString> text = decodeText(data, encoding);
        if (text && !text->isEmpty())
            return text;
    }
    return std::nullopt;
}

static bool isSeparatorLine(QStringView line)
{
    const QStringView trimmed = trimmedViewWhitespaceAndNewlines(line);
    return !trimmed.isEmpty() && std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c == u'-'; });
}

struct TagLine
{
    QStringView tag;
    QStringView content;
};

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

// YYMMDD; none for a date the calendar does not have.
static std::optional<QDateTime> valueDate(QStringView raw)
{
    const QString text = trimmedWhitespaceAndNewlines(raw);
    if (text.size() != 6)
        return std::nullopt;
    const QStringView view(text);
    const int yy = parseWholeNumber(view.sliced(0, 2)).value_or(0);
    const int month = parseWholeNumber(view.sliced(2, 2)).value_or(0);
    const std::optional<int> day = parseWholeNumber(view.sliced(4, 2));
    if (!day || month < 1 || month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    const int year = yy > 79 ? 1900 + yy : 2000 + yy;
    return brusselsMidnight(year, month, *day);
}

static std::optional<QString> structuredCommunication(const QString &text)
{
    // +++ddd/dddd/ddddd+++
    static constexpr char pattern[] = "+++ddd/dddd/ddddd+++";
    constexpr qsizetype length = sizeof(pattern) - 1;
    for (qsizetype start = 0; start + length <= text.size(); ++start) {
        bool match = true;
        for (qsizetype k = 0; k < length && match; ++k) {
            const QChar c = text[start + k];
            match = pattern[k] == 'd' ? isAsciiDigit(c) : c == QLatin1Char(pattern[k]);
        }
        if (match)
            return text.mid(start, length);
    }
    return std::nullopt;
}

static QString cleanedInformation(const QString &text)
{
    QString cleaned = text;
    for (const char16_t *code : {u"/CNTP/", u"/NAME/", u"/REMI/", u"/EREF/", u"/MARF/", u"/CSID/", u"/IREF/", u"/ADDR/"})
        cleaned.replace(QString::fromUtf16(code), QStringLiteral(" "));
    return normalizedWhitespace(cleaned);
}

struct Information
{
    std::optional<QString> counterparty;
    std::optional<QString> counterpartyAccount;
    std::optional<QString> communication;
    std::optional<QString> description;
};

static Information readInformation(const QString &raw)
{
    Information info;
    const QString text = trimmedWhitespaceAndNewlines(raw);
    if (text.isEmpty())
        return info;
    info.communication = structuredCommunication(text);

    if (const qsizetype at = text.indexOf(u"/CNTP/"); at >= 0) {
        // The pieces between the slashes after the code: account, BIC, name, ...
        const QStringView after = QStringView(text).sliced(at + 6);
        const qsizetype firstSlash = after.indexOf(u'/');
        const qsizetype secondSlash = firstSlash < 0 ? -1 : after.indexOf(u'/', firstSlash + 1);
        if (secondSlash >= 0) {
            const qsizetype thirdSlash = after.indexOf(u'/', secondSlash + 1);
            const QStringView namePiece = thirdSlash < 0 ? after.sliced(secondSlash + 1)
                                                         : after.sliced(secondSlash + 1, thirdSlash - secondSlash - 1);
            const QString name = trimmedWhitespaceAndNewlines(namePiece);
            if (!name.isEmpty()) {
                info.counterparty = name;
                const QString account = trimmedWhitespaceAndNewlines(after.first(firstSlash));
                if (!account.isEmpty())
                    info.counterpartyAccount = account;
                info.description = cleanedInformation(text);
                return info;
            }
        }
    }
    if (const qsizetype at = text.indexOf(u"/NAME/"); at >= 0) {
        const QString after = text.mid(at + 6);
        const qsizetype slash = after.indexOf(u'/');
        const QString name = trimmedWhitespaceAndNewlines(slash < 0 ? after : after.left(slash));
        if (!name.isEmpty()) {
            info.counterparty = name;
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
        const QStringView line = trimmedViewWhitespaceAndNewlines(QStringView(text).sliced(start, end - start));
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
        info.description = description;
    return info;
}

static MT940Entry parseEntry(const QString &rawContent, const QString &information)
{
    const QString content = trimmedWhitespaceAndNewlines(rawContent);
    const qsizetype length = content.size();
    if (length < 16) {
        throw MT940ParserError::invalidFormat(
            L10n::format(u"error_mt940_detail_line_too_short", {elidedForMessage(content)}));
    }
    MT940Entry entry;
    const std::optional<QDateTime> date = valueDate(QStringView(content).first(6));
    if (!date)
        throw MT940ParserError::invalidDate(content.left(6));
    entry.valueDate = *date;

    qsizetype pos = 6;
    if (length > 10 && std::all_of(content.cbegin() + 6, content.cbegin() + 10, isAsciiDigit)
        && (content[10] == u'C' || content[10] == u'D' || content[10] == u'R')) {
        pos = 10;
    }
    if (pos >= length)
        throw MT940ParserError::invalidFormat(L10n::string(u"error_mt940_detail_missing_direction_marker"));
    bool reversal = false;
    if (content[pos] == u'R') {
        reversal = true;
        ++pos;
        if (pos >= length)
            throw MT940ParserError::invalidFormat(L10n::string(u"error_mt940_detail_incomplete_direction_marker"));
    }
    const QChar mark = content[pos];
    if (mark != u'D' && mark != u'C') {
        throw MT940ParserError::invalidFormat(
            L10n::format(u"error_mt940_detail_invalid_direction_marker", {QString(mark)}));
    }
    const bool debit = mark == u'D';
    ++pos;
    // Optional funds code: the third letter of the currency code.
    if (pos < length && isAsciiUpper(content[pos]))
        ++pos;
    if (pos >= length)
        throw MT940ParserError::invalidFormat(L10n::string(u"error_mt940_detail_missing_amount"));

    const qsizetype amountStart = pos;
    while (pos < length && (content[pos].isNumber() || content[pos] == u',' || content[pos] == u'.'))
        ++pos;
    const QString run = content.mid(amountStart, pos - amountStart);
    if (run.isEmpty())
        throw MT940ParserError::invalidAmount(L10n::string(u"error_mt940_detail_no_amount_found"));
    QString number = run;
    if (number.contains(u',')) {
        number.remove(u'.');
        number.replace(u',', u'.');
    } else if (number.count(u'.') > 1) {
        number.remove(u'.');
    }
    const std::optional<Decimal> amount = parsePlainDecimal(number);
    if (!amount)
        throw MT940ParserError::invalidAmount(elidedForMessage(run));
    entry.amount = reversal != debit ? -*amount : *amount;

    if (pos < length && content[pos] == u'N') {
        entry.typeCode = content.mid(pos + 1, 3);
        pos += 1 + entry.typeCode.size();
    }
    const QStringView rest = QStringView(content).sliced(pos);
    if (const qsizetype slashes = rest.indexOf(u"//"); slashes >= 0)
        entry.reference = trimmedWhitespaceAndNewlines(rest.sliced(slashes + 2));

    Information info = readInformation(information);
    entry.counterparty = std::move(info.counterparty);
    entry.counterpartyAccount = std::move(info.counterpartyAccount);
    entry.communication = std::move(info.communication);
    if (info.description) {
        entry.description = *info.description;
    } else {
        entry.description = trimmedWhitespaceAndNewlines(information);
        if (entry.description.isEmpty())
            entry.description = L10n::string(u"import_mt940_fallback_description");
    }
    return entry;
}

static std::optional<QString> balanceCurrency(const QString &content)
{
    const QString trimmed = trimmedWhitespaceAndNewlines(content);
    if (trimmed.size() < 10)
        return std::nullopt;
    const QString currency = trimmed.mid(7, 3);
    if (!std::all_of(currency.cbegin(), currency.cend(), isAsciiUpper))
        return std::nullopt;
    return currency;
}

// Lines that continue a tag up to the next tag, joined with "\n" after the tag's own content.
struct TagContent
{
    QStringView first;
    QStringView more;  // the continuation lines as they stand in the block
    bool hasMore = false;

    QString joined() const
    {
        QString text = first.toString();
        if (!hasMore)
            return text;
        LineCursor cursor(more);
        QStringView line;
        while (cursor.next(line)) {
            text += u'\n';
            text += line;
        }
        return text;
    }
};

static MT940Statement parseBlock(QStringView block)
{
    // Only these tags are read; for each the last occurrence counts.
    static constexpr QStringView wanted[] = {u":20:", u":25:", u":60F:", u":60M:"};
    std::optional<TagContent> tags[4];
    std::optional<TagContent> *current = nullptr;
    bool inTag = false;
    {
        LineCursor cursor(block);
        QStringView line;
        while (cursor.next(line)) {
            if (const std::optional<TagLine> tag = tagLine(line)) {
                inTag = true;
                current = nullptr;
                for (int k = 0; k < 4; ++k) {
                    if (tag->tag == wanted[k]) {
                        current = &tags[k];
                        *current = TagContent{tag->content, {}, false};
                    }
                }
            } else if (inTag && current) {
                TagContent &content = **current;
                const QChar *end = line.data() + line.size();
                if (!content.hasMore)
                    content.more = QStringView(line.data(), end);
                else
                    content.more = QStringView(content.more.data(), end);
                content.hasMore = true;
            }
        }
    }

    if (!tags[0])
        throw MT940ParserError::missingRequiredTag(QStringLiteral(":20:"));
    const std::optional<TagContent> &opening = tags[2] ? tags[2] : tags[3];
    if (!opening)
        throw MT940ParserError::missingRequiredTag(QStringLiteral(":60F: or :60M:"));

    MT940Statement statement;
    statement.transactionReference = trimmedWhitespaceAndNewlines(tags[0]->joined());
    if (tags[1])
        statement.accountIdentification = trimmedWhitespaceAndNewlines(tags[1]->joined());
    statement.currency = balanceCurrency(opening->joined());

    // Statement lines come from the block's own lines: ":61:" with the lines up to the
    // next one that begins with ":", then ":86:" when that line is one.
    LineCursor cursor(block);
    QStringView line;
    bool pending = cursor.next(line);
    while (pending) {
        if (!line.startsWith(u":61:")) {
            pending = cursor.next(line);
            continue;
        }
        QString content = line.sliced(4).toString();
        while ((pending = cursor.next(line)) && !line.startsWith(u':'))
            content += line;
        QString information;
        if (pending && line.startsWith(u":86:")) {
            information = line.sliced(4).toString();
            while ((pending = cursor.next(line)) && !line.startsWith(u':')) {
                information += u'\n';
                information += line;
            }
        }
        statement.entries.push_back(parseEntry(content, information));
    }
    return statement;
}

// Blocks are the runs of lines between separator lines; each is parsed as soon as it
// is complete, so no copy of the text is kept per line.
static QList<MT940Statement> parseStatements(const QString &text)
{
    QList<MT940Statement> statements;
    bool anyBlock = false;
    auto handle = [&](QStringView block) {
        // Blank blocks (blank lines between two separators) hold no statement.
        if (trimmedViewWhitespaceAndNewlines(block).isEmpty())
            return;
        anyBlock = true;
        statements.append(parseBlock(block));
    };

    const QStringView all(text);
    LineCursor cursor(all);
    QStringView line;
    qsizetype blockStart = -1;
    qsizetype blockEnd = -1;
    while (cursor.next(line)) {
        const qsizetype lineStart = line.data() - all.data();
        if (isSeparatorLine(line)) {
            if (blockStart >= 0)
                handle(all.sliced(blockStart, blockEnd - blockStart));
            blockStart = -1;
            continue;
        }
        if (blockStart < 0)
            blockStart = lineStart;
        blockEnd = lineStart + line.size();
    }
    if (blockStart >= 0)
        handle(trimmedViewWhitespaceAndNewlines(all.sliced(blockStart, blockEnd - blockStart)));

    if (!anyBlock)
        throw MT940ParserError::invalidFormat(L10n::string(u"error_mt940_detail_no_statement_blocks"));
    return statements;
}

static BankSource statementBank(const QString &accountIdentification)
{
    const QString upper = accountIdentification.toUpper();
    if (upper.startsWith(u"BE") && upper.size() >= 7) {
        if (std::optional<BelgianBank> bank = BelgianBankDirectory::bankForCode(QStringView(upper).sliced(4, 3))) {
            if (std::optional<BankSource> source = bankSourceFromBank(*bank))
                return *source;
        }
    }
    static const std::pair<const char16_t *, BankSource> bics[] = {
        {u"KREDBEBB", BankSource::kbc},     {u"BBRUBEBB", BankSource::ing},
        {u"ARSPBE22", BankSource::argenta}, {u"GEBABEBB", BankSource::fortis},
        {u"GKCCBEBB", BankSource::belfius}, {u"NICABEBB", BankSource::crelan},
    };
    for (const auto &[bic, source] : bics) {
        if (upper.contains(QStringView(bic)))
            return source;
    }
    return BankSource::unknown;
}

bool MT940Parser::isMT940File(const QByteArray &data)
{
    const std::optional<QString> text = decodeMT940(data);
    return text && text->contains(u":20:") && (text->contains(u":60F:") || text->contains(u":60M:"));
}

QList<Transaction> MT940Parser::parse(const QByteArray &data) const
{
    const std::optional<QString> text = decodeMT940(data);
    if (!text)
        throw MT940ParserError::invalidEncoding();
    QList<MT940Statement> statements = parseStatements(*text);
    const QDateTime now = Clock::now();

    qsizetype total = 0;
    for (const MT940Statement &statement : statements)
        total += qsizetype(statement.entries.size());
    QList<Transaction> transactions;
    transactions.reserve(total);
    for (MT940Statement &statement : statements) {
        const BankSource bank = statementBank(statement.accountIdentification);
        const QString currency = statement.currency.value_or(QStringLiteral("EUR"));
        for (MT940Entry &entry : statement.entries) {
            std::optional<QString> counterparty;
            if (entry.counterparty)
                counterparty = normalizedWhitespace(*entry.counterparty);
            Transaction transaction(QUuid::createUuid(), entry.valueDate, normalizedWhitespace(entry.description),
                                    entry.amount, currency, counterparty, std::move(entry.communication), std::nullopt,
                                    std::nullopt, std::nullopt, false, bank, now);
            transaction.setCounterpartyAccountNumber(std::move(entry.counterpartyAccount));
            transactions.append(std::move(transaction));
        }
        statement.entries = {};
    }
    return sortedNewestFirst(std::move(transactions));
}

std::optional<QString> MT940Parser::sourceAccountNumber(const QByteArray &data) const
{
    std::optional<QString> text = decodeText(data, TextEncoding::utf8);
    if (!text)
        text = decodeText(data, TextEncoding::isoLatin1);
    try {
        const QList<MT940Statement> statements = parseStatements(*text);
        if (statements.isEmpty())
            return std::nullopt;
        const QString account = trimmedWhitespaceAndNewlines(statements.first().accountIdentification);
        if (account.isEmpty())
            return std::nullopt;
        return account;
    } catch (const MT940ParserError &) {
        return std::nullopt;
    }
}
