/*
 * Exercises the transactions section as a user would: it builds a real view over a store, scope
 * and selection, changes one of them or sends clicks and keys, then reads back rows, labels, menus
 * and message boxes. Most tests go through the Section harness, while a few build a bare filter
 * bar on a fixture to check its labels, fields and row arithmetic. Control runs both ways, from
 * scope and selection into the widgets and from the widgets back. Scope changes are generally
 * followed by a pass of the event loop before the table is read. Data-driven tests carry the scope
 * change itself as a column, so one test body serves many filters.
 */
#include "ledger/MacTransactionTable.h"
#include "ledger/SortArrowHeader.h"
#include "ledger/TransactionTableModel.h"
#include "localization/L10n.h"
#include "model/TransactionCategory.h"
#include "sections/transactions/MacTransactionsView.h"
#include "stores/CustomCategoryStore.h"
#include "widgets/AppTheme.h"
#include "widgets/MacFilterBar.h"
#include "widgets/MacFilterBarLayout.h"

#include "LedgerViewTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

using ScopeChange = std::function<void(MacScope &)>;

// The section over a seeded ledger, with the toolbar's search field kept.
struct Section
{
    // Must stay declared ahead of the view: members are destroyed in reverse order, so the view
    // goes first while the store, scope and selection it was built with still exist.
    LedgerViewFixture fixture;
    // Filled by the callback during the view's construction, so it too has to be declared, and
    // thus constructed, before the view. The QPointer turns null if the widget is deleted and does
    // not own it.
    QPointer<QWidget> toolbarWidget;
    std::unique_ptr<MacTransactionsView> view;

    // Passing false skips the seeding, which is how emptyStates gets a ledger with no transactions
    // at all.
    explicit Section(bool seeded = true)
    {
        if (seeded)
            fixture.seed();
        // The callback captures this, so a Section has to stay where it was constructed and must
        // not be moved.
        view = std::make_unique<MacTransactionsView>(*fixture.store, fixture.scope, fixture.selection,
                                                     [this](QWidget *widget) { toolbarWidget = widget; });
        // A fixed size and a shown window give the layout real geometry and let isVisible() answer
        // true for child widgets.
        view->resize(1000, 600);
        view->show();
    }

    MacTransactionTable *table() const { return view->table(); }
    TransactionTableModel *model() const { return table()->model(); }
    // The ids as the table shows them, top to bottom.
    QList<QUuid> shown() const
    {
        QList<QUuid> ids;
        for (int row = 0; row < model()->rowCount(); ++row)
            ids.append(model()->idAt(row));
        return ids;
    }
    // Keeps order and repeats, so comparing with a list checks the sorting as well as the
    // filtering. A row without a counterparty gives an empty string instead of dropping out.
    QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < model()->rowCount(); ++row)
            names.append(model()->transactionAt(row).counterparty().value_or(QString()));
        return names;
    }
    // Works out the answer without the view: the scope's own filter runs over all transactions of
    // the entity. The custom categories are passed along with the time zone because the filter
    // takes both. The result is a set, so order has to be checked elsewhere.
    QSet<QUuid> expected() const
    {
        const QList<Transaction> rows = fixture.scope.transactionScope().filter(
            fixture.store->transactions(fixture.scope.entityId()), QTimeZone::systemTimeZone(),
            fixture.store->customCategoryStore().categories());
        QSet<QUuid> ids;
        for (const Transaction &row : rows)
            ids.insert(row.id());
        return ids;
    }
    // Delivers the events pending now, so that work the view put off to the event loop is done
    // before a test reads it. It does not wait for timers that have yet to run out.
    void settle() { QCoreApplication::processEvents(); }
    // An unknown name yields a null id, not a failure, so a misspelt name shows up later as a row
    // that cannot be found. Case matters: "Colruyt" and "colruyt" are two rows.
    QUuid id(const char *name) const { return fixture.ids.value(QString::fromUtf8(name)); }
};

// Drops order and repeats so that the shown rows can be compared with expected().
QSet<QUuid> asSet(const QList<QUuid> &ids)
{
    return QSet<QUuid>(ids.cbegin(), ids.cend());
}

} // namespace

