/*
 * Tests EntityMigrationService, which groups bank accounts into proposed entities and then creates
 * the confirmed ones, assigns their accounts and picks a default entity. Two real stores share one
 * fixture's context and settings, and a small stub hands them to the service and counts cache
 * invalidations. The tests follow the same path: proposal, the check whether a set-up is needed,
 * apply, and apply with a refused insert.
 */
#include "localization/L10n.h"
#include "stores/BankAccountStore.h"
#include "stores/EntityMigrationService.h"
#include "stores/FinancialEntityStore.h"

#include "StoreTesting.h"

#include <QTest>

using Proposal = EntityMigrationService::ProposedEnvironment;

namespace {

// The minute, 0 to 59, sets the creation time on 1 June 2023, so accounts in one test get
// distinct, rising times. No entity is set.
BankAccount makeAccount(const QString &name, AccountType type, int createdMinute)
{
    return BankAccount(QUuid::createUuid(), name, BankSource::belfius, std::nullopt, std::nullopt, type,
                       QStringLiteral("banknote"), QStringLiteral("#112233"), false, Decimal(0), std::nullopt,
                       std::nullopt, QDateTime(QDate(2023, 6, 1), QTime(12, createdMinute)));
}

Proposal proposed(const QString &name, EntityKind kind, QList<QUuid> accounts)
{
    Proposal p;
    p.name = name;
    p.kind = kind;
    p.accountIds = std::move(accounts);
    return p;
}

// The parts of the transaction store the service reaches.
struct LedgerStub
{
    // References, not copies: the stub must not outlive the stores, and what the service writes
    // through it is visible in the test's own stores.
    FinancialEntityStore &entities;
    BankAccountStore &accounts;
    int invalidations = 0;

    // The stub has no base class, so the service can reach it only through these member names. One
    // returns a reference and the other a pointer; keep both forms in step with how the service
    // calls them.
    FinancialEntityStore &financialEntityStore() { return entities; }
    BankAccountStore *bankAccountStore() { return &accounts; }
    void invalidateCaches() { ++invalidations; }
};

}  // namespace

