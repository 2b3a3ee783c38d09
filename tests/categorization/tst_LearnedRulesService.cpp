/*
 * Each test builds a throwaway on-disk rule store, puts rows in it, and runs a LearnedRulesService
 * on the store's main context. What the service answers is checked through its return values, and
 * what it wrote is checked through a separate context that sees saved rows. Answering a lookup and
 * writing down its use are two steps: the use reaches the store at flushUsage, on a turn of the
 * event loop, or when the service goes away, so a test has to cause one of these before it reads
 * stored counts. Rows must be saved before a service is built on them. The tests cover precedence
 * of entity rules over global ones, corrections, deletion, adoption, duplicates and keys in an
 * older form.
 */
#include "categorization/LearnedRulesService.h"

#include "core/Clock.h"
#include "model/LearnedCategoryRule.h"
#include "model/ModelContainerFactory.h"
#include "model/Transaction.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContainer.h"
#include "persistence/ModelContext.h"

#include "StoreTesting.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using Rule = LearnedCategoryRule;

namespace {

// The text of entityA is spelled out again in the cacheKey check of correctionInsertsThenUpdates,
// so the two must change together.
const QUuid entityA = QUuid::fromString(u"11111111-1111-1111-1111-111111111111");
const QUuid entityB = QUuid::fromString(u"22222222-2222-2222-2222-222222222222");

// Days are days of March 2025, so 1 to 31 are valid. addRule stamps its rows with at(1); a test
// that needs a later moment takes a higher day.
QDateTime at(int day, int hour = 12)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, 0), QTimeZone("Europe/Brussels"));
}

struct Store
{
    // The directory is declared before the container, so it is destroyed after it: the store file
    // is closed before its folder is removed.
    QTemporaryDir dir;
    std::shared_ptr<ModelContainer> container;

    Store()
    {
        container = openLedgerContainer(ModelConfiguration::onDisk(dir.filePath(u"rules.store"_qs)));
    }
    ModelContext &context() { return container->mainContext(); }

    // Only inserts: the row stays pending in the main context until save() is called. The returned
    // pointer lets a test alter the row first, which is how a custom raw category gets in, since
    // the parameter takes enum values alone. No entity means a global rule.
    std::shared_ptr<Rule> addRule(const QString &key, TransactionCategory category, std::optional<QUuid> entity,
                                  qint64 usage = 0)
    {
        auto rule = std::make_shared<Rule>(key, category, std::nullopt, at(1));
        rule->setEntityId(entity);
        rule->setUsageCount(usage);
        context().insert(rule);
        return rule;
    }
    // A failing QVERIFY here marks the test as failed but returns only from this helper, so the
    // calling test runs on.
    void save() { QVERIFY(context().save()); }

    // The rows as stored, read through a fresh context.
    QList<std::shared_ptr<Rule>> storedRules(std::optional<QUuid> entity)
    {
        // The main context may hold changes that are not saved yet; a new one on the same
        // container shows what really reached the store. Passing no entity selects the global
        // rules, not the rules of all entities.
        ModelContext fresh(*container);
        return fresh.fetch(FetchDescriptor<Rule>(Rule::Field::entityId == entity)).value();
    }
    qint64 storedUsage(const QString &key, std::optional<QUuid> entity)
    {
        ModelContext fresh(*container);
        auto rows = fresh.fetch(FetchDescriptor<Rule>(Rule::Field::merchantKey == key && Rule::Field::entityId == entity))
                        .value();
        // -1 tells a missing row from a row with no uses. With duplicates only the first row is
        // read, so tests with several rows for one key go through storedRules instead.
        return rows.isEmpty() ? -1 : rows.first()->usageCount();
    }
};

// Reduces a result to its category so that a miss and a hit can be compared in one QCOMPARE;
// confidence, source and the rest are dropped.
std::optional<TransactionCategory> categoryOf(const std::optional<CategorizationResult> &result)
{
    return result ? std::optional(result->category) : std::nullopt;
}

} // namespace

