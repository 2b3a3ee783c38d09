/*
 * Turns the bytes of a semicolon-separated statement into transactions, newest first, with a
 * warning for the rows it leaves out. parseRows() decodes the file, cuts it into records and maps
 * header names to cell positions; each record then passes through date, amount and text in that
 * order, and the first one that fails drops the row. A problem with the whole file throws, while a
 * problem with one row is counted and reading goes on.
 */
#include "import/CrelanParser.h"

#include "core/Clock.h"
#include "import/AdaptiveCSVParser.h"
#include "import/CSVParserError.h"
#include "import/DatePatternReader.h"
#include "import/DelimiterDetector.h"
#include "import/ReaderText.h"
#include "import/StatementRowChecks.h"
#include "import/TextEncoding.h"
#include "localization/L10n.h"

#include <QHash>
#include <QUuid>

#include <cstring>

namespace {

// None means the header lacks the column or this row is too short to reach it; a cell that is
// there but empty comes back as an empty string. Callers rely on that difference.
std::optional<QString> usable(const QStringList &cells, const QHash<QString, int> &columns, QStringView name)
{
    const auto it = columns.constFind(name.toString());
    if (it == columns.constEnd() || *it >= cells.size())
        return std::nullopt;
    return cells[*it];
}

// Decomposition splits é into e and a combining mark, the marks are dropped, and the rest is
// composed again. Letters that have no decomposition, such as ø, stay as they are. Pure ASCII text
// is returned at once, without normalizing.
QString withoutDiacritics(const QString &text)
{
    bool plain = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            kept += c;
    }
    return kept.normalized(QString::NormalizationForm_C);
}

// The ASCII `name` in `data`, double quotes allowed between its letters (a cell drops
// them); the letters of every decoding read here are its bytes.
bool holdsName(QByteArrayView data, QByteArrayView name)
{
    const char *const begin = data.data();
    const char *const end = begin + data.size();
    for (const char *at = begin; at < end;) {
        at = static_cast<const char *>(std::memchr(at, name[0], size_t(end - at)));
        if (!at)
            return false;
        const char *p = at + 1;
        qsizetype matched = 1;
        // A quote between letters is passed over without counting as a match, so Tegen"partij
        // still matches Tegenpartij; any other differing byte ends this attempt.
        while (matched < name.size() && p < end) {
            if (*p == name[matched])
                ++matched;
            else if (*p != '"')
                break;
            ++p;
        }
        if (matched == name.size())
            return true;
        // The search resumes one byte after the last starting point, not where the match broke
        // off, so a name that begins inside a failed attempt is still found.
        ++at;
    }
    return false;
}

} // namespace

bool CrelanParser::mayHoldRows(QByteArrayView data)
{
    // These are the same three names of which parseRows() demands at least one, so a new source
    // for the description has to be added in both places. A hit anywhere in the data counts, even
    // outside the header.
    return holdsName(data, "Tegenpartij") || holdsName(data, "Mededeling") || holdsName(data, "Type verrichting");
}

QStringList CrelanParser::parseCSVLine(QStringView line)
{
    return DelimiterDetector::parseCSVLine(line, u';');
}

std::optional<QString> CrelanParser::cleanText(QStringView text)
{
    return AdaptiveCSVParser::cleanText(withoutDiacritics(trimmedWhitespace(text)));
}

