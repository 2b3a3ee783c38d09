/*
 * Checks that Qt's own texts appear in the language of the window. One test loads Qt's base table
 * by hand for a given language, puts the fallback translator over it and reads two file chooser
 * texts through the application. The other sets the default locale and leaves the loading to the
 * shell's install function. Both skip when the table is not found, so a machine without Qt's
 * translations reports no failure.
 */
#include "localization/L10n.h"
#include "shell/QtTranslations.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

// The file chooser in the window's language: Qt's table, and its type names ("Folder")
// where a table keeps them under the chooser's older context.
class TestQtTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The default locale is shared by the whole process, so it is put back after each test row.
    void cleanup() { QLocale::setDefault(QLocale(QStringLiteral("en_GB"))); }

    void chooserTypeNamesAreTranslated_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("nl") << "nl";
        QTest::newRow("fr") << "fr";
        QTest::newRow("de") << "de";
    }
    void chooserTypeNamesAreTranslated()
    {
        QFETCH(QString, language);
        QTranslator table;
        if (!table.load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QSKIP("Qt's translations (qt6-translations-l10n) are not installed");
        ContextFallbackTranslator fallback(table, nullptr);
        // Qt asks the translator installed last first, so the fallback goes in after the table it
        // wraps and is consulted before it.
        QVERIFY(QCoreApplication::installTranslator(&table));
        QVERIFY(QCoreApplication::installTranslator(&fallback));
        QTemporaryDir folder;
        const QString folderType = QAbstractFileIconProvider().type(QFileInfo(folder.path()));
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        // Both texts are already held in strings, so the checks below no longer need the
        // translators installed.
        QCoreApplication::removeTranslator(&fallback);
        QCoreApplication::removeTranslator(&table);
        QVERIFY2(folderType != u"Folder", qPrintable(folderType));
        QVERIFY(!folderType.isEmpty());
        QVERIFY(lookIn != u"Look in:");
    }

    // The window installs the table of its texts' language, when the system has one.
    void installFollowsTheTexts()
    {
        QLocale::setDefault(QLocale(QStringLiteral("nl_BE")));
        QCOMPARE(L10n::activeLocale().language(), QLocale::Dutch);
        if (!QtTranslations::install(*QCoreApplication::instance()))
            QSKIP("Qt's translations (qt6-translations-l10n) are not installed");
        QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("Map"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Files of type:"), QStringLiteral("Bestanden van type:"));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_QtTranslations.moc"
