#pragma once

#include "core/Decimal.h"
#include "persistence/StoreResult.h"
#include "system/ShortcutCategory.h"

#include <QString>

// Records one expense or income from outside the window: opens the ledger's store
// through ModelContainerFactory::makeSharedContainer() (its own container: a running
// window sees the row as a change from another process), inserts one transaction dated
// now (Clock) in euros, with no account, bank source unknown, not corrected by the user,
// and saves, waiting up to ModelContainer::commandBusyTimeoutMs for another program's
// write lock. The answer is the one-sentence confirmation in the user's language; a store that
// cannot be opened or written gives its StoreError and nothing is stored. Main thread.
struct AddExpenseIntent
{
    static QString title() { return QStringLiteral("Add Expense"); }
    static QString description() { return QStringLiteral("Quickly log an expense transaction"); }

    Decimal amount;               // the sign is dropped: stored as minus its magnitude
    QString expenseDescription;   // stored exactly as given
    ShortcutCategory category = ShortcutCategory::other;

    // "Added € 12,50 expense for Lunch".
    StoreResult<QString> perform() const;
};

struct AddIncomeIntent
{
    static QString title() { return QStringLiteral("Add Income"); }
    static QString description() { return QStringLiteral("Log an income transaction"); }

    Decimal amount;             // stored as its magnitude, category salary
    QString incomeDescription;

    // "Added € 100,00 income: Freelance".
    StoreResult<QString> perform() const;
};
