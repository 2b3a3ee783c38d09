/*
 * Checks the two steps that bring imported rows into the ledger: planCommit sorts incoming rows
 * into new ones and copies of stored ones, and writeCommit stores the result. Each plan test puts
 * some rows in first, plans a batch with a CommitSetting that names the target account, and looks
 * at the rows, the skipped count and the enrichments. Two tests go on to write, one of them while
 * a second connection adds a row in between. Rows are matched by signatureOf, not by id.
 */
#include "model/TransactionEntity.h"
#include "persistence/FetchDescriptor.h"
#include "stores/commit/Cascade.h"
#include "stores/commit/CommitPlan.h"
#include "stores/commit/CommitWrite.h"

#include "StoreTesting.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Given in UTC, so that the instant is the same in whatever zone the test runs.
const QDateTime noon(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc());
const QString ownIban = u"BE68539007547034"_qs;
const QString savingsIban = u"BE71096123456769"_qs;
const QString otherCurrentIban = u"BE62510007547061"_qs;

// Each call draws a new id, so two lines with the same text, amount and minute are equal in
// content only, which is what the matching works on. The minute moves the date and is enough to
// make a different row. The counterparty name is the same for all rows.
Transaction line(const QString &description, const char *amount, int minute = 0,
                 std::optional<QString> counterpartyNumber = std::nullopt)
{
    Transaction row(QUuid::createUuid(), noon.addSecs(60 * minute), description,
                    Decimal::parse(QString::fromLatin1(amount)).value(), u"EUR"_qs, u"Tegenpartij"_qs, std::nullopt,
                    std::nullopt, std::nullopt, std::nullopt, false, BankSource::kbc, noon);
    row.setCounterpartyAccountNumber(counterpartyNumber);
    return row;
}

BankAccount account(const QString &name, const QString &iban, AccountType type)
{
    return BankAccount(name, BankSource::kbc, iban, std::nullopt, type, u"banknote"_qs, u"#336699"_qs, false,
                       Decimal(0), std::nullopt, std::nullopt);
}

// Stores the rows as an import writes them: one save.
void store(ModelContext &context, const QList<Transaction> &rows, const std::optional<QUuid> &accountId)
{
    // Each row is copied, so that setting the account leaves the caller's list as it was and the
    // same rows can be stored under several accounts.
    for (Transaction row : rows) {
        row.setAccountId(accountId);
        context.insert(std::make_shared<TransactionEntity>(row, signatureOf(row), noon));
    }
    QVERIFY(context.save());
}

// No accountId means the default account. An empty accounts list means no own account is known, so
// no transfer can be recognised from it. The clock is fixed at noon to keep results repeatable.
CommitSetting settingFor(const std::optional<QUuid> &accountId, QList<BankAccount> accounts = {},
                         AccountType type = AccountType::current)
{
    CommitSetting setting;
    setting.accountId = accountId;
    setting.accounts = std::move(accounts);
    setting.targetType = type;
    setting.now = noon;
    return setting;
}

}  // namespace

