/*
 * Gives the engine direct access to a record's field values and builds the descriptor through
 * which one field is handled without knowing its type. describe() turns a member pointer into
 * callbacks that take a StoredRecord, cast it to R and pass the field through its traits. These
 * reads register nothing and these writes announce nothing, so neither observers nor the context's
 * snapshot notice them.
 */
#pragma once

#include "persistence/FieldDescriptor.h"
#include "persistence/StoredValueTraits.h"

#include <QVariant>

#include <type_traits>

class StoredRecord;

// The engine's door to a record's backing data, bypassing observation. Only the engine
// (field keys, schema descriptors, the context) uses it.
class StoredRecordAccess
{
public:
    template<typename R>
    static const typename R::BackingData &data(const R &record) { return record.m_data; }
    template<typename R>
    static typename R::BackingData &mutableData(R &record) { return record.m_data; }

    // The schema metadata entry of field `Member` of R.
    template<typename R, typename T, T R::BackingData::*Member, typename MakeDefault>
    static FieldDescriptor describe(int index, QString name, StoredDefault::Kind kind, MakeDefault makeDefault)
    {
        using Traits = StoredFieldTraits<T>;
        FieldDescriptor d;
        d.index = index;
        d.name = std::move(name);
        d.type = Traits::type;
        d.isOptional = Traits::optional;
        d.defaultKind = kind;
        // Evaluated again on every call, so a time-based default follows the clock; an empty
        // optional gives an invalid QVariant.
        d.defaultValue = [makeDefault]() -> QVariant {
            const T value = makeDefault(Clock::nowUtc());
            if (Traits::isNull(value))
                return QVariant();
            return QVariant::fromValue(Traits::unwrap(value));
        };
        d.defaultSqlValue = [makeDefault]() -> QVariant { return Traits::toSql(makeDefault(Clock::nowUtc())); };
        // The cast is unchecked, here and in the callbacks below: a record of another class is
        // undefined behaviour.
        d.sqlValue = [](const StoredRecord &record) -> QVariant {
            return Traits::toSql(static_cast<const R &>(record).m_data.*Member);
        };
        d.load = [](StoredRecord &record, const QVariant &value) {
            static_cast<R &>(record).m_data.*Member = Traits::fromSql(value);
        };
        // Text may be bound without a copy, from `texts` or the record's own string, so both must
        // stay unchanged until the statement has run.
        d.bindColumn = [](const StoredRecord &record, sqlite3_stmt *statement, int position, BoundTexts &texts) {
            Traits::bind(statement, position, static_cast<const R &>(record).m_data.*Member, texts);
        };
        d.loadColumn = [](StoredRecord &record, sqlite3_stmt *statement, int column) {
            Traits::read(statement, column, static_cast<R &>(record).m_data.*Member);
        };
        // The default maker is a lambda without captures: one can be made here.
        static_assert(std::is_empty_v<MakeDefault>);
        // The caller supplies the time, so several fields can share one instant.
        d.applyDefault = [](StoredRecord &record, const QDateTime &now) {
            static_cast<R &>(record).m_data.*Member = MakeDefault()(now);
        };
        return d;
    }
};
