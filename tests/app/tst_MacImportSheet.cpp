#include "import/CSVParserError.h"
#include "import/StatementFile.h"
#include "localization/L10n.h"
#include "sheets/MacColumnMappingSheet.h"
#include "sheets/MacDropZone.h"
#include "sheets/MacImportSheet.h"
#include "stores/FinancialEntityStore.h"
#include "model/EntityKind.h"
#include "model/FinancialEntity.h"
#include "stores/TransactionStore.h"

#include "SheetTesting.h"
#include "StatementFiles.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>
#include <QUrl>

Q_DECLARE_METATYPE(MacImportSheet::Phase)

namespace {

using Phase = MacImportSheet::Phase;

// A drag of these URLs over the widget, then the drop; whether the drop was taken.
bool dropOn(QWidget *target, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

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
    const ColumnRole roles[] = {ColumnRole::date, ColumnRole::amount, ColumnRole::counterparty};
    for (int column = 0; column < 3; ++column)
        mapping->picker(column)->setCurrentIndex(mapping->picker(column)->findData(int(roles[column])));
}

} // namespace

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
        if (!QTest::qWaitFor([&] { return sheet->phase() != Phase::parsing; }, 20000))
            return nullptr;
        if (sheet->phase() != expected)
            qWarning("phase %d, message %s", int(sheet->phase()), qPrintable(sheet->resultMessage()));
        return sheet;
    }

    void close(MacImportSheet *sheet)
    {
        QPointer<MacImportSheet> guard(sheet);
        sheet->reject();
        QTRY_VERIFY(!guard);
    }

