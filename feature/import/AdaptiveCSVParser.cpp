#include "import/AdaptiveCSVParser.h"

#include "core/Clock.h"
#include "import/BankHeaderTable.h"
#include "import/CSVParserError.h"
#include "import/DatePatternReader.h"
#include "import/ReaderText.h"
#include "import/StatementAmount.h"
#include "import/StatementBank.h"
#include "import/StatementDays.h"
#include "import/StatementRowChecks.h"
#include "localization/L10n.h"
#include "model/UserCharacters.h"
#include "platform/LanguageModel.h"

#include <QHash>
#include <QUuid>

#include <array>

namespace {

constexpr QStringView datePatterns[] = {u"dd/MM/yyyy", u"d/MM/yyyy", u"dd-MM-yyyy", u"yyyy-MM-dd",
                                        u"dd.MM.yyyy", u"dd/MM/yy",   u"d/M/yyyy"};

const QString &euro()
{
    static const QString code = QStringLiteral("EUR");
    return code;
}

// Only "N" and "A" lower-case to "n" and "a", so three letters compare as lower case.
bool isNan(const std::optional<QString> &text)
{
    return text && text->size() == 3 && text->compare(u"nan", Qt::CaseInsensitive) == 0;
}

// The columns of one role, best first: by the bank header table's rank of their header
// (the message before the description), then left to right.
QList<int> columnsFor(const ColumnMapping &mapping, ColumnRole role, const QStringList &headers)
{
    QList<std::pair<int, int>> ranked;  // rank, column
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it) {
        if (it.value() != role)
            continue;
        const int column = it.key();
        const int rank = column >= 0 && column < headers.size() ? BankHeaderTable::rank(headers[column], role)
                                                                : BankHeaderTable::unrankedRank;
        ranked.append({rank, column});
    }
    std::sort(ranked.begin(), ranked.end());
    QList<int> columns;
    for (const auto &[rank, column] : ranked)
        columns.append(column);
    return columns;
}

std::optional<int> firstOf(const QList<int> &columns)
{
    return columns.isEmpty() ? std::nullopt : std::optional<int>(columns.first());
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A day 29 to 31 in a month that lacks it, written in one of the patterns with exact
// digit counts ("d" and "M" take one or two digits): the year, month and day, or none.
std::optional<std::array<int, 3>> pastMonthEndDay(QStringView text, QStringView pattern)
{
    int year = -1, month = -1, day = -1;
    qsizetype at = 0;
    for (qsizetype p = 0; p < pattern.size();) {
        const QChar letter = pattern[p];
        qsizetype width = 1;
        while (p + width < pattern.size() && pattern[p + width] == letter)
            ++width;
        p += width;
        if (letter != u'd' && letter != u'M' && letter != u'y') {
            for (qsizetype k = 0; k < width; ++k, ++at) {
                if (at >= text.size() || text[at] != letter)
                    return std::nullopt;
            }
            continue;
        }
        const qsizetype fewest = letter == u'y' ? width : (width == 1 ? 1 : 2);
        const qsizetype most = letter == u'y' ? width : 2;
        qsizetype digits = 0;
        int value = 0;
        while (digits < most && at + digits < text.size() && text[at + digits] >= u'0' && text[at + digits] <= u'9') {
            value = value * 10 + (text[at + digits].unicode() - u'0');
            ++digits;
        }
        if (digits < fewest)
            return std::nullopt;
        at += digits;
        if (letter == u'd')
            day = value;
        else if (letter == u'M')
            month = value;
        else
            year = width == 2 ? (value >= 50 ? 1900 + value : 2000 + value) : value;
    }
    if (at != text.size() || year < 1970 || year > 2100 || !StatementDays::pastMonthEnd(year, month, day))
        return std::nullopt;
    return std::array<int, 3>{year, month, day};
}

// Trimmed of blanks; the same text, not a copy, when there is nothing to trim.
QString sharedTrimmed(const QString &text)
{
    if (text.isEmpty() || (!isReaderWhitespace(text.front()) && !isReaderWhitespace(text.back())))
        return text;
    return trimmedWhitespace(text);
}

std::optional<QString> cell(const QStringList &line, std::optional<int> column)
{
    if (!column || *column < 0 || *column >= line.size())
        return std::nullopt;
    return line[*column];
}

} // namespace

