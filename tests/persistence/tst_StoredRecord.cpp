/*
 * Runs Qt Test slots against the model classes, first as free-standing records and, where identity
 * or saving matters, through a container and its main context. Every slot builds the records and
 * containers it needs, so no test depends on another having run first; the one pairing is the
 * _data slot, which Qt Test calls to supply rows to its namesake. Tests that compare timestamps
 * install a ScopedFixedClock before constructing the records. A failed QCOMPARE or QVERIFY returns
 * from the slot at once, which is why ok() is verified before value() is read.
 */
#include "core/Clock.h"
#include "model/BankAccountEntity.h"
#include "model/ColumnMappingProfile.h"
#include "model/CustomCategoryEntity.h"
#include "model/FinancialEntity.h"
#include "model/InterEntityTransfer.h"
#include "model/LearnedCategoryRule.h"
#include "model/ModelContainerFactory.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "model/SavingsGoalEntity.h"
#include "model/SyncedCategoryEntity.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"

#include <QTest>

#include <stdexcept>

// The stored-record pattern: schema metadata, declared defaults, identity and
// observation of field writes.
class TestStoredRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void schemaMetadataListsEveryFieldInOrder_data();
    void schemaMetadataListsEveryFieldInOrder();
    void declaredDefaults();
    void nowDefaultIsTheMomentOfConstruction();
    void equalityIsByIdentityNotFields();
    void classWithoutIdUsesPersistentIdentifier();
    void writesAreAnnouncedEvenWhenEqual();
    void modifyWritesBackOnEarlyExit();
    void observationTrackingFiresOnceForReadFields();
    void typedEnumAccessorsKeepRawText();
    void designatedInitialisers();
};

void TestStoredRecord::schemaMetadataListsEveryFieldInOrder_data()
{
    // Column names and types must match the QFETCH lines of the test exactly. The rows hold only
    // the address of a schema, so schemaMetadata() has to return an object that outlives this
    // function.
    QTest::addColumn<const RecordSchema *>("schema");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    // The row tag doubles as the expected entityName(). Count, first and last name must be updated
    // together with the class: appending a field to TransactionEntity would change both 18 and
    // "accountId". Names in between are not checked here.
    QTest::newRow("TransactionEntity") << &TransactionEntity::schemaMetadata() << 18 << "id" << "accountId";
    QTest::newRow("BankAccountEntity") << &BankAccountEntity::schemaMetadata() << 14 << "id" << "modifiedAt";
    QTest::newRow("ColumnMappingProfile") << &ColumnMappingProfile::schemaMetadata() << 8 << "profileKey" << "lastUsedAt";
    QTest::newRow("SyncedCategoryEntity") << &SyncedCategoryEntity::schemaMetadata() << 9 << "key" << "lastSyncedAt";
    QTest::newRow("FinancialEntity") << &FinancialEntity::schemaMetadata() << 17 << "id" << "updatedAt";
    QTest::newRow("InterEntityTransfer") << &InterEntityTransfer::schemaMetadata() << 13 << "id" << "createdAt";
    QTest::newRow("CustomCategoryEntity") << &CustomCategoryEntity::schemaMetadata() << 8 << "id" << "modifiedAt";
    QTest::newRow("LearnedCategoryRule") << &LearnedCategoryRule::schemaMetadata() << 8 << "merchantKey"
                                         << "directionRawValue";
    QTest::newRow("SavingsGoalEntity") << &SavingsGoalEntity::schemaMetadata() << 17 << "id" << "targetMonths";
    // The first field is "name" because this class gets its id() from the persistent identifier,
    // as classWithoutIdUsesPersistentIdentifier checks.
    QTest::newRow("NetWorthItemEntity") << &NetWorthItemEntity::schemaMetadata() << 7 << "name" << "updatedAt";
    QTest::newRow("NetWorthSnapshotEntity") << &NetWorthSnapshotEntity::schemaMetadata() << 5 << "day" << "entityId";
}

