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
    QList<MT940Entry> entries;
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

static QStringList splitLines(const QString &text)
{
    QStringList lines;
    for (NumberedLine &line : splitNumberedLines(text))
        lines.append(std::move(line.text));
    return lines;
}

static bool isSeparatorLine(const QString &line)
{
    const QString trimmed = trimmedWhitespaceAndNewlines(line);
    return !trimmed.isEmpty() && std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c == u'-'; });
}

struct TagLine
{
    QString tag;
    QString content;
};

// ":20:", ":25:", ":60F:" ...: two to four characters between the first two colons.
static std::optional<TagLine> tagLine(const QString &line)
{
    const QString trimmed = trimmedWhitespaceAndNewlines(line);
    if (!trimmed.startsWith(u':'))
        return std::nullopt;
    const qsizetype second = trimmed.indexOf(u':', 1);
    if (second < 0)
        return std::nullopt;
    const qsizetype between = second - 1;
    if (between < 2 || between > 4)
        return std::nullopt;
    return TagLine{trimmed.left(second + 1), trimmed.mid(second + 1)};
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
        const QStringList pieces = text.mid(at + 6).split(u'/');
        if (pieces.size() >= 3) {
            const QString name = trimmedWhitespaceAndNewlines(pieces[2]);
            if (!name.isEmpty()) {
                info.counterparty = name;
                const QString account = trimmedWhitespaceAndNewlines(pieces[0]);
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
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = trimmedWhitespaceAndNewlines(line);
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    if (!lines.isEmpty()) {
        info.counterparty = lines.first();
        info.description = lines.size() == 1 ? lines.first() : lines.join(u' ');
    }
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

static MT940Statement parseBlock(const QString &block)
{
    const QStringList lines = block.split(u'\n');

    QHash<QString, QString> tags;
    QString currentTag;
    QStringList currentLines;
    for (const QString &line : lines) {
        if (std::optional<TagLine> tag = tagLine(line)) {
            if (!currentTag.isEmpty())
                tags.insert(currentTag, currentLines.join(u'\n'));
            currentTag = tag->tag;
            currentLines = {tag->content};
        } else if (!currentTag.isEmpty()) {
            currentLines.append(line);
        }
    }
    if (!currentTag.isEmpty())
        tags.insert(currentTag, currentLines.join(u'\n'));

    if (!tags.contains(QStringLiteral(":20:")))
        throw MT940ParserError::missingRequiredTag(QStringLiteral(":20:"));
    const auto opening = tags.constFind(QStringLiteral(":60F:")) != tags.constEnd()
        ? tags.constFind(QStringLiteral(":60F:"))
        : tags.constFind(QStringLiteral(":60M:"));
    if (opening == tags.constEnd())
        throw MT940ParserError::missingRequiredTag(QStringLiteral(":60F: or :60M:"));

    MT940Statement statement;
    statement.transactionReference = trimmedWhitespaceAndNewlines(tags.value(QStringLiteral(":20:")));
    statement.accountIdentification = trimmedWhitespaceAndNewlines(tags.value(QStringLiteral(":25:")));
    statement.currency = balanceCurrency(opening.value());

    const qsizetype count = lines.size();
    qsizetype i = 0;
    while (i < count) {
        if (!lines[i].startsWith(u":61:")) {
            ++i;
            continue;
        }
        QString content = lines[i].mid(4);
        qsizetype next = i + 1;
        while (next < count && !lines[next].startsWith(u':'))
            content += lines[next++];
        QString information;
        if (next < count && lines[next].startsWith(u":86:")) {
            QStringList infoLines = {lines[next].mid(4)};
            ++next;
            while (next < count && !lines[next].startsWith(u':'))
                infoLines.append(lines[next++]);
            information = infoLines.join(u'\n');
        }
        statement.entries.append(parseEntry(content, information));
        i = next;
    }
    return statement;
}

static QList<MT940Statement> parseStatements(const QString &text)
{
    QStringList blocks;
    QStringList pending;
    for (QString &line : splitLines(text)) {
        if (isSeparatorLine(line)) {
            if (!pending.isEmpty())
                blocks.append(pending.join(u'\n'));
            pending.clear();
            continue;
        }
        pending.append(std::move(line));
    }
    const QString last = trimmedWhitespaceAndNewlines(pending.join(u'\n'));
    if (!last.isEmpty())
        blocks.append(last);

    // Blank blocks (blank lines between two separators) hold no statement.
    blocks.removeIf([](const QString &block) { return trimmedWhitespaceAndNewlines(block).isEmpty(); });
    if (blocks.isEmpty())
        throw MT940ParserError::invalidFormat(L10n::string(u"error_mt940_detail_no_statement_blocks"));

    QList<MT940Statement> statements;
    statements.reserve(blocks.size());
    for (const QString &block : blocks)
        statements.append(parseBlock(block));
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
    const QList<MT940Statement> statements = parseStatements(*text);
    const QDateTime now = Clock::now();

    QList<Transaction> transactions;
    for (const MT940Statement &statement : statements) {
        const BankSource bank = statementBank(statement.accountIdentification);
        const QString currency = statement.currency.value_or(QStringLiteral("EUR"));
        for (const MT940Entry &entry : statement.entries) {
            std::optional<QString> counterparty;
            if (entry.counterparty)
                counterparty = normalizedWhitespace(*entry.counterparty);
            Transaction transaction(QUuid::createUuid(), entry.valueDate, normalizedWhitespace(entry.description),
                                    entry.amount, currency, counterparty, entry.communication, std::nullopt,
                                    std::nullopt, std::nullopt, false, bank, now);
            transaction.setCounterpartyAccountNumber(entry.counterpartyAccount);
            transactions.append(std::move(transaction));
        }
    }
    std::stable_sort(transactions.begin(), transactions.end(),
                     [](const Transaction &a, const Transaction &b) { return a.date() > b.date(); });
    return transactions;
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
