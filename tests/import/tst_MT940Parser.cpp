/*
 * Checks how MT940Parser turns bank statement bytes into transactions, warnings and errors, using
 * statements built in memory instead of sample files. The helpers wrap tag lines in a complete
 * statement, and the tests pass the bytes to parse for the transactions, to read for the whole
 * import result with its warnings, or to the file sniffing and account lookup. Where a table of
 * cases helps, a slot ending in _data fills it and Qt Test runs the matching slot once per row.
 * Expected texts come from L10n, so the comparisons hold whatever language is active. The clock is
 * frozen around each run because import times and date checks depend on it.
 */
#include "core/Clock.h"
#include "import/MT940Parser.h"
#include "import/StatementRowChecks.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"

#include <QTimeZone>
#include <QtTest>

static QByteArray statement(const QStringList &lines, const QString &account = "BE68539007547034",
                            const QString &opening = ":60F:C240101EUR1000,00",
                            const QString &closing = ":62F:C240131EUR1000,00")
{
    QStringList all = {":20:STMT-1", ":25:" + account, ":28C:1/1", opening};
    all += lines;
    all << closing;
    return all.join("\r\n").toUtf8() + "\r\n";
}

// One statement line with the given ":61:" content and optional ":86:" information.
static QByteArray line61(const QString &content, const QString &information = {})
{
    QStringList lines = {":61:" + content};
    // The test is for null, not empty: the default argument leaves the ":86:" line out, while an
    // empty but non-null string still writes a bare ":86:" tag.
    if (!information.isNull())
        lines << ":86:" + information;
    return statement(lines);
}

// A statement's day: midnight where the machine is, the day the window shows.
static QDateTime localDay(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::LocalTime);
}

// The statement lines of a statement whose balances they make up: an opening of 1000.
static QByteArray balanced(const QStringList &lines, const QString &closing)
{
    // The closing argument is the bare amount in MT940 notation, such as "1005,00" for a single
    // credit of 5; the date and currency are put before it here.
    return statement(lines, "BE68539007547034", ":60F:C240101EUR1000,00", ":62F:C240131EUR" + closing);
}

// Returns the error that parse throws, so that tests can compare it by value. If nothing is
// thrown, qFatal ends the whole test program; it never returns, which is why no return statement
// follows. An exception of another type passes through to the caller.
static MT940ParserError parseError(const QByteArray &data)
{
    try {
        MT940Parser().parse(data);
    } catch (const MT940ParserError &error) {
        return error;
    }
    qFatal("the file was read");
}

// Qt Test calls the private slots in the order they are declared here. A slot and its _data
// partner are tied by name alone, so rename them together, or the QFETCH calls find no table to
// read from.
class TestMT940Parser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and before each row of a table, but after the _data slot has filled
    // that table, so code in the _data slots does not see the fixed time. Noon UTC on 1 June 2024
    // is the "now" against which the 2079 row counts as too far ahead.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)); }
    // Qt Test calls this after a failed test as well, so a frozen clock does not leak into the
    // next one.
    void cleanup() { Clock::reset(); }

    void readsAStatementLine();
    void sniffsMT940_data();
    void sniffsMT940();
    void entryDateIsSkipped_data();
    void entryDateIsSkipped();
    void signsAndMarks_data();
    void signsAndMarks();
    void amounts_data();
    void amounts();
    void unreadableLinesAreLeftOut_data();
    void unreadableLinesAreLeftOut();
    void daysPastTheMonthsEnd_data();
    void daysPastTheMonthsEnd();
    void cutShortFilesAreRefused_data();
    void cutShortFilesAreRefused();
    void trailingFragmentIsAWarning();
    void balancesThatDoNotAddUpAreReported();
    void noControlCharactersAreStored();
    void readGivesTheImportResult();
    void statementWithoutBalances();
    void missingTags_data();
    void missingTags();
    void emptyFileSaysItIsEmpty();
    void informationMustFollowItsLine();
    void informationFields_data();
    void informationFields();
    void continuationLinesAreGlued();
    void bankOfTheStatement_data();
    void bankOfTheStatement();
    void blocksAndSeparators();
    void currencyPerStatement();
    void aBlocksLastTagsCount();
    void newestFirstAcrossStatements();
    void decodesUtf8ThenWindows1252();
    void sourceAccountNumber();
    void errorDescriptions();
    void rowsAreCheckedLikeEveryReaders_data();
    void rowsAreCheckedLikeEveryReaders();
};