AdaptiveCSVParser::AdaptiveCSVParser()
    : languageModel(LanguageModel::system())
{
}

std::optional<AdaptiveCSVParser::CSVDate> AdaptiveCSVParser::readDate(QStringView text)
{
    const QString trimmed = trimmedWhitespace(text);
    for (QStringView pattern : datePatterns) {
        const std::optional<QDate> day = DatePatternReader::read(trimmed, pattern);
        if (day && day->year() >= 1970 && day->year() <= 2100) {
            if (const std::optional<QDateTime> midnight = localMidnight(day->year(), day->month(), day->day()))
                return CSVDate{*midnight, false};
            return std::nullopt;
        }
    }
    // A day its month lacks (31/02/2024): the month's last day, with a warning.
    for (QStringView pattern : datePatterns) {
        if (const std::optional<QDateTime> midnight = pastMonthEndDate(trimmed, pattern))
            return CSVDate{*midnight, true};
    }
    return std::nullopt;
}

std::optional<QDateTime> AdaptiveCSVParser::pastMonthEndDate(QStringView text, QStringView pattern)
{
    const std::optional<std::array<int, 3>> day = pastMonthEndDay(text, pattern);
    if (!day)
        return std::nullopt;
    return localMidnight((*day)[0], (*day)[1], QDate((*day)[0], (*day)[1], 1).daysInMonth());
}

std::optional<QDateTime> AdaptiveCSVParser::parseDate(QStringView text)
{
    const std::optional<CSVDate> date = readDate(text);
    return date ? std::optional<QDateTime>(date->date) : std::nullopt;
}

std::optional<QString> AdaptiveCSVParser::cleanText(QStringView text)
{
    return cleanText(text.toString());
}

std::optional<QString> AdaptiveCSVParser::cleanText(const QString &text)
{
    // Most cells are clean already: hand the same text back without copying.
    bool clean = !text.isEmpty();
    for (qsizetype i = 0; clean && i < text.size(); ++i) {
        if (isReaderWhitespace(text[i]))
            clean = text[i] == u' ' && i > 0 && i + 1 < text.size() && !isReaderWhitespace(text[i + 1]);
    }
    if (clean)
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && isReaderWhitespace(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !isReaderWhitespace(text[i]))
            ++i;
        if (i > start) {
            if (!result.isEmpty())
                result += u' ';
            result += QStringView(text).sliced(start, i - start);
        }
    }
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<Decimal> parseCSVAmount(QStringView text, QString *currencyCode)
{
    QString plain = trimmedWhitespace(text);
    plain.remove(QChar(0x20AC));
    plain = trimmedWhitespace(std::move(plain));
    // A currency code before or after the number ("-27,45 EUR", "EUR 12,00").
    const qsizetype n = plain.size();
    QString code;
    if (n > 3 && isAsciiLetter(plain[n - 1]) && isAsciiLetter(plain[n - 2]) && isAsciiLetter(plain[n - 3])
        && !isAsciiLetter(plain[n - 4])) {
        code = plain.sliced(n - 3).toUpper();
        plain.chop(3);
    } else if (n > 3 && isAsciiLetter(plain[0]) && isAsciiLetter(plain[1]) && isAsciiLetter(plain[2])
               && !isAsciiLetter(plain[3])) {
        code = plain.first(3).toUpper();
        plain.remove(0, 3);
    }
    plain.remove(u' ');
    std::optional<Decimal> amount = parseStatementAmount(plain);
    if (amount && currencyCode)
        *currencyCode = code;
    return amount;
}

void sortNewestFirst(QList<Transaction> &transactions)
{
    transactions = sortedNewestFirst(std::move(transactions));
}