// QTest data columns need these types registered as metatypes, and the macro has to stand outside
// any namespace, before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(std::optional<QUuid>)
Q_DECLARE_METATYPE(std::optional<TransactionCategory>)

class TestLearnedRulesService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls the slots in the order declared here and takes a slot with the _data suffix as
    // the source of rows for the test of the same name, so the two names must stay in step.
    void lookupPrefersTheEntityRule_data();
    void lookupPrefersTheEntityRule();
    void usageIsCreditedToTheMatchedRule();
    void usageDoesNotCommitUnrelatedChanges();
    void missRecordsNothing();
    void correctionInsertsThenUpdates();
    void customCategoryRuleIsCountedOnly();
    void deleteRule();
    void adoptionKeepsTheEntitysOwnRule();
    void listingIsMostRecentFirst();
    void keysAreBoundNotSpliced();
    void duplicateRulesAnswerWithTheOneCorrected();
    void useOfARuleDeletedElsewhereCostsOnlyItsOwn();
    void ruleLearnedWithADatedKeyStillAnswers();
};

void TestLearnedRulesService::lookupPrefersTheEntityRule_data()
{
    QTest::addColumn<bool>("withGlobal");
    QTest::addColumn<std::optional<QUuid>>("entity");
    QTest::addColumn<std::optional<TransactionCategory>>("expected");

    // Entity A's rule says restaurants in every row and the global one, where present, says
    // groceries, so the category alone shows which rule answered.
    QTest::newRow("own entity") << true << std::optional(entityA) << std::optional(TransactionCategory::restaurants);
    QTest::newRow("other entity gets global") << true << std::optional(entityB) << std::optional(TransactionCategory::groceries);
    QTest::newRow("no entity gets global") << true << std::optional<QUuid>() << std::optional(TransactionCategory::groceries);
    // Without a global rule, A's rule must not leak: entity B gets nothing, and neither does a
    // lookup with no entity.
    QTest::newRow("only entity rule, other entity") << false << std::optional(entityB) << std::optional<TransactionCategory>();
    QTest::newRow("only entity rule, no entity") << false << std::optional<QUuid>() << std::optional<TransactionCategory>();
    QTest::newRow("only entity rule, own entity") << false << std::optional(entityA) << std::optional(TransactionCategory::restaurants);
}

void TestLearnedRulesService::lookupPrefersTheEntityRule()
{
    QFETCH(bool, withGlobal);
    QFETCH(std::optional<QUuid>, entity);
    QFETCH(std::optional<TransactionCategory>, expected);
    Store store;
    store.addRule(u"de zon"_qs, TransactionCategory::restaurants, entityA);
    if (withGlobal)
        store.addRule(u"de zon"_qs, TransactionCategory::groceries, std::nullopt);
    store.save();
    LearnedRulesService service(store.context());
    const auto result = service.categorize(u"de zon"_qs, entity);
    QCOMPARE(categoryOf(result), expected);
    // Two of the rows expect a miss, so the fields are only looked at on a hit. A learned rule
    // answers with full confidence and has no probabilities to offer.
    if (result) {
        QCOMPARE(result->confidence, 1.0f);
        QCOMPARE(result->source, CategorizationSource::userLearned);
        QVERIFY(!result->allProbabilities);
    }
}

