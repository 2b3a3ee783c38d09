/*
 * Tests the CSV import at three levels: guessing the bank from raw bytes, reading Crelan exports,
 * and the asynchronous front that chooses between a known layout, a remembered column mapping and
 * automatic detection. Small helpers build the CSV bytes, wait on futures and supply an in-memory
 * database for the mapping store. Direct parser calls report failure by throwing at once, while
 * the front delivers its errors through the returned future. The clock is fixed around each test,
 * so import times can be compared exactly.
 */
#include "core/Clock.h"
#include "import/CSVParser.h"
#include "import/CSVParserError.h"
#include "import/ColumnMappingStore.h"
#include "import/CrelanParser.h"
#include "localization/L10n.h"
#include "model/ModelContainerFactory.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContainer.h"
#include "persistence/ModelContext.h"

#include <QtTest>

// Joins header and rows as UTF-8 without a final newline. With the default header a row's cells
// are date, amount, counterparty, message, type, currency and counterparty account, so
// "01/02/24;5;A;;;;" fills the first three and leaves four empty.
static QByteArray crelan(const QStringList &rows,
                         const QString &header = "Datum;Bedrag;Tegenpartij;Mededeling;Type verrichting;Munt;Rekening tegenpartij")
{
    return (header + "\n" + rows.join(u'\n')).toUtf8();
}

// The front asks remembered mappings on this thread between its pool steps.
static void settle(const QFuture<ImportResult> &future)
{
    // qWaitFor keeps the event loop turning while it waits. A plain blocking wait would stop work
    // queued to this thread from running, and a future that depends on it would not finish. After
    // 20 seconds qFatal ends the whole run, so later tests don't start.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000))
        qFatal("the CSV front did not finish");
}

// result() rethrows an exception stored in the future, so a failed import leaves this helper as a
// CSVParserError.
static ImportResult await(QFuture<ImportResult> future)
{
    settle(future);
    return future.result();
}

// Each call gives a new in-memory container, so mappings saved by one test can't reach another.
// Callers declare the container before the store that uses its context, so it is destroyed after
// the store.
static std::shared_ptr<ModelContainer> makeContainer()
{
    auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::inMemory());
    if (!container)
        qFatal("no container");
    return container.value();
}

// Qt Test runs the private slots as tests, pairs each one with the slot of the same name ending in
// _data, and repeats it for every row added there.
class TestCSVParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around every test function and every data row, so the time
    // stays fixed within a test, and cleanup restores the clock even when a check fails.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)); }
    void cleanup() { Clock::reset(); }

    void detectBank_data();
    void detectBank();
    void unsupportedBank_data();
    void unsupportedBank();
    void crelanReadsARow();
    void crelanDescriptionAndNan_data();
    void crelanDescriptionAndNan();
    void crelanCurrency();
    void crelanRepeatedHeaderLaterWins();
    void crelanUnreadableAmountIsSkipped();
    void crelanDecodesWindows1252();
    void crelanFailures_data();
    void crelanFailures();
    void crelanDatesAreLocalMidnight();
    void crelanLeavesOutUnreadableLinesWithWarnings();

    void frontKnownLayout();
    void frontCrelanFailureGoesOn();
    void crelanMayHoldRows_data();
    void crelanMayHoldRows();
    void frontKbcGoesToTheAutomaticPath();
    void frontRememberedMapping();
    void frontRememberedMappingWithoutAmountThrows();
    void frontAutomaticPathErrorsArriveInTheFuture();
};