QString leadingUserCharacters(QStringView text, qsizetype count)
{
    const QList<QStringView> characters = userCharacters(text);
    if (characters.size() <= count)
        return text.toString();
    const QStringView last = characters[count - 1];
    return text.first(last.data() + last.size() - text.data()).toString();
}

QList<Transaction> AdaptiveCSVParser::parse(const QByteArray &, const CSVStructure &structure,
                                            const ColumnMapping &mapping) const
{
    return parseRows(structure, mapping, true).transactions;
}

// The columns of one mapping, and the dates read so far.
struct AdaptiveCSVParser::LineReader
{
    std::optional<int> date;
    std::optional<int> amount;
    std::optional<int> debit;
    std::optional<int> credit;
    // The columns of a role, best first: a row takes the first that holds text.
    QList<int> counterparty;
    QList<int> communication;
    QList<int> counterpartyAccount;
    std::optional<int> currency;
    std::optional<int> type;
    QList<int> currencies;  // all, the one read first
    QList<int> types;
    std::optional<int> ownAccount;
    // The statement's own account: the first one its account column names.
    std::optional<QString> statementAccount;
    // Statements repeat few dates: each distinct cell is read once.
    QHash<QString, std::optional<CSVDate>> dates;
    // One import, one moment: asking the clock per row costs a system call each.
    const QDateTime importedAt = Clock::now();
    StatementRowChecks checks{importedAt};
    QList<ImportWarning> &warnings;
    const QStringList headers;
    // Columns whose value was said to be left out: each is said once.
    QList<int> saidLeftOut;
    // The user mapped the columns and named none of text: every line is told by its kind
    // and day rather than left out (a guess of the automatic path without text still is).
    bool describesTextless = false;

    LineReader(const ColumnMapping &mapping, const QStringList &headers, QList<ImportWarning> &warnings)
        : date(firstOf(columnsFor(mapping, ColumnRole::date, headers)))
        , amount(firstOf(columnsFor(mapping, ColumnRole::amount, headers)))
        , debit(firstOf(columnsFor(mapping, ColumnRole::debit, headers)))
        , credit(firstOf(columnsFor(mapping, ColumnRole::credit, headers)))
        , counterparty(columnsFor(mapping, ColumnRole::counterparty, headers))
        , communication(columnsFor(mapping, ColumnRole::communication, headers))
        , counterpartyAccount(columnsFor(mapping, ColumnRole::counterpartyAccount, headers))
        , currencies(columnsFor(mapping, ColumnRole::currency, headers))
        , types(columnsFor(mapping, ColumnRole::transactionType, headers))
        , ownAccount(firstOf(columnsFor(mapping, ColumnRole::account, headers)))
        , warnings(warnings)
        , headers(headers)
    {
        currency = firstOf(currencies);
        type = firstOf(types);
        // A signed amount wins; without one, a debit and a credit column stand for it.
        if (amount) {
            debit.reset();
            credit.reset();
        }
        if (!date || (!amount && (!debit || !credit)))
            throw CSVParserError::invalidFormat(L10n::string(u"error_csv_detail_missing_date_amount_mapping"));
    }

    void leftOut(qint64 line, const QString &detail)
    {
        warnings.append(ImportWarning{line, L10n::format(u"import_warning_line_skipped", {line, detail})});
    }

    static std::optional<QString> cellText(const QStringList &line, int column)
    {
        const std::optional<QString> raw = cell(line, column);
        return raw ? cleanText(*raw) : std::nullopt;
    }

    // The cleaned text of the first of the columns that holds some (not "nan"), that
    // column in `read`; else that of the first column, as it reads.
    static std::optional<QString> firstText(const QStringList &line, const QList<int> &columns,
                                            std::optional<int> *read = nullptr)
    {
        std::optional<QString> first;
        for (qsizetype k = 0; k < columns.size(); ++k) {
            std::optional<QString> text = cellText(line, columns[k]);
            if (text && !isNan(text)) {
                if (read)
                    *read = columns[k];
                return text;
            }
            if (k == 0)
                first = std::move(text);
        }
        return first;
    }