// Follows one line through all its fields. "2401150115D12,50" splits into the value date 240115,
// the entry date 0115, the debit mark D and the amount 12,50. The two string literals of the
// information join into a single ":86:" line. The double space in "ACME  NV" is there on purpose:
// it must come out as one space in both the counterparty and the description.
void TestMT940Parser::readsAStatementLine()
{
    const QList<Transaction> transactions = MT940Parser().parse(
        line61("2401150115D12,50NTRFNONREF//B4A15", "/CNTP/BE71096123456769/GKCCBEBB/ACME  NV/Brussel/"
                                                   "/REMI/+++101/0001/23456+++"));
    QCOMPARE(transactions.size(), 1);
    const Transaction &t = transactions.first();
    QCOMPARE(t.date(), localDay(2024, 1, 15));
    // Checked on machines in this zone alone, since the UTC instant depends on where the test
    // runs. Brussels is one hour ahead of UTC in January, so local midnight on the 15th is 23:00
    // UTC on the 14th.
    if (QTimeZone::systemTimeZoneId() == "Europe/Brussels")
        QCOMPARE(t.date().toUTC(), QDateTime(QDate(2024, 1, 14), QTime(23, 0), Qt::UTC));
    QCOMPARE(t.amount().toString(), QStringLiteral("-12.5"));
    QCOMPARE(t.currency(), QStringLiteral("EUR"));
    QCOMPARE(t.counterparty(), QStringLiteral("ACME NV"));
    QCOMPARE(t.counterpartyAccountNumber(), QStringLiteral("BE71096123456769"));
    QCOMPARE(t.communication(), QStringLiteral("+++101/0001/23456+++"));
    // The /CNTP/ and /REMI/ code words drop out of the description, and their contents are joined
    // with a space; the slashes inside the /CNTP/ part stay.
    QCOMPARE(t.description(),
             QStringLiteral("BE71096123456769/GKCCBEBB/ACME NV/Brussel/ +++101/0001/23456+++"));
    // The parser leaves the category, its confidence and the ledger account unset; a statement
    // line says nothing about them.
    QVERIFY(!t.category() && !t.confidence() && !t.categoryRawValue() && !t.accountId());
    // Exact equality works because init froze the clock; with a running one the two times could
    // differ.
    QCOMPARE(t.importedAt(), Clock::now());
}

// Two ways to be recognised: ":20:" with an opening balance, or ":20:" with both an account and a
// statement line. The "no balance" row has ":20:" and ":61:" but no ":25:", so it meets neither.
void TestMT940Parser::sniffsMT940_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("mt940");
    QTest::newRow("60F") << QByteArray(":20:A\n:60F:C240101EUR0,00\n") << true;
    QTest::newRow("60M only") << QByteArray(":20:A\n:60M:C240101EUR0,00\n") << true;
    QTest::newRow("no 20") << QByteArray(":25:X\n:60F:C240101EUR0,00\n") << false;
    QTest::newRow("no balance") << QByteArray(":20:A\n:61:2401010101C1,00\n") << false;
    // As some banks export it: no balances, the statement known by its tags' lines.
    QTest::newRow("no balances, account and lines") << QByteArray("ABNANL2A\r\n940\r\n:20:ABN\r\n:25:517852257\r\n:61:1105240524D9,N192NONREF\r\n") << true;
    // Has the three tags of the balance-free form, but none at the start of a line. A CSV export
    // that quotes such tags in its text must not be taken for a statement.
    QTest::newRow("the tags only inside text") << QByteArray("a;b\nx :20: y :25: z :61:\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestMT940Parser::sniffsMT940()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, mt940);
    QCOMPARE(MT940Parser::isMT940File(data), mt940);
}

// The four characters after the six-digit value date may be an entry date, four spaces or absent.
// The first row uses 0401 after 240331, so a parser that took the entry date would give 1 April
// and fail. The expected amount is +100 throughout, also for RD, since a reversed debit is money
// coming in.
void TestMT940Parser::entryDateIsSkipped_data()
{
    QTest::addColumn<QString>("content");
    QTest::newRow("with entry date") << "2403310401C100,00NTRFNONREF";
    QTest::newRow("without entry date") << "240331C100,00NTRFNONREF";
    QTest::newRow("entry date before reversal") << "2403310401RD100,00NTRFNONREF";
    // ASN Bank and Citi write four spaces where the entry date would be.
    QTest::newRow("four spaces for the entry date") << "240331    C100,00NMSCNONREF";
    // "CD" is the credit mark C followed by the funds code D. Reading the D as the mark would turn
    // the amount into -100.
    QTest::newRow("four spaces, then a funds code") << "240331    CD100,00NMSCNONREF//";
}

void TestMT940Parser::entryDateIsSkipped()
{
    QFETCH(QString, content);
    const Transaction t = MT940Parser().parse(line61(content)).first();
    QCOMPARE(t.date(), localDay(2024, 3, 31));
    QCOMPARE(t.amount().toString(), QStringLiteral("100"));
}

// An R before the mark reverses the sign, while a letter after it is a funds code and changes
// nothing. "DR" is therefore a plain debit, -7.5, and "RDR" is a reversed debit with funds code R,
// +7.5.
void TestMT940Parser::signsAndMarks_data()
{
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("amount");
    QTest::newRow("debit") << "D" << "-7.5";
    QTest::newRow("credit") << "C" << "7.5";
    QTest::newRow("reversed credit") << "RC" << "-7.5";
    QTest::newRow("reversed debit") << "RD" << "7.5";
    // A funds-code letter (the currency's third letter) may follow the mark.
    QTest::newRow("debit with funds code") << "DR" << "-7.5";
    QTest::newRow("credit with funds code") << "CM" << "7.5";
    QTest::newRow("reversed debit with funds code") << "RDR" << "7.5";
}

void TestMT940Parser::signsAndMarks()
{
    QFETCH(QString, mark);
    QFETCH(QString, amount);
    const Transaction t = MT940Parser().parse(line61("240115" + mark + "7,50NTRFNONREF")).first();
    QCOMPARE(t.amount().toString(), amount);
}

