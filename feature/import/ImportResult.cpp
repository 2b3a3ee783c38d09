#include "import/ImportResult.h"

#include "import/CSVParserError.h"
#include "import/DelimiterDetector.h"
#include "localization/L10n.h"

QList<QStringList> ImportResult::sampleRows(qsizetype limit) const
{
    const std::optional<MappingInputs> inputs = mappingInputs();
    if (!inputs || limit <= 0)
        return {};
    return inputs->structure.dataLines.first(std::min(limit, inputs->structure.dataLines.size()));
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
    return L10n::format(skippedLineCount == 1 ? u"import_skipped_lines_one" : u"import_skipped_lines_other",
                        {qint64(skippedLineCount)});
}