    // Every text of the columns, best ranked first, joined by " - " (a message, then the
    // bank's description of the booking: neither is lost); a text that one before holds
    // already is not repeated. Else the first column's text, as it reads.
    static std::optional<QString> allTexts(const QStringList &line, const QList<int> &columns)
    {
        std::optional<QString> joined;
        QStringList kept;
        for (int column : columns) {
            std::optional<QString> text = cellText(line, column);
            if (!text || isNan(text))
                continue;
            if (std::any_of(kept.cbegin(), kept.cend(),
                            [&](const QString &k) { return k.contains(*text, Qt::CaseInsensitive); }))
                continue;
            kept.append(*text);
            if (!joined)
                joined = std::move(text);
            else
                *joined += QStringLiteral(" - ") + *text;
        }
        return joined ? joined : firstText(line, columns);
    }

    // A column of a role that holds one value, beside the one the row reads, with a
    // value of its own: that value is not stored, which the import says once per column.
    void sayLeftOut(const QStringList &line, const QList<int> &columns, std::optional<int> read, qint64 number)
    {
        if (columns.size() < 2 || !read)
            return;
        // The same value written otherwise (an account number with or without blanks).
        const auto plain = [](const std::optional<QString> &text) {
            QString result = text.value_or(QString()).toCaseFolded();
            result.removeIf([](QChar c) { return isReaderWhitespace(c); });
            return result;
        };
        const QString readValue = plain(cellText(line, *read));
        for (int column : columns) {
            if (column == *read || saidLeftOut.contains(column))
                continue;
            const std::optional<QString> text = cellText(line, column);
            if (!text || isNan(text) || plain(text) == readValue)
                continue;
            saidLeftOut.append(column);
            const auto header = [this](int c) {
                const QString name = trimmedWhitespace(headers.value(c));
                return name.isEmpty() ? QString::number(c + 1) : name;
            };
            warnings.append(ImportWarning{number, L10n::import_warning_column_left_out(header(column), header(*read), number)});
        }
    }

    // The signed amount of a debit/credit row: money out negative, money in positive,
    // whatever sign is written; none (with a warning) when both or neither hold one.
    std::optional<Decimal> debitOrCredit(const QStringList &line, qint64 number, QString &code)
    {
        std::optional<Decimal> sides[2];
        const std::optional<int> columns[2] = {debit, credit};
        for (int k = 0; k < 2; ++k) {
            const std::optional<QString> raw = cell(line, columns[k]);
            const QString text = raw ? trimmedWhitespace(*raw) : QString();
            if (text.isEmpty())
                continue;
            QString sideCode;
            const std::optional<Decimal> value = parseCSVAmount(text, &sideCode);
            if (!value) {
                leftOut(number, L10n::format(u"import_warning_detail_unreadable_amount", {elidedForMessage(text)}));
                return std::nullopt;
            }
            // A bank that fills the other column writes 0,00 there.
            if (!value->isZero()) {
                sides[k] = value->abs();
                code = sideCode;
            }
        }
        if (sides[0] && sides[1]) {
            leftOut(number, L10n::string(u"import_warning_detail_debit_and_credit"));
            return std::nullopt;
        }
        if (!sides[0] && !sides[1]) {
            leftOut(number, L10n::string(u"import_warning_detail_no_debit_or_credit"));
            return std::nullopt;
        }
        return sides[0] ? -*sides[0] : *sides[1];
    }