// The digits in the row names give the order in which the rules are tried; the first match
// decides. Matching ignores case, as "BELFIUS" and "bnp paribas" show.
void TestCSVParser::detectBank_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<BankSource>("bank");
    QTest::newRow("1 crelan") << QByteArray("Export Crelan\nx;y") << BankSource::crelan;
    QTest::newRow("2 fortis") << QByteArray("BNP Paribas Fortis;x") << BankSource::fortis;
    QTest::newRow("2 bnp paribas") << QByteArray("bnp paribas,x") << BankSource::fortis;
    QTest::newRow("3 belfius") << QByteArray("BELFIUS;x") << BankSource::belfius;
    // The header alone would satisfy rule 7 and give crelan, but the name in the data row is found
    // by the earlier rule 4.
    QTest::newRow("4 kbc in a description") << QByteArray("Datum;Bedrag;Omschrijving\n01/01/2024;5;Storting KBC") << BankSource::kbc;
    QTest::newRow("5 argenta") << QByteArray("Argenta;x") << BankSource::argenta;
    QTest::newRow("6 ing.be") << QByteArray("www.ing.be;x") << BankSource::ing;
    QTest::newRow("6 ing bank") << QByteArray("ING Bank;x") << BankSource::ing;
    QTest::newRow("6 quoted ing") << QByteArray("\"ING\";x") << BankSource::ing;
    // "betaling" ends in "ing", so a bare substring search would wrongly answer ing here.
    QTest::newRow("ing inside a word") << QByteArray("betaling;x") << BankSource::unknown;
    QTest::newRow("7 datum and bedrag") << QByteArray("Datum;Bedrag;Tegenpartij") << BankSource::crelan;
    QTest::newRow("7 needs the semicolon") << QByteArray("Datum,Bedrag,Tegenpartij") << BankSource::unknown;
    QTest::newRow("crelan before kbc") << QByteArray("kbc crelan") << BankSource::crelan;
    // The 500 filler bytes put the name at offset 500, just past the part that is searched.
    QTest::newRow("beyond 500 bytes") << QByteArray(500, 'x') + "crelan" << BankSource::unknown;
    // A two-byte character cut at byte 500 fails UTF-8; the rest is still read.
    QTest::newRow("cut character") << QByteArray("belfius") + QByteArray(492, 'x') + "\xC3\xA9" << BankSource::belfius;
    QTest::newRow("nothing") << QByteArray() << BankSource::unknown;
}

void TestCSVParser::detectBank()
{
    QFETCH(QByteArray, data);
    QFETCH(BankSource, bank);
    QCOMPARE(CSVParser::detectBank(data), bank);
}

void TestCSVParser::unsupportedBank_data()
{
    QTest::addColumn<BankSource>("bank");
    QTest::addColumn<QString>("name");
    QTest::newRow("kbc") << BankSource::kbc << "KBC";
    QTest::newRow("fortis") << BankSource::fortis << "BNP Paribas Fortis";
    QTest::newRow("unknown") << BankSource::unknown << "Unknown";
}

// The data is a valid Crelan export, so the error can come only from the bank argument. The name
// must appear both as the raw text and inside the localized description.
void TestCSVParser::unsupportedBank()
{
    QFETCH(BankSource, bank);
    QFETCH(QString, name);
    try {
        CSVParser::parse(crelan({"01/02/24;5;A;;;;"}), bank);
        QFAIL("no error");
    } catch (const CSVParserError &error) {
        QCOMPARE(error.kind(), CSVParserError::Kind::unsupportedBank);
        QCOMPARE(error.text(), name);
        QCOMPARE(error.errorDescription(), L10n::format(u"error_csv_unsupported_bank", {name}));
    }
}

// Without a description column, the description is taken from the counterparty. Both are trimmed,
// inner runs of spaces shrink to one and accents are dropped. The dot groups thousands and the
// comma marks decimals, so "-1.234,56" becomes -1234.56. The account number is trimmed but keeps
// its inner spaces.
void TestCSVParser::crelanReadsARow()
{
    const QList<Transaction> rows = CrelanParser().parse(
        crelan({"24/03/24;-1.234,56;  Société   Générale ;Facture 12;Betaling;EUR; BE68 5390 0754 7034 "}));
    QCOMPARE(rows.size(), 1);
    const Transaction &t = rows.first();
    QCOMPARE(t.description(), QStringLiteral("Societe Generale"));
    QCOMPARE(t.counterparty(), QStringLiteral("Societe Generale"));
    QCOMPARE(t.communication(), QStringLiteral("Facture 12"));
    QCOMPARE(t.amount().toString(), QStringLiteral("-1234.56"));
    QCOMPARE(t.counterpartyAccountNumber(), QStringLiteral("BE68 5390 0754 7034"));
    QCOMPARE(t.bankSource(), BankSource::crelan);
    QVERIFY(!t.category());
    QCOMPARE(t.importedAt(), Clock::now());
}

// Each row supplies the counterparty, message and type cells. The description is the first usable
// one in that order.
void TestCSVParser::crelanDescriptionAndNan_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("counterparty");
    // Lowercase "nan" counts as missing when the description is chosen, so the type is used, yet
    // the counterparty field still keeps the text.
    QTest::newRow("nan everywhere") << "nan;nan;Betaling" << "Betaling" << "nan";
    QTest::newRow("NaN is a name to Crelan") << "NaN;nan;Betaling" << "NaN" << "NaN";
    QTest::newRow("communication") << ";Huur maart;Betaling" << "Huur maart" << "";
    QTest::newRow("folds the communication") << ";Café;" << "Cafe" << "";
}