class TestEntityMigrationService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test. The stub comes last because it binds to both stores.
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        QVERIFY(m_fixture->isValid());
        m_accounts = std::make_unique<BankAccountStore>(m_fixture->context(), m_fixture->settings());
        m_entities = std::make_unique<FinancialEntityStore>(m_fixture->context(), m_fixture->settings());
        // The braces build the stub as an aggregate, since make_unique itself uses parentheses.
        // The copy this makes still refers to the same two stores. The entity store comes first,
        // as in the member order.
        m_ledger = std::make_unique<LedgerStub>(LedgerStub{*m_entities, *m_accounts});
    }
    void cleanup()
    {
        // Reverse order of init(): the stub refers to the stores, and the stores were built on the
        // fixture's context and settings.
        m_ledger.reset();
        m_entities.reset();
        m_accounts.reset();
        m_fixture.reset();
    }

    void proposals()
    {
        const BankAccount current = makeAccount(QStringLiteral("Current"), AccountType::current, 0);
        const BankAccount shop = makeAccount(QStringLiteral("Shop BV"), AccountType::business, 1);
        const BankAccount savings = makeAccount(QStringLiteral("Savings"), AccountType::savings, 2);
        const BankAccount studio = makeAccount(QStringLiteral("Studio"), AccountType::business, 3);

        // Four accounts give three proposals. Current and savings share one personal proposal,
        // which comes first, and each business account gets a company of its own, named after the
        // account.
        const QList<Proposal> mixed = EntityMigrationService::proposal({current, shop, savings, studio});
        QCOMPARE(mixed.size(), 3);
        QCOMPARE(mixed[0].name, L10n::string(u"entity_kind_personal"));
        QCOMPARE(mixed[0].kind, EntityKind::personal);
        QCOMPARE(mixed[0].accountIds, QList<QUuid>({current.id(), savings.id()}));
        QCOMPARE(mixed[1].name, QStringLiteral("Shop BV"));
        QCOMPARE(mixed[1].kind, EntityKind::company);
        QCOMPARE(mixed[1].accountIds, QList<QUuid>{shop.id()});
        QCOMPARE(mixed[2].accountIds, QList<QUuid>{studio.id()});
        QVERIFY(mixed[0].id != mixed[1].id);

        // Without a private account there is no empty personal proposal.
        const QList<Proposal> onlyBusiness = EntityMigrationService::proposal({shop, studio});
        QCOMPARE(onlyBusiness.size(), 2);
        QCOMPARE(onlyBusiness[0].kind, EntityKind::company);
        QVERIFY(EntityMigrationService::proposal({}).isEmpty());
    }

    void needForTheSetUp()
    {
        QVERIFY(!EntityMigrationService::needsOnboarding(*m_ledger));
        QVERIFY(!EntityMigrationService::hasUnassignedAccounts(*m_ledger));
        // An archived account on its own calls for onboarding but does not count as unassigned
        // while there is no entity to assign it to.
        BankAccount archived = makeAccount(QStringLiteral("old"), AccountType::current, 0);
        archived.setArchived(true);
        QVERIFY(m_accounts->upsert(archived).ok());
        m_accounts->refresh();
        QVERIFY(EntityMigrationService::needsOnboarding(*m_ledger));
        QVERIFY(!EntityMigrationService::hasUnassignedAccounts(*m_ledger));

        auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("e"),
                                                        EntityKind::personal, QStringLiteral("BE"),
                                                        QStringLiteral("EUR"), std::nullopt, QStringLiteral("blue"), 0);
        // The first entity turns both answers round: onboarding is done, and the same archived
        // account now counts as unassigned until assign() gives it an entity.
        QVERIFY(m_entities->create(entity).ok());
        QVERIFY(!EntityMigrationService::needsOnboarding(*m_ledger));
        QVERIFY(EntityMigrationService::hasUnassignedAccounts(*m_ledger));
        QVERIFY(m_entities->assign(archived.id(), entity->id()).ok());
        QVERIFY(!EntityMigrationService::hasUnassignedAccounts(*m_ledger));
    }

    void applyCreatesEntitiesAndPicksThePersonalDefault()
    {
        const BankAccount shop = makeAccount(QStringLiteral("Shop"), AccountType::business, 0);
        const BankAccount current = makeAccount(QStringLiteral("Current"), AccountType::current, 1);
        const BankAccount kept = makeAccount(QStringLiteral("Kept"), AccountType::current, 2);
        for (const BankAccount &account : {shop, current, kept})
            QVERIFY(m_accounts->upsert(account).ok());
        // Read after the upserts, so the later comparison shows a refresh made by apply() itself.
        const qint64 trigger = m_accounts->refreshTrigger();

        // The first name is trimmed to "Shop NV". The second is blank once trimmed, so it creates
        // no entity and its account stays unassigned. The third also lists an id that belongs to
        // no account, and apply() must still succeed.
        const QList<Proposal> confirmed{proposed(QStringLiteral("  Shop NV\t"), EntityKind::company, {shop.id()}),
                                        proposed(QStringLiteral(" \t "), EntityKind::household, {kept.id()}),
                                        proposed(QStringLiteral("Us\n"), EntityKind::personal,
                                                 {current.id(), QUuid::createUuid()})};
        QVERIFY(EntityMigrationService::apply(confirmed, *m_ledger).ok());
        QCOMPARE(m_ledger->invalidations, 1);
        QVERIFY(m_accounts->refreshTrigger() > trigger);

        const auto entities = m_entities->allEntities();
        QCOMPARE(entities.size(), 2);
        QCOMPARE(entities[0]->displayName(), QStringLiteral("Shop NV"));
        QCOMPARE(entities[0]->kind(), EntityKind::company);
        QCOMPARE(entities[0]->countryCode(), QStringLiteral("BE"));
        QCOMPARE(entities[0]->defaultCurrencyCode(), QStringLiteral("EUR"));
        QCOMPARE(entities[0]->colorIdentifier(), QStringLiteral("blue"));
        QCOMPARE(entities[0]->sortOrder(), 0);
        // A line break is no space or tab: it stays.
        QCOMPARE(entities[1]->displayName(), QStringLiteral("Us\n"));
        // The skipped blank proposal uses up no sort number: the entities get 0 and 1, not 0 and
        // 2.
        QCOMPARE(entities[1]->sortOrder(), 1);
        // The personal entity is the default although it came second.
        QCOMPARE(m_entities->defaultEntityId(), std::optional<QUuid>(entities[1]->id()));

        QCOMPARE(m_accounts->account(shop.id()).entityId(), std::optional<QUuid>(entities[0]->id()));
        QCOMPARE(m_accounts->account(current.id()).entityId(), std::optional<QUuid>(entities[1]->id()));
        QCOMPARE(m_accounts->account(kept.id()).entityId(), std::nullopt);
    }

    void withoutPersonalEntitiesTheFirstActiveOneIsTheDefault()
    {
        auto earlier = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("earlier"),
                                                         EntityKind::nonprofit, QStringLiteral("BE"),
                                                         QStringLiteral("EUR"), std::nullopt, QStringLiteral("red"), 0);
        QVERIFY(m_entities->create(earlier).ok());
        const BankAccount shop = makeAccount(QStringLiteral("Shop"), AccountType::business, 0);
        QVERIFY(m_accounts->upsert(shop).ok());
        // The confirmed list holds only a company, so no personal entity can claim the default. It
        // goes to the entity that was there before, not to the one just created.
        QVERIFY(EntityMigrationService::apply({proposed(QStringLiteral("Shop"), EntityKind::company, {shop.id()})},
                                              *m_ledger)
                    .ok());
        QCOMPARE(m_entities->allEntities().size(), 2);
        QCOMPARE(m_entities->defaultEntityId(), std::optional<QUuid>(earlier->id()));

        // Nothing at all: the stored default is removed.
        StoreFixture empty;
        FinancialEntityStore entities(empty.context(), empty.settings());
        BankAccountStore accounts(empty.context(), empty.settings());
        // The stored id names no entity, and the separate fixture has none to put in its place, so
        // the key itself must disappear.
        QVERIFY(empty.settings().setString(FinancialEntityStore::defaultEntityIdKey, QUuid::createUuid().toString()));
        // This overload takes the two stores directly, without a ledger.
        QVERIFY(EntityMigrationService::apply({}, entities, accounts).ok());
        QVERIFY(!empty.settings().contains(FinancialEntityStore::defaultEntityIdKey));
    }

    void anEntityThatWasNotSavedGetsNoAccounts()
    {
        const BankAccount current = makeAccount(QStringLiteral("Current"), AccountType::current, 0);
        QVERIFY(m_accounts->upsert(current).ok());
        // Only inserting entities is refused; the account could still be written. That makes the
        // check on its entity below meaningful: it must not get the id of an entity that was never
        // stored.
        QVERIFY(m_fixture->refuse("FinancialEntity", "INSERT"));
        auto applied = EntityMigrationService::apply(
            {proposed(QStringLiteral("Us"), EntityKind::personal, {current.id()})}, *m_ledger);
        QVERIFY(!applied.ok());
        // Caches are invalidated once even when apply() reports an error.
        QCOMPARE(m_ledger->invalidations, 1);
        QVERIFY(m_entities->allEntities().isEmpty());
        QCOMPARE(m_accounts->account(current.id()).entityId(), std::nullopt);
        QCOMPARE(m_entities->defaultEntityId(), std::nullopt);
    }

private:
    // Declared in the order they are built, so that destruction in reverse order ends the stub
    // first and the fixture last.
    std::unique_ptr<StoreFixture> m_fixture;
    std::unique_ptr<BankAccountStore> m_accounts;
    std::unique_ptr<FinancialEntityStore> m_entities;
    std::unique_ptr<LedgerStub> m_ledger;
};

// Runs the class on a QCoreApplication, so no display is needed. The moc include after it belongs
// to the Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEntityMigrationService)
#include "tst_EntityMigrationService.moc"
