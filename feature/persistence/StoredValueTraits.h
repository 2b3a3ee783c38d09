#pragma once

#include "core/Decimal.h"
#include "persistence/StoredFieldType.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

struct sqlite3_stmt;

// The bytes of the texts bound to one run of a statement. SQLite reads a text bound from
// here in place instead of copying it, so the texts must stay until the statement has
// stepped: clear() only after the step (the blocks are kept for the next run). One thread.
class BoundTexts
{
public:
    // Room for `bytes` bytes that stays put until clear().
    char *allocate(std::size_t bytes);
    void clear();

private:
    static constexpr std::size_t blockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::unique_ptr<char[]>> m_large;  // texts longer than a block
    std::size_t m_block = 0;  // the block being filled
    std::size_t m_used = 0;   // bytes used of it
};

// How one C++ field type is kept in a column: its kind, its SQL value, and an ordering
// that agrees with the SQL ordering the fetches use.
template<typename T>
struct StoredValueTraits;

struct StoredValueCodec
{
    // A null QString would be bound as SQL NULL; a present text must stay a text.
    static QVariant presentText(const QString &text)
    {
        return text.isNull() ? QVariant(QString::fromLatin1("", 0)) : QVariant(text);
    }
    static QString uuidSqlText(const QUuid &uuid);
    static QUuid uuidFromSql(const QVariant &value);
    static Decimal decimalFromSql(const QVariant &value);
    static QDateTime dateFromSql(const QVariant &value);
    // A date as a read of it bound gives it back: its instant in UTC (the epoch for none).
    static QDateTime asRead(const QDateTime &value);

    // Direct statement access for the fetch and save paths (positions 1-based, columns
    // 0-based, as SQLite counts them).
    static void bindNull(sqlite3_stmt *statement, int position);
    static void bind(sqlite3_stmt *statement, int position, const QString &value);
    static void bind(sqlite3_stmt *statement, int position, qint64 value);
    static void bind(sqlite3_stmt *statement, int position, double value);
    static void bind(sqlite3_stmt *statement, int position, float value) { bind(statement, position, double(value)); }
    static void bind(sqlite3_stmt *statement, int position, bool value) { bind(statement, position, qint64(value)); }
    static void bind(sqlite3_stmt *statement, int position, const QDateTime &value);
    static void bind(sqlite3_stmt *statement, int position, const QVariant &value);
    // The same binding without a copy by SQLite: a text is put in `texts`, or, when it is
    // not ASCII, read from `value` itself, which must therefore stay unchanged until the
    // statement has stepped (as a record's field does during a save).
    static void bind(sqlite3_stmt *statement, int position, const QUuid &value, BoundTexts &texts);
    static void bind(sqlite3_stmt *statement, int position, const QString &value, BoundTexts &texts);
    static void bind(sqlite3_stmt *statement, int position, const Decimal &value, BoundTexts &texts);
    template<typename T>
    static void bind(sqlite3_stmt *statement, int position, const T &value, BoundTexts &)
    {
        bind(statement, position, value);
    }

    static bool isNull(sqlite3_stmt *statement, int column);
    static void read(sqlite3_stmt *statement, int column, QUuid &value);
    static void read(sqlite3_stmt *statement, int column, QString &value);
    static void read(sqlite3_stmt *statement, int column, qint64 &value);
    static void read(sqlite3_stmt *statement, int column, double &value);
    static void read(sqlite3_stmt *statement, int column, float &value);
    static void read(sqlite3_stmt *statement, int column, bool &value);
    static void read(sqlite3_stmt *statement, int column, Decimal &value);
    static void read(sqlite3_stmt *statement, int column, QDateTime &value);
    // The column as the SQL value QtSql would give (for comparisons).
    static QVariant variant(sqlite3_stmt *statement, int column);
};

template<>
struct StoredValueTraits<QUuid>
{
    static constexpr StoredFieldType type = StoredFieldType::uuid;
    static QVariant toSql(const QUuid &v) { return QVariant(StoredValueCodec::uuidSqlText(v)); }
    static QUuid fromSql(const QVariant &v) { return StoredValueCodec::uuidFromSql(v); }
    static int compare(const QUuid &a, const QUuid &b)
    {
        return QString::compare(StoredValueCodec::uuidSqlText(a), StoredValueCodec::uuidSqlText(b));
    }
};

template<>
struct StoredValueTraits<QString>
{
    static constexpr StoredFieldType type = StoredFieldType::string;
    static QVariant toSql(const QString &v) { return StoredValueCodec::presentText(v); }
    static QString fromSql(const QVariant &v) { return v.toString(); }
    static int compare(const QString &a, const QString &b) { return QString::compare(a, b); }
};