// The run is the text between the mark and the "NTRF" type code. With a comma present, points are
// grouping: "1.234,56" gives 1234.56. Without a comma, one point is the decimal mark and several
// are grouping. A whole number such as "500" is accepted as it stands, so a missing comma does not
// reveal a truncated file; the missing closing balance does that, as cutShortFilesAreRefused
// checks.
void TestMT940Parser::amounts_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("amount");
    QTest::newRow("comma decimal") << "12,50" << "12.5";
    QTest::newRow("thousands points and comma") << "1.234,56" << "1234.56";
    QTest::newRow("lone point is the decimal mark") << "12.5" << "12.5";
    QTest::newRow("several points are grouping") << "1.234.567" << "1234567";
    QTest::newRow("trailing comma") << "9," << "9";
    // Knab writes whole amounts without their comma, inside complete statements.
    QTest::newRow("no decimal mark") << "500" << "500";
    QTest::newRow("leading zeros") << "000000000001,62" << "1.62";
}

void TestMT940Parser::amounts()
{
    QFETCH(QString, run);
    QFETCH(QString, amount);
    const Transaction t = MT940Parser().parse(line61("240115C" + run + "NTRFNONREF")).first();
    QCOMPARE(t.amount().toString(), amount);
}

// Each row pairs a bad ":61:" content with the reason expected in its warning. The reason quotes
// the offending piece, so the rows also fix where the parser stopped: the mark, the amount run or
// the whole line.
void TestMT940Parser::unreadableLinesAreLeftOut_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("detail");
    // The outer spaces are trimmed before the length is judged, and the warning quotes the trimmed
    // text.
    QTest::newRow("too short") << "  240115C1,00  "
                               << L10n::format(u"error_mt940_detail_line_too_short", {QStringLiteral("240115C1,00")});
    QTest::newRow("month 13") << "241301C100,00NTRF" << L10n::string(u"import_warning_detail_no_date");
    // A day above 31 is no date in any month, so the line is dropped. A 30 or 31 in a shorter
    // month is moved to the month's end instead, see daysPastTheMonthsEnd.
    QTest::newRow("day 32") << "240132C100,00NTRF" << L10n::string(u"import_warning_detail_no_date");
    QTest::newRow("letters") << "24AB01C100,00NTRF" << L10n::string(u"import_warning_detail_no_date");
    QTest::newRow("invalid mark") << "240115X100,00NTRF"
                                  << L10n::format(u"error_mt940_detail_invalid_direction_marker", {QStringLiteral("X")});
    QTest::newRow("space for the mark") << "240115 C100,00NTRF"
                                        << L10n::format(u"error_mt940_detail_invalid_direction_marker", {QStringLiteral(" ")});
    // The R after D is taken as a funds code, and N already starts the type code, so the amount
    // run is empty and the detail quotes an empty string.
    QTest::newRow("no amount after the mark") << "240115DRNTRFNONREF"
                                              << L10n::format(u"import_warning_detail_unreadable_amount", {QString()});
    QTest::newRow("unreadable amount") << "240115D1,2,3NTRFNONREF"
                                       << L10n::format(u"import_warning_detail_unreadable_amount", {QStringLiteral("1,2,3")});
    // This amount is readable but over the limit shared by the statement readers; the text comes
    // from StatementRowChecks so that both sides use the same limit.
    QTest::newRow("above the ledger's limit") << "240115D10000000000,00NTRFNONREF"
                                              << StatementRowChecks::amountTooLargeDetail();
}

void TestMT940Parser::unreadableLinesAreLeftOut()
{
    // The bad line is the sixth of the file; the line after it imports.
    QFETCH(QString, content);
    QFETCH(QString, detail);
    // The closing balance counts the two good lines alone: 1000 + 5 - 2 = 1003. It therefore
    // agrees with what was imported, and the exact comparison below finds the skipped line as the
    // sole warning.
    const ImportResult result =
        MT940Parser().read(balanced({":61:240115C5,00NTRFNONREF", ":61:" + content, ":86:weg", ":61:240116D2,00NTRFNONREF"}, "1003,00"));
    QCOMPARE(result.transactions.size(), 2);
    QCOMPARE(result.warnings,
             (QList<ImportWarning>{{6, L10n::format(u"import_warning_line_skipped", {qint64(6), detail})}}));
}

// A day past the end of its month becomes that month's last day, leap years included: 240231 gives
// 29 February, 230230 gives 28 February.
void TestMT940Parser::daysPastTheMonthsEnd_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QDate>("expected");
    // Banks date end-of-month interest "30 February": the file is read, not refused.
    QTest::newRow("31 February 2024") << "240231C100,00NTRF" << QDate(2024, 2, 29);
    // The entry date 0301 is a real day, yet it does not replace the impossible value date: the
    // result stays in February.
    QTest::newRow("30 February 2016 with entry date") << "1602300301DR6,00N024NONREF" << QDate(2016, 2, 29);
    QTest::newRow("30 February 2023") << "230230C100,00NTRF" << QDate(2023, 2, 28);
    QTest::newRow("31 April") << "240431C100,00NTRF" << QDate(2024, 4, 30);
}

void TestMT940Parser::daysPastTheMonthsEnd()
{
    QFETCH(QString, content);
    QFETCH(QDate, expected);
    // Goes through read because parse returns the transactions without warnings. The list is
    // searched, not compared whole, since these amounts do not fit the equal default balances and
    // that is reported as well.
    const ImportResult result = MT940Parser().read(line61(content));
    QCOMPARE(result.transactions.size(), 1);
    QCOMPARE(result.transactions.first().date(), localDay(expected.year(), expected.month(), expected.day()));
    // Said, with the line (the ":61:" after ":20:", ":25:", ":28C:" and the opening
    // balance) and the date as written.
    QVERIFY(result.warnings.contains(
        ImportWarning{5, L10n::format(u"import_warning_day_past_month_end", {qint64(5), content.first(6)})}));
}