void TestCSVParser::crelanDescriptionAndNan()
{
    QFETCH(QString, row);
    QFETCH(QString, description);
    QFETCH(QString, counterparty);
    const QList<Transaction> rows = CrelanParser().parse(crelan({"01/02/24;-5,00;" + row + ";EUR;"}));
    QCOMPARE(rows.first().description(), description);
    // value_or makes a missing counterparty equal to an empty one, so this check accepts either.
    QCOMPARE(rows.first().counterparty().value_or(QString()), counterparty);
}

// An empty currency cell stays empty; EUR is filled in only when the header has no currency
// column.
void TestCSVParser::crelanCurrency()
{
    QCOMPARE(CrelanParser().parse(crelan({"01/02/24;-5,00;A;;;;"})).first().currency(), QString());
    QCOMPARE(CrelanParser().parse(crelan({"01/02/24;-5,00;A"}, "Datum;Bedrag;Tegenpartij")).first().currency(),
             QStringLiteral("EUR"));
}

// With "Bedrag" in columns 2 and 4, the amount comes from the later cell, 2,00 rather than 1,00,
// and prints as "2" without trailing zeros.
void TestCSVParser::crelanRepeatedHeaderLaterWins()
{
    const QList<Transaction> rows = CrelanParser().parse(crelan({"01/02/24;1,00;A;2,00"}, "Datum;Bedrag;Tegenpartij;Bedrag"));
    QCOMPARE(rows.first().amount().toString(), QStringLiteral("2"));
}

// A word and an empty cell both count as unreadable amounts. The good row between them shows that
// reading goes on after a skipped line.
void TestCSVParser::crelanUnreadableAmountIsSkipped()
{
    const BankCSVParser::Rows rows =
        CrelanParser().parseRows(crelan({"01/02/24;vijf;A;;;;", "02/02/24;5,00;B;;;;", "03/02/24;;C;;;;"}));
    QCOMPARE(rows.transactions.size(), 1);
    QCOMPARE(rows.transactions.first().description(), QStringLiteral("B"));
    QCOMPARE(rows.skippedLineCount, 2);
}

void TestCSVParser::crelanDecodesWindows1252()
{
    // 0x80 is the euro sign in Windows-1252 (ISO Latin 1 would give U+0080).
    const QByteArray data = "Datum;Bedrag;Tegenpartij;Mededeling\n01/02/24;-5,00;A;Prijs 5 \x80 \xE9t\xE9\n";
    // The bytes 0x80 and 0xE9 are not valid UTF-8 here, so the text must be decoded the other way.
    // Folding then turns the accented letters into plain "e" but leaves the euro sign alone.
    QCOMPARE(CrelanParser().parse(data).first().communication(), QString::fromUtf8("Prijs 5 € ete"));
}

void TestCSVParser::crelanFailures_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("detail");
    QTest::newRow("no semicolon") << QByteArray("Datum,Bedrag\n1,2") << int(CSVParserError::Kind::invalidEncoding) << "";
    // The second line holds just a space and doesn't count as data, so the file is treated as
    // empty.
    QTest::newRow("one line") << QByteArray("Datum;Bedrag\n \n") << int(CSVParserError::Kind::invalidFormat)
                              << L10n::string(u"error_csv_detail_file_empty");
    QTest::newRow("no Bedrag") << QByteArray("Datum;Som\n01/02/24;5") << int(CSVParserError::Kind::invalidFormat)
                               << L10n::string(u"error_csv_detail_missing_columns");
    // Bank detection ignores case, but the reader needs the exact column names.
    QTest::newRow("case matters") << QByteArray("datum;bedrag\n01/02/24;5") << int(CSVParserError::Kind::invalidFormat)
                                  << L10n::string(u"error_csv_detail_missing_columns");
    // The first row has no valid date. The second has a date and an amount but nothing to describe
    // it, so it yields no transaction either.
    QTest::newRow("no readable line") << QByteArray("Datum;Bedrag;Tegenpartij\nmorgen;5;A\n01/02/24;5;")
                                      << int(CSVParserError::Kind::noTransactionsFound) << "";
}

void TestCSVParser::crelanFailures()
{
    QFETCH(QByteArray, data);
    QFETCH(int, kind);
    QFETCH(QString, detail);
    try {
        CrelanParser().parse(data);
        QFAIL("no error");
    } catch (const CSVParserError &error) {
        QCOMPARE(int(error.kind()), kind);
        QCOMPARE(error.text(), detail);
        QVERIFY(!error.errorDescription().isEmpty());
    }
}