    std::optional<Transaction> read(const QStringList &line, qint64 number)
    {
        const std::optional<QString> dateCell = cell(line, date);
        if (!dateCell) {
            leftOut(number, L10n::string(u"import_warning_detail_no_date"));
            return std::nullopt;
        }
        auto known = dates.constFind(*dateCell);
        if (known == dates.constEnd())
            known = dates.insert(*dateCell, readDate(*dateCell));
        if (!*known) {
            leftOut(number, L10n::string(u"import_warning_detail_no_date"));
            return std::nullopt;
        }
        QString amountCode;
        std::optional<Decimal> value;
        if (amount) {
            const std::optional<QString> amountCell = cell(line, amount);
            value = amountCell ? parseCSVAmount(*amountCell, &amountCode) : std::nullopt;
            if (!value) {
                const QString written = amountCell ? trimmedWhitespace(*amountCell) : QString();
                leftOut(number, L10n::format(u"import_warning_detail_unreadable_amount", {elidedForMessage(written)}));
                return std::nullopt;
            }
        } else {
            value = debitOrCredit(line, number, amountCode);
            if (!value)
                return std::nullopt;
        }
        if (!TransactionEntryLimits::acceptsAmount(*value)) {
            leftOut(number, StatementRowChecks::amountTooLargeDetail());
            return std::nullopt;
        }
        std::optional<int> counterpartyColumn;
        const std::optional<QString> counterpartyText = firstText(line, counterparty, &counterpartyColumn);
        // The description names the row by its best text; the communication keeps them all.
        const std::optional<QString> bestCommunication = firstText(line, communication);
        const std::optional<QString> communicationText =
            communication.size() > 1 ? allTexts(line, communication) : bestCommunication;
        const std::optional<QString> typeCell = cell(line, type);
        const std::optional<QString> typeText = typeCell ? cleanText(*typeCell) : std::nullopt;

        QString description;
        if (counterpartyText && !isNan(counterpartyText))
            description = *counterpartyText;
        else if (bestCommunication && !isNan(bestCommunication))
            description = leadingUserCharacters(*bestCommunication, longestDescription);
        else if (typeText)
            description = *typeText;
        else if (!describesTextless) {
            leftOut(number, L10n::string(u"import_warning_detail_no_text"));
            return std::nullopt;
        }

        // The currency column, else a code written with the amount, else the euro.
        QString currencyCode = amountCode.isEmpty() || amountCode == euro() ? euro() : amountCode;
        if (const std::optional<QString> currencyCell = cell(line, currency)) {
            const QString trimmed = sharedTrimmed(*currencyCell);
            if (!trimmed.isEmpty())
                currencyCode = trimmed == euro() ? euro() : trimmed;
        }
        std::optional<QString> account;
        std::optional<int> accountColumn;
        for (int column : counterpartyAccount) {
            if (const std::optional<QString> accountCell = cell(line, column)) {
                QString trimmed = sharedTrimmed(*accountCell);
                if (!trimmed.isEmpty()) {
                    account = std::move(trimmed);
                    accountColumn = column;
                    break;
                }
            }
        }

        if (!statementAccount && ownAccount) {
            if (const std::optional<QString> accountCell = cell(line, ownAccount)) {
                if (QString trimmed = trimmedWhitespace(*accountCell); !trimmed.isEmpty() && !isNan(trimmed))
                    statementAccount = std::move(trimmed);
            }
        }

        if ((*known)->pastMonthEnd) {
            warnings.append(ImportWarning{number, L10n::format(u"import_warning_day_past_month_end",
                                                               {number, elidedForMessage(trimmedWhitespace(*dateCell))})});
        }
        sayLeftOut(line, counterparty, counterpartyColumn, number);
        sayLeftOut(line, counterpartyAccount, accountColumn, number);
        sayLeftOut(line, currencies, currency, number);
        sayLeftOut(line, types, type, number);
        OptionalText counterpartyStored = counterpartyText;
        OptionalText communicationStored = communicationText;
        checks.checkTexts(description, counterpartyStored, communicationStored, *value, (*known)->date, number,
                          warnings);
        checks.checkDate((*known)->date, number, warnings);
        Transaction transaction(QUuid::createUuid(), (*known)->date, std::move(description), *value, currencyCode,
                                std::move(counterpartyStored), std::move(communicationStored), std::nullopt,
                                std::nullopt, std::nullopt, false, BankSource::unknown, importedAt);
        transaction.setCounterpartyAccountNumber(std::move(account));
        return transaction;
    }
};

