/*
 * Hands out the PDF report as bytes or as a file and leaves the drawing to PDFReportRenderer.
 * exportFile() renders before it makes the folder, so an empty report leaves nothing on disk.
 */
#include "data/PDFExportService.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/DecimalInput.h"
#include "core/OwnerOnlyFile.h"
#include "data/PDFReportRenderer.h"

#include <QDir>

QByteArray PDFExportService::makeReport(const QList<Transaction> &transactions, const QDateTime &generatedAt)
{
    return PDFReportRenderer::render(transactions, generatedAt);
}

QByteArray PDFExportService::makeReport(const QList<Transaction> &transactions)
{
    return makeReport(transactions, Clock::now());
}

std::optional<QString> PDFExportService::exportFile(const QList<Transaction> &transactions)
{
    // Read once, so the time in the report and the day in the file name agree even around
    // midnight.
    const QDateTime now = Clock::now();
    const QByteArray report = makeReport(transactions, now);
    if (report.isEmpty())
        return std::nullopt;
    const QString folder = OwnerOnlyFile::makeTemporaryFolder();
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath(QStringLiteral("Tillwise-report-")
                                               + isoDateStamp(now, CalendarDates::current()) + QStringLiteral(".pdf"));
    if (OwnerOnlyFile::write(path, report))
        return std::nullopt;
    return path;
}