template<>
struct StoredValueTraits<qint64>
{
    static constexpr StoredFieldType type = StoredFieldType::integer;
    static QVariant toSql(qint64 v) { return QVariant(qlonglong(v)); }
    static qint64 fromSql(const QVariant &v) { return v.toLongLong(); }
    static int compare(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

template<>
struct StoredValueTraits<double>
{
    static constexpr StoredFieldType type = StoredFieldType::real;
    static QVariant toSql(double v) { return QVariant(v); }
    static double fromSql(const QVariant &v) { return v.toDouble(); }
    static int compare(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

template<>
struct StoredValueTraits<float>
{
    static constexpr StoredFieldType type = StoredFieldType::float32;
    static QVariant toSql(float v) { return QVariant(double(v)); }
    static float fromSql(const QVariant &v) { return float(v.toDouble()); }
    static int compare(float a, float b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

template<>
struct StoredValueTraits<bool>
{
    static constexpr StoredFieldType type = StoredFieldType::boolean;
    static QVariant toSql(bool v) { return QVariant(qlonglong(v ? 1 : 0)); }
    static bool fromSql(const QVariant &v) { return v.toLongLong() != 0; }
    static int compare(bool a, bool b) { return int(a) - int(b); }
};

template<>
struct StoredValueTraits<Decimal>
{
    static constexpr StoredFieldType type = StoredFieldType::decimal;
    static QVariant toSql(const Decimal &v) { return QVariant(v.toString()); }
    static Decimal fromSql(const QVariant &v) { return StoredValueCodec::decimalFromSql(v); }
    static int compare(const Decimal &a, const Decimal &b) { return a < b ? -1 : (b < a ? 1 : 0); }
};

template<>
struct StoredValueTraits<QDateTime>
{
    static constexpr StoredFieldType type = StoredFieldType::date;
    static QVariant toSql(const QDateTime &v)
    {
        return v.isValid() ? QVariant(qlonglong(v.toMSecsSinceEpoch())) : QVariant();
    }
    static QDateTime fromSql(const QVariant &v) { return StoredValueCodec::dateFromSql(v); }
    static int compare(const QDateTime &a, const QDateTime &b)
    {
        const qint64 x = a.isValid() ? a.toMSecsSinceEpoch() : 0;
        const qint64 y = b.isValid() ? b.toMSecsSinceEpoch() : 0;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
};

// A field type T (plain or std::optional<U>) as the engine sees it.
template<typename T>
struct StoredFieldTraits
{
    using Value = T;
    using Base = StoredValueTraits<T>;
    static constexpr bool optional = false;
    static constexpr StoredFieldType type = Base::type;
    static QVariant toSql(const T &v) { return Base::toSql(v); }
    static T fromSql(const QVariant &v) { return v.isNull() ? T() : Base::fromSql(v); }
    static bool isNull(const T &) { return false; }
    static const T &unwrap(const T &v) { return v; }
    static void bind(sqlite3_stmt *s, int position, const T &v, BoundTexts &texts)
    {
        StoredValueCodec::bind(s, position, v, texts);
    }
    static void read(sqlite3_stmt *s, int column, T &v)
    {
        if (StoredValueCodec::isNull(s, column))
            v = T();
        else
            StoredValueCodec::read(s, column, v);
    }
};

template<typename U>
struct StoredFieldTraits<std::optional<U>>
{
    using Value = U;
    using Base = StoredValueTraits<U>;
    static constexpr bool optional = true;
    static constexpr StoredFieldType type = Base::type;
    static QVariant toSql(const std::optional<U> &v) { return v ? Base::toSql(*v) : QVariant(); }
    static std::optional<U> fromSql(const QVariant &v)
    {
        if (v.isNull())
            return std::nullopt;
        return Base::fromSql(v);
    }
    static bool isNull(const std::optional<U> &v) { return !v.has_value(); }
    static const U &unwrap(const std::optional<U> &v) { return *v; }
    static void bind(sqlite3_stmt *s, int position, const std::optional<U> &v, BoundTexts &texts)
    {
        if (v)
            StoredValueCodec::bind(s, position, *v, texts);
        else
            StoredValueCodec::bindNull(s, position);
    }
    static void read(sqlite3_stmt *s, int column, std::optional<U> &v)
    {
        if (StoredValueCodec::isNull(s, column)) {
            v.reset();
            return;
        }
        U u{};
        StoredValueCodec::read(s, column, u);
        v = std::move(u);
    }
};