void TestStoredRecord::schemaMetadataListsEveryFieldInOrder()
{
    QFETCH(const RecordSchema *, schema);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QCOMPARE(schema->entityName(), QString::fromLatin1(QTest::currentDataTag()));
    // Checked before any indexing: once the count matches, field(count - 1) is the last entry, for
    // example field(17) for 18 fields.
    QCOMPARE(schema->fieldCount(), count);
    QCOMPARE(schema->field(0).name, first);
    QCOMPARE(schema->field(count - 1).name, last);
    // A field's stored index must equal its position, since observers turn that index into a bit
    // of their mask.
    for (int i = 0; i < count; ++i)
        QCOMPARE(schema->field(i).index, i);
    // The lookup is by pointer, so the factory has to list the very object that schemaMetadata()
    // returns, not an equal copy.
    QVERIFY(ModelContainerFactory::modelTypes().contains(schema));
}

void TestStoredRecord::declaredDefaults()
{
    FinancialEntity entity;
    // QString equality treats null and empty as the same, so this checks for no text, not for a
    // null string.
    QCOMPARE(entity.displayName(), QString());
    QCOMPARE(entity.kindRawValue(), QStringLiteral("personal"));
    QCOMPARE(entity.countryCode(), QStringLiteral("BE"));
    QCOMPARE(entity.defaultCurrencyCode(), QStringLiteral("EUR"));
    QCOMPARE(entity.fiscalYearStartMonth(), 1);
    QCOMPARE(entity.fiscalYearStartDay(), 1);
    QCOMPARE(entity.iconName(), QStringLiteral("person.fill"));
    QCOMPARE(entity.colorIdentifier(), QStringLiteral("blue"));
    // An optional field without a declared default starts as nullopt, which stays distinct from an
    // empty string.
    QCOMPARE(entity.legalName(), std::nullopt);
    QVERIFY(!entity.isArchived());
    QVERIFY(!entity.id().isNull());

    InterEntityTransfer transfer;
    QCOMPARE(transfer.transferTypeRawValue(), QStringLiteral("other"));
    QCOMPARE(transfer.currency(), QStringLiteral("EUR"));
    QCOMPARE(transfer.amount(), Decimal(0));
    QCOMPARE(transfer.matchConfidence(), 0.0);
    // Each UUID default is its own fresh value.
    QVERIFY(transfer.sourceEntityId() != transfer.destinationEntityId());
    QVERIFY(transfer.id() != transfer.sourceEntityId());

    // Two records of one class show that the UUID default is produced per object and not once for
    // the class.
    TransactionEntity a;
    TransactionEntity b;
    QVERIFY(a.id() != b.id());
    QCOMPARE(a.confidence(), std::nullopt);
    QCOMPARE(a.bankSourceRawValue(), QString());

    // The metadata carries the same defaults.
    const RecordSchema &schema = FinancialEntity::schemaMetadata();
    QCOMPARE(schema.field(schema.indexOf(u"countryCode")).defaultValue().toString(), QStringLiteral("BE"));
    // Time and UUID defaults are described by a kind instead of a fixed value, because they have
    // to be generated for each new record.
    QCOMPARE(schema.field(schema.indexOf(u"createdAt")).defaultKind, StoredDefault::Kind::now);
    QCOMPARE(schema.field(schema.indexOf(u"id")).defaultKind, StoredDefault::Kind::newUuid);
    // An optional field with no default reports an invalid value, so callers can tell it from a
    // default that is an empty string.
    QVERIFY(!schema.field(schema.indexOf(u"legalName")).defaultValue().isValid());
}

void TestStoredRecord::nowDefaultIsTheMomentOfConstruction()
{
    // The 250 ms part makes the comparisons fail if the default were cut to whole seconds.
    const QDateTime made = QDateTime(QDate(2024, 3, 1), QTime(9, 30, 15, 250));
    // The lambda is called on the spot so that the fixed clock ends with it: only the construction
    // sees this time, not the insert or save that follow.
    auto goal = [&] {
        ScopedFixedClock clock(made);
        return std::make_shared<SavingsGoalEntity>();
    }();
    QCOMPARE(goal->createdAt(), made);
    QCOMPARE(goal->modifiedAt(), made);

    auto container = ModelContainerFactory::makeLocalContainer(true);
    QVERIFY(container.ok());
    ModelContext &context = container.value()->mainContext();
    context.insert(goal);
    {
        // Saving under a clock three days ahead proves that defaults are not evaluated again: a
        // re-stamped createdAt would read 4 March instead of 1 March.
        ScopedFixedClock later(made.addDays(3));
        QVERIFY(context.save().ok());
    }
    auto fetched = context.fetch(FetchDescriptor<SavingsGoalEntity>());
    QVERIFY(fetched.ok());
    QCOMPARE(fetched.value().size(), 1);
    QCOMPARE(fetched.value().first()->createdAt(), made);
}

