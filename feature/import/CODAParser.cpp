#include "import/CODAParser.h"

#include "core/Clock.h"
#include "import/ReaderText.h"
#include "import/TextEncoding.h"
#include "localization/L10n.h"

#include <QUuid>

#include <algorithm>
#include <map>
#include <tuple>

static constexpr qsizetype recordLength = 128;

// Valid UTF-8 first: a UTF-8 file would otherwise come out as Windows-1252 mojibake.
// ISO Latin 1 decodes anything, so the text is never missing.
static std::optional<QString> decodeCODA(const QByteArray &data)
{
    for (TextEncoding encoding : {TextEncoding::utf8, TextEncoding::windowsCP1252}) {
        std::optional<QString> text = decodeText(data, encoding);
        if (text && !text->isEmpty())
            return text;
    }
    return decodeText(data, TextEncoding::isoLatin1);
}

// Records are read as if cut or padded to 128 characters: a field beyond the end of a
// shorter line is blank. The lines are not copied.
static QChar charAt(QStringView record, qsizetype pos)
{
    return pos - 1 < std::min(record.size(), recordLength) ? record[pos - 1] : QChar(u' ');
}

// Field at 1-based position `pos`, `width` characters, clamped to the line.
static QStringView field(QStringView record, qsizetype pos, qsizetype width)
{
    const qsizetype length = std::min(record.size(), recordLength);
    const qsizetype start = std::clamp<qsizetype>(pos - 1, 0, length);
    const qsizetype end = std::clamp<qsizetype>(pos - 1 + width, 0, length);
    if (start >= end)
        return {};
    return QStringView(record).sliced(start, end - start);
}

static Decimal codaAmount(QStringView signField, QStringView amountField)
{
    const Decimal value = parsePlainDecimal(trimmedWhitespace(amountField)).value_or(Decimal());
    const Decimal scaled = value * Decimal::fromParts(1, -3);
    return signField == u"1" ? -scaled : scaled;
}

static int codaInteger(QStringView text)
{
    return parseWholeNumber(text).value_or(0);
}

struct CODADate
{
    enum class State { absent, valid, impossible } state = State::absent;
    QDateTime value;
    QString text;
};

// DDMMYY. Day or month 0 (or unreadable) means no date; a day the calendar does not
// have is reported instead of being carried into the next month.
static CODADate codaDate(QStringView fieldText)
{
    CODADate result;
    const QString text = trimmedWhitespace(fieldText);
    if (text.size() != 6)
        return result;
    const int day = parseWholeNumber(QStringView(text).sliced(0, 2)).value_or(0);
    const int month = parseWholeNumber(QStringView(text).sliced(2, 2)).value_or(0);
    if (day < 1 || month < 1)
        return result;
    const std::optional<int> yy = parseWholeNumber(QStringView(text).sliced(4, 2));
    const int year = !yy ? 2000 : (*yy > 79 ? 1900 + *yy : 2000 + *yy);
    result.text = text;
    if (std::optional<QDateTime> date = brusselsMidnight(year, month, day)) {
        result.state = CODADate::State::valid;
        result.value = *date;
    } else {
        result.state = CODADate::State::impossible;
    }
    return result;
}

