/*
 * Drives MacTransferSection against a transaction store with two entities and one account in each,
 * and checks what it suggests, records and displays. A test adds rows through TransferFixture,
 * hands one to setTransaction, and reads the result from derived() and from labels looked up by
 * object name. Choosing an entry in the type menu is the step that writes: it stores an
 * InterEntityTransfer and can change the categories of both rows. Rows are held as copies, so the
 * tests fetch them again by id after a write and call setTransaction again to see a changed
 * ledger.
 */
#include "ledger/MacTransferSection.h"
#include "localization/L10n.h"
#include "model/InterEntityTransfer.h"
#include "persistence/FetchDescriptor.h"
#include "widgets/SymbolLabel.h"

#include "../support/TransactionStoreTesting.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

namespace {

// Noon keeps a row on its calendar day when addDays crosses a clock change, so the day distances
// in the tests stay whole.
const QDateTime day(QDate(2025, 4, 10), QTime(12, 0));

// Household (the default) and Company, one account each.
struct TransferFixture
{
    // Owns the store that the section and every id below refer to, so the fixture has to outlive
    // the section under test.
    TransactionStoreFixture ledger;
    QUuid household;
    QUuid company;
    QUuid homeAccount;
    QUuid firmAccount;

    // Entities come before accounts because an account is created with the id of the entity it
    // belongs to.
    TransferFixture()
    {
        household = ledger.addEntity(u"Household"_qs, true);
        company = ledger.addEntity(u"Company"_qs);
        homeAccount = ledger.addAccount(u"Home"_qs, household);
        firmAccount = ledger.addAccount(u"Firm"_qs, company);
    }
    // Stores a row and returns its id. A negative daysLater puts it before the base day. Each row
    // starts in the transfers category, so a different category later on shows that recording a
    // transfer changed it.
    QUuid add(const QUuid &account, const QString &amount, int daysLater = 0, const QString &text = u"move"_qs)
    {
        return ledger.addRow(day.addDays(daysLater), Decimal::parse(amount).value(), text, account,
                             rawValue(TransactionCategory::transfers))->id();
    }
    // Scans the store's current transactions and returns a copy, which does not follow later
    // writes; call it again after recording. An unknown id ends the test program through qFatal,
    // so a deleted row must not be asked for.
    Transaction row(const QUuid &id)
    {
        for (const Transaction &transaction : ledger.store->transactions())
            if (transaction.id() == id)
                return transaction;
        qFatal("row not stored");
    }
    // Finds the entry by the raw value in its action data, not by its translated text. trigger()
    // runs the connected slots directly, as a click would, so callers can check the outcome on the
    // next line. A type with no entry triggers nothing, and only the checks that follow would show
    // it.
    void choose(MacTransferSection &section, InterEntityTransferType type)
    {
        for (QAction *action : section.typeMenuButton()->menu()->actions())
            if (action->data().toString() == rawValue(type))
                action->trigger();
    }
    // Asks the store's context instead of the section, so a test can tell a recorded transfer from
    // one that is merely displayed.
    qsizetype transferCount()
    {
        return ledger.context().fetch(FetchDescriptor<InterEntityTransfer>()).value().size();
    }
};

// Gives an empty string for a hidden QLabel as well as for a missing one, so both count as "line
// not shown". isHidden() is used because the section itself is never shown here, which would make
// isVisible() false for every label.
QString textOf(MacTransferSection &section, const QString &name)
{
    if (auto *label = section.findChild<QLabel *>(name))
        return label->isHidden() ? QString() : label->text();
    if (auto *label = section.findChild<SymbolLabel *>(name))
        return label->text();
    return QString();
}

} // namespace

