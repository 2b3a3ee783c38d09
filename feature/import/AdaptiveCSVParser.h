#pragma once

#include "core/Decimal.h"
#include "import/CSVStructure.h"
#include "import/ColumnClassifier.h"
#include "import/DelimiterDetector.h"
#include "import/ImportResult.h"
#include "model/ColumnRole.h"
#include "model/Transaction.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <memory>
#include <optional>

class LanguageModel;

// Column position to role.
using ColumnMapping = QMap<int, ColumnRole>;

// Reads a CSV file of any layout once it knows which column holds which role; the
// automatic path detects the layout and the roles itself and reads the file at once
// when it is sure enough. Rows come out newest first, without category: the import
// commit's cascade decides every row (learned rules first). A value type; every
// operation may run on any thread, and parseAdaptive() blocks while the language
// model answers, so it runs in a worker. Failures are thrown as CSVParserError.
class AdaptiveCSVParser
{
public:
    DelimiterDetector delimiterDetector;
    ColumnClassifier columnClassifier;
    // Asked for a second opinion when the heuristics are unsure; never null.
    std::shared_ptr<LanguageModel> languageModel;

    static constexpr float autoParseConfidence = 0.7f;
    static constexpr int longestDescription = 100;   // user characters of a communication

    struct Rows
    {
        QList<Transaction> transactions;
        qsizetype skippedLineCount = 0;
        QList<ImportWarning> warnings;  // each line left out, each day read as its month's last
        std::optional<QString> account;  // the first cell of the account column, trimmed
    };

    struct CSVDate
    {
        QDateTime date;
        bool pastMonthEnd = false;  // the cell names a day its month lacks: read as the last
    };

    struct DetectedColumns
    {
        CSVStructure structure;
        QList<DetectedColumn> columns;
        float confidence = 0.0f;
    };

    AdaptiveCSVParser();

    // The rows of the structure's data lines under the mapping (`data` is not read).
    // invalidFormat when the mapping has no date column, or neither an amount column
    // nor a debit and a credit column; noTransactionsFound when no line gives a row. A
    // signed amount column wins over debit and credit columns; without one, a debit is
    // money out and a credit money in whatever sign is written. Of several columns of
    // one role the best ranked by BankHeaderTable that holds text is read; of several
    // communication columns the communication keeps every text in rank order (the
    // description takes the best), and a value of another column of a role that holds
    // one (counterparty, its account, currency, type) that is not stored is warned of,
    // once per column. A line
    // without a readable date or amount, with both or neither of debit and credit, or
    // without any text for the description, is left out, counted and warned of. The
    // user's own mapping (parse()) may name no text column at all: its lines are then
    // kept, each described by its kind and day with a warning, as a reader describes a
    // line without words; the automatic path (parseRows()) leaves them out.
    QList<Transaction> parse(const QByteArray &data, const CSVStructure &structure, const ColumnMapping &mapping) const;
    Rows parseRows(const CSVStructure &structure, const ColumnMapping &mapping) const;
    // The same, letting go of the structure's text and cells as the rows are made.
    Rows parseRows(CSVStructure &&structure, const ColumnMapping &mapping) const;
    // The same over a layout, each line split as it is read: the cells of the whole
    // file are never held at once.
    Rows parseRows(const DelimiterDetector::Layout &layout, const ColumnMapping &mapping) const;

    // The automatic path: structure detection (its errors are thrown), column roles,
    // the model when the roles are unsure, then the rows when sure enough; otherwise
    // the result asks the user to confirm the columns. Blocks: run it in a worker.
    ImportResult parseAdaptive(const QByteArray &data) const;
    // The same over the structure or the layout already detected in `data`.
    ImportResult parseAdaptive(const QByteArray &data, CSVStructure structure) const;
    ImportResult parseAdaptive(const QByteArray &data, DelimiterDetector::Layout layout) const;

    // The data lines the column roles are told from (their samples, the model's prompt)
    // and the result's head is kept of: no more of a layout is split before the rows.
    static constexpr qsizetype headDataLines =
        std::max({qsizetype(ColumnClassifier::sampleLines), qsizetype(ColumnClassifier::modelSampleLines),
                  ImportResult::keptHeadRows});

    DetectedColumns detectColumns(const QByteArray &data) const;
    QList<Transaction> reparseWithMapping(const QByteArray &data, const ColumnMapping &mapping) const;

    // Local midnight (localMidnight) of the day written in the cell, by the first of
    // seven fixed patterns that reads the whole cell as a day of the years 1970 to 2100;
    // failing that, a day 29 to 31 its month lacks, written in one of the patterns, is
    // the month's last day (pastMonthEnd).
    static std::optional<CSVDate> readDate(QStringView text);
    static std::optional<QDateTime> parseDate(QStringView text);
    // The last day of the month, when the text writes in the pattern a day 29 to 31 that
    // its month lacks; none otherwise.
    static std::optional<QDateTime> pastMonthEndDate(QStringView text, QStringView pattern);
    // Trimmed, blanks between words made one space (line breaks kept); none when empty.
    static std::optional<QString> cleanText(QStringView text);
    static std::optional<QString> cleanText(const QString &text);

private:
    struct LineReader;
    Rows finished(Rows rows) const;
    Rows parseRows(const CSVStructure &structure, const ColumnMapping &mapping, bool userMapping) const;
    template<typename ReadRows>
    ImportResult adaptiveResult(const QByteArray &data, const CSVStructure &head, ReadRows readRows) const;
};

// The amount of a CSV cell: blanks, euro signs and a leading or trailing currency code
// ("-27,45 EUR") dropped, then as parseStatementAmount(). None when the cell is no
// amount. `currencyCode`, when given, gets the code upper-cased (empty without one).
std::optional<Decimal> parseCSVAmount(QStringView text, QString *currencyCode = nullptr);

// Newest first; rows of one moment keep their order.
void sortNewestFirst(QList<Transaction> &transactions);

// The first `count` user-perceived characters of the text.
QString leadingUserCharacters(QStringView text, qsizetype count);
