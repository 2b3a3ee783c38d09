/*
 * Supplies the column mapping with headers and sample rows of an imported CSV, from the small kept
 * head where that is enough and otherwise by detecting the whole file again. A failed detection
 * becomes an empty optional in mappingInputs(), which the other methods turn into empty lists.
 */
#include "import/ImportResult.h"

#include "import/CSVParserError.h"
#include "import/DelimiterDetector.h"
#include "localization/L10n.h"
#include "localization/PluralChoice.h"

ImportResult::CSVHead ImportResult::headOf(const CSVStructure &structure)
{
    return CSVHead{structure.headers, structure.dataLines.first(std::min(keptHeadRows, structure.dataLines.size()))};
}

QList<QStringList> ImportResult::sampleRows(qsizetype limit) const
{
    if (!csvData || limit <= 0)
        return {};
    // A head shorter than the kept number holds the whole file.
    if (csvHead && (limit <= csvHead->rows.size() || csvHead->rows.size() < keptHeadRows))
        return csvHead->rows.first(std::min(limit, csvHead->rows.size()));
    // With a full head of 5 rows, a limit of 5 is answered above, while a limit of 6 comes here.
    const std::optional<MappingInputs> inputs = mappingInputs();
    if (!inputs)
        return {};
    return inputs->structure.dataLines.first(std::min(limit, inputs->structure.dataLines.size()));
}

QList<DetectedColumn> ImportResult::mappingColumns() const
{
    // An empty list of detected columns counts as none, so the headers are still offered for
    // mapping.
    if (detectedColumns && !detectedColumns->isEmpty())
        return *detectedColumns;
    QStringList headers;
    if (csvHead) {
        headers = csvHead->headers;
    } else if (const std::optional<MappingInputs> inputs = mappingInputs()) {
        headers = inputs->structure.headers;
    }
    QList<DetectedColumn> columns;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        DetectedColumn column;
        // The id is the header's position, which keys the column in a mapping; the role keeps its
        // default, ignore.
        column.id = int(i);
        column.header = headers.at(i);
        columns.append(column);
    }
    return columns;
}

std::optional<ImportResult::MappingInputs> ImportResult::mappingInputs() const
{
    if (!csvData)
        return std::nullopt;
    try {
        return MappingInputs{*csvData, DelimiterDetector().detect(*csvData)};
    } catch (const CSVParserError &) {
        return std::nullopt;
    }
}

QString ImportResult::skippedLinesText() const
{
    if (skippedLineCount <= 0)
        return {};
    return L10n::format(PluralChoice::takesOne(skippedLineCount) ? u"import_skipped_lines_one" : u"import_skipped_lines_other",
                        {qint64(skippedLineCount)});
}