// The inspector's transfer section over two entities.
class TestMacTransferSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and data row, which keeps number and text
    // formats independent of the machine's locale.
    void init() { QLocale::setDefault(QLocale(u"en"_qs)); }

    // The rows bracket the matching rules: opposite signs are required, a 1.9 % difference passes
    // where 2.5 % does not, and one day apart passes where four do not. Distance in amount and
    // days lowers the confidence from 0.95 to 0.65.
    void suggestsTheCounterpart_data()
    {
        QTest::addColumn<QString>("inspected");
        QTest::addColumn<QString>("other");
        QTest::addColumn<int>("daysApart");
        QTest::addColumn<double>("confidence");  // 0: none
        QTest::newRow("same day, equal") << u"-100.00"_qs << u"100.00"_qs << 0 << 0.95;
        QTest::newRow("1.9 % apart, next day") << u"100.00"_qs << u"-101.90"_qs << 1 << 0.65;
        QTest::newRow("2.5 % apart") << u"100.00"_qs << u"-102.50"_qs << 0 << 0.0;
        QTest::newRow("four days apart") << u"-100.00"_qs << u"100.00"_qs << 4 << 0.0;
        QTest::newRow("same sign") << u"-100.00"_qs << u"-100.00"_qs << 0 << 0.0;
    }
    void suggestsTheCounterpart()
    {
        QFETCH(QString, inspected);
        QFETCH(QString, other);
        QFETCH(int, daysApart);
        QFETCH(double, confidence);
        TransferFixture f;
        const QUuid mine = f.add(f.homeAccount, inspected);
        const QUuid theirs = f.add(f.firmAccount, other, daysApart);
        MacTransferSection section(*f.ledger.store);
        section.setTransaction(f.row(mine));
        // Without a suggestion or a recorded transfer the whole section disappears, so a
        // confidence of 0 also means nothing to show.
        QCOMPARE(section.isShowingSection(), confidence > 0);
        if (confidence == 0)
            return;
        const auto &suggestion = section.derived()->suggestion;
        QVERIFY(suggestion);
        QCOMPARE(suggestion->counterpart.id(), theirs);
        // The confidence is a double, so it is compared within a tolerance instead of exactly.
        QVERIFY(qAbs(suggestion->confidence - confidence) < 1e-9);
        // The sign of the inspected row gives the direction: -100.00 at Household reads Household
        // to Company, while 100.00 there means the money came from Company.
        const bool outgoing = inspected.startsWith(u'-');
        QCOMPARE(textOf(section, u"transferSuggestion"_qs),
                 outgoing ? L10n::transfer_suggestion(u"Household"_qs, u"Company"_qs)
                          : L10n::transfer_suggestion(u"Company"_qs, u"Household"_qs));
        // The twelve types, in order.
        const QList<QAction *> actions = section.typeMenuButton()->menu()->actions();
        QCOMPARE(actions.size(), 12);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(actions.at(i)->text(), displayName(allCases<InterEntityTransferType>().at(i)));
    }

    // A ledger of many days: the rows at either edge of the three-day window are still
    // found, the ones just outside never, whatever they score.
    void findsTheCounterpartAtTheWindowsEdges_data()
    {
        QTest::addColumn<int>("bestDay");
        QTest::newRow("three days later") << 3;
        QTest::newRow("three days earlier") << -3;
    }
    void findsTheCounterpartAtTheWindowsEdges()
    {
        QFETCH(int, bestDay);
        TransferFixture f;
        // Twenty-five small rows on the inspected account, one per day, spread the ledger well
        // beyond the window without matching anything.
        for (int d = -12; d <= 12; ++d)
            f.add(f.homeAccount, u"-7.00"_qs, d, u"filler"_qs);
        // These match the amount exactly, so only their distance rules them out; the nearest lie
        // four days away, one past the edge.
        for (int d : {-9, -4, 4, 9})
            f.add(f.firmAccount, u"100.00"_qs, d, u"outside"_qs);
        // Both candidates sit on an edge, three days off on opposite sides, so the amount decides:
        // 100.00 beats 101.00. If the search missed the best row's edge, the worse one would be
        // returned.
        const QUuid best = f.add(f.firmAccount, u"100.00"_qs, bestDay, u"best"_qs);
        f.add(f.firmAccount, u"101.00"_qs, -bestDay, u"worse"_qs);
        const QUuid mine = f.add(f.homeAccount, u"-100.00"_qs);
        MacTransferSection section(*f.ledger.store);
        section.setTransaction(f.row(mine));
        QVERIFY(section.derived()->suggestion);
        QCOMPARE(section.derived()->suggestion->counterpart.id(), best);
    }

    void recordedRowsAreNeverSuggested()
    {
        TransferFixture f;
        const QUuid out = f.add(f.homeAccount, u"-250.00"_qs);
        const QUuid in = f.add(f.firmAccount, u"250.00"_qs);
        const QUuid second = f.add(f.homeAccount, u"-250.00"_qs, 0, u"second"_qs);
        MacTransferSection section(*f.ledger.store);
        section.setTransaction(f.row(out));
        f.choose(section, InterEntityTransferType::currentAccount);
        QVERIFY(section.derived()->confirmedTransferType);

        // Another payment of the same amount would match the linked income: it is not offered.
        section.setTransaction(f.row(second));
        // The only opposite amount belongs to the recorded pair, so nothing is left to offer and
        // the section hides.
        QVERIFY(!section.isShowingSection());
        // A further matching income does not make the recorded row a suggestion again.
        f.add(f.firmAccount, u"250.00"_qs, 0, u"another"_qs);
        section.setTransaction(f.row(out));
        QVERIFY(section.derived()->confirmedTransferType);
        QVERIFY(!section.derived()->suggestion);
        section.setTransaction(f.row(in));
        QVERIFY(section.derived()->confirmedTransferType);
    }

    // Both rows start as transfers: salary changes both categories, refund only the destination's,
    // other neither.
    void choosingATypeRecordsAndShowsIt_data()
    {
        QTest::addColumn<InterEntityTransferType>("type");
        QTest::addColumn<QString>("sourceCategory");
        QTest::addColumn<QString>("destinationCategory");
        QTest::newRow("salary") << InterEntityTransferType::salary << u"business"_qs << u"salary"_qs;
        QTest::newRow("refund") << InterEntityTransferType::refund << u"transfers"_qs << u"refunds"_qs;
        QTest::newRow("other") << InterEntityTransferType::other << u"transfers"_qs << u"transfers"_qs;
    }
    void choosingATypeRecordsAndShowsIt()
    {
        QFETCH(InterEntityTransferType, type);
        QFETCH(QString, sourceCategory);
        QFETCH(QString, destinationCategory);
        TransferFixture f;
        const QUuid salary = f.add(f.firmAccount, u"-2500.00"_qs);
        const QUuid pay = f.add(f.homeAccount, u"2500.00"_qs);
        MacTransferSection section(*f.ledger.store);
        // The Firm's outgoing row is inspected, which makes Company the source and Household the
        // destination.
        section.setTransaction(f.row(salary));
        f.choose(section, type);

        QCOMPARE(f.transferCount(), 1);
        QCOMPARE(f.row(salary).categoryRawValue(), std::optional(sourceCategory));
        QCOMPARE(f.row(pay).categoryRawValue(), std::optional(destinationCategory));
        QCOMPARE(textOf(section, u"transferType"_qs), displayName(type));
        QCOMPARE(textOf(section, u"transferConfirmedWith"_qs), L10n::transfer_confirmed_with(u"Household"_qs));
        QVERIFY(textOf(section, u"transferCounterpart"_qs).startsWith(L10n::transfer_counterpart() + u": "_qs));
        QCOMPARE(textOf(section, u"transferStatus"_qs), L10n::transfer_status_confirmed());

        // The destination side names the source.
        section.setTransaction(f.row(pay));
        QCOMPARE(textOf(section, u"transferConfirmedWith"_qs), L10n::transfer_confirmed_with(u"Company"_qs));
        QCOMPARE(section.derived()->confirmedTransferType, std::optional(type));
    }

    // The recorded transfer outlives its counterpart row: the type can still be shown, but the
    // counterpart's line has nothing to describe.
    void deletedCounterpartLeavesOutItsLine()
    {
        TransferFixture f;
        const QUuid out = f.add(f.homeAccount, u"-40.00"_qs);
        const QUuid in = f.add(f.firmAccount, u"40.00"_qs);
        MacTransferSection section(*f.ledger.store);
        section.setTransaction(f.row(out));
        f.choose(section, InterEntityTransferType::donation);
        QVERIFY(f.ledger.store->delete_({in}).ok());
        section.setTransaction(f.row(out));
        QCOMPARE(textOf(section, u"transferCounterpart"_qs), QString());
        QCOMPARE(textOf(section, u"transferType"_qs), displayName(InterEntityTransferType::donation));
    }

    void aFailedSaveKeepsTheSuggestion()
    {
        TransferFixture f;
        const QUuid out = f.add(f.homeAccount, u"-75.00"_qs);
        f.add(f.firmAccount, u"75.00"_qs);
        QWidget window;
        // The window owns the section, and the error alert is later looked up among the window's
        // children.
        auto *section = new MacTransferSection(*f.ledger.store, &window);
        section->setTransaction(f.row(out));
        // Refusing the insert makes recording fail after the rows themselves were stored normally.
        QVERIFY(f.ledger.refuse(u"InterEntityTransfer"_qs, u"INSERT"_qs));
        f.choose(*section, InterEntityTransferType::salary);

        QCOMPARE(f.transferCount(), 0);
        QVERIFY(section->derived()->suggestion);
        QVERIFY(!section->derived()->confirmedTransferType);
        QVERIFY(!section->findChild<QWidget *>(u"transferSuggested"_qs)->isHidden());
        // Salary would have turned the source into business; still finding transfers shows the
        // category change did not outlast the failed insert.
        QCOMPARE(f.row(out).categoryRawValue(), std::optional(u"transfers"_qs));
        auto *alert = window.findChild<QMessageBox *>(u"storeErrorAlert"_qs);
        QVERIFY(alert);
        QVERIFY(f.ledger.store->lastError());
        QCOMPARE(alert->informativeText(), f.ledger.store->lastError()->localizedDescription());

        // Allowed again, the same choice records it.
        QVERIFY(f.ledger.allow(u"InterEntityTransfer"_qs, u"INSERT"_qs));
        // No new setTransaction is needed: the suggestion that was kept can be chosen again.
        f.choose(*section, InterEntityTransferType::salary);
        QCOMPARE(f.transferCount(), 1);
    }
};

QTEST_MAIN(TestMacTransferSection)
#include "tst_MacTransferSection.moc"