void TestLearnedRulesService::usageIsCreditedToTheMatchedRule()
{
    Store store;
    // A's rule is the first stored row for the key; B's hit must still be B's.
    store.addRule(u"de zon"_qs, TransactionCategory::restaurants, entityA, 5);
    store.addRule(u"de zon"_qs, TransactionCategory::groceries, entityB, 1);
    store.addRule(u"de zon"_qs, TransactionCategory::shopping, std::nullopt, 2);
    store.save();
    LearnedRulesService service(store.context());
    // 5 + 1 + 2 from the three stored rows.
    QCOMPARE(service.totalApplications(), 8);

    QCOMPARE(categoryOf(service.categorize(u"de zon"_qs, entityB)), TransactionCategory::groceries);
    // A fresh random id has no rule of its own, so the global rule answers and gets the use.
    QCOMPARE(categoryOf(service.categorize(u"de zon"_qs, QUuid::createUuid())), TransactionCategory::shopping);
    QCOMPARE(categoryOf(service.categorize(u"de zon"_qs, entityB)), TransactionCategory::groceries);
    // Without this the three uses would still be waiting for the event loop, and the stored counts
    // below would be the old ones.
    service.flushUsage();

    // A keeps 5, B goes from 1 to 3 with two hits, and the global rule from 2 to 3 with one;
    // together that is the 11 checked next.
    QCOMPARE(store.storedUsage(u"de zon"_qs, entityA), 5);
    QCOMPARE(store.storedUsage(u"de zon"_qs, entityB), 3);
    QCOMPARE(store.storedUsage(u"de zon"_qs, std::nullopt), 3);
    QCOMPARE(service.totalApplications(), 11);
    // The service's own context sees the uses too.
    QCOMPARE(service.getAllRules().first().usageCount, 3);
}

void TestLearnedRulesService::usageDoesNotCommitUnrelatedChanges()
{
    Store store;
    store.addRule(u"de zon"_qs, TransactionCategory::restaurants, std::nullopt);
    store.save();
    LearnedRulesService service(store.context());

    // A half-done import pending in the caller's context.
    auto pending = std::make_shared<TransactionEntity>();
    // Inserted but deliberately never saved: if the service wrote its counts by saving this
    // context, the entity would be committed along with them.
    store.context().insert(pending);
    QVERIFY(service.categorize(u"de zon"_qs, std::nullopt));
    QTRY_COMPARE(service.totalApplications(), 1);  // written on the next event-loop turn

    QCOMPARE(store.storedUsage(u"de zon"_qs, std::nullopt), 1);
    ModelContext fresh(*store.container);
    // The use is stored while the pending entity is not, and the caller's context still reports
    // its change, so it was neither saved nor rolled back.
    QCOMPARE(fresh.fetchCount(FetchDescriptor<TransactionEntity>()).value(), 0);
    QVERIFY(store.context().hasChanges());
}

void TestLearnedRulesService::missRecordsNothing()
{
    Store store;
    store.addRule(u"de zon"_qs, TransactionCategory::restaurants, entityA, 4);
    store.save();
    LearnedRulesService service(store.context());
    // Two kinds of miss: a key nobody has, and a key that only entity A has, asked for without an
    // entity. Neither may touch the count or the last-used date of A's rule.
    QVERIFY(!service.categorize(u"de maan"_qs, entityA));
    QVERIFY(!service.categorize(u"de zon"_qs, std::nullopt));
    service.flushUsage();
    QCOMPARE(store.storedUsage(u"de zon"_qs, entityA), 4);
    QCOMPARE(store.storedRules(entityA).first()->lastUsedAt(), at(1));
    QCOMPARE(service.totalApplications(), 4);
}