// Lines after the header too short to be data are left out like unreadable ones: counted
// and named, the warnings in line order.
static void countShortLines(AdaptiveCSVParser::Rows &rows, const QList<qint64> &shortLines)
{
    for (qint64 line : shortLines) {
        ++rows.skippedLineCount;
        rows.warnings.append(ImportWarning{
            line, L10n::format(u"import_warning_line_skipped", {line, L10n::string(u"import_warning_detail_too_few_cells")})});
    }
    if (!shortLines.isEmpty()) {
        std::stable_sort(rows.warnings.begin(), rows.warnings.end(),
                         [](const ImportWarning &a, const ImportWarning &b) { return a.line < b.line; });
    }
}

AdaptiveCSVParser::Rows AdaptiveCSVParser::finished(Rows rows) const
{
    if (rows.transactions.isEmpty())
        throw CSVParserError::noTransactionsFound();
    sortNewestFirst(rows.transactions);
    return rows;
}

// The file line of data line i: as detected, else counted from the header (a structure
// made by hand has no numbers).
static qint64 lineNumberOf(const CSVStructure &structure, qsizetype i)
{
    return i < structure.dataLineNumbers.size() ? structure.dataLineNumbers[i] : structure.headerRowIndex + 2 + i;
}

AdaptiveCSVParser::Rows AdaptiveCSVParser::parseRows(const CSVStructure &structure, const ColumnMapping &mapping) const
{
    return parseRows(structure, mapping, false);
}

AdaptiveCSVParser::Rows AdaptiveCSVParser::parseRows(const CSVStructure &structure, const ColumnMapping &mapping,
                                                     bool userMapping) const
{
    Rows rows;
    LineReader reader(mapping, structure.headers, rows.warnings);
    reader.describesTextless =
        userMapping && reader.counterparty.isEmpty() && reader.communication.isEmpty() && !reader.type;
    rows.transactions.reserve(structure.dataLines.size());
    for (qsizetype i = 0; i < structure.dataLines.size(); ++i) {
        if (std::optional<Transaction> transaction = reader.read(structure.dataLines[i], lineNumberOf(structure, i)))
            rows.transactions.append(std::move(*transaction));
        else
            ++rows.skippedLineCount;
    }
    rows.account = std::move(reader.statementAccount);
    countShortLines(rows, structure.shortLineNumbers);
    return finished(std::move(rows));
}

AdaptiveCSVParser::Rows AdaptiveCSVParser::parseRows(CSVStructure &&structure, const ColumnMapping &mapping) const
{
    Rows rows;
    LineReader reader(mapping, structure.headers, rows.warnings);
    // Each line's cells are let go once read, so the file is not held twice over.
    structure.rawContent.clear();
    QList<QStringList> lines = std::move(structure.dataLines);
    rows.transactions.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (std::optional<Transaction> transaction = reader.read(lines[i], lineNumberOf(structure, i)))
            rows.transactions.append(std::move(*transaction));
        else
            ++rows.skippedLineCount;
        lines[i] = QStringList();
    }
    rows.account = std::move(reader.statementAccount);
    lines = QList<QStringList>();
    countShortLines(rows, structure.shortLineNumbers);
    return finished(std::move(rows));
}

AdaptiveCSVParser::Rows AdaptiveCSVParser::parseRows(const DelimiterDetector::Layout &layout,
                                                     const ColumnMapping &mapping) const
{
    Rows rows;
    LineReader reader(mapping, layout.headers, rows.warnings);
    QList<qint64> shortLines;
    rows.transactions.reserve(layout.records.size() - layout.header.index - 1);
    for (qsizetype i = layout.header.index + 1; i < layout.records.size(); ++i) {
        const qint64 number = layout.records[i].line;
        const std::optional<QStringList> cells = layout.dataCells(i);
        if (!cells)
            shortLines.append(number);
        else if (std::optional<Transaction> transaction = reader.read(*cells, number))
            rows.transactions.append(std::move(*transaction));
        else
            ++rows.skippedLineCount;
    }
    rows.account = std::move(reader.statementAccount);
    countShortLines(rows, shortLines);
    return finished(std::move(rows));
}