void TestStoredRecord::equalityIsByIdentityNotFields()
{
    const QUuid same = QUuid::createUuid();
    auto a = std::make_shared<CustomCategoryEntity>();
    auto b = std::make_shared<CustomCategoryEntity>();
    // The list copies the shared pointers, not the records, so the setters reach a and b
    // themselves. Both timestamps are overwritten because their defaults come from the moment of
    // construction and could differ, and the records must match in every field for the inequality
    // below to mean anything.
    for (auto &r : {a, b}) {
        r->setId(same);
        r->setName(QStringLiteral("Hobby"));
        r->setCreatedAt(QDateTime::fromMSecsSinceEpoch(0));
        r->setModifiedAt(QDateTime::fromMSecsSinceEpoch(0));
    }
    QVERIFY(!(*a == *b));
    QVERIFY(*a == *a);

    auto container = ModelContainerFactory::makeLocalContainer(true);
    QVERIFY(container.ok());
    ModelContext &context = container.value()->mainContext();
    context.insert(a);
    context.insert(b);
    QVERIFY(context.save().ok());
    // Saving gives each record its own persistent identifier, so equal fields still do not make
    // them equal.
    QVERIFY(!(*a == *b));
    QVERIFY(a->persistentModelID() != b->persistentModelID());

    // Two rows share one `id`: each stays its own object.
    const FetchDescriptor<CustomCategoryEntity> byId(CustomCategoryEntity::Field::id == same);
    auto first = context.fetch(byId);
    auto second = context.fetch(byId);
    QVERIFY(first.ok() && second.ok());
    QCOMPARE(first.value().size(), 2);
    // The descriptor names no sort order, so this expects rows back in the order they were
    // inserted. Comparing raw pointers shows that a context returns the object it already holds
    // for a row.
    QCOMPARE(first.value().at(0).get(), a.get());
    QCOMPARE(first.value().at(1).get(), b.get());
    QCOMPARE(second.value().at(0).get(), first.value().at(0).get());

    // Another context has its own object for the row, equal by identity.
    ModelContext other(*container.value());
    // The second context can find the rows only because the first one has already saved them to
    // the shared container.
    auto elsewhere = other.fetch(byId);
    QVERIFY(elsewhere.ok());
    QVERIFY(elsewhere.value().at(0).get() != a.get());
    QVERIFY(*elsewhere.value().at(0) == *a);
    // Records that compare equal must hash equal, or lookups in QHash and QSet would miss them
    // across contexts.
    QCOMPARE(qHash(*elsewhere.value().at(0)), qHash(*a));
}

void TestStoredRecord::classWithoutIdUsesPersistentIdentifier()
{
    auto container = ModelContainerFactory::makeLocalContainer(true);
    QVERIFY(container.ok());
    ModelContext &context = container.value()->mainContext();
    auto item = std::make_shared<NetWorthItemEntity>();
    // Before the first save the identifier is temporary, and the save replaces it. Code that keeps
    // an id of such a record should therefore read it after saving.
    QVERIFY(item->id().isTemporary());
    context.insert(item);
    QVERIFY(context.save().ok());
    QVERIFY(!item->id().isTemporary());
    QCOMPARE(item->id(), item->persistentModelID());
    auto fetched = context.fetch(FetchDescriptor<NetWorthItemEntity>());
    QVERIFY(fetched.ok());
    QCOMPARE(fetched.value().first()->id(), item->id());
}