void TestLearnedRulesService::correctionInsertsThenUpdates()
{
    ScopedFixedClock clock(at(10));
    Store store;
    store.addRule(u"de zon"_qs, TransactionCategory::groceries, std::nullopt);
    store.save();
    LearnedRulesService service(store.context());

    // Entity A has no rule of its own yet, so the correction adds a second row and leaves the
    // global one as it was.
    service.recordCorrection(u"de zon"_qs, TransactionCategory::restaurants, TransactionSubcategory::bar, entityA);
    QCOMPARE(service.totalRules(), 2);
    QCOMPARE(store.storedRules(std::nullopt).first()->categoryRawValue(), u"groceries"_qs);  // global untouched
    // One use is recorded before the next correction, so that the update can be seen to keep the
    // count at 1.
    QVERIFY(service.categorize(u"de zon"_qs, entityA));
    service.flushUsage();
    QCOMPARE(store.storedUsage(u"de zon"_qs, entityA), 1);

    // Now A's row exists and is overwritten in place: still two rules, the category becomes
    // sports, and the earlier subcategory is cleared because none is given.
    service.recordCorrection(u"de zon"_qs, TransactionCategory::sports, std::nullopt, entityA);
    QCOMPARE(service.totalRules(), 2);
    const auto rows = store.storedRules(entityA);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->categoryRawValue(), u"sports"_qs);
    QVERIFY(!rows.first()->subcategoryRawValue());
    QCOMPARE(rows.first()->usageCount(), 1);
    const auto hit = service.categorize(u"de zon"_qs, entityA);
    QCOMPARE(categoryOf(hit), TransactionCategory::sports);
    QVERIFY(!hit->subcategory);

    // An empty key is a key like any other.
    service.recordCorrection(QString(), TransactionCategory::cash, std::nullopt, std::nullopt);
    // The rule was stored without an entity, so entity B reaches it through the fallback to global
    // rules.
    QCOMPARE(categoryOf(service.categorize(QString(), entityB)), TransactionCategory::cash);
    // The cache key is the entity id without braces, or * for a global rule, then a bar and the
    // merchant key. A null string adds nothing after the bar.
    QCOMPARE(LearnedRulesService::cacheKey(QString(), std::nullopt), u"*|"_qs);
    QCOMPARE(LearnedRulesService::cacheKey(u"x"_qs, entityA), u"11111111-1111-1111-1111-111111111111|x"_qs);
}

void TestLearnedRulesService::customCategoryRuleIsCountedOnly()
{
    Store store;
    auto rule = store.addRule(u"club"_qs, TransactionCategory::sports, std::nullopt, 2);
    rule->setCategoryRawValue(u"custom:6F9619FF-8B86-D011-B42D-00C04FC964FF"_qs);
    store.save();
    LearnedRulesService service(store.context());
    // The row counts towards the total, yet it neither answers a lookup nor appears in the
    // listing.
    QCOMPARE(service.totalRules(), 1);
    QVERIFY(!service.categorize(u"club"_qs, std::nullopt));
    QVERIFY(service.getAllRules().isEmpty());
}

void TestLearnedRulesService::deleteRule()
{
    Store store;
    store.addRule(u"de zon"_qs, TransactionCategory::restaurants, entityA, 3);
    store.addRule(u"de zon"_qs, TransactionCategory::groceries, std::nullopt);
    store.save();
    LearnedRulesService service(store.context());

    service.deleteRule(u"de zon"_qs, entityB);  // not stored: nothing happens
    QCOMPARE(service.totalRules(), 2);
    service.deleteRule(u"de zon"_qs, entityA);
    QCOMPARE(service.totalRules(), 1);
    // The remaining rule has no uses, so the 3 comes from the deleted one: the total does not go
    // down when a rule is removed.
    QCOMPARE(service.totalApplications(), 3);
    QVERIFY(store.storedRules(entityA).isEmpty());
    QCOMPARE(categoryOf(service.categorize(u"de zon"_qs, entityA)), TransactionCategory::groceries);
}

void TestLearnedRulesService::adoptionKeepsTheEntitysOwnRule()
{
    Store store;
    store.addRule(u"de zon"_qs, TransactionCategory::restaurants, entityA);
    store.addRule(u"de zon"_qs, TransactionCategory::groceries, std::nullopt);
    store.addRule(u"garage"_qs, TransactionCategory::car, std::nullopt);
    store.save();
    LearnedRulesService service(store.context());

    // Only garage is adopted. The global rule for the other key is passed over because A already
    // has its own, and it would otherwise replace or double it.
    QCOMPARE(service.adoptGlobalRules(entityA), 1);
    const auto own = store.storedRules(entityA);
    QCOMPARE(own.size(), 2);
    QCOMPARE(categoryOf(service.categorize(u"de zon"_qs, entityA)), TransactionCategory::restaurants);
    QCOMPARE(categoryOf(service.categorize(u"garage"_qs, entityA)), TransactionCategory::car);
    // Adoption moves the row instead of copying it: entity B no longer finds a global garage rule,
    // and the total stays at three.
    QVERIFY(!service.categorize(u"garage"_qs, entityB));
    QCOMPARE(service.totalRules(), 3);
    // The skipped global rule is still there, but A's own rule keeps excluding it, so repeating
    // the call changes nothing.
    QCOMPARE(service.adoptGlobalRules(entityA), 0);

    Store empty;
    LearnedRulesService none(empty.context());
    QCOMPARE(none.adoptGlobalRules(entityA), 0);
}

