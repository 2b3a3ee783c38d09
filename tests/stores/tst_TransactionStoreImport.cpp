#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "stores/BankAccountStore.h"
#include "stores/TransactionStore.h"

#include "TransactionStoreTesting.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QDateTime noon(QDate(2024, 3, 24), QTime(12, 0));

Transaction incoming(const QString &name, const std::optional<QString> &counterpartyNumber = std::nullopt,
                     const char *amount = "-12.50")
{
    QDateTime date = noon;
    QString description = QStringLiteral("Bakker");
    if (name == u"Y") {
        date = noon.addDays(1);
        description = QStringLiteral("Krant");
    } else if (name == u"second") {
        date = noon.addSecs(1);
    } else if (name == u"character") {
        description = QStringLiteral("Bakkerij");
    } else if (name == u"cent") {
        amount = "-12.51";
    }
    Transaction t(QUuid::createUuid(), date, description, Decimal::parse(QString::fromLatin1(amount)).value(),
                  QStringLiteral("EUR"), description, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                  BankSource::kbc, noon);
    t.setCounterpartyAccountNumber(counterpartyNumber);
    return t;
}

ImportResult resultOf(const QStringList &names)
{
    ImportResult result;
    for (const QString &name : names)
        result.transactions.append(incoming(name));
    return result;
}

}  // namespace

class TestTransactionStoreImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<TransactionStoreFixture>();
        QVERIFY(m_fixture->isValid());
    }
    void cleanup() { m_fixture.reset(); }

    // The commit and the preview's count agree on what is already stored.
    void duplicatesAreAMultiset_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("storedWithoutAccount");
        QTest::addColumn<int>("inserted");
        QTest::newRow("nothing stored, a genuine repeat") << QStringList{} << QStringList{"X", "X"} << true << 2;
        QTest::newRow("re-import") << QStringList{"X", "X"} << QStringList{"X", "X"} << true << 0;
        QTest::newRow("overlap") << QStringList{"X"} << QStringList{"X", "X", "Y"} << true << 2;
        QTest::newRow("one more than stored") << QStringList{"X", "X"} << QStringList{"X", "X", "X"} << true << 1;
        QTest::newRow("a cent apart") << QStringList{"X"} << QStringList{"cent"} << true << 1;
        QTest::newRow("a second apart") << QStringList{"X"} << QStringList{"second"} << true << 1;
        QTest::newRow("a character apart") << QStringList{"X"} << QStringList{"character"} << true << 1;
        QTest::newRow("stored on the default account id") << QStringList{"X"} << QStringList{"X"} << false << 0;
    }
    void duplicatesAreAMultiset()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, rows);
        QFETCH(bool, storedWithoutAccount);
        QFETCH(int, inserted);
        for (const QString &name : stored) {
            const Transaction t = incoming(name);
            m_fixture->addRow(t.date(), t.amount(), t.description(),
                              storedWithoutAccount ? std::nullopt : std::optional<QUuid>(BankAccount::defaultAccountID()));
        }
        TransactionStore &store = *m_fixture->store;
        const ImportResult result = resultOf(rows);
        const auto check = store.checkImportForDuplicates(result, std::nullopt);
        const auto outcome = store.commitImport(result, std::nullopt, true);
        QVERIFY(!outcome.failed && !outcome.refused);
        QCOMPARE(outcome.inserted, qint64(inserted));
        QCOMPARE(outcome.skipped, qint64(rows.size() - inserted));
        QCOMPARE(check.totalDuplicateCount(), qsizetype(outcome.skipped));
        QCOMPARE(store.transactionCount(), qint64(stored.size() + inserted));
        QCOMPARE(m_fixture->reviewGate->requests.size(), inserted > 0 ? 1 : 0);
    }

    void aReimportFillsInCounterpartyNumbers()
    {
        TransactionStore &store = *m_fixture->store;
        QCOMPARE(store.commitImport(resultOf({"X"}), std::nullopt, true).inserted, qint64(1));
        QSignalSpy refreshed(&store, &TransactionStore::refreshTriggerChanged);
        ImportResult again;
        again.transactions = {incoming(u"X"_qs, u"BE68 5390 0754 7034"_qs)};
        const auto outcome = store.commitImport(again, std::nullopt, true);
        QCOMPARE(outcome.inserted, qint64(0));
        QCOMPARE(refreshed.size(), 1);
        QCOMPARE(store.transactions().first().counterpartyAccountNumber(), std::optional<QString>(u"BE68 5390 0754 7034"_qs));
    }

    void ownAccountTransfersTakeTheAccountTypes()
    {
        const QUuid current = m_fixture->addAccount(u"Zicht"_qs, std::nullopt, AccountType::current);
        m_fixture->addAccount(u"Spaar"_qs, std::nullopt, AccountType::savings);
        // The fixture's accounts have no number; give the savings account one.
        BankAccount savings = m_fixture->store->bankAccountStore().accounts().last();
        savings.setAccountNumber(u"BE68 5390 0754 7034"_qs);
        QVERIFY(m_fixture->store->bankAccountStore().upsert(savings).ok());

        ImportResult result;
        result.transactions = {incoming(u"X"_qs, u"BE68539007547034"_qs, "-100"),
                               incoming(u"Y"_qs, u"BE68 5390 0754 7034"_qs, "100")};
        QCOMPARE(m_fixture->store->commitImport(result, current, true).inserted, qint64(2));
        QHash<QString, Transaction> byDescription;
        for (const Transaction &t : m_fixture->store->transactions())
            byDescription.insert(t.description(), t);
        QCOMPARE(byDescription.value(u"Bakker"_qs).category(), std::optional(TransactionCategory::savings));
        QCOMPARE(byDescription.value(u"Bakker"_qs).subcategory(), std::optional(TransactionSubcategory::savingsAccount));
        QCOMPARE(byDescription.value(u"Bakker"_qs).confidence(), std::optional<float>(1.0f));
        QCOMPARE(byDescription.value(u"Krant"_qs).subcategory(), std::optional(TransactionSubcategory::savingsWithdrawal));
        QCOMPARE(byDescription.value(u"Bakker"_qs).accountId(), std::optional<QUuid>(current));
    }

    void aFailedSaveStoresNothing()
    {
        QVERIFY(m_fixture->refuse("TransactionEntity", "INSERT"));
        TransactionStore &store = *m_fixture->store;
        QSignalSpy refreshed(&store, &TransactionStore::refreshTriggerChanged);
        const auto outcome = store.commitImport(resultOf({"X", "Y"}), std::nullopt, true);
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.inserted, qint64(0));
        QVERIFY(store.lastError().has_value());
        QVERIFY(!store.lastError()->localizedDescription().isEmpty());
        QVERIFY(!store.isImporting());
        QCOMPARE(refreshed.size(), 0);
        QVERIFY(m_fixture->reviewGate->requests.isEmpty());
        QVERIFY(m_fixture->allow("TransactionEntity", "INSERT"));
        QCOMPARE(store.transactionCount(), qint64(0));
    }

    void aCommitWhileImportingIsRefused()
    {
        TransactionStore &store = *m_fixture->store;
        store.setImporting(true);
        const auto outcome = store.commitImport(resultOf({"X"}), std::nullopt, true);
        QVERIFY(outcome.refused);
        QCOMPARE(outcome.inserted, qint64(0));
        store.setImporting(false);
        QCOMPARE(store.transactionCount(), qint64(0));
    }

    void aPickedCategoryIsACorrection()
    {
        TransactionStore &store = *m_fixture->store;
        QVERIFY(store.addTransaction(Decimal::parse(u"-4.20").value(), u"Koffie"_qs, noon, TransactionCategory::restaurants,
                                     std::nullopt, std::nullopt, u"met taart"_qs));
        QVERIFY(store.addTransaction(Decimal::parse(u"-4.20").value(), u"Koffie"_qs, noon, std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt));
        const auto rows = store.transactions();
        QCOMPARE(rows.size(), 2);
        int corrected = 0;
        for (const Transaction &t : rows) {
            QCOMPARE(t.bankSource(), BankSource::manual);
            QVERIFY(t.category().has_value());
            if (t.userCorrected()) {
                ++corrected;
                QCOMPARE(t.communication(), std::optional<QString>(u"met taart"_qs));
            }
        }
        QCOMPARE(corrected, 1);
        QVERIFY(store.clearAll());
        QCOMPARE(store.transactionCount(), qint64(0));
    }

private:
    std::unique_ptr<TransactionStoreFixture> m_fixture;
};

QTEST_GUILESS_MAIN(TestTransactionStoreImport)
#include "tst_TransactionStoreImport.moc"