// The commit's plan and write over a context alone, without a store: which incoming rows
// are copies of stored ones, what a copy brings, what an own account implies, and the
// second match under the write lock.
class TestCommitPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesAreTakenAsAMultiset_data()
    {
        // A stored row uses up one incoming copy at most: with two stored and three coming, two
        // are skipped and one is new. More stored than come gives 0 and never a negative count.
        // Rows in another account use up nothing.
        QTest::addColumn<int>("storedHere");
        QTest::addColumn<int>("storedElsewhere");
        QTest::addColumn<bool>("intoDefault");
        QTest::addColumn<int>("incoming");
        QTest::addColumn<int>("expectedNew");
        QTest::newRow("none stored") << 0 << 0 << false << 2 << 2;
        QTest::newRow("two of three stored") << 2 << 0 << false << 3 << 1;
        QTest::newRow("more stored than come") << 3 << 0 << false << 2 << 0;
        QTest::newRow("stored in another account") << 0 << 2 << false << 2 << 2;
        QTest::newRow("stored without account, into the default") << 1 << 0 << true << 2 << 1;
    }

    void copiesAreTakenAsAMultiset()
    {
        QFETCH(int, storedHere);
        QFETCH(int, storedElsewhere);
        QFETCH(bool, intoDefault);
        QFETCH(int, incoming);
        QFETCH(int, expectedNew);
        auto container = openLedgerContainer();
        ModelContext &context = container->mainContext();
        const std::optional<QUuid> target = intoDefault ? std::nullopt : std::optional(QUuid::createUuid());
        const Transaction coffee = line(u"Koffie"_qs, "-2.50");
        // The stored copies are one value repeated, id included, while each incoming line gets its
        // own id, so a match can only come from the content.
        store(context, QList<Transaction>(storedHere, coffee), target);
        store(context, QList<Transaction>(storedElsewhere, coffee), QUuid::createUuid());

        QList<Transaction> rows;
        for (int i = 0; i < incoming; ++i)
            rows.append(line(u"Koffie"_qs, "-2.50"));
        // Never stored, so it is new in each case; that is the + 1 in the expected size. Coming
        // last, it also shows that skipping copies leaves the order alone.
        rows.append(line(u"Brood"_qs, "-3.10", 5));
        auto plan = planCommit(context, rows, settingFor(target), {});
        QVERIFY(plan);
        QCOMPARE(plan.value().rows.size(), qsizetype(expectedNew + 1));
        // Counts incoming rows that were dropped, not stored ones that matched: with three stored
        // and two coming it is 2.
        QCOMPARE(plan.value().skipped, qint64(incoming - expectedNew));
        // New rows keep their order; each carries its own signature.
        QCOMPARE(plan.value().rows.last().description(), u"Brood"_qs);
        for (qsizetype i = 0; i < plan.value().rows.size(); ++i)
            QCOMPARE(plan.value().signatures.at(i), signatureOf(plan.value().rows.at(i)));
    }

    void theWantedRowsAreThoseOfEveryRow_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("intoDefault");
        QTest::newRow("into an account") << u"Koffie"_qs << false;
        QTest::newRow("into the default, rows without account") << u"Brood"_qs << true;
    }

    // The plan keeps only the stored rows whose signature an incoming row has, read in two
    // ranges of the index (the account's, and for the default those without account): it
    // finds every row a read of all finds, in the table's order, with what a copy may bring.
    void theWantedRowsAreThoseOfEveryRow()
    {
        QFETCH(QString, description);
        QFETCH(bool, intoDefault);
        StoreFixture fixture;
        QVERIFY(fixture.isValid());
        ModelContext &context = fixture.context();
        const std::optional<QUuid> target = intoDefault ? std::nullopt : std::optional(QUuid::createUuid());
        const Transaction wantedRow = line(description, "-2.50");
        // The same row with a counterparty number added. It must be found under the signature of
        // the plain row, so the number is no part of the signature.
        Transaction numbered = wantedRow;
        numbered.setCounterpartyAccountNumber(otherCurrentIban);
        // The row of -2.51 differs by a cent and must not be found. The numbered row is stored
        // last on purpose, so that it has the highest row id.
        store(context, {wantedRow, line(description, "-2.51"), wantedRow}, target);
        store(context, {wantedRow}, QUuid::createUuid());
        store(context, {wantedRow}, std::nullopt);
        store(context, {numbered}, target);

        // A second context on the same container, holding none of the records inserted above, so
        // both reads have to go to the table.
        ModelContext fresh(fixture.container());
        // The second signature matches nothing. It must not turn up as a key with an empty list,
        // which the comparison of the keys checks.
        const QList<QString> wanted{signatureOf(wantedRow), u"never stored"_qs};
        auto looked = readWantedSignatures(fresh, target, wanted);
        auto every = readStoredSignatures(fresh, target);
        QVERIFY(looked);
        QVERIFY(every);
        QCOMPARE(looked.value().keys(), QList<QString>{signatureOf(wantedRow)});
        const QList<StoredSignature> found = looked.value().value(signatureOf(wantedRow));
        const QList<StoredSignature> all = every.value().value(signatureOf(wantedRow));
        // Into an account: the two plain rows and the numbered one, 3. Into the default, the
        // target is itself "no account", so the row stored without one is found as well, 4. The
        // row under a random account is never among them.
        QCOMPARE(found.size(), qsizetype(intoDefault ? 4 : 3));
        QCOMPARE(found.size(), all.size());
        // The full read serves as the reference, compared position by position; the order of row
        // ids is checked on its own, because two ranges joined end to end could break it.
        for (qsizetype i = 0; i < found.size(); ++i) {
            QCOMPARE(found.at(i).rowId, all.at(i).rowId);
            QCOMPARE(found.at(i).id, all.at(i).id);
            QCOMPARE(found.at(i).lacksCounterpartyAccountNumber, all.at(i).lacksCounterpartyAccountNumber);
            if (i > 0)
                QVERIFY(found.at(i - 1).rowId < found.at(i).rowId);
        }
        // The last row found is the numbered one, which already has its number, so a copy has
        // nothing to add to it.
        QVERIFY(!found.last().lacksCounterpartyAccountNumber);
    }

    void aCopyGivesItsCounterpartyNumber()
    {
        auto container = openLedgerContainer();
        ModelContext &context = container->mainContext();
        const QUuid target = QUuid::createUuid();
        store(context, {line(u"Huur"_qs, "-750.00")}, target);

        // Same content as the stored row plus a number: a copy, so no new row, but it brings
        // something the stored row lacks.
        auto plan = planCommit(context, {line(u"Huur"_qs, "-750.00", 0, otherCurrentIban)}, settingFor(target), {});
        QVERIFY(plan);
        QVERIFY(plan.value().rows.isEmpty());
        QCOMPARE(plan.value().enrichments.size(), qsizetype(1));
        auto counts = writeCommit(context, plan.value(), settingFor(target));
        QVERIFY(counts);
        // The write changes the existing row in place: nothing inserted, one enriched, and still a
        // single row in the table.
        QCOMPARE(counts.value().inserted, qint64(0));
        QCOMPARE(counts.value().enriched, qint64(1));
        auto stored = context.fetch(FetchDescriptor<TransactionEntity>());
        QVERIFY(stored);
        QCOMPARE(stored.value().size(), qsizetype(1));
        QCOMPARE(stored.value().first()->counterpartyAccountNumber(), std::optional(otherCurrentIban));
    }

    // A row an earlier reading of the statement stored under another text is a copy.
    void aRowOfAnEarlierReadingIsACopy()
    {
        auto container = openLedgerContainer();
        ModelContext &context = container->mainContext();
        const QUuid target = QUuid::createUuid();
        store(context, {line(u"BETALING 12/03 COLRUYT"_qs, "-41.20")}, target);
        const Transaction reread = line(u"Colruyt Halle"_qs, "-41.20");
        FormerRows former;
        // Keyed by the id of the incoming row, with the date, amount and text under which an
        // earlier reading may have stored it. The new text matches nothing stored, so this entry
        // is the only link between the two.
        former.insert(reread.id(), {ImportResult::FormerRow{noon, Decimal::parse(u"-41.20").value(),
                                                            u"BETALING 12/03 COLRUYT"_qs}});
        // The second line has the same new text but no former entry, so it stays new. It is told
        // apart by its date, nine minutes or 540 seconds after noon.
        auto plan = planCommit(context, {reread, line(u"Colruyt Halle"_qs, "-41.20", 9)}, settingFor(target), former);
        QVERIFY(plan);
        QCOMPARE(plan.value().skipped, qint64(1));
        QCOMPARE(plan.value().rows.size(), qsizetype(1));
        QCOMPARE(plan.value().rows.first().date(), noon.addSecs(540));
    }

    void anOwnAccountImpliesTheTransfer_data()
    {
        QTest::addColumn<QString>("counterparty");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("counterpartHasRows");
        QTest::addColumn<bool>("decidedByPlan");
        QTest::newRow("out to the savings account") << savingsIban << u"-100.00"_qs << false << true;
        QTest::newRow("in from the savings account") << savingsIban << u"100.00"_qs << false << true;
        // Money coming in from another current account is settled by the plan only if that account
        // has rows of its own; otherwise the row is left for the cascade. This row and the next
        // differ in nothing else.
        QTest::newRow("in from a current account without rows") << otherCurrentIban << u"50.00"_qs << false << false;
        QTest::newRow("in from a current account with rows") << otherCurrentIban << u"50.00"_qs << true << true;
        QTest::newRow("a stranger's account") << u"BE43068999999501"_qs << u"-20.00"_qs << false << false;
    }

    void anOwnAccountImpliesTheTransfer()
    {
        QFETCH(QString, counterparty);
        QFETCH(QString, amount);
        QFETCH(bool, counterpartHasRows);
        QFETCH(bool, decidedByPlan);
        auto container = openLedgerContainer();
        ModelContext &context = container->mainContext();
        const BankAccount own = account(u"Zicht"_qs, ownIban, AccountType::current);
        const BankAccount savings = account(u"Spaar"_qs, savingsIban, AccountType::savings);
        const BankAccount other = account(u"Tweede"_qs, otherCurrentIban, AccountType::current);
        // What this row says does not matter, only that the other account has one.
        if (counterpartHasRows)
            store(context, {line(u"Eerder"_qs, "-1.00", 30)}, other.id());
        auto plan = planCommit(context, {line(u"Overschrijving"_qs, amount.toLatin1().constData(), 0, counterparty)},
                               settingFor(own.id(), {own, savings, other}), {});
        QVERIFY(plan);
        QCOMPARE(plan.value().rows.size(), qsizetype(1));
        const Transaction &row = plan.value().rows.first();
        // The row must be in exactly one state: settled by the plan, or still open for the
        // cascade.
        QCOMPARE(cascadeDecides(row), !decidedByPlan);
        if (!decidedByPlan)
            return;
        // The stranger's case has returned by now, so a counterparty that is not the savings
        // account is the other current one. The expected category comes from
        // impliedTransferCategory itself: this checks that the plan applies that rule with the
        // right types and sign, not the rule's own content.
        const AccountType counterpartType = counterparty == savingsIban ? AccountType::savings : AccountType::current;
        const ImpliedCategory implied =
            impliedTransferCategory(AccountType::current, Decimal::parse(amount).value(), counterpartType);
        QCOMPARE(row.category(), std::optional(implied.category));
        QCOMPARE(row.subcategory(), implied.subcategory);
        // The plan is fully certain, yet the row is not marked as corrected by the user, so the
        // two remain distinguishable.
        QCOMPARE(row.confidence(), std::optional(1.0f));
        QVERIFY(!row.userCorrected());
    }

    // Another connection stores one of the planned rows between the plan and the write:
    // the write matches again under the lock and stores it once.
    void rowsStoredSinceThePlanAreSkipped()
    {
        // A fixture and not just a container, because a second container has to be opened on the
        // same ledger.
        StoreFixture fixture;
        QVERIFY(fixture.isValid());
        ModelContext &context = fixture.context();
        const QUuid target = QUuid::createUuid();
        const QList<Transaction> rows = {line(u"Eén"_qs, "-1.00"), line(u"Twee"_qs, "-2.00", 1),
                                         line(u"Drie"_qs, "-3.00", 2)};
        auto plan = planCommit(context, rows, settingFor(target), {}, true);
        QVERIFY(plan);
        QCOMPARE(plan.value().rows.size(), qsizetype(3));
        // The rows are prepared and then built, 0 to 3 covering all of them, before the other
        // connection writes. The plan is therefore out of date by the time it is written.
        prepareRows(plan.value());
        buildRows(plan.value().rows.data(), plan.value(), settingFor(target), 0, 3);

        auto other = fixture.openAnotherContainer();
        QVERIFY(other);
        // Stored under the same target account, so the middle row of the plan is now a copy.
        store(other->mainContext(), {rows.at(1)}, target);

        std::optional<std::vector<WrittenRow>> written;
        auto counts = writeCommit(context, plan.value(), settingFor(target), &written);
        QVERIFY(counts);
        // Three were planned and one is found again under the lock, so two are inserted and one is
        // skipped. The table ends with 3 rows; without the second match it would hold 4.
        QCOMPARE(counts.value().inserted, qint64(2));
        QCOMPARE(counts.value().skipped, qint64(1));
        auto stored = context.fetchCount(FetchDescriptor<TransactionEntity>());
        QVERIFY(stored);
        QCOMPARE(stored.value(), qint64(3));
        // Another connection committed first: the ledger must be read again, not handed rows.
        QVERIFY(!written.has_value());
    }
};

QTEST_GUILESS_MAIN(TestCommitPlan)
#include "tst_CommitPlan.moc"
