#pragma once

#include "shell/MacExport.h"

// The program's export documents: the semicolon CSV and the A4 PDF report of the
// feature library's export services.
class ExportRenderers final : public ExportRendering
{
public:
    QByteArray csv(const QList<Transaction> &transactions, const QHash<QUuid, QString> &accountNames) override;
    QByteArray pdf(const QList<Transaction> &transactions, const QDateTime &generatedOn) override;
};