// Two-digit years resolve to 2024 for "24" and 1980 for "80". The dates are midnight in local
// time, so they are compared in local time and not in UTC.
void TestCSVParser::crelanDatesAreLocalMidnight()
{
    const QList<Transaction> rows = CrelanParser().parse(crelan({"24/03/24;-5,00;A;;;;", "01/01/80;1;B;;;;"}));
    QCOMPARE(rows[0].date(), QDateTime(QDate(2024, 3, 24), QTime(0, 0), Qt::LocalTime));
    QCOMPARE(rows[1].date().toLocalTime().date(), QDate(1980, 1, 1));
}

void TestCSVParser::crelanLeavesOutUnreadableLinesWithWarnings()
{
    const BankCSVParser::Rows rows = CrelanParser().parseRows(
        crelan({"31/02/24;-5,00;A;;;;", "01/03/24;twee;B;;;;", "02/03/24;-27,45 EUR;C;;;;", "x;1,00;D;;;;"}));
    QCOMPARE(rows.transactions.size(), 2);
    // Transactions come newest first: 2 March precedes 29 February although it stands later in the
    // file.
    QCOMPARE(rows.transactions[0].amount().toString(), QStringLiteral("-27.45"));
    QCOMPARE(rows.transactions[1].date().toLocalTime().date(), QDate(2024, 2, 29));
    QCOMPARE(rows.skippedLineCount, 2);
    QList<qint64> lines;
    for (const ImportWarning &warning : rows.warnings)
        lines.append(warning.line);
    QCOMPARE(lines, QList<qint64>({2, 3, 5}));
    QCOMPARE(rows.warnings[0].text, L10n::format(u"import_warning_day_past_month_end", {qint64(2), QStringLiteral("31/02/24")}));
}

void TestCSVParser::frontKnownLayout()
{
    const ImportResult result = await(CSVParser().parseAdaptive(crelan({"01/02/24;-5,00;A;;;EUR;", "x;y"})));
    QCOMPARE(result.detectedBank, BankSource::crelan);
    QCOMPARE(result.transactions.size(), 1);
    QCOMPARE(result.skippedLineCount, 1);
    QVERIFY(!result.needsUserConfirmation);
    // A known layout leaves these unset; the automatic path fills in the columns and the raw data.
    QVERIFY(!result.detectedColumns && !result.csvData && !result.sourceAccountNumber);
}

void TestCSVParser::frontCrelanFailureGoesOn()
{
    // Looks like Crelan (";", "datum", "bedrag") but lacks the exact "Bedrag" header.
    const QByteArray data = "Datum;Bedrag (EUR);Tegenpartij\n01/02/2024;-5,00;A\n";
    const ImportResult result = await(CSVParser().parseAdaptive(data));
    // The first guess of crelan is dropped once its reader fails, and the automatic path reports
    // unknown.
    QCOMPARE(result.detectedBank, BankSource::unknown);
    QCOMPARE(result.transactions.size(), 1);
    QVERIFY(result.csvData);
}

// A Crelan row needs a counterparty, message or type to describe it, so a header with none of
// these columns can't produce a transaction. Names must match whole after quotes are removed.
void TestCSVParser::crelanMayHoldRows_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("may");
    QTest::newRow("counterparty") << QByteArray("Datum;Bedrag;Tegenpartij") << true;
    QTest::newRow("message") << QByteArray("Datum;Bedrag;Mededeling") << true;
    QTest::newRow("type") << QByteArray("Datum;Bedrag;Type verrichting") << true;
    // A cell drops its quotes: this header reads "Tegenpartij".
    QTest::newRow("quotes inside the name") << QByteArray("Datum;Bedrag;\"Tegen\"partij") << true;
    QTest::newRow("an empty quote inside") << QByteArray("Datum;Bedrag;Mede\"\"deling") << true;
    QTest::newRow("none of them") << QByteArray("Datum;Bedrag;Naam tegenpartij;Vrije mededeling") << false;
    QTest::newRow("a name cut short") << QByteArray("Datum;Bedrag;Tegenparti") << false;
    QTest::newRow("another letter inside") << QByteArray("Datum;Bedrag;Tegen-partij") << false;
}

