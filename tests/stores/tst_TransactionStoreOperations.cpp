/*
 * Drives a TransactionStore through corrections, erasing, transfers between entities,
 * re-categorisation, totals and savings goals, and checks both what the calls report and what
 * reaches storage. Tests put rows in through the fixture, act through the store or the transfer
 * service, then read back with helpers that open a second ModelContext, so a change that is only
 * pending does not pass for a saved one. Failure paths tell the fixture to refuse one operation on
 * one entity type and then check that the failed save left nothing behind. The tests share no
 * data, because the fixture is rebuilt around each of them.
 */
#include "categorization/LearnedRulesService.h"
#include "categorization/SmartCategorizationService.h"
#include "model/InterEntityTransfer.h"
#include "model/LearnedCategoryRule.h"
#include "model/SavingsGoalEntity.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "stores/CustomCategoryStore.h"
#include "stores/InterEntityTransferService.h"

#include "TransactionStoreTesting.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Noon in the middle of March: the offsets of a few days or seconds used below stay inside the
// month, and offsets in seconds stay on the same day.
const QDateTime base(QDate(2025, 3, 15), QTime(12, 0));

}  // namespace

// Qt Test runs the private slots as tests, except init, cleanup and the slots ending in _data,
// which supply rows to the slot of the same name. The helpers at the end are in a plain private
// section so that they are not run as tests.
class TestTransactionStoreOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and again before each data row, so a test can refuse saves or
    // sign the user out without undoing it afterwards.
    void init()
    {
        m_fixture = std::make_unique<TransactionStoreFixture>();
        // A failure here makes Qt Test skip the test function, so the tests can use the fixture
        // without checking it again.
        QVERIFY(m_fixture->isValid());
        // Contributions are sent only while a user id is set, so every test starts signed in.
        m_fixture->contributions->userId = QUuid::createUuid();
    }
    // Destroys the store and its context before the next init builds new ones.
    void cleanup() { m_fixture.reset(); }

    // --- Corrections ---------------------------------------------------------------

    void aCorrectionLearnsAndSharesOnlyAChange()
    {
        // The row already is groceries. Confirming that category still marks the row as corrected
        // and learns a rule, but there is no change to share.
        auto row = m_fixture->addRow(base, Decimal(-5), QStringLiteral("COLRUYT HALLE"), std::nullopt,
                                     QStringLiteral("groceries"));
        QVERIFY(store().updateCategory(row->id(), AnyCategory::builtIn(TransactionCategory::groceries), std::nullopt));
        QVERIFY(storedRow(row->id())->userCorrected());
        QCOMPARE(ruleCount(), qint64(1));
        QVERIFY(m_fixture->contributions->submitted.isEmpty());

        // Uncategorised: "unknown" in the any-category form, nothing in the built-in form.
        auto bare = m_fixture->addRow(base, Decimal(-5), QStringLiteral("DELHAIZE"));
        // Takes the built-in overload. With no earlier category it has no original to report, so
        // nothing is sent, while the AnyCategory overload used for the next row reports "unknown"
        // as the original.
        QVERIFY(store().updateCategory(bare->id(), TransactionCategory::restaurants, std::nullopt));
        QVERIFY(m_fixture->contributions->submitted.isEmpty());
        auto other = m_fixture->addRow(base, Decimal(-5), QStringLiteral("ALDI"));
        QVERIFY(store().updateCategory(other->id(), AnyCategory::builtIn(TransactionCategory::restaurants), std::nullopt));
        QCOMPARE(m_fixture->contributions->submitted.size(), 1);
        const Contribution sent = m_fixture->contributions->submitted.first();
        QCOMPARE(sent.originalCategory, QStringLiteral("unknown"));
        QCOMPARE(sent.suggestedCategory, QStringLiteral("restaurants"));
        QCOMPARE(sent.modelVersion, QStringLiteral("4.6.1"));
        QCOMPARE(sent.userId, *m_fixture->contributions->userId);
    }

    void aCustomCategoryTeachesNoRuleButIsShared()
    {
        // Custom categories are records of their own, so one has to be created before a row can be
        // given its identifier.
        auto created = store().customCategoryStore().create(QStringLiteral("Hobby"), QStringLiteral("tag"),
                                                            QStringLiteral("#112233"), std::nullopt);
        QVERIFY(created.ok());
        auto row = m_fixture->addRow(base, Decimal(-5), QStringLiteral("SHOP"), std::nullopt, QStringLiteral("other"));
        // Going from "other" to a custom category is a change, so it is shared. Rules are learned
        // for built-in categories only, so the rule count stays at 0.
        QVERIFY(store().updateCategory(row->id(), AnyCategory::custom(created.value()), std::nullopt));
        QCOMPARE(*storedRow(row->id())->categoryRawValue(), created.value().identifier());
        QVERIFY(storedRow(row->id())->categoryRawValue()->startsWith(QStringLiteral("custom:")));
        QCOMPARE(ruleCount(), qint64(0));
        QCOMPARE(m_fixture->contributions->submitted.size(), 1);

        // Nobody signed in: the correction stands, nothing is sent.
        m_fixture->contributions->userId.reset();
        // Moving from the custom category to a built-in one does teach a rule, taking the count
        // from 0 to 1. Learning therefore does not depend on a signed-in user, only sharing does.
        QVERIFY(store().updateCategory(row->id(), AnyCategory::builtIn(TransactionCategory::shopping), std::nullopt));
        QCOMPARE(m_fixture->contributions->submitted.size(), 1);
        QCOMPARE(ruleCount(), qint64(1));
    }

    void aBulkCorrectionLearnsAfterItsSave()
    {
        QSet<QUuid> ids;
        // Three rows of one merchant on 15, 16 and 17 March. They share a single rule but count as
        // three separate corrections, hence 1 rule and 3 contributions below.
        for (int i = 0; i < 3; ++i)
            ids.insert(m_fixture->addRow(base.addDays(i), Decimal(-5), QStringLiteral("PROXY HALLE"), std::nullopt,
                                         QStringLiteral("shopping"))
                           ->id());
        QVERIFY(store().updateCategory(ids, AnyCategory::builtIn(TransactionCategory::groceries), std::nullopt));
        QCOMPARE(ruleCount(), qint64(1));
        QCOMPARE(m_fixture->contributions->submitted.size(), 3);

        // A refused save: no rule, no contribution, nothing pending.
        m_fixture->contributions->submitted.clear();
        // From here every save that updates a transaction fails. The submitted list was emptied
        // first so that the later check sees only what this attempt sends.
        QVERIFY(m_fixture->refuse(QStringLiteral("TransactionEntity"), QStringLiteral("UPDATE")));
        // Created after the successful correction, so that it counts only the signals of the
        // refused one.
        QSignalSpy errors(&store(), &TransactionStore::lastErrorChanged);
        QVERIFY(!store().updateCategory(ids, AnyCategory::builtIn(TransactionCategory::restaurants), std::nullopt).ok());
        QCOMPARE(errors.count(), 1);
        // The rejected edits must be rolled back in the shared context, otherwise the next
        // unrelated save would try to write them again.
        QVERIFY(!m_fixture->context().hasChanges());
        // Still the one rule for groceries: learning before the save would have left a trace of a
        // correction that never took place.
        QCOMPARE(ruleCount(), qint64(1));
        QVERIFY(m_fixture->contributions->submitted.isEmpty());
        QCOMPARE(storedRow(*ids.begin())->categoryRawValue(), std::optional<QString>(QStringLiteral("groceries")));
    }

    // Both rows run the same body and expect the same ids in the same order, so the cached path
    // cannot drift away from the fetched one.
    void similarUncorrectedRows_data()
    {
        // Read by a fetch, or from the records behind a current ledger cache.
        QTest::addColumn<bool>("ledgerRead");
        QTest::newRow("fetched") << false;
        QTest::newRow("ledger cached") << true;
    }
    void similarUncorrectedRows()
    {
        QFETCH(bool, ledgerRead);
        // The row being corrected. It matches its own merchant key and must be left out by its id.
        auto self = m_fixture->addRow(base, Decimal(-1), QStringLiteral("x"));
        self->setCounterparty(QStringLiteral("Colruyt Halle"));
        auto corrected = m_fixture->addRow(base, Decimal(-1), QStringLiteral("x"));
        corrected->setCounterparty(QStringLiteral("Colruyt Halle"));
        // A row the user has already corrected is not offered again, although its merchant
        // matches.
        corrected->setUserCorrected(true);
        auto spelledOtherwise = m_fixture->addRow(base, Decimal(-1), QStringLiteral("x"));
        // Same merchant in other case and with spaces around it. It has to be found, so the
        // merchant key must ignore both.
        spelledOtherwise->setCounterparty(QStringLiteral("  COLRUYT HALLE  "));
        // Already groceries without a subcategory, which is exactly the target of the query, so
        // there is nothing to change.
        auto sameCategory = m_fixture->addRow(base, Decimal(-1), QStringLiteral("x"), std::nullopt,
                                              QStringLiteral("groceries"));
        sameCategory->setCounterparty(QStringLiteral("Colruyt Halle"));
        auto withSubcategory = m_fixture->addRow(base, Decimal(-1), QStringLiteral("x"), std::nullopt,
                                                 QStringLiteral("groceries"));
        withSubcategory->setCounterparty(QStringLiteral("Colruyt Halle"));
        // The category equals the target but the subcategory does not, since the target has none.
        // The row therefore still counts as one to change.
        withSubcategory->setSubcategoryRawValue(QStringLiteral("supermarket"));
        auto elsewhere = m_fixture->addRow(base, Decimal(-1), QStringLiteral("x"));
        elsewhere->setCounterparty(QStringLiteral("Delhaize"));
        // The setters above changed records after they were added, so they need a save before a
        // fetch or a rebuilt cache can be relied on to show them.
        QVERIFY(m_fixture->context().save().ok());

        auto deleted = m_fixture->addRow(base, Decimal(-1), QStringLiteral("x"));
        deleted->setCounterparty(QStringLiteral("Colruyt Halle"));
        auto later = m_fixture->addRow(base.addDays(1), Decimal(-1), QStringLiteral("x"));
        later->setCounterparty(QStringLiteral("Colruyt Halle"));
        QVERIFY(m_fixture->context().save().ok());
        // Reading the ledger after dropping the caches fills it from storage. The 8 rows are the
        // six of the first batch plus deleted and later.
        if (ledgerRead) {
            store().invalidateCaches();
            QCOMPARE(store().transactions().size(), 8);
        }
        // Deleted by a save that did not go through the store.
        m_fixture->context().delete_(deleted);
        QVERIFY(m_fixture->context().save().ok());

        const QString key = LearnedCategoryRule::merchantKey(self->counterparty(), self->transactionDescription());
        // Runs the query anew at each call, so the same question can be asked again after the
        // pending insert.
        const auto ids = [&] {
            QList<QUuid> found;
            for (const auto &row :
                 store().findSimilarUncorrected(key, self->id(), QStringLiteral("groceries"), std::nullopt))
                found.append(row->id());
            return found;
        };
        // In fetch order (the ledger is newest first).
        QCOMPARE(ids(), QList<QUuid>({spelledOtherwise->id(), withSubcategory->id(), later->id()}));
        // A pending insert is seen either way.
        auto unsaved = std::make_shared<TransactionEntity>();
        unsaved->setCounterparty(QStringLiteral("Colruyt Halle"));
        unsaved->setTransactionDescription(QStringLiteral("x"));
        // Inserted but never saved, so neither storage nor the cached ledger has it. It must still
        // be found, after the saved rows.
        m_fixture->context().insert(unsaved);
        QCOMPARE(ids(), QList<QUuid>({spelledOtherwise->id(), withSubcategory->id(), later->id(), unsaved->id()}));
    }

    // --- Erase -------------------------------------------------------------------------

    void eraseTakesOnlyTheChosenKinds()
    {
        seedEveryKind();
        // A row a caller still holds ends as any deleted record does.
        QCOMPARE(store().transactions().size(), 1);
        // The shared pointer keeps the record object alive past the erase, so its final state can
        // be inspected.
        const auto held = m_fixture->context().fetch(FetchDescriptor<TransactionEntity>()).value().first();
        QVERIFY(store().eraseUserData({ErasableDataKind::transactions}));
        // An erase that removed rows in storage alone would leave this object looking live and
        // attached to the context. It has to end as deleted and without a context.
        QCOMPARE(held->state(), RecordState::deleted);
        QCOMPARE(held->modelContext(), nullptr);
        QVERIFY(store().transactions().isEmpty());
        const auto counts = store().counts(allCases<ErasableDataKind>());
        QCOMPARE(counts[ErasableDataKind::transactions], qint64(0));
        QCOMPARE(counts[ErasableDataKind::bankAccounts], qint64(1));
        QCOMPARE(counts[ErasableDataKind::savingsGoals], qint64(1));

        // Six kinds keep the entities and the stored choices.
        QList<ErasableDataKind> six = allCases<ErasableDataKind>();
        // Relies on the order of allCases: the last kind is the one that covers the financial
        // entities and the stored choices. A kind added after it would change what this step
        // tests.
        six.removeLast();
        QVERIFY(store().eraseUserData(QSet<ErasableDataKind>(six.cbegin(), six.cend())));
        QCOMPARE(store().financialEntityStore().allEntities().size(), 1);
        QVERIFY(m_fixture->settings().contains(FinancialEntityStore::defaultEntityIdKey));

        // With the last kind included, the entities go, and so do the settings keys that refer to
        // an entity that no longer exists.
        QVERIFY(store().eraseAllUserData());
        QCOMPARE(store().financialEntityStore().allEntities().size(), 0);
        QVERIFY(!m_fixture->settings().contains(FinancialEntityStore::defaultEntityIdKey));
        QVERIFY(!m_fixture->settings().contains(FinancialEntityStore::plainKeysEntityIdKey));
        for (qint64 count : store().counts(allCases<ErasableDataKind>()))
            QCOMPARE(count, qint64(0));
    }

    // The kind travels as an int column and is cast back in the test. The row name is its raw
    // value, so a failure names the kind.
    void eachKindAloneTakesOnlyItself_data()
    {
        QTest::addColumn<int>("kind");
        for (ErasableDataKind kind : {ErasableDataKind::transactions, ErasableDataKind::bankAccounts,
                                      ErasableDataKind::customCategories, ErasableDataKind::learnedRules,
                                      ErasableDataKind::savingsGoals})
            QTest::newRow(qPrintable(rawValue(kind))) << int(kind);
    }
    void eachKindAloneTakesOnlyItself()
    {
        QFETCH(int, kind);
        const auto chosen = ErasableDataKind(kind);
        seedEveryKind();
        // Takes the counts before the erase and later sets only the chosen one to 0. Comparing the
        // whole hash then catches any other kind that lost or gained a record.
        QHash<ErasableDataKind, qint64> expected = store().counts(allCases<ErasableDataKind>());
        // Without a record of the chosen kind to begin with, an erase that did nothing would pass.
        QVERIFY(expected[chosen] > 0);
        QVERIFY(store().eraseUserData({chosen}));
        expected[chosen] = 0;
        QCOMPARE(store().counts(allCases<ErasableDataKind>()), expected);
        QCOMPARE(store().financialEntityStore().allEntities().size(), 1);
        QVERIFY(m_fixture->settings().contains(FinancialEntityStore::defaultEntityIdKey));
    }

    void aRefusedEraseLeavesEverything()
    {
        seedEveryKind();
        // Only the deletion of goals is refused, while the erase covers every kind. The
        // transactions must survive as well, which shows that the erase succeeds or fails as a
        // whole.
        QVERIFY(m_fixture->refuse(QStringLiteral("SavingsGoalEntity"), QStringLiteral("DELETE")));
        QCOMPARE(store().transactions().size(), 1);
        const auto held = m_fixture->context().fetch(FetchDescriptor<TransactionEntity>()).value().first();
        QSignalSpy triggers(&store(), &TransactionStore::refreshTriggerChanged);
        QVERIFY(!store().eraseAllUserData().ok());
        // The held record must come back to life in the same context, because a caller may go on
        // using it after the failure.
        QVERIFY(!held->isDeleted());
        QCOMPARE(held->modelContext(), &m_fixture->context());
        QVERIFY(store().lastError().has_value());
        QCOMPARE(triggers.count(), 0);
        QVERIFY(!m_fixture->context().hasChanges());
        QCOMPARE(store().recordCount(ErasableDataKind::transactions).value(), qint64(1));
        // Settings are not part of the database save and would not be rolled back with it, so they
        // may be cleared only once the save has succeeded.
        QVERIFY(m_fixture->settings().contains(FinancialEntityStore::defaultEntityIdKey));
        // Nothing chosen: nothing done.
        QVERIFY(store().eraseUserData({}));
        QCOMPARE(triggers.count(), 0);
    }

    // --- Transfers ---------------------------------------------------------------------

    void counterparts_data()
    {
        // The amount is text so that it is parsed into an exact Decimal. The rows sit on both
        // sides of the limits: 1.9 % off is accepted and 2.5 % is not, one day apart is accepted
        // and four are not.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("otherEntity");
        QTest::addColumn<double>("confidence");  // 0: none
        QTest::newRow("same day, equal") << "100.00" << 0 << true << 0.95;
        QTest::newRow("1.9 % off, next day") << "101.90" << 1 << true << 0.65;
        QTest::newRow("2.5 % off") << "102.50" << 0 << true << 0.0;
        QTest::newRow("four days apart") << "100.00" << 4 << true << 0.0;
        QTest::newRow("the same entity") << "100.00" << 0 << false << 0.0;
    }
    void counterparts()
    {
        QFETCH(QString, amount);
        QFETCH(int, days);
        QFETCH(bool, otherEntity);
        QFETCH(double, confidence);
        const QUuid home = m_fixture->addEntity(QStringLiteral("home"), true);
        const QUuid firm = m_fixture->addEntity(QStringLiteral("firm"));
        const QUuid homeAccount = m_fixture->addAccount(QStringLiteral("home"), home);
        // When otherEntity is false, both accounts belong to home. Amount and date still match
        // perfectly, so only the shared entity can rule the pair out.
        const QUuid firmAccount = m_fixture->addAccount(QStringLiteral("firm"), otherEntity ? firm : home);
        auto paid = m_fixture->addRow(base, Decimal::parse(QStringLiteral("-100.00")).value(),
                                      QStringLiteral("pay"), firmAccount);
        auto received = m_fixture->addRow(base.addDays(days), Decimal::parse(amount).value(),
                                          QStringLiteral("salary"), homeAccount);
        // Drops any ledger cached before the rows were added, since the service reads them through
        // the store.
        store().invalidateCaches();
        // The pair is looked up from both sides. The firm pays, so it must be the source in both
        // answers, and only inspectedIsSource may differ.
        const auto fromPaid = InterEntityTransferService::suggestCounterpart(paid->toTransaction(), store());
        const auto fromReceived = InterEntityTransferService::suggestCounterpart(received->toTransaction(), store());
        // Handled before the comparison below, because qFuzzyCompare is not meaningful when one of
        // its values is zero.
        if (confidence == 0) {
            QVERIFY(!fromPaid);
            QVERIFY(!fromReceived);
            return;
        }
        QVERIFY(fromPaid && fromReceived);
        QVERIFY(qFuzzyCompare(fromPaid->confidence, confidence));
        QCOMPARE(fromPaid->counterpart.id(), received->id());
        QVERIFY(fromPaid->inspectedIsSource);
        QCOMPARE(fromPaid->sourceEntityId, firm);
        QVERIFY(!fromReceived->inspectedIsSource);
        QCOMPARE(fromReceived->sourceEntityId, firm);
    }

    void anAccountWithoutEntityOwnsNoCounterpart()
    {
        m_fixture->addEntity(QStringLiteral("home"), true);
        const QUuid firm = m_fixture->addEntity(QStringLiteral("firm"));
        const QUuid loose = m_fixture->addAccount(QStringLiteral("loose"), std::nullopt);
        const QUuid firmAccount = m_fixture->addAccount(QStringLiteral("firm"), firm);
        auto paid = m_fixture->addRow(base, Decimal(-100), QStringLiteral("pay"), firmAccount);
        // The opposite amount on the same day, but on an account that belongs to no entity. It
        // must not fall back to the default entity as a row without account does.
        m_fixture->addRow(base, Decimal(100), QStringLiteral("in"), loose);
        QVERIFY(!InterEntityTransferService::suggestCounterpart(paid->toTransaction(), store()));
        // A row without account is the default entity's.
        auto bare = m_fixture->addRow(base, Decimal(100), QStringLiteral("bare"));
        // The suggestion above may have left a ledger in the cache that does not hold the new row.
        store().invalidateCaches();
        const auto found = InterEntityTransferService::suggestCounterpart(paid->toTransaction(), store());
        QVERIFY(found);
        QCOMPARE(found->counterpart.id(), bare->id());
    }

    // Both expenses match the income equally well: same amount, same day, same entity. The
    // suggestion has to be predictable, so the first in ledger order wins.
    void aTiePicksTheFirstAndConfirmSavesOnce()
    {
        const QUuid home = m_fixture->addEntity(QStringLiteral("home"), true);
        const QUuid firm = m_fixture->addEntity(QStringLiteral("firm"));
        const QUuid homeAccount = m_fixture->addAccount(QStringLiteral("home"), home);
        const QUuid firmAccount = m_fixture->addAccount(QStringLiteral("firm"), firm);
        auto income = m_fixture->addRow(base, Decimal(500), QStringLiteral("in"), homeAccount);
        auto first = m_fixture->addRow(base.addSecs(60), Decimal(-500), QStringLiteral("first"), firmAccount);
        // This one is at 30 seconds past noon and the other at 60, so newest first puts the other
        // one ahead.
        m_fixture->addRow(base.addSecs(30), Decimal(-500), QStringLiteral("second"), firmAccount);
        store().invalidateCaches();
        const auto suggestion = InterEntityTransferService::suggestCounterpart(income->toTransaction(), store());
        QVERIFY(suggestion);
        QCOMPARE(suggestion->counterpart.id(), first->id());  // newest first: the first in ledger order
        QVERIFY(!suggestion->inspectedIsSource);

        // The inspected row is the income here and the suggested counterpart the expense. For a
        // salary the paying side becomes business and the receiving side salary, whichever of them
        // was inspected.
        QVERIFY(InterEntityTransferService::confirm(income->toTransaction(), *suggestion,
                                                    InterEntityTransferType::salary, store()));
        QCOMPARE(storedRow(first->id())->categoryRawValue(), std::optional<QString>(QStringLiteral("business")));
        QCOMPARE(storedRow(income->id())->categoryRawValue(), std::optional<QString>(QStringLiteral("salary")));
        QVERIFY(storedRow(first->id())->userCorrected() && storedRow(income->id())->userCorrected());
        // The transfer must be found from either of its two rows, not only from the one it was
        // confirmed on.
        QVERIFY(InterEntityTransferService::confirmedTransfer(income->toTransaction(), m_fixture->context()));
        QVERIFY(InterEntityTransferService::confirmedTransfer(first->toTransaction(), m_fixture->context()));

        // A refused save leaves neither the transfer nor a category.
        auto other = m_fixture->addRow(base, Decimal(-70), QStringLiteral("other"), firmAccount);
        // Only the insert of the transfer record is refused. Updates to transactions would still
        // go through, so a transfer and its categories saved separately could end up half done.
        QVERIFY(m_fixture->refuse(QStringLiteral("InterEntityTransfer"), QStringLiteral("INSERT")));
        QVERIFY(!InterEntityTransferService::confirm(other->toTransaction(), *suggestion,
                                                     InterEntityTransferType::salary, store()).ok());
        QVERIFY(store().lastError().has_value());
        QVERIFY(!InterEntityTransferService::confirmedTransfer(other->toTransaction(), m_fixture->context()));
    }

    // --- Re-categorisation ---------------------------------------------------------------

    void recategorizeAllLeavesFixedRowsAlone()
    {
        auto builtIn = m_fixture->addRow(base, Decimal(-1), QStringLiteral("a"), std::nullopt, QStringLiteral("restaurants"));
        auto custom = m_fixture->addRow(base, Decimal(-1), QStringLiteral("b"), std::nullopt,
                                        QStringLiteral("custom:00000000-0000-0000-0000-0000000000AA"));
        // Has no category but full confidence, which is enough to keep it out of the
        // re-categorisation.
        auto certain = m_fixture->addRow(base, Decimal(-1), QStringLiteral("c"));
        certain->setConfidence(1.0f);
        QVERIFY(m_fixture->context().save().ok());
        // The one row counted is the custom one: the built-in category and the row with confidence
        // 1 are left as they are.
        QCOMPARE(store().recategorizeAll(true), qint64(1));
        QCOMPARE(storedRow(builtIn->id())->categoryRawValue(), std::optional<QString>(QStringLiteral("restaurants")));
        // Asks only that the custom category is gone, not which built-in one replaced it, so the
        // test does not depend on how the categoriser judges this text.
        QVERIFY(!storedRow(custom->id())->categoryRawValue()->startsWith(QStringLiteral("custom:")));
        QCOMPARE(storedRow(certain->id())->categoryRawValue(), std::nullopt);
        QVERIFY(store().transactionsAffectedByAccountType(std::nullopt, AccountType::current).isEmpty());
    }

    void accountTypePreviewAndFailedSaves()
    {
        auto plain = m_fixture->addRow(base, Decimal(-5), QStringLiteral("zzqx one"));
        // Set by hand to where a savings account puts an outgoing row, savings with the
        // subcategory savingsWithdrawal. Only plain remains to be changed.
        auto placed = m_fixture->addRow(base, Decimal(-5), QStringLiteral("zzqx two"));
        placed->setCategory(TransactionCategory::savings);
        placed->setSubcategory(TransactionSubcategory::savingsWithdrawal);
        QVERIFY(m_fixture->context().save().ok());
        // A row already where the type puts it is not offered.
        const auto affected = store().transactionsAffectedByAccountType(std::nullopt, AccountType::savings);
        QCOMPARE(affected.size(), 1);
        QCOMPARE(affected.first()->id(), plain->id());

        // A failed save rewrites nothing and says so.
        QVERIFY(m_fixture->refuse(QStringLiteral("TransactionEntity"), QStringLiteral("UPDATE")));
        // The result counts rows that were really rewritten, so a failed save gives 0, and
        // lastError is what tells it from having nothing to do.
        QCOMPARE(store().applyAccountType(AccountType::savings, {plain->id()}), qint64(0));
        QVERIFY(store().lastError().has_value());
        QCOMPARE(store().recategorizeAll(false), qint64(0));
        QCOMPARE(storedRow(plain->id())->categoryRawValue(), std::nullopt);
        QVERIFY(m_fixture->allow(QStringLiteral("TransactionEntity"), QStringLiteral("UPDATE")));
        // The same call succeeds once updates are allowed again, so the failure left no state
        // behind that blocks a retry.
        QCOMPARE(store().applyAccountType(AccountType::savings, {plain->id()}), qint64(1));
        QCOMPARE(storedRow(plain->id())->categoryRawValue(), std::optional<QString>(QStringLiteral("savings")));
    }

    // --- Totals --------------------------------------------------------------------------

    void totalsAndMonths()
    {
        m_fixture->addRow(base, Decimal(20), QStringLiteral("refund in"), std::nullopt, QStringLiteral("refunds"));
        // Money going out under refunds is not an expense, whereas the incoming refund above does
        // count as income.
        m_fixture->addRow(base, Decimal(-20), QStringLiteral("refund out"), std::nullopt, QStringLiteral("refunds"));
        auto linked = m_fixture->addRow(base, Decimal(-30), QStringLiteral("goal"), std::nullopt,
                                        QStringLiteral("groceries"));
        // A row linked to a goal is set aside rather than spent, so its 30 is missing from the
        // expenses although it is groceries.
        linked->setLinkedGoalId(QUuid::createUuid());
        // This row and the next sit on the first and last second of March and must both count as
        // March. The one at midnight on 1 April must not.
        m_fixture->addRow(QDateTime(QDate(2025, 3, 1), QTime(0, 0)), Decimal(5), QStringLiteral("first"));
        m_fixture->addRow(QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59)), Decimal(-7), QStringLiteral("last"));
        m_fixture->addRow(QDateTime(QDate(2025, 4, 1), QTime(0, 0)), Decimal(-100), QStringLiteral("april"));
        QVERIFY(m_fixture->context().save().ok());
        store().invalidateCaches();
        // Income is 20 + 5 = 25. Expenses are -7 - 100 = -107 overall and -7 for March, without
        // the outgoing refund of 20 and the linked 30.
        QCOMPARE(store().totalIncome(), Decimal(25));
        QCOMPARE(store().totalExpenses(), Decimal(-107));
        QCOMPARE(store().income(base), Decimal(25));
        QCOMPARE(store().expenses(base), Decimal(-7));
        QCOMPARE(store().transactionsByMonth().size(), 2);
        // Both ends of the range are included. The 5 rows are the two refunds, the linked one,
        // first and last.
        QCOMPARE(store().transactions(QDateTime(QDate(2025, 3, 1), QTime(0, 0)),
                                      QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59)))
                     .size(),
                 5);
        // A range whose start lies after its end gives an empty list rather than swapping the two
        // dates.
        QVERIFY(store().transactions(QDateTime(QDate(2025, 4, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 1), QTime(0, 0)))
                    .isEmpty());
    }

    // --- Goals ---------------------------------------------------------------------------

    void linkingCountsARowTowardsOneGoalOnce()
    {
        QVERIFY(store().createSavingsGoal(QStringLiteral("Holiday Fund"), Decimal(1000), std::nullopt,
                                          QStringLiteral("airplane"), QStringLiteral("#00AAFF"), std::nullopt));
        QVERIFY(store().createSavingsGoal(QStringLiteral("Car"), Decimal(1000), std::nullopt, QStringLiteral("car"),
                                          QStringLiteral("#00AAFF"), std::nullopt));
        const QList<SavingsGoal> goals = store().savingsGoals(std::nullopt);
        QCOMPARE(goals.size(), 2);
        QCOMPARE(goals[0].currency, QStringLiteral("EUR"));
        // The list does not follow the order of creation: Car was made second and comes first. The
        // two ids below depend on this order.
        const QUuid car = goals[0].id();
        const QUuid holiday = goals[1].id();
        auto row = m_fixture->addRow(base, Decimal::parse(QStringLiteral("-40.00")).value(), QStringLiteral("x"));

        QVERIFY(store().linkTransaction(row->id(), holiday));
        // Linking again to the same goal must add nothing: the goal holds 40 and not 80.
        QVERIFY(store().linkTransaction(row->id(), holiday));
        QCOMPARE(goal(holiday).currentAmount, Decimal(40));
        // Linking to another goal moves the amount, taking the 40 from Holiday Fund before adding
        // it to Car.
        QVERIFY(store().linkTransaction(row->id(), car));
        QCOMPARE(goal(holiday).currentAmount, Decimal(0));
        QCOMPARE(goal(car).currentAmount, Decimal(40));
        // With 30 taken off, Car holds 10, which is less than the 40 the unlink takes back. The
        // amount stops at 0 instead of falling to -30.
        QVERIFY(store().updateSavingsGoalProgress(car, Decimal(-30)));
        QVERIFY(store().unlinkTransaction(row->toTransaction()));
        QCOMPARE(goal(car).currentAmount, Decimal(0));

        QVERIFY(store().linkTransaction(row->id(), holiday));
        // Deleting a goal has to clear the link on its rows. A link left behind would keep the row
        // out of the expenses for good, while now the full -40 counts again.
        QVERIFY(store().deleteSavingsGoal(holiday));
        QCOMPARE(storedRow(row->id())->linkedGoalId(), std::nullopt);
        QCOMPARE(store().totalExpenses(), Decimal(-40));
    }

    void goalSuggestionsAndOrder()
    {
        SavingsGoal emergency(QUuid::createUuid(), QStringLiteral("Buffer"), Decimal(100), Decimal(0),
                              QStringLiteral("EUR"), std::nullopt, false, false, base, base, std::nullopt,
                              QStringLiteral("x"), QStringLiteral("#000000"), std::nullopt, true, std::nullopt);
        SavingsGoal holiday(QUuid::createUuid(), QStringLiteral("Holiday Fund"), Decimal(100), Decimal(0),
                            QStringLiteral("EUR"), std::nullopt, false, false, base.addDays(1), base, std::nullopt,
                            QStringLiteral("x"), QStringLiteral("#000000"), std::nullopt, false, std::nullopt);
        SavingsGoal tiny(QUuid::createUuid(), QStringLiteral("a to"), Decimal(100), Decimal(0), QStringLiteral("EUR"),
                         std::nullopt, false, false, base.addDays(2), base, std::nullopt, QStringLiteral("x"),
                         QStringLiteral("#000000"), std::nullopt, false, std::nullopt);
        QVERIFY(store().createSavingsGoal(emergency, std::nullopt));
        QVERIFY(store().createSavingsGoal(holiday, std::nullopt));
        QVERIFY(store().createSavingsGoal(tiny, std::nullopt));
        const QList<SavingsGoal> active = store().activeSavingsGoals();
        // The goals carry dates a day apart and this one has the earliest. It also has the flag
        // set that the other two leave false, and it must lead the list.
        QCOMPARE(active.first().id(), emergency.id());

        // Never stored, so the suggestions have to come from the values of the row alone.
        Transaction row(QUuid::createUuid(), base, QStringLiteral("a to"), Decimal(-1), QStringLiteral("EUR"),
                        QStringLiteral("HOLIDAY INN"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                        BankSource::kbc, base);
        const QList<SavingsGoal> suggested = store().suggestGoalsFor(row);
        QCOMPARE(suggested.size(), 1);
        // "HOLIDAY INN" shares one word with "Holiday Fund", in different case, and that is
        // enough. The goal "a to" equals the description exactly but is not suggested, so words
        // this short do not count as a match.
        QCOMPARE(suggested.first().id(), holiday.id());

        // Archived: hidden, still updatable.
        QVERIFY(store().archiveSavingsGoal(holiday.id()));
        // The lookup hides archived goals, which is why the final check reads the entity through
        // the helper goal() instead.
        QVERIFY(!store().savingsGoal(holiday.id()));
        QVERIFY(store().completeSavingsGoal(holiday.id()));
        QVERIFY(goal(holiday.id()).isCompleted);
    }

private:
    TransactionStore &store() { return *m_fixture->store; }

    // Reads through a context of its own, so it returns what was saved and not what is pending in
    // the store's context. Gives null when no row has the id, and callers that dereference the
    // result directly rely on the row being there.
    std::shared_ptr<TransactionEntity> storedRow(const QUuid &id)
    {
        ModelContext reader(m_fixture->container());
        auto rows = reader.fetch(FetchDescriptor<TransactionEntity>(TransactionEntity::Field::id == id));
        return rows.value().isEmpty() ? nullptr : rows.value().first();
    }
    // The id must exist, since first() may not be called on an empty list. The entity is turned
    // into a plain SavingsGoal while its context is still alive.
    SavingsGoal goal(const QUuid &id)
    {
        ModelContext reader(m_fixture->container());
        auto rows = reader.fetch(FetchDescriptor<SavingsGoalEntity>(SavingsGoalEntity::Field::id == id));
        return rows.value().first()->toSavingsGoal();
    }
    // A failed count becomes -1, so it cannot pass for a count of no rules.
    qint64 ruleCount() { return store().recordCount(ErasableDataKind::learnedRules).valueOr(-1); }

    // Leaves exactly one transaction, account, entity and goal, plus a custom category and a
    // learned rule. A QVERIFY that fails here returns from this helper only: the failure is
    // recorded, but the calling test goes on.
    void seedEveryKind()
    {
        const QUuid home = m_fixture->addEntity(QStringLiteral("home"), true);
        // An empty prefix means that the settings of this entity are kept under the plain keys.
        QVERIFY(!store().financialEntityStore().settingsKeyPrefix(home).size());
        const QUuid account = m_fixture->addAccount(QStringLiteral("acc"), home);
        m_fixture->addRow(base, Decimal(-1), QStringLiteral("row"), account);
        QVERIFY(store().createSavingsGoal(QStringLiteral("Goal"), Decimal(10), std::nullopt, QStringLiteral("x"),
                                          QStringLiteral("#000000"), home));
        QVERIFY(store().customCategoryStore().create(QStringLiteral("Mine"), QStringLiteral("tag"),
                                                     QStringLiteral("#000000"), std::nullopt)
                    .ok());
        // A rule comes from a correction, so this row exists only to be corrected.
        auto row = m_fixture->addRow(base, Decimal(-2), QStringLiteral("learn"), account);
        QVERIFY(store().updateCategory(row->id(), TransactionCategory::restaurants, std::nullopt));
        QVERIFY(store().recordCount(ErasableDataKind::learnedRules).value() > 0);
        // Removes both rows while the rule stays. Adding one back gives the single transaction
        // that the callers count on.
        QVERIFY(store().eraseUserData({ErasableDataKind::transactions}));
        m_fixture->addRow(base, Decimal(-1), QStringLiteral("row"), account);
    }

    std::unique_ptr<TransactionStoreFixture> m_fixture;
};

// Needs no display, since it runs on a core application. The moc output is included below because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestTransactionStoreOperations)
#include "tst_TransactionStoreOperations.moc"
