/*
 * Pins down how FinancialEntityStore orders entities, picks the active and default one, prefixes
 * settings keys and refuses deletes. Entities go through the fixture's model context, while the
 * default, the remembered selection and the owner of the plain keys are kept as uuid text in its
 * settings. The tests therefore act through the store and check the result in the settings,
 * through signal spies, or in a second store built over the same context and settings. A fresh
 * fixture and store surround every test, so no test depends on what another one left behind.
 */
#include "core/UuidText.h"
#include "model/BankAccountEntity.h"
#include "model/LearnedCategoryRule.h"
#include "model/NetWorthItemEntity.h"
#include "model/SavingsGoalEntity.h"
#include "stores/FinancialEntityStore.h"

#include "StoreTesting.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The ordering test gives this time, 1 February 2024, to the older entity and the same time plus
// two days, 3 February, to the younger one.
const QDateTime base(QDate(2024, 2, 1), QTime(8, 0));

// Every call draws a new uuid, so entities are told apart by id even if a name repeats. The object
// is unknown to the store until a test passes it to create().
std::shared_ptr<FinancialEntity> makeEntity(const QString &name, EntityKind kind = EntityKind::personal)
{
    return std::make_shared<FinancialEntity>(QUuid::createUuid(), name, kind, QStringLiteral("BE"),
                                             QStringLiteral("EUR"), std::nullopt, QStringLiteral("blue"), 0);
}

// Keeps the order of the list it is given, so one comparison checks both which entities are listed
// and how they are sorted.
QStringList names(const QList<std::shared_ptr<FinancialEntity>> &entities)
{
    QStringList out;
    for (const auto &entity : entities)
        out.append(entity->displayName());
    return out;
}

}  // namespace

class TestFinancialEntityStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QVERIFY returns from init() when the fixture is not valid, so the store is never built over
    // a broken one.
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        QVERIFY(m_fixture->isValid());
        m_store = std::make_unique<FinancialEntityStore>(m_fixture->context(), m_fixture->settings());
    }
    void cleanup()
    {
        // The store was built over the fixture's context and settings, so it goes first; the other
        // order would leave it alive after what it works on.
        m_store.reset();
        m_fixture.reset();
    }

    // A new entity gets the largest sort order plus one, not the number of entities: with 5 and 2
    // stored, the third gets 6, where counting would give 2.
    void createNumbersAfterTheLargestSortOrder()
    {
        // Legacy mode is on while no entity exists and ends with the first create().
        QVERIFY(m_store->isLegacyMode());
        auto first = makeEntity(QStringLiteral("first"));
        QVERIFY(m_store->create(first).ok());
        QCOMPARE(first->sortOrder(), 0);
        QVERIFY(!m_store->isLegacyMode());

        first->setSortOrder(5);
        QVERIFY(m_store->update(first).ok());
        auto second = makeEntity(QStringLiteral("second"));
        QVERIFY(m_store->create(second).ok());
        // Moves the newest entity below the first, so the largest order (5) no longer belongs to
        // the one created last.
        second->setSortOrder(2);
        QVERIFY(m_store->update(second).ok());
        auto third = makeEntity(QStringLiteral("third"));
        QVERIFY(m_store->create(third).ok());
        QCOMPARE(third->sortOrder(), 6);
        // Sorted by order, 2, 5 and 6, which differs from the order of creation.
        QCOMPARE(names(m_store->allEntities()), QStringList({"second", "first", "third"}));
    }

    void equalSortOrdersGoOldestFirstAndArchivedAreListedApart()
    {
        // Young is created before old on purpose: with equal sort orders, a list in insertion
        // order would come out as young, old and fail the check below.
        auto young = makeEntity(QStringLiteral("young"));
        auto old = makeEntity(QStringLiteral("old"));
        QVERIFY(m_store->create(young).ok());
        QVERIFY(m_store->create(old).ok());
        young->setSortOrder(3);
        // The creation times are set by hand, since two entities made in a row would differ by
        // next to nothing.
        young->setCreatedAt(base.addDays(2));
        old->setSortOrder(3);
        old->setCreatedAt(base);
        QVERIFY(m_store->update(young).ok());
        QVERIFY(m_store->update(old).ok());
        QCOMPARE(names(m_store->allEntities()), QStringList({"old", "young"}));

        QVERIFY(m_store->archive(old).ok());
        // entities() leaves out the archived one; allEntities() below still lists it in its sorted
        // place.
        QCOMPARE(names(m_store->entities()), QStringList{"young"});
        QCOMPARE(names(m_store->allEntities()), QStringList({"old", "young"}));
        // Lookup by id still finds an archived entity, and it is the same shared object, as the
        // pointers are compared.
        QCOMPARE(m_store->entity(old->id()), old);
        QVERIFY(m_store->unarchive(old).ok());
        QCOMPARE(names(m_store->entities()), QStringList({"old", "young"}));
    }

    // Walks one store through no default, a default, an archived default and a removed default.
    // The prefix is empty for the entity that owns the plain keys and "entity.<uuid>." for the
    // other.
    void settingsKeyPrefix()
    {
        auto main = makeEntity(QStringLiteral("main"));
        auto other = makeEntity(QStringLiteral("other"), EntityKind::company);
        QVERIFY(m_store->create(main).ok());
        QVERIFY(m_store->create(other).ok());
        const QString mainLong = QStringLiteral("entity.") + uuidText(main->id()) + QLatin1Char('.');
        const QString otherLong = QStringLiteral("entity.") + uuidText(other->id()) + QLatin1Char('.');
        // 7 characters for "entity.", 36 for the uuid text without braces and 1 for the closing
        // dot.
        QCOMPARE(otherLong.size(), 44);

        // No default entity: every entity has the long form.
        QCOMPARE(m_store->settingsKeyPrefix(std::nullopt), QString());
        QCOMPARE(m_store->settingsKeyPrefix(main->id()), mainLong);

        QVERIFY(m_store->setDefaultEntityId(main->id()));
        QCOMPARE(m_fixture->settings().string(FinancialEntityStore::defaultEntityIdKey),
                 std::optional<QString>(uuidText(main->id())));
        // Becoming the default while nobody owns the plain keys makes main their owner, so its
        // prefix turns empty.
        QCOMPARE(m_store->settingsKeyPrefix(main->id()), QString());
        QCOMPARE(m_store->settingsKeyPrefix(other->id()), otherLong);

        // An archived default keeps the plain keys.
        QVERIFY(m_store->archive(main).ok());
        QCOMPARE(m_store->defaultEntityId(), std::optional<QUuid>(main->id()));
        QCOMPARE(m_store->settingsKeyPrefix(main->id()), QString());

        // The plain keys stay with their owner when the default goes.
        QVERIFY(m_store->setDefaultEntityId(std::nullopt));
        // Clearing the default removes the key instead of storing an empty text.
        QVERIFY(!m_fixture->settings().contains(FinancialEntityStore::defaultEntityIdKey));
        QCOMPARE(m_store->settingsKeyPrefix(main->id()), QString());
        QCOMPARE(m_store->settingsKeyPrefix(other->id()), otherLong);
    }

    // Ownership of the plain keys must not follow the default. If it did, B would read the values
    // A had stored under them, and A would look for its own under long keys that were never
    // written.
    void thePlainKeysStayWithTheirOwnerWhenTheDefaultMoves()
    {
        auto a = makeEntity(QStringLiteral("a"));
        auto b = makeEntity(QStringLiteral("b"));
        QVERIFY(m_store->create(a).ok());
        QVERIFY(m_store->create(b).ok());
        const QString bLong = QStringLiteral("entity.") + uuidText(b->id()) + QLatin1Char('.');
        // A file written before the owner was pinned: A is the default and holds the plain keys.
        QVERIFY(m_fixture->settings().setString(FinancialEntityStore::defaultEntityIdKey, uuidText(a->id())));
        // Writing the default straight into the settings bypasses the store, so no owner is
        // recorded yet; the move below has to work it out from the old default.
        QVERIFY(!m_fixture->settings().contains(FinancialEntityStore::plainKeysEntityIdKey));
        // A second store over the same data stands for the next start of the program.
        FinancialEntityStore reopened(m_fixture->context(), m_fixture->settings());

        // The first move away from A is the moment that counts: A has to be recorded as owner
        // although B is now the default.
        QVERIFY(reopened.setDefaultEntityId(b->id()));
        QCOMPARE(reopened.settingsKeyPrefix(a->id()), QString());
        QCOMPARE(reopened.settingsKeyPrefix(b->id()), bLong);
        QVERIFY(reopened.setDefaultEntityId(a->id()));
        QCOMPARE(reopened.settingsKeyPrefix(a->id()), QString());
        QCOMPARE(reopened.settingsKeyPrefix(b->id()), bLong);
        // The owner is stored in the settings too, and still names A after the default went to B
        // and back.
        QCOMPARE(m_fixture->settings().string(FinancialEntityStore::plainKeysEntityIdKey),
                 std::optional<QString>(uuidText(a->id())));

        // Once the owner is gone the default takes the plain keys.
        QVERIFY(reopened.setDefaultEntityId(b->id()));
        // B is already the default here, so deleting A frees the plain keys for it at once.
        QVERIFY(reopened.delete_(a));
        QCOMPARE(reopened.settingsKeyPrefix(b->id()), QString());

        // Forgotten (after an erase) with no default: every entity has the long form.
        QVERIFY(reopened.setDefaultEntityId(std::nullopt));
        // Drops the recorded owner. With no default to take over either, B goes from the empty
        // prefix back to the long one.
        QVERIFY(reopened.forgetPlainKeysEntity());
        QCOMPARE(reopened.settingsKeyPrefix(b->id()), bLong);
    }

    void aDefaultEntityThatIsGoneIsNotUsed()
    {
        auto gone = makeEntity(QStringLiteral("gone"));
        auto kept = makeEntity(QStringLiteral("kept"));
        QVERIFY(m_store->create(gone).ok());
        QVERIFY(m_store->create(kept).ok());
        QVERIFY(m_store->setDefaultEntityId(gone->id()));
        QVERIFY(m_store->delete_(gone));
        // The stored id is checked against the existing entities when read, so a deleted default
        // reads as none.
        QCOMPARE(m_store->defaultEntityId(), std::nullopt);
        // The deleted entity no longer owns the plain keys, so its id gets the 44 character form.
        QCOMPARE(m_store->settingsKeyPrefix(gone->id()).size(), 44);
        // The stored text stays; it is just not used.
        QVERIFY(m_fixture->settings().contains(FinancialEntityStore::defaultEntityIdKey));

        // The sentinel is a selection that settling replaces; the stale default must be passed
        // over and the remaining entity chosen.
        m_store->setActiveEntityId(FinancialEntityStore::unassignedID());
        m_store->settleActiveEntity();
        QCOMPARE(m_store->activeEntityId(), std::optional<QUuid>(kept->id()));
    }

    void storedTextsThatAreNoUuidReadAsNone()
    {
        QVERIFY(m_fixture->settings().setString(FinancialEntityStore::defaultEntityIdKey, QStringLiteral("nope")));
        QVERIFY(m_fixture->settings().setString(FinancialEntityStore::lastSelectedEntityIdKey, QStringLiteral("x")));
        // The texts are in place before this store is built, so its start-up read of the selection
        // meets them as well.
        FinancialEntityStore store(m_fixture->context(), m_fixture->settings());
        QCOMPARE(store.defaultEntityId(), std::nullopt);
        QCOMPARE(store.lastSelectedEntityId(), std::nullopt);
        QCOMPARE(store.activeEntityId(), std::nullopt);
    }

    // The active id is filtered when read: the sentinel and an archived entity pass, a deleted one
    // reads as none.
    void activeSelection()
    {
        // The sentinel reads as itself, even without entities.
        m_store->setActiveEntityId(FinancialEntityStore::unassignedID());
        QCOMPARE(m_store->activeEntityId(), std::optional<QUuid>(FinancialEntityStore::unassignedID()));

        auto archived = makeEntity(QStringLiteral("archived"));
        auto deleted = makeEntity(QStringLiteral("deleted"));
        QVERIFY(m_store->create(archived).ok());
        QVERIFY(m_store->create(deleted).ok());
        QVERIFY(m_store->archive(archived).ok());
        m_store->setActiveEntityId(archived->id());
        QCOMPARE(m_store->activeEntityId(), std::optional<QUuid>(archived->id()));

        m_store->setActiveEntityId(deleted->id());
        QVERIFY(m_store->delete_(deleted));
        // Nothing was selected in its place; the read itself yields none because the entity is
        // gone.
        QCOMPARE(m_store->activeEntityId(), std::nullopt);
        // The remembered id is not cleared.
        QCOMPARE(m_store->lastSelectedEntityId(), std::optional<QUuid>(deleted->id()));

        // A new store starts from the stored selection.
        m_store->setActiveEntityId(archived->id());
        // Takes its selection from the settings alone, as it shares no memory with m_store's
        // active id.
        FinancialEntityStore reopened(m_fixture->context(), m_fixture->settings());
        QCOMPARE(reopened.activeEntityId(), std::optional<QUuid>(archived->id()));
    }

    void writingTheSameSelectionTwiceNotifiesOnce()
    {
        auto entity = makeEntity(QStringLiteral("e"));
        QVERIFY(m_store->create(entity).ok());
        QSignalSpy active(m_store.get(), &FinancialEntityStore::activeEntityIdChanged);
        // Watches the settings as well, since a repeated write there could go unnoticed if only
        // the store's signal were counted.
        QSignalSpy written(&m_fixture->settings(), &SettingsStore::valueChanged);
        QVERIFY(m_store->setActiveEntityId(entity->id()));
        // Repeating the selection still reports success; it just neither writes nor notifies.
        QVERIFY(m_store->setActiveEntityId(entity->id()));
        QCOMPARE(active.count(), 1);
        QCOMPARE(written.count(), 1);
        QCOMPARE(m_fixture->settings().string(FinancialEntityStore::lastSelectedEntityIdKey),
                 std::optional<QString>(uuidText(entity->id())));
        QVERIFY(m_store->setActiveEntityId(std::nullopt));
        QCOMPARE(active.count(), 2);
        QVERIFY(!m_fixture->settings().contains(FinancialEntityStore::lastSelectedEntityIdKey));

        // The plain key setter leaves the in-memory selection alone.
        QVERIFY(m_store->setLastSelectedEntityId(entity->id()));
        // Only the settings now hold the id; the active selection stays at none, so the signal
        // count stays at 2.
        QCOMPARE(m_store->activeEntityId(), std::nullopt);
        QCOMPARE(active.count(), 2);
    }

    // Settling keeps a selection that is valid, else takes the default, else the first entity that
    // is not archived, else none.
    void settleActiveEntity()
    {
        m_store->setActiveEntityId(FinancialEntityStore::unassignedID());
        m_store->settleActiveEntity();
        QCOMPARE(m_store->activeEntityId(), std::nullopt);  // no entities at all

        auto first = makeEntity(QStringLiteral("first"));
        // Main is created second, so choosing it below proves that the default wins over the first
        // in the list.
        auto main = makeEntity(QStringLiteral("main"));
        QVERIFY(m_store->create(first).ok());
        QVERIFY(m_store->create(main).ok());
        QVERIFY(m_store->setDefaultEntityId(main->id()));
        m_store->setActiveEntityId(FinancialEntityStore::unassignedID());
        m_store->settleActiveEntity();
        QCOMPARE(m_store->activeEntityId(), std::optional<QUuid>(main->id()));

        // A valid selection stays.
        m_store->setActiveEntityId(first->id());
        m_store->settleActiveEntity();
        QCOMPARE(m_store->activeEntityId(), std::optional<QUuid>(first->id()));

        // Without a default: the first active entity.
        QVERIFY(m_store->setDefaultEntityId(std::nullopt));
        QVERIFY(m_store->archive(first).ok());
        // An id that belongs to no entity. As first is archived and there is no default, the
        // choice falls on main.
        m_store->setActiveEntityId(QUuid::createUuid());
        m_store->settleActiveEntity();
        QCOMPARE(m_store->activeEntityId(), std::optional<QUuid>(main->id()));
    }

    // An entity that owns anything cannot be deleted, and content without an entity counts as the
    // default's. The three entities cover that case, an empty entity and one with content of its
    // own.
    void ownedCountsGuardTheDelete()
    {
        auto main = makeEntity(QStringLiteral("main"));
        auto other = makeEntity(QStringLiteral("other"));
        auto banked = makeEntity(QStringLiteral("banked"));
        for (const auto &entity : {main, other, banked})
            QVERIFY(m_store->create(entity).ok());
        QVERIFY(m_store->setDefaultEntityId(main->id()));
        m_fixture->context().insert(std::make_shared<SavingsGoalEntity>());  // no entity: the default's
        auto account = std::make_shared<BankAccountEntity>();
        account->setEntityId(banked->id());
        m_fixture->context().insert(account);
        // A rule without an entity is global: it shows up in globalRuleCount() and, unlike the
        // goal, is not added to the default's counts.
        auto globalRule = std::make_shared<LearnedCategoryRule>();
        m_fixture->context().insert(globalRule);
        auto item = std::make_shared<NetWorthItemEntity>();
        item->setEntityId(banked->id());
        m_fixture->context().insert(item);
        QVERIFY(m_fixture->context().save().ok());

        // The goal is the second value and the total the last: one goal, total 1.
        QCOMPARE(m_store->ownedCounts(main->id()), (FinancialEntityStore::ContentCounts{0, 1, 0, 0, 1}));
        QCOMPARE(m_store->ownedCounts(other->id()), FinancialEntityStore::ContentCounts{});
        // One account in the first place and one net worth item in the fourth make a total of 2.
        QCOMPARE(m_store->ownedCounts(banked->id()), (FinancialEntityStore::ContentCounts{1, 0, 0, 1, 2}));
        QCOMPARE(m_store->globalRuleCount(), 1);
        QVERIFY(!m_store->canDelete(main));
        // delete_() applies the guard itself, so a caller that skipped canDelete() is refused too.
        QVERIFY(!m_store->delete_(main));
        QVERIFY(!m_store->delete_(banked));
        QVERIFY(m_store->canDelete(other));

        QSignalSpy trigger(m_store.get(), &FinancialEntityStore::refreshTriggerChanged);
        QVERIFY(m_store->delete_(other));
        QCOMPARE(trigger.count(), 1);
        QCOMPARE(names(m_store->allEntities()), QStringList({"main", "banked"}));
    }

    // A count that fails must not pass for an empty entity, or the delete would orphan content
    // that is merely unreadable.
    void aFailedCountStopsTheDelete()
    {
        auto entity = makeEntity(QStringLiteral("e"));
        QVERIFY(m_store->create(entity).ok());
        auto goal = std::make_shared<SavingsGoalEntity>();
        goal->setEntityId(entity->id());
        m_fixture->context().insert(goal);
        QVERIFY(m_fixture->context().save().ok());
        QVERIFY(m_fixture->hide("SavingsGoalEntity"));
        // The total reads 0 although a goal is stored, so the number alone cannot tell empty from
        // failed; canDelete() has to.
        QCOMPARE(m_store->ownedCounts(entity->id()).total, 0);
        QVERIFY(!m_store->canDelete(entity));
        QVERIFY(!m_store->delete_(entity));
        QVERIFY(m_store->lastError());
        QVERIFY(m_fixture->restore("SavingsGoalEntity"));
        // Reads again with the table back, to show that the refused delete left the entity stored.
        m_store->refresh();
        QCOMPARE(names(m_store->allEntities()), QStringList{"e"});
    }

    void assignMovesAnAccount()
    {
        auto entity = makeEntity(QStringLiteral("e"));
        QVERIFY(m_store->create(entity).ok());
        auto account = std::make_shared<BankAccountEntity>();
        auto loose = std::make_shared<BankAccountEntity>();
        m_fixture->context().insert(account);
        m_fixture->context().insert(loose);
        QVERIFY(m_fixture->context().save().ok());
        QCOMPARE(m_store->unassignedAccountIds(), (QSet<QUuid>{account->id(), loose->id()}));

        QSignalSpy trigger(m_store.get(), &FinancialEntityStore::refreshTriggerChanged);
        // An unknown account id is a success without effect, so the trigger must not move.
        QVERIFY(m_store->assign(QUuid::createUuid(), entity->id()).ok());
        QCOMPARE(trigger.count(), 0);

        QVERIFY(m_store->assign(account->id(), entity->id()).ok());
        QCOMPARE(trigger.count(), 1);
        QCOMPARE(account->entityId(), std::optional<QUuid>(entity->id()));
        // The account leaves the unassigned set at once, without a refresh() in between.
        QCOMPARE(m_store->unassignedAccountIds(), QSet<QUuid>{loose->id()});
        QCOMPARE(m_store->ownedCounts(entity->id()).accounts, 1);

        // The sentinel is no entity: the account goes back to none.
        QVERIFY(m_store->assign(account->id(), FinancialEntityStore::unassignedID()).ok());
        QCOMPARE(account->entityId(), std::nullopt);
        QCOMPARE(m_store->unassignedAccountIds().size(), 2);
        // As with assign(), the sentinel given as default means none, so no key is stored.
        QVERIFY(m_store->setDefaultEntityId(FinancialEntityStore::unassignedID()));
        QVERIFY(!m_fixture->settings().contains(FinancialEntityStore::defaultEntityIdKey));
    }

    // When the database refuses a write, the store reports it once and undoes the change in the
    // objects too, so memory and file agree.
    void aFailedSaveIsReportedAndRolledBack()
    {
        auto kept = makeEntity(QStringLiteral("kept"));
        QVERIFY(m_store->create(kept).ok());
        // Set up after kept is stored, since its own insert would be refused otherwise.
        QVERIFY(m_fixture->refuse("FinancialEntity", "INSERT"));
        QVERIFY(m_fixture->refuse("FinancialEntity", "UPDATE"));
        QVERIFY(m_fixture->refuse("FinancialEntity", "DELETE"));

        QSignalSpy error(m_store.get(), &FinancialEntityStore::lastErrorChanged);
        auto refused = makeEntity(QStringLiteral("refused"));
        auto created = m_store->create(refused);
        QVERIFY(!created.ok());
        QCOMPARE(error.count(), 1);
        QVERIFY(m_store->lastError()->detail().contains(QStringLiteral("refused")));
        QCOMPARE(names(m_store->allEntities()), QStringList{"kept"});

        kept->setDisplayName(QStringLiteral("renamed"));
        QVERIFY(!m_store->update(kept).ok());
        // The caller's own object is put back to the stored name, not just the store's list.
        QCOMPARE(kept->displayName(), QStringLiteral("kept"));
        QVERIFY(!m_store->archive(kept).ok());
        QVERIFY(!kept->isArchived());
        QVERIFY(!m_store->delete_(kept));
        // One each for the refused create, update, archive and delete; nothing notifies in
        // between.
        QCOMPARE(error.count(), 4);
        QCOMPARE(names(m_store->allEntities()), QStringList{"kept"});
        // A pending change left in the context would be written by the next save that succeeds.
        QVERIFY(!m_fixture->context().hasChanges());
    }

    void refreshTriggerNotifiesOnlyOnChange()
    {
        QSignalSpy trigger(m_store.get(), &FinancialEntityStore::refreshTriggerChanged);
        const QUuid value = m_store->refreshTrigger();
        m_store->setRefreshTrigger(value);
        QCOMPARE(trigger.count(), 0);
        m_store->refresh();
        QCOMPARE(trigger.count(), 1);
        // refresh() sets a new value, which is what makes the signal fire; setting the current one
        // did not.
        QVERIFY(m_store->refreshTrigger() != value);
    }

private:
    // Declared before the store, so that it is also destroyed after it.
    std::unique_ptr<StoreFixture> m_fixture;
    std::unique_ptr<FinancialEntityStore> m_store;
};

QTEST_GUILESS_MAIN(TestFinancialEntityStore)
#include "tst_FinancialEntityStore.moc"
