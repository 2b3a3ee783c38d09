#pragma once

#include "categorization/TransactionCategorizer.h"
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

#include <memory>
#include <optional>

class LanguageModel;

// Column position to role.
using ColumnMapping = QMap<int, ColumnRole>;

// Reads a CSV file of any layout once it knows which column holds which role; the
// automatic path detects the layout and the roles itself and reads the file at once
// when it is sure enough. Rows come out categorised, newest first. A value type; every
// operation may run on any thread, and parseAdaptive() blocks while the language
// model answers, so it runs in a worker. Failures are thrown as CSVParserError.
class AdaptiveCSVParser
{
public:
    DelimiterDetector delimiterDetector;
    ColumnClassifier columnClassifier;
    TransactionCategorizer categorizer;
    // Asked for a second opinion when the heuristics are unsure; never null.
    std::shared_ptr<LanguageModel> languageModel;

    static constexpr float autoParseConfidence = 0.7f;
    static constexpr int longestDescription = 100;   // user characters of a communication

    struct Rows
    {
        QList<Transaction> transactions;
        qsizetype skippedLineCount = 0;
    };

    struct DetectedColumns
    {
        CSVStructure structure;
        QList<DetectedColumn> columns;
        float confidence = 0.0f;
    };

    AdaptiveCSVParser();

    // The rows of the structure's data lines under the mapping (`data` is not read).
    // invalidFormat when the mapping has no date or no amount column,
    // noTransactionsFound when no line gives a row. A line without a readable date or
    // amount, or without any text for the description, is left out and counted.
    QList<Transaction> parse(const QByteArray &data, const CSVStructure &structure, const ColumnMapping &mapping) const;
    Rows parseRows(const CSVStructure &structure, const ColumnMapping &mapping) const;
    // The same, letting go of the structure's text and cells as the rows are made.
    Rows parseRows(CSVStructure &&structure, const ColumnMapping &mapping) const;

    // The automatic path: structure detection (its errors are thrown), column roles,
    // the model when the roles are unsure, then the rows when sure enough; otherwise
    // the result asks the user to confirm the columns. Blocks: run it in a worker.
    ImportResult parseAdaptive(const QByteArray &data) const;
    // The same over the structure already detected in `data`.
    ImportResult parseAdaptive(const QByteArray &data, CSVStructure structure) const;

    DetectedColumns detectColumns(const QByteArray &data) const;
    QList<Transaction> reparseWithMapping(const QByteArray &data, const ColumnMapping &mapping) const;

    // Midnight Europe/Brussels of the day written in the cell, by the first of seven
    // fixed patterns that reads the whole cell as a day of the years 1970 to 2100.
    static std::optional<QDateTime> parseDate(QStringView text);
    // Trimmed, blanks between words made one space (line breaks kept); none when empty.
    static std::optional<QString> cleanText(QStringView text);
    static std::optional<QString> cleanText(const QString &text);

private:
    struct LineReader;
    Rows finished(Rows rows) const;
};

// The amount of a CSV cell: blanks and euro signs dropped, then as
// parseStatementAmount(). None when the cell is no amount.
std::optional<Decimal> parseCSVAmount(QStringView text);

// Newest first; rows of one moment keep their order.
void sortNewestFirst(QList<Transaction> &transactions);

// The first `count` user-perceived characters of the text.
QString leadingUserCharacters(QStringView text, qsizetype count);
