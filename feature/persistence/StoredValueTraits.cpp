#include "persistence/StoredValueTraits.h"

#include "core/EpochTime.h"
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

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Hex digit values, 16 for any other byte: one lookup per digit, checked once per text.
constexpr std::array<uchar, 256> hexDigits = [] {
    std::array<uchar, 256> table{};
    table.fill(16);
    for (int c = 0; c < 10; ++c)
        table[size_t('0' + c)] = uchar(c);
    for (int c = 0; c < 6; ++c) {
        table[size_t('a' + c)] = uchar(10 + c);
        table[size_t('A' + c)] = uchar(10 + c);
    }
    return table;
}();

// The 8-4-4-4-12 form, either case; null for anything else (as parseUuid).
QUuid uuidFromAscii(const char *text, int length)
{
    if (!text || length != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return QUuid();
    // Offsets of the 16 bytes' two digits in the text.
    static constexpr int at[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    uchar bytes[16];
    uchar invalid = 0;
    for (int i = 0; i < 16; ++i) {
        const uchar hi = hexDigits[uchar(text[at[i]])];
        const uchar lo = hexDigits[uchar(text[at[i] + 1])];
        invalid |= (hi | lo) & 16;
        bytes[i] = uchar(hi << 4 | (lo & 15));
    }
    if (invalid)
        return QUuid();
    return QUuid(uint(bytes[0]) << 24 | uint(bytes[1]) << 16 | uint(bytes[2]) << 8 | bytes[3],
                 ushort(bytes[4] << 8 | bytes[5]), ushort(bytes[6] << 8 | bytes[7]), bytes[8], bytes[9], bytes[10],
                 bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
}

// The canonical text of an amount ("-12.5", "1200"; up to 18 digits) read without a
// QString; none for any other form, which the general parser then reads.
std::optional<Decimal> plainDecimal(const char *text, int length)
{
    int i = 0;
    const bool negative = length > 0 && text[0] == '-';
    if (negative)
        ++i;
    qint64 mantissa = 0;
    int digits = 0;
    int fraction = -1;  // digits after the point, once one is seen
    for (; i < length; ++i) {
        const char c = text[i];
        if (c == '.' && fraction < 0 && digits > 0) {
            fraction = 0;
            continue;
        }
        if (c < '0' || c > '9' || ++digits > 18)
            return std::nullopt;
        mantissa = mantissa * 10 + (c - '0');
        if (fraction >= 0)
            ++fraction;
    }
    if (digits == 0 || fraction == 0)
        return std::nullopt;
    return Decimal::fromParts(negative ? -mantissa : mantissa, fraction < 0 ? 0 : -fraction);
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

void StoredValueCodec::bind(sqlite3_stmt *statement, int position, const QDateTime &value)
{
    if (value.isValid())
        sqlite3_bind_int64(statement, position, EpochTime::msecs(value));
    else
        sqlite3_bind_null(statement, position);
}

char *BoundTexts::allocate(std::size_t bytes)
{
    if (bytes > blockSize) {
        m_large.push_back(std::make_unique_for_overwrite<char[]>(bytes));
        return m_large.back().get();
    }
    if (m_blocks.empty())
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
    if (blockSize - m_used < bytes) {
        ++m_block;
        m_used = 0;
        if (m_block == m_blocks.size())
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
    }
    char *room = m_blocks[m_block].get() + m_used;
    m_used += bytes;
    return room;
}

void BoundTexts::clear()
{
    m_block = 0;
    m_used = 0;
    m_large.clear();
}

void StoredValueCodec::bind(sqlite3_stmt *statement, int position, const QUuid &value, BoundTexts &texts)
{
    char *text = texts.allocate(36);
    uuidToAscii(value, text);
    sqlite3_bind_text(statement, position, text, 36, SQLITE_STATIC);
}

void StoredValueCodec::bind(sqlite3_stmt *statement, int position, const QString &value, BoundTexts &texts)
{
    // As bind() above: ASCII (most texts) as its bytes, anything else as UTF-16; a present
    // text is never bound as NULL (a zero length with a non-null pointer is an empty text).
    // Two passes without an early exit, which the compiler turns into vector code: a
    // save binds some ten texts a row.
    const qsizetype size = value.size();
    const char16_t *text = reinterpret_cast<const char16_t *>(value.constData());
    char16_t seen = 0;
    for (qsizetype i = 0; i < size; ++i)
        seen |= text[i];
    if (seen >= 0x80) {
        sqlite3_bind_text16(statement, position, text, int(size * 2), SQLITE_STATIC);
        return;
    }
    char *ascii = texts.allocate(std::size_t(size) + 1);
    for (qsizetype i = 0; i < size; ++i)
        ascii[i] = char(text[i]);
    sqlite3_bind_text(statement, position, ascii, int(size), SQLITE_STATIC);
}

void StoredValueCodec::bind(sqlite3_stmt *statement, int position, const Decimal &value, BoundTexts &texts)
{
    const QString text = value.toString();
    char *bytes = texts.allocate(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = char(text[i].unicode());  // the canonical text is ASCII
    sqlite3_bind_text(statement, position, bytes, int(text.size()), SQLITE_STATIC);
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
        if (bytes > maxBytes)
            return QString::fromUtf8(utf8, bytes);
        const std::string_view key(utf8, std::size_t(bytes));
        const std::uint64_t hash = hashOf(utf8, bytes);
        if (!m_slots.empty()) {
            for (std::size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
                Slot &slot = m_slots[i];
                if (!slot.used)
                    break;
                if (slot.hash == hash && slot.key == key)
                    return slot.text;
            }
        }
        QString made = QString::fromUtf8(utf8, bytes);
        if (m_count < maxTexts) {
            // At most half full, so that a miss ends soon.
            if (2 * (m_count + 1) > m_slots.size())
                grow();
            place(Slot{hash, std::string(key), made, true});
            ++m_count;
        }
        return made;
    }

private:
    struct Slot
    {
        std::uint64_t hash = 0;
        std::string key;
        QString text;
        bool used = false;
    };

    // A few multiplications over the (at most 40) bytes, eight at a time.
    static std::uint64_t hashOf(const char *bytes, int length)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ std::uint64_t(length);
        int i = 0;
        for (; i + 8 <= length; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        if (i < length) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, std::size_t(length - i));
            h = (h ^ word) * 0xC4CEB9FE1A85EC53ull;
            h ^= h >> 29;
        }
        return h;
    }

    void place(Slot slot)
    {
        std::size_t i = slot.hash & (m_slots.size() - 1);
        while (m_slots[i].used)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = std::move(slot);
    }

    void grow()
    {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(std::max<std::size_t>(64, 2 * m_slots.size())));
        for (Slot &slot : old) {
            if (slot.used)
                place(std::move(slot));
        }
    }

    std::vector<Slot> m_slots;  // a power of two of them
    std::size_t m_count = 0;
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
        const int bytes = sqlite3_column_bytes(statement, column);
        if (const std::optional<Decimal> plain = plainDecimal(text, bytes)) {
            value = *plain;
            return;
        }
        value = Decimal::parse(QString::fromUtf8(text, bytes)).value_or(Decimal());
        return;
    }
    }
}

QDateTime StoredValueCodec::asRead(const QDateTime &value)
{
    // NULL, as an invalid date is bound, reads as 0.
    return QDateTime::fromMSecsSinceEpoch(value.isValid() ? EpochTime::msecs(value) : 0, Qt::UTC);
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