AdaptiveCSVParser::DetectedColumns AdaptiveCSVParser::detectColumns(const QByteArray &data) const
{
    CSVStructure structure = delimiterDetector.detect(data);
    ColumnClassifier::Classification classification = columnClassifier.classify(structure);
    return {std::move(structure), std::move(classification.columns), classification.confidence};
}

QList<Transaction> AdaptiveCSVParser::reparseWithMapping(const QByteArray &data, const ColumnMapping &mapping) const
{
    return parse(data, delimiterDetector.detect(data), mapping);
}

// A model's proposal is read at once only when the parser can read what it proposes:
// every sampled cell of its date column a date, of its amount column an amount.
static bool parserReads(const ColumnClassifier::Classification &classification)
{
    bool date = false;
    bool amount = false;
    for (const DetectedColumn &column : classification.columns) {
        if (column.assignedRole == ColumnRole::date && !date) {
            date = !column.sampleValues.isEmpty()
                && std::all_of(column.sampleValues.begin(), column.sampleValues.end(),
                               [](const QString &s) { return AdaptiveCSVParser::parseDate(s).has_value(); });
            if (!date)
                return false;
        } else if (column.assignedRole == ColumnRole::amount && !amount) {
            amount = !column.sampleValues.isEmpty()
                && std::all_of(column.sampleValues.begin(), column.sampleValues.end(),
                               [](const QString &s) { return parseCSVAmount(s).has_value(); });
            if (!amount)
                return false;
        }
    }
    return date && amount;
}

ImportResult AdaptiveCSVParser::parseAdaptive(const QByteArray &data) const
{
    return parseAdaptive(data, delimiterDetector.layout(data));
}

ImportResult AdaptiveCSVParser::parseAdaptive(const QByteArray &data, CSVStructure structure) const
{
    const CSVStructure &head = structure;
    return adaptiveResult(data, head, [&](const ColumnMapping &mapping) { return parseRows(std::move(structure), mapping); });
}

ImportResult AdaptiveCSVParser::parseAdaptive(const QByteArray &data, DelimiterDetector::Layout layout) const
{
    const CSVStructure head = DelimiterDetector::structure(layout, headDataLines);
    return adaptiveResult(data, head, [&](const ColumnMapping &mapping) { return parseRows(layout, mapping); });
}

// The roles told from the head's samples, then the rows read by `readRows(mapping)`
// when sure enough.
template<typename ReadRows>
ImportResult AdaptiveCSVParser::adaptiveResult(const QByteArray &data, const CSVStructure &head, ReadRows readRows) const
{
    ColumnClassifier::Classification held = columnClassifier.classify(head);
    if (held.confidence < autoParseConfidence && languageModel) {
        std::optional<ColumnClassifier::Classification> proposal = columnClassifier.classifyWithAI(head, *languageModel);
        if (proposal && parserReads(*proposal))
            held = std::move(*proposal);
    }

    ImportResult result;
    result.sourceType = ImportSourceType::csv;
    result.detectedBank = BankSource::unknown;
    result.needsUserConfirmation = true;
    // Kept before the rows consume the structure.
    result.csvHead = ImportResult::headOf(head);
    if (held.confidence >= autoParseConfidence) {
        ColumnMapping mapping;
        for (const DetectedColumn &column : held.columns) {
            if (column.assignedRole != ColumnRole::ignore)
                mapping.insert(column.id, column.assignedRole);
        }
        try {
            Rows rows = readRows(mapping);
            result.transactions = std::move(rows.transactions);
            result.skippedLineCount = rows.skippedLineCount;
            result.warnings = std::move(rows.warnings);
            result.sourceAccountNumber = std::move(rows.account);
            result.needsUserConfirmation = false;
        } catch (const CSVParserError &) {
            // The user confirms the columns instead.
        }
    }
    result.detectedColumns = std::move(held.columns);
    result.csvData = data;
    // The bank's own export names its bank by its columns, else by its account's IBAN.
    nameStatementBank(result, BankHeaderTable::bankOfLayout(head.headers));
    return result;
}
