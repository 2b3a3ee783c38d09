#pragma once

#include "persistence/FieldKey.h"
#include "persistence/RecordSchema.h"
#include "persistence/StoredDefault.h"
#include "persistence/StoredRecord.h"
#include "persistence/StoredRecordAccess.h"

#include <QScopeGuard>

#include <memory>

// Declaring a stored record class. The stored fields are listed once, in declaration
// order, as an X-macro of entries X(Type, name, setterName, declaredDefault):
//
//   #define CUSTOM_CATEGORY_ENTITY_FIELDS(X)   (one entry a line, each line but the last ending in a backslash)
//       X(QUuid, id, setId, StoredDefault::newUuid)
//       X(QString, name, setName, QString())
//       X(std::optional<QUuid>, entityId, setEntityId, std::nullopt)
//       X(QDateTime, createdAt, setCreatedAt, StoredDefault::now)
//
//   class CustomCategoryEntity final : public StoredRecord
//   {
//       TILLWISE_STORED_RECORD(CustomCategoryEntity, CUSTOM_CATEGORY_ENTITY_FIELDS)
//   public:
//       ... typed accessors, initialisers, conversions ...
//   };
//
// and in the .cpp: TILLWISE_DEFINE_STORED_RECORD(CustomCategoryEntity, CUSTOM_CATEGORY_ENTITY_FIELDS)
//
// This generates, for every field: `Type name() const` (registers the read), `void
// setterName(Type)` (announces the write, also of an equal value), the key
// `Class::Field::name` for predicates and sorting, and the index `Class::FieldIndex::name`.
// For the class: `BackingData` (a struct of all field values), `schemaMetadata()`, the
// default constructor (every declared default, evaluated now), `Class(BackingData)`
// (the initialiser from backing data), `backingData()` / `setBackingData()`, and the
// generic `value(key)`, `setValue(key, v)` and `modify(key, fn)` (in-place change).
// Types: QUuid, QString, qint64, double, float, bool, Decimal, QDateTime, each optionally
// wrapped in std::optional. Enumerations are QString fields holding the raw value; see
// StoredEnum.h for typed access.

// Tag for the engine's blank construction (fields are then loaded from the store).
struct StoredRecordBlank
{
    explicit StoredRecordBlank() = default;
};

#define TILLWISE_SR_DATA_MEMBER(Type, name, setter, def) Type name{};
#define TILLWISE_SR_INDEX(Type, name, setter, def) name,
#define TILLWISE_SR_KEY(Type, name, setter, def) \
    static constexpr FieldKey<Self, Type> name{int(FieldIndex::name), #name, &BackingData::name};
#define TILLWISE_SR_ACCESSORS(Type, name, setter, def)                                   \
    Type name() const                                                                    \
    {                                                                                    \
        registerRead(int(FieldIndex::name));                                             \
        return m_data.name;                                                              \
    }                                                                                    \
    void setter(Type value)                                                              \
    {                                                                                    \
        mutate(int(FieldIndex::name), [&] { m_data.name = std::move(value); });          \
    }

#define TILLWISE_STORED_RECORD(Class, FIELDS)                                            \
public:                                                                                  \
    using Self = Class;                                                                  \
    struct BackingData                                                                   \
    {                                                                                    \
        FIELDS(TILLWISE_SR_DATA_MEMBER)                                                  \
    };                                                                                   \
    enum class FieldIndex : int { FIELDS(TILLWISE_SR_INDEX) count_ };                   \
    static constexpr int fieldCount = int(FieldIndex::count_);                           \
    struct Field                                                                         \
    {                                                                                    \
        FIELDS(TILLWISE_SR_KEY)                                                          \
    };                                                                                   \
    static const RecordSchema &schemaMetadata();                                         \
    const RecordSchema &recordSchema() const override { return schemaMetadata(); }       \
    Class();                                                                             \
    explicit Class(BackingData data);                                                    \
    explicit Class(StoredRecordBlank) {}                                                 \
    const BackingData &backingData() const { return m_data; }                            \
    void setBackingData(BackingData data)                                                \
    {                                                                                    \
        mutate(-1, [&] { m_data = std::move(data); });                                   \
    }                                                                                    \
    template<typename T>                                                                 \
    T value(const FieldKey<Self, T> &key) const                                          \
    {                                                                                    \
        registerRead(key.index);                                                         \
        return m_data.*key.member;                                                       \
    }                                                                                    \
    template<typename T>                                                                 \
    void setValue(const FieldKey<Self, T> &key, T v)                                     \
    {                                                                                    \
        mutate(key.index, [&] { m_data.*key.member = std::move(v); });                   \
    }                                                                                    \
    /* Reads the field into a temporary, lets `change` edit it, and writes it back as  */ \
    /* the setter does, also when `change` ends by an exception.                       */ \
    template<typename T, typename F>                                                     \
    void modify(const FieldKey<Self, T> &key, F &&change)                                \
    {                                                                                    \
        registerRead(key.index);                                                         \
        T temporary = m_data.*key.member;                                                \
        auto writeBack = qScopeGuard([&] {                                               \
            mutate(key.index, [&] { m_data.*key.member = std::move(temporary); });       \
        });                                                                              \
        change(temporary);                                                               \
    }                                                                                    \
    FIELDS(TILLWISE_SR_ACCESSORS)                                                        \
                                                                                         \
private:                                                                                 \
    friend class StoredRecordAccess;                                                     \
    BackingData m_data;                                                                  \
                                                                                         \
public:

#define TILLWISE_SR_DESCRIPTOR(Type, name, setter, def)                                  \
    StoredRecordAccess::describe<Self, Type, &Self::BackingData::name>(                  \
        int(FieldIndex::name), QStringLiteral(#name), StoredDefault::kindOf<decltype(def)>(), \
        [](const QDateTime &now) { return StoredDefault::evaluate<Type>(def, now); }),

#define TILLWISE_DEFINE_STORED_RECORD(Class, FIELDS)                                     \
    const RecordSchema &Class::schemaMetadata()                                          \
    {                                                                                    \
        static const RecordSchema schema(                                                \
            QStringLiteral(#Class), {FIELDS(TILLWISE_SR_DESCRIPTOR)},                    \
            []() -> std::shared_ptr<StoredRecord> {                                      \
                return std::make_shared<Class>(StoredRecordBlank{});                     \
            });                                                                          \
        return schema;                                                                   \
    }                                                                                    \
    Class::Class() { schemaMetadata().applyDefaults(*this); }                            \
    Class::Class(BackingData data) : m_data(std::move(data)) {}
