// The header cells of the big Belgian banks' CSV exports, and those exports read by the
// CSV front as a new user's file would be: no remembered mapping, the automatic path.
// The files in bank-exports/ are written after the banks' layouts (a line of account
// details or a block of filters above the header, Windows-1252 or UTF-8 with a byte
// order mark, quoted cells holding ";", a summary line), each with what must be read.
#include "TestPaths.h"
#include "import/BankHeaderTable.h"
#include "import/CSVParser.h"
#include "import/DelimiterDetector.h"
#include "import/ReaderText.h"
#include "model/IBANMatcher.h"

#include <QtTest>

#include <QDir>
#include <QSet>

static QString exportsDir()
{
    return TestPaths::sourceDir() + QStringLiteral("/tests/import/bank-exports");
}

static QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

static QStringList exportNames()
{
    QStringList names;
    for (const QString &file : QDir(exportsDir()).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
        names.append(file.chopped(4));
    return names;
}

static std::optional<QString> present(const OptionalText &text)
{
    return text ? std::optional<QString>(*text) : std::nullopt;
}

static std::optional<QString> orNone(const QString &text)
{
    return text == u"-" ? std::nullopt : std::optional<QString>(text);
}

class TestBankHeaderTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyEntryHasARoleAndIsWrittenLowerCase()
    {
        QVERIFY(BankHeaderTable::entries().size() > 50);
        for (const BankHeaderTable::Entry &entry : BankHeaderTable::entries()) {
            QCOMPARE(entry.header, trimmedWhitespace(entry.header.toLower()));
            QVERIFY(entry.rank >= 1);
            QCOMPARE(BankHeaderTable::find(QStringLiteral("  ") + entry.header.toUpper() + QStringLiteral(" "))->role, entry.role);
        }
        QVERIFY(!BankHeaderTable::find(u"no bank writes this"));
        QCOMPARE(BankHeaderTable::find(u"Valuta")->role, ColumnRole::date);
        QCOMPARE(BankHeaderTable::rank(u"Vrije mededeling", ColumnRole::communication), 1);
        QCOMPARE(BankHeaderTable::rank(u"Omschrijving", ColumnRole::communication), 4);
        QCOMPARE(BankHeaderTable::rank(u"Omschrijving", ColumnRole::counterparty), BankHeaderTable::unrankedRank);
    }

    // Every header of the table is met in one of the export files, and every header cell
    // of those files is in the table.
    void everyEntryIsCoveredByAnExport()
    {
        QSet<QString> met;
        for (const QString &name : exportNames()) {
            const CSVStructure structure = DelimiterDetector().detect(readAll(exportsDir() + QStringLiteral("/") + name + QStringLiteral(".csv")));
            for (const QString &header : structure.headers) {
                QVERIFY2(BankHeaderTable::find(header), qPrintable(name + QStringLiteral(": ") + header));
                met.insert(header.toLower());
            }
        }
        for (const BankHeaderTable::Entry &entry : BankHeaderTable::entries())
            QVERIFY2(met.contains(entry.header), qPrintable(entry.header));
    }

    void exportsReadAsTheBanksWriteThem_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = exportNames();
        QVERIFY(names.size() >= 14);
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void exportsReadAsTheBanksWriteThem()
    {
        QFETCH(QString, name);
        const QByteArray data = readAll(exportsDir() + QStringLiteral("/") + name + QStringLiteral(".csv"));
        QFuture<ImportResult> future = CSVParser().parseAdaptive(data);
        future.waitForFinished();
        const ImportResult result = future.result();
        QVERIFY(!result.needsUserConfirmation);
        QCOMPARE(result.sourceType, ImportSourceType::csv);
        // The statement's own account, from the export's account column; Beobank, Crelan
        // and Keytrade write none.
        const bool namesItsAccount = !name.startsWith(u"beobank") && !name.startsWith(u"crelan") && !name.startsWith(u"keytrade");
        QCOMPARE(IBANMatcher::statementNumber(result.sourceAccountNumber),
                 namesItsAccount ? std::optional<QString>(QStringLiteral("BE68539007547034")) : std::nullopt);

        QStringList expected;
        qsizetype skipped = -1;
        for (const QString &line : QString::fromUtf8(readAll(exportsDir() + QStringLiteral("/") + name + QStringLiteral(".expected.tsv"))).split(u'\n')) {
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            if (line.startsWith(u"skipped\t"))
                skipped = line.sliced(8).toLongLong();
            else
                expected.append(line);
        }
        QCOMPARE(result.transactions.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QStringList cells = expected[i].split(u'\t');
            QCOMPARE(cells.size(), 6);
            const Transaction &row = result.transactions[i];
            // A calendar day, whatever the machine's zone.
            QCOMPARE(row.date().toLocalTime().date(), QDate::fromString(cells[0], Qt::ISODate));
            QCOMPARE(row.date().toLocalTime().time(), QTime(0, 0));
            QCOMPARE(row.amount(), Decimal::parse(cells[1]).value());
            QCOMPARE(present(row.counterparty()), orNone(cells[2]));
            QCOMPARE(present(row.communication()), orNone(cells[3]));
            QCOMPARE(row.currency(), cells[4]);
            QCOMPARE(present(row.counterpartyAccountNumber()), orNone(cells[5]));
        }
        // The summary line, and nothing else, is left out; counted and named.
        QCOMPARE(result.skippedLineCount, skipped);
        QCOMPARE(result.warnings.size(), skipped);
        // No line after the header goes missing without a count.
        const auto [text, encoding] = DelimiterDetector::decode(data);
        const QList<QStringView> records = DelimiterDetector::records(text);
        const CSVStructure structure = DelimiterDetector().detect(data);
        QCOMPARE(records.size() - structure.headerRowIndex - 1, result.transactions.size() + result.skippedLineCount);
    }
};

QTEST_GUILESS_MAIN(TestBankHeaderTable)
#include "tst_BankHeaderTable.moc"
