/*
 * Checks the figures, titles, filters and notes of a journal view against a small ledger whose
 * sums are known beforehand. Each case builds a Journal, which owns the ledger fixture and the
 * view over it, changes the scope or the store, calls settle() and then reads the widgets. The
 * view recomputes out of step with the caller, so a figure read before settle() may still be the
 * previous one. Where titles depend on what month it is now, the case fixes the clock before it
 * builds the view.
 */
#include "LedgerViewTesting.h"

#include "core/Clock.h"

#include "ledger/MacTransactionTable.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "localization/MoneyText.h"
#include "model/FinancialEntity.h"
#include "sections/journal/MacFilteredSelectionCard.h"
#include "sections/journal/MacJournalView.h"
#include "sections/journal/MacNotableChangesCard.h"
#include "widgets/MacFilterBar.h"
#include "widgets/MacStatCard.h"
#include "widgets/OtherCurrencyNote.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QDateEdit>
#include <QTest>

namespace {

// Puts the three tiles into one comparable list as title=value, so that a single comparison
// notices a changed name as well as a changed amount. Deltas and comparison texts are not part of
// it.
QStringList tileValues(const MacJournalView &view)
{
    QStringList values;
    for (int i = 0; i < 3; ++i)
        values << view.tile(i)->content().title + u'=' + view.tile(i)->content().value;
    return values;
}

// The ledger and the view over it. The view is built from references into the fixture, so the
// fixture is declared first: members are destroyed in reverse order, and the view must go before
// the store it reads.
struct Journal
{
    LedgerViewFixture fixture;
    std::unique_ptr<MacJournalView> view;

    // With seeded false the ledger starts without the sample rows, for cases that bring their own
    // entity, accounts or transactions.
    explicit Journal(bool seeded = true)
    {
        if (seeded)
            fixture.seed();
        view = std::make_unique<MacJournalView>(*fixture.store, fixture.scope, fixture.selection, nullptr);
    }
    // The queued scope change handled and every computation delivered.
    bool settle()
    {
        // A scope change is handled from the event queue. Without this first pass isComputing()
        // could still be false from before the change, and the loop below would end at once on the
        // old figures.
        QCoreApplication::processEvents();
        QElapsedTimer waited;
        waited.start();
        // Waits at most ten seconds, in steps of 5 ms that keep the event loop running. On a
        // timeout the method returns false, so the caller's QVERIFY fails rather than the run
        // hanging.
        while (view->isComputing() && waited.elapsed() < 10000)
            QTest::qWait(5);
        QCoreApplication::processEvents();
        return !view->isComputing();
    }
    int tableRows() const { return view->table()->model()->rowCount(); }
};

} // namespace