// The front skips Crelan's reader only where it could read no row; where it can, a
// header read through quotes still reaches it.
void TestCSVParser::crelanMayHoldRows()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, may);
    const QByteArray data = header + "\n01/02/24;-5,00;A\n";
    QCOMPARE(CrelanParser::mayHoldRows(data), may);
    if (!may) {
        // Confirms that a negative answer loses nothing: the reader itself fails on the same data.
        QVERIFY_THROWS_EXCEPTION(CSVParserError, CrelanParser().parseRows(data));
        return;
    }
    const ImportResult result = await(CSVParser().parseAdaptive(data));
    // The automatic path would report unknown, so crelan proves that the reader handled the file.
    QCOMPARE(result.detectedBank, BankSource::crelan);
    QCOMPARE(result.transactions.size(), 1);
}

// Detection says kbc, for which parse() throws, but the front goes on to guess the columns and
// reports unknown.
void TestCSVParser::frontKbcGoesToTheAutomaticPath()
{
    const QByteArray data = "Datum;Bedrag;Omschrijving\n01/02/2024;-5,00;Storting KBC\n";
    const ImportResult result = await(CSVParser().parseAdaptive(data));
    QCOMPARE(result.detectedBank, BankSource::unknown);
    QCOMPARE(result.transactions.size(), 1);
    QVERIFY(result.detectedColumns);
}

void TestCSVParser::frontRememberedMapping()
{
    auto container = makeContainer();
    ColumnMappingStore store(container->mainContext());
    const QStringList headers = {"Wanneer", "Hoeveel", "Wie"};
    // The map goes from column index to role. The bank saved here returns as the detected bank,
    // since nothing in the data names one.
    QVERIFY(store.saveMapping(headers, {{0, ColumnRole::date}, {1, ColumnRole::amount}, {2, ColumnRole::counterparty}},
                              u',', 0, BankSource::belfius));
    const QByteArray data = "Wanneer,Hoeveel,Wie\n01/02/2024,-5.00,Delhaize\n02/02/2024,bad,x\n";
    const ImportResult result = await(CSVParser().parseAdaptive(data, &store));
    QCOMPARE(result.transactions.size(), 1);
    QCOMPARE(result.transactions.first().counterparty(), QStringLiteral("Delhaize"));
    QCOMPARE(result.detectedBank, BankSource::belfius);
    QCOMPARE(result.skippedLineCount, 1);
    QVERIFY(!result.detectedColumns && !result.csvData);
    // Saving sets the count to 1 and the successful import raises it to 2.
    QCOMPARE(store.findMapping(headers)->usageCount(), 2);
}

void TestCSVParser::frontRememberedMappingWithoutAmountThrows()
{
    auto container = makeContainer();
    ColumnMappingStore store(container->mainContext());
    const QStringList headers = {"Datum", "Bedrag", "Omschrijving"};
    // Column 1 gets no role, so the mapping has no amount. The front then fails instead of falling
    // back to automatic detection.
    QVERIFY(store.saveMapping(headers, {{0, ColumnRole::date}, {2, ColumnRole::communication}}, u',', 0, BankSource::unknown));
    const QByteArray data = "Datum,Bedrag,Omschrijving\n01/02/2024,-5.00,Delhaize\n";
    // The temporary parser is destroyed at the end of this statement, before the future is
    // settled, so pending work must not depend on it. The data and the store outlive the wait.
    QFuture<ImportResult> future = CSVParser().parseAdaptive(data, &store);
    settle(future);
    try {
        future.result();
        QFAIL("no error");
    } catch (const CSVParserError &error) {
        QCOMPARE(error.kind(), CSVParserError::Kind::invalidFormat);
        QCOMPARE(error.text(), L10n::string(u"error_csv_detail_missing_date_amount_mapping"));
    }
    // A failed import doesn't count as a use of the mapping.
    QCOMPARE(store.findMapping(headers)->usageCount(), 1);
}

void TestCSVParser::frontAutomaticPathErrorsArriveInTheFuture()
{
    // The call stands outside the try block, so an error thrown directly instead of through the
    // future would fail the test.
    QFuture<ImportResult> future = CSVParser().parseAdaptive("only one line;\n");
    try {
        // Blocking is enough here because no store is passed, so no mapping lookup has to run on
        // this thread.
        future.waitForFinished();
        future.result();
        QFAIL("no error");
    } catch (const CSVParserError &error) {
        QCOMPARE(error.kind(), CSVParserError::Kind::invalidFormat);
        QCOMPARE(error.errorDescription(),
                 L10n::format(u"error_csv_invalid_format", {L10n::string(u"error_csv_detail_too_few_lines")}));
    }
}

// Creates a QCoreApplication without a GUI, which supplies the event loop that settle() turns. The
// moc file is included below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestCSVParser)
#include "tst_CSVParser.moc"
