/*
 * Sums income and expenses and groups or selects transactions by date. The sums share one loop,
 * sum(), and differ in the list they pass and the rule that picks from it: the totals take
 * transactions() as it is, the monthly figures the active entity's list after the bank account
 * filter. Only the date range query reads stored rows directly.
 */
#include "stores/TransactionStore.h"

#include "core/CalendarDates.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "stores/BankAccountStore.h"

namespace {

bool countsAsIncome(const Transaction &transaction)
{
    using C = TransactionCategory;
    // A zero amount is neither income nor expense, and anything linked to a goal is left out of
    // both.
    if (transaction.amount().signum() <= 0 || transaction.linkedGoalId())
        return false;
    const std::optional<C> category = transaction.category();
    // An empty optional differs from both values, so a positive amount without category counts as
    // income.
    return category != C::transfers && category != C::savings;
}

bool countsAsExpense(const Transaction &transaction)
{
    using C = TransactionCategory;
    if (!transaction.amount().isNegative() || transaction.linkedGoalId())
        return false;
    const std::optional<C> category = transaction.category();
    if (!category)
        return true;
    // Income categories stay out even with a negative amount: -30 under refunds lowers neither
    // figure, while -30 under a category not listed here counts as an expense.
    switch (*category) {
    case C::salary:
    case C::benefits:
    case C::vouchers:
    case C::sideIncome:
    case C::revenue:
    case C::refunds:
    case C::transfers:
    case C::savings:
        return false;
    default:
        return true;
    }
}

// Amounts keep their sign, so expenses of -20 and -5 give -25, and a list with no match gives 0.
template<typename Rule>
Decimal sum(const QList<Transaction> &transactions, Rule &&rule)
{
    Decimal total(0);
    for (const Transaction &transaction : transactions) {
        if (rule(transaction))
            total = total + transaction.amount();
    }
    return total;
}

// The year is compared too, or March of one year would match March of the next.
bool inMonthOf(const Transaction &transaction, const QDate &month, const QTimeZone &zone)
{
    const QDate day = CalendarDates::localDate(transaction.date(), zone);
    return day.year() == month.year() && day.month() == month.month();
}

}  // namespace

Decimal TransactionStore::totalIncome()
{
    return sum(transactions(), countsAsIncome);
}

Decimal TransactionStore::totalExpenses()
{
    return sum(transactions(), countsAsExpense);
}

Decimal TransactionStore::income(const QDateTime &month)
{
    // One zone serves both the requested month and each transaction, so both sides of the
    // comparison use the same calendar.
    const QTimeZone zone = CalendarDates::current();
    const QDate local = CalendarDates::localDate(month, zone);
    return sum(m_bankAccountStore->applyFilter(transactions(activeEntityId())),
               [&](const Transaction &t) { return countsAsIncome(t) && inMonthOf(t, local, zone); });
}

Decimal TransactionStore::expenses(const QDateTime &month)
{
    const QTimeZone zone = CalendarDates::current();
    const QDate local = CalendarDates::localDate(month, zone);
    return sum(m_bankAccountStore->applyFilter(transactions(activeEntityId())),
               [&](const Transaction &t) { return countsAsExpense(t) && inMonthOf(t, local, zone); });
}

QMap<QDateTime, QList<Transaction>> TransactionStore::transactionsByMonth()
{
    QMap<QDateTime, QList<Transaction>> months;
    // Months without transactions get no entry; within a month the order of transactions() is
    // kept.
    for (const Transaction &transaction : transactions())
        months[startOfMonth(transaction.date())].append(transaction);
    return months;
}

// Both bounds are included and the newest comes first. A failed fetch gives an empty list, just as
// a range without rows does.
QList<Transaction> TransactionStore::transactions(const QDateTime &from, const QDateTime &to)
{
    assertThread();
    const FetchDescriptor<TransactionEntity> descriptor(
        TransactionEntity::Field::date >= from && TransactionEntity::Field::date <= to,
        {{TransactionEntity::Field::date, SortOrder::reverse}});
    auto rows = m_context.fetch(descriptor);
    if (!rows)
        return {};
    QList<Transaction> list;
    list.reserve(rows.value().size());
    for (const auto &row : std::as_const(rows.value()))
        list.append(row->toTransaction());
    return list;
}

QList<Transaction> TransactionStore::activeEntityTransactions()
{
    return transactions(activeEntityId());
}
