/*
 * Maps each stored field kind to two names: the SQLite column type that holds it and a readable
 * type name. Both are plain switches without shared state.
 */
#include "persistence/StoredFieldType.h"

QString sqlColumnType(StoredFieldType type)
{
    switch (type) {
    case StoredFieldType::uuid:
    case StoredFieldType::string:
    case StoredFieldType::decimal:
        // Decimals are kept as text because a REAL column would turn 0.1 into the nearest binary
        // fraction.
        return QStringLiteral("TEXT");
    case StoredFieldType::integer:
    case StoredFieldType::boolean:
    case StoredFieldType::date:
        return QStringLiteral("INTEGER");
    case StoredFieldType::real:
    case StoredFieldType::float32:
        return QStringLiteral("REAL");
    }
    // Reached only by a value outside the enumerators; with no default label, compilers can warn
    // about an unhandled kind.
    return QStringLiteral("TEXT");
}

QString fieldTypeName(StoredFieldType type)
{
    switch (type) {
    case StoredFieldType::uuid: return QStringLiteral("UUID");
    case StoredFieldType::string: return QStringLiteral("String");
    case StoredFieldType::integer: return QStringLiteral("Int");
    case StoredFieldType::real: return QStringLiteral("Double");
    case StoredFieldType::float32: return QStringLiteral("Float");
    case StoredFieldType::boolean: return QStringLiteral("Bool");
    case StoredFieldType::decimal: return QStringLiteral("Decimal");
    case StoredFieldType::date: return QStringLiteral("Date");
    }
    return QString();
}