void TestStoredRecord::writesAreAnnouncedEvenWhenEqual()
{
    auto rule = std::make_shared<LearnedCategoryRule>();
    QStringList log;
    // The field's index is its bit position in the observer mask, so 1 << usage selects usageCount
    // alone.
    const int usage = int(LearnedCategoryRule::FieldIndex::usageCount);
    rule->observationRegistrar().addObserver(quint64(1) << usage,
                                             [&](StoredRecord &r, int field, ObservationPhase phase) {
                                                 // The downcast holds because this observer is
                                                 // registered on one LearnedCategoryRule only.
                                                 const auto &self = static_cast<LearnedCategoryRule &>(r);
                                                 // Reading the stored value inside the callback
                                                 // records what it is at that moment, which exposes
                                                 // the order of announcement and write.
                                                 log.append(QStringLiteral("%1 %2 %3")
                                                                .arg(phase == ObservationPhase::willChange ? "will" : "did")
                                                                .arg(field)
                                                                .arg(StoredRecordAccess::data(self).usageCount));
                                             });
    rule->setUsageCount(0);  // equal to the default: still announced
    rule->setUsageCount(5);
    rule->setMerchantKey(QStringLiteral("colruyt"));  // not observed
    // willChange runs before the write and didChange after it, so setting 5 logs "will" with 0 and
    // then "did" with 5. The merchantKey write adds nothing, as its bit is not in the mask.
    QCOMPARE(log, QStringList({QStringLiteral("will %1 0").arg(usage), QStringLiteral("did %1 0").arg(usage),
                               QStringLiteral("will %1 0").arg(usage), QStringLiteral("did %1 5").arg(usage)}));
}

void TestStoredRecord::modifyWritesBackOnEarlyExit()
{
    auto goal = std::make_shared<SavingsGoalEntity>();
    int announced = 0;
    goal->observationRegistrar().addObserver(ObservationRegistrar::allFields,
                                             [&](StoredRecord &, int, ObservationPhase phase) {
                                                 // The comparison adds 1 for didChange and 0 for
                                                 // willChange, so each write counts once.
                                                 announced += phase == ObservationPhase::didChange;
                                             });
    goal->modify(SavingsGoalEntity::Field::currentAmount, [](Decimal &amount) { amount += Decimal(25); });
    QCOMPARE(goal->currentAmount(), Decimal(25));
    try {
        // The callback changes the name and then throws. The change must be kept and announced all
        // the same, giving "Trip" and a total of 1 + 1 = 2; the empty catch only lets the checks
        // run.
        goal->modify(SavingsGoalEntity::Field::name, [](QString &name) {
            name += QStringLiteral("Trip");
            throw std::runtime_error("stop");
        });
    } catch (const std::runtime_error &) {
    }
    QCOMPARE(goal->name(), QStringLiteral("Trip"));
    QCOMPARE(announced, 2);
}

void TestStoredRecord::observationTrackingFiresOnceForReadFields()
{
    auto account = std::make_shared<BankAccountEntity>();
    int fired = 0;
    // The first lambda runs under tracking to record which fields it reads; the second is called
    // when one of those changes. Here only name is read, so the note write leaves the count at 0.
    ObservationTracking::track([&] { (void)account->name(); }, [&] { ++fired; });
    account->setNote(QStringLiteral("not read"));
    QCOMPARE(fired, 0);
    account->setName(QStringLiteral("Current"));
    QCOMPARE(fired, 1);
    // Tracking is one-shot: after firing it must be set up again to see further changes. The empty
    // registrar below confirms that no observer stays behind.
    account->setName(QStringLiteral("Again"));
    QCOMPARE(fired, 1);
    QVERIFY(account->observationRegistrar().isEmpty());
}