// A statement that opens with a balance must close with one after its last line; otherwise the
// file is taken to have been cut off and nothing is imported.
void TestMT940Parser::cutShortFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("kind");
    // The ":60F:" here is what makes a closing balance compulsory. Without any balance the same
    // lines could pass as a balance-free statement.
    const QByteArray head = ":20:STMT-1\r\n:25:BE68539007547034\r\n:60F:C240101EUR1000,00\r\n";
    const QByteArray complete = statement({":61:240115C5,00NTRFNONREF"}) + "-\r\n";
    const int cutShort = int(MT940ParserError::Kind::cutShort);
    // The danger this guards against: an amount of 1234567,89 cut before its comma would otherwise
    // import as the believable whole number 1234567.
    QTest::newRow("inside the last amount") << head + ":61:2401150115C1234567" << cutShort;
    QTest::newRow("after a whole statement line") << head + ":61:2401150115C1234567,89NTRFNONREF\r\n" << cutShort;
    QTest::newRow("inside the information") << head + ":61:240115C1,00NTRFNONREF\r\n:86:/CNTP/BE71" << cutShort;
    // A closing balance is present but stands before the statement line, so its position counts
    // and not just its presence.
    QTest::newRow("no closing balance after the last line")
        << head + ":62F:C240131EUR1000,00\r\n:61:240115C1,00NTRFNONREF\r\n" << cutShort;
    // The complete statement in front does not rescue the file. Compare
    // trailingFragmentIsAWarning, where the last block has no ":20:" or opening balance and costs
    // no more than a warning.
    QTest::newRow("after a complete statement") << complete + head + ":61:240115C12" << cutShort;
}

void TestMT940Parser::cutShortFilesAreRefused()
{
    QFETCH(QByteArray, data);
    QFETCH(int, kind);
    QCOMPARE(int(parseError(data).kind()), kind);
    // The account lookup gives no value instead of throwing, even for the last row, whose first
    // statement is complete and names its account.
    QCOMPARE(MT940Parser().sourceAccountNumber(data), std::nullopt);
    QCOMPARE(MT940ParserError::cutShort().errorDescription(), L10n::string(u"error_statement_cut_short"));
}

void TestMT940Parser::trailingFragmentIsAWarning()
{
    // A last block without ":20:" does not cost the complete statements before it.
    const QByteArray one = balanced({":61:240115C5,00NTRFNONREF"}, "1005,00");
    const QByteArray data = one + "-\r\n:61:240116D2,00NTRFNONREF\r\n:86:Winkel\r\n";
    const ImportResult result = MT940Parser().read(data);
    QCOMPARE(result.transactions.size(), 1);
    QCOMPARE(result.transactions.first().amount().toString(), QStringLiteral("5"));
    QCOMPARE(result.warnings,
             (QList<ImportWarning>{{8, L10n::format(u"import_warning_fragment", {qint64(8), qint64(9)})}}));
    // Alone, the fragment is no statement.
    QCOMPARE(parseError(":61:240116D2,00NTRFNONREF\r\n"), MT940ParserError::missingRequiredTag(":20:"));
}

// The sum of the lines is held against closing minus opening. In the first case 5 - 2,50 equals
// 1002,50 - 1000, so there is no warning.
void TestMT940Parser::balancesThatDoNotAddUpAreReported()
{
    QVERIFY(MT940Parser().read(balanced({":61:240115C5,00NTRFNONREF", ":61:240115D2,50NTRFNONREF"}, "1002,50")).warnings.isEmpty());
    const ImportResult off = MT940Parser().read(balanced({":61:240115C5,00NTRFNONREF"}, "1001,00"));
    QCOMPARE(off.transactions.size(), 1);
    // The amounts read as the euro texts do, in every language.
    QCOMPARE(off.warnings, (QList<ImportWarning>{{6, L10n::format(u"import_warning_balance_mismatch",
                                                                   {qint64(6), QStringLiteral("5,00"), QStringLiteral("1,00")})}}));
    // 2691,315 - 1000 = 1691,315. The text needs a grouping point and must keep the third decimal,
    // so a difference is not rounded away.
    const ImportResult large = MT940Parser().read(balanced({":61:240115C5,00NTRFNONREF"}, "2691,315"));
    QCOMPARE(large.warnings, (QList<ImportWarning>{{6, L10n::format(u"import_warning_balance_mismatch",
                                                                     {qint64(6), QStringLiteral("5,00"), QStringLiteral("1.691,315")})}}));
}

void TestMT940Parser::noControlCharactersAreStored()
{
    // The @ is a placeholder, swapped below for raw bytes once the statement has been assembled as
    // text.
    QByteArray data = line61("240115D5,00NTRFNONREF", "/CNTP/BE71096123456769/GKCCBEBB/ACME@NV/GENT/");
    // The explicit length of 3 is needed because the literal begins with a zero byte; without it
    // the array would end there and be empty. The zero byte, the 0x01 and the space must together
    // come out as a single space.
    data.replace('@', QByteArray("\x00\x01 ", 3));
    const Transaction t = MT940Parser().parse(data).first();
    QCOMPARE(t.counterparty(), QStringLiteral("ACME NV"));
    QVERIFY(!t.description().contains(QChar(0)) && !t.description().contains(QChar(1)));
    QVERIFY(t.description().contains(QStringLiteral("ACME NV")));
}

