/*
 * Checks the accounts section: which accounts its table lists, the count and balance of each, the
 * total, and what deleting, correcting and editing do to the store. The fixture holds the store
 * and m_scope the toolbar's choices; view() builds the section on both. Figures arrive after the
 * section is built, so tests that read them wait for isUpToDate() or use QTRY_COMPARE. Expected
 * figures are worked out by hand and also compared with the rules of BankAccountStore.
 */
#include "core/Clock.h"
#include "import/ImportResult.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/FinancialEntity.h"
#include "model/TransactionCategory.h"
#include "scope/MacScope.h"
#include "sections/accounts/AccountsTableModel.h"
#include "sections/accounts/MacAccountEditor.h"
#include "sections/accounts/MacAccountsView.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"
#include "widgets/AppTheme.h"

#include "SheetTesting.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTest>

#include <algorithm>

class TestMacAccountsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<SheetFixture> m_fixture;
    // Built on the fixture's settings, so it has to go before the fixture: cleanup() resets it
    // first, and being declared second gives the same order on destruction.
    std::unique_ptr<MacScope> m_scope;

    TransactionStore &store() { return m_fixture->store(); }
    // The section is shown at a fixed size, so column widths come from a real layout. Tests hold
    // it in a local variable, which ends it before cleanup() takes down the store and the scope it
    // was built on.
    std::unique_ptr<MacAccountsView> view()
    {
        auto made = std::make_unique<MacAccountsView>(store(), *m_scope);
        made->resize(1000, 600);
        made->show();
        return made;
    }
    // `count` transactions of -10 on the account.
    void addTransactions(const QUuid &accountId, int count)
    {
        // The rows go in through the import, one a day back from yesterday. Account id and index
        // in the description make them differ from one another, so none looks like a repeat of
        // another row.
        ImportResult statement;
        for (int i = 0; i < count; ++i)
            statement.transactions.append(Transaction(
                QUuid::createUuid(), QDateTime::currentDateTime().addDays(-i - 1),
                QStringLiteral("Bakker %1 %2").arg(accountId.toString()).arg(i), *Decimal::parse(QStringLiteral("-10")),
                QStringLiteral("EUR"), QStringLiteral("Bakker"), std::nullopt, TransactionCategory::groceries,
                std::nullopt, std::nullopt, false, BankSource::unknown, QDateTime::currentDateTime()));
        // Confirms that no row was dropped. A failure here returns from this helper alone: the
        // test is marked as failed but runs on.
        QCOMPARE(store().commitImport(statement, accountId, false).inserted, qint64(count));
    }
    std::optional<BankAccount> stored(const QUuid &id)
    {
        for (const BankAccount &account : store().bankAccountStore().allAccounts())
            if (account.id() == id)
                return account;
        // Empty means the account is gone, which the delete tests tell apart from an account that
        // is archived.
        return std::nullopt;
    }

