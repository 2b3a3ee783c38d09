/*
 * Lists the import sources and declares their conversion to and from raw text; a new value needs
 * its text at the same position in the table.
 */
#pragma once

#include "core/Enum.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The reader that produced an import result.
enum class ImportSourceType {
    csv,
    ofx,
    coda,
    mt940,
    tink,
    yaxi,
};

QString rawValue(ImportSourceType type);
template<>
std::optional<ImportSourceType> fromRawValue<ImportSourceType>(QStringView raw);
template<>
const QList<ImportSourceType> &allCases<ImportSourceType>();