void TestMT940Parser::readGivesTheImportResult()
{
    const ImportResult result = MT940Parser().read(line61("240115D5,00NTRFNONREF"));
    QCOMPARE(result.sourceType, ImportSourceType::mt940);
    QCOMPARE(result.sourceAccountNumber, QStringLiteral("BE68539007547034"));
    // Ties the bank of the result to that of its first transaction without naming it; the next
    // check, with another account, names the expected bank outright.
    QCOMPARE(result.detectedBank, result.transactions.first().bankSource());
    QCOMPARE(MT940Parser().read(statement({":61:240115D5,00NTRFNONREF"}, "BE68068999999934")).detectedBank,
             BankSource::belfius);
    QCOMPARE(result.transactions.size(), 1);
}

void TestMT940Parser::statementWithoutBalances()
{
    // Two statements without balances, the bank's header lines before each.
    const QByteArray data = "ABNANL2A\r\n940\r\nABNANL2A\r\n:20:ABN AMRO BANK NV\r\n:25:517852257\r\n:28:19321/1\r\n"
                            ":61:1105240524D9,N192NONREF\r\n:86:GIRO   428428 KPN - DIGITENNE\r\n"
                            ":61:1105210523D11,59N426NONREF\r\n:86:BEA   NR:XXX1234 DIRCKIII KATWIJK\r\n-\r\n"
                            "ABNANL2A\r\n940\r\nABNANL2A\r\n:20:ABN AMRO BANK NV\r\n:25:517852257\r\n:28:19322/1\r\n"
                            ":61:1105250525C25,00N541NONREF\r\n:86:TERUGBETALING\r\n-\r\n";
    QVERIFY(MT940Parser::isMT940File(data));
    const ImportResult result = MT940Parser().read(data);
    QCOMPARE(result.transactions.size(), 3);
    QCOMPARE(result.transactions[0].amount().toString(), QStringLiteral("25"));
    QCOMPARE(result.transactions[0].date(), localDay(2011, 5, 25));
    QCOMPARE(result.sourceAccountNumber, std::optional<QString>(QStringLiteral("517852257")));
    // Said once: its lines cannot be checked against balances.
    QCOMPARE(result.warnings, (QList<ImportWarning>{{1, L10n::format(u"import_warning_no_balances", {qint64(1)})}}));
    // A statement with balances cut short is still refused beside one without.
    const QByteArray cut = data + ":20:STMT-2\r\n:25:517852257\r\n:60F:C110525EUR0,00\r\n:61:1105260526D1,00NTRFNONREF\r\n";
    QCOMPARE(parseError(cut), MT940ParserError::cutShort());
}

// The tag column holds the text the error carries. For the opening balance that is one string
// naming both accepted tags, so changing its wording in the parser breaks these rows.
void TestMT940Parser::missingTags_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("tag");
    QTest::newRow("no 20") << QByteArray(":25:X\n:60F:C240101EUR0,00\n:61:240115C1,00NTRFNONREF\n") << ":20:";
    // A closing balance without its opening one: a statement that names balances must
    // name both (one without any is read: statementWithoutBalances).
    QTest::newRow("no opening balance")
        << QByteArray(":20:A\n:25:X\n:61:240115C1,00NTRFNONREF\n:62F:C240115EUR1,00\n") << ":60F: or :60M:";
    // It has ":20:", ":25:" and ":61:" like a balance-free statement, but also ":34F:" and
    // ":13D:". Such a report is refused, not imported as a statement.
    QTest::newRow("an interim report (MT942)")
        << QByteArray(":20:A\n:25:X\n:34F:EURD0,00\n:13D:1610301730+0000\n:61:240115C1,00NTRFNONREF\n") << ":60F: or :60M:";
    // Reading without balances needs at least one statement line; with neither, the missing
    // opening balance is the error.
    QTest::newRow("no balances and no lines") << QByteArray(":20:A\n:25:X\n:28C:1/1\n") << ":60F: or :60M:";
    QTest::newRow("five-letter tag is no tag") << QByteArray(":20:A\n:60FXY:C240101EUR0,00\n") << ":60F: or :60M:";
}

void TestMT940Parser::missingTags()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, tag);
    QCOMPARE(parseError(data), MT940ParserError::missingRequiredTag(tag));
}

// No bytes, white space alone and a lone UTF-8 byte order mark all count as empty. A file of
// nothing but separator lines has content, so it gets the different error about having no
// statement blocks.
void TestMT940Parser::emptyFileSaysItIsEmpty()
{
    QCOMPARE(parseError(QByteArray()), MT940ParserError::emptyFile());
    QCOMPARE(parseError(QByteArray(" \r\n\t\n")), MT940ParserError::emptyFile());
    QCOMPARE(parseError(QByteArray("\xEF\xBB\xBF")), MT940ParserError::emptyFile());
    QCOMPARE(MT940ParserError::emptyFile().errorDescription(), L10n::string(u"error_mt940_empty_file"));
    QCOMPARE(parseError(QByteArray("-\n--\n")),
             MT940ParserError::invalidFormat(L10n::string(u"error_mt940_detail_no_statement_blocks")));
}

// ":86:" belongs to a ":61:" directly before it. Here ":28C:" comes between, so "too late" is
// dropped, the description falls back to the standard text and the counterparty stays unset.
void TestMT940Parser::informationMustFollowItsLine()
{
    const QList<Transaction> transactions =
        MT940Parser().parse(statement({":61:240115C1,00NTRFNONREF", ":28C:2", ":86:too late"}));
    QCOMPARE(transactions.first().description(), L10n::string(u"import_mt940_fallback_description"));
    QVERIFY(!transactions.first().counterparty());
}

