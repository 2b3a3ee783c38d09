/*
 * Hands each export to a static function of the matching export service; the object adds nothing
 * and holds no state of its own.
 */
#include "shell/ExportRenderers.h"

#include "data/CSVExportService.h"
#include "data/PDFExportService.h"

QByteArray ExportRenderers::csv(const QList<Transaction> &transactions, const QHash<QUuid, QString> &accountNames)
{
    return CSVExportService::csvString(transactions, accountNames);
}

QByteArray ExportRenderers::pdf(const QList<Transaction> &transactions, const QDateTime &generatedOn)
{
    return PDFExportService::makeReport(transactions, generatedOn);
}
