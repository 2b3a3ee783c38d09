#include "LedgerViewTesting.h"

#include "localization/L10n.h"
#include "model/AccountType.h"
#include "sections/accounts/AccountsTableModel.h"
#include "sections/accounts/MacAccountsView.h"
#include "sections/journal/MacJournalView.h"
#include "sections/portfolio/MacPortfolioView.h"
#include "core/Clock.h"
#include "shell/MacSection.h"
#include "shell/WindowParts.h"
#include "system/GetBalanceIntent.h"
#include "system/WidgetDataProvider.h"
#include "widgets/MacStatCard.h"
#include "widgets/OtherCurrencyNote.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QThreadPool>

namespace {

// A small ledger of one entity in euros, one current account and three rows of March
// 2025, to which one row in dollars is added.
struct Ledger : LedgerViewFixture
{
    QUuid home;
    QUuid account;

    Ledger()
    {
        home = addEntity(QStringLiteral("Home"), true);
        account = addAccount(QStringLiteral("Current"), home, AccountType::current);
        store->refreshAfterEntityChange();
        add({day(3, 2), "-50.00", "Colruyt", "COLRUYT 123", QStringLiteral("groceries"), "EUR", account});
        add({day(3, 12), "1500", "Employer", "SALARY MARCH", QStringLiteral("salary"), "EUR", account});
        add({day(3, 20), "-12.50", "Café Central", "Coffee", QStringLiteral("restaurants"), "EUR", account});
    }
    void addDollars() { add({day(3, 10), "-1000.00", "US Shop", "SHOP NYC", QStringLiteral("shopping"), "USD", account}); }
};

bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10000)
        QTest::qWait(5);
    return done();
}

// One figure as the program shows it, and the other-currency note beside it ("" while
// hidden).
struct Shown
{
    QString figure;
    QString note;
};

Shown accountsSection(Ledger &ledger)
{
    MacAccountsView view(*ledger.store, ledger.scope);
    if (!waitFor([&] { return view.isUpToDate(); }))
        return {QStringLiteral("not computed"), {}};
    const QModelIndex balance = view.model()->index(0, AccountsTableModel::balanceColumn);
    return {view.model()->data(balance).toString() + QStringLiteral(" / ") + view.totalLabel()->text(),
            view.currencyNote()->text()};
}

Shown portfolio(Ledger &ledger)
{
    MacPortfolioView view(*ledger.store);
    if (!waitFor([&] { return view.isUpToDate(); }))
        return {QStringLiteral("not computed"), {}};
    QStringList shown;
    for (QWidget *card : view.cards())
        shown << card->findChild<QLabel *>(QStringLiteral("portfolioBalance"))->text();
    return {shown.join(u" / "), view.currencyNote() ? view.currencyNote()->text() : QString()};
}

Shown accountBalance(Ledger &ledger)
{
    const BankAccount account = ledger.store->bankAccountStore().account(ledger.account);
    const QString currency = ledger.store->currencyCode(ledger.store->entityId(ledger.account));
    return {BankAccountStore::currentBalance(account, ledger.store->allTransactions(), currency).toString(), {}};
}

Shown journal(Ledger &ledger)
{
    MacJournalView view(*ledger.store, ledger.scope, ledger.selection, nullptr);
    QCoreApplication::processEvents();
    if (!waitFor([&] { return !view.isComputing(); }))
        return {QStringLiteral("not computed"), {}};
    QStringList tiles;
    for (int i = 0; i < 3; ++i)
        tiles << view.tile(i)->content().value;
    return {tiles.join(u" / "), view.currencyNote()->text()};
}

Shown widgetFeed(Ledger &ledger)
{
    ledger.feed->updates.clear();
    ledger.store->invalidateCaches();
    if (!waitFor([&] { return !ledger.feed->updates.isEmpty(); }))
        return {QStringLiteral("not fed"), {}};
    const WidgetData data =
        WidgetDataProvider::build(ledger.feed->updates.last(), LedgerViewFixture::day(3, 25), QTimeZone::systemTimeZone());
    return {data.currentMonthIncome.toString() + QStringLiteral(" / ") + data.currentMonthExpenses.toString(), {}};
}

Shown commandLineBalance(Ledger &ledger)
{
    const GetBalanceIntent::Figures figures = GetBalanceIntent::figures(ledger.store->allTransactions());
    return {GetBalanceIntent::dialog(figures),
            figures.otherCurrency > 0 ? L10n::amounts_other_currency_not_counted(u"EUR"_qs) : QString()};
}

// The figure of the table's row, by its name.
Shown measure(const QString &figure, Ledger &ledger)
{
    static const QHash<QString, Shown (*)(Ledger &)> measures{
        {QStringLiteral("accounts section"), accountsSection},
        {QStringLiteral("portfolio"), portfolio},
        {QStringLiteral("account balance"), accountBalance},
        {QStringLiteral("journal"), journal},
        {QStringLiteral("widget feed"), widgetFeed},
        {QStringLiteral("command line balance"), commandLineBalance},
    };
    return measures.value(figure)(ledger);
}

// A household with rows in euros every month from August 2025 to December 2026 (now is
// 15 December 2026) and one row in dollars on 12 August 2025.
struct MonthsLedger : LedgerViewFixture
{
    QUuid home;
    QUuid account;

