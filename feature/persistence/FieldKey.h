/*
 * Turns conditions on a stored field into predicates that carry the same test twice: as SQL with
 * bound values, and as a function that tests a record in memory. The operators at the end hand
 * over to makeComparison(), which builds both forms, while isNull(), in() and like() build their
 * own. The two forms have to agree, also for fields holding none, so a change to one needs the
 * matching change to the other. Operand values travel as bound parameters and are not written into
 * the SQL text.
 */
#pragma once

#include "persistence/Predicate.h"
#include "persistence/StoredRecordAccess.h"
#include "persistence/StoredValueTraits.h"

#include <QList>
#include <QString>

#include <optional>
#include <type_traits>

class StoredRecord;

// A typed reference to stored field `member` of record class R (generated per field as
// R::Field::name). Builds predicates and sort descriptors, and reads the field without
// observation for the engine.
template<typename R, typename T>
struct FieldKey
{
    using Traits = StoredFieldTraits<T>;
    using Value = typename Traits::Value;        // T without std::optional
    using Operand = std::conditional_t<Traits::optional, std::optional<Value>, T>;

    int index;
    const char *name;
    T R::BackingData::*member;

    // `record` must really be an R, since the static_cast is not checked at run time. The result
    // refers into the record's own data, so it must not outlive that data.
    const T &valueIn(const StoredRecord &record) const
    {
        return StoredRecordAccess::data(static_cast<const R &>(record)).*member;
    }

    Predicate<R> isNull() const
    {
        // The lambda captures a copy, not `this`, because the predicate may outlive the key it was
        // built from.
        const FieldKey key = *this;
        return Predicate<R>(PredicateNode::leaf(
            column() + QStringLiteral(" IS NULL"), {},
            [key](const StoredRecord &r) { return Traits::isNull(key.valueIn(r)); }));
    }
    Predicate<R> isNotNull() const { return !isNull(); }

    // The field equals one of `values`; an empty list matches nothing.
    Predicate<R> in(const QList<Value> &values) const
    {
        // Also keeps `IN ()`, which standard SQL does not allow, out of the statement.
        if (values.isEmpty())
            return Predicate<R>::never();
        // One placeholder per value, in the order of `binds`: three values give IN (?, ?, ?). For
        // an optional field the presence test comes first.
        QString sql = guard() + column() + QStringLiteral(" IN (");
        QVariantList binds;
        for (qsizetype i = 0; i < values.size(); ++i) {
            sql += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
            binds.append(StoredValueTraits<Value>::toSql(values[i]));
        }
        sql += QLatin1Char(')');
        const FieldKey key = *this;
        return Predicate<R>(PredicateNode::leaf(sql, binds, [key, values](const StoredRecord &r) {
            const T &v = key.valueIn(r);
            // The counterpart of guard() in the SQL: a field holding none is in no list.
            if (Traits::isNull(v))
                return false;
            for (const Value &candidate : values) {
                if (StoredValueTraits<Value>::compare(Traits::unwrap(v), candidate) == 0)
                    return true;
            }
            return false;
        }));
    }

    // Text fields: `text` occurs in the field / the field starts with `text`. As SQL LIKE
    // does, ASCII letters match regardless of case and other characters exactly; % and _
    // in `text` are literal.
    Predicate<R> contains(const QString &text) const { return like(text, false); }
    Predicate<R> beginsWith(const QString &text) const { return like(text, true); }

    QString column() const { return PredicateNode::column(name); }
    // SQL of the value for ordering: decimals are compared as numbers, not as text.
    QString orderingColumn() const
    {
        // As text "10" sorts before "9"; as REAL 9 comes first.
        if constexpr (Traits::type == StoredFieldType::decimal)
            return QStringLiteral("CAST(") + column() + QStringLiteral(" AS REAL)");
        else
            return column();
    }
    // Optional fields test presence first so a leaf is never NULL in SQL.
    QString guard() const
    {
        // In SQL a comparison with NULL gives NULL, and so does its negation, so negating an
        // unguarded leaf would miss the rows holding none. With the guard the leaf is false for
        // them and its negation true.
        if constexpr (Traits::optional)
            return column() + QStringLiteral(" IS NOT NULL AND ");
        else
            return QString();
    }

private:
    Predicate<R> like(const QString &text, bool prefix) const
    {
        // Checked only when contains() or beginsWith() is used, so keys of other field types still
        // compile.
        static_assert(std::is_same_v<Value, QString>, "contains/beginsWith need a text field");
        // Searching for "ab" gives %ab% for contains() and ab% for beginsWith(). The escaping has
        // to fit the backslash named in the ESCAPE clause below.
        const QString pattern = (prefix ? QString() : QStringLiteral("%")) + PredicateNode::likeEscaped(text)
                                + QStringLiteral("%");
        const FieldKey key = *this;
        // Lowered once here instead of for each record. Only ASCII letters change, so "É" does not
        // find "é", just as with SQL LIKE.
        const QString needle = PredicateNode::asciiLower(text);
        return Predicate<R>(PredicateNode::leaf(
            guard() + column() + QStringLiteral(" LIKE ? ESCAPE '\\'"), {QVariant(pattern)},
            [key, needle, prefix](const StoredRecord &r) {
                const T &v = key.valueIn(r);
                if (Traits::isNull(v))
                    return false;
                const QString hay = PredicateNode::asciiLower(Traits::unwrap(v));
                return prefix ? hay.startsWith(needle) : hay.contains(needle);
            }));
    }
};

