#include "import/AdaptiveCSVParser.h"

#include "core/Clock.h"
#include "import/CSVParserError.h"
#include "import/DatePatternReader.h"
#include "import/ReaderText.h"
#include "import/StatementAmount.h"
#include "localization/L10n.h"
#include "model/UserCharacters.h"
#include "platform/LanguageModel.h"

#include <QHash>
#include <QUuid>

namespace {

constexpr QStringView datePatterns[] = {u"dd/MM/yyyy", u"d/MM/yyyy", u"dd-MM-yyyy", u"yyyy-MM-dd",
                                        u"dd.MM.yyyy", u"dd/MM/yy",   u"d/M/yyyy"};

const QString &euro()
{
    static const QString code = QStringLiteral("EUR");
    return code;
}

bool isNan(const std::optional<QString> &text)
{
    return text && text->toLower() == u"nan";
}

std::optional<int> columnFor(const ColumnMapping &mapping, ColumnRole role)
{
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it) {
        if (it.value() == role)
            return it.key();
    }
    return std::nullopt;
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

std::optional<QDateTime> AdaptiveCSVParser::parseDate(QStringView text)
{
    const QString trimmed = trimmedWhitespace(text);
    for (QStringView pattern : datePatterns) {
        const std::optional<QDate> day = DatePatternReader::read(trimmed, pattern);
        if (day && day->year() >= 1970 && day->year() <= 2100)
            return brusselsMidnight(day->year(), day->month(), day->day());
    }
    return std::nullopt;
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

std::optional<Decimal> parseCSVAmount(QStringView text)
{
    QString plain = trimmedWhitespace(text);
    plain.remove(QChar(0x20AC));
    plain.remove(u' ');
    return parseStatementAmount(plain);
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
    return parseRows(structure, mapping).transactions;
}

// The columns of one mapping, and the dates read so far.
struct AdaptiveCSVParser::LineReader
{
    std::optional<int> date;
    std::optional<int> amount;
    std::optional<int> counterparty;
    std::optional<int> communication;
    std::optional<int> currency;
    std::optional<int> type;
    std::optional<int> counterpartyAccount;
    // Statements repeat few dates: each distinct cell is read once.
    QHash<QString, std::optional<QDateTime>> dates;
    // One import, one moment: asking the clock per row costs a system call each.
    const QDateTime importedAt = Clock::now();

    explicit LineReader(const ColumnMapping &mapping)
        : date(columnFor(mapping, ColumnRole::date))
        , amount(columnFor(mapping, ColumnRole::amount))
        , counterparty(columnFor(mapping, ColumnRole::counterparty))
        , communication(columnFor(mapping, ColumnRole::communication))
        , currency(columnFor(mapping, ColumnRole::currency))
        , type(columnFor(mapping, ColumnRole::transactionType))
        , counterpartyAccount(columnFor(mapping, ColumnRole::counterpartyAccount))
    {
        if (!date || !amount)
            throw CSVParserError::invalidFormat(L10n::string(u"error_csv_detail_missing_date_amount_mapping"));
    }

    std::optional<Transaction> read(const QStringList &line)
    {
        const std::optional<QString> dateCell = cell(line, date);
        const std::optional<QString> amountCell = cell(line, amount);
        if (!dateCell || !amountCell)
            return std::nullopt;
        auto known = dates.constFind(*dateCell);
        if (known == dates.constEnd())
            known = dates.insert(*dateCell, parseDate(*dateCell));
        const std::optional<Decimal> value = parseCSVAmount(*amountCell);
        if (!*known || !value)
            return std::nullopt;
        const std::optional<QString> counterpartyCell = cell(line, counterparty);
        const std::optional<QString> communicationCell = cell(line, communication);
        const std::optional<QString> typeCell = cell(line, type);
        const std::optional<QString> counterpartyText = counterpartyCell ? cleanText(*counterpartyCell) : std::nullopt;
        const std::optional<QString> communicationText = communicationCell ? cleanText(*communicationCell) : std::nullopt;
        const std::optional<QString> typeText = typeCell ? cleanText(*typeCell) : std::nullopt;

        QString description;
        if (counterpartyText && !isNan(counterpartyText))
            description = *counterpartyText;
        else if (communicationText && !isNan(communicationText))
            description = leadingUserCharacters(*communicationText, longestDescription);
        else if (typeText)
            description = *typeText;
        else
            return std::nullopt;

        QString currencyCode = euro();
        if (const std::optional<QString> currencyCell = cell(line, currency)) {
            const QString trimmed = sharedTrimmed(*currencyCell);
            if (!trimmed.isEmpty() && trimmed != euro())
                currencyCode = trimmed;
        }
        std::optional<QString> account;
        if (const std::optional<QString> accountCell = cell(line, counterpartyAccount)) {
            QString trimmed = sharedTrimmed(*accountCell);
            if (!trimmed.isEmpty())
                account = std::move(trimmed);
        }

        Transaction transaction(QUuid::createUuid(), **known, description, *value, currencyCode, counterpartyText,
                                communicationText, std::nullopt, std::nullopt, std::nullopt, false, BankSource::unknown,
                                importedAt);
        transaction.setCounterpartyAccountNumber(std::move(account));
        return transaction;
    }
};

AdaptiveCSVParser::Rows AdaptiveCSVParser::finished(Rows rows) const
{
    if (rows.transactions.isEmpty())
        throw CSVParserError::noTransactionsFound();
    categorizer.categorizeInPlace(rows.transactions);
    sortNewestFirst(rows.transactions);
    return rows;
}

AdaptiveCSVParser::Rows AdaptiveCSVParser::parseRows(const CSVStructure &structure, const ColumnMapping &mapping) const
{
    LineReader reader(mapping);
    Rows rows;
    rows.transactions.reserve(structure.dataLines.size());
    for (const QStringList &line : structure.dataLines) {
        if (std::optional<Transaction> transaction = reader.read(line))
            rows.transactions.append(std::move(*transaction));
        else
            ++rows.skippedLineCount;
    }
    return finished(std::move(rows));
}

AdaptiveCSVParser::Rows AdaptiveCSVParser::parseRows(CSVStructure &&structure, const ColumnMapping &mapping) const
{
    LineReader reader(mapping);
    // Each line's cells are let go once read, so the file is not held twice over.
    structure.rawContent.clear();
    QList<QStringList> lines = std::move(structure.dataLines);
    Rows rows;
    rows.transactions.reserve(lines.size());
    for (QStringList &line : lines) {
        if (std::optional<Transaction> transaction = reader.read(line))
            rows.transactions.append(std::move(*transaction));
        else
            ++rows.skippedLineCount;
        line = QStringList();
    }
    lines = QList<QStringList>();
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
    return parseAdaptive(data, delimiterDetector.detect(data));
}

ImportResult AdaptiveCSVParser::parseAdaptive(const QByteArray &data, CSVStructure structure) const
{
    ColumnClassifier::Classification held = columnClassifier.classify(structure);
    if (held.confidence < autoParseConfidence && languageModel) {
        std::optional<ColumnClassifier::Classification> proposal = columnClassifier.classifyWithAI(structure, *languageModel);
        if (proposal && parserReads(*proposal))
            held = std::move(*proposal);
    }

    ImportResult result;
    result.sourceType = ImportSourceType::csv;
    result.detectedBank = BankSource::unknown;
    result.needsUserConfirmation = true;
    // Kept before the rows consume the structure.
    result.csvHead = ImportResult::headOf(structure);
    if (held.confidence >= autoParseConfidence) {
        ColumnMapping mapping;
        for (const DetectedColumn &column : held.columns) {
            if (column.assignedRole != ColumnRole::ignore)
                mapping.insert(column.id, column.assignedRole);
        }
        try {
            Rows rows = parseRows(std::move(structure), mapping);
            result.transactions = std::move(rows.transactions);
            result.skippedLineCount = rows.skippedLineCount;
            result.needsUserConfirmation = false;
        } catch (const CSVParserError &) {
            // The user confirms the columns instead.
        }
    }
    result.detectedColumns = std::move(held.columns);
    result.csvData = data;
    return result;
}