static std::optional<QString> nonBlank(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

static QString withoutSpaces(const QString &text)
{
    QString result = text;
    result.remove(u' ');
    return result;
}

static bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

static QString digitsOf(QStringView text)
{
    QString digits;
    for (QChar c : text) {
        if (isDigit(c))
            digits += c;
    }
    return digits;
}

static QString formattedStructuredCommunication(const QString &communication)
{
    // A structured communication opens with its three-digit type. Types 101 and 102
    // carry the twelve-digit payment reference, which must not take in the type; the
    // other types (direct debits, VAT details, card numbers...) are no payment
    // reference, and digits gathered from them would make a false one.
    const QStringView text(communication);
    QString digits;
    if (text.startsWith(u"101") || text.startsWith(u"102"))
        digits = digitsOf(text.sliced(3));
    else if (text.size() >= 3 && isDigit(text[0]) && isDigit(text[1]) && isDigit(text[2]))
        return communication;
    if (digits.size() < 12)
        digits = digitsOf(text);
    if (digits.size() < 12)
        return communication;
    return QStringLiteral("+++") + digits.sliced(0, 3) + u'/' + digits.sliced(3, 4) + u'/'
        + digits.sliced(7, 5) + QStringLiteral("+++");
}

struct MovementRecord
{
    QStringView record;
    qsizetype lineNumber = 0;
};

// Statement in the file, sequence number, detail number.
using MovementKey = std::tuple<int, int, int>;

// Types 5 to 9 of the transaction code detail a global movement (types 0 to 3) that
// already carries their total.
static bool isDetailType(QStringView record)
{
    const QChar type = charAt(record, 54);
    return type >= u'5' && type <= u'9';
}

static QString dateDetail(qsizetype lineNumber, const QString &dateText)
{
    return L10n::format(u"error_coda_detail_invalid_date", {qint64(lineNumber), dateText});
}

static CODATransaction buildMovement(int sequenceNumber, const MovementRecord &first,
                                     const MovementRecord *second, const MovementRecord *third)
{
    const QStringView r1 = first.record;
    CODATransaction movement;
    movement.sequenceNumber = sequenceNumber;
    movement.amount = codaAmount(field(r1, 32, 1), field(r1, 33, 15));

    const CODADate valueDate = codaDate(field(r1, 48, 6));
    const CODADate entryDate = codaDate(field(r1, 116, 6));
    if (valueDate.state == CODADate::State::impossible)
        throw CODAParserError::invalidFormat(dateDetail(first.lineNumber, valueDate.text));
    if (entryDate.state == CODADate::State::impossible)
        throw CODAParserError::invalidFormat(dateDetail(first.lineNumber, entryDate.text));
    if (valueDate.state == CODADate::State::absent && entryDate.state == CODADate::State::absent) {
        throw CODAParserError::invalidFormat(
            L10n::format(u"error_coda_detail_missing_date", {qint64(first.lineNumber)}));
    }
    movement.date = entryDate.state == CODADate::State::valid ? entryDate.value : valueDate.value;
    movement.valueDate = valueDate.state == CODADate::State::valid ? valueDate.value : movement.date;

    movement.transactionFamily = codaInteger(field(r1, 55, 2));
    movement.transactionCode = codaInteger(field(r1, 57, 2));
    movement.transactionCategory = codaInteger(field(r1, 59, 3));
    movement.isStructuredCommunication = field(r1, 62, 1) == u"1";
    movement.communication = trimmedWhitespace(field(r1, 63, 53));

    if (second) {
        const QString continuation = trimmedWhitespace(field(second->record, 11, 53));
        if (!continuation.isEmpty())
            movement.communication = trimmedWhitespace(movement.communication + u' ' + continuation);
        movement.counterpartyBIC = nonBlank(trimmedWhitespace(field(second->record, 99, 11)));
    }
    if (movement.isStructuredCommunication)
        movement.communication = formattedStructuredCommunication(movement.communication);

    if (third) {
        const QStringView r3 = third->record;
        const qsizetype accountWidth = charAt(r3, 23) == u' ' ? 12 : 34;
        movement.counterpartyAccount =
            nonBlank(withoutSpaces(trimmedWhitespace(field(r3, 11, accountWidth))));
        movement.counterpartyName = nonBlank(trimmedWhitespace(field(r3, 48, 35)));
    }
    return movement;
}

bool CODAParser::isCODAFile(const QByteArray &data)
{
    const std::optional<QString> text = decodeCODA(data);
    if (!text)
        return false;
    LineCursor cursor(*text);
    QStringView line;
    QStringView first;
    QStringView last;
    qsizetype count = 0;
    while (cursor.next(line)) {
        if (line.isEmpty())
            continue;
        if (count++ == 0)
            first = line;
        last = line;
    }
    return count >= 3 && first.startsWith(u'0') && first.size() >= 120 && last.startsWith(u'9');
}

CODAStatement CODAParser::parseStatement(const QByteArray &data) const
{
    const std::optional<QString> text = decodeCODA(data);
    if (!text)
        throw CODAParserError::invalidEncoding();
    LineCursor cursor(*text);
    QStringView line;
    while (cursor.next(line) && line.isEmpty()) {
    }
    if (line.isEmpty())
        throw CODAParserError::invalidFormat(L10n::string(u"error_coda_detail_empty_file"));
    if (!line.startsWith(u'0'))
        throw CODAParserError::missingHeader();

    CODAStatement statement;
    statement.openingDate = Clock::now();
    statement.closingDate = statement.openingDate;

    std::map<MovementKey, MovementRecord> articles[3];
    int statementIndex = -1;
    bool statementHasOldBalance = false;

    do {
        if (line.isEmpty())
            continue;
        const QStringView record = line;
        const qsizetype lineNumber = cursor.lineNumber();
        switch (record[0].unicode()) {
        case u'0': {
            ++statementIndex;
            statementHasOldBalance = false;
            const std::optional<int> version = parseWholeNumber(field(record, 128, 1));
            statement.codaVersion = version.value_or(2);
            break;
        }
        case u'1': {
            // A second old balance without a header between starts another statement.
            if (statementHasOldBalance)
                ++statementIndex;
            statementHasOldBalance = true;
            const QChar structure = charAt(record, 2);
            const qsizetype width = structure == u'0' ? 12 : structure == u'2' ? 16 : structure == u'3' ? 34 : 37;
            statement.accountNumber = withoutSpaces(trimmedWhitespace(field(record, 6, width)));
            statement.openingBalance = codaAmount(field(record, 43, 1), field(record, 44, 15));
            const CODADate date = codaDate(field(record, 59, 6));
            if (date.state == CODADate::State::valid)
                statement.openingDate = date.value;
            statement.accountHolder = trimmedWhitespace(field(record, 65, 26));
            break;
        }
        case u'2': {
            const QChar article = charAt(record, 2);
            if (article != u'1' && article != u'2' && article != u'3')
                break;
            const int sequence = codaInteger(trimmedWhitespace(field(record, 3, 4)));
            const int detail = codaInteger(trimmedWhitespace(field(record, 7, 4)));
            articles[article.unicode() - u'1'][{statementIndex, sequence, detail}] = {record, lineNumber};
            break;
        }
        case u'8': {
            statement.closingBalance = codaAmount(field(record, 42, 1), field(record, 43, 15));
            const CODADate date = codaDate(field(record, 58, 6));
            if (date.state == CODADate::State::valid)
                statement.closingDate = date.value;
            break;
        }
        default:
            break;
        }
    } while (cursor.next(line));

    // Statement and sequence numbers whose global movement is present.
    std::map<std::pair<int, int>, bool> hasGlobal;
    for (const auto &[key, movement] : articles[0]) {
        bool &global = hasGlobal[{std::get<0>(key), std::get<1>(key)}];
        global = global || !isDetailType(movement.record);
    }

    statement.transactions.reserve(qsizetype(articles[0].size()));
    for (const auto &[key, movement] : articles[0]) {
        if (isDetailType(movement.record) && hasGlobal[{std::get<0>(key), std::get<1>(key)}])
            continue;
        const auto second = articles[1].find(key);
        const auto third = articles[2].find(key);
        statement.transactions.append(buildMovement(std::get<1>(key), movement,
                                                    second == articles[1].end() ? nullptr : &second->second,
                                                    third == articles[2].end() ? nullptr : &third->second));
    }
    return statement;
}

QList<Transaction> CODAParser::parse(const QByteArray &data) const
{
    const CODAStatement statement = parseStatement(data);
    const QDateTime now = Clock::now();
    QList<Transaction> transactions;
    transactions.reserve(statement.transactions.size());
    for (const CODATransaction &movement : statement.transactions) {
        QString description;
        if (movement.counterpartyName)
            description = *movement.counterpartyName;
        else if (!movement.communication.isEmpty())
            description = movement.communication;
        else
            description = QStringLiteral("CODA Transaction");
        std::optional<QString> counterparty;
        if (movement.counterpartyName)
            counterparty = normalizedWhitespace(*movement.counterpartyName);
        Transaction transaction(QUuid::createUuid(), movement.date, normalizedWhitespace(description),
                                movement.amount, QStringLiteral("EUR"), counterparty,
                                nonBlank(movement.communication), std::nullopt, std::nullopt, std::nullopt,
                                false, BankSource::unknown, now);
        transaction.setCounterpartyAccountNumber(movement.counterpartyAccount);
        transactions.append(std::move(transaction));
    }
    return sortedNewestFirst(std::move(transactions));
}

std::optional<QString> CODAParser::sourceAccountNumber(const QByteArray &data) const
{
    try {
        return nonBlank(trimmedWhitespace(parseStatement(data).accountNumber));
    } catch (const CODAParserError &) {
        return std::nullopt;
    }
}
