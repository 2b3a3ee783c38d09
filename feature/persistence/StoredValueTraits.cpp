#include "persistence/StoredValueTraits.h"

#include "core/UuidText.h"

QString StoredValueCodec::uuidSqlText(const QUuid &uuid)
{
    return uuidText(uuid);
}

QUuid StoredValueCodec::uuidFromSql(const QVariant &value)
{
    if (value.isNull())
        return QUuid();
    return parseUuid(value.toString()).value_or(QUuid());
}

Decimal StoredValueCodec::decimalFromSql(const QVariant &value)
{
    if (value.isNull())
        return Decimal();
    // Text is the stored form; a number written by someone else is read as well.
    if (value.typeId() == QMetaType::QString)
        return Decimal::parse(value.toString()).value_or(Decimal());
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return Decimal(qint64(value.toLongLong()));
    return Decimal::fromDouble(value.toDouble()).value_or(Decimal());
}

QDateTime StoredValueCodec::dateFromSql(const QVariant &value)
{
    if (value.isNull())
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
}

// ---- Direct statement access ----

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The 8-4-4-4-12 form, either case; null for anything else (as parseUuid).
QUuid uuidFromAscii(const char *text, int length)
{
    if (!text || length != 36)
        return QUuid();
    uchar bytes[16];
    int n = 0;
    for (int i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return QUuid();
            ++i;
            continue;
        }
        const int hi = hexValue(text[i]);
        const int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return QUuid();
        bytes[n++] = uchar(hi << 4 | lo);
        i += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes), 16));
}

void uuidToAscii(const QUuid &uuid, char out[36])
{
    static const char digits[] = "0123456789ABCDEF";
    // The RFC 4122 byte order, taken from the fields without a temporary array.
    const uchar bytes[16] = {uchar(uuid.data1 >> 24), uchar(uuid.data1 >> 16), uchar(uuid.data1 >> 8),
                             uchar(uuid.data1),       uchar(uuid.data2 >> 8),  uchar(uuid.data2),
                             uchar(uuid.data3 >> 8),  uchar(uuid.data3),       uuid.data4[0],
                             uuid.data4[1],           uuid.data4[2],           uuid.data4[3],
                             uuid.data4[4],           uuid.data4[5],           uuid.data4[6],
                             uuid.data4[7]};
    int o = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out[o++] = '-';
        const uchar b = bytes[i];
        out[o++] = digits[b >> 4];
        out[o++] = digits[b & 15];
    }
}

}  // namespace

void StoredValueCodec::bindNull(sqlite3_stmt *statement, int position)
{
    sqlite3_bind_null(statement, position);
}

void StoredValueCodec::bind(sqlite3_stmt *statement, int position, const QUuid &value)
{
    char text[36];
    uuidToAscii(value, text);
    sqlite3_bind_text(statement, position, text, 36, SQLITE_TRANSIENT);
}

void StoredValueCodec::bind(sqlite3_stmt *statement, int position, const QString &value)
{
    // The file is UTF-8: an ASCII text (most are) is bound as its bytes, so SQLite makes
    // one copy instead of a UTF-16 copy and then its translation.
    const qsizetype size = value.size();
    if (size <= 256) {
        char ascii[256];
        const QChar *text = value.constData();
        qsizetype i = 0;
        for (; i < size && text[i].unicode() < 0x80; ++i)
            ascii[i] = char(text[i].unicode());
        if (i == size) {
            // A zero length with a non-null pointer: a present text never becomes NULL.
            sqlite3_bind_text(statement, position, ascii, int(size), SQLITE_TRANSIENT);
            return;
        }
    }
    // utf16() of a null string is an empty text, so a present text never becomes NULL.
    sqlite3_bind_text16(statement, position, value.utf16(), int(value.size() * 2), SQLITE_TRANSIENT);
}

void StoredValueCodec::bind(sqlite3_stmt *statement, int position, qint64 value)
{
    sqlite3_bind_int64(statement, position, value);
}

void StoredValueCodec::bind(sqlite3_stmt *statement, int position, double value)
{
    sqlite3_bind_double(statement, position, value);
}

void StoredValueCodec::bind(sqlite3_stmt *statement, int position, const Decimal &value)
{
    const QByteArray text = value.toString().toLatin1();
    sqlite3_bind_text(statement, position, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void StoredValueCodec::bind(sqlite3_stmt *statement, int position, const QDateTime &value)
{
    if (value.isValid())
        sqlite3_bind_int64(statement, position, value.toMSecsSinceEpoch());
    else
        sqlite3_bind_null(statement, position);
}

void StoredValueCodec::bind(sqlite3_stmt *statement, int position, const QVariant &value)
{
    if (value.isNull()) {
        sqlite3_bind_null(statement, position);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(statement, position, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(statement, position, value.toDouble());
        return;
    default:
        bind(statement, position, value.toString());
        return;
    }
}

bool StoredValueCodec::isNull(sqlite3_stmt *statement, int column)
{
    return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

void StoredValueCodec::read(sqlite3_stmt *statement, int column, QUuid &value)
{
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    value = uuidFromAscii(text, sqlite3_column_bytes(statement, column));
}

namespace {

// Short texts repeat across rows (currencies, category and bank codes, merchant names):
// each thread keeps one shared copy of a bounded number of them, so a ledger read makes
// one allocation per distinct text rather than one per row.
class ShortTextPool
{
public:
    static constexpr int maxBytes = 40;
    static constexpr std::size_t maxTexts = 4096;

    QString text(const char *utf8, int bytes)
    {
        const std::string_view key(utf8, std::size_t(bytes));
        if (bytes > maxBytes)
            return QString::fromUtf8(utf8, bytes);
        const auto found = m_texts.find(key);
        if (found != m_texts.end())
            return found->second;
        QString made = QString::fromUtf8(utf8, bytes);
        if (m_texts.size() < maxTexts)
            m_texts.emplace(std::string(key), made);
        return made;
    }

private:
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
};

}  // namespace

void StoredValueCodec::read(sqlite3_stmt *statement, int column, QString &value)
{
    thread_local ShortTextPool pool;
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    value = bytes == 0 ? QString::fromLatin1("", 0) : pool.text(text, bytes);
}

void StoredValueCodec::read(sqlite3_stmt *statement, int column, qint64 &value)
{
    value = sqlite3_column_int64(statement, column);
}

void StoredValueCodec::read(sqlite3_stmt *statement, int column, double &value)
{
    value = sqlite3_column_double(statement, column);
}

void StoredValueCodec::read(sqlite3_stmt *statement, int column, float &value)
{
    value = float(sqlite3_column_double(statement, column));
}

void StoredValueCodec::read(sqlite3_stmt *statement, int column, bool &value)
{
    value = sqlite3_column_int64(statement, column) != 0;
}

void StoredValueCodec::read(sqlite3_stmt *statement, int column, Decimal &value)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        value = Decimal(qint64(sqlite3_column_int64(statement, column)));
        return;
    case SQLITE_FLOAT:
        value = Decimal::fromDouble(sqlite3_column_double(statement, column)).value_or(Decimal());
        return;
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        value = Decimal::parse(QString::fromUtf8(text, sqlite3_column_bytes(statement, column))).value_or(Decimal());
        return;
    }
    }
}

void StoredValueCodec::read(sqlite3_stmt *statement, int column, QDateTime &value)
{
    // An instant in UTC: no time-zone lookup per row, whatever TZ says; code that needs
    // the local day converts with the calendar's zone.
    value = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(statement, column), Qt::UTC);
}

QVariant StoredValueCodec::variant(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
}