private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        m_fixture = std::make_unique<SheetFixture>();
        QVERIFY(m_fixture->isValid());
        m_scope = std::make_unique<MacScope>(QDateTime::currentDateTime(), m_fixture->settings(), QStringList());
    }
    void cleanup()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        m_scope.reset();
        m_fixture.reset();
        Clock::reset();
    }

    void noAccountsShowsTheEmptyState()
    {
        auto section = view();
        QVERIFY(section->isShowingEmptyState());
        QVERIFY(section->archivedToggle()->isHidden());
        QVERIFY(section->scopeLabel()->isHidden());
        QCOMPARE(section->totalLabel()->text(), L10n::mac_accounts_total(MoneyText::euroFormatted(Decimal(0))));
        // Zero takes the income colour; the expense colour is for a total below zero, as the next
        // test shows.
        QCOMPARE(section->totalLabel()->palette().color(QPalette::WindowText), AppTheme::income());
    }

    void figuresFollowTheLedger()
    {
        const QUuid a = m_fixture->addAccount(QStringLiteral("A"), 10);
        const QUuid b = m_fixture->addAccount(QStringLiteral("B"), 5);
        addTransactions(a, 12);
        auto section = view();
        // Count and balance are not ready as soon as the section exists; reading the rows earlier
        // could give unfinished figures.
        QTRY_VERIFY(section->isUpToDate());
        const auto &rows = section->model()->listedRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).account.id(), a);
        QCOMPARE(rows.at(0).figures.transactionCount, 12);
        // Twelve rows of -10 on a starting balance of zero.
        QCOMPARE(rows.at(0).figures.balance, *Decimal::parse(QStringLiteral("-120")));
        QCOMPARE(rows.at(1).figures.transactionCount, 0);
        QCOMPARE(section->model()->total(), *Decimal::parse(QStringLiteral("-120")));
        QCOMPARE(section->totalLabel()->palette().color(QPalette::WindowText), AppTheme::expense());
        // Not anchored: "≈ " in front, the approximate help.
        const QModelIndex balance = section->model()->index(0, AccountsTableModel::balanceColumn);
        QVERIFY(balance.data().toString().startsWith(QStringLiteral("≈ ")));
        QCOMPARE(balance.data(Qt::ToolTipRole).toString(), L10n::mac_balance_approx_help());
        // There are no entities at all, so the cell shows a dash. Once one exists, an account
        // without an entity gets the unassigned text instead.
        QCOMPARE(section->model()->index(0, AccountsTableModel::entityColumn).data().toString(), QStringLiteral("—"));

        // Imported while the section is open: it has to notice by itself, since nothing here asks
        // it to refresh.
        addTransactions(b, 3);
        QTRY_COMPARE(section->model()->listedRows().at(1).figures.transactionCount, 3);
        // The figures agree with the store's own count and balance.
        for (const auto &row : section->model()->listedRows()) {
            QCOMPARE(row.figures.transactionCount, store().bankAccountStore().transactionCount(row.account.id()));
            QCOMPARE(row.figures.balance, BankAccountStore::currentBalance(row.account, store().allTransactions(), u"EUR"_qs));
        }
    }

    // The one pass over the ledger gives each account what the store's own rules give:
    // the default account takes the rows without account, an anchor leaves out the
    // rows before the start of the day after it.
    void figuresAgreeWithTheStoresRules()
    {
        // The anchor falls at noon, so a comparison with the bare moment and one with the end of
        // that day give different answers for rows later on the same day.
        const QDateTime day(QDate(2025, 2, 10), QTime(12, 0));
        // The accounts differ in id and anchor alone and start at 50, so differences in the
        // figures come from those two.
        const auto account = [](QUuid id, std::optional<QDateTime> anchor) {
            return BankAccount(id, QStringLiteral("x"), BankSource::kbc, std::nullopt, std::nullopt, AccountType::current,
                               QStringLiteral("banknote"), QStringLiteral("#4A90D9"), false, Decimal(50), anchor,
                               std::nullopt, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
        };
        // The default account, an anchored one, and one that gets no rows, which has to keep its
        // starting balance and a count of zero.
        const QList<BankAccount> accounts{account(BankAccount::defaultAccountID(), std::nullopt),
                                          account(QUuid::createUuid(), day), account(QUuid::createUuid(), std::nullopt)};
        QList<Transaction> ledger;
        for (int i = 0; i < 12; ++i) {
            // The remainder of i by 3 deals out the rows: 0 names no account, 1 the anchored one,
            // 2 the default one. Each kind gets four of the twelve.
            const std::optional<QUuid> to = i % 3 == 0   ? std::nullopt
                                            : i % 3 == 1 ? std::optional<QUuid>(accounts.at(1).id())
                                                         : std::optional<QUuid>(BankAccount::defaultAccountID());
            // Row i lies i - 6 days from the anchor and has the amount -(i + 1): row 0 is -1 on 4
            // February, row 11 is -12 on 15 February. Different amounts make a row in the wrong
            // account visible in the balance.
            ledger.append(Transaction(QUuid::createUuid(), day.addDays(i - 6), QStringLiteral("row"), Decimal(-(i + 1)),
                                      QStringLiteral("EUR"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                      std::nullopt, false, BankSource::kbc, day, std::nullopt, to));
        }
        const AccountsTableModel::FigureMap figures = AccountsTableModel::figures(accounts, ledger);
        for (const BankAccount &each : accounts) {
            const qint64 count = std::count_if(ledger.cbegin(), ledger.cend(), [&](const Transaction &t) {
                // belongs() gets the id and not the anchor, so the anchor affects the balance and
                // leaves the count alone.
                return BankAccountStore::belongs(t, each.id());
            });
            QCOMPARE(figures.value(each.id()).transactionCount, count);
            QCOMPARE(figures.value(each.id()).balance, BankAccountStore::currentBalance(each, ledger, u"EUR"_qs));
        }
        // Four rows that name the default account and four that name none.
        QCOMPARE(figures.value(accounts.at(0).id()).transactionCount, 8);
        // The anchored account has rows 1, 4, 7 and 10, with -2, -5, -8 and -11. The first two lie
        // before the anchor, so the balance is 50 - 8 - 11 = 31. Counting all four would give 24,
        // which is the value ruled out here.
        QVERIFY(figures.value(accounts.at(1).id()).balance != Decimal(50) - Decimal(2 + 5 + 8 + 11));
    }

    void rowsSortByEntityAndTotalCountsShownRowsOnly()
    {
        auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Alpha"), EntityKind::personal,
                                                        QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                        QStringLiteral("green"), 0);
        QVERIFY(store().financialEntityStore().create(entity).ok());
        const QUuid loose = m_fixture->addAccount(QStringLiteral("Loose"), 30);
        const QUuid owned = m_fixture->addAccount(QStringLiteral("Owned"), 20, entity->id());
        // Its entity id is a fresh one that no stored entity has.
        const QUuid gone = m_fixture->addAccount(QStringLiteral("Gone"), 10, QUuid::createUuid());
        addTransactions(owned, 2);
        addTransactions(gone, 1);
        // Archived while it still holds a row of -10, so the total shows whether hidden accounts
        // are counted.
        QVERIFY(store().bankAccountStore().archive(*stored(gone)).ok());
        auto section = view();
        QTRY_VERIFY(section->isUpToDate());
        QVERIFY(!section->scopeLabel()->isHidden());
        QVERIFY(!section->archivedToggle()->isHidden());
        QCOMPARE(section->model()->rowCount(), 2);
        // "Alpha" sorts before the unassigned text.
        QCOMPARE(section->model()->listedRows().at(0).account.id(), owned);
        QCOMPARE(section->model()->listedRows().at(1).account.id(), loose);
        QCOMPARE(section->model()->index(1, AccountsTableModel::entityColumn).data().toString(), L10n::entity_unassigned());
        QCOMPARE(section->model()->index(1, AccountsTableModel::entityColumn).data(AccountsTableModel::SymbolRole).toString(),
                 QStringLiteral("tray.full"));
        // -20 from "Owned" and nothing from "Loose"; the -10 of the archived account joins when
        // its row is shown, which makes -30 below.
        QCOMPARE(section->model()->total(), *Decimal::parse(QStringLiteral("-20")));
        section->archivedToggle()->setChecked(true);
        QCOMPARE(section->model()->rowCount(), 3);
        QCOMPARE(section->model()->total(), *Decimal::parse(QStringLiteral("-30")));
    }

    void deleteBecomesArchiveOnlyWithTransactions()
    {
        const QUuid empty = m_fixture->addAccount(QStringLiteral("Empty"), 10);
        const QUuid used = m_fixture->addAccount(QStringLiteral("Used"), 5);
        addTransactions(used, 12);
        auto section = view();
        // This is the step behind the question, called directly so that no box has to be answered.
        // An account with transactions stays in the store, archived, so its rows keep their
        // account.
        section->confirmDelete(*stored(used));
        QVERIFY(stored(used));
        QVERIFY(stored(used)->isArchived());
        // The same call removes an account without transactions for good.
        section->confirmDelete(*stored(empty));
        QVERIFY(!stored(empty));
    }

    void failedDeleteIsShownNotArchived()
    {
        const QUuid empty = m_fixture->addAccount(QStringLiteral("Empty"), 10);
        auto section = view();
        // The account has no transactions, so the delete is attempted and the store rejects it.
        // That failure must not be taken for the case that archives, or the account would vanish
        // from the list without the user learning why.
        QVERIFY(m_fixture->refuse(QStringLiteral("BankAccountEntity"), QStringLiteral("DELETE")));
        section->confirmDelete(*stored(empty));
        QVERIFY(stored(empty));
        QVERIFY(!stored(empty)->isArchived());
        QTRY_VERIFY(section->window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert")));
    }

    void deleteMessageNamesTheTransactions()
    {
        const QUuid used = m_fixture->addAccount(QStringLiteral("Used"), 5);
        addTransactions(used, 12);
        auto section = view();
        section->requestDelete(*stored(used));
        QMessageBox *question = nullptr;
        // The assignment sits inside the polled condition, so the search repeats until the box is
        // there; the inner parentheses mark it as meant.
        QTRY_VERIFY((question = section->window()->findChild<QMessageBox *>(QStringLiteral("accountDeleteConfirmation"))));
        // The sentence with name and count may stand in either text of the box.
        QVERIFY(question->text().contains(L10n::mac_account_delete_archives(QStringLiteral("Used"), 12))
                || question->informativeText().contains(L10n::mac_account_delete_archives(QStringLiteral("Used"), 12)));
        // Saying no has to leave the account as it was, neither deleted nor archived.
        question->reject();
        QVERIFY(stored(used) && !stored(used)->isArchived());
    }

    void correction()
    {
        const QUuid id = m_fixture->addAccount(QStringLiteral("Zicht"), 5);
        addTransactions(id, 2);
        auto section = view();
        // The correction field starts from the computed balance, so that has to be ready first:
        // two rows of -10 give "-20".
        QTRY_VERIFY(section->isUpToDate());
        section->openCorrection(*stored(id));
        QVERIFY(section->correctionPopover());
        QCOMPARE(section->correctionField()->text(), QStringLiteral("-20"));
        // Ends in the letter O, not a zero. Reading the digits before it would store 12, so the
        // whole text is refused and the popover stays open for another try.
        section->correctionField()->setText(QStringLiteral("12O"));
        QVERIFY(!section->applyCorrection());
        QVERIFY(section->correctionPopover() && section->correctionPopover()->isVisible());
        QVERIFY(section->correctionField()->property("invalid").toBool());
        // No date in the store shows that the refused text wrote nothing.
        QVERIFY(!stored(id)->startingBalanceDate());
        section->correctionField()->setText(QStringLiteral("1.234,50"));
        QVERIFY(section->applyCorrection());
        // A correction stores the typed amount as the starting balance and dates it, and adds no
        // transaction.
        QCOMPARE(stored(id)->startingBalance(), *Decimal::parse(QStringLiteral("1234.50")));
        QVERIFY(stored(id)->startingBalanceDate());
        // The two older rows lie before the new anchor and no longer count, so the balance is
        // 1234.50 and not 1214.50.
        QTRY_COMPARE(section->model()->listedRows().at(0).figures.balance, *Decimal::parse(QStringLiteral("1234.50")));
        // With an anchor the balance is exact, so the sign for an approximate one is gone.
        QVERIFY(!section->model()->index(0, AccountsTableModel::balanceColumn).data().toString().startsWith(u'≈'));
    }

    void archivedAccountTakesNoCorrection()
    {
        const QUuid id = m_fixture->addAccount(QStringLiteral("Old"), 5);
        QVERIFY(store().bankAccountStore().archive(*stored(id)).ok());
        auto section = view();
        // The archived row is hidden until this is switched on, and the tooltip check below needs
        // it as row 0.
        section->archivedToggle()->setChecked(true);
        section->openCorrection(*stored(id));
        QVERIFY(!section->correctionPopover());
        QVERIFY(section->model()->index(0, AccountsTableModel::balanceColumn).data(Qt::ToolTipRole).isNull());
    }

    // A new account belongs to the entity the toolbar shows; without one, or with the
    // unassigned choice, it has none; an edited account keeps its own.
    void aNewAccountJoinsTheShownEntity_data()
    {
        QTest::addColumn<QString>("shown");  // "entity", "none", "unassigned", "gone"
        QTest::addColumn<bool>("joins");
        QTest::newRow("an entity selected") << "entity" << true;
        QTest::newRow("none selected") << "none" << false;
        QTest::newRow("the unassigned accounts") << "unassigned" << false;
        QTest::newRow("an entity that is gone") << "gone" << false;
    }
    void aNewAccountJoinsTheShownEntity()
    {
        QFETCH(QString, shown);
        QFETCH(bool, joins);
        auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Studio"), EntityKind::company,
                                                        QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                        QStringLiteral("green"), 0);
        QVERIFY(store().financialEntityStore().create(entity).ok());
        // "none" matches no branch and leaves the scope without an entity. "gone" sets an id that
        // the store does not know, which has to count as no entity rather than be written to the
        // account.
        if (shown == u"entity")
            m_scope->setEntityId(entity->id());
        else if (shown == u"unassigned")
            m_scope->setEntityId(FinancialEntityStore::unassignedID());
        else if (shown == u"gone")
            m_scope->setEntityId(QUuid::createUuid());
        auto section = view();
        // Opens the sheet for a new account through the section, which is what passes on the
        // entity in view, and then saves it under the given name.
        const auto saveNew = [&](const QString &name) {
            section->edit(std::nullopt);
            auto *editor = section->findChild<MacAccountEditor *>();
            QVERIFY(editor);
            editor->nameField()->setText(name);
            QVERIFY(editor->save());
            // The sheet is looked up by type among the section's children. Deleting it at once
            // keeps the lookup for the later edit from finding this one, which would otherwise
            // wait for the event loop to go.
            delete editor;
        };
        saveNew(QStringLiteral("New"));
        std::optional<BankAccount> made;
        // The id is made by the editor and not known here, so the account is found by its name.
        for (const BankAccount &account : store().bankAccountStore().allAccounts())
            if (account.name() == u"New")
                made = account;
        QVERIFY(made);
        QCOMPARE(made->entityId(), joins ? std::optional<QUuid>(entity->id()) : std::nullopt);
        // The account list by entity follows at once.
        QCOMPARE(store().accountIds(entity->id())->contains(made->id()), joins);
        // The unassigned list is the exact opposite: the account is in one of the two and not in
        // both.
        QCOMPARE(store().financialEntityStore().unassignedAccountIds().contains(made->id()), !joins);

        // Edited under another scope, it keeps the entity it has.
        m_scope->setEntityId(std::nullopt);
        // The scope now names no entity. If editing took the entity from the scope as creating
        // does, the account would lose its own.
        section->edit(made);
        auto *editor = section->findChild<MacAccountEditor *>();
        QVERIFY(editor);
        editor->nameField()->setText(QStringLiteral("Renamed"));
        QVERIFY(editor->save());
        QCOMPARE(stored(made->id())->entityId(), made->entityId());
    }

    // The entity column shows the unassigned label whole at its own width, in every language.
    void theUnassignedCellShowsWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en_GB";
        QTest::newRow("nl") << "nl_BE";
        QTest::newRow("fr") << "fr_BE";
        QTest::newRow("de") << "de_BE";
    }
    void theUnassignedCellShowsWhole()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        // With an entity in the store, the account without one shows the unassigned text and not a
        // dash, and that text is what has to fit.
        auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Gezin"), EntityKind::household,
                                                        QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                        QStringLiteral("green"), 0);
        QVERIFY(store().financialEntityStore().create(entity).ok());
        m_fixture->addAccount(QStringLiteral("Loose"), 10);
        m_fixture->addAccount(QStringLiteral("Owned"), 5, entity->id());
        auto section = view();
        QTRY_VERIFY(section->isUpToDate());
        QTableView *table = section->table();
        // Found by the kind of cell and not by its text or position, as sorting by entity name may
        // place the row differently in each language.
        int unassignedRow = -1;
        for (int row = 0; row < section->model()->rowCount(); ++row)
            if (section->model()->listedRows().at(row).entity.kind == AccountsTableModel::EntityCell::Kind::unassigned)
                unassignedRow = row;
        QVERIFY(unassignedRow >= 0);
        const QModelIndex cell = section->model()->index(unassignedRow, AccountsTableModel::entityColumn);
        QCOMPARE(cell.data().toString(), L10n::entity_unassigned());
        // What the cells of the column ask for, as the view itself lays them out.
        const int needed = static_cast<QAbstractItemView *>(table)->sizeHintForColumn(AccountsTableModel::entityColumn);
        QVERIFY2(table->columnWidth(AccountsTableModel::entityColumn) >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(table->columnWidth(AccountsTableModel::entityColumn)).arg(needed)));
        // A floor of 150 pixels holds even where the text would fit in less.
        QVERIFY(table->columnWidth(AccountsTableModel::entityColumn) >= 150);
    }

    void scopeChangesLeaveTheListAlone()
    {
        m_fixture->addAccount(QStringLiteral("A"), 10);
        m_fixture->addAccount(QStringLiteral("B"), 5);
        auto section = view();
        // Month and search text narrow down transactions elsewhere; here neither may drop an
        // account, even though "zzz" matches none of the names.
        m_scope->stepMonth(-3);
        m_scope->setSearchText(QStringLiteral("zzz"));
        // Lets a refresh set off by the scope happen before the rows are counted.
        QCoreApplication::processEvents();
        QCOMPARE(section->model()->rowCount(), 2);
    }
};

QTEST_MAIN(TestMacAccountsView)
#include "tst_MacAccountsView.moc"