void TestStoredRecord::typedEnumAccessorsKeepRawText()
{
    TransactionEntity t;
    t.setBankSourceRawValue(QStringLiteral("Some Bank"));
    // Unrecognised text maps to a fallback enum value on reading, while the raw field keeps what
    // was stored. Writing the typed value back would replace that text.
    QCOMPARE(t.bankSource(), BankSource::unknown);
    QCOMPARE(t.bankSourceRawValue(), QStringLiteral("Some Bank"));
    t.setCategoryRawValue(QStringLiteral("custom:7A1D3C52-0E57-4F1B-9D55-5C9F0A6B2E11"));
    // Category is optional, so text outside the enum reads as nullopt instead of a fallback value.
    QCOMPARE(t.category(), std::nullopt);
    t.setCategory(TransactionCategory::groceries);
    QCOMPARE(t.categoryRawValue(), rawValue(TransactionCategory::groceries));
    // Setting nullopt clears the raw field too, leaving no text behind.
    t.setCategory(std::nullopt);
    QCOMPARE(t.categoryRawValue(), std::nullopt);
    t.setBankSource(BankSource::kbc);
    QCOMPARE(t.bankSourceRawValue(), QStringLiteral("KBC"));
}

void TestStoredRecord::designatedInitialisers()
{
    const QDateTime now(QDate(2024, 4, 2), QTime(7, 8, 9, 10));
    // Installed before any record is built, and kept to the end of the slot, so defaulted
    // timestamps equal now exactly.
    ScopedFixedClock clock(now);
    const ColumnMappingProfile profile(QStringLiteral("amount|date"), QStringLiteral("Unknown"), QStringLiteral(";"), 2,
                                       QStringLiteral("{\"0\":\"date\"}"));
    QCOMPARE(profile.profileKey(), QStringLiteral("amount|date"));
    QCOMPARE(profile.headerRowIndex(), 2);
    // Neither the usage count nor the last-used time is passed in: a new profile starts at 1 use,
    // stamped with the current clock.
    QCOMPARE(profile.usageCount(), 1);
    QCOMPARE(profile.lastUsedAt(), now);

    const NetWorthItemEntity item(QStringLiteral("House"), NetWorthCategory::property, Decimal(250000), std::nullopt);
    QCOMPARE(item.categoryRawValue(), QStringLiteral("property"));
    QCOMPARE(item.category(), std::optional<NetWorthCategory>(NetWorthCategory::property));
    QCOMPARE(item.entityId(), std::nullopt);
    QCOMPARE(item.updatedAt(), now);
    NetWorthItemEntity unknown;
    unknown.setCategoryRawValue(QStringLiteral("boat"));
    // This typed accessor answers unknown text with nullopt, unlike kind() and transferType()
    // further down, which fall back to other.
    QCOMPARE(unknown.category(), std::nullopt);

    // The three amounts differ so that a swapped constructor argument would show up as a wrong
    // liabilities value.
    const NetWorthSnapshotEntity snapshot(now, Decimal(10), Decimal(4), Decimal(3));
    QCOMPARE(snapshot.liabilities(), Decimal(4));
    QCOMPARE(snapshot.entityId(), std::nullopt);

    const SyncedCategoryEntity synced(QStringLiteral("community:X"), QStringLiteral("nl"), QStringLiteral("fr"),
                                      QStringLiteral("en"), QStringLiteral("tag"), QStringLiteral("#8E8E93"),
                                      QStringLiteral("community"), 7, now.addDays(-1));
    QCOMPARE(synced.syncVersion(), 7);
    // The time passed in is a day before the fixed clock, which proves that the argument wins over
    // a default of now.
    QCOMPARE(synced.lastSyncedAt(), now.addDays(-1));

    FinancialEntity entity;
    entity.setKindRawValue(QStringLiteral("Company"));
    QCOMPARE(entity.kind(), EntityKind::other);
    QCOMPARE(entity.kindRawValue(), QStringLiteral("Company"));
    entity.setKind(EntityKind::clubOrAssociation);
    QCOMPARE(entity.kindRawValue(), QStringLiteral("clubOrAssociation"));
    InterEntityTransfer transfer;
    transfer.setTransferTypeRawValue(QStringLiteral("bonus"));
    QCOMPARE(transfer.transferType(), InterEntityTransferType::other);
    transfer.setTransferType(InterEntityTransferType::loanToCompany);
    QCOMPARE(transfer.transferTypeRawValue(), QStringLiteral("loanToCompany"));
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestStoredRecord)
#include "tst_StoredRecord.moc"
