#pragma once

#include <QString>

// Something a reader left out of a statement, or found inconsistent, without refusing
// the file: the import shows it beside the preview.
struct ImportWarning
{
    qint64 line = 0;   // line of the file (for CODA: of the record) it concerns, from 1
    QString text;      // already localised

    bool operator==(const ImportWarning &) const = default;
};