    MonthsLedger()
    {
        home = addEntity(QStringLiteral("Home"), true);
        account = addAccount(QStringLiteral("Current"), home, AccountType::current);
        store->refreshAfterEntityChange();
        for (QDate month(2025, 8, 1); month <= QDate(2026, 12, 1); month = month.addMonths(1)) {
            add({QDateTime(month.addDays(1), QTime(9, 0)), "2000", "Employer", "SALARY",
                 QStringLiteral("salary"), "EUR", account});
            add({QDateTime(month.addDays(9), QTime(12, 0)), "-300.00", "Colruyt", "COLRUYT",
                 QStringLiteral("groceries"), "EUR", account});
            add({QDateTime(month.addDays(4), QTime(12, 0)), "-12.99", "Netflix", "NETFLIX",
                 QStringLiteral("subscriptions"), "EUR", account});
        }
        add({QDateTime(QDate(2025, 8, 12), QTime(12, 0)), "-80.00", "US Shop", "SHOP NYC",
             QStringLiteral("shopping"), "USD", account});
        scope.setEntityId(home);
    }
};

// Whether the section's other-currency note stands (any of them, for a section with
// several), once what it works out away from the window has landed.
bool sectionNotes(MonthsLedger &ledger, MacSection section)
{
    SectionContext context{*ledger.store, ledger.scope, &ledger.selection, [](QWidget *) {}, nullptr};
    QWidget host;
    host.resize(1100, 700);
    QWidget *view = WindowParts::buildSection(section, rawValue(section), context, &host);
    int idle = 0;
    QElapsedTimer waited;
    waited.start();
    while (idle < 5 && waited.elapsed() < 10000) {
        QTest::qWait(10);
        idle = QThreadPool::globalInstance()->activeThreadCount() == 0 ? idle + 1 : 0;
    }
    bool shown = false;
    for (const OtherCurrencyNote *note : view->findChildren<OtherCurrencyNote *>())
        shown = shown || !note->text().isEmpty();
    delete view;
    return shown;
}

} // namespace

// Every figure that adds amounts leaves a row in another currency out, as if it were not
// there, and says so where it shows a note.
class TestCountedFigures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_GB"))); }

    void aRowInAnotherCurrencyIsLeftOut_data()
    {
        QTest::addColumn<QString>("figure");
        QTest::addColumn<bool>("notes");  // the figure shows the note beside it
        for (const char *figure : {"accounts section", "portfolio", "journal", "command line balance"})
            QTest::newRow(figure) << QString::fromLatin1(figure) << true;
        // Shown through the Accounts section and the widget, which has no room for a note.
        for (const char *figure : {"account balance", "widget feed"})
            QTest::newRow(figure) << QString::fromLatin1(figure) << false;
    }
    void aRowInAnotherCurrencyIsLeftOut()
    {
        QFETCH(QString, figure);
        QFETCH(bool, notes);
        Ledger ledger;
        QVERIFY(ledger.isValid());
        const Shown euros = measure(figure, ledger);
        QVERIFY(euros.note.isEmpty());
        ledger.addDollars();
        const Shown mixed = measure(figure, ledger);
        QCOMPARE(mixed.figure, euros.figure);
        QCOMPARE(mixed.note, notes ? L10n::amounts_other_currency_not_counted(u"EUR"_qs) : QString());
    }

    // The note stands where a figure shown was made of the rows of August 2025, which hold
    // the dollar row, in every section: in August's view and, for the figures of every
    // earlier row, in December 2026's.
    void theNoteStandsWhereAFigureLeftTheRowOut_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("august");
        QTest::addColumn<bool>("december");
        const auto row = [](MacSection section, bool august, bool december) {
            QTest::newRow(qPrintable(rawValue(section))) << int(section) << august << december;
        };
        // The month's rows.
        row(MacSection::journal, true, false);
        row(MacSection::budgets, true, false);
        row(MacSection::insights, true, false);
        // The month and the months before it that the figures weigh.
        row(MacSection::financialHealth, true, false);
        row(MacSection::forecast, true, false);
        // Three months before the month shown: May to July, September to November.
        row(MacSection::fire, false, false);
        // The journal's entries are of the months before the one shown.
        row(MacSection::progressJournal, false, false);
        // Of the months before now, whatever the month shown.
        row(MacSection::whatIf, false, false);
        row(MacSection::emergencyFund, false, false);
        // Series are found among every row up to the month shown; balances are of every row.
        row(MacSection::subscriptions, true, true);
        row(MacSection::accounts, true, true);
        row(MacSection::portfolio, true, true);
        // No figure added up from rows.
        for (MacSection section : {MacSection::goals, MacSection::askAI, MacSection::netWorth,
                                   MacSection::transactions, MacSection::entities, MacSection::rules, MacSection::data})
            row(section, false, false);
    }
    void theNoteStandsWhereAFigureLeftTheRowOut()
    {
        QFETCH(int, section);
        QFETCH(bool, august);
        QFETCH(bool, december);
        const ScopedFixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(12, 0)));
        MonthsLedger ledger;
        QVERIFY(ledger.isValid());
        ledger.scope.setMonth(QDateTime(QDate(2025, 8, 1), QTime(0, 0)));
        QCOMPARE(sectionNotes(ledger, MacSection(section)), august);
        ledger.scope.setMonth(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        QCOMPARE(sectionNotes(ledger, MacSection(section)), december);
    }
};

QTEST_MAIN(TestCountedFigures)
#include "tst_CountedFigures.moc"
