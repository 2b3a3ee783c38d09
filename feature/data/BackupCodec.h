/*
 * Turns the backup's records into JSON and back through templates. Codec<V> reads and writes one
 * type of value; for a record it walks that record's Members table, whose entries call the Codec
 * of the field they stand for, so a document is handled by recursion from Codec<BackupDocument>. A
 * false from any read is passed up through every level and ends the reading, with the target
 * possibly half filled. Writes return nothing, so their caller has to ask the writer whether it
 * failed. Entries made by storedMember also copy their field to and from a stored record.
 */
#pragma once

#include "core/UuidText.h"
#include "data/BackupCoding.h"
#include "data/BackupJsonReader.h"
#include "data/BackupJsonWriter.h"
#include "model/TransactionEntryLimits.h"

#include <QByteArrayView>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

// The coding of the backup's records and values, shared by the whole document's coding
// (BackupCoding.cpp), the member tables (BackupRecordTables.cpp) and the rows read one at
// a time (BackupRowReading.cpp); only they include it. Any thread; no state.
namespace backupcodec {

using backupjson::JsonReader;
using backupjson::JsonWriter;
using backupjson::parseDate;

// --- Members of the records --------------------------------------------------------------

template<typename V>
struct Codec;

// One entry of a record's table. The field's type is hidden behind plain function pointers, so
// that members of different types can stand in one vector.
template<typename R>
struct Member
{
    const char *key;   // written snake_case form
    const char *name;  // the field's name
    bool required;
    bool (*read)(JsonReader &, R &);
    bool (*present)(const R &);
    void (*write)(JsonWriter &, const R &, int depth);
    // The stored record's field of the same meaning and type, when the member has one
    // (BackupCoding::copyFromStored): its backing data's type and the copies both ways.
    const std::type_info *storedType = nullptr;
    // The pointer is cast without a check: `stored` must point to an object of the type that
    // storedType names. Both copies are null for a member that has no stored field.
    void (*fromStored)(const void *stored, R &) = nullptr;
    // True when a text was cut to the ledger's cap on the way.
    bool (*toStored)(const R &, void *stored) = nullptr;
};

// Splits the type of a pointer to member into its parts: for &BackupDocument::Row::id, Class is
// Row and Value is QUuid.
template<typename T>
struct MemberPointer;
template<typename C, typename V>
struct MemberPointer<V C::*>
{
    using Class = C;
    using Value = V;
};

// Decides whether a member is required: a field declared std::optional may be missing from the
// file, any other may not.
template<typename V>
inline constexpr bool isOptional = false;
template<typename V>
inline constexpr bool isOptional<std::optional<V>> = true;

// Every text a restore stores is kept within the cap of any stored text; a record's own
// tighter caps are its own (a transaction's three texts).
inline bool keepWithinCap(QString &text)
{
    // The sizes are compared first because a cut usually shows there; the contents are compared
    // only when the lengths agree.
    QString kept = TransactionEntryLimits::keptText(text, TransactionEntryLimits::recordTextLimit);
    if (kept.size() == text.size() && kept == text)
        return false;
    text = std::move(kept);
    return true;
}
inline bool keepWithinCap(std::optional<QString> &text)
{
    return text && keepWithinCap(*text);
}
// Takes the types that hold no text. Overload resolution prefers the two plain functions above for
// QString and its optional, so storedMember can call keepWithinCap on a field of any type.
template<typename V>
bool keepWithinCap(V &)
{
    return false;
}

// The field is a template argument and not a parameter, so the lambdas capture nothing and convert
// to the function pointers of Member.
template<auto field>
Member<typename MemberPointer<decltype(field)>::Class> member(const char *key, const char *name)
{
    using R = typename MemberPointer<decltype(field)>::Class;
    using V = typename MemberPointer<decltype(field)>::Value;
    return Member<R>{key, name, !isOptional<V>,
                     [](JsonReader &reader, R &record) { return Codec<V>::read(reader, record.*field); },
                     [](const R &record) {
                         if constexpr (isOptional<V>)
                             return (record.*field).has_value();
                         else
                             return true;
                     },
                     [](JsonWriter &writer, const R &record, int depth) {
                         Codec<V>::write(writer, record.*field, depth);
                     }};
}

// A member that its stored record holds as `storedField` of `Stored` (a backing data).
template<auto field, auto storedField>
Member<typename MemberPointer<decltype(field)>::Class> storedMember(const char *key, const char *name)
{
    using R = typename MemberPointer<decltype(field)>::Class;
    using S = typename MemberPointer<decltype(storedField)>::Class;
    static_assert(std::is_same_v<typename MemberPointer<decltype(field)>::Value,
                                 typename MemberPointer<decltype(storedField)>::Value>,
                  "a backup member and its stored field hold one type");
    Member<R> made = member<field>(key, name);
    made.storedType = &typeid(S);
    made.fromStored = [](const void *stored, R &record) { record.*field = static_cast<const S *>(stored)->*storedField; };
    made.toStored = [](const R &record, void *stored) {
        auto &target = static_cast<S *>(stored)->*storedField;
        target = record.*field;
        // The cap is applied to the stored copy only; the backup record keeps its full text.
        return keepWithinCap(target);
    };
    return made;
}

template<typename R>
struct Members;  // specialised per record: static const std::vector<Member<R>> &all()

// Codec's write follows the order of the table, so sorting here is what puts the keys of the file
// in order. The comparison goes byte by byte, which for UTF-8 is code-point order.
template<typename R>
std::vector<Member<R>> sortedByKey(std::vector<Member<R>> members)
{
    std::sort(members.begin(), members.end(),
              [](const Member<R> &a, const Member<R> &b) { return std::strcmp(a.key, b.key) < 0; });
    return members;
}

// Records: one JSON object each.
template<typename R>
struct Codec
{
    static bool read(JsonReader &reader, R &record) { return readWith(reader, record, Members<R>::all()); }

