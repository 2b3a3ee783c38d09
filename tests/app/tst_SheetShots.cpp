/*
 * Walks the import and quick entry sheets through their states and saves a picture of each, once
 * per language. Files are written by the fixture and handed over as simulated drag and drop, as a
 * user would do it. The pictures are not compared with anything; what is checked is that the
 * import sheet reaches the expected phase before its picture is taken. Each sheet is dismissed
 * before the next one opens.
 */
#include "localization/L10n.h"
#include "sheets/MacColumnMappingSheet.h"
#include "sheets/MacDropZone.h"
#include "sheets/MacImportSheet.h"
#include "sheets/MacQuickEntrySheet.h"
#include "model/TransactionCategory.h"

#include "SheetTesting.h"
#include "StatementFiles.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

class TestSheetShots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en_GB";
        QTest::newRow("nl") << "nl_BE";
        QTest::newRow("fr") << "fr_BE";
    }
    void shots()
    {
        QFETCH(QString, lang);
        QLocale::setDefault(QLocale(lang));
        // The target directory comes from the SHOTS environment variable and has to exist already,
        // as saving a picture creates no directories.
        const QString dir = QString::fromLocal8Bit(qgetenv("SHOTS"));
        SheetFixture f;
        f.addAccount(QStringLiteral("Zichtrekening"), 20);
        f.addAccount(QStringLiteral("Spaarrekening"), 10);
        // Waits 50 ms so pending layout and painting are done. The first two letters of the locale
        // end the name, as in import-done-nl.png.
        auto grab = [&](QWidget *w, const QString &name) {
            QTest::qWait(50);
            w->grab().save(dir + u'/' + name + u'-' + lang.left(2) + u".png");
        };
        // Sends the enter event before the drop, the order of a real drag. Both are delivered
        // synchronously, so the data on the stack outlives its use.
        auto drop = [](QWidget *t, const QString &path) {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(t, &enter);
            QDropEvent d(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(t, &d);
        };
        auto *s = f.open<MacImportSheet>(true);
        grab(s, "import-picking");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(f.write("x.cod", StatementFiles::coda()))});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Only the enter event is sent, without a drop, so the picture shows the zone while a drag
        // hovers over it.
        QCoreApplication::sendEvent(s->dropZone(), &enter);
        grab(s, "import-targeted");
        drop(s->dropZone(), f.write("many.csv", StatementFiles::knownLayoutCsv(60)));
        // Polls until the phase is reached, since the result need not be there when the drop
        // returns.
        QTRY_COMPARE(s->phase(), MacImportSheet::Phase::preview);
        grab(s, "import-preview");
        QTest::keyClick(s, Qt::Key_Return);
        grab(s, "import-done");
        s->reject();
        QTest::qWait(50);
        s = f.open<MacImportSheet>(true);
        drop(s->dropZone(), f.write("u.csv", StatementFiles::unnamedColumnsCsv()));
        QTRY_COMPARE(s->phase(), MacImportSheet::Phase::needsMapping);
        auto *m = s->mappingSheet();
        // The entry is looked up by its role value, not by its text, so the same step works in
        // each language.
        for (int c = 0; c < 3; ++c) m->picker(c)->setCurrentIndex(m->picker(c)->findData(int(ColumnRole::ignore)));
        grab(s, "import-mapping");
        s->reject();
        QTest::qWait(50);
        s = f.open<MacImportSheet>(true);
        // A hundred identical control bytes form no statement, which leads the sheet to its failed
        // phase.
        QByteArray junk(100, '\x01');
        drop(s->dropZone(), f.write("j.bin", junk));
        QTRY_COMPARE(s->phase(), MacImportSheet::Phase::failed);
        grab(s, "import-failed");
        s->reject();
        QTest::qWait(50);
        auto *q = f.open<MacQuickEntrySheet>(false);
        grab(q, "quick-empty");
        QTest::keyClicks(q->amountField(), "12,50");
        QTest::keyClicks(q->merchantField(), "Bakkerij Peeters");
        q->setCategory(AnyCategory::builtIn(TransactionCategory::groceries), TransactionSubcategory::bakery);
        grab(q, "quick-filled");
        q->reject();
        QTest::qWait(50);
    }
};
QTEST_MAIN(TestSheetShots)
#include "tst_SheetShots.moc"
