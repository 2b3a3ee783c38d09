#pragma once

#include "persistence/StoredDefault.h"
#include "persistence/StoredFieldType.h"

#include <QString>
#include <QVariant>

#include <functional>

class BoundTexts;
class StoredRecord;
struct sqlite3_stmt;

// One entry of a record class's schema metadata: a stored field's name, kind and
// declared default, plus the engine's type-erased access to the field.
struct FieldDescriptor
{
    int index = 0;
    QString name;
    StoredFieldType type = StoredFieldType::string;
    bool isOptional = false;
    StoredDefault::Kind defaultKind = StoredDefault::Kind::constant;

    // The declared default, evaluated now: as a typed QVariant (invalid for none) and as
    // its SQL value.
    std::function<QVariant()> defaultValue;
    std::function<QVariant()> defaultSqlValue;

    // Engine access (no observation): the SQL value of the field, loading it from a SQL
    // value, and laying down the declared default (`now` stands for the current instant).
    QVariant (*sqlValue)(const StoredRecord &record) = nullptr;
    void (*load)(StoredRecord &record, const QVariant &value) = nullptr;
    void (*applyDefault)(StoredRecord &record, const QDateTime &now) = nullptr;
    // Fast paths: bind the field at a statement position (1-based; a text may be kept in
    // `texts` until the statement has stepped), load it from a result column (0-based).
    void (*bindColumn)(const StoredRecord &record, sqlite3_stmt *statement, int position, BoundTexts &texts) = nullptr;
    void (*loadColumn)(StoredRecord &record, sqlite3_stmt *statement, int column) = nullptr;
};