void TestLearnedRulesService::listingIsMostRecentFirst()
{
    Store store;
    LearnedRulesService service(store.context());
    {
        ScopedFixedClock clock(at(2));
        service.recordCorrection(u"alpha"_qs, TransactionCategory::cash, std::nullopt, std::nullopt);
    }
    {
        ScopedFixedClock clock(at(3));
        service.recordCorrection(u"beta"_qs, TransactionCategory::pets, TransactionSubcategory::vet, entityA);
    }
    QCOMPARE(service.getAllRules().first().merchantKey, u"beta"_qs);
    {
        ScopedFixedClock clock(at(4));
        // The lookup is for entity A but the global alpha rule answers. Its use on day 4 is later
        // than beta's day 3, which moves alpha to the front.
        QVERIFY(service.categorize(u"alpha"_qs, entityA));
    }
    const auto rules = service.getAllRules();
    QCOMPARE(rules.size(), 2);
    // Alpha shows one use although nothing was flushed in this test, so the listing does not wait
    // for the event loop.
    QCOMPARE(rules.at(0), (LearnedRule{u"alpha"_qs, TransactionCategory::cash, std::nullopt, 1, std::nullopt}));
    QCOMPARE(rules.at(1), (LearnedRule{u"beta"_qs, TransactionCategory::pets, TransactionSubcategory::vet, 0, entityA}));
}

void TestLearnedRulesService::keysAreBoundNotSpliced()
{
    Store store;
    LearnedRulesService service(store.context());
    // The key holds both kinds of quote, a condition that is true for every row, a comment mark
    // and the two LIKE wildcards. Pasted into query text it could break the statement or match the
    // second rule as well.
    const QString key = u"o'brien\" or 1=1 -- %_"_qs;
    service.recordCorrection(key, TransactionCategory::gifts, std::nullopt, std::nullopt);
    service.recordCorrection(u"o"_qs, TransactionCategory::cash, std::nullopt, std::nullopt);
    QVERIFY(service.categorize(key, std::nullopt));
    service.flushUsage();
    QCOMPARE(store.storedUsage(key, std::nullopt), 1);
    // The other rule must be left alone by the count, and below by the delete, which leaves
    // exactly one row.
    QCOMPARE(store.storedUsage(u"o"_qs, std::nullopt), 0);
    service.deleteRule(key, std::nullopt);
    QCOMPARE(store.storedRules(std::nullopt).size(), 1);
}

