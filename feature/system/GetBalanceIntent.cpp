/*
 * Answers with one sentence on the current month's income and expenses. perform() opens the
 * container, fetches the month's rows as plain values, and lets countedEnvironment() decide which
 * environment's rule and name apply. figures() then sums the rows that rule admits and dialog()
 * words the result. A failure at the container, the rows or the accounts is returned in place of a
 * sentence.
 */
#include "system/GetBalanceIntent.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "core/CurrencyCode.h"
#include "core/SettingsStore.h"
#include "model/BankAccountEntity.h"
#include "model/CountedRows.h"
#include "model/FinancialEntity.h"
#include "model/ModelContainerFactory.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "stores/FinancialEntityStore.h"

std::pair<QDateTime, QDateTime> GetBalanceIntent::monthBounds(const QDateTime &now, const QTimeZone &zone)
{
    QDateTime from = CalendarDates::startOfMonth(now, zone);
    // Without a valid month start the range begins at now, so rows from earlier in the month are
    // left out.
    if (!from.isValid())
        from = now;
    return {from, CalendarDates::startOfNextMonth(now, zone)};
}

GetBalanceIntent::Figures GetBalanceIntent::figures(const QList<Transaction> &transactions, const CountingRule &rule)
{
    Figures result;
    const CountedRows counted = countedRows(transactions, rule);
    result.otherCurrency = counted.otherCurrency;
    for (const Transaction &t : counted.rows) {
        // Income is tested first, so a row adds to one figure at most, and a row that is neither
        // adds to none. Expenses sum absolute amounts, which keeps that figure positive for
        // saved() to subtract.
        if (t.countsAsIncome())
            result.income = result.income + t.amount();
        else if (t.countsAsSpending())
            result.expenses = result.expenses + t.absoluteAmount();
    }
    return result;
}

QString GetBalanceIntent::dialog(const Figures &figures, const QString &environment)
{
    const Decimal saved = figures.saved();
    const QString income = MoneyText::euroFormatted(figures.income);
    const QString expenses = MoneyText::euroFormatted(figures.expenses);
    // The sentence itself says whether money was saved or overspent, so the amount goes in without
    // a sign: income 1000 and expenses 1200 give saved -200, worded as 200 spent more. Exactly
    // zero counts as saved.
    const QString difference = MoneyText::euroFormatted(saved.abs());
    if (!environment.isEmpty())
        return saved.isNegative() ? L10n::cli_balance_environment_spent_more(environment, income, expenses, difference)
                                  : L10n::cli_balance_environment_saved(environment, income, expenses, difference);
    return saved.isNegative() ? L10n::cli_balance_spent_more(income, expenses, difference)
                              : L10n::cli_balance_saved(income, expenses, difference);
}

namespace {

// The environment the window opens on when none was picked, and how the window counts
// its rows; none without environments.
struct Counted
{
    // Left at its defaults, this pairs the default CountingRule with an empty name, and the empty
    // name makes dialog() choose the sentence without an environment.
    CountingRule rule;
    QString name;
};

StoreResult<Counted> countedEnvironment(ModelContext &context)
{
    FinancialEntityStore entities(context, SettingsStore::standard());
    std::optional<QUuid> id = entities.defaultEntityId();
    // Recorded before the fallback fills id. Taken later it would be true for the first listed
    // environment as well, which would then also claim the rows without an account.
    const bool isDefault = id.has_value();
    if (!id) {
        const QList<std::shared_ptr<FinancialEntity>> active = entities.entities();
        if (active.isEmpty())
            return Counted{};
        id = active.constFirst()->id();
    }
    const std::shared_ptr<FinancialEntity> entity = entities.entity(id);
    // An id that no longer resolves to an environment is treated like having none, not as an
    // error.
    if (!entity)
        return Counted{};
    auto accounts = context.fetch(FetchDescriptor<BankAccountEntity>());
    if (!accounts)
        return accounts.error();
    // The rule works on account ids, so the accounts of the chosen environment are collected
    // first; with no accounts the set stays empty.
    QSet<QUuid> ids;
    for (const auto &account : accounts.value()) {
        if (account->entityId() == id)
            ids.insert(account->id());
    }
    return Counted{CountingRule{ids, isDefault, normalizedCurrencyCode(entity->defaultCurrencyCode())},
                   entity->displayName()};
}

} // namespace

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
    // The upper bound is exclusive: a row dated exactly at the first instant of the next month
    // belongs to that month, so no row falls into two months.
    FetchDescriptor<TransactionEntity> month(TransactionEntity::Field::date >= from
                                             && TransactionEntity::Field::date < to);
    month.propertiesToFetch = TransactionEntity::valueFields();
    auto rows = container.value()->mainContext().fetchValues(
        month, [](const TransactionEntity &row) { return row.toTransaction(); });
    if (!rows)
        return rows.error();
    const StoreResult<Counted> environment = countedEnvironment(container.value()->mainContext());
    if (!environment)
        return environment.error();
    const CountingRule &rule = environment.value().rule;
    const Figures counted = figures(rows.value(), rule);
    const QString answer = dialog(counted, environment.value().name);
    // The note needs at least one row left out for its currency, and names the currency that was
    // counted, not those left out.
    if (counted.otherCurrency > 0)
        return answer + QLatin1Char('\n') + L10n::amounts_other_currency_not_counted(rule.currencyCode);
    return answer;
}
