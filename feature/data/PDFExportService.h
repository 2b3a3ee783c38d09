#pragma once

#include "model/Transaction.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The PDF report of transactions (PDFReportRenderer). No state; any thread.
class PDFExportService
{
public:
    static QByteArray makeReport(const QList<Transaction> &transactions, const QDateTime &generatedAt);
    // Generated now.
    static QByteArray makeReport(const QList<Transaction> &transactions);
    // The report generated now in "Tillwise-report-yyyy-MM-dd.pdf" (today, local) in a new
    // private temporary folder, the file readable by the user alone; its path, or none
    // when the report is empty or the folder or the file could not be written.
    static std::optional<QString> exportFile(const QList<Transaction> &transactions);

    PDFExportService() = delete;
};
