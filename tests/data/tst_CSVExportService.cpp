/*
 * Checks the CSV export by comparing its output with exact text. Small transaction lists built by
 * row() go through csvString, and the result is compared whole or split into lines and cells;
 * formatAmount is also called on its own for rounding and digits. The locale test changes Qt's
 * process-wide default locale, which cleanup() puts back after each test. The last test goes
 * through exportFile, reads the file back and compares it with what csvString gives for the same
 * rows.
 */
#include "core/CalendarDates.h"
#include "data/CSVExportService.h"
#include "model/BankAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTest>

namespace {

// Midday in the calendar's own zone keeps a row well clear of midnight, where a small offset would
// move it to a neighbouring day and change the printed date.
QDateTime noon(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(12, 0), CalendarDates::current());
}

// Takes only the fields a CSV cell is made from; the rest are fixed. The id is new on each call,
// and the date is passed twice to the constructor.
Transaction row(const QDateTime &date, const QString &description, const Decimal &amount,
                const OptionalText &counterparty = std::nullopt, const OptionalText &communication = std::nullopt,
                std::optional<TransactionCategory> category = std::nullopt,
                std::optional<TransactionSubcategory> subcategory = std::nullopt,
                std::optional<QUuid> accountId = std::nullopt)
{
    return Transaction(QUuid::createUuid(), date, description, amount, QStringLiteral("EUR"), counterparty,
                       communication, category, subcategory, std::nullopt, false, BankSource::kbc, date, std::nullopt,
                       accountId);
}

const QUuid savings("{55555555-5555-5555-5555-555555555555}");

// The account cell of the only row for a map and an account.
QString accountCell(const QHash<QUuid, QString> &names, const std::optional<QUuid> &accountId)
{
    // Works only for text without line breaks or semicolons: the last line is then the row, and
    // zero-based field 8 is the ninth cell, Account. An absent ninth field comes back as an empty
    // string.
    const QByteArray csv = CSVExportService::csvString(
        {row(noon(2025, 3, 1), "x", Decimal(1), std::nullopt, std::nullopt, std::nullopt, std::nullopt, accountId)},
        names);
    return QString::fromUtf8(csv.split('\n').last()).section(u';', 8);
}

} // namespace