// An empty expected string means the field is not set. Inside /CNTP/ the parts are account, bank
// code, name and city; without code words the first line serves as the counterparty and the
// trimmed lines, joined with spaces, as the description.
void TestMT940Parser::informationFields_data()
{
    QTest::addColumn<QStringList>("information");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("communication");
    QTest::newRow("CNTP") << QStringList{"/CNTP/BE71096123456769/GKCCBEBB/JANSSENS/GENT/", "/REMI/huur januari"}
                          << "JANSSENS" << "BE71096123456769" << "BE71096123456769/GKCCBEBB/JANSSENS/GENT/ huur januari"
                          << QString();
    // The empty account part leaves the account unset, but its slash survives at the start of the
    // description.
    QTest::newRow("CNTP without account") << QStringList{"/CNTP//GKCCBEBB/JANSSENS/"} << "JANSSENS" << QString()
                                          << "/GKCCBEBB/JANSSENS/" << QString();
    // The name part of /CNTP/ is empty, so the name comes from /NAME/. "BE71" stays in the
    // description without being reported as an account. The /EREF/ content is added to the
    // description too, hence the 1 at its end.
    QTest::newRow("CNTP without name falls to NAME") << QStringList{"/CNTP/BE71/X//NAME/PEETERS/EREF/1"} << "PEETERS"
                                                     << QString() << "BE71/X/ PEETERS 1" << QString();
    QTest::newRow("free text of three lines") << QStringList{"Bakkerij Peeters", " Kerkstraat 1 ", "2000 Antwerpen"}
                                              << "Bakkerij Peeters" << QString()
                                              << "Bakkerij Peeters Kerkstraat 1 2000 Antwerpen" << QString();
    QTest::newRow("one line") << QStringList{"  Colruyt   Gent  "} << "Colruyt Gent" << QString() << "Colruyt Gent"
                              << QString();
    QTest::newRow("blank") << QStringList{"   "} << QString() << QString()
                           << L10n::string(u"import_mt940_fallback_description") << QString();
    QTest::newRow("structured communication last")
        << QStringList{"/CNTP/BE71096123456769/GKCCBEBB/JANSSENS/GENT/", "/REMI/+++101/0001/23456+++  "} << "JANSSENS"
        << "BE71096123456769" << "BE71096123456769/GKCCBEBB/JANSSENS/GENT/ +++101/0001/23456+++"
        << "+++101/0001/23456+++";
    // A structured communication is found in the middle of the text and copied, not cut out: it
    // remains in the counterparty and in the description.
    QTest::newRow("structured communication inside")
        << QStringList{"Huur +++101/0001/23456+++", "januari"} << "Huur +++101/0001/23456+++" << QString()
        << "Huur +++101/0001/23456+++ januari" << "+++101/0001/23456+++";
    QTest::newRow("structured communication alone") << QStringList{"+++101/0001/23456+++"} << "+++101/0001/23456+++"
                                                    << QString() << "+++101/0001/23456+++" << "+++101/0001/23456+++";
}

void TestMT940Parser::informationFields()
{
    QFETCH(QStringList, information);
    QFETCH(QString, counterparty);
    QFETCH(QString, account);
    QFETCH(QString, description);
    QFETCH(QString, communication);
    // The first element carries the tag; the rest go in as bare lines, which the parser must take
    // as a continuation of the ":86:".
    QStringList lines = {":61:240115D5,00NTRFNONREF", ":86:" + information.first()};
    lines += information.mid(1);
    const Transaction t = MT940Parser().parse(statement(lines)).first();
    // value_or turns an unset value into an empty string to match the table, so these checks do
    // not tell unset from set but empty.
    QCOMPARE(t.counterparty().value_or(QString()), counterparty);
    QCOMPARE(t.counterpartyAccountNumber().value_or(QString()), account);
    QCOMPARE(t.description(), description);
    QCOMPARE(t.communication().value_or(QString()), communication);
    // Each text reads whole and on its own, the other changed or gone.
    QString changed = t.description();
    // QString shares its data until it is written to. Appending to the copy must leave the
    // transaction's own description and communication as they were.
    changed.append(u'!');
    QCOMPARE(t.description(), description);
    QCOMPARE(t.communication().value_or(QString()), communication);
    // fromUtf16 without a length reads up to the terminating zero. If the communication were a
    // mere window into a longer text, this would run on past its end.
    if (t.communication())
        QCOMPARE(QString::fromUtf16(t.communication()->utf16()), communication);
}

// The first line breaks off right after the mark D. Joined directly, the pieces read
// "2401150115D12,50NTRFNONREF//B4A15XYZ" and give -12.5; anything put between them would stand in
// front of the amount. Lines of ":86:" text are joined with a space instead, as informationFields
// shows.
void TestMT940Parser::continuationLinesAreGlued()
{
    // Lines up to the next tag continue the statement line, glued without a separator.
    const QList<Transaction> transactions =
        MT940Parser().parse(statement({":61:2401150115D", "12,50NTRFNONREF//B4A15", "XYZ", ":86:Winkel"}));
    QCOMPARE(transactions.size(), 1);
    QCOMPARE(transactions.first().amount().toString(), QStringLiteral("-12.5"));
    QCOMPARE(transactions.first().description(), QStringLiteral("Winkel"));
}

