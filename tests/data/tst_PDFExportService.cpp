/*
 * Renders PDF reports from small transaction lists and reads them back with the poppler
 * command-line tools, checking text, page count, page size and fonts. Most tests follow one path:
 * makeReport gives bytes, save() writes them to a shared temporary directory, and poppler()
 * returns a tool's output for matching. Where poppler is not installed these tests are skipped,
 * while the cell text and file permission tests run regardless. The language test switches the
 * default locale only around the rendering call.
 */
#include "core/CalendarDates.h"
#include "data/PDFExportService.h"
#include "data/PDFReportRenderer.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Midday, so that the calendar day stays the same under a small change of offset.
QDateTime noon(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(12, 0), CalendarDates::current());
}

// The counterparty also ends the description, after "Betaling ". The currency is fixed to EUR, so
// a row in another currency has to be built by hand.
Transaction row(const QDateTime &date, const QString &counterparty, const Decimal &amount,
                std::optional<TransactionCategory> category = std::nullopt)
{
    return Transaction(QUuid::createUuid(), date, QStringLiteral("Betaling ") + counterparty, amount,
                       QStringLiteral("EUR"), counterparty, std::nullopt, category, std::nullopt, std::nullopt, false,
                       BankSource::kbc, date);
}

// The output of a poppler tool on the file, or none when the tool is not installed.
std::optional<QString> poppler(const QString &tool, const QStringList &arguments)
{
    // Two kinds of failure stay apart: no value means the tool is absent and the test should skip,
    // while an empty string means it ran badly and the test should fail. After one successful
    // lookup the tests dereference later results directly, which relies on the poppler tools being
    // installed together.
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(tool, arguments);
    // Waits up to 60 seconds. A timeout or a non-zero exit code gives an empty string, which then
    // fails the caller's search for expected text.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestPDFExportService : public QObject
{
    Q_OBJECT

private:
    // Holds the saved PDFs for the whole run and deletes them when the test object is destroyed.
    // Names must differ between tests, or one report overwrites another.
    QTemporaryDir m_dir;

    // Returns the path to hand to poppler, or an empty string when the file cannot be opened or
    // the write falls short.
    QString save(const QByteArray &pdf, const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
            return QString();
        return path;
    }

private Q_SLOTS:
    void cellText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        // Stored as a surrogate pair, so it shows whether the limit counts characters or UTF-16
        // units.
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
        QTest::newRow("short") << "Colruyt" << "Colruyt";
        QTest::newRow("cut at thirty") << QString(40, u'a') << QString(30, u'a');
        // 29 letters and the face make 30 characters but 31 units. Cutting at 30 units would leave
        // half a pair, so the whole face must stay and "bc" must go.
        QTest::newRow("pair at the cut") << QString(29, u'a') + face + "bc" << QString(29, u'a') + face;
        // 31 faces are cut to 30, which is 60 units.
        QTest::newRow("pairs count once") << face.repeated(31) << face.repeated(30);
        // Direction controls are dropped and the other characters keep their stored order, so
        // "gnp.exe" can no longer be displayed as "exe.png". The next two rows cover the isolates,
        // the embeddings and the left-to-right override.
        QTest::newRow("override") << QString::fromUtf8("\u202Egnp.exe\u202C") << "gnp.exe";
        QTest::newRow("isolates") << QString::fromUtf8("a\u2066b\u2067c\u2068d\u2069") << "abcd";
        QTest::newRow("embedding") << QString::fromUtf8("\u202Ax\u202By\u202Dz") << "xyz";
    }

    void cellText()
    {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QCOMPARE(PDFReportRenderer::cellText(text), cell);
    }

    void anEmptyReportIsOnePage()
    {
        const QByteArray pdf = PDFExportService::makeReport({}, noon(2025, 3, 7));
        // Comes before the poppler lookup, so the file signature is checked even where the tools
        // are absent.
        QVERIFY(pdf.startsWith("%PDF"));
        const QString path = save(pdf, "empty.pdf");
        const auto info = poppler("pdfinfo", {path});
        if (!info)
            QSKIP("poppler-utils not installed");
        // The newline in the pattern keeps a count such as 10 from matching as 1.
        QVERIFY2(info->contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(*info));
        // 595 x 842 points is A4 in portrait.
        QVERIFY2(info->contains(QRegularExpression("Page size:\\s+595 x 842 pts")), qPrintable(*info));
        const QString text = *poppler("pdftotext", {"-layout", path, "-"});
        QVERIFY(text.contains("Tillwise"));
        QVERIFY(text.contains("Overview"));
        QVERIFY(text.contains("Transactions"));
        // With no spending to break down, the category section is left out, heading included,
        // while the other two headings stay.
        QVERIFY(!text.contains("Spending by Category"));
        // The literal is split before "0,00" because a C++ hex escape takes in all hex digits that
        // follow, and the zero would become part of \xA0. Either a no-break or a plain space is
        // accepted after the euro sign.
        QVERIFY(text.contains(QString::fromUtf8("\xE2\x82\xAC\xC2\xA0" "0,00")) || text.contains(QString::fromUtf8("\xE2\x82\xAC 0,00")));
        // The page number is the last text on the page; trimming also removes the form feed that
        // pdftotext writes after it.
        QVERIFY(text.trimmed().endsWith("1"));
    }

    void everyRowOnNumberedPages()
    {
        QList<Transaction> rows;
        // One row a day with a name padded to three digits. Without padding, a search for "Winkel
        // 1" would also be met by "Winkel 10", and a lost row could go unnoticed.
        for (int i = 0; i < 200; ++i)
            rows.append(row(noon(2024, 1, 1).addDays(i), QStringLiteral("Winkel %1").arg(i, 3, 10, QChar(u'0')),
                            Decimal(-(i + 1)), TransactionCategory(i % 5)));
        const QString path = save(PDFExportService::makeReport(rows, noon(2025, 3, 7)), "rows.pdf");
        const auto info = poppler("pdfinfo", {path});
        if (!info)
            QSKIP("poppler-utils not installed");
        const QRegularExpressionMatch pages = QRegularExpression("Pages:\\s+(\\d+)").match(*info);
        QVERIFY(pages.hasMatch());
        const int pageCount = pages.captured(1).toInt();
        // 41 rows a full page, fewer on the first.
        QVERIFY2(pageCount >= 5 && pageCount <= 6, qPrintable(*info));
        const QString all = *poppler("pdftotext", {path, "-"});
        for (int i = 0; i < 200; ++i)
            QVERIFY2(all.contains(QStringLiteral("winkel %1").arg(i, 3, 10, QChar(u'0')), Qt::CaseInsensitive),
                     qPrintable(QString::number(i)));
        for (int page = 1; page <= pageCount; ++page) {
            // Equal -f and -l values limit the output to a single page, whose last line must be
            // that page's own number.
            const QString text = *poppler("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), path, "-"});
            QCOMPARE(text.trimmed().section(u'\n', -1).trimmed(), QString::number(page));
        }
        const QString fonts = *poppler("pdffonts", {path});
        // Both weights must come from Nimbus Sans. A DejaVu entry would show that some text was
        // drawn in a substitute font.
        QVERIFY2(fonts.contains("NimbusSans-Regular") && fonts.contains("NimbusSans-Bold"), qPrintable(fonts));
        QVERIFY2(!fonts.contains("DejaVu"), qPrintable(fonts));
    }

    void outsideTextCannotReorderItsRow()
    {
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
        // The override would make a viewer show "redneffo" backwards, as "offender", and the emoji
        // adds a character outside the basic plane to the same cell.
        const QList<Transaction> rows{row(noon(2025, 1, 1), QString::fromUtf8("\u202Eredneffo\u202C Bakkerij ") + face,
                                          Decimal(1500), TransactionCategory::salary)};
        const QString path = save(PDFExportService::makeReport(rows, noon(2025, 3, 7)), "bidi.pdf");
        const auto text = poppler("pdftotext", {path, "-"});
        if (!text)
            QSKIP("poppler-utils not installed");
        // Both the override and the mark that closes it must be gone, and the letters must still
        // be read in the order they were given.
        QVERIFY(!text->contains(QChar(0x202E)));
        QVERIFY(!text->contains(QChar(0x202C)));
        QVERIFY2(text->contains("redneffo bakkerij", Qt::CaseInsensitive), qPrintable(*text));
    }

    void countedOutRowsStayInTheTable()
    {
        // Filed under groceries, a category that does count as spending for Colruyt, so only the
        // goal link can keep these 300 euros out of the total.
        Transaction linked = row(noon(2025, 3, 3), "Spaarpot", Decimal(-300), TransactionCategory::groceries);
        linked.setLinkedGoalId(QUuid::createUuid());
        const QList<Transaction> rows{
            row(noon(2025, 3, 1), "Werkgever", Decimal(2000), TransactionCategory::salary),
            row(noon(2025, 3, 2), "Colruyt", Decimal(-150), TransactionCategory::groceries),
            row(noon(2025, 3, 4), "Naar spaar", Decimal(-500), TransactionCategory::savings),
            row(noon(2025, 3, 5), "Onbekend", Decimal(-50)),
            row(noon(2025, 3, 6), "Terugbetaling", Decimal(-20), TransactionCategory::refunds),
            linked,
        };
        const QString path = save(PDFExportService::makeReport(rows, noon(2025, 3, 7)), "figures.pdf");
        const auto text = poppler("pdftotext", {"-layout", path, "-"});
        if (!text)
            QSKIP("poppler-utils not installed");
        const QString money = QString::fromUtf8("\xE2\x82\xAC");
        // Income 2000, spent 150 + 50 (the refund, the savings and the linked row count out).
        QVERIFY2(text->contains(QRegularExpression(money + "\\s2\\.000,00")), qPrintable(*text));
        QVERIFY2(text->contains(QRegularExpression(money + "\\s200,00")), qPrintable(*text));
        QVERIFY2(text->contains(QRegularExpression(money + "\\s1\\.800,00")), qPrintable(*text));
        // Left out of the totals but still listed in the table.
        QVERIFY(text->contains("Spaarpot", Qt::CaseInsensitive));
        QVERIFY(text->contains(QString::fromUtf8("\xE2\x80\x94")));  // the uncategorised row
        const QTimeZone zone = CalendarDates::current();
        // The period runs from the oldest to the newest date, not from the first to the last list
        // entry: the linked row of 3 March is last in the list. The end date, 6 March, comes from
        // the refund, so rows that are counted out still widen the period.
        QVERIFY(text->contains(LocaleText::mediumDate(noon(2025, 3, 1), zone) + QString::fromUtf8(" \xE2\x80\x93 ")
                               + LocaleText::mediumDate(noon(2025, 3, 6), zone)));
    }

    // A row in dollars is listed in dollars but added to no euro figure, and the report says so.
    void rowsInAnotherCurrencyAreListedNotAdded()
    {
        // Built directly because row() only makes euro rows. It shares the groceries category with
        // Colruyt, so only its currency sets it apart.
        Transaction dollars(QUuid::createUuid(), noon(2025, 3, 3), QStringLiteral("Card payment Target"), Decimal(-700),
                            QStringLiteral("USD"), QStringLiteral("Target"), std::nullopt, TransactionCategory::groceries,
                            std::nullopt, std::nullopt, false, BankSource::unknown, noon(2025, 3, 3));
        const QList<Transaction> rows{row(noon(2025, 3, 1), "Werkgever", Decimal(2000), TransactionCategory::salary),
                                      row(noon(2025, 3, 2), "Colruyt", Decimal(-150), TransactionCategory::groceries),
                                      dollars};
        const QString path = save(PDFExportService::makeReport(rows, noon(2025, 3, 7)), "dollars.pdf");
        const auto text = poppler("pdftotext", {"-layout", path, "-"});
        if (!text)
            QSKIP("poppler-utils not installed");
        // Makes no-break spaces plain and collapses runs of spaces and line breaks, so a sentence
        // wrapped in the layout still matches.
        const QString flat = QString(*text).replace(QChar(0x00A0), u' ').simplified();
        // Only Colruyt's 150 is spent, leaving 2000 - 150 = 1850. Adding the dollars as if they
        // were euros would give 850 spent, which is ruled out below; "€ 1.850,00" does not contain
        // that text.
        QVERIFY2(flat.contains(QString::fromUtf8("€ 150,00")), qPrintable(flat));
        QVERIFY2(flat.contains(QString::fromUtf8("€ 1.850,00")), qPrintable(flat));
        QVERIFY2(!flat.contains(QString::fromUtf8("€ 850,00")), qPrintable(flat));
        // Accepts the dollar amount with or without its minus sign.
        QVERIFY2(flat.contains(QString::fromUtf8("US$ -700,00")) || flat.contains(QString::fromUtf8("US$ 700,00")),
                 qPrintable(flat));
        QVERIFY2(flat.contains(L10n::amounts_other_currency_not_counted(u"EUR"_qs).simplified()), qPrintable(flat));
    }

    // The header's and the table's dates are in the report's language, with the year in full.
    void datesInTheReportsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("generated");
        QTest::addColumn<QString>("period");
        // The header date is written with the full month name and the period with the medium form,
        // so English expects "March 7" in one and "Mar 1" in the other.
        QTest::newRow("en") << "en" << "March 7, 2025" << QString::fromUtf8("Mar 1, 2025 \u2013 Mar 6, 2025");
        QTest::newRow("nl") << "nl" << "7 maart 2025" << QString::fromUtf8("1 mrt 2025 \u2013 6 mrt 2025");
        QTest::newRow("fr") << "fr" << "7 mars 2025" << QString::fromUtf8("1 mars 2025 \u2013 6 mars 2025");
        QTest::newRow("de") << "de" << QString::fromUtf8("7. März 2025") << QString::fromUtf8("1. März 2025 \u2013 6. März 2025");
    }
    void datesInTheReportsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, generated);
        QFETCH(QString, period);
        // Must precede makeReport, which takes its language from the default locale. The reset
        // follows straight after rendering, because a skip or a failed check further down returns
        // early and would leave the language set for later tests.
        QLocale::setDefault(QLocale(language));
        const QList<Transaction> rows{row(noon(2025, 3, 1), "Werkgever", Decimal(2000), TransactionCategory::salary),
                                      row(noon(2025, 3, 6), "Colruyt", Decimal(-150), TransactionCategory::groceries)};
        // The language in the name gives each data row a file of its own.
        const QString path = save(PDFExportService::makeReport(rows, noon(2025, 3, 7)), "dates-" + language + ".pdf");
        QLocale::setDefault(QLocale::system());
        const auto text = poppler("pdftotext", {"-layout", path, "-"});
        if (!text)
            QSKIP("poppler-utils not installed");
        const QString flat = QString(*text).replace(QChar(0x00A0), u' ');
        QVERIFY2(flat.contains(generated), qPrintable(flat));
        QVERIFY2(flat.contains(period), qPrintable(flat));
        // The table's first date, the newest row's.
        QVERIFY2(flat.contains(period.section(QString::fromUtf8(" \u2013 "), 1)), qPrintable(flat));
        // Rules out short dates with a two-digit year, such as 01/03/25, anywhere in the report.
        QVERIFY(!flat.contains(u"/25"));
    }

    void exportFileIsPrivate()
    {
        const std::optional<QString> path = PDFExportService::exportFile({row(noon(2025, 3, 1), "x", Decimal(1))});
        QVERIFY(path);
        const QFileInfo file(*path);
        QVERIFY(file.fileName().startsWith("Tillwise-report-"));
        QVERIFY(file.fileName().endsWith(".pdf"));
        // Only the owner may read or write the report; the User flags are the same rights as seen
        // by the user running the test.
        QCOMPARE(file.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                         | QFileDevice::WriteUser);
        QVERIFY(file.absolutePath() != QDir::tempPath());
        // exportFile makes its own directory outside m_dir, so it is not cleaned up with the other
        // reports and has to be removed here.
        QDir(file.absolutePath()).removeRecursively();
    }
};

// Unlike the guiless form, this creates a GUI application when Qt Gui is part of the build, which
// Qt's font classes need.
QTEST_MAIN(TestPDFExportService)
#include "tst_PDFExportService.moc"