void TestLearnedRulesService::duplicateRulesAnswerWithTheOneCorrected()
{
    // Two rows for one key and entity, as older adoptions left them.
    Store store;
    store.addRule(u"de zon"_qs, TransactionCategory::restaurants, entityA, 1);
    store.addRule(u"de zon"_qs, TransactionCategory::groceries, entityA, 1);
    store.save();
    {
        LearnedRulesService service(store.context());
        service.recordCorrection(u"de zon"_qs, TransactionCategory::pets, std::nullopt, entityA);
        QCOMPARE(categoryOf(service.categorize(u"de zon"_qs, entityA)), TransactionCategory::pets);
    }
    // No flush is asked for: the end of the block destroyed the service, and the use it had
    // recorded is expected in the store by now. The checks by index rely on the rows coming back
    // in the order they were inserted.
    const auto rows = store.storedRules(entityA);
    QCOMPARE(rows.size(), 2);
    // The correction went to the first of the two rows, the same one that answers lookups, and
    // left the second as it was.
    QCOMPARE(rows.at(0)->categoryRawValue(), u"pets"_qs);
    QCOMPARE(rows.at(0)->usageCount(), 2);  // the answering rule got the use
    QCOMPARE(rows.at(1)->usageCount(), 1);

    // The correction survives a reload.
    LearnedRulesService reloaded(store.context());
    QCOMPARE(categoryOf(reloaded.categorize(u"de zon"_qs, entityA)), TransactionCategory::pets);

    // A custom-category row never answers, so it gets no use either.
    auto custom = store.addRule(u"club"_qs, TransactionCategory::sports, entityA, 4);
    custom->setCategoryRawValue(u"custom:6F9619FF-8B86-D011-B42D-00C04FC964FF"_qs);
    store.addRule(u"club"_qs, TransactionCategory::sports, entityA, 1);
    store.addRule(u"club"_qs, TransactionCategory::gifts, entityA, 1);
    store.save();
    LearnedRulesService withCustom(store.context());
    // The custom row comes first but is passed over, so the next one, sports, answers and goes
    // from 1 to 2 while the custom row stays at 4.
    QCOMPARE(categoryOf(withCustom.categorize(u"club"_qs, entityA)), TransactionCategory::sports);
    withCustom.flushUsage();
    // Entity A also owns the two rows from the first half of the test, so the list is narrowed to
    // this key. Each call fetches anew, which matters after the delete.
    const auto clubRows = [&] {
        auto rows = store.storedRules(entityA);
        rows.removeIf([](const auto &rule) { return rule->merchantKey() != u"club"_qs; });
        return rows;
    };
    const auto clubs = clubRows();
    QCOMPARE(clubs.size(), 3);
    QCOMPARE(clubs.at(0)->usageCount(), 4);
    QCOMPARE(clubs.at(1)->usageCount(), 2);
    // Deleting removes the listed rule that answered, not the hidden custom one.
    withCustom.deleteRule(u"club"_qs, entityA);
    // With sports gone, the last duplicate takes over, and both the custom row and gifts are still
    // stored.
    QCOMPARE(categoryOf(withCustom.categorize(u"club"_qs, entityA)), TransactionCategory::gifts);
    const auto left = clubRows();
    QCOMPARE(left.size(), 2);
    QCOMPARE(left.at(0)->categoryRawValue(), custom->categoryRawValue());
    QCOMPARE(left.at(1)->categoryRawValue(), u"gifts"_qs);
}

void TestLearnedRulesService::useOfARuleDeletedElsewhereCostsOnlyItsOwn()
{
    Store store;
    store.addRule(u"de zon"_qs, TransactionCategory::restaurants, std::nullopt, 1);
    store.addRule(u"garage"_qs, TransactionCategory::car, std::nullopt, 1);
    store.save();
    LearnedRulesService service(store.context());
    // Both uses are now held by the service and not yet written, which is what lets the delete
    // below come between use and flush.
    QVERIFY(service.categorize(u"de zon"_qs, std::nullopt));
    QVERIFY(service.categorize(u"garage"_qs, std::nullopt));
    {
        // Another connection (a restore, a second window) deletes one of the two.
        ModelContext other(*store.container);
        auto rows = other.fetch(FetchDescriptor<Rule>(Rule::Field::merchantKey == u"garage"_qs)).value();
        other.delete_(rows.first());
        QVERIFY(other.save());
    }
    service.flushUsage();
    // The use of the deleted rule has no row left to go to, but it must not stop the other from
    // being written: 1 + 1 = 2. The total is the two starting uses plus the one that could be
    // stored.
    QCOMPARE(store.storedUsage(u"de zon"_qs, std::nullopt), 2);
    QCOMPARE(service.totalApplications(), 3);
}