// No ledger passes from one case to the next, since each builds its own Journal. The default
// locale is process-wide, so the case that changes it sets it back to en_GB.
class TestMacJournalView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The selection card wraps onto a row of its own beside a narrow window's filters;
    // the bar grows by that row instead of cutting it off.
    void filterBarMakesRoomForTheCard()
    {
        Journal journal;
        // The card has to wrap at this width for the case to mean anything, and the window must
        // really be exposed, because the layout gives out its final sizes only then.
        journal.view->resize(1000, 900);
        journal.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(journal.view.get()));
        QVERIFY(journal.settle());
        MacFilterBar *bar = journal.view->filterBar();
        QCOMPARE(bar->height(), bar->heightForWidth(bar->width()));
        MacFilteredSelectionCard *card = journal.view->selectionCard();
        // Maps the card's bottom edge into the bar's coordinates: an edge below the bar's height
        // would mean that the card is cut off.
        QVERIFY(card->mapTo(bar, QPoint(0, card->height())).y() <= bar->height());
    }

    // The date filter writes a day as the editors do, with the year in four digits.
    void theDateFilterWritesTheWholeYear_data()
    {
        QTest::addColumn<QString>("language");
        // Locales whose short dates differ in order and separators, and may differ in the number
        // of year digits.
        for (const char *language : {"en_US", "en_GB", "nl_BE", "fr_BE", "de_BE"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    void theDateFilterWritesTheWholeYear()
    {
        QFETCH(QString, language);
        // The view is built under the tested locale, then the default goes back to en_GB. The
        // picker must keep the format it took when it was made.
        QLocale::setDefault(QLocale(language));
        Journal journal;
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        journal.fixture.scope.setStartDate(QDateTime(QDate(2026, 12, 17), QTime(0, 0)));
        QVERIFY(journal.settle());
        auto *picker = journal.view->filterBar()->findChild<QDateEdit *>(QStringLiteral("startDate"));
        QVERIFY(picker);
        QVERIFY2(picker->text().contains(QStringLiteral("2026")), qPrintable(picker->text()));
        // The expected format is worked out under the locale the view was built with, otherwise it
        // would be the en_GB one.
        QLocale::setDefault(QLocale(language));
        QCOMPARE(picker->displayFormat(), LocaleText::mediumDateEditFormat());
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    }

    void monthOverview()
    {
        // With today inside March, the month on show is also the current month, which gives the
        // heading and the tiles their "this month" wording.
        const ScopedFixedClock clock(LedgerViewFixture::day(3, 21));
        Journal journal;
        QVERIFY(journal.settle());
        MacJournalView &view = *journal.view;
        QCOMPARE(view.heading()->text(),
                 L10n::mac_month_overview() + QStringLiteral(" \u00B7 ") + journal.fixture.scope.monthLabel());
        // March: 1500 in; 50 + 5 + 12.50 + 50 (uncategorised counts) out. February: 80 out.
        QCOMPARE(view.tile(0)->content().value, MoneyText::euroFormatted(Decimal(1500)));
        // February has no income, so there is nothing to divide by and the delta is absent, not
        // zero or infinite.
        QCOMPARE(view.tile(0)->content().delta, std::optional<double>());
        QCOMPARE(view.tile(1)->content().value, MoneyText::euroFormatted(*Decimal::parse(u"117.5")));
        // The delta is a fraction, not a percentage: (117.5 - 80) / 80 = 0.46875. It is a double,
        // hence the tolerance.
        QVERIFY(qAbs(*view.tile(1)->content().delta - (117.5 - 80) / 80) < 1e-9);
        QCOMPARE(view.tile(2)->content().title, L10n::mac_this_month(L10n::mac_safe_to_spend()));
        // The third tile is the first less the second: 1500 - 117.50 = 1382.50.
        QCOMPARE(view.tile(2)->content().value, MoneyText::euroFormatted(*Decimal::parse(u"1382.5")));
        // Groceries 55 against 30, restaurants 12.50 against nothing; the custom and
        // uncategorised lines have no row.
        MacNotableChangesCard *notable = view.notableChanges();
        QCOMPARE(notable->changes().size(), 2);
        QCOMPARE(notable->rowTexts(0), (QStringList{L10n::categoryName(u"groceries"), L10n::mac_more_spent(),
                                                    MoneyText::euroFormatted(Decimal(25))}));
        QCOMPARE(notable->rowTexts(1).at(0), L10n::categoryName(u"restaurants"));
        QCOMPARE(journal.tableRows(), 6);
    }

    // Only the current month is "this month": a past one goes by its name.
    void aPastMonthIsNotThisMonth()
    {
        // Today is in April while the scope stands on March, so the same figures must now appear
        // without the "this month" wording.
        const ScopedFixedClock clock(LedgerViewFixture::day(4, 2));
        Journal journal;
        QVERIFY(journal.settle());
        MacJournalView &view = *journal.view;
        QCOMPARE(view.heading()->text(),
                 L10n::mac_month_overview_past() + QStringLiteral(" \u00B7 ") + journal.fixture.scope.monthLabel());
        QVERIFY(!view.heading()->text().contains(L10n::mac_month_overview()));
        QCOMPARE(view.tile(0)->content().title, L10n::income());
        QCOMPARE(view.tile(1)->content().title, L10n::mac_spent());
        QCOMPARE(view.tile(2)->content().title, L10n::mac_safe_to_spend());
        QCOMPARE(view.tile(0)->content().value, MoneyText::euroFormatted(Decimal(1500)));
        // Moving the scope to the clock's own month brings the wording back in the same view, so
        // the titles follow the scope and are not settled once at construction.
        journal.fixture.scope.setMonth(LedgerViewFixture::day(4, 1));
        QVERIFY(journal.settle());
        QCOMPARE(view.tile(0)->content().title, L10n::mac_this_month(L10n::income()));
        QVERIFY(view.heading()->text().startsWith(L10n::mac_month_overview() + QStringLiteral(" \u00B7 ")));
    }

    // The card adds up every line shown, transfers too, where the month's income leaves
    // them out: its figures say so.
    void theSelectionsFiguresSayTheyHoldTransfers()
    {
        Journal journal;
        // An incoming transfer of 300 in the month on show. The income tile stays at 1500, while
        // the card's first amount becomes 1500 + 300 = 1800.
        journal.fixture.add({LedgerViewFixture::day(3, 22), "300", "Savings", "FROM SAVINGS", QStringLiteral("transfers")});
        QVERIFY(journal.settle());
        MacJournalView &view = *journal.view;
        QCOMPARE(view.tile(0)->content().value, MoneyText::euroFormatted(Decimal(1500)));
        QCOMPARE(view.selectionCard()->amounts().at(0), MoneyText::euroFormatted(Decimal(1800)));
        const QString transfers = L10n::categoryName(u"transfers");
        QStringList titles;
        for (QLabel *label : view.selectionCard()->findChildren<QLabel *>())
            titles.append(label->text());
        QVERIFY(titles.contains(L10n::mac_filtered_incoming()));
        QVERIFY(titles.contains(L10n::mac_filtered_outgoing()));
        // The category's own name must occur inside the title in the active language. Case is
        // ignored because the name may stand in the middle of the phrase.
        QVERIFY2(L10n::mac_filtered_incoming().contains(transfers, Qt::CaseInsensitive), qPrintable(L10n::mac_filtered_incoming()));
        QVERIFY2(L10n::mac_filtered_outgoing().contains(transfers, Qt::CaseInsensitive), qPrintable(L10n::mac_filtered_outgoing()));
    }

    void filtersChangeOnlyTheSelectionAndTheTable()
    {
        Journal journal;
        QVERIFY(journal.settle());
        MacJournalView &view = *journal.view;
        // Taken before any filter is set and compared at the end with the filters still on, so a
        // filter that leaks into the month's figures shows up as a difference.
        const QStringList tiles = tileValues(view);
        const auto changes = view.notableChanges()->changes();
        const QString heading = view.heading()->text();
        const QString before = view.selectionCard()->header();
        MacScope &scope = journal.fixture.scope;

        scope.setSearchText(QStringLiteral("colruyt"));
        QVERIFY(journal.settle());
        // The search finds the two grocery lines of 50 and 5, so the card counts 2 and its second
        // amount, the outgoing one, is 55.
        QCOMPARE(journal.tableRows(), 2);
        QVERIFY(view.selectionCard()->header().endsWith(L10n::mac_filtered_count(2)));
        QCOMPARE(view.selectionCard()->amounts().at(1), MoneyText::euroFormatted(Decimal(55)));
        // The search is cleared so that the next filters are judged by themselves. The setters run
        // in one go before a single settle(), so the view also has to cope with several queued
        // changes.
        scope.setSearchText(QString());
        scope.setDirection(TransactionScope::Direction::incoming);
        scope.setMinAmount(Decimal(1));
        scope.setUncategorizedOnly(false);
        scope.setStartDate(LedgerViewFixture::day(3, 1, 0));
        scope.setEndDate(LedgerViewFixture::day(3, 15, 0));
        QVERIFY(journal.settle());
        QCOMPARE(journal.tableRows(), 1);
        // The badge needs the range set above. The header must differ from the unfiltered one,
        // while the comparisons below must find no difference.
        QVERIFY(view.selectionCard()->showsCustomRangeBadge());
        QVERIFY(view.selectionCard()->header() != before);

        QCOMPARE(tileValues(view), tiles);
        QCOMPARE(view.notableChanges()->changes(), changes);
        QCOMPARE(view.heading()->text(), heading);
    }

    void januaryComparesWithDecember()
    {
        Journal journal;
        // January is the month where the previous one lies in another year: 2025 less one month
        // has to name December 2024, not December 2025.
        const QDateTime january(QDate(2025, 1, 1), QTime(0, 0));
        const QString december = IcuFormat::date(QDateTime(QDate(2024, 12, 1), QTime(0, 0)), u"MMMy", L10n::activeLocale());
        // The static text is checked first by itself, then on all three tiles, so a failure tells
        // whether the wording or its use is at fault.
        QCOMPARE(MacJournalView::comparisonText(january), L10n::mac_versus_month(december));
        journal.fixture.scope.setMonth(january);
        QVERIFY(journal.settle());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(journal.view->tile(i)->content().comparison, L10n::mac_versus_month(december));
    }

    void netTileNamedByTheEntityKind_data()
    {
        // The kind travels as an int because -1 has to stand for "no entity", a value EntityKind
        // does not offer. The case casts it back only when it is zero or more.
        QTest::addColumn<int>("kind");  // -1: no entity
        QTest::addColumn<bool>("netCashflow");
        QTest::newRow("no entity") << -1 << false;
        QTest::newRow("personal") << int(EntityKind::personal) << false;
        QTest::newRow("household") << int(EntityKind::household) << false;
        QTest::newRow("company") << int(EntityKind::company) << true;
        QTest::newRow("sole proprietorship") << int(EntityKind::soleProprietorship) << true;
        QTest::newRow("club") << int(EntityKind::clubOrAssociation) << true;
        QTest::newRow("other") << int(EntityKind::other) << true;
    }
    void netTileNamedByTheEntityKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, netCashflow);
        const ScopedFixedClock clock(LedgerViewFixture::day(3, 21));
        Journal journal(false);
        if (kind >= 0) {
            auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Zaak"), EntityKind(kind),
                                                            QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                            QStringLiteral("blue"), 0);
            // The entity has to be in the store before the scope names it, since the view looks up
            // the kind by that id.
            QVERIFY(journal.fixture.store->financialEntityStore().create(entity).ok());
            journal.fixture.scope.setEntityId(entity->id());
        }
        QVERIFY(journal.settle());
        const QString name = netCashflow ? L10n::mac_net_cashflow() : L10n::mac_safe_to_spend();
        QCOMPARE(journal.view->netTitle(), name);
        // The fixed clock falls in the month on show, so the tile carries the name in its "this
        // month" form while netTitle() gives the bare name.
        QCOMPARE(journal.view->tile(2)->content().title, L10n::mac_this_month(name));
    }

    void followsTheStore()
    {
        Journal journal;
        QVERIFY(journal.settle());
        // Only the store is touched, with no call on the view: income goes from 1500 to 1700 and
        // the table from 6 rows to 7.
        journal.fixture.add({LedgerViewFixture::day(3, 25), "200", "Client", "INVOICE 7", QStringLiteral("revenue")});
        QVERIFY(journal.settle());
        QCOMPARE(journal.view->tile(0)->content().value, MoneyText::euroFormatted(Decimal(1700)));
        QCOMPARE(journal.tableRows(), 7);
    }

    // A dollar row is listed, never added to the euro figures as as many euros; the
    // section says so once.
    void aRowInAnotherCurrencyIsLeftOutOfTheFigures()
    {
        Journal journal;
        QVERIFY(journal.settle());
        // isHidden() is asked because this window is never shown: isVisible() would be false
        // whether or not the note is wanted.
        QVERIFY(journal.view->currencyNote()->isHidden());
        journal.fixture.add({LedgerViewFixture::day(3, 25), "900", "US Client", "INVOICE 8", QStringLiteral("revenue"),
                             "USD"});
        // The lower-case code must count as another currency too. Added in by mistake, the two
        // rows would give 1500 + 900 = 2400 in and 117.50 + 40 = 157.50 out.
        journal.fixture.add({LedgerViewFixture::day(3, 26), "-40", "US Shop", "SHOP", QStringLiteral("shopping"), "usd"});
        QVERIFY(journal.settle());
        QCOMPARE(journal.view->tile(0)->content().value, MoneyText::euroFormatted(Decimal(1500)));
        QCOMPARE(journal.view->tile(1)->content().value, MoneyText::euroFormatted(*Decimal::parse(u"117.5")));
        QCOMPARE(journal.view->tile(2)->content().value, MoneyText::euroFormatted(*Decimal::parse(u"1382.5")));
        QCOMPARE(journal.tableRows(), 8);
        QVERIFY(!journal.view->currencyNote()->isHidden());
        QCOMPARE(journal.view->currencyNote()->text(), L10n::amounts_other_currency_not_counted(u"EUR"_qs));
        // The selection card adds up what the figures add up.
        QCOMPARE(journal.view->selectionCard()->amounts().at(0), MoneyText::euroFormatted(Decimal(1500)));
    }

    // The note stands only where a figure shown leaves a row out: not in a month whose
    // rows are all in euros while another month holds a dollar row.
    void theCurrencyNoteStandsOnlyWhereARowIsLeftOut()
    {
        Journal journal;
        journal.fixture.add({LedgerViewFixture::day(2, 20), "-40", "US Shop", "SHOP", QStringLiteral("shopping"), "USD"});
        QVERIFY(journal.settle());
        // The case rests on the fixture opening in March, so that is checked before the absence of
        // the note is given any meaning.
        QCOMPARE(journal.fixture.scope.month(), MacScope::startOfMonth(LedgerViewFixture::day(3, 1)));
        QVERIFY(journal.view->currencyNote()->isHidden());
        journal.fixture.scope.setMonth(LedgerViewFixture::day(2, 1));
        QVERIFY(journal.settle());
        QVERIFY(!journal.view->currencyNote()->isHidden());
        QCOMPARE(journal.view->currencyNote()->text(), L10n::amounts_other_currency_not_counted(u"EUR"_qs));
        // January holds no dollar row, so the note has to go away again after having been shown
        // for February.
        journal.fixture.scope.setMonth(LedgerViewFixture::day(1, 1));
        QVERIFY(journal.settle());
        QVERIFY(journal.view->currencyNote()->isHidden());
    }

    // An account picked in the toolbar whose rows are all in February: March says that
    // this month has none, not that the ledger is empty; an account of no rows does.
    void anAccountWithRowsElsewhereSaysThisMonthHasNone()
    {
        // No sample rows here: with them, the account filter would not be the only reason for an
        // empty table.
        Journal journal(false);
        const QUuid spaar = journal.fixture.addAccount(QStringLiteral("Spaar"), std::nullopt);
        const QUuid zicht = journal.fixture.addAccount(QStringLiteral("Zicht"), std::nullopt);
        journal.fixture.add({LedgerViewFixture::day(2, 14), "-30.00", "Cafe", "CAFE", QStringLiteral("restaurants"),
                             "EUR", spaar});
        journal.fixture.add({LedgerViewFixture::day(3, 2), "-50.00", "Colruyt", "COLRUYT", QStringLiteral("groceries"),
                             "EUR", zicht});
        journal.fixture.scope.setAccountId(spaar);
        QVERIFY(journal.settle());
        QCOMPARE(journal.tableRows(), 0);
        QWidget *empty = journal.view->table()->emptyState();
        QCOMPARE(empty->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(),
                 L10n::mac_no_transactions_in_period(journal.fixture.scope.periodLabel()));
        // A month without rows shows the title alone. The hint label must be absent altogether,
        // not just hidden, as findChild() finds hidden children too.
        QVERIFY(!empty->findChild<QLabel *>(QStringLiteral("emptyHint")));
        journal.fixture.scope.setAccountId(journal.fixture.addAccount(QStringLiteral("Nieuw"), std::nullopt));
        QVERIFY(journal.settle());
        QCOMPARE(journal.view->table()->emptyState()->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(),
                 L10n::mac_no_transactions());
    }

    // What the search works from belongs to one ledger: a keystroke after a change of the
    // store lists the new rows and adds up their money, a row in another currency among
    // the lines only.
    void aKeystrokeAfterAStoreChangeAddsUpTheNewRows()
    {
        Journal journal;
        QVERIFY(journal.settle());
        // The focus event is sent by hand, because a widget in a window that was never activated
        // gets none from setFocus().
        QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(journal.view->searchField(), &focus);
        MacScope &scope = journal.fixture.scope;
        MacFilteredSelectionCard *card = journal.view->selectionCard();
        // One letter first, then the whole word, so the second search narrows an earlier one
        // within the same ledger, as typing does.
        scope.setSearchText(QStringLiteral("c"));
        QVERIFY(journal.settle());
        scope.setSearchText(QStringLiteral("colruyt"));
        QVERIFY(journal.settle());
        QCOMPARE(journal.tableRows(), 2);
        QCOMPARE(card->amounts().at(1), MoneyText::euroFormatted(Decimal(55)));

        // Two more matches for the search: 55 + 20 = 75 euros, while the 7 dollars add a line but
        // no money. That makes 4 rows and still 75.
        journal.fixture.add({LedgerViewFixture::day(3, 22), "-20.00", "Colruyt", "COLRUYT 456", QStringLiteral("groceries")});
        journal.fixture.add({LedgerViewFixture::day(3, 23), "-7.00", "Colruyt", "COLRUYT NY", QStringLiteral("groceries"),
                             "USD"});
        QVERIFY(journal.settle());
        // The word is already in the field when the store changes, so the text goes one letter
        // back and forth again to make each step a real change.
        scope.setSearchText(QStringLiteral("colruy"));
        QVERIFY(journal.settle());
        scope.setSearchText(QStringLiteral("colruyt"));
        QVERIFY(journal.settle());
        QCOMPARE(journal.tableRows(), 4);
        QVERIFY(card->header().endsWith(L10n::mac_filtered_count(4)));
        QCOMPARE(card->amounts().at(1), MoneyText::euroFormatted(Decimal(75)));
    }

    void chartFollowsTheRangeNotTheSearch()
    {
        Journal journal;
        QVERIFY(journal.settle());
        MacIncomeSpendingChart *chart = journal.view->chart();
        QVERIFY(!chart->shownPlot().custom);
        // The plot of the default range, kept whole so that the later comparison covers its
        // buckets and amounts as well as its kind.
        const auto sixMonths = chart->shownPlot();
        journal.fixture.scope.setSearchText(QStringLiteral("zeta"));
        journal.fixture.scope.setDirection(TransactionScope::Direction::outgoing);
        QVERIFY(journal.settle());
        QCOMPARE(chart->shownPlot(), sixMonths);
        journal.fixture.scope.setStartDate(LedgerViewFixture::day(3, 3, 0));
        QVERIFY(journal.settle());
        QVERIFY(!chart->shownPlot().custom);  // one bound only
        journal.fixture.scope.setEndDate(LedgerViewFixture::day(3, 17, 0));
        QVERIFY(journal.settle());
        QVERIFY(chart->shownPlot().custom);
        // Both ends count: 3 to 17 March is 17 - 3 + 1 = 15 days, with one bucket a day.
        QCOMPARE(chart->shownPlot().buckets.size(), 15);
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and has no header of its own.
QTEST_MAIN(TestMacJournalView)
#include "tst_MacJournalView.moc"