private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        m_fixture = std::make_unique<SheetFixture>();
        QVERIFY(m_fixture->isValid());
    }
    void cleanup() { m_fixture.reset(); }

    void eachFormatPreviewsThenCommitsOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("remapOff");
        QTest::newRow("CODA") << "a.cod" << StatementFiles::coda() << true;
        QTest::newRow("MT940") << "a.sta" << StatementFiles::mt940() << true;
        QTest::newRow("OFX") << "a.ofx" << StatementFiles::ofx() << true;
        QTest::newRow("CSV") << "a.csv" << StatementFiles::knownLayoutCsv() << false;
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
        QVERIFY(dropOn(sheet->dropZone(), {QUrl::fromLocalFile(path), QUrl::fromLocalFile(junk)}));
        QTRY_COMPARE(sheet->phase(), Phase::preview);
        QCOMPARE(sheet->preview()->filename, name);
        QCOMPARE(sheet->preview()->result.transactions.size(), 1);
        QCOMPARE(sheet->previewList()->topLevelItemCount(), 1);
        QCOMPARE(sheet->summary()->text(), L10n::mac_import_found(1, 0));
        if (remapOff)
            QVERIFY(!sheet->remapButton()->isEnabled());
        QVERIFY(sheet->commitButton()->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->phase(), Phase::done);
        QCOMPARE(sheet->resultMessage(), L10n::mac_import_inserted(1, 0));
        QCOMPARE(m_fixture->store().transactionCount(), qint64(1));
        QTest::keyClick(sheet, Qt::Key_Return);  // done closes
        QTRY_VERIFY(!m_fixture->root->openSheet());

        // The same file again adds nothing and says why.
        sheet = read(path);
        QVERIFY(sheet);
        QCOMPARE(sheet->duplicateCount(), 1);
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->phase(), Phase::done);
        QCOMPARE(sheet->resultMessage(), L10n::mac_import_inserted(0, 1));
        QCOMPARE(m_fixture->store().transactionCount(), qint64(1));
    }

    void dropZoneTakesOnlyLocalFiles()
    {
        auto *sheet = m_fixture->open<MacImportSheet>(true);
        QVERIFY(sheet);
        QSignalSpy chosen(sheet->dropZone(), &MacDropZone::fileChosen);
        QVERIFY(!dropOn(sheet->dropZone(), {QUrl(QStringLiteral("https://example.org/a.cod"))}));
        QVERIFY(!dropOn(sheet->dropZone(), {}));
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(sheet->phase(), Phase::picking);
        // A hovering drag lights the zone; leaving puts it back.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(m_fixture->write(QStringLiteral("b.cod"), StatementFiles::coda()))});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(sheet->dropZone(), &enter);
        QVERIFY(sheet->dropZone()->isTargeted());
        QCOMPARE(sheet->dropZone()->symbol()->property("symbolName").toString(), QStringLiteral("arrow.down.doc.fill"));
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(sheet->dropZone(), &leave);
        QVERIFY(!sheet->dropZone()->isTargeted());
        // The chooser: cancelling calls nothing, a choice reads the file.
        QString answer;
        MacDropZone::setChooser([&answer](QWidget *) { return answer; });
        sheet->dropZone()->chooseButton()->click();
        QCOMPARE(chosen.count(), 0);
        answer = m_fixture->write(QStringLiteral("c.ofx"), StatementFiles::ofx());
        sheet->dropZone()->chooseButton()->click();
        MacDropZone::setChooser({});
        QCOMPARE(chosen.count(), 1);
        QTRY_COMPARE(sheet->phase(), Phase::preview);
    }

    void fileDroppedOnWindowOpensTheSheet()
    {
        const QString path = m_fixture->write(QStringLiteral("a.sta"), StatementFiles::mt940());
        QVERIFY(dropOn(m_fixture->root.get(), {QUrl::fromLocalFile(path)}));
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
        sheet->accountPicker()->setCurrentIndex(sheet->accountPicker()->findData(second));
        QCOMPARE(sheet->targetAccountId(), std::optional(second));
        QTRY_COMPARE(sheet->duplicateCount(), 0);
        QCOMPARE(sheet->summary()->text(), L10n::mac_import_found(1, 0));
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
        QVERIFY(m_fixture->store().financialEntityStore().create(entity).ok());
        const QUuid elsewhere = m_fixture->addAccount(QStringLiteral("Elders"), 30);
        const QUuid mine = m_fixture->addAccount(QStringLiteral("Mijn"), 20, entity->id());
        m_fixture->root->scope().setEntityId(entity->id());
        m_fixture->root->scope().setAccountId(elsewhere);
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("a.ofx"), StatementFiles::ofx()));
        QVERIFY(sheet);
        QCOMPARE(sheet->accountsInScope().size(), 1);
        QCOMPARE(sheet->targetAccountId(), std::optional(mine));
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->phase(), Phase::done);
        QCOMPARE(rowsOn(m_fixture->store(), mine).size(), 1);
    }

    void fiftyOfFiftyOneRowsListed()
    {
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
        QCOMPARE(mapping->titleLabels().at(0)->text(), L10n::mac_column_unnamed(1));
        // Blank fields are left out, the others trimmed of spaces and tabs.
        QCOMPARE(mapping->sampleLabels().at(2)->property("fullText").toString(),
                 QStringLiteral("Bakker   \u00B7   Krant"));
        auto choose = [mapping](int column, ColumnRole role) {
            QComboBox *picker = mapping->picker(column);
            picker->setCurrentIndex(picker->findData(int(role)));
        };
        for (int column = 0; column < 3; ++column)
            choose(column, ColumnRole::ignore);
        QVERIFY(mapping->warning()->isVisibleTo(mapping));
        QVERIFY(!mapping->commitButton()->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(sheet->phase(), Phase::needsMapping);
        choose(0, ColumnRole::date);
        QVERIFY(mapping->warning()->isVisibleTo(mapping));
        choose(1, ColumnRole::amount);
        choose(2, ColumnRole::counterparty);
        QVERIFY(!mapping->warning()->isVisibleTo(mapping));
        QCOMPARE(mapping->mapping().size(), 3);
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->phase(), Phase::done);
        // The row without any text is left out by the reader.
        QCOMPARE(sheet->resultMessage(), L10n::mac_import_inserted(2, 0));
        QCOMPARE(rowsOn(m_fixture->store(), target).size(), 2);
        close(sheet);

        // The headers are known now: straight to the preview, and nothing new to add.
        sheet = read(path);
        QVERIFY(sheet);
        QCOMPARE(sheet->phase(), Phase::preview);
        QCOMPARE(sheet->duplicateCount(), 2);
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->phase(), Phase::done);
        QCOMPARE(sheet->resultMessage(), L10n::mac_import_inserted(0, 2));
    }

    void mappingCancelClosesTheSheet()
    {
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("u.csv"), StatementFiles::unnamedColumnsCsv()),
                                     Phase::needsMapping);
        QVERIFY(sheet && sheet->mappingSheet());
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
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(StatementFile::maximumBytes + 1));
        } else {
            // Binary bytes without a line break.
            QByteArray junk;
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
        // The CSV reader itself refuses bytes that are no text.
        if (name == u"junk.bin")
            QCOMPARE(sheet->resultMessage(), CSVParserError::notText().errorDescription());
        QCOMPARE(m_fixture->store().transactionCount(), qint64(0));
    }

    // What the reader left out is told beside the preview, as the reader told it.
    void readerWarningsAreShown()
    {
        QByteArray statement = StatementFiles::mt940();
        statement.replace(":62F:C240331EUR987,50", ":62F:C240331EUR900,00");
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("w.sta"), statement));
        QVERIFY(sheet);
        const QList<ImportWarning> warnings = sheet->preview()->result.warnings;
        QCOMPARE(warnings.size(), 1);
        QVERIFY(sheet->warnings()->isVisibleTo(sheet));
        QCOMPARE(sheet->warnings()->text(), warnings.first().text);
        close(sheet);

        sheet = read(m_fixture->write(QStringLiteral("c.sta"), StatementFiles::mt940()));
        QVERIFY(sheet);
        QVERIFY(!sheet->warnings()->isVisibleTo(sheet));
        close(sheet);
    }

    void refusedSaveShowsTheStoreError()
    {
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("a.cod"), StatementFiles::coda()));
        QVERIFY(sheet);
        QVERIFY(m_fixture->refuse(QStringLiteral("TransactionEntity"), QStringLiteral("INSERT")));
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->phase(), Phase::failed);
        QVERIFY(m_fixture->store().lastError());
        QCOMPARE(sheet->resultMessage(), m_fixture->store().lastError()->localizedDescription());
        QVERIFY(sheet->resultMessage() != L10n::mac_import_unreadable());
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
        sheet->mappingSheet()->commitButton()->click();
        // The file is read again off the GUI thread; meanwhile the sheet says it is reading.
        QCOMPARE(sheet->phase(), Phase::parsing);
        auto *indicator = sheet->findChild<QProgressBar *>(QStringLiteral("readingIndicator"));
        QVERIFY(indicator && indicator->isVisible());
        close(sheet);
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QCOMPARE(m_fixture->store().transactionCount(), qint64(0));
        // Nor is the mapping remembered: the same file asks again.
        sheet = read(path, Phase::needsMapping);
        QVERIFY(sheet);
        QCOMPARE(sheet->phase(), Phase::needsMapping);
    }

    // The rows are written off the GUI thread: the preview stays meanwhile, nothing in it
    // can start a second commit or change the target, and closing the sheet lets the commit
    // finish and store every row.
    void closingDuringTheCommitStoresItsRows()
    {
        constexpr int rows = 2000;
        const QUuid target = m_fixture->addAccount(QStringLiteral("Zicht"), 20);
        MacImportSheet *sheet = read(m_fixture->write(QStringLiteral("many.csv"), StatementFiles::knownLayoutCsv(rows)));
        QVERIFY(sheet);
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(sheet->phase(), Phase::preview);
        QVERIFY(m_fixture->store().isImporting());
        QVERIFY(sheet->findChild<QProgressBar *>(QStringLiteral("committingIndicator"))->isVisible());
        QVERIFY(!sheet->commitButton()->isEnabled());
        QVERIFY(!sheet->accountPicker()->isEnabled());
        QVERIFY(!sheet->cancelButton()->isEnabled());
        sheet->commitButton()->click();
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(sheet->phase(), Phase::preview);
        close(sheet);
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
        const ImportResult statement = sheet->preview()->result;
        close(sheet);
        // Rows 0-2 on the second account, rows 3-4 on the first.
        const auto storeRows = [&store, &statement](qsizetype from, qsizetype count, const QUuid &account) {
            ImportResult part;
            part.transactions = statement.transactions.mid(from, count);
            return store.commitImport(part, account, false).inserted == count;
        };
        QVERIFY(storeRows(0, 3, second));
        QVERIFY(storeRows(3, 2, first));
        const auto expected = [&store, &statement](const QUuid &account) {
            return store.checkImportForDuplicates(statement, account).totalDuplicateCount();
        };
        QCOMPARE(expected(first), 2);
        QCOMPARE(expected(second), 3);
        if (warm)
            (void)store.transactions();
        else
            store.invalidateCaches();
        QCOMPARE(store.hasLoadedTransactions(), warm);

        sheet = read(path);
        QVERIFY(sheet);
        QCOMPARE(sheet->targetAccountId(), std::optional(first));
        QCOMPARE(sheet->duplicateCount(), 2);
        QCOMPARE(sheet->summary()->text(), L10n::mac_import_found(8, 2));
        QCOMPARE(store.hasLoadedTransactions(), warm);
        sheet->accountPicker()->setCurrentIndex(sheet->accountPicker()->findData(second));
        QTRY_COMPARE(sheet->duplicateCount(), 3);
        QCOMPARE(store.hasLoadedTransactions(), warm);

        // Row 5 stored on the first account meanwhile: the next count sees it.
        QVERIFY(storeRows(5, 1, first));
        if (warm)
            (void)store.transactions();
        sheet->accountPicker()->setCurrentIndex(sheet->accountPicker()->findData(first));
        QTRY_COMPARE(sheet->duplicateCount(), 3);
        QCOMPARE(store.hasLoadedTransactions(), warm);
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
        m_fixture->root->setSection(MacSection::goals);
        constexpr int rows = 3000;
        const QByteArray content = StatementFiles::knownLayoutCsv(rows);
        QCOMPARE(m_fixture->store().importCSV(content).inserted, qint64(rows));
        m_fixture->store().invalidateCaches();
        QVERIFY(!m_fixture->store().hasLoadedTransactions());
        auto *sheet = m_fixture->open<MacImportSheet>(true);
        QVERIFY(sheet);
        QPointer<MacImportSheet> guard(sheet);
        QVERIFY(dropOn(sheet->dropZone(), {QUrl::fromLocalFile(m_fixture->write(QStringLiteral("a.csv"), content))}));
        QVERIFY(QTest::qWaitFor([&] { return sheet->isReadingLedger() || sheet->phase() != Phase::parsing; }, 20000));
        QVERIFY2(sheet->isReadingLedger(), "the ledger read ended before the test could close the sheet");
        QCOMPARE(sheet->phase(), Phase::parsing);
        if (window) {
            m_fixture.reset();
            QVERIFY(!guard);
            return;
        }
        sheet->reject();
        QTRY_VERIFY(!guard);
        QVERIFY(!m_fixture->store().hasLoadedTransactions());
        QCOMPARE(m_fixture->store().transactionCount(), qint64(rows));
        QVERIFY(!m_fixture->root->openSheet());
    }

    void closingDuringTheReadStoresNothing()
    {
        auto *sheet = m_fixture->open<MacImportSheet>(true);
        QVERIFY(sheet);
        const QString path = m_fixture->write(QStringLiteral("many.csv"), StatementFiles::knownLayoutCsv(2000));
        QVERIFY(dropOn(sheet->dropZone(), {QUrl::fromLocalFile(path)}));
        QCOMPARE(sheet->phase(), Phase::parsing);
        close(sheet);
        QTRY_VERIFY(!m_fixture->store().isImporting());
        QTest::qWait(50);
        QCOMPARE(m_fixture->store().transactionCount(), qint64(0));
        QVERIFY(!m_fixture->root->openSheet());
    }
};

QTEST_MAIN(TestMacImportSheet)
#include "tst_MacImportSheet.moc"
