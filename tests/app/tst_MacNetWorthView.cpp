/*
 * Checks the net worth section and its item editor against a store that each test sets up for
 * itself. Helpers put items and snapshots straight into the fixture's context; a test then drives
 * an editor or a view and fetches again to see what was stored. Saving or deleting an item also
 * updates the snapshot of the current day, so several tests look at both. The fixture is declared
 * before the widgets, which work on its store and so have to be destroyed first.
 */
#include "LedgerViewTesting.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/FinancialEntity.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "sections/netWorth/MacNetWorthEditor.h"
#include "sections/netWorth/MacNetWorthView.h"
#include "stores/FinancialEntityStore.h"
#include "widgets/ChartLegend.h"
#include "widgets/MacEmptyState.h"
#include "widgets/MacStatCard.h"
#include "widgets/TimeSeriesChart.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Items = QList<std::shared_ptr<NetWorthItemEntity>>;

// Returns the object it inserted, so a test can later compare it in memory with what the context
// holds. The amount must be text that Decimal::parse accepts, as the result is dereferenced at
// once. A failed save just warns, because QVERIFY can't be used in a function that returns a
// value.
std::shared_ptr<NetWorthItemEntity> addItem(LedgerViewFixture &fixture, const QString &name, const QString &category,
                                            const char *amount, std::optional<QUuid> entity = std::nullopt)
{
    auto item = std::make_shared<NetWorthItemEntity>(name, NetWorthCategory::bankAccount,
                                                     *Decimal::parse(QString::fromLatin1(amount)), std::nullopt);
    // Raw text replaces the constructor's category, so a test can also store one the program
    // doesn't know, such as crypto_wallet.
    item->setCategoryRawValue(category);
    item->setEntityId(entity);
    fixture.context().insert(item);
    if (!fixture.context().save().ok())
        qWarning("item not saved");
    return item;
}

// Writes history directly instead of through recordSnapshot, so the day can lie in the past and
// the amounts need not match any item.
void addSnapshot(LedgerViewFixture &fixture, const QDateTime &day, const char *assets, const char *investable)
{
    auto snapshot = std::make_shared<NetWorthSnapshotEntity>(day, *Decimal::parse(QString::fromLatin1(assets)),
                                                             Decimal(0), *Decimal::parse(QString::fromLatin1(investable)));
    fixture.context().insert(snapshot);
    if (!fixture.context().save().ok())
        qWarning("snapshot not saved");
}

Items storedItems(LedgerViewFixture &fixture)
{
    return fixture.context().fetch(FetchDescriptor<NetWorthItemEntity>()).value();
}

// Keeps the snapshots dated from the start of today on. Their number tells an updated snapshot
// from a second one for the same day.
QList<std::shared_ptr<NetWorthSnapshotEntity>> todaysSnapshots(LedgerViewFixture &fixture)
{
    const QDateTime start = CalendarDates::startOfDay(Clock::now(), CalendarDates::current());
    QList<std::shared_ptr<NetWorthSnapshotEntity>> today;
    const auto all = fixture.context().fetch(FetchDescriptor<NetWorthSnapshotEntity>()).value();
    for (const auto &s : all) {
        if (s->day() >= start)
            today.append(s);
    }
    return today;
}

// Expects a question that is not null and the localized button text. It returns right after the
// click, since that can close the box. QFAIL leaves this helper alone: the test is marked as
// failed, but the caller runs on.
void choose(QMessageBox *question, const QString &text)
{
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    QFAIL("no such button");
}

} // namespace

