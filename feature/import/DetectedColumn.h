#pragma once

#include "model/ColumnRole.h"

#include <QString>
#include <QStringList>

// One CSV column with its proposed role; `id` is its position in the header line
// and the key of the column in a column mapping.
struct DetectedColumn
{
    int id = 0;
    QString header;
    QStringList sampleValues;
    ColumnRole assignedRole = ColumnRole::ignore;
    float confidence = 0.0f;

    bool operator==(const DetectedColumn &) const = default;
};
