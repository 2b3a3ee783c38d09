#pragma once

#include <QString>

// The kinds of value a stored field can hold, and how each is kept in SQLite:
//   uuid     TEXT, canonical upper-case 8-4-4-4-12
//   string   TEXT
//   integer  INTEGER (64-bit)
//   real     REAL (double)
//   float32  REAL (the float widened exactly to double)
//   boolean  INTEGER 0 or 1
//   decimal  TEXT, the canonical decimal text ("12.5")
//   date     INTEGER, milliseconds since 1970-01-01T00:00:00Z (UTC)
// Enumerations are string fields holding their raw value.
enum class StoredFieldType { uuid, string, integer, real, float32, boolean, decimal, date };

QString sqlColumnType(StoredFieldType type);
QString fieldTypeName(StoredFieldType type);