class TestCSVExportService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and after each data row, so a locale set by
    // asciiDigitsInEveryLocale cannot leak into later tests.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void goldenBytes()
    {
        // Given as 1 March, 5 March, 28 February, so the expected newest-first order differs from
        // both the input order and its reverse. Only the first row has an account id.
        const QList<Transaction> rows{
            row(noon(2025, 3, 1), "Colruyt Gent", Decimal::fromParts(-4250, -2), QStringLiteral("Colruyt"),
                std::nullopt, TransactionCategory::groceries, TransactionSubcategory::supermarket, savings),
            row(noon(2025, 3, 5), "Huur; maart \"app 2\"", Decimal(-950), QStringLiteral("Immo Peeters"),
                QStringLiteral("Huur\nmaart")),
            row(noon(2025, 2, 28), "Loon", Decimal::fromParts(3250125, -3), std::nullopt, std::nullopt,
                TransactionCategory::salary),
        };
        const QHash<QUuid, QString> names{{savings, "Spaar"}, {BankAccount::defaultAccountID(), "Zicht"}};
        // Quotes inside a quoted cell are doubled, a line break stays inside its quotes, and no
        // newline follows the last row. The amount 3250.125 prints as 3250,12 because a tie goes
        // to the even digit. Rows without an account id take the default account's name, Zicht.
        const QByteArray expected =
            "Date;Description;Amount;Currency;Category;Subcategory;Counterparty;Communication;Account\n"
            "05/03/2025;\"Huur; maart \"\"app 2\"\"\";-950,00;EUR;;;Immo Peeters;\"Huur\nmaart\";Zicht\n"
            "01/03/2025;Colruyt Gent;-42,50;EUR;Groceries;Supermarket;Colruyt;;Spaar\n"
            "28/02/2025;Loon;3250,12;EUR;Salary;;;;Zicht";
        QCOMPARE(CSVExportService::csvString(rows, names), expected);
        // Without names: eight columns, the same rows.
        const QByteArray bare = CSVExportService::csvString(rows, {});
        // The newline straight after Communication proves that the Account heading is gone.
        QVERIFY(bare.startsWith("Date;Description;Amount;Currency;Category;Subcategory;Counterparty;Communication\n"));
        // Three semicolons stand for empty subcategory, counterparty and communication; a fourth
        // would mean an Account cell was still written.
        QVERIFY(bare.endsWith("\n28/02/2025;Loon;3250,12;EUR;Salary;;;"));
    }

    void noTransactionsIsTheHeaderAlone()
    {
        QCOMPARE(CSVExportService::csvString({}, {}),
                 QByteArray("Date;Description;Amount;Currency;Category;Subcategory;Counterparty;Communication"));
    }

    void equalDatesKeepTheirOrder()
    {
        const QList<Transaction> rows{row(noon(2025, 3, 1), "first", Decimal(1)),
                                      row(noon(2025, 3, 1), "second", Decimal(2)),
                                      row(noon(2025, 3, 2), "later", Decimal(3))};
        const QList<QByteArray> lines = CSVExportService::csvString(rows, {}).split('\n');
        QVERIFY(lines[1].contains("later"));
        QVERIFY(lines[2].contains("first"));
        QVERIFY(lines[3].contains("second"));
    }

    void outsideText_data()
    {
        // Two rules combine here. A leading =, +, -, @, tab or carriage return gets an apostrophe
        // in front, so a spreadsheet reads the cell as text; a semicolon, quote, line feed or
        // carriage return anywhere puts the cell in quotes. The "formula" row needs both, "tab"
        // only the first, and "equals inside" neither.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        QTest::newRow("formula") << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\"";
        QTest::newRow("plus") << "+32 475 12 34 56" << "'+32 475 12 34 56";
        QTest::newRow("minus") << "-2+3" << "'-2+3";
        QTest::newRow("at") << "@SUM(1)" << "'@SUM(1)";
        QTest::newRow("tab") << "\tcmd" << "'\tcmd";
        QTest::newRow("carriage return first") << "\rcmd" << "\"'\rcmd\"";
        QTest::newRow("carriage return inside") << "a\rb" << "\"a\rb\"";
        QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
        QTest::newRow("semicolon") << "a;b" << "\"a;b\"";
        QTest::newRow("equals inside") << "a=b" << "a=b";
        QTest::newRow("plain") << "Bakkerij" << "Bakkerij";
    }

    void outsideText()
    {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        // The same in each of the four outside-text columns.
        const QList<Transaction> rows{row(noon(2025, 3, 1), text, Decimal(-5), text, text,
                                          std::nullopt, std::nullopt, savings)};
        // Takes all that follows the header's newline instead of splitting into lines, because the
        // cell under test may itself hold a line feed.
        const QString line = QString::fromUtf8(CSVExportService::csvString(rows, {{savings, text}})).section(u'\n', 1);
        // The amount -5,00 keeps its bare minus: the apostrophe rule applies to outside text, not
        // to amounts.
        QCOMPARE(line, QStringLiteral("01/03/2025;%1;-5,00;EUR;;;%1;%1;%1").arg(cell));
    }

    void accountNames()
    {
        const QHash<QUuid, QString> names{{savings, "Spaar"}, {BankAccount::defaultAccountID(), "Zicht"}};
        QCOMPARE(accountCell(names, savings), QStringLiteral("Spaar"));
        // An id missing from the map falls back to the default account's name, just as a row with
        // no id does. When the map lacks the default account too, the cell is empty.
        QCOMPARE(accountCell(names, QUuid::createUuid()), QStringLiteral("Zicht"));
        QCOMPARE(accountCell(names, std::nullopt), QStringLiteral("Zicht"));
        QCOMPARE(accountCell({{savings, "Spaar"}}, std::nullopt), QString());
    }

    void amounts_data()
    {
        QTest::addColumn<Decimal>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << Decimal::fromParts(-125, -1) << "-12,50";
        QTest::newRow("zero") << Decimal(0) << "0,00";
        QTest::newRow("seven figures") << Decimal::fromParts(1234567891, -3) << "1234567,89";
        // 0.125 and 0.135 both lie halfway between two cents; each goes to the even neighbour,
        // 0.12 and 0.14. Rounding half up would give 0,13 for the first.
        QTest::newRow("tie to even down") << Decimal::fromParts(125, -3) << "0,12";
        QTest::newRow("tie to even up") << Decimal::fromParts(135, -3) << "0,14";
        // -0.004 rounds to zero and must lose its sign, so "-0,00" is wrong.
        QTest::newRow("rounds to zero") << Decimal::fromParts(-4, -3) << "0,00";
        QTest::newRow("whole") << Decimal(-950) << "-950,00";
    }

    void amounts()
    {
        QFETCH(Decimal, amount);
        QFETCH(QString, text);
        QCOMPARE(CSVExportService::formatAmount(amount), text);
    }

    void asciiDigitsInEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        // Arabic (Egypt) and Persian have their own digits in Qt's locale data, and German groups
        // thousands with a dot. None of this may reach the file, whatever the default locale is.
        QTest::newRow("Arabic") << "ar_EG";
        QTest::newRow("German") << "de_DE";
        QTest::newRow("Persian") << "fa_IR";
    }

    void asciiDigitsInEveryLocale()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(CSVExportService::formatAmount(Decimal::fromParts(-123456789, -2)), QStringLiteral("-1234567,89"));
        const QByteArray csv = CSVExportService::csvString({row(noon(2025, 3, 1), "x", Decimal(-7))}, {});
        QVERIFY(csv.endsWith("\n01/03/2025;x;-7,00;EUR;;;;"));
    }

    void exportFileIsPrivate()
    {
        const QList<Transaction> rows{row(noon(2025, 3, 1), "x", Decimal(1))};
        const std::optional<QString> path = CSVExportService::exportFile(rows, {});
        QVERIFY(path);
        const QFileInfo file(*path);
        QVERIFY(file.fileName().startsWith("Tillwise-export-"));
        QVERIFY(file.fileName().endsWith(".csv"));
        // Read and write for the owner alone. Qt reports the current user's rights in separate
        // User flags, so both sets are expected when the owner runs the test.
        QCOMPARE(file.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                         | QFileDevice::WriteUser);
        QCOMPARE(QFileInfo(file.absolutePath()).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                     | QFileDevice::WriteUser | QFileDevice::ExeUser);
        // The file must sit in a directory of its own, open to its owner only, not directly in the
        // shared temporary directory.
        QVERIFY(file.absolutePath() != QDir::tempPath());
        QFile read(*path);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), CSVExportService::csvString(rows, {}));
        // The file and its directory outlive the export call, so the test removes both.
        QDir(file.absolutePath()).removeRecursively();
    }
};

// Needs no GUI application. The .moc include has to follow the class, since Q_OBJECT is used in a
// .cpp file.
QTEST_GUILESS_MAIN(TestCSVExportService)
#include "tst_CSVExportService.moc"