BankCSVParser::Rows CrelanParser::parseRows(const QByteArray &data) const
{
    std::optional<QString> text;
    // UTF-8 has to come first: the single-byte encodings accept nearly any bytes and would read a
    // UTF-8 é as two wrong characters.
    for (TextEncoding encoding : {TextEncoding::utf8, TextEncoding::windowsCP1252, TextEncoding::isoLatin1}) {
        text = decodeText(data, encoding);
        if (text && text->contains(u';'))
            break;
        // Clearing a decoding without ";" lets the next one be tried, and leaves text empty after
        // the last so that the check below throws.
        text.reset();
    }
    if (!text)
        throw CSVParserError::invalidEncoding();

    const QList<QStringView> lines = DelimiterDetector::records(*text);
    if (lines.size() < 2)
        throw CSVParserError::invalidFormat(L10n::string(u"error_csv_detail_file_empty"));

    QHash<QString, int> columns;
    const QStringList header = parseCSVLine(lines.first());
    for (int i = 0; i < int(header.size()); ++i)
        columns.insert(trimmedWhitespace(header[i]), i);  // a repeated header: the later column wins
    if (!columns.contains(QStringLiteral("Datum")) || !columns.contains(QStringLiteral("Bedrag")))
        throw CSVParserError::invalidFormat(L10n::string(u"error_csv_detail_missing_columns"));
    // Without a column to describe a row, every row would be left out: say so before
    // reading them (another bank's export with a "Datum" and a "Bedrag" lands here).
    if (!columns.contains(QStringLiteral("Tegenpartij")) && !columns.contains(QStringLiteral("Mededeling"))
        && !columns.contains(QStringLiteral("Type verrichting")))
        throw CSVParserError::noTransactionsFound();

    const QString euro = QStringLiteral("EUR");
    const QDateTime importedAt = Clock::now();
    StatementRowChecks checks(importedAt);
    // Warnings name the line of the file on which a record starts, which differs from its index
    // once blank lines are dropped or a quoted cell spans lines.
    const QList<qint64> numbers = DelimiterDetector::lineNumbers(*text, lines);
    // Each distinct date cell read once; true where it names a day its month lacks.
    QHash<QString, std::optional<std::pair<QDateTime, bool>>> dates;
    Rows rows;
    // Keeps the count and the warning in step for rows dropped in this loop.
    const auto leftOut = [&](qint64 line, const QString &detail) {
        ++rows.skippedLineCount;
        rows.warnings.append(ImportWarning{line, L10n::format(u"import_warning_line_skipped", {line, detail})});
    };
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qint64 number = numbers[i];
        const QStringList cells = parseCSVLine(trimmedWhitespace(lines[i]));
        const std::optional<QString> dateCell = usable(cells, columns, u"Datum");
        const std::optional<QString> amountCell = usable(cells, columns, u"Bedrag");
        if (!dateCell) {
            leftOut(number, L10n::string(u"import_warning_detail_no_date"));
            continue;
        }
        const QString dateText = trimmedWhitespace(*dateCell);
        auto known = dates.constFind(dateText);
        if (known == dates.constEnd()) {
            std::optional<std::pair<QDateTime, bool>> date;
            // The strict reader refuses a day such as 31/04/24, as April has 30 days; only then is
            // pastMonthEndDate() asked, and its date is marked true so that the row gets a warning
            // later. A valid day without a local midnight stays without a date.
            if (const std::optional<QDate> day = DatePatternReader::read(dateText, u"dd/MM/yy")) {
                if (const std::optional<QDateTime> midnight = localMidnight(day->year(), day->month(), day->day()))
                    date = std::pair(*midnight, false);
            } else if (const std::optional<QDateTime> last = AdaptiveCSVParser::pastMonthEndDate(dateText, u"dd/MM/yy")) {
                date = std::pair(*last, true);
            }
            // Failed reads are stored too, as an empty value, so a repeated bad date cell is not
            // parsed again but still drops each of its rows.
            known = dates.insert(dateText, date);
        }
        if (!*known) {
            leftOut(number, L10n::string(u"import_warning_detail_no_date"));
            continue;
        }
        QString amountCode;
        // amountCode receives a currency written inside the amount cell, which serves below when
        // the row has no currency cell.
        const std::optional<Decimal> amount = amountCell ? parseCSVAmount(*amountCell, &amountCode) : std::nullopt;
        if (!amount) {
            const QString written = amountCell ? trimmedWhitespace(*amountCell) : QString();
            leftOut(number, L10n::format(u"import_warning_detail_unreadable_amount", {elidedForMessage(written)}));
            continue;
        }
        const auto cleaned = [&](QStringView name) -> std::optional<QString> {
            const std::optional<QString> value = usable(cells, columns, name);
            return value ? cleanText(*value) : std::nullopt;
        };
        const std::optional<QString> counterparty = cleaned(u"Tegenpartij");
        const std::optional<QString> communication = cleaned(u"Mededeling");
        const std::optional<QString> type = cleaned(u"Type verrichting");

        QString description;
        // The first usable text wins: counterparty, then communication, then transaction type. A
        // literal "nan" is passed over in the first two but not in the type. The communication is
        // shortened only for the description; the stored communication starts from the full text.
        if (counterparty && *counterparty != u"nan")
            description = *counterparty;
        else if (communication && *communication != u"nan")
            description = leadingUserCharacters(*communication, AdaptiveCSVParser::longestDescription);
        else if (type)
            description = *type;
        else {
            leftOut(number, L10n::string(u"import_warning_detail_no_text"));
            continue;
        }

        // Crelan writes the currency when it has the column, even an empty one.
        const std::optional<QString> currencyCell = usable(cells, columns, u"Munt");
        // With a "Munt" cell its text is taken, even when empty. A row without that cell uses the
        // code found with the amount, for example USD, and otherwise EUR; this also covers a row
        // too short to reach the column.
        const QString currency = currencyCell ? trimmedWhitespace(*currencyCell)
            : amountCode.isEmpty()            ? euro
                                              : amountCode;
        std::optional<QString> counterpartyAccount;
        if (const std::optional<QString> accountCell = usable(cells, columns, u"Rekening tegenpartij")) {
            const QString trimmed = trimmedWhitespace(*accountCell);
            if (!trimmed.isEmpty())
                counterpartyAccount = trimmed;
        }
        // Reported only once date, amount and text have been accepted, so a row dropped by those
        // steps carries just the reason it was dropped.
        if ((*known)->second) {
            rows.warnings.append(ImportWarning{
                number, L10n::format(u"import_warning_day_past_month_end", {number, elidedForMessage(dateText)})});
        }
        // This check is handed the warning list itself, so only the count is raised here; calling
        // leftOut() would add a second entry.
        if (!StatementRowChecks::keepsAmount(*amount, number, rows.warnings)) {
            ++rows.skippedLineCount;
            continue;
        }
        OptionalText counterpartyStored = counterparty;
        OptionalText communicationStored = communication;
        // The texts have to be checked before they are moved into the transaction below, since a
        // moved-from string no longer has a dependable value.
        checks.checkTexts(description, counterpartyStored, communicationStored, *amount, (*known)->first, number,
                          rows.warnings);
        checks.checkDate((*known)->first, number, rows.warnings);
        Transaction transaction(QUuid::createUuid(), (*known)->first, std::move(description), *amount, currency,
                                std::move(counterpartyStored), std::move(communicationStored), std::nullopt,
                                std::nullopt, std::nullopt, false, m_bankSource, importedAt);
        transaction.setCounterpartyAccountNumber(counterpartyAccount);
        rows.transactions.append(std::move(transaction));
    }
    // Throwing here also discards the warnings gathered so far, because they live in rows.
    if (rows.transactions.isEmpty())
        throw CSVParserError::noTransactionsFound();
    sortNewestFirst(rows.transactions);
    return rows;
}