// Each test builds its own fixture, so a deletion or a category change in one cannot reach the
// next, and the tests can run singly or in any order.
class TestMacTransactionsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The names are listed in display order, newest first. The scope starts on a month that holds
    // six of the eight seeded rows.
    void listsWhatTheScopeLets_data()
    {
        QTest::addColumn<ScopeChange>("change");
        QTest::addColumn<QStringList>("names");
        // The lambda keeps the bare pointer and reads it when the test runs, long after this
        // function has returned. That works for string literals, which live as long as the
        // program.
        auto search = [](const char *text) { return ScopeChange([text](MacScope &s) { s.setSearchText(QString::fromUtf8(text)); }); };
        // The change does nothing, which pins the starting list that the other rows depart from.
        QTest::newRow("month") << ScopeChange([](MacScope &) {})
                               << QStringList{"Café Central", "Zeta", "Employer", "eToro", "colruyt", "Colruyt"};
        // A search looks past the chosen month: Cafe Luxembourg lies in February. It also ignores
        // accents, since "cafe" finds "Café".
        QTest::newRow("search across months") << search("cafe") << QStringList{"Café Central", "Cafe Luxembourg"};
        // Blank text does not count as a search, so the month still limits the list and all six of
        // its rows remain.
        QTest::newRow("search only spaces: the month") << search("   ")
                                                       << QStringList{"Café Central", "Zeta", "Employer", "eToro",
                                                                      "colruyt", "Colruyt"};
        // Explicit dates do limit a search: Café Central matches the text but falls outside
        // February and drops out.
        QTest::newRow("search inside a date range") << ScopeChange([](MacScope &s) {
            s.setSearchText(QStringLiteral("cafe"));
            s.setStartDate(LedgerViewFixture::day(2, 1));
            s.setEndDate(LedgerViewFixture::day(2, 28));
        }) << QStringList{"Cafe Luxembourg"};
        // The dates replace the month rather than narrowing it, so the range reaches from February
        // into March and takes one row from each.
        QTest::newRow("date range") << ScopeChange([](MacScope &s) {
            s.setStartDate(LedgerViewFixture::day(2, 10));
            s.setEndDate(LedgerViewFixture::day(3, 3));
        }) << QStringList{"Colruyt", "Cafe Luxembourg"};
        // None of these names contains the text; the rows are found through the name of their
        // category.
        QTest::newRow("category name") << search("groceries") << QStringList{"colruyt", "Colruyt", "Cafe Luxembourg"};
        // Digits are matched against amounts. Alpha is outside the month, so this too searches the
        // whole ledger.
        QTest::newRow("amount") << search("50") << QStringList{"Zeta", "Colruyt", "Alpha"};
        // eToro stays out, although cellsShowChipsAndColours finds its amount drawn in the income
        // colour.
        QTest::newRow("incoming") << ScopeChange([](MacScope &s) { s.setDirection(TransactionScope::Direction::incoming); })
                                  << QStringList{"Employer"};
        // The signs of the bounds and of the amounts are ignored, so -10 to 50 means a size from
        // 10 to 50. Colruyt at -50 has size 50 and is kept, which a signed comparison with -10
        // would refuse.
        QTest::newRow("bounds by magnitude") << ScopeChange([](MacScope &s) {
            s.setMinAmount(Decimal(-10));
            s.setMaxAmount(Decimal(50));
        }) << QStringList{"Café Central", "Zeta", "Colruyt"};
        // eToro is the one row of the month without a category, the same row that shows a dash in
        // cellsShowChipsAndColours.
        QTest::newRow("uncategorised only") << ScopeChange([](MacScope &s) { s.setUncategorizedOnly(true); })
                                            << QStringList{"eToro"};
    }

    void listsWhatTheScopeLets()
    {
        QFETCH(ScopeChange, change);
        QFETCH(QStringList, names);
        Section section;
        // Applied after the view is up, so the test covers the reaction to a change and not just
        // the first load.
        change(section.fixture.scope);
        section.settle();
        QCOMPARE(section.shownNames(), names);
        // The hand-written names pin the intended result and this pins agreement with the scope's
        // own filter, so a change in either the view or the filter is noticed.
        QCOMPARE(asSet(section.shown()), section.expected());
        // The label is asked of the scope after the change, because a search or date range also
        // changes how the period is described.
        QCOMPARE(section.table()->countLabel()->text(),
                 L10n::mac_count_in_period(names.size(), section.fixture.scope.periodLabel()));
    }

    // Typing narrows the previous result; every step must still equal the plain filter.
    void typingNarrowsLikeTheFullFilter()
    {
        Section section;
        // The steps both extend and shorten the text. From "cafe " back to "caf", or from "caf" to
        // "co", the new text does not extend the old one, so the previous rows may lack matches
        // and cannot simply be narrowed further. The digits then move the match from names to
        // amounts.
        const QStringList steps = {"c", "ca", "caf", "cafe", "cafe ", "caf", "co", "col", "5", "50", "1500"};
        for (const QString &step : steps) {
            section.fixture.scope.setSearchText(step);
            section.settle();
            // Only sets are compared here; the failing step is given as the message because the
            // loop would otherwise not tell which text went wrong.
            QVERIFY2(asSet(section.shown()) == section.expected(), qPrintable(step));
        }
        // Steps back a month while "1500" is still the search text, then searches again. Both cafe
        // rows must appear though they lie in different months, and the label speaks of search
        // results, not of a month.
        section.fixture.scope.stepMonth(-1);
        section.fixture.scope.setSearchText(QStringLiteral("cafe"));
        section.settle();
        QCOMPARE(asSet(section.shown()), section.expected());
        QCOMPARE(section.table()->countLabel()->text(), L10n::mac_count_in_period(2, L10n::mac_search_results()));
    }

    // The search texts are folded ahead of the first keystroke once the field has the
    // focus (Ctrl+F here), and again for a store change while it keeps it; opening, or a
    // store change with the focus elsewhere, does not fold them.
    void focusedSearchFieldFoldsAhead()
    {
        Section section;
        section.settle();
        // A reference into the view, so it sees each later state of the index without being
        // fetched again.
        TransactionFilterIndex &index = section.view->filterIndex();
        QVERIFY(!index.textFoldedOrPending());
        // A widget has keyboard focus only in an active window, so without this wait the
        // hasFocus() checks below could fail for reasons outside the view.
        section.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(section.view.get()));
        // Puts the focus somewhere else first, so that it is the shortcut that brings it to the
        // field and starts the folding.
        section.table()->view()->setFocus();
        QVERIFY(!index.textFoldedOrPending());
        QTest::keySequence(section.view.get(), QKeySequence::Find);
        QVERIFY(section.view->searchField()->hasFocus());
        QVERIFY(index.textFoldedOrPending());
        QTest::keyClicks(section.view->searchField(), QStringLiteral("cafe"));
        section.settle();
        QCOMPARE(section.shownNames(), (QStringList{"Café Central", "Cafe Luxembourg"}));

        // Emptying the field leaves the focus in it. The category change that follows alters the
        // store, and the index has to be folded or pending again because the next keystroke may
        // come at any time.
        section.view->searchField()->clear();
        section.settle();
        QVERIFY(section.fixture.store->updateCategory(section.id("Zeta"), TransactionCategory::cash, std::nullopt).ok());
        section.settle();
        QVERIFY(index.textFoldedOrPending());

        // With the focus in the table the next store change leaves the texts unfolded. The
        // category goes from cash to groceries so that this second update is a real change too.
        section.table()->view()->setFocus();
        QVERIFY(section.fixture.store->updateCategory(section.id("Zeta"), TransactionCategory::groceries, std::nullopt).ok());
        section.settle();
        QVERIFY(!index.textFoldedOrPending());
    }

    void searchFieldWritesTheScopeAsTyped()
    {
        Section section;
        // The widget handed to the toolbar callback is the search field itself, not a container
        // around it.
        auto *field = qobject_cast<QLineEdit *>(section.toolbarWidget.data());
        QVERIFY(field);
        QCOMPARE(field, section.view->searchField());
        // The leading space must reach the scope untrimmed. The scope is read without settle(), so
        // each keystroke has to be written at once.
        QTest::keyClicks(field, QStringLiteral(" caf"));
        QCOMPARE(section.fixture.scope.searchText(), QStringLiteral(" caf"));
        // The other direction: text set on the scope shows up in the field, again without a pass
        // of the event loop.
        section.fixture.scope.setSearchText(QStringLiteral("Zeta"));
        QCOMPARE(field->text(), QStringLiteral("Zeta"));

        section.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(section.view.get()));
        section.table()->view()->setFocus();
        QVERIFY(!field->hasFocus());
        QTest::keySequence(section.view.get(), QKeySequence::Find);
        QVERIFY(field->hasFocus());
    }

    // An empty optional stands for no bound. It is the expected result both for blank text and for
    // text that is no amount.
    void amountChips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Decimal>>("bound");
        // With three digits after it the comma separates thousands, giving 1500; in the padded
        // case below, "12,5" has one digit after it and reads as 12.5.
        QTest::newRow("thousands") << QStringLiteral("1,500") << std::optional<Decimal>(Decimal(1500));
        QTest::newRow("not an amount") << QStringLiteral("abc") << std::optional<Decimal>();
        QTest::newRow("negative") << QStringLiteral("-5") << std::optional<Decimal>(Decimal(-5));
        QTest::newRow("spaces and a tab") << QStringLiteral(" \t ") << std::optional<Decimal>();
        // The parse result is dereferenced without a check, so the literal has to be one that
        // Decimal::parse accepts.
        QTest::newRow("padded") << QStringLiteral(" 12,5 ") << std::optional<Decimal>(*Decimal::parse(u"12.5"));
    }

    void amountChips()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<Decimal>, bound);
        Section section;
        MacFilterBar *bar = section.view->filterBar();
        // Sets an upper bound beforehand, so that "abc" or blank text has to remove an existing
        // bound. Without it, a field that ignored unreadable text would pass unnoticed.
        section.fixture.scope.setMaxAmount(Decimal(7));
        bar->minField()->setText(text);
        bar->maxField()->setText(text);
        QCOMPARE(section.fixture.scope.minAmount(), bound);
        QCOMPARE(section.fixture.scope.maxAmount(), bound);
        // The text stays exactly as entered, even when it is padded or not an amount; rewriting it
        // would disturb someone still typing.
        QCOMPARE(bar->minField()->text(), text);

        // A direction filter makes the reset link appear in every case, including those where the
        // text gave no bound.
        section.fixture.scope.setDirection(TransactionScope::Direction::outgoing);
        QVERIFY(bar->resetLink()->isVisibleTo(bar));
        bar->resetLink()->click();
        // The scope alone cannot empty these fields, as amountFieldsAreNeverFilledFromTheScope
        // shows, so the reset has to clear their text as well as the bounds.
        QCOMPARE(bar->minField()->text(), QString());
        QCOMPARE(bar->maxField()->text(), QString());
        QVERIFY(!section.fixture.scope.transactionScope().hasActiveFilters());
        QVERIFY(!bar->resetLink()->isVisibleTo(bar));
    }

    void dateChipLabelsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("From:") << QStringLiteral("To:");
        QTest::newRow("nl") << QStringLiteral("nl") << QStringLiteral("Van:") << QStringLiteral("Tot:");
        // French puts a space before the colon; here it is the no-break space U+00A0, which keeps
        // the colon on the same line as the word.
        QTest::newRow("fr, space before the colon") << QStringLiteral("fr") << QStringLiteral("Du\u00a0:")
                                                    << QStringLiteral("Au\u00a0:");
        QTest::newRow("de") << QStringLiteral("de") << QStringLiteral("Von:") << QStringLiteral("Bis:");
    }

    void dateChipLabelsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, from);
        QFETCH(QString, to);
        // A default-constructed QLocale copies the current default, which makes this the value to
        // put back.
        const QLocale saved;
        QLocale::setDefault(QLocale(language));
        LedgerViewFixture fixture;
        MacFilterBar bar(fixture.scope);
        // Restored before the comparisons, because a failing QCOMPARE returns from the function at
        // once and would leave the other language set for later tests. The bar was built in
        // between, so its labels were made under the test language.
        QLocale::setDefault(saved);
        QCOMPARE(bar.findChild<QLabel *>(QStringLiteral("startDateLabel"))->text(), from);
        QCOMPARE(bar.findChild<QLabel *>(QStringLiteral("endDateLabel"))->text(), to);
    }

    // The amount fields are input only: neither a bound present at construction nor one set later
    // is written into them. The reset link still appears, since the bound is active whoever set
    // it.
    void amountFieldsAreNeverFilledFromTheScope()
    {
        LedgerViewFixture fixture;
        fixture.scope.setMinAmount(Decimal(20));
        MacFilterBar bar(fixture.scope);
        QCOMPARE(bar.minField()->text(), QString());
        QVERIFY(bar.resetLink()->isVisibleTo(&bar));
        fixture.scope.setMinAmount(Decimal(30));
        QCOMPARE(bar.minField()->text(), QString());
    }

    void barRowsAtThreeWidths()
    {
        LedgerViewFixture fixture;
        auto *trailing = new QLabel(QStringLiteral("A trailing summary of some width"));
        MacFilterBar bar(fixture.scope, trailing);
        // The search gives group 3 something to show, so its width is above zero when it is
        // measured below.
        fixture.scope.setSearchText(QStringLiteral("cafe"));
        MacFilterBarLayout *layout = bar.barLayout();
        int w[4];
        for (int i = 0; i < 4; ++i) {
            w[i] = bar.group(i)->sizeHint().width();
            QVERIFY(w[i] > 0);
        }
        const int spacing = layout->groupSpacing();
        // One row takes the four widths and the three gaps between them.
        const int one = w[0] + w[1] + w[2] + w[3] + 3 * spacing;
        // When that does not fit, group 2 moves to a row of its own. The widest row is then groups
        // 0, 1 and 3 with two gaps, and that is the next limit.
        const int two = w[0] + w[1] + w[3] + 2 * spacing;
        QCOMPARE(layout->rows(one), (QList<QList<int>>{{0, 1, 2, 3}}));
        // One pixel less than a limit must break the row, while the limit itself still fits.
        // Checking both sides catches an error of one pixel in the comparison.
        QCOMPARE(layout->rows(one - 1), (QList<QList<int>>{{0, 1, 3}, {2}}));
        QCOMPARE(layout->rows(two), (QList<QList<int>>{{0, 1, 3}, {2}}));
        QCOMPARE(layout->rows(two - 1), (QList<QList<int>>{{0}, {1, 3}, {2}}));
        // rows() works with the width inside the margins; the size hint adds 24 for the two sides,
        // 12 each.
        QCOMPARE(layout->sizeHint().width(), one + 24);

        // Group 3 hugs the right edge of its row.
        bar.resize(one + 200 + 24, bar.heightForWidth(one + 224));
        bar.show();
        // Places the groups immediately instead of waiting for a layout event. The bar is 200
        // pixels wider than its groups need, so a group 3 that merely followed its neighbour would
        // end well short of the edge.
        layout->setGeometry(bar.rect());
        // QRect::right() is one less than left plus width for both rectangles, so that offset
        // cancels out and the difference is exactly the margin of 12.
        QCOMPARE(bar.group(3)->geometry().right(), bar.rect().right() - 12);

        // Without a search and filters, group 3 is empty and takes no gap.
        fixture.scope.clearFilters();
        // The empty group is still listed in the row, but the width needed falls to three groups
        // and two gaps. With a third gap counted, this width would be too small and the row would
        // break.
        QCOMPARE(layout->rows(w[0] + w[1] + w[2] + 2 * spacing), (QList<QList<int>>{{0, 1, 2, 3}}));
    }

    // Starting a search, a filter or a date keeps the bar's height in every arrangement of
    // its rows, so the table below does not move (and is not repainted whole) on a keystroke.
    void barKeepsItsHeightWhenFiltersStart_data()
    {
        // The rows column holds the number of bar rows with visible content after the change. It
        // proves that the case really ran in the arrangement it names.
        QTest::addColumn<int>("width");
        QTest::addColumn<ScopeChange>("change");
        QTest::addColumn<int>("rows");
        const ScopeChange search([](MacScope &s) { s.setSearchText(QStringLiteral("c")); });
        const ScopeChange direction([](MacScope &s) { s.setDirection(TransactionScope::Direction::incoming); });
        const ScopeChange date([](MacScope &s) { s.setStartDate(LedgerViewFixture::day(2, 1)); });
        const ScopeChange all([](MacScope &s) {
            s.setSearchText(QStringLiteral("cafe"));
            s.setStartDate(LedgerViewFixture::day(2, 1));
            s.setEndDate(LedgerViewFixture::day(3, 1));
        });
        QTest::newRow("one row, search") << 1100 << search << 1;
        // A direction is set neither by text nor by date, so what it starts in the bar is the
        // reset link.
        QTest::newRow("one row, reset link only") << 1100 << direction << 1;
        QTest::newRow("one row, a date") << 1100 << date << 1;
        QTest::newRow("one row, search and dates") << 1100 << all << 1;
        QTest::newRow("narrow, search") << 560 << search << 2;
        QTest::newRow("narrow, a date") << 560 << date << 2;
        QTest::newRow("narrow, search and dates") << 560 << all << 2;
    }
    void barKeepsItsHeightWhenFiltersStart()
    {
        QFETCH(int, width);
        QFETCH(ScopeChange, change);
        QFETCH(int, rows);
        Section section;
        // The width is applied and laid out before the height is noted; otherwise the comparison
        // would measure the resize instead of the filter.
        section.view->resize(width, 600);
        section.settle();
        MacFilterBar *bar = section.view->filterBar();
        const int height = bar->height();
        // The table's top is noted too, since the bar could keep its height and the table still
        // move.
        const int tableTop = section.table()->y();
        change(section.fixture.scope);
        section.settle();
        // The rows that hold something: (0) and (1, 3) when narrow, one row when wide.
        int filled = 0;
        // Takes off the 24 pixels of side margin, because rows() expects the width the groups can
        // use. It also lists groups with nothing to show, so a row counts when at least one member
        // is visible and wider than zero.
        for (const QList<int> &row : bar->barLayout()->rows(bar->contentsRect().width() - 24)) {
            bool any = false;
            for (int member : row)
                any = any || (bar->group(member)->isVisible() && bar->group(member)->sizeHint().width() > 0);
            filled += any ? 1 : 0;
        }
        QCOMPARE(filled, rows);
        QCOMPARE(bar->height(), height);
        QCOMPARE(section.table()->y(), tableTop);
    }

    void headerClicksSort()
    {
        Section section;
        QCOMPARE(section.shownNames(), (QStringList{"Café Central", "Zeta", "Employer", "eToro", "colruyt", "Colruyt"}));
        QHeaderView *header = section.table()->view()->horizontalHeader();
        // The indicator has to sit on the date column from the start, matching the newest-first
        // order checked above.
        QCOMPARE(header->sortIndicatorSection(), int(TransactionTableModel::dateColumn));

        // The first click on a new column sorts ascending, so the largest expense comes first.
        section.model()->clickHeader(TransactionTableModel::amountColumn);
        // -50 before -5; equal amounts keep the store's order (newest first).
        QCOMPARE(section.shownNames(), (QStringList{"Zeta", "Colruyt", "Café Central", "colruyt", "eToro", "Employer"}));
        section.model()->clickHeader(TransactionTableModel::amountColumn);
        // The second click reverses the direction but not the ties: Zeta still precedes Colruyt at
        // an equal amount, which simply reversing the list would break.
        QCOMPARE(section.shownNames(), (QStringList{"Employer", "eToro", "colruyt", "Café Central", "Zeta", "Colruyt"}));

        // Counterparty by code unit: every upper-case initial before a lower-case one.
        section.model()->clickHeader(TransactionTableModel::counterpartyColumn);
        QCOMPARE(section.shownNames(), (QStringList{"Café Central", "colruyt", "Colruyt", "Employer", "Zeta", "eToro"}));
        // Earlier columns stay on as lower-ranking keys: counterparty first, then amount, then
        // date. Each column appears once, however often it was clicked.
        QCOMPARE(section.model()->sortOrder().size(), 3);
        // The amount key keeps the direction its second click gave it, with false meaning
        // descending.
        QCOMPARE(section.model()->sortOrder().at(1), (TransactionTableModel::SortKey{TransactionTableModel::amountColumn, false}));

        // The category column does not sort; clicks through the real header do.
        section.model()->clickHeader(TransactionTableModel::categoryColumn);
        QCOMPARE(section.model()->sortOrder().size(), 3);
        // Ten pixels in from the left edge lands inside the section and not on its border, where a
        // press would start a resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
        // Date was the last key and descending; the click brings it to the front as ascending, so
        // the oldest row of the month now comes first.
        QCOMPARE(section.model()->sortOrder().first(), (TransactionTableModel::SortKey{TransactionTableModel::dateColumn, true}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(section.shownNames().first(), QStringLiteral("Colruyt"));
    }

    // The Date header's arrow points down while the newest row comes first, up once the
    // oldest does: drawn by the window's own style, its widest row of ink is at the top
    // for a downward arrow.
    void sortArrowPointsTheWayTheRowsRun()
    {
        Section section;
        auto *header = qobject_cast<SortArrowHeader *>(section.table()->view()->horizontalHeader());
        QVERIFY(header);
        // Draws the arrow into a small image and compares its first and last inked rows. For
        // example, rows of 7, 5, 3 and 1 dark pixels give 7 > 1, so the arrow points down; 1, 3, 5
        // and 7 give false.
        const auto pointsDown = [header]() -> std::optional<bool> {
            QStyleOptionHeader option = header->sectionOption(TransactionTableModel::dateColumn);
            // The header's own rectangle is replaced so that the arrow lands inside the 24 by 24
            // image.
            option.rect = QRect(0, 0, 24, 24);
            QImage image(24, 24, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            header->style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &option, &painter, header);
            // Painting has to be finished before the pixels are read.
            painter.end();
            QList<int> widths;
            for (int y = 0; y < 24; ++y) {
                int ink = 0;
                // Counts a pixel as ink when its grey value is below 200 of 255, which leaves out
                // the white ground and the faintest edge smoothing.
                for (int x = 0; x < 24; ++x)
                    ink += qGray(image.pixel(x, y)) < 200;
                if (ink > 0)
                    widths.append(ink);
            }
            // With fewer than two inked rows, or equal widths at both ends, the shape gives no
            // direction. The empty result equals neither expected value, so the test fails instead
            // of guessing.
            if (widths.size() < 2 || widths.first() == widths.last())
                return std::nullopt;
            return widths.first() > widths.last();
        };
        QCOMPARE(section.model()->sortOrder().first(), (TransactionTableModel::SortKey{TransactionTableModel::dateColumn, false}));
        QCOMPARE(pointsDown(), std::optional<bool>(true));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
        QCOMPARE(section.model()->sortOrder().first(), (TransactionTableModel::SortKey{TransactionTableModel::dateColumn, true}));
        QCOMPARE(pointsDown(), std::optional<bool>(false));
        // Only the sorted column carries an arrow.
        QCOMPARE(header->sectionOption(TransactionTableModel::amountColumn).sortIndicator, QStyleOptionHeader::None);
    }

    void columnsAndRows()
    {
        Section section;
        QHeaderView *header = section.table()->view()->horizontalHeader();
        for (int c = 0; c < 4; ++c) {
            const auto width = MacTransactionTable::columnWidths[c];
            // The counterparty column may be wider than its ideal width because it takes up spare
            // room; the other columns must match theirs exactly.
            if (c == TransactionTableModel::counterpartyColumn)
                QVERIFY(header->sectionSize(c) >= width.ideal);
            else
                QCOMPARE(header->sectionSize(c), width.ideal);
            // Asks for far less than a column may have, so the size that results is the column's
            // own minimum. This comes after the ideal width has been checked, since it destroys
            // it.
            header->resizeSection(c, 10);
            QCOMPARE(header->sectionSize(c), width.minimum);
        }
        QCOMPARE(section.table()->view()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(section.table()->view()->rowHeight(0), MacTransactionTable::rowHeight);
    }

    void cellsShowChipsAndColours()
    {
        Section section;
        TransactionTableModel *model = section.model();
        // Rows are found by id because their position depends on the sort order. The row called
        // beta is the one named Zeta.
        const int zero = int(section.shown().indexOf(section.id("eToro")));
        const int beta = int(section.shown().indexOf(section.id("Zeta")));
        const int colruyt = int(section.shown().indexOf(section.id("Colruyt")));
        // A row without a category shows an em dash, and the colour role below is invalid so that
        // no chip is drawn behind it.
        QCOMPARE(model->index(zero, TransactionTableModel::categoryColumn).data().toString(), QStringLiteral("\u2014"));
        QVERIFY(!model->index(zero, TransactionTableModel::categoryColumn).data(TransactionTableModel::chipColorRole)
                     .value<QColor>().isValid());
        QCOMPARE(model->index(zero, TransactionTableModel::amountColumn).data(Qt::ForegroundRole).value<QColor>(),
                 AppTheme::income());
        QCOMPARE(model->index(colruyt, TransactionTableModel::amountColumn).data(Qt::ForegroundRole).value<QColor>(),
                 AppTheme::expense());
        // A deleted custom category reads as `other`.
        QCOMPARE(model->index(beta, TransactionTableModel::categoryColumn).data().toString(),
                 L10n::categoryName(u"other"));
        // The tooltip gives the bank's description, while the cell shows the shorter counterparty.
        QCOMPARE(model->index(colruyt, TransactionTableModel::counterpartyColumn).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("COLRUYT 123"));
    }

    // A row in dollars reads in dollars, not as as many euros.
    void aRowInAnotherCurrencyShowsItsCurrency()
    {
        Section section;
        // Dated in March so that it falls in the month on show; a row elsewhere would never be
        // listed.
        const QUuid dollars = section.fixture.add({LedgerViewFixture::day(3, 8), "-25.00", "Amazon US", "AMAZON.COM",
                                                   QStringLiteral("shopping"), "USD"});
        // The row is added behind the view's back, so the check is retried while events run until
        // the list has caught up.
        QTRY_VERIFY(section.shown().contains(dollars));
        TransactionTableModel *model = section.model();
        const int row = int(section.shown().indexOf(dollars));
        const int colruyt = int(section.shown().indexOf(section.id("Colruyt")));
        // The symbol follows the row's own currency, then come a no-break space and the signed
        // number: -25.00 reads as -25,00.
        QCOMPARE(model->index(row, TransactionTableModel::amountColumn).data().toString(),
                 QStringLiteral("US$\u00a0-25,00"));
        QCOMPARE(model->index(colruyt, TransactionTableModel::amountColumn).data().toString(),
                 QStringLiteral("€\u00a0-50,00"));
    }

    // A counterparty cannot make its row read as something else.
    void aRightToLeftOverrideIsDrawnAsItReads()
    {
        Section section;
        // U+202E makes the following text run right to left until U+202C ends it. Drawn as stored,
        // "txt.exe" would look like "exe.txt".
        const QUuid id = section.fixture.add({LedgerViewFixture::day(3, 22), "-9.99", "Tricky",
                                              "Refund \u202Etxt.exe\u202C\nnow", QStringLiteral("other")});
        section.settle();
        TransactionTableModel *model = section.model();
        const int row = int(section.shown().indexOf(id));
        // indexOf gives -1 for a row that is not listed, and the later reads by row number need a
        // real one.
        QVERIFY(row >= 0);
        const QString shown = model->index(row, TransactionTableModel::counterpartyColumn).data().toString();
        const QString tip = model->index(row, TransactionTableModel::counterpartyColumn).data(Qt::ToolTipRole).toString();
        for (const QString &text : {shown, tip}) {
            QVERIFY(!text.contains(QChar(0x202E)) && !text.contains(QChar(0x202C)) && !text.contains(u'\n'));
        }
        // The two direction marks vanish without a trace, while the line break turns into a space
        // so that the words around it stay apart.
        QCOMPARE(tip, QStringLiteral("Refund txt.exe now"));
        // The stored text stays as read.
        QCOMPARE(model->transactionAt(row).description(), QStringLiteral("Refund \u202Etxt.exe\u202C\nnow"));
    }

    // Titles that name a period carry a literal %1, because the period label is not known until
    // the test has built its scope and applied the change.
    void emptyStates_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<ScopeChange>("change");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("clearLink");
        QTest::newRow("no data") << false << ScopeChange([](MacScope &) {}) << "tray" << L10n::mac_no_transactions() << false;
        QTest::newRow("filtered") << true << ScopeChange([](MacScope &s) { s.setSearchText(QStringLiteral("nothing here")); })
                                  << "line.3.horizontal.decrease.circle" << L10n::mac_filter_no_matches() << true;
        // February has rows but each has a category, so the filter finds nothing and the state
        // reports completion rather than a failed match.
        QTest::newRow("all categorised") << true << ScopeChange([](MacScope &s) {
            s.stepMonth(-1);
            s.setUncategorizedOnly(true);
        }) << "checkmark.circle" << L10n::mac_all_categorized(QStringLiteral("%1")) << true;
        // Rows in other months: this month has none, the ledger has some.
        QTest::newRow("a month without rows") << true << ScopeChange([](MacScope &s) { s.stepMonth(-3); })
                                              << "calendar" << L10n::mac_no_transactions_in_period(QStringLiteral("%1"))
                                              << false;
        // An account picked that has no row anywhere.
        QTest::newRow("an account without rows")
            << true << ScopeChange([](MacScope &s) { s.setAccountId(QUuid::createUuid()); }) << "tray"
            << L10n::mac_no_transactions() << false;
    }

    void emptyStates()
    {
        QFETCH(bool, seeded);
        QFETCH(ScopeChange, change);
        QFETCH(QString, symbol);
        QFETCH(QString, title);
        QFETCH(bool, clearLink);
        Section section(seeded);
        change(section.fixture.scope);
        section.settle();
        QWidget *empty = section.table()->emptyState();
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->findChild<QLabel *>(QStringLiteral("emptySymbol"))->property("symbol").toString(), symbol);
        // The placeholder is filled in after the scope change, so the label is that of the period
        // now on show. Titles without a placeholder pass through unchanged.
        QCOMPARE(empty->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(),
                 title.replace(QStringLiteral("%1"), section.fixture.scope.periodLabel()));
        // Where there is nothing to clear, the button must be absent altogether, not just hidden.
        auto *clear = empty->findChild<QPushButton *>(QStringLiteral("clearFilters"));
        QCOMPARE(clear != nullptr, clearLink);
        QVERIFY(!section.table()->bulkBar()->isVisible());
        if (clear) {
            clear->click();
            section.settle();
            QVERIFY(!section.fixture.scope.transactionScope().hasActiveFilters());
        }
    }

    void selectionIsPrunedWhenTheListChanges()
    {
        Section section;
        const QUuid income = section.id("Employer");
        // Set on the shared selection, not through the table, so the next check shows that the
        // table follows it.
        section.fixture.selection.setIds({income, section.id("Colruyt"), section.id("Zeta")});
        QCOMPARE(section.table()->view()->selectionModel()->selectedRows().size(), 3);

        // A filter that hides one keeps the other two; clearing it does not bring it back.
        section.fixture.scope.setDirection(TransactionScope::Direction::outgoing);
        section.settle();
        QCOMPARE(section.fixture.selection.ids(), (MacSelection{section.id("Colruyt"), section.id("Zeta")}));
        section.fixture.scope.setDirection(TransactionScope::Direction::all);
        section.settle();
        QCOMPARE(section.fixture.selection.ids(), (MacSelection{section.id("Colruyt"), section.id("Zeta")}));

        // A month change drops the old month's rows; stepping back restores nothing.
        section.fixture.selection.setIds({section.id("Zeta"), section.id("Employer")});
        section.fixture.scope.stepMonth(-1);
        section.settle();
        QVERIFY(section.fixture.selection.ids().isEmpty());
        section.fixture.scope.stepMonth(1);
        section.settle();
        QVERIFY(section.fixture.selection.ids().isEmpty());

        // The same ids again (a recategorisation) leave the selection alone.
        section.fixture.selection.setIds({section.id("Zeta")});
        QVERIFY(section.fixture.store->updateCategory(section.id("Zeta"), TransactionCategory::cash, std::nullopt).ok());
        QCOMPARE(section.fixture.selection.ids(), (MacSelection{section.id("Zeta")}));
    }

    void bulkBarCountsAndSetsCategory()
    {
        Section section;
        QTableView *view = section.table()->view();
        QVERIFY(!section.table()->bulkBar()->isVisible());
        // Now the other direction: rows picked in the table must reach the shared selection. The
        // second call uses Select without Clear, so row 2 joins row 0 instead of replacing it.
        view->selectRow(0);
        view->selectionModel()->select(section.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(section.fixture.selection.ids(), (MacSelection{section.model()->idAt(0), section.model()->idAt(2)}));
        QVERIFY(section.table()->bulkBar()->isVisible());
        QCOMPARE(section.table()->bulkCountLabel()->text(), L10n::mac_bulk_selected(2));
        QCOMPARE(section.table()->bulkMenuButton()->width(), MacTransactionTable::bulkMenuWidth);

        QMenu *menu = section.table()->bulkMenuButton()->menu();
        // The menu is filled when it is about to open, so the signal is sent by hand to get the
        // actions without showing a popup.
        Q_EMIT menu->aboutToShow();
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 36);
        QCOMPARE(actions.first()->data().toString(), rawValue(allCases<TransactionCategory>().first()));
        QCOMPARE(actions.last()->data().toString(), QStringLiteral("other"));

        // Copied before the action runs, because the selection is compared with it afterwards to
        // show that setting a category does not change what is selected.
        const MacSelection chosen = section.fixture.selection.ids();
        // The actions follow the order of allCases, so the position of a case in that list is also
        // its position in the menu.
        actions.at(int(allCases<TransactionCategory>().indexOf(TransactionCategory::travel)))->trigger();
        for (const Transaction &row : section.fixture.store->transactions()) {
            if (chosen.contains(row.id()))
                QCOMPARE(row.categoryRawValue(), std::optional<QString>(QStringLiteral("travel")));
        }
        QCOMPARE(section.fixture.selection.ids(), chosen);

        // A custom category comes after a divider.
        QVERIFY(section.fixture.store->customCategoryStore().create(QStringLiteral("Hobby"), QStringLiteral("star"),
                                                         QStringLiteral("#FF0000"), std::nullopt).ok());
        // Opening again must rebuild the list, not add to it: 36 built-in categories, a divider at
        // index 36 and the new one at 37 make 38.
        Q_EMIT menu->aboutToShow();
        QCOMPARE(menu->actions().size(), 38);
        QVERIFY(menu->actions().at(36)->isSeparator());
        QCOMPARE(menu->actions().at(37)->text(), QStringLiteral("Hobby"));

        section.table()->findChild<QPushButton *>(QStringLiteral("bulkDeselect"))->click();
        QVERIFY(section.fixture.selection.ids().isEmpty());
        QVERIFY(!section.table()->bulkBar()->isVisible());
    }

    // A name with "&" ("Restaurants & Bars", "Tools & Parts") reads as written in the Set
    // Category menu, not with its next letter underlined as a shortcut.
    void namesWithAnAmpersandReadAsWritten()
    {
        Section section;
        QVERIFY(section.fixture.store->customCategoryStore().create(QStringLiteral("Tools & Parts"), QStringLiteral("star"),
                                                         QStringLiteral("#FF0000"), std::nullopt).ok());
        QMenu *menu = section.table()->bulkMenuButton()->menu();
        Q_EMIT menu->aboutToShow();
        const QList<QAction *> actions = menu->actions();
        const QAction *restaurants = actions.at(int(allCases<TransactionCategory>().indexOf(TransactionCategory::restaurants)));
        // Qt reads a single "&" in an action's text as the mark of a shortcut letter and draws
        // "&&" as one ampersand, so names have to be doubled before they go into the menu.
        QCOMPARE(restaurants->text(), L10n::categoryName(u"restaurants").replace(u"&"_qs, u"&&"_qs));
        QCOMPARE(actions.last()->text(), QStringLiteral("Tools && Parts"));
        // The shown text, once Qt has read its shortcut marks, is the name itself.
        QCOMPARE(QAction(restaurants->text()).iconText(), L10n::categoryName(u"restaurants"));
    }

    void deletingTwoRowsAsksFirst()
    {
        Section section;
        const QUuid a = section.id("Zeta");
        const QUuid b = section.id("Employer");
        section.fixture.selection.setIds({a, b});
        // A right-click on a row inside the selection acts on the whole selection; the next check
        // shows that one outside it acts on that row alone and ignores the selection.
        QCOMPARE(section.table()->menuIds(int(section.shown().indexOf(a))), (MacSelection{a, b}));
        QCOMPARE(section.table()->menuIds(int(section.shown().indexOf(section.id("eToro")))),
                 (MacSelection{section.id("eToro")}));

        QMenu *menu = section.table()->contextMenu({a, b}, section.view.get());
        menu->findChild<QAction *>(QStringLiteral("contextDelete"))->trigger();
        // The box stays open without blocking, so the test can go on. Nothing may be deleted until
        // it is answered, hence the count of 8 both before and after cancelling.
        QMessageBox *box = section.table()->pendingDeletion();
        QVERIFY(box);
        QCOMPARE(box->text(), L10n::mac_delete_transactions_title(2));
        QCOMPARE(section.fixture.store->transactionCount(), 8);
        box->findChild<QPushButton *>(QStringLiteral("cancelDelete"))->click();
        QCOMPARE(section.fixture.store->transactionCount(), 8);

        // Called directly this time, to show that the question belongs to the deletion itself and
        // not to the menu.
        section.table()->deleteRows({a, b});
        section.table()->pendingDeletion()->findChild<QPushButton *>(QStringLiteral("confirmDelete"))->click();
        QCOMPARE(section.fixture.store->transactionCount(), 6);
        // Deleted ids must leave the selection too, or later bulk actions would name rows that no
        // longer exist.
        QVERIFY(section.fixture.selection.ids().isEmpty());
        QVERIFY(!section.shown().contains(a));
        delete menu;
    }

    void deletingOneRowDoesNotAsk()
    {
        Section section;
        const QUuid one = section.id("eToro");
        section.fixture.selection.setIds({one, section.id("Zeta")});
        // A single row goes at once even though two are selected; what counts is the number of ids
        // passed in. The other selected row keeps its place in the selection.
        section.table()->deleteRows({one});
        QVERIFY(!section.table()->pendingDeletion());
        QCOMPARE(section.fixture.store->transactionCount(), 7);
        QCOMPARE(section.fixture.selection.ids(), (MacSelection{section.id("Zeta")}));

        // The Delete key deletes the selection, as the menu would.
        section.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(section.view.get()));
        section.table()->view()->setFocus();
        // One row is left selected, so the key deletes it without a question and the count falls
        // from 7 to 6.
        QTest::keyClick(section.table()->view(), Qt::Key_Delete);
        QVERIFY(!section.table()->pendingDeletion());
        QCOMPARE(section.fixture.store->transactionCount(), 6);
    }

    void refusedSaveShowsTheErrorAndRowsStay()
    {
        Section section;
        // Both refusals have to be in place before anything is tried, or the store would accept
        // the change and no error would appear.
        QVERIFY(section.fixture.refuse(QStringLiteral("TransactionEntity"), QStringLiteral("DELETE")));
        QVERIFY(section.fixture.refuse(QStringLiteral("TransactionEntity"), QStringLiteral("UPDATE")));
        const QList<QUuid> before = section.shown();
        // A single row is used so that no confirmation box stands between the call and the refused
        // save.
        section.table()->deleteRows({section.id("Zeta")});
        auto *alert = section.view->window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->text(), L10n::mac_save_failed_title());
        QVERIFY(!alert->informativeText().isEmpty());
        // The details have to be the store's own last error, not a general sentence.
        QCOMPARE(alert->informativeText(), section.fixture.store->lastError()->localizedDescription());
        // Removes the first alert so that the lookup after the category change can find only a new
        // one with the same object name.
        delete alert;

        section.table()->applyCategory({section.id("Zeta")}, AnyCategory::builtIn(TransactionCategory::cash));
        QVERIFY(section.view->window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert")));
        section.settle();
        // Compares lists, so the rows must be the same and in the same order after both refusals.
        QCOMPARE(section.shown(), before);
    }
};

// Supplies a main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMacTransactionsView)
#include "tst_MacTransactionsView.moc"