    // Reads an object against a given table. The table may hold at most 32 members, as each one
    // owns a bit of `seen`; a further member would shift past the width of the mask.
    static bool readWith(JsonReader &reader, R &record, const std::vector<Member<R>> &members)
    {
        if (!reader.beginObject())
            return false;
        quint32 seen = 0;
        QSet<QString> unknown;
        std::string &key = reader.keyBuffer();
        size_t hint = 0;
        for (;;) {
            const int next = reader.nextMember(key);
            if (next < 0)
                return false;
            if (next == 0)
                break;
            int found = -1;
            // Members come in written order, so the next one is the likely match.
            for (size_t n = 0; n < members.size() && found < 0; ++n) {
                // The search starts just after the last match and wraps round: in a table of 5, a
                // hint of 5 starts again at index 0. Optional members left out of the file cost
                // only a few more steps.
                const size_t i = (hint + n) % members.size();
                if (key == members[i].key || key == members[i].name)
                    found = int(i);
            }
            // Neither written form matched, so the key is converted and compared with the field
            // names once more before it counts as unknown.
            if (found < 0) {
                const QString name = BackupCoding::fieldName(QString::fromStdString(key));
                for (size_t i = 0; i < members.size() && found < 0; ++i) {
                    if (name == QLatin1String(members[i].name))
                        found = int(i);
                }
                if (found < 0) {
                    // Unknown keys are remembered in converted form, so "foo_bar" and "fooBar" in
                    // one object count as the same key twice and refuse the document.
                    if (unknown.contains(name))
                        return false;
                    unknown.insert(name);
                    if (!reader.skipValue())
                        return false;
                    // Called after every value, skipped or read, before nextMember is asked again;
                    // both paths through the loop must keep to this.
                    reader.continued();
                    continue;
                }
            }
            const quint32 bit = quint32(1) << found;
            // The bit belongs to the table entry and not to the spelling, so a key in snake_case
            // and the same field under its own name are caught as a duplicate.
            if (seen & bit)
                return false;
            seen |= bit;
            if (!members[size_t(found)].read(reader, record))
                return false;
            reader.continued();
            hint = size_t(found) + 1;
        }
        // Only absence is tested here. A null for a required member has already failed in the
        // Codec of its type, as only the optional one accepts null.
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i].required && !(seen & (quint32(1) << i)))
                return false;
        }
        return true;
    }

    static void write(JsonWriter &writer, const R &record, int depth)
    {
        writer.out.append('{');
        // The index cannot tell whether a comma is due, because absent optional members are passed
        // over; this flag follows what was really written.
        bool first = true;
        for (const Member<R> &m : Members<R>::all()) {
            if (!m.present(record))
                continue;
            if (!first)
                writer.out.append(',');
            first = false;
            writer.indent(depth + 1);
            writer.out.append('"');
            writer.out.append(m.key);
            writer.out.append("\": ", 3);
            m.write(writer, record, depth + 1);
        }
        // An object without members stays "{}" on one line.
        if (!first)
            writer.indent(depth);
        writer.out.append('}');
    }
};