void TestLearnedRulesService::ruleLearnedWithADatedKeyStillAnswers()
{
    // Every line is an outgoing amount with a description that carries the shop, so lines differ
    // in their keys only through that text.
    const auto line = [](const char *description) {
        return Transaction(QUuid::createUuid(), at(2), QString::fromUtf8(description), Decimal(-12), u"EUR"_qs,
                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                           BankSource::unknown, at(2));
    };
    // This line and the next are the same shop and card with another number, date and time; the
    // older key form tells them apart and the present one does not.
    const Transaction learnedOn = line("BEA   NR:XXX1234   22.05.11/13.45 MYCOM DEN HAAG  S-GRAVEN,PAS999");
    const Transaction nextPurchase = line("BEA   NR:XXX5678   30.06.11/10.02 MYCOM DEN HAAG  S-GRAVEN,PAS999");
    // A long line whose old key was cut at 100 characters.
    const Transaction longLine = line("BEA NR:XXX1234 22.05.11/13.45 " "GROOTHANDEL IN KANTOORARTIKELEN EN PAPIERWAREN "
                                      "VAN DER MEULEN EN ZONEN LEIDSCHENDAM-VOORBURG ZUID-HOLLAND,PAS999");
    Store store;
    // Rules learned before dates and card numbers left the key.
    store.addRule(Rule::legacyMerchantKey(learnedOn), TransactionCategory::shopping, std::nullopt, 1);
    store.addRule(Rule::legacyMerchantKey(longLine), TransactionCategory::business, entityA);
    store.save();
    // Guards the test itself: if both key forms gave the same text, the lookups below would prove
    // nothing about old rules.
    QVERIFY(Rule::legacyMerchantKey(learnedOn) != Rule::merchantKey(learnedOn));
    LearnedRulesService service(store.context());

    // What it matched, it still matches; and now the next purchase at the shop too.
    QCOMPARE(categoryOf(service.categorize(learnedOn, std::nullopt)), TransactionCategory::shopping);
    QCOMPARE(categoryOf(service.categorize(nextPurchase, entityA)), TransactionCategory::shopping);
    QCOMPARE(categoryOf(service.categorize(Rule::merchantKey(nextPurchase), std::nullopt)), TransactionCategory::shopping);
    QCOMPARE(categoryOf(service.categorize(longLine, entityA)), TransactionCategory::business);
    service.flushUsage();
    // Starts at 1 and gains three: the original line, the next purchase and the lookup by key
    // text. The long line was answered by its own rule.
    QCOMPARE(store.storedUsage(Rule::legacyMerchantKey(learnedOn), std::nullopt), 4);

    // A rule learned now, under the new key, answers before the old one.
    service.recordCorrection(nextPurchase, TransactionCategory::restaurants, std::nullopt, std::nullopt);
    // The correction was made with the other line, yet it answers here because both lines share
    // the present key.
    QCOMPARE(categoryOf(service.categorize(learnedOn, std::nullopt)), TransactionCategory::restaurants);
    // Without it, the old rule answers again.
    service.deleteRule(Rule::merchantKey(nextPurchase), std::nullopt, Rule::directionOf(nextPurchase.amount()));
    // The rule learned from a transaction was deleted with the direction of its amount given as
    // well; the old rule was added without a direction and is deleted below by key and entity
    // alone.
    QCOMPARE(categoryOf(service.categorize(nextPurchase, std::nullopt)), TransactionCategory::shopping);
    // Gone, it answers for nothing.
    service.deleteRule(Rule::legacyMerchantKey(learnedOn), std::nullopt);
    QVERIFY(!service.categorize(nextPurchase, std::nullopt));
}

// Runs without a GUI but still with an application object and event loop, which the test that
// waits for the delayed write depends on. The moc include after it is needed because the Q_OBJECT
// class lives in a source file.
QTEST_GUILESS_MAIN(TestLearnedRulesService)
#include "tst_LearnedRulesService.moc"