// The bank is found from the three digits after the check digits of a Belgian IBAN: 068 in the
// first row, 733 in the second, in either letter case. Failing that, a BIC in the account text
// decides. An empty account still parses and gives the unknown bank.
void TestMT940Parser::bankOfTheStatement_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<BankSource>("bank");
    QTest::newRow("Belfius IBAN") << "BE68068999999934" << BankSource::belfius;
    QTest::newRow("KBC IBAN lower case") << "be43733000000001" << BankSource::kbc;
    QTest::newRow("BIC only") << "GKCCBEBB/123456789" << BankSource::belfius;
    // The code 999 matches no known bank, so the lookup must go on to the BIC instead of stopping
    // at unknown.
    QTest::newRow("unknown code, BIC decides") << "BE00999000000000 ARSPBE22" << BankSource::argenta;
    QTest::newRow("foreign") << "NL91ABNA0417164300" << BankSource::unknown;
    QTest::newRow("none") << "" << BankSource::unknown;
}

void TestMT940Parser::bankOfTheStatement()
{
    QFETCH(QString, account);
    QFETCH(BankSource, bank);
    const QList<Transaction> transactions = MT940Parser().parse(
        statement({":61:240115D5,00NTRFNONREF"}, account));
    QCOMPARE(transactions.first().bankSource(), bank);
}

// Separators at the start, in a row and at the end must not produce statements or errors. The
// second statement's line is a day newer, so its -6 comes first.
void TestMT940Parser::blocksAndSeparators()
{
    const QByteArray one = statement({":61:240115D5,00NTRFNONREF"});
    const QByteArray two = statement({":61:240116D6,00NTRFNONREF"});
    // Blank blocks between separators are passed over.
    const QByteArray data = "-\r\n\r\n-\r\n" + one + "-\r\n   \r\n-\r\n\r\n" + two + "-\r\n\r\n";
    const QList<Transaction> transactions = MT940Parser().parse(data);
    QCOMPARE(transactions.size(), 2);
    QCOMPARE(transactions[0].amount().toString(), QStringLiteral("-6"));
    QCOMPARE(transactions[1].amount().toString(), QStringLiteral("-5"));

    // A failing block that is not the file's last fails the whole file.
    const QByteArray broken = QByteArray(":25:X\n:60F:C240101EUR0,00\n") + "-\n" + one;
    QCOMPARE(parseError(broken), MT940ParserError::missingRequiredTag(":20:"));
}

// The currency is the three capitals after the date of the opening balance. When they are missing,
// or in lower case, it is EUR. The three lines share one date and so keep their file order, which
// is why the indexes below match the order of the statements.
void TestMT940Parser::currencyPerStatement()
{
    const QByteArray usd = statement({":61:240115D5,00NTRFNONREF"}, "X", ":60F:C240101USD0,00");
    const QByteArray none = statement({":61:240115D5,00NTRFNONREF"}, "X", ":60M:C240101");
    const QByteArray lower = statement({":61:240115D5,00NTRFNONREF"}, "X", ":60F:C240101usd0,00");
    const QList<Transaction> transactions = MT940Parser().parse(usd + "-\n" + none + "-\n" + lower);
    QCOMPARE(transactions.size(), 3);
    QCOMPARE(transactions[0].currency(), QStringLiteral("USD"));
    QCOMPARE(transactions[1].currency(), QStringLiteral("EUR"));
    QCOMPARE(transactions[2].currency(), QStringLiteral("EUR"));
}

void TestMT940Parser::aBlocksLastTagsCount()
{
    // Two statements with no separator between them are one block: the last account and
    // opening balance of the block give all its rows their bank and currency.
    const QByteArray usd = statement({":61:240115D5,00NTRFNONREF"}, "BE43733000000001", ":60F:C240101USD1000,00",
                                     ":62F:C240131USD995,00");
    // The default opening balance gives this statement EUR. Its line is dated the 16th, a day
    // after the other, so it takes index 0 and the older line index 1 in both halves of the test.
    const QByteArray eur = statement({":61:240116D6,00NTRFNONREF"}, "BE68068999999934");
    const QList<Transaction> transactions = MT940Parser().parse(usd + eur);
    QCOMPARE(transactions.size(), 2);
    for (const Transaction &t : transactions) {
        QCOMPARE(t.currency(), QStringLiteral("EUR"));
        QCOMPARE(t.bankSource(), BankSource::belfius);
    }
    QCOMPARE(transactions[1].amount().toString(), QStringLiteral("-5"));
    // Apart, each statement keeps its own.
    const QList<Transaction> apart = MT940Parser().parse(usd + "-\r\n" + eur);
    QCOMPARE(apart[1].currency(), QStringLiteral("USD"));
    QCOMPARE(apart[1].bankSource(), BankSource::kbc);
}

// The order is by day, newest first, and lines of the same day keep their file order across
// statements: the 12th gives -2 and -4, the 11th -5, the 10th -1 and -3. A sort that is not stable
// could swap the equal days.
void TestMT940Parser::newestFirstAcrossStatements()
{
    const QByteArray first = statement({":61:240110D1,00NTRFNONREF", ":61:240112D2,00NTRFNONREF", ":61:240110D3,00NTRFNONREF"});
    const QByteArray second = statement({":61:240112D4,00NTRFNONREF", ":61:240111D5,00NTRFNONREF"});
    QStringList amounts;
    for (const Transaction &t : MT940Parser().parse(first + "-\n" + second))
        amounts << t.amount().toString();
    QCOMPARE(amounts, (QStringList{"-2", "-4", "-5", "-1", "-3"}));
}