template<typename V>
struct Codec<std::optional<V>>
{
    static bool read(JsonReader &reader, std::optional<V> &value)
    {
        if (reader.isNull()) {
            value.reset();
            return reader.literal("null");
        }
        // Reading into a separate value leaves `value` as it was when the read fails.
        V inner {};
        if (!Codec<V>::read(reader, inner))
            return false;
        value = std::move(inner);
        return true;
    }
    static void write(JsonWriter &writer, const std::optional<V> &value, int depth)
    {
        // `value` must not be empty: it is dereferenced without a test. Codec's write for records
        // ensures this by skipping members whose `present` is false.
        Codec<V>::write(writer, *value, depth);
    }
};

template<typename V>
struct Codec<QList<V>>
{
    static bool read(JsonReader &reader, QList<V> &values)
    {
        values.clear();
        if (!reader.beginArray())
            return false;
        for (;;) {
            const int next = reader.nextElement();
            if (next < 0)
                return false;
            if (next == 0)
                return true;
            // The element is made in the list first and read in place, which spares a move. After
            // a failure the half-read element stays at the end of the list, so the list must not
            // be used then.
            values.emplaceBack();
            if (!Codec<V>::read(reader, values.last()))
                return false;
            reader.continued();
        }
    }
    static void write(JsonWriter &writer, const QList<V> &values, int depth)
    {
        writer.out.append('[');
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                writer.out.append(',');
            writer.indent(depth + 1);
            Codec<V>::write(writer, values[i], depth + 1);
        }
        if (!values.isEmpty())
            writer.indent(depth);
        writer.out.append(']');
    }
};

template<>
struct Codec<QString>
{
    static bool read(JsonReader &reader, QString &value) { return reader.peek() == '"' && reader.keptString(value); }
    static void write(JsonWriter &writer, const QString &value, int) { writer.string(value); }
};

// A string member read as `parse` reads its text (none: not a backup). Short plain texts,
// as UUIDs, dates and amounts are, are parsed where they stand, without a QString each.
template<typename V, typename Parse>
bool readParsed(JsonReader &reader, V &value, Parse parse)
{
    if (reader.peek() != '"')
        return false;
    // Room for the usual short values: a UUID takes 36 units and a date such as
    // "2025-03-01T14:05:09Z" takes 20. Text that plainShortString does not take goes through a
    // QString instead.
    char16_t buffer[48];
    QStringView plain;
    std::optional<V> parsed;
    if (reader.plainShortString(buffer, plain)) {
        parsed = parse(plain);
    } else {
        QString text;
        if (!reader.string(text))
            return false;
        parsed = parse(text);
    }
    if (!parsed)
        return false;
    value = std::move(*parsed);
    return true;
}

template<>
struct Codec<QUuid>
{
    static bool read(JsonReader &reader, QUuid &value) { return readParsed(reader, value, parseUuid); }
    static void write(JsonWriter &writer, const QUuid &value, int) { writer.string(uuidText(value)); }
};

template<>
struct Codec<QDateTime>
{
    static bool read(JsonReader &reader, QDateTime &value) { return readParsed(reader, value, parseDate); }
    static void write(JsonWriter &writer, const QDateTime &value, int) { writeDate(writer, value); }
};

