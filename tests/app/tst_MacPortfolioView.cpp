/*
 * Checks the portfolio section, which shows a card per active entity and, where the currencies
 * agree, a total over them. Each test fills the store of a fresh fixture with entities, accounts
 * and imported transactions, and builds the view after that. The view then works out its rows,
 * possibly a little later, so tests that read balances wait for isUpToDate() first. Cards, the
 * total and the note on mixed currencies depend on which entities are active and on their currency
 * codes.
 */
#include "core/Clock.h"
#include "import/ImportResult.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/FinancialEntity.h"
#include "model/TransactionCategory.h"
#include "sections/portfolio/MacPortfolioView.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include "SheetTesting.h"

#include <QLabel>
#include <QTest>

class TestMacPortfolioView : public QObject
{
    Q_OBJECT

    std::unique_ptr<SheetFixture> m_fixture;

    // Valid between init() and cleanup(), as the fixture owns the store.
    TransactionStore &store() { return m_fixture->store(); }
    // Creates an active entity, in euros unless told otherwise. It is written through the entity
    // store, so the transaction store is then notified by hand.
    std::shared_ptr<FinancialEntity> addEntity(const QString &name, const QString &currency = QStringLiteral("EUR"))
    {
        auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), name, EntityKind::personal,
                                                        QStringLiteral("BE"), currency, std::nullopt,
                                                        QStringLiteral("blue"), 0);
        if (!store().financialEntityStore().create(entity).ok())
            qWarning("fixture entity not saved");
        store().bankAccountsDidChange();
        return entity;
    }
    // Imports rows that differ in date and text, the text naming both account and index, so that
    // none can pass for a duplicate of another. The final check makes sure that all of them were
    // inserted, since the expected balances build on it.
    void addTransactions(const QUuid &accountId, int count, const QString &amount)
    {
        ImportResult statement;
        for (int i = 0; i < count; ++i)
            statement.transactions.append(Transaction(
                QUuid::createUuid(), QDateTime::currentDateTime().addDays(-i - 1),
                QStringLiteral("Row %1 %2").arg(accountId.toString()).arg(i), *Decimal::parse(amount),
                QStringLiteral("EUR"), QStringLiteral("Shop"), std::nullopt, TransactionCategory::groceries,
                std::nullopt, std::nullopt, false, BankSource::unknown, QDateTime::currentDateTime()));
        QCOMPARE(store().commitImport(statement, accountId, false).inserted, qint64(count));
    }
    std::unique_ptr<MacPortfolioView> view()
    {
        auto made = std::make_unique<MacPortfolioView>(store());
        made->resize(900, 700);
        made->show();
        return made;
    }

private Q_SLOTS:
    void init()
    {
        // Fixes the default locale, so that text formatted with it doesn't depend on the machine
        // the tests run on.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        m_fixture = std::make_unique<SheetFixture>();
        QVERIFY(m_fixture->isValid());
    }
    void cleanup()
    {
        m_fixture.reset();
        // The clock is shared by the whole process and outlives the fixture, so it is put back
        // after each test.
        Clock::reset();
    }

    void currencyCodesCompareUpperCased_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("common");  // "" = none
        QTest::newRow("same") << QStringList{"EUR", "EUR"} << "EUR";
        // Codes are trimmed and upper-cased before they are compared, so these three count as one
        // currency, reported as EUR.
        QTest::newRow("case and spaces") << QStringList{"EUR", "eur", " Eur "} << "EUR";
        QTest::newRow("different") << QStringList{"EUR", "USD"} << "";
        QTest::newRow("none") << QStringList{} << "";
    }
    void currencyCodesCompareUpperCased()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, common);
        const std::optional<QString> code = MacPortfolioView::commonCurrencyCode(codes);
        QCOMPARE(code.value_or(QString()), common);
    }

    void noActiveEntityShowsTheEmptyState()
    {
        auto section = view();
        QVERIFY(section->isShowingEmptyState());
        QVERIFY(!section->totalCard());
        QVERIFY(!section->mixedNote());
    }

    // With a single entity a total would just repeat its card, so neither the total nor the note
    // appears.
    void oneEntityHasNoTotal()
    {
        addEntity(QStringLiteral("Home"));
        auto section = view();
        QCOMPARE(section->cards().size(), 1);
        QVERIFY(!section->totalCard());
        QVERIFY(!section->mixedNote());
    }

    // Home has 3 * -10 = -30. Shop has 2 * 100 + 5 = 205, where the 5 comes from an archived
    // account that still counts. The total is 205 - 30 = 175. The archived entity in USD gets no
    // card and doesn't stop the total, and eur matches EUR.
    void totalOverEntitiesOfOneCurrency()
    {
        const auto home = addEntity(QStringLiteral("Home"));
        const auto shop = addEntity(QStringLiteral("Shop"), QStringLiteral("eur"));
        const auto old = addEntity(QStringLiteral("Old"), QStringLiteral("USD"));
        QVERIFY(store().financialEntityStore().archive(old).ok());
        const QUuid a = m_fixture->addAccount(QStringLiteral("A"), 30, home->id());
        const QUuid b = m_fixture->addAccount(QStringLiteral("B"), 20, shop->id());
        const QUuid archived = m_fixture->addAccount(QStringLiteral("C"), 10, shop->id());
        addTransactions(a, 3, QStringLiteral("-10"));
        addTransactions(b, 2, QStringLiteral("100"));
        addTransactions(archived, 1, QStringLiteral("5"));
        // archive() takes the account itself, so it is looked up by id first. The lookup has to
        // succeed, as its result is dereferenced.
        QVERIFY(store().bankAccountStore().archive(*[&] {
            for (const BankAccount &x : store().bankAccountStore().allAccounts())
                if (x.id() == archived)
                    return std::optional<BankAccount>(x);
            return std::optional<BankAccount>();
        }()).ok());
        auto section = view();
        QTRY_VERIFY(section->isUpToDate());
        QCOMPARE(section->rows().value(home->id()).balance, *Decimal::parse(QStringLiteral("-30")));
        QCOMPARE(section->rows().value(shop->id()).balance, *Decimal::parse(QStringLiteral("205")));
        QCOMPARE(section->rows().value(shop->id()).accountCount, 2);
        QCOMPARE(section->rows().value(shop->id()).transactionCount, 3);
        QVERIFY(!section->rows().contains(old->id()));
        QCOMPARE(section->cards().size(), 2);
        QVERIFY(section->totalCard());
        QCOMPARE(section->totalCard()->findChild<QLabel *>(QStringLiteral("portfolioTotalAmount"))->text(),
                 MoneyText::euroFormatted(*Decimal::parse(QStringLiteral("175"))));
        // Each entity's rows, as the store hands them out.
        for (const auto &row : section->rows())
            QCOMPARE(row.transactionCount, store().transactions(row.id).size());
    }

    // Amounts in EUR and USD can't be added up, so the note takes the place of the total.
    void mixedCurrenciesShowTheNote()
    {
        addEntity(QStringLiteral("Home"));
        addEntity(QStringLiteral("Shop"), QStringLiteral("USD"));
        auto section = view();
        QVERIFY(!section->totalCard());
        QVERIFY(section->mixedNote());
    }
};

QTEST_MAIN(TestMacPortfolioView)
#include "tst_MacPortfolioView.moc"