void TestMT940Parser::decodesUtf8ThenWindows1252()
{
    QByteArray utf8 = statement({":61:240115D5,00NTRFNONREF", ":86:Caf\xc3\xa9 \xe2\x82\xac"});
    QCOMPARE(MT940Parser().parse(utf8).first().description(), QString::fromUtf8("Café €"));
    // The Windows-1252 bytes are put in afterwards because statement encodes its text as UTF-8 and
    // would change them. 0xE9 followed by a space is not valid UTF-8, which forces the fallback.
    // 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so the test tells
    // those two apart.
    QByteArray cp1252 = statement({":61:240115D5,00NTRFNONREF", ":86:XXXX"});
    cp1252.replace("XXXX", "Caf\xe9 \x80");
    QCOMPARE(MT940Parser().parse(cp1252).first().description(), QString::fromUtf8("Café €"));
}

// The first statement's account is returned, trimmed, and the second one's is ignored. An empty
// ":25:" gives no value instead of an empty string.
void TestMT940Parser::sourceAccountNumber()
{
    const QByteArray data = statement({":61:240115D5,00NTRFNONREF"}, "  BE68539007547034  ")
        + "-\n" + statement({}, "BE71096123456769");
    QCOMPARE(MT940Parser().sourceAccountNumber(data), QStringLiteral("BE68539007547034"));
    QCOMPARE(MT940Parser().sourceAccountNumber(statement({}, "")), std::nullopt);
    // A line left out does not cost the account; a file that fails does.
    QCOMPARE(MT940Parser().sourceAccountNumber(line61("240115X1,00NTRF")), QStringLiteral("BE68539007547034"));
    QCOMPARE(MT940Parser().sourceAccountNumber(":25:BE68539007547034\n:60F:C240101EUR0,00\n"), std::nullopt);
    QCOMPARE(MT940Parser().sourceAccountNumber(QByteArray()), std::nullopt);
}

// Builds the errors directly, because bad dates and amounts inside a statement line end as
// warnings in the tests above and are not thrown. Each description must carry its argument, except
// the encoding error, which has none.
void TestMT940Parser::errorDescriptions()
{
    QCOMPARE(MT940ParserError::missingRequiredTag(":20:").errorDescription(),
             L10n::format(u"error_mt940_missing_required_tag", {QStringLiteral(":20:")}));
    QCOMPARE(MT940ParserError::invalidDate("240231").errorDescription(),
             L10n::format(u"error_mt940_invalid_date", {QStringLiteral("240231")}));
    QCOMPARE(MT940ParserError::invalidAmount("1,2,3").errorDescription(),
             L10n::format(u"error_mt940_invalid_amount", {QStringLiteral("1,2,3")}));
    QCOMPARE(MT940ParserError::invalidFormat("d").errorDescription(),
             L10n::format(u"error_mt940_invalid_format", {QStringLiteral("d")}));
    QCOMPARE(MT940ParserError::invalidEncoding().errorDescription(), L10n::string(u"error_mt940_invalid_encoding"));
}

void TestMT940Parser::rowsAreCheckedLikeEveryReaders_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("warning");
    // Twice the limit, so the expected description is exactly the first half, and the warning
    // names the limit itself.
    const QString name = QString(2 * StatementRowChecks::descriptionLimit, u'x');
    QTest::newRow("a name longer than the limit")
        << "240115D12,50NTRFNONREF" << "/NAME/" + name + "/" << QString(StatementRowChecks::descriptionLimit, u'x')
        << L10n::format(u"import_warning_text_shortened", {qint64(5), qint64(StatementRowChecks::descriptionLimit)});
    // Nothing is left once the control characters are gone, so the description is made from the
    // kind and the day. The expected text is built with -1 although the line is -12.5: the sign
    // matters there, the size does not. A merely blank ":86:" gets the standard fallback text
    // instead.
    QTest::newRow("information of control characters alone")
        << "240115D12,50NTRFNONREF" << QString::fromLatin1("\x01\x02")
        << StatementRowChecks::kindAndDayDescription(Decimal(-1), localDay(2024, 1, 15))
        << L10n::format(u"import_warning_no_text", {qint64(5)});
    // 2079, the last year the two digits give, is more than a year ahead.
    QTest::newRow("a year ahead") << "790115C12,50NTRFNONREF" << "Loon" << "Loon"
                                  << L10n::format(u"import_warning_unlikely_date",
                                                  {qint64(5), IcuFormat::date(localDay(2079, 1, 15), u"dMMMy",
                                                                              L10n::activeLocale())});
}

void TestMT940Parser::rowsAreCheckedLikeEveryReaders()
{
    QFETCH(QString, content);
    QFETCH(QString, information);
    QFETCH(QString, description);
    QFETCH(QString, warning);
    const ImportResult result = MT940Parser().read(line61(content, information));
    QCOMPARE(result.transactions.size(), 1);
    QCOMPARE(result.transactions.first().description(), description);
    QVERIFY(!result.warnings.isEmpty());
    QCOMPARE(result.warnings.first().text, warning);
}

// Gives the program a main with a QCoreApplication, so it needs no display. The moc output is
// included after it because the Q_OBJECT class is defined in this source file, and the generated
// code needs that definition first.
QTEST_GUILESS_MAIN(TestMT940Parser)
#include "tst_MT940Parser.moc"
