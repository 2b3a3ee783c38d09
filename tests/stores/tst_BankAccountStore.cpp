/*
 * Drives a BankAccountStore through its public calls and checks what it lists, counts, refuses,
 * logs and signals. Before each test, init opens a fresh StoreFixture and builds the store on its
 * context and settings; cleanup drops the two in reverse. Tests save accounts through the store,
 * plant transactions straight in the shared context, and read the outcome back through the store,
 * signal spies and captured log lines. The balance, anchor and import target checks call static
 * functions on plain values, so they need nothing saved. For the failure cases the fixture is told
 * to refuse writes or to hide a table.
 */
#include "core/Clock.h"
#include "core/UuidText.h"
#include "model/BankAccountEntity.h"
#include "model/TransactionEntity.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"

#include "DateTesting.h"
#include "DecimalTesting.h"
#include "StoreTesting.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

// Makes the type known to Qt's meta-type system, so that a QVariant can hold it. The macro has to
// stand at global scope, which is why it comes before the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<QUuid>)

namespace {

// No zone is given, so this is local time. Account creation times and most row dates are set from
// it, which keeps the age order of accounts independent of how fast a test runs.
const QDateTime base(QDate(2024, 1, 10), QTime(9, 0));

// Each call draws a new random id, so two accounts of one name are still two accounts.
// createdMinute is the age in minutes after base: 0 is older than 1, whatever the order of the
// upserts. The balance starts at 0 with no balance date, so the account is unanchored until a test
// sets one.
BankAccount makeAccount(const QString &name, int createdMinute, AccountType type = AccountType::current,
                        bool archived = false)
{
    return BankAccount(QUuid::createUuid(), name, BankSource::kbc, std::nullopt, std::nullopt, type,
                       QStringLiteral("banknote"), QStringLiteral("#112233"), archived, Decimal(0), std::nullopt,
                       std::nullopt, base.addSecs(60 * createdMinute));
}

// The amount has to be text that Decimal::parse accepts, since the result is unwrapped without a
// check. Without an accountId the row belongs to no account, which the store counts towards the
// default account. The row is a plain value and never reaches the context.
Transaction makeTransaction(const QDateTime &date, const char *amount, std::optional<QUuid> accountId)
{
    return Transaction(QUuid::createUuid(), date, QStringLiteral("line"), Decimal::parse(QString::fromLatin1(amount)).value(),
                       QStringLiteral("EUR"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       false, BankSource::kbc, date, std::nullopt, accountId);
}

// Only inserts the record; the caller must save the context before the store is asked to count.
// The record is handed back so that a test can delete that same row later.
std::shared_ptr<TransactionEntity> storedTransaction(ModelContext &context, std::optional<QUuid> accountId)
{
    auto record = std::make_shared<TransactionEntity>();
    record->setAmount(Decimal(-5));
    record->setAccountId(accountId);
    context.insert(record);
    return record;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
QStringList names(const QList<BankAccount> &accounts)
{
    QStringList out;
    for (const BankAccount &account : accounts)
        out.append(account.name());
    return out;
}

}  // namespace

class TestBankAccountStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row, so no account,
    // setting or filter carries over from one row to the next.
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        QVERIFY(m_fixture->isValid());
        m_store = std::make_unique<BankAccountStore>(m_fixture->context(), m_fixture->settings());
    }
    void cleanup()
    {
        // The store was built on the fixture's context and settings, so it has to go first; the
        // other way round they would be destroyed while the store still exists.
        m_store.reset();
        m_fixture.reset();
    }

    // With nothing saved, an unknown id and a missing id both resolve to the main account, so a
    // caller of account() always gets a usable value here. That account is a fallback and not a
    // stored row: the list stays empty and the store does not count as multi-account.
    void withoutAccountsTheDefaultIsTheSentinel()
    {
        QCOMPARE(uuidText(m_store->defaultAccountId()), QStringLiteral("00000000-0000-0000-0000-000000000001"));
        QCOMPARE(m_store->account(QUuid::createUuid()).name(), QStringLiteral("Main Account"));
        QCOMPARE(m_store->account(std::nullopt).id(), BankAccount::defaultAccountID());
        QVERIFY(!m_store->isMultiAccount());
        QVERIFY(m_store->allAccounts().isEmpty());
    }

