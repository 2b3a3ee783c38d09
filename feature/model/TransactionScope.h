/*
 * Holds the criteria that narrow a transaction list as plain fields, together with their compiled
 * form. A caller sets the fields and then calls filter() for a whole list, or prepare() once and
 * PreparedFilter::matches() for each transaction. Fields changed after prepare() need a new
 * prepare() to take effect. clearingFilters() and shiftingMonth() return new scopes and leave the
 * original as it was.
 */
#pragma once

#include "core/Decimal.h"
#include "core/Enum.h"
#include "model/CustomCategory.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <vector>
#include <optional>


// The one transaction filter of the window: account, month, search text,
// uncategorised only, direction, amount and date bounds. Days and months are
// cut in the Gregorian calendar of the given time zone (the "calendar").
class TransactionScope
{
public:
    enum class Direction { all, incoming, outgoing };

    // Defined after the class because it holds a TransactionScope by value and so needs the
    // complete type.
    class PreparedFilter;

    TransactionScope() = default;
    TransactionScope(std::optional<QUuid> accountId, QDateTime month, QString searchText,
                     bool uncategorizedOnly, bool searchesAllMonths, Direction direction,
                     std::optional<Decimal> minAmount, std::optional<Decimal> maxAmount,
                     std::optional<QDateTime> startDate, std::optional<QDateTime> endDate);

    std::optional<QUuid> accountId;
    // Any instant within the wanted month; the zone passed to prepare() decides which month that
    // is. Ignored when startDate or endDate is set.
    QDateTime month;
    QString searchText;
    bool uncategorizedOnly = false;
    Direction direction = Direction::all;
    // Limits on the size of the amount, both inclusive; their sign is ignored.
    std::optional<Decimal> minAmount;
    std::optional<Decimal> maxAmount;
    // Whole days: the time of day is dropped in the given zone, and the end day is included.
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    // Takes effect only with search text and without a start or end date.
    bool searchesAllMonths = false;

    bool hasActiveFilters() const;

    PreparedFilter prepare(const QTimeZone &calendar, const QList<CustomCategory> &customCategories) const;
    bool matches(const Transaction &transaction, const QTimeZone &calendar,
                 const QList<CustomCategory> &customCategories) const;
    QList<Transaction> filter(const QList<Transaction> &transactions, const QTimeZone &calendar,
                              const QList<CustomCategory> &customCategories) const;

    TransactionScope clearingFilters() const;
    TransactionScope shiftingMonth(int back, const QTimeZone &calendar) const;

    // Texts compare under canonical equivalence.
    bool operator==(const TransactionScope &other) const;
    bool operator!=(const TransactionScope &other) const { return !(*this == other); }
};

QString rawValue(TransactionScope::Direction direction);
template<> std::optional<TransactionScope::Direction> fromRawValue<TransactionScope::Direction>(QStringView raw);
template<> const QList<TransactionScope::Direction> &allCases<TransactionScope::Direction>();
size_t qHash(TransactionScope::Direction direction, size_t seed = 0) noexcept;

// A scope compiled for one filtering pass: everything that does not depend on
// the transaction is worked out once here.
class TransactionScope::PreparedFilter
{
public:
    TransactionScope scope;
    QString query;
    bool isSearching = false;
    // The lower bound is inclusive, the upper exclusive, and an unset one is open. matches() reads
    // the millisecond copies below, so changing these afterwards does not alter its result.
    std::optional<QDateTime> lowerBound;
    std::optional<QDateTime> upperBound;
    QSet<QString> categoryRawValues;
    QSet<QString> subcategoryRawValues;
    std::optional<Decimal> amountQuery;
    bool queryIsASCII = true;

    bool matches(const Transaction &transaction) const;

private:
    friend class TransactionScope;

    // Needs m_foldedQuery, which is filled only when there is a query.
    bool textMatches(QStringView field) const;

    QString m_foldedQuery;
    std::optional<qint64> m_lowerMs;
    std::optional<qint64> m_upperMs;
    std::optional<Decimal> m_minMagnitude;
    std::optional<Decimal> m_maxMagnitude;
    std::optional<Decimal> m_amountMagnitude;
    // One flag per subcategory, indexed by enum value; empty when nothing is searched.
    std::vector<bool> m_subcategoryHits;
};
