/*
 * Turns an amount and a description into one saved ledger row and a confirmation sentence. Both
 * perform() methods settle the sign themselves and leave the container, the insert and the save to
 * storeOne(). The sentence is worded only after the save succeeded; an error goes back as it came.
 */
#include "system/AddTransactionIntents.h"

#include "core/Clock.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/ModelContainerFactory.h"
#include "model/Transaction.h"
#include "model/TransactionEntity.h"
#include "model/TransactionEntryLimits.h"
#include "persistence/ModelContext.h"

#include <QUuid>

namespace {

StoreResult<void> storeOne(const Decimal &amount, const QString &description, TransactionCategory category)
{
    // Read once, so that the transaction's date and its last argument hold the same instant.
    const QDateTime now = Clock::now();
    const Transaction value(QUuid::createUuid(), now, description, amount, QStringLiteral("EUR"), std::nullopt,
                            std::nullopt, category, std::nullopt, std::nullopt, false, BankSource::unknown, now);
    auto container = ModelContainerFactory::makeSharedContainer();
    if (!container)
        return container.error();
    container.value()->setBusyTimeout(ModelContainer::commandBusyTimeoutMs);
    ModelContext &context = container.value()->mainContext();
    context.insert(std::make_shared<TransactionEntity>(value));
    return context.save();
}

// The description as the ledger keeps it: the answer echoes what was stored.
QString keptDescription(const QString &description)
{
    return TransactionEntryLimits::keptText(description, TransactionEntryLimits::descriptionLimit);
}

} // namespace

StoreResult<QString> AddExpenseIntent::perform() const
{
    // Amounts of 12.50 and -12.50 are both stored as -12.50 and announced as 12.50: the word
    // expense carries the sign there.
    const Decimal magnitude = amount.abs();
    if (auto stored = storeOne(-magnitude, expenseDescription, ShortcutCategories::transactionCategory(category));
        !stored)
        return stored.error();
    return L10n::cli_added_expense(MoneyText::euroFormatted(magnitude), keptDescription(expenseDescription));
}

StoreResult<QString> AddIncomeIntent::perform() const
{
    // A negative amount is stored as positive income, never as an expense.
    const Decimal magnitude = amount.abs();
    if (auto stored = storeOne(magnitude, incomeDescription, TransactionCategory::salary); !stored)
        return stored.error();
    return L10n::cli_added_income(MoneyText::euroFormatted(magnitude), keptDescription(incomeDescription));
}
