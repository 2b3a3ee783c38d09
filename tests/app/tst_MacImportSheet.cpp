/*
 * Drives the import sheet as a user would, with drops, key presses and button clicks, and checks
 * both what it shows and what ends up in the ledger. A test writes a statement file, opens the
 * sheet or lets read() do it, waits for the sheet's phase to change, then compares its labels,
 * counts and buttons with expected values. The fixture holds the window, the store and the files,
 * and is built anew for each table row, so no test sees another's ledger. Reading, counting and
 * committing can go on after a call returns, hence the waiting checks after a drop, pick or
 * commit.
 */
#include "import/CODAParserError.h"
#include "import/CSVParserError.h"
#include "import/MT940ParserError.h"
#include "import/StatementFile.h"
#include "import/StatementFileError.h"
#include "localization/L10n.h"
#include "model/BankAccount.h"
#include "model/EntityKind.h"
#include "model/FinancialEntity.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "scope/MacScope.h"
#include "sheets/import/MacColumnMappingSheet.h"
#include "sheets/import/MacDropZone.h"
#include "sheets/import/MacImportSheet.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"
#include "system/WidgetDataProvider.h"

#include "SheetTesting.h"
#include "StatementFiles.h"
#include "TestPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <functional>

// Lets a Phase be a column of a test table: eachPhaseShowsItsOwnButtons_data adds one, and QFETCH
// takes it out again by its type.
Q_DECLARE_METATYPE(MacImportSheet::Phase)

using Message = std::function<QString()>;
// The expected text is stored as a function, not a string, because a table is filled before its
// test sets the language. filesThatAreNoStatementSaySo calls it once in the row's language and,
// for the other languages, once more in English.
Q_DECLARE_METATYPE(Message)

namespace {

using Phase = MacImportSheet::Phase;

// A drag of these URLs over the widget, then the drop; whether the drop was taken.
bool dropOn(QWidget *target, const QList<QUrl> &urls)
{
    // The events keep a pointer to this object and do not own it, so it has to outlive both of
    // them.
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // Qt gives no drop to a widget that refused the drag. sendEvent would deliver one regardless,
    // so the refusal has to end the gesture here.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Passing std::nullopt keeps the rows that belong to no account, since two empty optionals compare
// equal. It reads through store.transactions(), which loads the ledger, so it has no place before
// a check that the ledger is not loaded.
QList<Transaction> rowsOn(TransactionStore &store, const std::optional<QUuid> &accountId)
{
    QList<Transaction> kept;
    for (const Transaction &row : store.transactions())
        if (row.accountId() == accountId)
            kept.append(row);
    return kept;
}

// The unnamed-columns fixture's columns: date, amount, counterparty.
void mapUnnamedColumns(MacColumnMappingSheet *mapping)
{
    // The position in the array is the column number. The picker's entry is found by the role
    // stored as its data, so the order or the wording of the entries does not matter.
    const ColumnRole roles[] = {ColumnRole::date, ColumnRole::amount, ColumnRole::counterparty};
    for (int column = 0; column < 3; ++column)
        mapping->picker(column)->setCurrentIndex(mapping->picker(column)->findData(int(roles[column])));
}

// The names of the buttons the sheet shows, sorted.
QStringList shownButtons(QWidget *sheet)
{
    QStringList names;
    for (QPushButton *button : sheet->findChildren<QPushButton *>()) {
        // isVisibleTo asks whether the button would show if the sheet did. The answer therefore
        // depends on what the sheet itself hides and not on the state of the window.
        if (button->isVisibleTo(sheet))
            names.append(button->objectName());
    }
    // findChildren follows the object tree, whose order says nothing to the user. Sorting lets the
    // expected lists in the table be written alphabetically.
    names.sort();
    return names;
}

} // namespace

// Qt Test runs the private slots, once for each row of the matching _data slot, with init() before
// and cleanup() after. read() and close() stand outside the slots section, so they are plain
// helpers and do not run as tests. The fixture is the only state the tests share, and it lives for
// one row.
class TestMacImportSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<SheetFixture> m_fixture;

    // Opens the sheet, drops the file and waits for the read.
    MacImportSheet *read(const QString &path, Phase expected = Phase::preview)
    {
        auto *sheet = m_fixture->open<MacImportSheet>(true);
        if (!sheet)
            return nullptr;
        dropOn(sheet->dropZone(), {QUrl::fromLocalFile(path)});
        // The drop puts the sheet in the parsing phase before it returns, so leaving that phase
        // means the read has ended. If the drop was refused the phase is still picking, the wait
        // ends at once, and the warning below names that phase.
        if (!QTest::qWaitFor([&] { return sheet->phase() != Phase::parsing; }, 20000))
            return nullptr;
        // An unexpected phase is only printed, with the sheet's message to explain it, and the
        // sheet is returned all the same. A caller that depends on the phase compares it itself; a
        // null return stands for a sheet that did not open or a read that took over 20 seconds.
        if (sheet->phase() != expected)
            qWarning("phase %d, message %s", int(sheet->phase()), qPrintable(sheet->resultMessage()));
        return sheet;
    }

    // Rejects the sheet and waits until it is deleted, which the QPointer shows by turning null.
    // The caller's own pointer dangles afterwards and has to be set again before use. A wait that
    // fails is recorded as a test failure, but it returns from this helper only.
    void close(MacImportSheet *sheet)
    {
        QPointer<MacImportSheet> guard(sheet);
        sheet->reject();
        QTRY_VERIFY(!guard);
    }

private Q_SLOTS:
    void init()
    {
        // The expected texts, month names and dates are formed in the default locale, so it is
        // fixed before the window is built. filesThatAreNoStatementSaySo changes it, and setting
        // it here undoes that for the next row.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        m_fixture = std::make_unique<SheetFixture>();
        QVERIFY(m_fixture->isValid());
    }
    // Runs after a failed row as well, so a sheet left open by an early return goes with its
    // window. closingDuringTheLedgerReadIsSafe may have emptied the pointer already, in which case
    // the reset does nothing.
    void cleanup() { m_fixture.reset(); }

    void eachFormatPreviewsThenCommitsOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // True demands that the remap button is off, for formats without columns to map. False,
        // for the CSV, merely skips that check.
        QTest::addColumn<bool>("remapOff");
        QTest::newRow("CODA") << "a.cod" << StatementFiles::coda() << true;
        QTest::newRow("MT940") << "a.sta" << StatementFiles::mt940() << true;
        QTest::newRow("OFX") << "a.ofx" << StatementFiles::ofx() << true;
        QTest::newRow("CSV") << "a.csv" << StatementFiles::knownLayoutCsv() << false;
        // The chooser offers .txt: the bank's MT940 or CODA is read by its content.
        QTest::newRow("MT940 named .txt") << "statement.txt" << StatementFiles::mt940() << true;
        QTest::newRow("CODA named .cod.txt") << "a.cod.txt" << StatementFiles::coda() << true;
    }
    void eachFormatPreviewsThenCommitsOnce()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, remapOff);
        const QString path = m_fixture->write(name, content);
        // Of two files dropped at once only the first is read.
        const QString junk = m_fixture->write(QStringLiteral("junk.bin"), QByteArray("\x00\x01\x02", 3));
        auto *sheet = m_fixture->open<MacImportSheet>(true);
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->size(), QSize(560, 440));
        // Both files are local, so the drag is taken. That the preview below carries the first
        // file's name and a single row shows that the junk was passed over.
        QVERIFY(dropOn(sheet->dropZone(), {QUrl::fromLocalFile(path), QUrl::fromLocalFile(junk)}));
        QTRY_COMPARE(sheet->phase(), Phase::preview);
        QCOMPARE(sheet->preview()->filename, name);
        QCOMPARE(sheet->preview()->result.transactions.size(), 1);
        QCOMPARE(sheet->previewList()->topLevelItemCount(), 1);
        QCOMPARE(sheet->summary()->text(), L10n::mac_import_found(1, 0));
        if (remapOff)
            QVERIFY(!sheet->remapButton()->isEnabled());
        QVERIFY(sheet->commitButton()->isEnabled());
        // The key goes to the sheet and not to a button, so this also covers Return acting as the
        // phase's main button.
        QTest::keyClick(sheet, Qt::Key_Return);
        // The rows are written off the GUI thread, so the done phase comes some turns of the event
        // loop later and has to be waited for.
        QTRY_COMPARE(sheet->phase(), Phase::done);
        QCOMPARE(sheet->resultMessage(), L10n::mac_import_inserted(1, 0));
        QCOMPARE(m_fixture->store().transactionCount(), qint64(1));
        QTest::keyClick(sheet, Qt::Key_Return);  // done closes
        // The sheet closes itself here, so from this line on the old pointer must not be used; the
        // read below sets it again.
        QTRY_VERIFY(!m_fixture->root->openSheet());

        // The same file again has nothing to add and says why: Import is off.
        sheet = read(path);
        QVERIFY(sheet);
        QCOMPARE(sheet->duplicateCount(), 1);
        QCOMPARE(sheet->summary()->text(), L10n::mac_import_found(1, 1));
        QVERIFY(!sheet->commitButton()->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Return);
        // One row found and one stored leaves nothing to add, so Return must be ignored. The phase
        // and the row count both have to stay as they were.
        QCOMPARE(sheet->phase(), Phase::preview);
        QCOMPARE(m_fixture->store().transactionCount(), qint64(1));
    }

    void dropZoneTakesOnlyLocalFiles()
    {
        auto *sheet = m_fixture->open<MacImportSheet>(true);
        QVERIFY(sheet);
        // A drop and the chooser report through this same signal, so one spy watches both. Its
        // count runs through the whole test: still 0 after the refused drops and the cancelled
        // chooser, 1 after the file that is chosen.
        QSignalSpy chosen(sheet->dropZone(), &MacDropZone::fileChosen);
        QVERIFY(!dropOn(sheet->dropZone(), {QUrl(QStringLiteral("https://example.org/a.cod"))}));
        QVERIFY(!dropOn(sheet->dropZone(), {}));
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(sheet->phase(), Phase::picking);
        // A hovering drag lights the zone; leaving puts it back.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(m_fixture->write(QStringLiteral("b.cod"), StatementFiles::coda()))});
        // The drag is sent by hand because dropOn would go on to drop the file, and the lit state
        // between entering and leaving could not be looked at.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(sheet->dropZone(), &enter);
        QVERIFY(sheet->dropZone()->isTargeted());
        QCOMPARE(sheet->dropZone()->symbol()->property("symbolName").toString(), QStringLiteral("arrow.down.doc.fill"));
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(sheet->dropZone(), &leave);
        QVERIFY(!sheet->dropZone()->isTargeted());
        // The chooser: cancelling calls nothing, a choice reads the file.
        QString answer;
        // Replaces the file dialog, which would block the test. The lambda refers to the variable,
        // so changing the answer between two clicks changes the result: empty stands for
        // cancelling, a path for a choice.
        MacDropZone::setChooser([&answer](QWidget *) { return answer; });
        sheet->dropZone()->chooseButton()->click();
        QCOMPARE(chosen.count(), 0);
        answer = m_fixture->write(QStringLiteral("c.ofx"), StatementFiles::ofx());
        sheet->dropZone()->chooseButton()->click();
        // The chooser is set for the class as a whole and refers to a local variable of this test,
        // so it is taken back before the checks below, which return early when they fail.
        MacDropZone::setChooser({});
        QCOMPARE(chosen.count(), 1);
        QTRY_COMPARE(sheet->phase(), Phase::preview);
    }

    void fileDroppedOnWindowOpensTheSheet()
    {
        const QString path = m_fixture->write(QStringLiteral("a.sta"), StatementFiles::mt940());
        QVERIFY(dropOn(m_fixture->root.get(), {QUrl::fromLocalFile(path)}));
        // The window opened this sheet by itself on the drop. The cast gives null both when no
        // sheet is open and when it is one of another kind.
        auto *sheet = qobject_cast<MacImportSheet *>(m_fixture->root->openSheet());
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->phase(), Phase::preview);
    }

    void accountChangeRecounts()
    {
        const QUuid first = m_fixture->addAccount(QStringLiteral("Zicht"), 20);
        const QUuid second = m_fixture->addAccount(QStringLiteral("Spaar"), 10);
        const QString path = m_fixture->write(QStringLiteral("a.cod"), StatementFiles::coda());
        MacImportSheet *sheet = read(path);
        QVERIFY(sheet);
        // No account was chosen in the scope, so the target is the sheet's own pick. The rest of
        // the test relies on it being Zicht: the row must be stored there first, to be a duplicate
        // in one account and stored elsewhere for the other.
        QCOMPARE(sheet->targetAccountId(), std::optional(first));
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->phase(), Phase::done);
        QCOMPARE(rowsOn(m_fixture->store(), first).size(), 1);
        close(sheet);

        sheet = read(path);
        QVERIFY(sheet);
        QCOMPARE(sheet->accountPicker()->count(), 2);
        QCOMPARE(sheet->duplicateCount(), 1);
        QCOMPARE(sheet->summary()->text(), L10n::mac_import_found(1, 1));
        // Entries are found by the account's id, kept as the item's data, so the test does not
        // depend on the order or the wording of the list.
        sheet->accountPicker()->setCurrentIndex(sheet->accountPicker()->findData(second));
        QCOMPARE(sheet->targetAccountId(), std::optional(second));
        // Changing the account starts a new count that may be made in the thread pool, so the old
        // number can stand for a moment.
        QTRY_COMPARE(sheet->duplicateCount(), 0);
        QCOMPARE(sheet->summary()->text(), L10n::mac_import_found(1, 0));
        // The row is stored in the other account: left out unless imported anyway.
        QCOMPARE(sheet->storedElsewhereCount(), 1);
        // The one row is no duplicate in Spaar but is stored in Zicht: 1 found, 0 here, 1
        // elsewhere, so 1 - 0 - 1 = 0 rows are left to add and Import is off. Ticking the box
        // brings the row back in and Import with it.
        QVERIFY(!sheet->commitButton()->isEnabled());
        sheet->importAnyway()->setChecked(true);
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->phase(), Phase::done);
        QCOMPARE(sheet->resultMessage(), L10n::mac_import_inserted(1, 0));
        QCOMPARE(rowsOn(m_fixture->store(), second).size(), 1);
    }

    void scopeAccountOfAnotherEntityIsNotTheTarget()
    {
        auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Zaak"), EntityKind::company,
                                                        QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                        QStringLiteral("blue"), 0);
        auto other = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Thuis"), EntityKind::household,
                                                       QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                       QStringLiteral("green"), 1);
        QVERIFY(m_fixture->store().financialEntityStore().create(entity).ok());
        QVERIFY(m_fixture->store().financialEntityStore().create(other).ok());
        const QUuid elsewhere = m_fixture->addAccount(QStringLiteral("Elders"), 30, other->id());
        const QUuid mine = m_fixture->addAccount(QStringLiteral("Mijn"), 20, entity->id());
        m_fixture->root->scope().setEntityId(entity->id());
        // Gives the scope an account that belongs to the other entity. The sheet must not follow
        // it: the rows would land in the books of Thuis while the window shows Zaak.
        m_fixture->root->scope().setAccountId(elsewhere);
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("a.ofx"), StatementFiles::ofx()));
        QVERIFY(sheet);
        // Two accounts are stored, but only Mijn belongs to the scope's entity, so a single one is
        // in scope and becomes the target.
        QCOMPARE(sheet->accountsInScope().size(), 1);
        QCOMPARE(sheet->targetAccountId(), std::optional(mine));
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->phase(), Phase::done);
        QCOMPARE(rowsOn(m_fixture->store(), mine).size(), 1);
    }

    // A statement in dollars into a euro account: the preview says so before the commit,
    // and says nothing once the rows go to an account of an entity in dollars.
    void aStatementInAnotherCurrencySaysSoBeforeTheCommit()
    {
        FinancialEntityStore &entities = m_fixture->store().financialEntityStore();
        auto home = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Thuis"), EntityKind::personal,
                                                      QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                      QStringLiteral("green"), 0);
        auto dollars = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("US LLC"),
                                                         EntityKind::company, QStringLiteral("US"),
                                                         QStringLiteral("USD"), std::nullopt, QStringLiteral("blue"), 1);
        QVERIFY(entities.create(home).ok());
        QVERIFY(entities.create(dollars).ok());
        // The home currency is the euro and the other entity's the dollar, so with the euro entity
        // as default the same file is foreign in the first half of the test and at home in the
        // second.
        QVERIFY(entities.setDefaultEntityId(home->id()));
        const QUuid euroAccount = m_fixture->addAccount(QStringLiteral("Zicht"), 20, home->id());
        const QUuid dollarAccount = m_fixture->addAccount(QStringLiteral("Checking"), 10, dollars->id());
        QByteArray data = StatementFiles::ofx();
        // Puts a dollar currency line into the statement. replace changes nothing when its text is
        // not found, so the check below on the parsed row's currency also proves that the line got
        // in.
        data.replace("<BANKTRANLIST>", "<CURDEF>USD\n<BANKTRANLIST>");
        const QString path = m_fixture->write(QStringLiteral("a.ofx"), data);

        m_fixture->root->scope().setEntityId(home->id());
        MacImportSheet *sheet = read(path);
        QVERIFY(sheet);
        QCOMPARE(sheet->targetAccountId(), std::optional(euroAccount));
        QCOMPARE(sheet->preview()->result.transactions.first().currency(), QStringLiteral("USD"));
        // Two lines are expected, joined by a line break: the first sets the statement's dollar
        // against the account's euro, the second counts the rows in another currency than the
        // euro, here 1.
        QVERIFY(sheet->currencyLines()->isVisibleTo(sheet));
        QCOMPARE(sheet->currencyLines()->text(),
                 L10n::mac_import_currency_differs(u"USD"_qs, u"EUR"_qs) + u'\n'
                     + L10n::mac_import_other_currency(1, u"EUR"_qs));
        close(sheet);

        // Only the scope changes; the file is the same. The target becomes the dollar account, the
        // two currencies agree, and the line has to disappear.
        m_fixture->root->scope().setEntityId(dollars->id());
        sheet = read(path);
        QVERIFY(sheet);
        QCOMPARE(sheet->targetAccountId(), std::optional(dollarAccount));
        QVERIFY(!sheet->currencyLines()->isVisibleTo(sheet));
        close(sheet);
    }

    // On a ledger without environments the preview speaks of the ledger's currency, not of
    // an account's environment there is none of.
    void aStatementInAnotherCurrencyOnALedgerWithoutEnvironments()
    {
        // States the precondition: no entity has been created, so the store is still in the mode
        // without environments. With an entity the sheet would use the wording tested above.
        QVERIFY(m_fixture->store().financialEntityStore().isLegacyMode());
        m_fixture->addAccount(QStringLiteral("Zicht"), 20);
        QByteArray data = StatementFiles::ofx();
        data.replace("<BANKTRANLIST>", "<CURDEF>USD\n<BANKTRANLIST>");
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("a.ofx"), data));
        QVERIFY(sheet);
        // Only the first line differs from the case with environments. The second, which counts
        // the rows in another currency, stays the same.
        QCOMPARE(sheet->currencyLines()->text(),
                 L10n::mac_import_currency_differs_ledger(u"USD"_qs, u"EUR"_qs) + u'\n'
                     + L10n::mac_import_other_currency(1, u"EUR"_qs));
        close(sheet);
    }

    void fiftyOfFiftyOneRowsListed()
    {
        // 51 is one more than the list shows. The list stops at 50 rows, while the summary and the
        // commit go by all 51, so the limit is one of display and no row is lost by it.
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("many.csv"), StatementFiles::knownLayoutCsv(51)));
        QVERIFY(sheet);
        QCOMPARE(sheet->previewList()->topLevelItemCount(), 50);
        QCOMPARE(sheet->summary()->text(), L10n::mac_import_found(51, 0));
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->phase(), Phase::done);
        QCOMPARE(sheet->resultMessage(), L10n::mac_import_inserted(51, 0));
    }

    void unknownColumnsAreMappedOntoTheTarget()
    {
        m_fixture->addAccount(QStringLiteral("Zicht"), 20);
        // The target is Spaar, chosen through the scope, and not the account made first. Rows
        // stored in a default account instead of the chosen one would be caught at the end.
        const QUuid target = m_fixture->addAccount(QStringLiteral("Spaar"), 10);
        m_fixture->root->scope().setAccountId(target);
        const QString path = m_fixture->write(QStringLiteral("unknown.csv"), StatementFiles::unnamedColumnsCsv());
        MacImportSheet *sheet = read(path, Phase::needsMapping);
        QVERIFY(sheet);
        QCOMPARE(sheet->phase(), Phase::needsMapping);
        MacColumnMappingSheet *mapping = sheet->mappingSheet();
        QVERIFY(mapping);
        QCOMPARE(mapping->width(), 660);
        QCOMPARE(mapping->titleLabels().size(), 3);
        // A column without a header is named by its number, counted from 1 for the user: index 0
        // reads as column 1.
        QCOMPARE(mapping->titleLabels().at(0)->text(), L10n::mac_column_unnamed(1));
        // Blank fields are left out, the others trimmed of spaces and tabs.
        QCOMPARE(mapping->sampleLabels().at(2)->property("fullText").toString(),
                 QStringLiteral("Bakker   \u00B7   Krant"));
        auto choose = [mapping](int column, ColumnRole role) {
            QComboBox *picker = mapping->picker(column);
            picker->setCurrentIndex(picker->findData(int(role)));
        };
        // Ignoring each column first gives a known start, whatever roles the sheet proposed. With
        // neither a date nor an amount the warning shows, and neither the button nor Return may go
        // on.
        for (int column = 0; column < 3; ++column)
            choose(column, ColumnRole::ignore);
        QVERIFY(mapping->warning()->isVisibleTo(mapping));
        QVERIFY(!mapping->commitButton()->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(sheet->phase(), Phase::needsMapping);
        // A date alone does not make a usable mapping, so the warning has to stay. It is looked at
        // again once the amount and the counterparty are chosen too.
        choose(0, ColumnRole::date);
        QVERIFY(mapping->warning()->isVisibleTo(mapping));
        choose(1, ColumnRole::amount);
        choose(2, ColumnRole::counterparty);
        QVERIFY(!mapping->warning()->isVisibleTo(mapping));
        QCOMPARE(mapping->mapping().size(), 3);
        QTest::keyClick(sheet, Qt::Key_Return);
        // Accepting the mapping leads straight to the stored rows, with no preview to confirm in
        // between: a single Return takes the sheet from mapping to done.
        QTRY_COMPARE(sheet->phase(), Phase::done);
        // The row without any text is left out by the reader.
        QCOMPARE(sheet->resultMessage(), L10n::mac_import_inserted(2, 0));
        QCOMPARE(rowsOn(m_fixture->store(), target).size(), 2);
        close(sheet);

        // The headers are known now: straight to the preview, and nothing new to add.
        sheet = read(path);
        QVERIFY(sheet);
        QCOMPARE(sheet->phase(), Phase::preview);
        // Both rows were stored a moment ago in the same target, so they count as 2 duplicates out
        // of 2 and Import is off. Reaching the preview at all shows that the mapping was
        // remembered.
        QCOMPARE(sheet->duplicateCount(), 2);
        QVERIFY(!sheet->commitButton()->isEnabled());
    }

    void mappingCancelClosesTheSheet()
    {
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("u.csv"), StatementFiles::unnamedColumnsCsv()),
                                     Phase::needsMapping);
        QVERIFY(sheet && sheet->mappingSheet());
        // Cancelling the mapping has to close the import sheet around it as well, so it is the
        // outer sheet that is watched.
        QPointer<MacImportSheet> guard(sheet);
        sheet->mappingSheet()->cancelButton()->click();
        QTRY_VERIFY(!guard);
        QCOMPARE(m_fixture->store().transactionCount(), qint64(0));
    }

    void unreadableFilesFail_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("binary junk") << "junk.bin";
        QTest::newRow("over 50 MB") << "big.csv";
    }
    void unreadableFilesFail()
    {
        QFETCH(QString, name);
        QString path;
        if (name == u"big.csv") {
            path = m_fixture->files.filePath(name);
            QFile big(path);
            // resize gives the file its length without 50 MB having to be written, and one byte
            // over the limit is the smallest size that must be refused. The QFile closes at the
            // end of this block, before the sheet opens the path.
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(StatementFile::maximumBytes + 1));
        } else {
            // Binary bytes without a line break.
            QByteArray junk;
            // The factor 37 is odd, so each run of 256 steps goes through every byte value once,
            // and 4096 steps make 16 such runs. The content is the same on each run of the test.
            // Line feeds and carriage returns become zero bytes, which leaves one long line.
            for (int i = 0; i < 4096; ++i) {
                const char byte = char((i * 37 + 11) % 256);
                junk.append(byte == '\n' || byte == '\r' ? '\0' : byte);
            }
            path = m_fixture->write(name, junk);
        }
        MacImportSheet *sheet = read(path, Phase::failed);
        QVERIFY(sheet);
        QCOMPARE(sheet->phase(), Phase::failed);
        // The reader's own message, or for bytes that decode to no text at all, ours.
        const QString expected = m_fixture->store().lastError()
            ? m_fixture->store().lastError()->localizedDescription()
            : L10n::mac_import_unreadable();
        QCOMPARE(sheet->resultMessage(), expected);
        QVERIFY(!sheet->resultMessage().isEmpty());
        // Bytes that are no text are told apart before any reader sees them.
        if (name == u"junk.bin")
            QCOMPARE(sheet->resultMessage(), StatementFileError::notText(name).errorDescription());
        // A file that cannot be read must leave the ledger as empty as it was.
        QCOMPARE(m_fixture->store().transactionCount(), qint64(0));
    }

    // What the reader left out is told beside the preview, as the reader told it.
    void readerWarningsAreShown()
    {
        QByteArray statement = StatementFiles::mt940();
        // Changes only the closing balance, from 987,50 to 900,00, so it no longer agrees with the
        // opening balance and the movement. The statement still reads, with one warning and no
        // failure.
        statement.replace(":62F:C240331EUR987,50", ":62F:C240331EUR900,00");
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("w.sta"), statement));
        QVERIFY(sheet);
        const QList<ImportWarning> warnings = sheet->preview()->result.warnings;
        QCOMPARE(warnings.size(), 1);
        QVERIFY(sheet->warnings()->isVisibleTo(sheet));
        QCOMPARE(sheet->warnings()->text(), warnings.first().text);
        close(sheet);

        // The counterpart: the untouched statement gives no warning, and then the label has to be
        // hidden and not just empty.
        sheet = read(m_fixture->write(QStringLiteral("c.sta"), StatementFiles::mt940()));
        QVERIFY(sheet);
        QVERIFY(!sheet->warnings()->isVisibleTo(sheet));
        close(sheet);
    }

    void refusedSaveShowsTheStoreError()
    {
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("a.cod"), StatementFiles::coda()));
        QVERIFY(sheet);
        // Inserts are refused only once the preview is up, so the read succeeds and it is the
        // commit that fails.
        QVERIFY(m_fixture->refuse(QStringLiteral("TransactionEntity"), QStringLiteral("INSERT")));
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->phase(), Phase::failed);
        QVERIFY(m_fixture->store().lastError());
        // The user is shown the store's own reason. The check below makes sure it is not the
        // general message for files that cannot be read, which would blame the file for a failed
        // save.
        QCOMPARE(sheet->resultMessage(), m_fixture->store().lastError()->localizedDescription());
        QVERIFY(sheet->resultMessage() != L10n::mac_import_unreadable());
        // The refusal is lifted again before the rows are counted. Nothing may be left of the
        // half-done import.
        QVERIFY(m_fixture->allow(QStringLiteral("TransactionEntity"), QStringLiteral("INSERT")));
        QCOMPARE(m_fixture->store().transactionCount(), qint64(0));
    }

    void refusedImportSaysBusy()
    {
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("u.csv"), StatementFiles::unnamedColumnsCsv()),
                                     Phase::needsMapping);
        QVERIFY(sheet && sheet->mappingSheet());
        MacColumnMappingSheet *mapping = sheet->mappingSheet();
        mapUnnamedColumns(mapping);
        // Another import of this ledger is running.
        m_fixture->store().setImporting(true);
        mapping->commitButton()->click();
        QTRY_COMPARE(sheet->phase(), Phase::failed);
        // Taken back as soon as the refusal has shown, since the checks below return early when
        // they fail.
        m_fixture->store().setImporting(false);
        QCOMPARE(sheet->resultMessage(), L10n::string(u"mac_import_busy"));
        QCOMPARE(m_fixture->store().transactionCount(), qint64(0));
    }

    void closingDuringTheMappedReadStoresNothing()
    {
        const QString path = m_fixture->write(QStringLiteral("u.csv"), StatementFiles::unnamedColumnsCsv());
        MacImportSheet *sheet = read(path, Phase::needsMapping);
        QVERIFY(sheet && sheet->mappingSheet());
        mapUnnamedColumns(sheet->mappingSheet());
        // The click must leave the sheet in the parsing phase before it returns. The checks that
        // follow run without a turn of the event loop, so a fast read cannot finish before them.
        sheet->mappingSheet()->commitButton()->click();
        // The file is read again off the GUI thread; meanwhile the sheet says it is reading.
        QCOMPARE(sheet->phase(), Phase::parsing);
        auto *indicator = sheet->findChild<QProgressBar *>(QStringLiteral("readingIndicator"));
        QVERIFY(indicator && indicator->isVisible());
        close(sheet);
        // Closing the sheet does not by itself prove that the pool is done. First its jobs are
        // waited for, then the event loop runs for 50 ms so that a result they queued would
        // arrive. Without both, the count could be taken before a late commit.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QCOMPARE(m_fixture->store().transactionCount(), qint64(0));
        // Nor is the mapping remembered: the same file asks again.
        sheet = read(path, Phase::needsMapping);
        QVERIFY(sheet);
        // The mapping was accepted, but the import did not finish. Only a finished one may make
        // the sheet skip this question the next time.
        QCOMPARE(sheet->phase(), Phase::needsMapping);
    }

    // The rows are written off the GUI thread: the preview stays meanwhile, nothing in it
    // can start a second commit or change the target, and closing the sheet lets the commit
    // finish and store every row.
    void closingDuringTheCommitStoresItsRows()
    {
        // Enough rows for the commit to be still running while the checks below look at the sheet.
        constexpr int rows = 2000;
        const QUuid target = m_fixture->addAccount(QStringLiteral("Zicht"), 20);
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("many.csv"), StatementFiles::knownLayoutCsv(rows)));
        QVERIFY(sheet);
        QTest::keyClick(sheet, Qt::Key_Return);
        // Looked at at once, without waiting: the commit has begun, as the store says on the next
        // line, yet the sheet stays in its preview until the rows are written.
        QCOMPARE(sheet->phase(), Phase::preview);
        QVERIFY(m_fixture->store().isImporting());
        QVERIFY(sheet->findChild<QProgressBar *>(QStringLiteral("committingIndicator"))->isVisible());
        QVERIFY(!sheet->commitButton()->isEnabled());
        QVERIFY(!sheet->accountPicker()->isEnabled());
        QVERIFY(!sheet->cancelButton()->isEnabled());
        // Both ways to start a second commit are tried. click() does nothing on a disabled button
        // and Return must be ignored as well, or the rows could be offered to the store twice.
        sheet->commitButton()->click();
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(sheet->phase(), Phase::preview);
        // The sheet is closed through reject(), as its cancel button is off during the commit.
        // From here on the import goes on without the sheet that started it.
        close(sheet);
        // The store's own flag tells when the commit has ended, as there is no sheet left to ask.
        // Only then is the row count final: all 2000, since closing does not cut the commit short.
        QTRY_VERIFY(!m_fixture->store().isImporting());
        QCOMPARE(rowsOn(m_fixture->store(), target).size(), rows);
        QVERIFY(!m_fixture->root->openSheet());
    }

    // Whether or not a view has loaded the ledger, the count is the store's own; without a
    // loaded ledger the sheet reads it in the pool, leaves the store's cache alone, keeps
    // its copy for the next account and reads again once the store has changed.
    void countIsTheStoresWithAColdOrWarmLedger_data()
    {
        QTest::addColumn<bool>("warm");
        QTest::newRow("ledger not loaded") << false;
        QTest::newRow("ledger loaded") << true;
    }
    void countIsTheStoresWithAColdOrWarmLedger()
    {
        QFETCH(bool, warm);
        // The journal, the home section, lists the ledger: a section that reads none.
        m_fixture->root->setSection(MacSection::goals);
        TransactionStore &store = m_fixture->store();
        const QUuid first = m_fixture->addAccount(QStringLiteral("Zicht"), 20);
        const QUuid second = m_fixture->addAccount(QStringLiteral("Spaar"), 10);
        const QString path = m_fixture->write(QStringLiteral("a.csv"), StatementFiles::knownLayoutCsv(8));
        MacImportSheet *sheet = read(path);
        QVERIFY(sheet);
        // This first sheet serves only to parse the file. Its result is copied before the sheet
        // closes, and the rows stored below are cut from that copy, so they match the file's rows
        // exactly.
        const ImportResult statement = sheet->preview()->result;
        close(sheet);
        // Rows 0-2 on the second account, rows 3-4 on the first.
        const auto storeRows = [&store, &statement](qsizetype from, qsizetype count, const QUuid &account) {
            ImportResult part;
            part.transactions = statement.transactions.mid(from, count);
            // True only when each row of the part was inserted, so a part that was skipped as a
            // duplicate shows up here and not as a wrong count later.
            return store.commitImport(part, account, false).inserted == count;
        };
        QVERIFY(storeRows(0, 3, second));
        QVERIFY(storeRows(3, 2, first));
        const auto expected = [&store, &statement](const QUuid &account) {
            return store.checkImportForDuplicates(statement, account).totalDuplicateCount();
        };
        // The store's own answers for the whole statement of 8 rows are the yardstick: rows 3 and
        // 4 make 2 for the first account, rows 0 to 2 make 3 for the second.
        QCOMPARE(expected(first), 2);
        QCOMPARE(expected(second), 3);
        // The store feeds the widget the whole ledger 300 ms after a change, which on a slow
        // (sanitizer) build can come before a check: what counts is that the sheet never
        // loads it.
        const auto widgetUpdates = [&store] { return static_cast<WidgetDataFeed &>(store.widgetFeed()).generation(); };
        quint64 widgetUpdatesBefore = 0;
        const auto loadedOnlyIfWarm = [&] {
            // A ledger that should be cold may be found loaded for one reason only: the widget
            // feed has moved on since the baseline was taken. A loaded ledger with an unchanged
            // generation means that the sheet loaded it, and fails.
            return store.hasLoadedTransactions() == warm || (!warm && widgetUpdates() != widgetUpdatesBefore);
        };
        // The steps above may have left the ledger loaded or not, so the state is forced both ways
        // before the sheet opens: reading the rows loads them, invalidating drops them.
        if (warm)
            (void)store.transactions();
        else
            store.invalidateCaches();
        // Taken after the state is set, so that feed updates from the preparation are not counted
        // as an excuse for a loaded ledger.
        widgetUpdatesBefore = widgetUpdates();
        QCOMPARE(store.hasLoadedTransactions(), warm);

        sheet = read(path);
        QVERIFY(sheet);
        QCOMPARE(sheet->targetAccountId(), std::optional(first));
        QCOMPARE(sheet->duplicateCount(), 2);
        QCOMPARE(sheet->summary()->text(), L10n::mac_import_found(8, 2));
        QVERIFY(loadedOnlyIfWarm());
        // Changing the account with the sheet open uses the count for a second target, 3 in place
        // of 2, which must agree with the store's number above and still leave its cache alone.
        sheet->accountPicker()->setCurrentIndex(sheet->accountPicker()->findData(second));
        QTRY_COMPARE(sheet->duplicateCount(), 3);
        QVERIFY(loadedOnlyIfWarm());

        // Row 5 stored on the first account meanwhile: the next count sees it.
        QVERIFY(storeRows(5, 1, first));
        // The commit changed the ledger, so the warm case loads it again to stay warm.
        if (warm)
            (void)store.transactions();
        sheet->accountPicker()->setCurrentIndex(sheet->accountPicker()->findData(first));
        QTRY_COMPARE(sheet->duplicateCount(), 3);
        QVERIFY(loadedOnlyIfWarm());
        QCOMPARE(expected(first), 3);
    }

    // The pool's read of a ledger no view has loaded uses the store's container: closing
    // the sheet, or the whole window, while it runs waits for it and stores nothing.
    void closingDuringTheLedgerReadIsSafe_data()
    {
        QTest::addColumn<bool>("window");
        QTest::newRow("sheet closed") << false;
        QTest::newRow("window closed") << true;
    }
    void closingDuringTheLedgerReadIsSafe()
    {
        QFETCH(bool, window);
        // The journal would load the ledger by itself. This section does not, so that the sheet is
        // left to read it.
        m_fixture->root->setSection(MacSection::goals);
        constexpr int rows = 3000;
        const QByteArray content = StatementFiles::knownLayoutCsv(rows);
        // The same 3000 rows are in the ledger and in the file, which makes the read long enough
        // to be interrupted.
        QCOMPARE(m_fixture->store().importCSV(content).inserted, qint64(rows));
        // Two accounts of the window's entity, so that the sheet's target can change once its
        // preview shows.
        std::optional<QUuid> entity = m_fixture->root->scope().entityId();
        // The scope names the state without an entity by a special id, while an account without
        // one holds an empty optional. The id is translated so that both accounts belong to what
        // the window shows.
        if (entity == FinancialEntityStore::unassignedID())
            entity.reset();
        for (const char *name : {"Zichtrekening", "Spaarrekening"}) {
            const BankAccount account(QString::fromLatin1(name), BankSource::kbc, std::nullopt, std::nullopt,
                                      AccountType::current, QStringLiteral("building.columns"),
                                      QStringLiteral("#112233"), false, Decimal(0), std::nullopt, entity);
            QVERIFY(m_fixture->store().bankAccountStore().upsert(account).ok());
        }
        // The accounts were written directly to the account store, so the transaction store has to
        // be told before the sheet lists them.
        m_fixture->store().bankAccountsDidChange();
        auto *sheet = m_fixture->open<MacImportSheet>(true);
        QVERIFY(sheet);
        QPointer<MacImportSheet> guard(sheet);
        QVERIFY(dropOn(sheet->dropZone(), {QUrl::fromLocalFile(m_fixture->write(QStringLiteral("a.csv"), content))}));
        // Reading and comparing 3000 rows can take longer than the 5 seconds that QTRY_COMPARE
        // waits by default.
        QTRY_COMPARE_WITH_TIMEOUT(sheet->phase(), Phase::preview, 20000);
        // However the first count was made (the window may have read the ledger meanwhile),
        // a change stored since and a ledger not in memory make the next count read it in
        // the pool, started within the picker's change.
        const QByteArray another = StatementFiles::knownLayoutCsv(0) + "15/06/2025;-99,50;Slager;;Betaling;EUR;\n";
        // The file without rows supplies the header line and the added line is a single new row.
        // It makes earlier counts out of date and brings the ledger to 3001 rows.
        QCOMPARE(m_fixture->store().importCSV(another).inserted, qint64(1));
        m_fixture->store().invalidateCaches();
        QVERIFY(!m_fixture->store().hasLoadedTransactions());
        QCOMPARE(sheet->accountPicker()->count(), 2);
        // Setting a combo box to the index it already has signals no change and would start no
        // count, so the other of the two entries is picked.
        const int index = sheet->accountPicker()->currentIndex() == 0 ? 1 : 0;
        sheet->accountPicker()->setCurrentIndex(index);
        // Asked directly after the pick, with no event loop in between. It proves that the read is
        // really running when the sheet or the window goes, without which the test would show
        // nothing.
        QVERIFY(sheet->isReadingLedger());
        if (window) {
            // Destroys the window and the store while the read is running. The sheet must be gone
            // by the time reset() returns, so the check does not wait. The rest of the test needs
            // the fixture, hence the return.
            m_fixture.reset();
            QVERIFY(!guard);
            return;
        }
        sheet->reject();
        QTRY_VERIFY(!guard);
        // The read in the pool must not have filled the store's own cache, even when it was
        // interrupted by the closing sheet.
        QVERIFY(!m_fixture->store().hasLoadedTransactions());
        QCOMPARE(m_fixture->store().transactionCount(), qint64(rows + 1));
        QVERIFY(!m_fixture->root->openSheet());
    }

    // Each file that is not a statement gets its own message, naming the file, in the
    // window's language; nothing is stored.
    void filesThatAreNoStatementSaySo_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Message>("expected");
        static const char pngHeader[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0";
        // The header contains zero bytes, at which a plain C string would end, so the length is
        // given. One is taken off for the zero that the compiler adds to a literal.
        QByteArray png(pngHeader, sizeof pngHeader - 1);
        for (int i = 0; i < 2000; ++i)
            png.append(char((i * 73 + 5) % 256));
        // Left uninitialised because each byte is overwritten below: the size divides by 4 and
        // fillRange writes that many 32-bit numbers. The fixed seed gives the same noise on each
        // run.
        QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator random(55);
        random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        // Header, balance and a movement, without the new balance and the trailer.
        const QByteArray coda = StatementFiles::coda();
        // Looks for the first line that begins with an 8 and keeps what stands before it. The + 2
        // keeps the line break itself, so the file ends after a complete line and only the closing
        // records are gone.
        const QByteArray cutCoda = coda.left(coda.indexOf("\r\n8") + 2);
        const QByteArray mt940 = StatementFiles::mt940();
        const QByteArray letter("Dear Sir or Madam,\n\nThank you for your letter of last week, which reached us on "
                                "time.\nWe are glad to tell you that your request has been granted, and that nothing "
                                "more is needed from you.\n\nWith kind regards,\nThe customer service\n");
        // A case leaves the language out; the loops below combine the 7 cases with 4 languages
        // into 28 rows. The expected text is a function here too, so it is formed once the row's
        // language is set.
        struct Case
        {
            const char *title;
            QString name;
            QByteArray content;
            Message expected;
        };
        const QList<Case> cases = {
            {"0-byte CSV", "empty.csv", QByteArray(),
             [] { return StatementFileError::empty(QStringLiteral("empty.csv")).errorDescription(); }},
            {"blank MT940", "blank.sta", QByteArray("\r\n  \r\n\t\n"),
             [] { return StatementFileError::empty(QStringLiteral("blank.sta")).errorDescription(); }},
            {"PNG named .csv", "photo.csv", png,
             [] { return StatementFileError::notText(QStringLiteral("photo.csv")).errorDescription(); }},
            {"random bytes named .ofx", "noise.ofx", noise,
             [] { return StatementFileError::notText(QStringLiteral("noise.ofx")).errorDescription(); }},
            {"cut CODA", "cut.cod", cutCoda,
             [] {
                 // The message is built in two steps: the reader's own reason is put inside the
                 // sentence that names the file and its format. Both parts are looked up when the
                 // function is called, so both follow the language.
                 return StatementFileError::damaged(QStringLiteral("cut.cod"), QStringLiteral("CODA"),
                                                    CODAParserError::cutShort().errorDescription())
                     .errorDescription();
             }},
            {"cut MT940", "cut.sta", mt940.left(mt940.indexOf(":62F:")),
             [] {
                 // Here the statement ends just before its closing balance, so its movements are
                 // there but the sum is not. It must be called cut short and must not be offered
                 // as a smaller statement.
                 return StatementFileError::damaged(QStringLiteral("cut.sta"), QStringLiteral("MT940"),
                                                    MT940ParserError::cutShort().errorDescription())
                     .errorDescription();
             }},
            {"plain-text letter named .csv", "letter.csv", letter,
             [] { return StatementFileError::noColumns(QStringLiteral("letter.csv")).errorDescription(); }},
        };
        for (const char *language : {"en_GB", "nl_BE", "fr_BE", "de_BE"}) {
            for (const Case &c : cases) {
                QTest::addRow("%s, %s", c.title, language)
                    << QString::fromLatin1(language) << c.name << c.content << c.expected;
            }
        }
    }
    void filesThatAreNoStatementSaySo()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(Message, expected);
        // Set before the sheet is opened, so its message is formed in the row's language. init()
        // sets English again for the next row.
        QLocale::setDefault(QLocale(language));
        MacImportSheet *sheet = read(m_fixture->write(name, content), Phase::failed);
        QVERIFY(sheet);
        QCOMPARE(sheet->phase(), Phase::failed);
        const QString message = sheet->resultMessage();
        QCOMPARE(message, expected());
        QVERIFY(message.contains(name));
        // Its own text in each language, never the English one nor a reader's "no transactions".
        if (!language.startsWith(u"en")) {
            // The same function now gives the English sentence. If a translation were absent and
            // English stood in for it, the two would be equal and this check would fail.
            QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
            QVERIFY(message != expected());
        }
        QVERIFY(!message.contains(L10n::string(u"error_ofx_no_transactions_found")));
        QVERIFY(!message.contains(L10n::string(u"error_csv_invalid_encoding")));
        // A letter named .csv is still text, so it could be taken for a file with unknown columns.
        // It must fail and not lead to the question which column is which.
        QVERIFY(!sheet->mappingSheet());
        QCOMPARE(m_fixture->store().transactionCount(), qint64(0));
    }

    // One sheet at a time, one way out: the buttons each phase shows.
    void eachPhaseShowsItsOwnButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QStringList>("buttons");
        // An empty name stands for no file at all: the test then opens the sheet without dropping
        // anything.
        QTest::newRow("picking") << "" << QByteArray() << Phase::picking
                                 << QStringList{"dropZoneChoose", "importCancel"};
        QTest::newRow("preview") << "a.csv" << StatementFiles::knownLayoutCsv() << Phase::preview
                                 << QStringList{"importCancel", "importCommit", "importRemap"};
        QTest::newRow("column mapping, alone") << "u.csv" << StatementFiles::unnamedColumnsCsv()
                                               << Phase::needsMapping
                                               << QStringList{"columnMappingCancel", "columnMappingCommit"};
        QTest::newRow("done: only Done") << "a.cod" << StatementFiles::coda() << Phase::done
                                         << QStringList{"importDone"};
        QTest::newRow("failed") << "empty.csv" << QByteArray() << Phase::failed << QStringList{"importCancel"};
    }
    void eachPhaseShowsItsOwnButtons()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(Phase, phase);
        QFETCH(QStringList, buttons);
        MacImportSheet *sheet = nullptr;
        if (name.isEmpty()) {
            sheet = m_fixture->open<MacImportSheet>(true);
        } else {
            // Done is not a phase that a read ends in. For that row the read is expected to stop
            // at the preview, and a Return takes it further.
            sheet = read(m_fixture->write(name, content), phase == Phase::done ? Phase::preview : phase);
            QVERIFY(sheet);
            if (phase == Phase::done) {
                QTest::keyClick(sheet, Qt::Key_Return);
                QTRY_COMPARE(sheet->phase(), Phase::done);
            }
        }
        QVERIFY(sheet);
        QCOMPARE(sheet->phase(), phase);
        QCOMPARE(shownButtons(sheet), buttons);
        // The mapping is the only sheet on screen: no header or footer of the import around it.
        auto *header = sheet->findChild<QWidget *>(QStringLiteral("sheetHeader"));
        // The header is checked only where the sheet has a widget of that name. While the mapping
        // shows, it has to be hidden, as the mapping brings its own title and buttons.
        if (header)
            QCOMPARE(header->isVisibleTo(sheet), phase != Phase::needsMapping);
        if (phase == Phase::needsMapping) {
            QCOMPARE(sheet->windowTitle(), L10n::column_mapping_title());
            // The outer sheet takes the width of the mapping, so the mapping fills it as if it
            // were a sheet of its own.
            QCOMPARE(sheet->width(), MacColumnMappingSheet::sheetWidth);
        }
        // Escape is the way out of every phase.
        QPointer<MacImportSheet> guard(sheet);
        // Run for each row, so Escape is tried from picking, preview, mapping, done and failed
        // alike, and has to delete the sheet each time.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!guard);
    }

    // Import is on while at least one row is not stored yet.
    void importIsOffWhenEveryRowIsStored_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("none of 3 stored") << 0 << true;
        QTest::newRow("2 of 3 stored") << 2 << true;
        QTest::newRow("3 of 3 stored") << 3 << false;
    }
    void importIsOffWhenEveryRowIsStored()
    {
        QFETCH(int, stored);
        QFETCH(bool, enabled);
        // A file of fewer rows holds the first rows of a longer one, so storing 2 makes the first
        // 2 of the 3 rows below exact copies. For 0 the import is left out.
        if (stored > 0)
            QCOMPARE(m_fixture->store().importCSV(StatementFiles::knownLayoutCsv(stored)).inserted, qint64(stored));
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("a.csv"), StatementFiles::knownLayoutCsv(3)));
        QVERIFY(sheet);
        QCOMPARE(sheet->duplicateCount(), stored);
        QCOMPARE(sheet->summary()->text(), L10n::mac_import_found(3, stored));
        // Exact copies must not be counted a second time as near ones, so this line stays hidden
        // however many rows are stored.
        QVERIFY(!sheet->nearDuplicates()->isVisibleTo(sheet));
        QCOMPARE(sheet->commitButton()->isEnabled(), enabled);
    }

    // A statement stored already in another account, picked now for this one: the
    // preview names those rows and their accounts, the commit leaves them out, and the
    // tick box imports them all the same.
    void aReimportIntoAnotherAccountIsCounted_data()
    {
        QTest::addColumn<int>("inZicht");    // the statement's first rows, stored in Zichtrekening
        QTest::addColumn<int>("inBudget");   // the next ones, stored in Budgetrekening
        QTest::addColumn<int>("inSpaar");    // the next ones, stored in the account picked
        QTest::addColumn<bool>("anyway");
        QTest::addColumn<QString>("names");
        QTest::newRow("all in another account") << 3 << 0 << 0 << false << "KBC Zichtrekening";
        QTest::newRow("all in another account, imported anyway") << 3 << 0 << 0 << true << "KBC Zichtrekening";
        QTest::newRow("two of three elsewhere") << 2 << 0 << 0 << false << "KBC Zichtrekening";
        QTest::newRow("one elsewhere, one here") << 1 << 0 << 1 << false << "KBC Zichtrekening";
        QTest::newRow("in two other accounts") << 2 << 1 << 0 << false << "KBC Zichtrekening, Budgetrekening";
        QTest::newRow("none elsewhere") << 0 << 0 << 2 << false << "";
    }
    void aReimportIntoAnotherAccountIsCounted()
    {
        QFETCH(int, inZicht);
        QFETCH(int, inBudget);
        QFETCH(int, inSpaar);
        QFETCH(bool, anyway);
        QFETCH(QString, names);
        constexpr int rows = 3;
        const QUuid zicht = m_fixture->addAccount(QStringLiteral("KBC Zichtrekening"), 30);
        const QUuid budget = m_fixture->addAccount(QStringLiteral("Budgetrekening"), 20);
        const QUuid spaar = m_fixture->addAccount(QStringLiteral("ING Spaarrekening"), 10);
        // Each part of the statement imported before, into its account.
        int first = 0;
        for (const auto &[account, count] : {std::pair(zicht, inZicht), std::pair(budget, inBudget), std::pair(spaar, inSpaar)}) {
            if (count == 0)
                continue;
            QByteArray part = StatementFiles::knownLayoutCsv(first + count);
            QList<QByteArray> lines = part.split('\n');
            part = lines.first() + '\n';
            for (int i = first + 1; i <= first + count; ++i)
                part += lines.at(i) + '\n';
            first += count;
            // The known layout names no account, so the scope decides where each part goes. The
            // check below makes sure of it before the rows are committed.
            m_fixture->root->scope().setAccountId(account);
            MacImportSheet *earlier = read(m_fixture->write(QStringLiteral("part.csv"), part));
            QVERIFY(earlier);
            QCOMPARE(earlier->targetAccountId(), std::optional(account));
            QTRY_VERIFY(earlier->commitButton()->isEnabled());
            earlier->commitButton()->click();
            QTRY_COMPARE(earlier->phase(), Phase::done);
            close(earlier);
        }
        const int elsewhere = inZicht + inBudget;
        const qint64 before = m_fixture->store().transactionCount();
        // After the loop, first is the sum of the three counts. Equal numbers show that each
        // earlier part was stored in full.
        QCOMPARE(before, qint64(first));

        m_fixture->root->scope().setAccountId(spaar);
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("kbc.csv"), StatementFiles::knownLayoutCsv(rows)));
        QVERIFY(sheet);
        QCOMPARE(sheet->targetAccountId(), std::optional(spaar));
        QCOMPARE(sheet->duplicateCount(), inSpaar);
        QCOMPARE(sheet->storedElsewhereCount(), elsewhere);
        QCOMPARE(sheet->summary()->text(), L10n::mac_import_found(rows, inSpaar));
        // The line and the tick box come and go together. Without a row in another account there
        // is nothing to decide, and both stay hidden.
        QCOMPARE(sheet->storedElsewhere()->isVisibleTo(sheet), elsewhere > 0);
        QCOMPARE(sheet->importAnyway()->isVisibleTo(sheet), elsewhere > 0);
        if (elsewhere > 0)
            QCOMPARE(sheet->storedElsewhere()->text(), L10n::mac_import_stored_elsewhere(elsewhere, names));
        // Import is on while a row is left to add.
        QCOMPARE(sheet->commitButton()->isEnabled(), rows > inSpaar + elsewhere);
        if (anyway) {
            sheet->importAnyway()->setChecked(true);
            QVERIFY(sheet->commitButton()->isEnabled());
        }
        // Ends the rows where the whole statement is in other accounts and the box is not ticked:
        // there is nothing to commit.
        if (!sheet->commitButton()->isEnabled())
            return;
        sheet->commitButton()->click();
        QTRY_COMPARE(sheet->phase(), Phase::done);
        // With one row elsewhere and one here, 3 - 1 - 1 = 1 row is added and 2 are reported as
        // skipped. With the box ticked and all 3 elsewhere, 3 - 0 - 0 = 3 are added and none is
        // skipped.
        const int added = rows - inSpaar - (anyway ? 0 : elsewhere);
        QCOMPARE(sheet->resultMessage(), L10n::mac_import_inserted(added, rows - added));
        QCOMPARE(m_fixture->store().transactionCount(), before + added);
        QCOMPARE(rowsOn(m_fixture->store(), spaar).size(), inSpaar + added);
        // Importing into Spaar, ticked or not, copies rows and does not move them: those in Zicht
        // have to stay.
        QCOMPARE(rowsOn(m_fixture->store(), zicht).size(), inZicht);
    }

    // A row on the day and of the amount of a stored one, under another description (a
    // bakery's 2,50 on the day a café's is stored), is new: it is counted on a line of
    // its own, Import stays on and the commit adds it. Only exact copies are skipped, and
    // the done phase says so with the same numbers.
    void nearDuplicatesAreCountedApartAndAdded_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("exact");  // the statement's first rows, stored as they are
        QTest::addColumn<int>("near");   // the next ones, stored under another text
        QTest::newRow("the one row near") << 1 << 0 << 1;
        QTest::newRow("every row near") << 3 << 0 << 3;
        QTest::newRow("one exact, one near, one new") << 3 << 1 << 1;
        QTest::newRow("two exact, one near") << 3 << 2 << 1;
    }
    void nearDuplicatesAreCountedApartAndAdded()
    {
        QFETCH(int, rows);
        QFETCH(int, exact);
        QFETCH(int, near);
        TransactionStore &store = m_fixture->store();
        if (exact > 0)
            QCOMPARE(store.importCSV(StatementFiles::knownLayoutCsv(exact)).inserted, qint64(exact));
        // The statement's row i: 1 January 2024 plus i days, -(i + 1),50.
        for (int i = exact; i < exact + near; ++i) {
            // Builds the amount from whole cents: i = 0 gives 150 cents or -1,50, and i = 1 gives
            // -2,50, the same as the statement's row i.
            const Decimal amount = -Decimal::fromParts(i * 100 + 150, -2);
            QVERIFY(store.addTransaction(amount, QStringLiteral("Café %1").arg(i),
                                         QDateTime(QDate(2024, 1, 1).addDays(i), QTime(9, 30)),
                                         std::nullopt, std::nullopt, std::nullopt, std::nullopt));
        }
        const qint64 before = store.transactionCount();
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("a.csv"), StatementFiles::knownLayoutCsv(rows)));
        QVERIFY(sheet);
        QCOMPARE(sheet->duplicateCount(), exact);
        // For 3 rows with one exact and one near: row 0 counts as a duplicate, row 1 as near, row
        // 2 as neither. Two rows are then added to the 2 stored before, which makes 4.
        QCOMPARE(sheet->nearDuplicateCount(), near);
        QCOMPARE(sheet->summary()->text(), L10n::mac_import_found(rows, exact));
        QVERIFY(sheet->nearDuplicates()->isVisibleTo(sheet));
        QCOMPARE(sheet->nearDuplicates()->text(), L10n::mac_import_near_duplicates(near));
        QVERIFY(sheet->commitButton()->isEnabled());
        sheet->commitButton()->click();
        QTRY_COMPARE(sheet->phase(), Phase::done);
        // Near rows are reported among the inserted ones. Only the exact copies appear as skipped.
        QCOMPARE(sheet->resultMessage(), L10n::mac_import_inserted(rows - exact, exact));
        QCOMPARE(store.transactionCount(), before + rows - exact);
    }

    // Rows added out of sight bring the window to them; the done phase says how many and
    // which months: those of the rows this commit added, not of rows another program
    // stored meanwhile.
    void addedRowsOutOfSightMoveTheMonth_data()
    {
        QTest::addColumn<int>("rows");      // one a day from 1 January 2024
        QTest::addColumn<QDate>("shown");   // the month the window shows before
        QTest::addColumn<int>("stored");    // rows stored before, the first ones
        QTest::addColumn<QDate>("after");   // the month it shows after
        QTest::addColumn<QString>("months");
        QTest::addColumn<QDate>("meanwhile");  // another program's row, stored during the preview
        QTest::newRow("one row, another year")
            << 1 << QDate(2026, 12, 1) << 0 << QDate(2024, 1, 1) << "January 2024" << QDate();
        // 40 days from 1 January 2024 are 31 in January and 9 in February. Both months are named,
        // and the window goes to the later one.
        QTest::newRow("two months, neither shown")
            << 40 << QDate(2026, 12, 1) << 0 << QDate(2024, 2, 1) << "January 2024, February 2024" << QDate();
        // 2024 is a leap year: 31 + 29 + 31 = 91 days take the rows to the end of March, so 100
        // rows reach 9 April. A longer series of months is written as first and last with a dash.
        QTest::newRow("a long stretch") << 100 << QDate(2025, 3, 1) << 0 << QDate(2024, 4, 1)
                                        << "January 2024 \u2013 April 2024" << QDate();
        // January is shown already and holds some of the added rows, so the window stays there
        // although later rows follow in February.
        QTest::newRow("a row in the month shown") << 40 << QDate(2024, 1, 1) << 0 << QDate(2024, 1, 1)
                                                  << "January 2024, February 2024" << QDate();
        // The 31 rows stored before are the whole of January. Only the 9 in February are added, so
        // the window leaves January even though rows of this statement are in view there.
        QTest::newRow("only the stored rows in view")
            << 40 << QDate(2024, 1, 1) << 31 << QDate(2024, 2, 1) << "February 2024" << QDate();
        QTest::newRow("another program's row meanwhile") << 40 << QDate(2026, 12, 1) << 0 << QDate(2024, 2, 1)
                                                         << "January 2024, February 2024" << QDate(2025, 6, 15);
    }
    void addedRowsOutOfSightMoveTheMonth()
    {
        QFETCH(int, rows);
        QFETCH(QDate, shown);
        QFETCH(int, stored);
        QFETCH(QDate, after);
        QFETCH(QString, months);
        QFETCH(QDate, meanwhile);
        if (stored > 0)
            QCOMPARE(m_fixture->store().importCSV(StatementFiles::knownLayoutCsv(stored)).inserted, qint64(stored));
        MacScope &scope = m_fixture->root->scope();
        scope.setMonth(shown.startOfDay());
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("a.csv"), StatementFiles::knownLayoutCsv(rows)));
        QVERIFY(sheet);
        if (meanwhile.isValid()) {
            // Through the fixture's own container, as another window or a command-line run.
            auto row = std::make_shared<TransactionEntity>();
            row->setDate(meanwhile.startOfDay());
            row->setAmount(Decimal(-5));
            row->setTransactionDescription(QStringLiteral("Elders"));
            row->setCurrency(QStringLiteral("EUR"));
            // The import time lies a day ahead, so a search for rows imported since the commit
            // began would find this one too. Its month, June 2025, must still not be named.
            row->setImportedAt(QDateTime::currentDateTime().addDays(1));
            m_fixture->context().insert(row);
            QVERIFY(m_fixture->context().save());
        }
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->phase(), Phase::done);
        QCOMPARE(sheet->resultMessage(), L10n::mac_import_inserted(rows - stored, stored));
        // The scope itself has moved, so the rest of the window shows the month too and not only
        // the sheet's message.
        QCOMPARE(scope.month(), after.startOfDay());
        QString expected = L10n::format(u"mac_import_months", {months});
        // The second line is expected only when the window has moved. Its label is taken from the
        // scope after the commit, so it names the month that is now shown.
        if (after != shown)
            expected += u'\n' + L10n::format(u"mac_import_showing_month", {scope.monthLabel()});
        QCOMPARE(sheet->monthsMessage(), expected);
        auto *line = sheet->findChild<QLabel *>(QStringLiteral("importMonths"));
        QVERIFY(line && line->isVisibleTo(sheet));
    }

    // A fresh ledger has no account to offer: the sheet says where the rows go and where
    // accounts are made.
    void noAccountSaysWhereTheRowsGo_data()
    {
        QTest::addColumn<bool>("account");
        QTest::newRow("fresh ledger") << false;
        QTest::newRow("one account") << true;
    }
    void noAccountSaysWhereTheRowsGo()
    {
        QFETCH(bool, account);
        if (account)
            m_fixture->addAccount(QStringLiteral("Zicht"), 20);
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("a.sta"), StatementFiles::mt940()));
        QVERIFY(sheet);
        QCOMPARE(sheet->noAccountNote()->isVisibleTo(sheet), !account);
        // The text is compared in both rows, as the label keeps it while hidden; only its
        // visibility depends on there being an account.
        QCOMPARE(sheet->noAccountNote()->text(), L10n::format(u"mac_import_no_account", {L10n::mac_nav_accounts()}));
        QCOMPARE(sheet->accountPicker()->isEnabled(), account);
        // Having no account does not stop an import: the rows can then be stored without one.
        QVERIFY(sheet->commitButton()->isEnabled());
    }

    // An account made before the first entity stays without one: the sheet offers it
    // beside the entity's own, as the Accounts section lists it, and stores the rows there.
    void anUnassignedAccountIsOffered()
    {
        // The account is made without an entity and before the entity exists. The order matters,
        // as it is the state being tested.
        const QUuid loose = m_fixture->addAccount(QStringLiteral("Zicht"), 30);
        auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Thuis"),
                                                        EntityKind::household, QStringLiteral("BE"),
                                                        QStringLiteral("EUR"), std::nullopt, QStringLiteral("green"), 0);
        QVERIFY(m_fixture->store().financialEntityStore().create(entity).ok());
        m_fixture->root->scope().setEntityId(entity->id());
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("a.ofx"), StatementFiles::ofx()));
        QVERIFY(sheet);
        // The entity has no account of its own, so the single one in scope is the unassigned one.
        // It becomes the target, and the note about having no account stays hidden.
        QCOMPARE(sheet->accountsInScope().size(), 1);
        QCOMPARE(sheet->accountPicker()->count(), 1);
        QCOMPARE(sheet->targetAccountId(), std::optional(loose));
        QVERIFY(!sheet->noAccountNote()->isVisibleTo(sheet));
        QVERIFY(sheet->accountPicker()->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->phase(), Phase::done);
        QCOMPARE(rowsOn(m_fixture->store(), loose).size(), 1);
        // An empty account id asks for rows without an account. There may be none: the rows belong
        // to the unassigned account, which is not the same as belonging to no account.
        QVERIFY(rowsOn(m_fixture->store(), std::nullopt).isEmpty());
    }

    // A statement goes to the account it names for itself (its IBAN, written in any
    // spacing and case), in whatever entity that account is; another pick, or an account
    // that is not stored, is said plainly before the commit, which stays possible.
    void aStatementGoesToTheAccountItNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("named");     // the account preselected; empty: the scope's
        QTest::addColumn<QString>("check");     // "named", "notStored" or "none"
        QByteArray bnp = "Volgnummer;Uitvoeringsdatum;Valutadatum;Bedrag;Valuta rekening;Rekeningnummer;Type verrichting;"
                         "Tegenpartij;Naam van de tegenpartij;Mededeling;Details;Status;Reden van weigering\n";
        // Builds three lines that differ by the day: day 1 gives the number 2024-0121, the date
        // 01/05/2024 and the amount -21,45, and day 3 ends on -23,45.
        for (int day = 1; day <= 3; ++day) {
            bnp += "2024-012" + QByteArray::number(day) + ";0" + QByteArray::number(day) + "/05/2024;0"
                + QByteArray::number(day) + "/05/2024;-2" + QByteArray::number(day)
                + ",45;EUR;BE48001123456727;Kaartbetaling;;;;\"BETALING DELHAIZE GENT\";Geaccepteerd;\n";
        }
        QTest::newRow("a BNP CSV of the business account") << "bnp.csv" << bnp << "BNP Fortis Zakelijk" << "named";
        QTest::newRow("MT940 of the household's account") << "a.sta" << StatementFiles::mt940() << "KBC Zichtrekening"
                                                          << "named";
        QByteArray stranger = bnp;
        // replace changes each occurrence, so all three lines name the unknown account and the
        // file still speaks of a single one.
        stranger.replace("BE48001123456727", "BE71096123456769");
        QTest::newRow("an account not stored") << "other.csv" << stranger << "" << "notStored";
        QTest::newRow("a file that names none") << "a.csv" << StatementFiles::knownLayoutCsv() << "" << "none";
    }
    void aStatementGoesToTheAccountItNames()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, named);
        QFETCH(QString, check);
        FinancialEntityStore &entities = m_fixture->store().financialEntityStore();
        auto home = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Thuis"), EntityKind::household,
                                                      QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                      QStringLiteral("green"), 0);
        auto shop = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Zaak"), EntityKind::company,
                                                      QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                      QStringLiteral("blue"), 1);
        QVERIFY(entities.create(home).ok());
        QVERIFY(entities.create(shop).ok());
        const auto account = [&](const QString &name, const QString &iban, const QUuid &entity, int minutesAgo) {
            const BankAccount made(QUuid::createUuid(), name, BankSource::unknown, iban, std::nullopt,
                                   AccountType::current, QStringLiteral("building.columns"), QStringLiteral("blue"),
                                   false, Decimal(), std::nullopt, entity,
                                   QDateTime::currentDateTime().addSecs(-60 * minutesAgo));
            // A refused write gives a null id, so the three accounts can be checked in one line
            // below before anything relies on them.
            return m_fixture->store().bankAccountStore().upsert(made).ok() ? made.id() : QUuid();
        };
        // Written in lower case with spaces, while the statement has it in capitals without them.
        // The two must still be taken for the same number, and the sheet must show it in capitals.
        const QUuid kbc = account(QStringLiteral("KBC Zichtrekening"), QStringLiteral("be68 5390 0754 7034"), home->id(), 30);
        const QUuid savings = account(QStringLiteral("KBC Spaarrekening"), QStringLiteral("BE17 7370 1234 5621"), home->id(), 20);
        const QUuid bnp = account(QStringLiteral("BNP Fortis Zakelijk"), QStringLiteral("BE48 0011 2345 6727"), shop->id(), 10);
        QVERIFY(!kbc.isNull() && !savings.isNull() && !bnp.isNull());
        m_fixture->store().refreshAfterEntityChange();
        // The household's window, on its savings account.
        m_fixture->root->scope().setEntityId(home->id());
        // The scope points at the savings account, which neither statement names. It is therefore
        // the target only when the file names no stored account, and a named one must win over it.
        m_fixture->root->scope().setAccountId(savings);
        MacImportSheet *sheet = read(m_fixture->write(file, content));
        QVERIFY(sheet);
        QCOMPARE(sheet->phase(), Phase::preview);
        const QHash<QString, QUuid> ids{{QStringLiteral("KBC Zichtrekening"), kbc}, {QStringLiteral("BNP Fortis Zakelijk"), bnp}};
        const QUuid expected = named.isEmpty() ? savings : ids.value(named);
        // For the business account the target lies outside the window's entity: the number in the
        // file counts for more than the environment shown.
        QCOMPARE(sheet->targetAccountId(), std::optional(expected));
        QCOMPARE(sheet->accountPicker()->currentData().toUuid(), expected);
        QLabel *line = sheet->accountCheck();
        // The line appears whenever the file names an account, whether that account is stored or
        // not. Only a file without a number leaves it hidden.
        QCOMPARE(line->isVisibleTo(sheet), check != u"none");
        if (check == u"named") {
            const QString number = named == u"BNP Fortis Zakelijk" ? QStringLiteral("BE48 0011 2345 6727")
                                                                   : QStringLiteral("BE68 5390 0754 7034");
            QCOMPARE(line->text(), L10n::format(u"mac_import_account_named", {number, named}));
            // The business account is offered from the household's window, and named so.
            if (expected == bnp)
                QCOMPARE(sheet->accountPicker()->currentText(), QStringLiteral("BNP Fortis Zakelijk \u00B7 Zaak"));
            // Another pick is said before the commit, which stays possible.
            sheet->accountPicker()->setCurrentIndex(sheet->accountPicker()->findData(savings));
            QCOMPARE(line->text(), L10n::format(u"mac_import_account_other", {number, named, QStringLiteral("KBC Spaarrekening")}));
            QVERIFY(sheet->commitButton()->isEnabled());
            // Puts the named account back, so that the commit below stores the rows where the last
            // check looks for them.
            sheet->accountPicker()->setCurrentIndex(sheet->accountPicker()->findData(expected));
        } else if (check == u"notStored") {
            QCOMPARE(line->text(), L10n::format(u"mac_import_account_not_stored", {QStringLiteral("BE71 0961 2345 6769")}));
        }
        // Each change of account starts a new count, so the button may be off for a moment before
        // it can be clicked.
        QTRY_VERIFY(sheet->commitButton()->isEnabled());
        sheet->commitButton()->click();
        QTRY_COMPARE(sheet->phase(), Phase::done);
        // The number of rows comes from the parsed statement, as it differs by file: three lines
        // in the bank's CSV, one in others.
        QCOMPARE(rowsOn(m_fixture->store(), expected).size(), sheet->preview()->result.transactions.size());
    }

    // A statement's own number is shown as it is: an IBAN in groups of four, an old
    // Belgian number with its dashes, any other number as written, never grouped as if
    // it were an IBAN.
    void accountNumbersAreShownAsWritten_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("shown");
        // Account structure 0: twelve digits, the currency at 19.
        QByteArray coda = StatementFiles::coda();
        // CODA fields go by position, so the new text is as long as the old one, 21 characters. A
        // shorter one would shift the fields that follow it.
        coda.replace("12   BE68539007547034", "10   138536152215 EUR");
        QTest::newRow("CODA, a Belgian account number") << "old.cod" << coda << "138-5361522-15";
        QByteArray ofx = StatementFiles::ofx();
        // Adds an account block whose number is digits only and fits neither an IBAN nor the old
        // Belgian form, so it has to be shown untouched.
        ofx.replace("<STMTRS>", "<STMTRS><CURDEF>EUR\n<BANKACCTFROM>\n<ACCTID>14526877\n</BANKACCTFROM>\n");
        QTest::newRow("OFX, a number of another country") << "a.ofx" << ofx << "14526877";
        QByteArray mt940 = StatementFiles::mt940();
        mt940.replace("KREDBEBB/BE68539007547034", "123456789");
        QTest::newRow("MT940, a short number") << "a.sta" << mt940 << "123456789";
        QTest::newRow("MT940, an IBAN") << "b.sta" << StatementFiles::mt940() << "BE68 5390 0754 7034";
    }
    void accountNumbersAreShownAsWritten()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, shown);
        MacImportSheet *sheet = read(m_fixture->write(file, content));
        QVERIFY(sheet);
        QCOMPARE(sheet->phase(), Phase::preview);
        QVERIFY(sheet->accountCheck()->isVisibleTo(sheet));
        // No account is made in this test, so each number is reported as not stored. That message
        // serves here to show how the number is written.
        QCOMPARE(sheet->accountCheck()->text(), L10n::format(u"mac_import_account_not_stored", {shown}));
    }

    // The bank's own CSV export names its bank by its columns, an OFX by its IBAN's bank
    // code: the preview says which, and the rows are stored with it.
    void theBankIsNamedByItsLayoutOrIBAN_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("bank");
        const auto export_ = [](const char *name) {
            QFile file(QDir(TestPaths::sourceDir()).filePath(QStringLiteral("tests/import/bank-exports/%1").arg(QLatin1String(name))));
            // A file that cannot be opened gives an empty array. The test checks for that first,
            // so a wrong source directory fails there and not as a bank that was not recognised.
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // The bank is kept as an int in the table and turned back in the test. The last file is of
        // a bank without a value of its own: it has to read and commit like the others, marked as
        // unknown.
        for (const auto &[name, bank] : {std::pair("kbc-nl.csv", BankSource::kbc), std::pair("kbc-fr.csv", BankSource::kbc),
                                         std::pair("bnpparibasfortis-nl.csv", BankSource::fortis),
                                         std::pair("bnpparibasfortis-fr.csv", BankSource::fortis),
                                         std::pair("ing-nl.csv", BankSource::ing), std::pair("ing-fr.csv", BankSource::ing),
                                         std::pair("belfius-nl.csv", BankSource::belfius),
                                         std::pair("belfius-fr.csv", BankSource::belfius),
                                         std::pair("keytrade-nl.csv", BankSource::unknown)})
            QTest::newRow(name) << QString::fromLatin1(name) << export_(name) << int(bank);
        QByteArray ofx = StatementFiles::ofx();
        ofx.replace("<STMTRS>", "<STMTRS><CURDEF>EUR\n<BANKACCTFROM>\n<ACCTID>BE43 4000 1234 5601\n</BANKACCTFROM>\n");
        QTest::newRow("OFX of a KBC IBAN") << "kbc.ofx" << ofx << int(BankSource::kbc);
    }
    void theBankIsNamedByItsLayoutOrIBAN()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, bank);
        // Tells an export that could not be opened apart from one that the reader refused.
        QVERIFY(!content.isEmpty());
        MacImportSheet *sheet = read(m_fixture->write(file, content));
        QVERIFY(sheet);
        QCOMPARE(sheet->phase(), Phase::preview);
        QCOMPARE(sheet->preview()->result.detectedBank, BankSource(bank));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("importBank"))->text(), displayName(BankSource(bank)));
        QTRY_VERIFY(sheet->commitButton()->isEnabled());
        sheet->commitButton()->click();
        QTRY_COMPARE(sheet->phase(), Phase::done);
        QVERIFY(!m_fixture->store().transactions().isEmpty());
        // The rows are looked at after the commit, so the bank is proved to be stored with each of
        // them and not only shown in the preview.
        for (const Transaction &row : m_fixture->store().transactions())
            QCOMPARE(row.bankSource(), BankSource(bank));
    }

    // One number kept in two environments (the household's and the company's copy of a
    // shared account): the preview names both, offers both, and the user picks.
    void aNumberOfTwoEnvironmentsNamesBoth()
    {
        FinancialEntityStore &entities = m_fixture->store().financialEntityStore();
        auto home = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Thuis"), EntityKind::household,
                                                      QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                      QStringLiteral("green"), 0);
        auto shop = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Zaak"), EntityKind::company,
                                                      QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                      QStringLiteral("blue"), 1);
        QVERIFY(entities.create(home).ok());
        QVERIFY(entities.create(shop).ok());
        const auto account = [&](const QString &name, const QString &iban, const QUuid &entity, int minutesAgo) {
            const BankAccount made(QUuid::createUuid(), name, BankSource::kbc, iban, std::nullopt, AccountType::current,
                                   QStringLiteral("building.columns"), QStringLiteral("blue"), false, Decimal(),
                                   std::nullopt, entity, QDateTime::currentDateTime().addSecs(-60 * minutesAgo));
            return m_fixture->store().bankAccountStore().upsert(made).ok() ? made.id() : QUuid();
        };
        const QString shared = QStringLiteral("BE68 5390 0754 7034");
        const QUuid other = account(QStringLiteral("Spaarrekening"), QStringLiteral("BE17 7370 1234 5621"), home->id(), 40);
        const QUuid ofShop = account(QStringLiteral("KBC Zakelijk"), shared, shop->id(), 30);
        // Both copies carry the same number. The company's is dated 30 minutes ago and the
        // household's 20, so choosing the household's below cannot rest on it being the older one.
        const QUuid ofHome = account(QStringLiteral("KBC Zichtrekening"), shared, home->id(), 20);
        QVERIFY(!other.isNull() && !ofShop.isNull() && !ofHome.isNull());
        m_fixture->store().refreshAfterEntityChange();
        m_fixture->root->scope().setEntityId(home->id());
        m_fixture->root->scope().setAccountId(other);
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("a.sta"), StatementFiles::mt940()));
        QVERIFY(sheet);
        // The savings account in the scope has another number, so it is not among those named.
        // Only the two copies are.
        QCOMPARE(sheet->namedAccounts().size(), 2);
        // The window's environment's copy goes first; the other is offered too.
        QCOMPARE(sheet->targetAccountId(), std::optional(ofHome));
        QVERIFY(sheet->accountPicker()->findData(ofShop) >= 0);
        // An account of another entity carries that entity's name behind its own, without which
        // the two copies could be confused in the list.
        QCOMPARE(sheet->accountPicker()->itemText(sheet->accountPicker()->findData(ofShop)),
                 QStringLiteral("KBC Zakelijk \u00B7 Zaak"));
        // The line names both copies, each with its entity. It is kept in a variable because it
        // must read the same after another copy is picked: either choice agrees with the file.
        const QString line = L10n::mac_import_account_several(
            QStringLiteral("BE68 5390 0754 7034"), QStringLiteral("KBC Zakelijk \u00B7 Zaak, KBC Zichtrekening \u00B7 Thuis"));
        QCOMPARE(sheet->accountCheck()->text(), line);
        // The user picks the company's.
        sheet->accountPicker()->setCurrentIndex(sheet->accountPicker()->findData(ofShop));
        QCOMPARE(sheet->accountCheck()->text(), line);
        QTRY_VERIFY(sheet->commitButton()->isEnabled());
        sheet->commitButton()->click();
        QTRY_COMPARE(sheet->phase(), Phase::done);
        QCOMPARE(rowsOn(m_fixture->store(), ofShop).size(), 1);
        // The household's copy gets nothing, though it was the target at first. Only the account
        // picked at the moment of the commit counts.
        QCOMPARE(rowsOn(m_fixture->store(), ofHome).size(), 0);
    }

    // A statement whose own account number is a valid IBAN and then 10 MB of digits: the
    // window answers all along (its longest pass is far below what a pass over the text
    // would take; the bench gives the figure), and no account is named.
    void aHugeAccountNumberNeverHoldsTheWindow()
    {
        QByteArray content = StatementFiles::mt940();
        // The valid number stays in front and the digits follow without a break, so a reader that
        // looks only at the beginning would take it for an IBAN.
        content.replace("BE68539007547034", "BE68539007547034" + QByteArray(10 * 1024 * 1024, '7'));
        const QString path = m_fixture->write(QStringLiteral("huge.sta"), content);
        auto *sheet = m_fixture->open<MacImportSheet>(true);
        QVERIFY(sheet);
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 worst = 0;
        QTimer tick;
        tick.setInterval(5);
        // The timer asks for a turn every 5 ms, and the gap between two turns shows how long the
        // event loop was held. The largest gap is kept, as one long pause is what a user would
        // notice.
        connect(&tick, &QTimer::timeout, &tick, [&] {
            worst = std::max(worst, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start();
        // Starts the measurement right before the drop, so opening the sheet is not counted
        // against it.
        last = clock.elapsed();
        QVERIFY(dropOn(sheet->dropZone(), {QUrl::fromLocalFile(path)}));
        // The read as a whole may take long, hence the 2 minutes. What is tested is the longest
        // pause during it and not its total time.
        QVERIFY(QTest::qWaitFor([&] { return sheet->phase() != Phase::parsing; }, 120000));
        // Gives the preview time to be laid out and drawn, since work that follows the change of
        // phase can hold the window too.
        QTest::qWait(50);
        // Adds the last gap, from the latest tick until now, which no further tick would have
        // measured.
        worst = std::max(worst, clock.elapsed() - last);
        QCOMPARE(sheet->phase(), Phase::preview);
        QVERIFY2(worst < 500, qPrintable(QStringLiteral("the window stood still for %1 ms").arg(worst)));
        QVERIFY(!sheet->accountCheck()->isVisibleTo(sheet));
    }

    // The chooser offers the statement files first, then every file.
    void chooserOffersStatementsFirst()
    {
        const QStringList filters = MacDropZone::fileFilters();
        QCOMPARE(filters.size(), 2);
        // The patterns of the first filter are fixed in number and order, with .txt at the end
        // because banks also give out statements under that name. The file's content then decides
        // how it is read.
        QCOMPARE(filters.first(), L10n::string(u"mac_import_filter_statements")
                                      + QStringLiteral(" (*.csv *.cod *.coda *.sta *.mt940 *.940 *.ofx *.qfx *.txt)"));
        QCOMPARE(filters.last(), L10n::string(u"mac_import_filter_all") + QStringLiteral(" (*)"));
    }

    void closingDuringTheReadStoresNothing()
    {
        auto *sheet = m_fixture->open<MacImportSheet>(true);
        QVERIFY(sheet);
        const QString path = m_fixture->write(QStringLiteral("many.csv"), StatementFiles::knownLayoutCsv(2000));
        QVERIFY(dropOn(sheet->dropZone(), {QUrl::fromLocalFile(path)}));
        // Confirms that the sheet is closed in the middle of the read. No event loop has run since
        // the drop, so a fast read cannot have reached the preview.
        QCOMPARE(sheet->phase(), Phase::parsing);
        close(sheet);
        QTRY_VERIFY(!m_fixture->store().isImporting());
        // Lets a result that was already on its way arrive, so that a late commit would be seen in
        // the count below.
        QTest::qWait(50);
        QCOMPARE(m_fixture->store().transactionCount(), qint64(0));
        QVERIFY(!m_fixture->root->openSheet());
    }
};

// Creates the application object before the first widget and runs the slots. The include after it
// is needed because the class with Q_OBJECT stands in a source file, so its generated code has to
// be compiled in here.
QTEST_MAIN(TestMacImportSheet)
#include "tst_MacImportSheet.moc"