template<>
struct Codec<Decimal>
{
    static bool read(JsonReader &reader, Decimal &value)
    {
        return readParsed(reader, value, BackupCoding::parseDecimal);
    }
    static void write(JsonWriter &writer, const Decimal &value, int) { writer.string(value.toString()); }
};

template<>
struct Codec<bool>
{
    static bool read(JsonReader &reader, bool &value)
    {
        // Whatever does not start with 't' is tried as "false", so literal() is what refuses
        // numbers, strings and null.
        if (reader.peek() == 't') {
            value = true;
            return reader.literal("true");
        }
        value = false;
        return reader.literal("false");
    }
    static void write(JsonWriter &writer, bool value, int)
    {
        value ? writer.latin1("true", 4) : writer.latin1("false", 5);
    }
};

template<>
struct Codec<qint64>
{
    static bool read(JsonReader &reader, qint64 &value)
    {
        const char *begin = nullptr;
        const char *end = nullptr;
        bool whole = false;
        if (!reader.number(begin, end, whole) || !whole)
            return false;
        const auto result = std::from_chars(begin, end, value);
        // A number beyond 64 bits, such as 9223372036854775808, is an error and not clamped. The
        // pointer test makes sure that all of the number was used.
        return result.ec == std::errc() && result.ptr == end;
    }
    static void write(JsonWriter &writer, qint64 value, int) { writer.integer(value); }
};

// Parsing goes straight to the precision of F: 1e39 is read as a double but is out of range for a
// float, which refuses the document.
template<typename F>
struct FloatingCodec
{
    static bool read(JsonReader &reader, F &value)
    {
        const char *begin = nullptr;
        const char *end = nullptr;
        bool whole = false;
        if (!reader.number(begin, end, whole))
            return false;
        const auto result = std::from_chars(begin, end, value);
        return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
    }
    static void write(JsonWriter &writer, F value, int) { writer.floating(value); }
};
template<>
struct Codec<double> : FloatingCodec<double>
{
};
template<>
struct Codec<float> : FloatingCodec<float>
{
};

// --- The record tables -------------------------------------------------------------------

using D = BackupDocument;
using S = BackupDocument::Settings;

// The member tables of each record (BackupRecordTables.cpp).
template<>
struct Members<D::Account>
{
    static const std::vector<Member<D::Account>> &all();
};

template<>
struct Members<D::CustomCategory>
{
    static const std::vector<Member<D::CustomCategory>> &all();
};

template<>
struct Members<D::Goal>
{
    static const std::vector<Member<D::Goal>> &all();
};

template<>
struct Members<D::NetWorthItem>
{
    static const std::vector<Member<D::NetWorthItem>> &all();
};

template<>
struct Members<D::LearnedRule>
{
    static const std::vector<Member<D::LearnedRule>> &all();
};

template<>
struct Members<D::Row>
{
    static const std::vector<Member<D::Row>> &all();
};

template<>
struct Members<D::NetWorthSnapshot>
{
    static const std::vector<Member<D::NetWorthSnapshot>> &all();
};

template<>
struct Members<D::Entity>
{
    static const std::vector<Member<D::Entity>> &all();
};

template<>
struct Members<D::Transfer>
{
    static const std::vector<Member<D::Transfer>> &all();
};

template<>
struct Members<S::CategoryBudget>
{
    static const std::vector<Member<S::CategoryBudget>> &all();
};

template<>
struct Members<S::Budgets>
{
    static const std::vector<Member<S::Budgets>> &all();
};

template<>
struct Members<S::Fire>
{
    static const std::vector<Member<S::Fire>> &all();
};

template<>
struct Members<S::SubscriptionDecision>
{
    static const std::vector<Member<S::SubscriptionDecision>> &all();
};

template<>
struct Members<S>
{
    static const std::vector<Member<S>> &all();
};

template<>
struct Members<D::EntitySettings>
{
    static const std::vector<Member<D::EntitySettings>> &all();
};

// The table of the document itself, where both encode and decode start.
template<>
struct Members<D>
{
    static const std::vector<Member<D>> &all();
};

// Whether bytes can be a backup's text at all, before they are read (BackupCoding.cpp).
bool mayBeText(QByteArrayView bytes);

} // namespace backupcodec