    // The stored column is a key into the texts table of the test, not the text written to the
    // settings; expected is the name of the account that must come out. The null string in the
    // first row means that no setting is written at all.
    void defaultAccountPassesOverStaleSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing stored") << QString() << "oldest";
        QTest::newRow("an active account") << "younger" << "younger";
        QTest::newRow("an archived account") << "archived" << "oldest";
        QTest::newRow("a deleted account") << "gone" << "oldest";
        QTest::newRow("not a UUID") << "garbage" << "oldest";
    }
    void defaultAccountPassesOverStaleSettings()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        const BankAccount archived = makeAccount(QStringLiteral("archived"), 0, AccountType::current, true);
        const BankAccount oldest = makeAccount(QStringLiteral("oldest"), 1);
        const BankAccount younger = makeAccount(QStringLiteral("younger"), 2);
        // Saved out of age order, so that being first in the table cannot pass for being oldest.
        // The archived account is the oldest of the three by creation time (minute 0), so it would
        // be picked if the fallback did not leave archived accounts out.
        for (const BankAccount &account : {younger, archived, oldest})
            QVERIFY(m_store->upsert(account).ok());
        const QHash<QString, QString> texts{{"younger", uuidText(younger.id())},
                                            {"archived", uuidText(archived.id())},
                                            {"gone", uuidText(QUuid::createUuid())},
                                            {"garbage", QStringLiteral("not-a-uuid")}};
        // The setting must be absent in the first case, not present with an empty text, because
        // the last check expects no value for the key.
        if (!stored.isEmpty())
            QVERIFY(m_fixture->settings().setString(BankAccountStore::defaultAccountIdKey, texts.value(stored)));
        QCOMPARE(m_store->account(m_store->defaultAccountId()).name(), expected);
        // The stored text is passed over, never rewritten.
        QCOMPARE(m_fixture->settings().string(BankAccountStore::defaultAccountIdKey),
                 stored.isEmpty() ? std::nullopt : std::optional<QString>(texts.value(stored)));
    }

    // Both ids are passed in for each row; what varies is whether their accounts are in the list.
    // An id whose account is not listed must not be chosen.
    void importTarget_data()
    {
        QTest::addColumn<bool>("suggestedListed");
        QTest::addColumn<bool>("scopedListed");
        QTest::addColumn<int>("expected");  // 0 suggested, 1 scoped, 2 first of the list
        QTest::newRow("suggested listed") << true << true << 0;
        QTest::newRow("only scoped listed") << false << true << 1;
        QTest::newRow("neither listed") << false << false << 2;
    }
    void importTarget()
    {
        QFETCH(bool, suggestedListed);
        QFETCH(bool, scopedListed);
        QFETCH(int, expected);
        const BankAccount first = makeAccount(QStringLiteral("first"), 0);
        const BankAccount a = makeAccount(QStringLiteral("a"), 1);
        const BankAccount b = makeAccount(QStringLiteral("b"), 2);
        // This account is in each list under test, so the last fallback has something to return.
        // It is also put first, which is what the third row relies on.
        QList<BankAccount> list{first};
        if (suggestedListed)
            list.append(a);
        if (scopedListed)
            list.append(b);
        // Ordered to match the expected column. With only the scoped account listed, the list is
        // first and b; the id of a is not found in it, so index 1, the id of b, is the answer.
        const QList<QUuid> answers{a.id(), b.id(), first.id()};
        QCOMPARE(BankAccountStore::importTarget(a.id(), b.id(), list), std::optional<QUuid>(answers[expected]));
        // An empty list gives no target, even with both ids at hand: an id alone is not enough
        // without an account behind it.
        QCOMPARE(BankAccountStore::importTarget(a.id(), b.id(), {}), std::nullopt);
        QCOMPARE(BankAccountStore::importTarget(std::nullopt, std::nullopt, {}), std::nullopt);
    }

    void upsertListsAndNotifiesOncePerSave()
    {
        // The spy is connected before the first save, so its count and refreshTrigger() can be
        // compared from the start.
        QSignalSpy trigger(m_store.get(), &BankAccountStore::refreshTriggerChanged);
        BankAccount savings = makeAccount(QStringLiteral("savings"), 5, AccountType::savings);
        const BankAccount current = makeAccount(QStringLiteral("current"), 1);
        QVERIFY(m_store->upsert(savings).ok());
        QVERIFY(m_store->upsert(current).ok());
        QCOMPARE(trigger.count(), 2);
        QCOMPARE(m_store->refreshTrigger(), 2);
        // The account created at minute 1 comes before the one created at minute 5, although it
        // was saved second.
        QCOMPARE(names(m_store->allAccounts()), QStringList({"current", "savings"}));
        QVERIFY(m_store->isMultiAccount());

        // Updating keeps id and creation time; a read between changes notifies nobody.
        savings.setName(QStringLiteral("renamed"));
        QVERIFY(m_store->upsert(savings).ok());
        QCOMPARE(trigger.count(), 3);
        QCOMPARE(m_store->account(savings.id()), savings);
        // Two rows and not three: the rename went to the row that already had this id. The fetch
        // runs between two checks of the same signal count to show that reading is silent.
        QCOMPARE(m_fixture->context().fetchCount(FetchDescriptor<BankAccountEntity>()).value(), 2);
        QCOMPARE(trigger.count(), 3);

        QVERIFY(m_store->archive(savings).ok());
        // accounts() leaves the archived account out, while allAccounts() keeps it in its old
        // place. Code that must find an archived account has to use the second.
        QCOMPARE(names(m_store->accounts()), QStringList({"current"}));
        QCOMPARE(names(m_store->allAccounts()), QStringList({"current", "renamed"}));
        QVERIFY(m_store->unarchive(savings).ok());
        QCOMPARE(names(m_store->accounts()), QStringList({"current", "renamed"}));
        // One step for each successful save: two new accounts, the rename, the archiving and the
        // unarchiving make 5.
        QCOMPARE(m_store->refreshTrigger(), 5);
    }

    void theUnassignedSentinelIsNotStoredAsAnEntity()
    {
        BankAccount account = makeAccount(QStringLiteral("a"), 0);
        // The sentinel stands for "no entity" in the value handed in. Saving turns it into an
        // absent value, so whoever reads the account back has one form of "none" to test for.
        account.setEntityId(FinancialEntityStore::unassignedID());
        QVERIFY(m_store->upsert(account).ok());
        QCOMPARE(m_store->account(account.id()).entityId(), std::nullopt);
        // An ordinary id is kept as given. The test creates no entity for it, so upsert does not
        // depend on the entity being there.
        const QUuid entity = QUuid::createUuid();
        account.setEntityId(entity);
        QVERIFY(m_store->upsert(account).ok());
        QCOMPARE(m_store->account(account.id()).entityId(), std::optional<QUuid>(entity));
    }

    void deleteIsRefusedWhileTransactionsBelong()
    {
        const BankAccount account = makeAccount(QStringLiteral("a"), 0);
        QVERIFY(m_store->upsert(account).ok());
        auto row = storedTransaction(m_fixture->context(), account.id());
        // A row without an account must not hold up the deletion of an ordinary account: the count
        // below is 1 and not 2.
        storedTransaction(m_fixture->context(), std::nullopt);
        QVERIFY(m_fixture->context().save().ok());
        QCOMPARE(m_store->transactionCount(account.id()), 1);

        // Set up after the account is saved, so the list compared below holds just what the
        // refused delete logs; one extra line would fail the test.
        LogCapture log("BankAccounts");
        QSignalSpy trigger(m_store.get(), &BankAccountStore::refreshTriggerChanged);
        // A refusal is an answer and not an error: it returns false and logs, but fires no
        // trigger, and lastError is still empty at the end of the test.
        QVERIFY(!m_store->delete_(account));
        QCOMPARE(log.messages(), QStringList{"Refused to delete an account that still has transactions"});
        QCOMPARE(trigger.count(), 0);
        QCOMPARE(names(m_store->allAccounts()), QStringList{"a"});

        // The removal has to be saved before the delete is tried again. After that the same
        // account value is accepted, which shows that the row alone stood in the way.
        m_fixture->context().delete_(row);
        QVERIFY(m_fixture->context().save().ok());
        QVERIFY(m_store->delete_(account));
        QCOMPARE(trigger.count(), 1);
        QVERIFY(m_store->allAccounts().isEmpty());
        QVERIFY(!m_store->delete_(account));  // nothing left to delete
        QVERIFY(!m_store->lastError());
    }

    void theDefaultAccountAlsoCountsRowsWithoutAccount()
    {
        const BankAccount other = makeAccount(QStringLiteral("other"), 0);
        QVERIFY(m_store->upsert(other).ok());
        // Two ways to belong to the default account, no id and the default id, plus one row of
        // another account. The default count is therefore 2 and the other 1.
        storedTransaction(m_fixture->context(), std::nullopt);
        storedTransaction(m_fixture->context(), BankAccount::defaultAccountID());
        storedTransaction(m_fixture->context(), other.id());
        QVERIFY(m_fixture->context().save().ok());
        QCOMPARE(m_store->transactionCount(BankAccount::defaultAccountID()), 2);
        QCOMPARE(m_store->transactionCount(other.id()), 1);

        // The amounts 1, 2 and 4 give a different sum for each choice of rows, so a wrong total
        // tells which rows were taken. The default account takes 1 + 2 = 3, the other just 4.
        const QList<Transaction> rows{makeTransaction(base, "1", std::nullopt),
                                      makeTransaction(base, "2", BankAccount::defaultAccountID()),
                                      makeTransaction(base, "4", other.id())};
        QCOMPARE(BankAccountStore::currentBalance(BankAccount::defaultAccount(), rows, u"EUR"_qs), Decimal(3));
        QCOMPARE(BankAccountStore::currentBalance(other, rows, u"EUR"_qs), Decimal(4));
    }

    void aFailedSaveIsReportedAndRolledBack()
    {
        BankAccount account = makeAccount(QStringLiteral("a"), 0);
        QVERIFY(m_store->upsert(account).ok());
        // The refusals start after the first upsert, so the account is in the table. Inserts are
        // left alone; from here on, changing or deleting the account row fails.
        QVERIFY(m_fixture->refuse("BankAccountEntity", "UPDATE"));
        QVERIFY(m_fixture->refuse("BankAccountEntity", "DELETE"));

        LogCapture log("BankAccounts");
        QSignalSpy trigger(m_store.get(), &BankAccountStore::refreshTriggerChanged);
        QSignalSpy error(m_store.get(), &BankAccountStore::lastErrorChanged);
        account.setName(QStringLiteral("renamed"));
        QVERIFY(!m_store->upsert(account).ok());
        QCOMPARE(error.count(), 1);
        QVERIFY(m_store->lastError());
        QVERIFY(m_store->lastError()->detail().contains(QStringLiteral("refused")));
        // The refused change must also leave the context. If it stayed pending, the next save of
        // anything else would try to write it again.
        QVERIFY(!m_fixture->context().hasChanges());

        // Archiving that was not saved is not logged as done.
        QVERIFY(!m_store->archive(account).ok());
        QVERIFY(!log.messages().contains(QStringLiteral("Archived account")));
        // The upsert and the archiving fail for the same reason and log the same line, hence 2.
        // The delete comes later and is not part of this count.
        QCOMPARE(log.messages().count(QStringLiteral("Failed to save bank account: ") + m_store->lastError()->localizedDescription()), 2);

        QVERIFY(!m_store->delete_(account));
        // One error signal for each failed call: upsert, archive and delete. None of them moves
        // the refresh trigger, since nothing was stored.
        QCOMPARE(error.count(), 3);
        QCOMPARE(trigger.count(), 0);
        // Refreshed before the comparison, so that the old name and the unarchived state come from
        // the table and not from a list held in memory.
        m_store->refresh();
        QCOMPARE(names(m_store->allAccounts()), QStringList{"a"});
        QVERIFY(!m_store->allAccounts().first().isArchived());

        // Only updates are let through again, which is all that archiving needs. The log is
        // emptied first, so that the success line can be compared as the whole list.
        QVERIFY(m_fixture->allow("BankAccountEntity", "UPDATE"));
        log.clear();
        QVERIFY(m_store->archive(account).ok());
        QCOMPARE(log.messages(), QStringList{"Archived account"});
    }

    void aFailedCountStopsTheDelete()
    {
        const BankAccount account = makeAccount(QStringLiteral("a"), 0);
        QVERIFY(m_store->upsert(account).ok());
        storedTransaction(m_fixture->context(), account.id());
        QVERIFY(m_fixture->context().save().ok());
        // With the table hidden the count cannot be read, and transactionCount answers 0, the same
        // as for an account without rows. delete_ must not act on that 0: the account has one row
        // here, and would be lost. It has to stop and report the failed read through lastError.
        QVERIFY(m_fixture->hide("TransactionEntity"));
        QCOMPARE(m_store->transactionCount(account.id()), 0);
        QVERIFY(!m_store->delete_(account));
        QVERIFY(m_store->lastError());
        // The table comes back before the store is read again; the account must still be listed.
        QVERIFY(m_fixture->restore("TransactionEntity"));
        m_store->refresh();
        QCOMPARE(names(m_store->allAccounts()), QStringList{"a"});
    }

    void anUnanchoredBalanceCountsEveryTransaction()
    {
        BankAccount account = makeAccount(QStringLiteral("a"), 0);
        account.setStartingBalance(Decimal::parse(u"100.50").value());
        // Without a balance date there is no cut-off on either side, so the rows of 1999 and 2030
        // both count: 100.50 - 0.5 + 10 = 110. The row of 1000 has no account and stays out.
        const QList<Transaction> rows{makeTransaction(QDateTime(QDate(1999, 1, 1), QTime(0, 0)), "-0.5", account.id()),
                                      makeTransaction(QDateTime(QDate(2030, 1, 1), QTime(0, 0)), "10", account.id()),
                                      makeTransaction(base, "1000", std::nullopt)};
        QVERIFY(!BankAccountStore::balanceIsAnchored(account));
        QCOMPARE(BankAccountStore::currentBalance(account, rows, u"EUR"_qs), Decimal(110));
    }

    void anAnchoredBalanceStartsTheNextDay()
    {
        BankAccount account = makeAccount(QStringLiteral("a"), 0);
        account.setStartingBalance(Decimal(100));
        // The time of day does not matter: a balance of 10 March at 15:00 holds for that whole
        // day, and counting starts on 11 March at 00:00.
        account.setStartingBalanceDate(QDateTime(QDate(2024, 3, 10), QTime(15, 0)));
        QVERIFY(BankAccountStore::balanceIsAnchored(account));
        const QList<Transaction> rows{
            makeTransaction(QDateTime(QDate(2024, 3, 10), QTime(23, 59)), "1", account.id()),
            makeTransaction(QDateTime(QDate(2024, 3, 11), QTime(0, 0)), "2", account.id()),
            makeTransaction(QDateTime(QDate(2024, 3, 11), QTime(0, 0)), "4", QUuid::createUuid())};
        // The row at 23:59 is already part of the starting balance, the one exactly at midnight is
        // the first to count, and the third belongs to another account: 100 + 2 = 102.
        QCOMPARE(BankAccountStore::currentBalance(account, rows, u"EUR"_qs), Decimal(102));
    }

    // Found in the local zone, so the test means the same under every zone it runs in.
    void anAnchoredBalanceAcrossDaylightSavingDays()
    {
        const QList<QDate> days = clockChangeDays(2024);
        if (days.isEmpty())
            QSKIP("the local time zone keeps no daylight-saving time");
        for (const QDate &day : days) {
            const QDateTime nextMidnight = day.addDays(1).startOfDay();
            // Checks the premise: the day must not last 24 hours, or the test would pass without
            // showing anything.
            QVERIFY2(day.startOfDay().secsTo(nextMidnight) != 86400, qPrintable(day.toString(Qt::ISODate)));
            BankAccount account = makeAccount(QStringLiteral("a"), 0);
            account.setStartingBalance(Decimal(100));
            account.setStartingBalanceDate(QDateTime(day, QTime(12, 0)));
            // The anchor must come from the calendar and not from adding 86400 seconds. On a
            // 23-hour day that would land at 01:00 and lose the row of 00:30; on a 25-hour day it
            // would land at 23:00 and count the row of 23:30 too.
            QCOMPARE(BankAccountStore::balanceAnchorInstant(*account.startingBalanceDate()), nextMidnight);
            const QList<Transaction> rows{
                makeTransaction(QDateTime(day, QTime(23, 30)), "1", account.id()),
                makeTransaction(QDateTime(day.addDays(1), QTime(0, 30)), "2", account.id())};
            QCOMPARE(BankAccountStore::currentBalance(account, rows, u"EUR"_qs), Decimal(102));
        }
    }

    // Also where 00:00 comes twice because the clocks go back at midnight (the Azores,
    // Cuba): a row in the first hour of the day already counts.
    void theAnchorIsTheFirstInstantOfTheNextDay()
    {
        const QList<QDate> days = clockChangeDays(2024);
        if (days.isEmpty())
            QSKIP("the local time zone keeps no daylight-saving time");
        for (const QDate &day : days) {
            // The balance is dated the day before the change, so that the anchor falls on the
            // start of the changed day itself.
            const QDateTime balanceDate(day.addDays(-1), QTime(12, 0));
            // Qt settles a repeated local time by the offset of its latest conversion; a
            // conversion after the change makes it pick the second 00:00.
            (void)QDateTime(day.addDays(1), QTime(12, 0)).toMSecsSinceEpoch();
            const QDateTime anchor = BankAccountStore::balanceAnchorInstant(balanceDate);
            const QByteArray where = day.toString(Qt::ISODate).toLatin1();
            QVERIFY2(anchor.date() == day, where.constData());
            // This catches the second of two midnights: one second before it is 00:59:59 of the
            // same day, while one second before the first is still the previous day.
            QVERIFY2(anchor.addSecs(-1).date() == day.addDays(-1), where.constData());
            BankAccount account = makeAccount(QStringLiteral("a"), 0);
            account.setStartingBalance(Decimal(100));
            account.setStartingBalanceDate(QDateTime(day.addDays(-1), QTime(12, 0)));
            // The row just before the anchor is left out; the one on it and the one half an hour
            // later count, so 100 + 2 + 4 = 106.
            const QList<Transaction> rows{makeTransaction(anchor.addSecs(-1), "1", account.id()),
                                          makeTransaction(anchor, "2", account.id()),
                                          makeTransaction(anchor.addSecs(1800), "4", account.id())};
            // The day goes into the message because the loop runs over several days and a bare
            // comparison would not tell which one failed.
            QVERIFY2(BankAccountStore::currentBalance(account, rows, u"EUR"_qs) == Decimal(106), where.constData());
        }
    }

    // The cached list can predate a change saved through the entity store; correcting
    // the balance must not write the old entity back.
    void setBalanceAnchorKeepsWhatAnotherStoreSaved()
    {
        const BankAccount account = makeAccount(QStringLiteral("a"), 0);
        QVERIFY(m_store->upsert(account).ok());
        // Reading the list here gives the store a chance to hold the account without an entity,
        // before the other store changes it. Without this read the test could pass on a fresh
        // fetch.
        QCOMPARE(m_store->accounts().size(), 1);
        // A second store on the same context and settings: its assignment below changes the
        // account without any call on m_store.
        FinancialEntityStore entities(m_fixture->context(), m_fixture->settings());
        auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Home"), EntityKind::personal,
                                                        QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                        QStringLiteral("blue"), 0);
        QVERIFY(entities.create(entity).ok());
        QVERIFY(entities.assign(account.id(), entity->id()).ok());

        QVERIFY(m_store->setBalanceAnchor(Decimal(50), account.id(), base).ok());
        m_store->refresh();
        const BankAccount stored = m_store->account(account.id());
        QCOMPARE(stored.entityId(), std::optional<QUuid>(entity->id()));
        QCOMPARE(stored.startingBalance(), Decimal(50));
        QCOMPARE(stored.startingBalanceDate(), std::optional<QDateTime>(base));
    }

    void setBalanceAnchorOnlyForActiveAccounts()
    {
        const BankAccount active = makeAccount(QStringLiteral("active"), 0);
        const BankAccount archived = makeAccount(QStringLiteral("archived"), 1, AccountType::savings, true);
        QVERIFY(m_store->upsert(active).ok());
        QVERIFY(m_store->upsert(archived).ok());
        const QDateTime when(QDate(2024, 5, 1), QTime(10, 0));
        QSignalSpy trigger(m_store.get(), &BankAccountStore::refreshTriggerChanged);
        // For an archived account the call succeeds without doing anything: no signal, and the
        // stored account equals the original. A caller must not take ok() as proof that the
        // balance was written.
        QVERIFY(m_store->setBalanceAnchor(Decimal(50), archived.id(), when).ok());
        QCOMPARE(trigger.count(), 0);
        QCOMPARE(m_store->account(archived.id()), archived);
        QVERIFY(m_store->setBalanceAnchor(Decimal(50), active.id(), when).ok());
        QCOMPARE(trigger.count(), 1);
        QCOMPARE(m_store->account(active.id()).startingBalance(), Decimal(50));
        QCOMPARE(m_store->account(active.id()).startingBalanceDate(), std::optional<QDateTime>(when));
    }

    void filterNotifiesOnlyOnChange()
    {
        const BankAccount a = makeAccount(QStringLiteral("a"), 0);
        const BankAccount archived = makeAccount(QStringLiteral("archived"), 1, AccountType::current, true);
        QVERIFY(m_store->upsert(a).ok());
        QVERIFY(m_store->upsert(archived).ok());
        const QList<Transaction> rows{makeTransaction(base, "1", a.id()), makeTransaction(base, "2", std::nullopt)};

        QSignalSpy filter(m_store.get(), &BankAccountStore::selectedFilterIdChanged);
        // Without a filter each row passes, including the one that has no account.
        QCOMPARE(m_store->applyFilter(rows).size(), 2);
        m_store->setSelectedFilterId(a.id());
        m_store->setSelectedFilterId(a.id());
        // Setting the same id twice signals once. With the filter on a, the row without an account
        // drops out, leaving one.
        QCOMPARE(filter.count(), 1);
        QVERIFY(m_store->isFiltering());
        QCOMPARE(m_store->applyFilter(rows).size(), 1);
        // An archived account is no filter.
        m_store->setSelectedFilterId(archived.id());
        QVERIFY(!m_store->isFiltering());
        QCOMPARE(m_store->applyFilter(rows).size(), 2);
        // Choosing the archived account does change the selected id, so it signals a second time,
        // although the store then behaves as unfiltered and lets both rows through.
        QCOMPARE(filter.count(), 2);
    }

    void resetAfterEraseForgetsDefaultAndFilter()
    {
        const BankAccount a = makeAccount(QStringLiteral("a"), 0);
        QVERIFY(m_store->upsert(a).ok());
        QVERIFY(m_store->setDefaultAccountId(a.id()));
        QCOMPARE(m_fixture->settings().string(BankAccountStore::defaultAccountIdKey),
                 std::optional<QString>(uuidText(a.id())));
        m_store->setSelectedFilterId(a.id());
        // Taken just before the reset, because the saves above have already moved the counter;
        // only the difference of 1 matters.
        const qint64 before = m_store->refreshTrigger();
        m_store->resetAfterErase();
        // The key itself must be gone, not just emptied, so that the store is back in the "nothing
        // stored" state.
        QVERIFY(!m_fixture->settings().contains(BankAccountStore::defaultAccountIdKey));
        QCOMPARE(m_store->selectedFilterId(), std::nullopt);
        QCOMPARE(m_store->refreshTrigger(), before + 1);
    }

private:
    // Declared before the store, so that the implicit destruction order, last member first, also
    // drops the store before the fixture.
    std::unique_ptr<StoreFixture> m_fixture;
    std::unique_ptr<BankAccountStore> m_store;
};

QTEST_GUILESS_MAIN(TestBankAccountStore)
#include "tst_BankAccountStore.moc"
