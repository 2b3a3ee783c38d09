#pragma once

#include "persistence/FieldKey.h"

#include <functional>

enum class SortOrder { forward, reverse };

// Sort by one field: SortDescriptor<TransactionEntity>(TransactionEntity::Field::date, SortOrder::reverse).
// None sorts before every value (SQLite's order); decimals sort by number.
template<typename R>
class SortDescriptor
{
public:
    template<typename T>
    SortDescriptor(const FieldKey<R, T> &key, SortOrder order = SortOrder::forward)  // NOLINT
        : m_order(order)
    {
        using Traits = StoredFieldTraits<T>;
        using Value = typename Traits::Value;
        m_sql = key.orderingColumn() + (order == SortOrder::reverse ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
        m_compare = [key](const StoredRecord &a, const StoredRecord &b) {
            const T &x = key.valueIn(a);
            const T &y = key.valueIn(b);
            const bool xn = Traits::isNull(x);
            const bool yn = Traits::isNull(y);
            if (xn || yn)
                return xn == yn ? 0 : (xn ? -1 : 1);
            return StoredValueTraits<Value>::compare(Traits::unwrap(x), Traits::unwrap(y));
        };
    }

    SortOrder order() const { return m_order; }
    const QString &sql() const { return m_sql; }
    // Ascending comparison of the field (the order is applied by the caller).
    int compare(const StoredRecord &a, const StoredRecord &b) const { return m_compare(a, b); }

private:
    SortOrder m_order;
    QString m_sql;
    std::function<int(const StoredRecord &, const StoredRecord &)> m_compare;
};