// A slot ending in _data supplies the rows for its namesake, which runs once per row. The class
// keeps no state between tests.
class TestMacNetWorthView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void amountInEitherNotation_data()
    {
        QTest::addColumn<QString>("typed");
        // In both rows the last separator marks the decimals and the earlier one groups thousands,
        // so either spelling must be stored as 1234.56.
        QTest::newRow("comma decimal") << QStringLiteral("1.234,56");
        QTest::newRow("point decimal") << QStringLiteral("1,234.56");
    }
    void amountInEitherNotation()
    {
        QFETCH(QString, typed);
        LedgerViewFixture fixture;
        MacNetWorthEditor editor(*fixture.store, NetWorthItemType::asset, nullptr, std::nullopt);
        QCOMPARE(editor.title(), L10n::mac_networth_new_asset());
        QCOMPARE(editor.category(), NetWorthCategory::bankAccount);
        editor.nameField()->setText(QStringLiteral("  Current account "));
        editor.amountField()->setText(typed);
        QVERIFY(editor.saveButton()->isEnabled());
        QVERIFY(editor.save());
        const Items items = storedItems(fixture);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0]->amount(), *Decimal::parse(QStringLiteral("1234.56")));
        QCOMPARE(items[0]->name(), QStringLiteral("Current account"));
        QCOMPARE(items[0]->notes(), std::nullopt);
        // A successful save records today's snapshot as well, without a separate call.
        QCOMPARE(todaysSnapshots(fixture).size(), 1);
    }

    void invalidInputDisablesSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        // A debt is entered as a positive number and its category makes it count against the net
        // worth, so zero and negative amounts are refused for liabilities too.
        QTest::newRow("zero") << "Car" << "0";
        QTest::newRow("negative") << "Car" << "-250";
        QTest::newRow("letters") << "Car" << "abc";
        QTest::newRow("blank name") << "   " << "100";
    }
    void invalidInputDisablesSave()
    {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        LedgerViewFixture fixture;
        MacNetWorthEditor editor(*fixture.store, NetWorthItemType::liability, nullptr, std::nullopt);
        QCOMPARE(editor.category(), NetWorthCategory::mortgage);
        QCOMPARE(editor.categoryPicker()->count(), 6);
        editor.nameField()->setText(name);
        editor.amountField()->setText(amount);
        QVERIFY(!editor.saveButton()->isEnabled());
        // save() checks the input itself and doesn't rely on the disabled button.
        QVERIFY(!editor.save());
        QVERIFY(storedItems(fixture).isEmpty());
    }

    // An unknown category counts as an asset and opens with bank account chosen. Saving writes
    // that choice back, so crypto_wallet becomes bank_account in the store although the test edits
    // nothing.
    void unknownCategoryOpensAsBankAccount()
    {
        LedgerViewFixture fixture;
        auto item = addItem(fixture, QStringLiteral("Old"), QStringLiteral("crypto_wallet"), "300");
        QVERIFY(!item->isLiability());
        MacNetWorthEditor editor(*fixture.store, NetWorthItemType::asset, item, std::nullopt);
        QCOMPARE(editor.title(), L10n::mac_networth_edit_asset());
        QCOMPARE(editor.category(), NetWorthCategory::bankAccount);
        QVERIFY(editor.save());
        QCOMPARE(storedItems(fixture)[0]->categoryRawValue(), QStringLiteral("bank_account"));
    }

    // The field shows two decimals, so 1500.555 appears as 1.500,56. Reading that text back on
    // save would turn the amount into 1500.56; the stored value has to stay as long as the text is
    // untouched. Typing 1500.5 does replace it.
    void unchangedAmountTextKeepsTheStoredAmount()
    {
        LedgerViewFixture fixture;
        auto item = addItem(fixture, QStringLiteral("Fund"), QStringLiteral("investments"), "1500.555");
        {
            MacNetWorthEditor editor(*fixture.store, NetWorthItemType::asset, item, std::nullopt);
            QCOMPARE(editor.amountField()->text(), QStringLiteral("1.500,56"));
            editor.notesField()->setPlainText(QStringLiteral("  "));
            QVERIFY(editor.save());
        }
        QCOMPARE(storedItems(fixture)[0]->amount(), *Decimal::parse(QStringLiteral("1500.555")));
        MacNetWorthEditor editor(*fixture.store, NetWorthItemType::asset, item, std::nullopt);
        editor.amountField()->setText(QStringLiteral("1500.5"));
        QVERIFY(editor.save());
        QCOMPARE(storedItems(fixture)[0]->amount(), *Decimal::parse(QStringLiteral("1500.5")));
    }

    void unassignedScopeStoresNoEntity()
    {
        LedgerViewFixture fixture;
        // unassignedID() stands for the choice of no entity in the scope. The editor has to turn
        // it into an empty entity id instead of storing it as if it were an entity.
        MacNetWorthEditor editor(*fixture.store, NetWorthItemType::asset, nullptr, FinancialEntityStore::unassignedID());
        editor.nameField()->setText(QStringLiteral("Cash"));
        editor.amountField()->setText(QStringLiteral("50"));
        QVERIFY(editor.save());
        QCOMPARE(storedItems(fixture)[0]->entityId(), std::nullopt);
    }

    void failedSaveIsRolledBackAndShown()
    {
        LedgerViewFixture fixture;
        auto item = addItem(fixture, QStringLiteral("Car"), QStringLiteral("vehicle"), "9000");
        MacNetWorthEditor editor(*fixture.store, NetWorthItemType::asset, item, std::nullopt);
        editor.open();
        editor.nameField()->setText(QStringLiteral("Van"));
        // Set up after addItem and limited to UPDATE, so the insert goes through and the editor's
        // own save is what fails.
        QVERIFY(fixture.refuse(QStringLiteral("NetWorthItemEntity"), QStringLiteral("UPDATE")));
        QVERIFY(!editor.save());
        QVERIFY(editor.isVisible());
        // The typed text stays in the field while the item itself goes back to Car, so the user
        // can try again without retyping.
        QCOMPARE(editor.nameField()->text(), QStringLiteral("Van"));
        QVERIFY(editor.findChild<QMessageBox *>(QStringLiteral("storeErrorAlert")));
        // Nothing stays pending for a later save; the record is as stored.
        QVERIFY(!fixture.context().hasChanges());
        QCOMPARE(item->name(), QStringLiteral("Car"));
        QVERIFY(todaysSnapshots(fixture).isEmpty());
    }

    // Snapshots don't make the section count as filled: with history but no item it still shows
    // the empty state.
    void emptyWithSnapshotsOnly()
    {
        LedgerViewFixture fixture;
        addSnapshot(fixture, LedgerViewFixture::day(3, 1), "100", "0");
        MacNetWorthView view(*fixture.store, fixture.scope);
        QVERIFY(view.showsEmptyState());
        QCOMPARE(view.emptyState()->symbol(), QStringLiteral("building.columns"));
        QCOMPARE(view.emptyState()->title(), L10n::mac_net_worth_empty());
        QVERIFY(view.emptyState()->minimumHeight() >= 400);
    }

    // Assets are 500 + 1200 = 1700 and the loan is 425, so the net worth is 1700 - 425 = 1275 and
    // the leverage 425 / 1700 = 0.25. The raw category decides which list an item goes to.
    void tilesAndLists()
    {
        LedgerViewFixture fixture;
        addItem(fixture, QStringLiteral("Savings"), QStringLiteral("savings_account"), "500");
        addItem(fixture, QStringLiteral("Shares"), QStringLiteral("investments"), "1200");
        addItem(fixture, QStringLiteral("Loan"), QStringLiteral("car_loan"), "425");
        MacNetWorthView view(*fixture.store, fixture.scope);
        QVERIFY(!view.showsEmptyState());
        QCOMPARE(view.assets().size(), 2);
        // Shares was added second and sorts after Savings by name, yet comes first, which fits an
        // order by amount with the largest on top.
        QCOMPARE(view.assets()[0]->name(), QStringLiteral("Shares"));
        QCOMPARE(view.liabilities().size(), 1);
        QCOMPARE(view.tile(0)->content().value, MoneyText::euroFormatted(Decimal(1275)));
        QCOMPARE(view.tile(2)->content().comparison, L10n::mac_leverage(macPercent(0.25)));
        QCOMPARE(view.rows().size(), 3);
        QVERIFY(!view.showsChart());  // no history yet
    }

    // Without assets the leverage would be 300 / 0, so the tile leaves its comparison empty. The
    // net worth is still worked out and goes below zero.
    void onlyLiabilitiesHaveNoRatio()
    {
        LedgerViewFixture fixture;
        addItem(fixture, QStringLiteral("Card"), QStringLiteral("credit_card"), "300");
        MacNetWorthView view(*fixture.store, fixture.scope);
        QCOMPARE(view.tile(2)->content().comparison, QString());
        QCOMPARE(view.tile(0)->content().value, MoneyText::euroFormatted(Decimal(-300)));
    }

    void otherEntitiesStayOut()
    {
        LedgerViewFixture fixture;
        const QUuid other = QUuid::createUuid();
        addItem(fixture, QStringLiteral("Mine"), QStringLiteral("bank_account"), "100");
        addItem(fixture, QStringLiteral("Theirs"), QStringLiteral("bank_account"), "200", other);
        MacNetWorthView view(*fixture.store, fixture.scope);
        QCOMPARE(view.assets().size(), 2);  // no entity chosen: all
        // The view follows the scope object it was given. The next check doesn't wait, so assets()
        // must answer for the new entity as soon as setEntityId returns.
        fixture.scope.setEntityId(other);
        QCOMPARE(view.assets().size(), 1);
        QCOMPARE(view.assets()[0]->name(), QStringLiteral("Theirs"));
    }

    // Two of the three snapshots share a day. historyPoints keeps the later one, with 150, and
    // drops the one with 100.
    void oneSnapshotPerDay()
    {
        LedgerViewFixture fixture;
        addSnapshot(fixture, LedgerViewFixture::day(3, 1, 9), "100", "10");
        addSnapshot(fixture, LedgerViewFixture::day(3, 1, 18), "150", "15");
        addSnapshot(fixture, LedgerViewFixture::day(3, 2), "200", "20");
        const auto all = fixture.context().fetch(FetchDescriptor<NetWorthSnapshotEntity>(
            std::nullopt, {{NetWorthSnapshotEntity::Field::day, SortOrder::forward}})).value();
        const auto points = MacNetWorthView::historyPoints(all);
        QCOMPARE(points.size(), 2);
        QCOMPARE(points[0]->assets(), Decimal(150));
        QCOMPARE(points[1]->assets(), Decimal(200));

        // The chart needs an item as well as history, since snapshots alone would give the empty
        // state.
        addItem(fixture, QStringLiteral("Shares"), QStringLiteral("investments"), "1200");
        MacNetWorthView view(*fixture.store, fixture.scope);
        QVERIFY(view.showsChart());
        QCOMPARE(view.chart()->seriesCount(), 2);
        QCOMPARE(view.legend()->entries().size(), 2);
    }

    // The first and the last dot of the history stand whole inside the plot.
    void theEndDotsAreWhole()
    {
        LedgerViewFixture fixture;
        addSnapshot(fixture, LedgerViewFixture::day(1, 1), "100", "10");
        addSnapshot(fixture, LedgerViewFixture::day(2, 1), "150", "15");
        addSnapshot(fixture, LedgerViewFixture::day(3, 1), "200", "20");
        addItem(fixture, QStringLiteral("Shares"), QStringLiteral("investments"), "200");
        MacNetWorthView view(*fixture.store, fixture.scope);
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.showsChart());
        TimeSeriesChart *chart = view.chart();
        // markerSize is the full width of a dot, so half of it is how far the dot reaches to
        // either side of its point.
        const qreal radius = chart->series(0)->markerSize() / 2;
        const QRectF plot = chart->plotRect();
        // The series holds its x values as milliseconds since the epoch, while positionOf takes a
        // date; hence the conversion back below.
        const auto x = [&](int index) { return chart->series(0)->at(index).x(); };
        const qreal first = chart->positionOf(QDateTime::fromMSecsSinceEpoch(qint64(x(0))));
        const qreal last = chart->positionOf(QDateTime::fromMSecsSinceEpoch(qint64(x(chart->series(0)->count() - 1))));
        QVERIFY2(first - radius >= plot.left(), qPrintable(QStringLiteral("%1 - %2 < %3").arg(first).arg(radius).arg(plot.left())));
        QVERIFY2(last + radius <= plot.right(), qPrintable(QStringLiteral("%1 + %2 > %3").arg(last).arg(radius).arg(plot.right())));
    }

    void deleteAsksFirstAndRecordsTheSnapshot()
    {
        LedgerViewFixture fixture;
        auto car = addItem(fixture, QStringLiteral("Car"), QStringLiteral("vehicle"), "9000");
        addItem(fixture, QStringLiteral("Cash"), QStringLiteral("bank_account"), "1000");
        // Today's snapshot exists before the delete, at 9000 + 1000 = 10000. Deleting the car must
        // bring the figure for today down to 1000 without adding a second snapshot.
        QVERIFY(MacNetWorthEditor::recordSnapshot(*fixture.store, nullptr));
        QCOMPARE(todaysSnapshots(fixture)[0]->assets(), Decimal(10000));
        MacNetWorthView view(*fixture.store, fixture.scope);
        // askDelete returns while the question is still open, which lets the test see that nothing
        // is deleted before the answer.
        QMessageBox *question = view.askDelete(car);
        QVERIFY(question);
        QCOMPARE(storedItems(fixture).size(), 2);  // nothing yet
        choose(question, L10n::delete_());
        // The view may catch up through the event loop, so this check is retried until it holds or
        // times out.
        QTRY_COMPARE(view.assets().size(), 1);
        QCOMPARE(storedItems(fixture).size(), 1);
        const auto today = todaysSnapshots(fixture);
        QCOMPARE(today.size(), 1);
        QCOMPARE(today[0]->assets(), Decimal(1000));
    }

    void cancelledDeleteKeepsTheItem()
    {
        LedgerViewFixture fixture;
        auto car = addItem(fixture, QStringLiteral("Car"), QStringLiteral("vehicle"), "9000");
        MacNetWorthView view(*fixture.store, fixture.scope);
        choose(view.askDelete(car), L10n::cancel());
        // Pending events get a turn, so that a delete queued by mistake would show in the count.
        QCoreApplication::processEvents();
        QCOMPARE(storedItems(fixture).size(), 1);
    }

    void failedDeleteIsRolledBackAndShown()
    {
        LedgerViewFixture fixture;
        auto car = addItem(fixture, QStringLiteral("Car"), QStringLiteral("vehicle"), "9000");
        MacNetWorthView view(*fixture.store, fixture.scope);
        QVERIFY(fixture.refuse(QStringLiteral("NetWorthItemEntity"), QStringLiteral("DELETE")));
        QVERIFY(!view.deleteItem(car));
        QVERIFY(!fixture.context().hasChanges());
        QVERIFY(view.window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert")));
        // A later unrelated save does not delete it after all.
        QVERIFY(fixture.allow(QStringLiteral("NetWorthItemEntity"), QStringLiteral("DELETE")));
        // Saving Cash would also carry out a delete left pending, and the refusal is lifted so
        // that nothing would stop it. Finding both Car and Cash shows that none was left.
        addItem(fixture, QStringLiteral("Cash"), QStringLiteral("bank_account"), "10");
        QCOMPARE(storedItems(fixture).size(), 2);
        QTRY_COMPARE(view.assets().size(), 2);
    }

    void editorFromTheSection()
    {
        LedgerViewFixture fixture;
        auto loan = addItem(fixture, QStringLiteral("Loan"), QStringLiteral("student_loan"), "2000");
        MacNetWorthView view(*fixture.store, fixture.scope);
        MacNetWorthEditor *editor = view.openEditor(loan);
        QCOMPARE(editor->title(), L10n::mac_networth_edit_liability());
        QCOMPARE(editor->category(), NetWorthCategory::studentLoan);
        QVERIFY(editor->deleteButton());
        // An item that isn't stored yet has nothing to delete, so its editor offers no such
        // button.
        MacNetWorthEditor *fresh = view.openNew(NetWorthItemType::asset);
        QVERIFY(!fresh->deleteButton());
    }
};

QTEST_MAIN(TestMacNetWorthView)
#include "tst_MacNetWorthView.moc"