enum class CompareOp { equal, notEqual, less, lessOrEqual, greater, greaterOrEqual };

template<typename R, typename T>
Predicate<R> makeComparison(const FieldKey<R, T> &key, CompareOp op, const typename FieldKey<R, T>::Operand &operand)
{
    using Traits = StoredFieldTraits<T>;
    using Value = typename Traits::Value;
    if constexpr (Traits::optional) {
        // SQL's `= NULL` is never true, so a comparison with none becomes a test for presence or
        // absence.
        if (!operand.has_value()) {
            if (op == CompareOp::equal)
                return key.isNull();
            if (op == CompareOp::notEqual)
                return key.isNotNull();
            return Predicate<R>::never();  // nothing orders against none
        }
    }
    // Refers to the operand without copying it; the lambda below captures its own copy, so the
    // predicate does not depend on the caller's operand.
    const Value &value = [&]() -> const Value & {
        if constexpr (Traits::optional)
            return *operand;
        else
            return operand;
    }();
    const QVariant bound = StoredValueTraits<Value>::toSql(value);
    // Ordering casts both sides to numbers, while equality and inequality compare the stored form
    // directly.
    const bool numericDecimal = Traits::type == StoredFieldType::decimal
                                && op != CompareOp::equal && op != CompareOp::notEqual;
    const QString lhs = numericDecimal ? key.orderingColumn() : key.column();
    const QString rhs = numericDecimal ? QStringLiteral("CAST(? AS REAL)") : QStringLiteral("?");
    QString sql;
    switch (op) {
    case CompareOp::equal: sql = key.guard() + lhs + QStringLiteral(" = ") + rhs; break;
    // IS NOT is null-safe: a field holding none differs from every value.
    case CompareOp::notEqual: sql = lhs + QStringLiteral(" IS NOT ") + rhs; break;
    case CompareOp::less: sql = key.guard() + lhs + QStringLiteral(" < ") + rhs; break;
    case CompareOp::lessOrEqual: sql = key.guard() + lhs + QStringLiteral(" <= ") + rhs; break;
    case CompareOp::greater: sql = key.guard() + lhs + QStringLiteral(" > ") + rhs; break;
    case CompareOp::greaterOrEqual: sql = key.guard() + lhs + QStringLiteral(" >= ") + rhs; break;
    }
    return Predicate<R>(PredicateNode::leaf(sql, {bound}, [key, op, value](const StoredRecord &r) {
        const T &v = key.valueIn(r);
        // Gives what the SQL gives for NULL: IS NOT is true against a value, and the guard makes
        // the other operators false.
        if (Traits::isNull(v))
            return op == CompareOp::notEqual;
        const int c = StoredValueTraits<Value>::compare(Traits::unwrap(v), value);
        switch (op) {
        case CompareOp::equal: return c == 0;
        case CompareOp::notEqual: return c != 0;
        case CompareOp::less: return c < 0;
        case CompareOp::lessOrEqual: return c <= 0;
        case CompareOp::greater: return c > 0;
        case CompareOp::greaterOrEqual: return c >= 0;
        }
        return false;
    }));
}

// std::type_identity_t keeps the right-hand side out of template deduction, so T comes from the
// key alone and the operand is converted to fit. An optional field can thus be compared with a
// plain value or with std::nullopt.
template<typename R, typename T>
Predicate<R> operator==(const FieldKey<R, T> &key, const std::type_identity_t<typename FieldKey<R, T>::Operand> &v)
{
    return makeComparison(key, CompareOp::equal, v);
}
template<typename R, typename T>
Predicate<R> operator!=(const FieldKey<R, T> &key, const std::type_identity_t<typename FieldKey<R, T>::Operand> &v)
{
    return makeComparison(key, CompareOp::notEqual, v);
}
template<typename R, typename T>
Predicate<R> operator<(const FieldKey<R, T> &key, const std::type_identity_t<typename FieldKey<R, T>::Operand> &v)
{
    return makeComparison(key, CompareOp::less, v);
}
template<typename R, typename T>
Predicate<R> operator<=(const FieldKey<R, T> &key, const std::type_identity_t<typename FieldKey<R, T>::Operand> &v)
{
    return makeComparison(key, CompareOp::lessOrEqual, v);
}
template<typename R, typename T>
Predicate<R> operator>(const FieldKey<R, T> &key, const std::type_identity_t<typename FieldKey<R, T>::Operand> &v)
{
    return makeComparison(key, CompareOp::greater, v);
}
// With none on the right, this and the other ordering operators match no record, not even one that
// holds none itself; only == and != can test for none.
template<typename R, typename T>
Predicate<R> operator>=(const FieldKey<R, T> &key, const std::type_identity_t<typename FieldKey<R, T>::Operand> &v)
{
    return makeComparison(key, CompareOp::greaterOrEqual, v);
}
