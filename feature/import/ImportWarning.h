#pragma once

#include <QList>
#include <QString>

// Something a reader left out of a statement, or found inconsistent, without refusing
// the file: the import shows it beside the preview.
struct ImportWarning
{
    qint64 line = 0;   // line of the file (for CODA: of the record) it concerns, from 1
    QString text;      // already localised

    bool operator==(const ImportWarning &) const = default;
};

// The first `shown` warnings' texts, one a line, then a line that says how many more.
// Empty for none.
QString warningLines(const QList<ImportWarning> &warnings, qsizetype shown = 3);
