#include "stores/commit/StatementReading.h"
#include "stores/commit/ImportLog.h"

#include "import/StatementFile.h"
#include "import/StatementFileError.h"
#include "import/StatementFormat.h"

#include <QFileInfo>

#include <algorithm>
#include <variant>

Q_LOGGING_CATEGORY(lcImport, "TransactionStore.import", QtInfoMsg)

FileReading readStatementFile(const QString &path)
{
    FileReading reading;
    const QString name = QFileInfo(path).fileName();
    QByteArray data;
    try {
        data = StatementFile::read(path);
        // Told apart before any reader sees the bytes, which would name a format they lack.
        if (StatementFile::isBlank(data))
            throw StatementFileError::empty(name);
        if (!StatementFile::looksLikeText(data))
            throw StatementFileError::notText(name);
        // The format's reader; a CSV goes to the CSV front, which maps its columns first.
        const StatementFormat &format = StatementFormat::of(path, data);
        if (format.isCSV()) {
            reading.isCSV = true;
            reading.csvData = std::move(data);
        } else if (StatementFormat::Reading read = format.read(data, name); std::holds_alternative<ImportResult>(read)) {
            reading.result = std::move(std::get<ImportResult>(read));
        } else {
            reading.failure = std::get<std::shared_ptr<const LocalizedError>>(std::move(read));
        }
    } catch (const StatementFileError &error) {
        reading.failure = std::make_shared<const StatementFileError>(error);
    } catch (const std::exception &error) {
        // Out of memory and the like: no reader's text fits, the window says unreadable.
        qCWarning(lcImport) << "statement not read:" << error.what();
    }
    return reading;
}

void logWarnings(const ImportResult &result)
{
    if (!lcImport().isDebugEnabled())
        return;
    constexpr qsizetype shown = 20;
    if (!result.warnings.isEmpty()) {
        QList<qint64> lines;
        for (qsizetype i = 0; i < std::min(shown, result.warnings.size()); ++i)
            lines.append(result.warnings[i].line);
        qCDebug(lcImport) << result.warnings.size() << "reader warnings, at lines" << lines;
    }
    if (result.skippedLineCount > 0)
        qCDebug(lcImport) << result.skippedLineCount << "CSV lines left out";
}
