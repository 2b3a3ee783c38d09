#pragma once

#include "model/BankAccount.h"
#include "model/EntityKind.h"
#include "persistence/StoreResult.h"

#include <QList>
#include <QString>
#include <QUuid>

class BankAccountStore;
class FinancialEntityStore;

// The entity set-up of a ledger kept before entities existed: whether it is needed, the
// proposed entities built from the bank accounts, and creating the confirmed ones. Holds
// no state. GUI thread only.
//
// The forms taking a `Store` accept the transaction store (anything with
// financialEntityStore(), bankAccountStore() and invalidateCaches()).
class EntityMigrationService
{
public:
    EntityMigrationService() = delete;

    // One proposed entity, as the onboarding sheet edits it.
    struct ProposedEnvironment
    {
        QUuid id = QUuid::createUuid();  // identity in the sheet only
        QString name;
        EntityKind kind = EntityKind::personal;
        QList<QUuid> accountIds;

        bool operator==(const ProposedEnvironment &) const = default;
    };

    // No entity exists yet, but an account (archived ones included) does.
    static bool needsOnboarding(FinancialEntityStore &entities, BankAccountStore &accounts);
    // Entities exist and some account belongs to none.
    static bool hasUnassignedAccounts(FinancialEntityStore &entities);
    // One personal proposal with every account that is not a business account (when
    // there is one), then one company proposal per business account.
    static QList<ProposedEnvironment> proposal(const QList<BankAccount> &accounts);
    // Creates an entity per proposal with a name, moves its accounts into it and, unless a
    // default entity is set, sets one (the first personal or household one created, else
    // the first active entity);
    // then refreshes the account list. A proposal whose entity could not be saved keeps
    // its accounts where they were; the first failure is returned after the rest ran.
    static StoreResult<void> apply(const QList<ProposedEnvironment> &proposals, FinancialEntityStore &entities,
                                   BankAccountStore &accounts);

    template<typename Store>
    static bool needsOnboarding(Store &store)
    {
        return needsOnboarding(ref(store.financialEntityStore()), ref(store.bankAccountStore()));
    }
    template<typename Store>
    static bool hasUnassignedAccounts(Store &store)
    {
        return hasUnassignedAccounts(ref(store.financialEntityStore()));
    }
    // Also invalidates the store's caches.
    template<typename Store>
    static StoreResult<void> apply(const QList<ProposedEnvironment> &proposals, Store &store)
    {
        StoreResult<void> applied = apply(proposals, ref(store.financialEntityStore()), ref(store.bankAccountStore()));
        store.invalidateCaches();
        return applied;
    }

private:
    template<typename T>
    static T &ref(T &value)
    {
        return value;
    }
    template<typename T>
    static T &ref(T *value)
    {
        return *value;
    }
};
