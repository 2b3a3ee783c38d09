#include "system/GetBalanceIntent.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/CountedRows.h"
#include "model/ModelContainerFactory.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"

std::pair<QDateTime, QDateTime> GetBalanceIntent::monthBounds(const QDateTime &now, const QTimeZone &zone)
{
    QDateTime from = CalendarDates::startOfMonth(now, zone);
    if (!from.isValid())
        from = now;
    return {from, CalendarDates::startOfNextMonth(now, zone)};
}

GetBalanceIntent::Figures GetBalanceIntent::figures(const QList<Transaction> &transactions)
{
    Figures result;
    const CountedRows counted = countedRows(transactions, CountingRule());
    result.otherCurrency = counted.otherCurrency;
    for (const Transaction &t : counted.rows) {
        if (t.countsAsIncome())
            result.income = result.income + t.amount();
        else if (t.countsAsSpending())
            result.expenses = result.expenses + t.absoluteAmount();
    }
    return result;
}

QString GetBalanceIntent::dialog(const Figures &figures)
{
    const Decimal saved = figures.saved();
    const QString income = MoneyText::euroFormatted(figures.income);
    const QString expenses = MoneyText::euroFormatted(figures.expenses);
    const QString difference = MoneyText::euroFormatted(saved.abs());
    return saved.isNegative() ? L10n::cli_balance_spent_more(income, expenses, difference)
                              : L10n::cli_balance_saved(income, expenses, difference);
}

StoreResult<QString> GetBalanceIntent::perform() const
{
    auto container = ModelContainerFactory::makeSharedContainer();
    if (!container)
        return container.error();
    // The file alone lacks the newest rows: a balance of it would be a wrong one.
    if (container.value()->readOnlyCause() == StoreError::Cause::readOnlyLog)
        return StoreError(StoreError::Kind::fetchFailed, StoreError::Cause::readOnlyLog, QString(),
                          container.value()->storePath());
    const auto [from, to] = monthBounds(Clock::now(), CalendarDates::current());
    FetchDescriptor<TransactionEntity> month(TransactionEntity::Field::date >= from
                                             && TransactionEntity::Field::date < to);
    month.propertiesToFetch = TransactionEntity::valueFields();
    auto rows = container.value()->mainContext().fetchValues(
        month, [](const TransactionEntity &row) { return row.toTransaction(); });
    if (!rows)
        return rows.error();
    const Figures counted = figures(rows.value());
    if (counted.otherCurrency > 0)
        return dialog(counted) + QLatin1Char('\n') + L10n::amounts_other_currency_not_counted(CountingRule().currencyCode);
    return dialog(counted);
}
