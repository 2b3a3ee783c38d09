/*
 * Feeds small hand-built OFX statements to OFXParser and compares the transactions, warnings and
 * errors that come out. The helpers build the input from the inside out: block() writes the
 * elements of one transaction, sgml() or statement() puts a file around it, and the tests hand the
 * bytes to parse() for transactions alone or to read() for transactions with warnings. Both calls
 * refuse a file as a whole by throwing OFXParserError. Expected warnings carry line numbers
 * counted from the layout the helpers write, so a line added to a helper moves the numbers in many
 * tests. The clock is the one piece of state the tests share, and it is set and reset around each
 * of them.
 */
#include "core/Clock.h"
#include "import/OFXParser.h"
#include "import/StatementRowChecks.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"

#include <QtTest>

static QByteArray sgml(const QStringList &blocks)
{
    QString text = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n<BANKMSGSRSV1><STMTTRNRS><STMTRS>\n"
                   "<CURDEF>USD\n<BANKTRANLIST>\n<DTSTART>20240101\n";
    for (const QString &block : blocks)
        text += "<STMTTRN>\n" + block + "\n</STMTTRN>\n";
    text += "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1>\n</OFX>\n";
    return text.toUtf8();
}

static QString block(const QString &elements, const QString &date = "20240115120000", const QString &amount = "-12.50")
{
    // The elements under test come last, after the FITID, so they may leave their value open to
    // the end of the line. All blocks share FITID 1, and the tests with several blocks expect them
    // all back, so an equal FITID must not make the reader drop one.
    return "<TRNTYPE>DEBIT\n<DTPOSTED>" + date + "\n<TRNAMT>" + amount + "\n<FITID>1\n" + elements;
}

// For tests whose subject is a single row. The function returns a value, so it cannot use
// QCOMPARE, which leaves the calling function without one; qFatal ends the whole test program
// instead, and the tests after it do not run.
static Transaction only(const QByteArray &data)
{
    const QList<Transaction> transactions = OFXParser().parse(data);
    // The size is cast because qsizetype differs in width between platforms, while %lld needs a
    // long long on each of them.
    if (transactions.size() != 1)
        qFatal("expected one transaction, got %lld", qlonglong(transactions.size()));
    return transactions.first();
}

// Qt Test finds the tests through the meta-object, so a test must be declared among these slots to
// run. A slot whose name ends in _data fills the table for the slot with the same name without the
// ending, which then runs once for each row.
class TestOFXParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each row of its table, but after the _data function that built the
    // table. Import times and the warnings about unlikely dates are measured against this moment,
    // so the results do not change with the day the tests run.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)); }
    // Runs after a failed test too, so the fixed time never leaks into the next one.
    void cleanup() { Clock::reset(); }

    void readsASgmlTransaction();
    void readsXmlWithLowerCaseTags();
    void sniffsOFX_data();
    void sniffsOFX();
    void descriptionAndCommunication_data();
    void descriptionAndCommunication();
    void typeLabels_data();
    void typeLabels();
    void namesAreCleaned();
    void dates_data();
    void dates();
    void amounts_data();
    void amounts();
    void unreadableBlocksAreLeftOutWithAWarning();
    void anAmountAboveTheLedgersLimitIsLeftOut();
    void daysPastTheMonthsEnd();
    void noTransactionsFound_data();
    void noTransactionsFound();
    void unclosedBlocksAreCutShort_data();
    void unclosedBlocksAreCutShort();
    void noControlCharactersAreStored();
    void newestFirstAndLeftToTheCascade();
    void latin1Fallback();
    void windows1252();
    void errorDescriptions();
    void currencies_data();
    void currencies();
    void investmentStatementsAreRefused();
    void investmentBlocksBesideABankStatementAreLeftOut();
    void everyRowIsDescribed_data();
    void everyRowIsDescribed();
    void longTextsAreCappedWholeCharacters();
    void unlikelyDatesAreWarned_data();
    void unlikelyDatesAreWarned();
    void refusalOfUnreadableRowsSaysWhy();
    void statementAccount_data();
    void statementAccount();
    void markupIsNotRead_data();
    void markupIsNotRead();
};

void TestOFXParser::readsASgmlTransaction()
{
    // The name serves as both description and counterparty, while the memo becomes the
    // communication because it says something else. The posted time is noon, a real time of day,
    // and so it is read as UTC.
    const Transaction t = only(sgml({block("<NAME>DELHAIZE GENT\n<MEMO>Kaartbetaling")}));
    QCOMPARE(t.date(), QDateTime(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC));
    QCOMPARE(t.amount().toString(), QStringLiteral("-12.5"));
    QCOMPARE(t.description(), QStringLiteral("DELHAIZE GENT"));
    QCOMPARE(t.counterparty(), QStringLiteral("DELHAIZE GENT"));
    QCOMPARE(t.communication(), QStringLiteral("Kaartbetaling"));
    QCOMPARE(t.currency(), QStringLiteral("USD"));  // the statement's CURDEF
    QCOMPARE(t.bankSource(), BankSource::unknown);
    QVERIFY(!t.accountId() && !t.counterpartyAccountNumber() && !t.linkedGoalId());
    QCOMPARE(t.importedAt(), Clock::now());
}

void TestOFXParser::readsXmlWithLowerCaseTags()
{
    // The whole file is one line, so values can end only at a tag and not at a line's end. The
    // list stands straight under the root, with no statement element or CURDEF around it, and the
    // empty memo must come back as no communication instead of an empty one.
    const QByteArray xml = "<?xml version=\"1.0\"?><?OFX OFXHEADER=\"200\"?><ofx><banktranlist>"
                           "<stmttrn><trntype>CREDIT</trntype><dtposted>20240301</dtposted>"
                           "<trnamt>1500.00</trnamt><name>Werkgever NV</name><memo></memo></stmttrn>"
                           "</banktranlist></ofx>";
    QVERIFY(OFXParser::isOFXFile(xml));
    const Transaction t = only(xml);
    // A day alone is that calendar day, where the machine is.
    QCOMPARE(t.date(), QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::LocalTime));
    QCOMPARE(t.amount().toString(), QStringLiteral("1500"));
    QCOMPARE(t.description(), QStringLiteral("Werkgever NV"));
    QVERIFY(!t.communication());
}

void TestOFXParser::sniffsOFX_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ofx");
    // This row has a header but no OFX element, and the next one an element but no header: either
    // alone is enough for the file to be taken as OFX.
    QTest::newRow("sgml header") << QByteArray("OFXHEADER:100\nDATA:OFXSGML\n") << true;
    QTest::newRow("lower-case element") << QByteArray("<ofx><x/></ofx>") << true;
    QTest::newRow("csv") << QByteArray("Datum;Bedrag\n01/01/2024;5\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestOFXParser::sniffsOFX()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ofx);
    QCOMPARE(OFXParser::isOFXFile(data), ofx);
}

void TestOFXParser::descriptionAndCommunication_data()
{
    QTest::addColumn<QString>("elements");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<QString>("communication");
    // A memo that only repeats the name adds nothing, so the communication stays empty.
    QTest::newRow("memo equal to name") << "<NAME>Colruyt\n<MEMO>Colruyt" << "Colruyt" << "Colruyt" << QString();
    QTest::newRow("memo other than name") << "<NAME>Colruyt\n<MEMO>Week 3" << "Colruyt" << "Colruyt" << "Week 3";
    // The memo moves up to describe the row when there is no name. It is then not repeated as
    // communication, and it names no counterparty. With a check number, as in the next row, the
    // communication holds the check alone.
    QTest::newRow("only memo") << "<MEMO>Huur" << "Huur" << QString() << QString();
    QTest::newRow("only memo with check") << "<MEMO>Huur\n<CHECKNUM>1042" << "Huur" << QString() << "Check #1042";
    // Memo and check number share the one communication field, joined by a dash: B and 7 give "B -
    // Check #7".
    QTest::newRow("memo and check") << "<NAME>A\n<MEMO>B\n<CHECKNUM>7" << "A" << "A" << "B - Check #7";
    // PAYEE stands in for a missing name as description only; the counterparty stays empty, since
    // only NAME fills it.
    QTest::newRow("payee without name") << "<PAYEE>Proximus" << "Proximus" << QString() << QString();
    QTest::newRow("blank name is absent") << "<NAME>   \n<PAYEE>Proximus" << "Proximus" << QString() << QString();
    QTest::newRow("empty xml name is absent") << "<NAME></NAME><MEMO>Huur" << "Huur" << QString() << QString();
    QTest::newRow("first occurrence wins") << "<NAME>Eerste\n<NAME>Tweede" << "Eerste" << "Eerste" << QString();
    // Runs of spaces inside a CDATA section are collapsed and its end trimmed, as in plain values.
    // The memo is longer than the cleaned name, so it is kept as communication.
    QTest::newRow("cdata sections") << "<NAME><![CDATA[EFTPOS ALDI  STORE  ]]></NAME>\n"
                                       "<MEMO><![CDATA[EFTPOS ALDI STORE GEELONG]]></MEMO>"
                                    << "EFTPOS ALDI STORE" << "EFTPOS ALDI STORE" << "EFTPOS ALDI STORE GEELONG";
    // Inside CDATA nothing is decoded: "&amp;" stays five characters and "<x>" does not end the
    // value. The same reference in a plain value becomes "&", as the character references row
    // shows.
    QTest::newRow("cdata kept as written") << "<NAME><![CDATA[A&amp;B <x>]]></NAME>" << "A&amp;B <x>"
                                           << "A&amp;B <x>" << QString();
    QTest::newRow("empty cdata is absent") << "<NAME><![CDATA[]]></NAME><MEMO>Huur" << "Huur" << QString()
                                           << QString();
    // Named, decimal and hexadecimal references are all decoded, and a decoded "<" is text:
    // "&lt;Gent&gt;" must not be taken for a tag that ends the name.
    QTest::newRow("character references") << "<NAME>H&amp;M &lt;Gent&gt;\n<MEMO>Caf&#233; &#x20AC;5 &quot;x&quot; &apos;"
                                          << "H&M <Gent>" << "H&M <Gent>" << "Caf\u00e9 \u20ac5 \"x\" '";
    // What does not stand for a usable character is left as the bank wrote it: a name that is not
    // one of XML's five entities, the NUL character, half of a surrogate pair, and a number with a
    // letter in it. A bare "&", common in SGML files, must not swallow the text after it either.
    QTest::newRow("unknown references kept") << "<NAME>R&D &nbsp; &#0; &#xD800; A&B; &#12a;" << "R&D &nbsp; &#0; &#xD800; A&B; &#12a;"
                                             << "R&D &nbsp; &#0; &#xD800; A&B; &#12a;" << QString();
}

void TestOFXParser::descriptionAndCommunication()
{
    QFETCH(QString, elements);
    QFETCH(QString, description);
    QFETCH(QString, counterparty);
    QFETCH(QString, communication);
    const Transaction t = only(sgml({block(elements)}));
    QCOMPARE(t.description(), description);
    // A missing value and an empty one look the same after value_or, so the tables can use an
    // empty string for "none".
    QCOMPARE(t.counterparty().value_or(QString()), counterparty);
    QCOMPARE(t.communication().value_or(QString()), communication);
}

void TestOFXParser::typeLabels_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("description");
    // With no name, payee or memo, the transaction's type describes the row. Known types get a
    // readable label whatever their case, and others are shown as written.
    QTest::newRow("xfer lower case") << "<TRNTYPE>xfer" << "Transfer";
    QTest::newRow("srvchg") << "<TRNTYPE>SRVCHG" << "Service Charge";
    QTest::newRow("directdebit") << "<TRNTYPE>DIRECTDEBIT" << "Direct Debit";
    QTest::newRow("unknown type as written") << "<TRNTYPE>Sweep" << "Sweep";
    // Nothing at all to describe it: its kind and day, in the user's language.
    QTest::newRow("no type") << ""
                             << L10n::format(u"import_description_debit",
                                             {IcuFormat::date(QDateTime(QDate(2024, 1, 15), QTime(0, 0)), u"dMMMy",
                                                              L10n::activeLocale())});
}

void TestOFXParser::typeLabels()
{
    QFETCH(QString, type);
    QFETCH(QString, description);
    // The block is written by hand because block() always puts a TRNTYPE of its own first. The
    // negative amount is what makes the row without a type a debit.
    const QString elements = type + "\n<DTPOSTED>20240115\n<TRNAMT>-1.00";
    QCOMPARE(only(sgml({elements})).description(), description);
}

void TestOFXParser::namesAreCleaned()
{
    const Transaction t = only(sgml({block("<NAME> \t AH   TO\tGO  Gent \t")}));
    QCOMPARE(t.description(), QStringLiteral("AH TO GO Gent"));
    QCOMPARE(t.counterparty(), QStringLiteral("AH TO GO Gent"));
}

// A time of day is taken as UTC and the zone in brackets is not applied: 23:59:59 with +2 stays
// 23:59:59 UTC. Fourteen digits that spell midnight count as a day without a time. Read as
// midnight UTC, 1 May would show as 30 April on a machine west of Greenwich.
void TestOFXParser::dates_data()
{
    QTest::addColumn<QString>("posted");
    QTest::addColumn<QDateTime>("date");
    QTest::newRow("seconds") << "20240115235959" << QDateTime(QDate(2024, 1, 15), QTime(23, 59, 59), Qt::UTC);
    QTest::newRow("zone in brackets is ignored") << "20240115235959[+2:CEST]"
                                                 << QDateTime(QDate(2024, 1, 15), QTime(23, 59, 59), Qt::UTC);
    QTest::newRow("milliseconds ignored") << "20240115120000.123[-5:EST]"
                                          << QDateTime(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC);
    // A day without a time of day is the calendar day, local midnight as every reader's.
    QTest::newRow("day only") << "20240115" << QDateTime(QDate(2024, 1, 15), QTime(0, 0), Qt::LocalTime);
    QTest::newRow("day at 00:00:00") << "20240501000000[+1:CET]"
                                     << QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime);
    // Twelve digits are not read as a time: 12:30 is dropped and the day kept, instead of the row
    // being refused.
    QTest::newRow("minutes only fall back to the day") << "202401151230"
                                                       << QDateTime(QDate(2024, 1, 15), QTime(0, 0), Qt::LocalTime);
}

void TestOFXParser::dates()
{
    QFETCH(QString, posted);
    QFETCH(QDateTime, date);
    const Transaction t = only(sgml({block("<NAME>X", posted)}));
    QCOMPARE(t.date(), date);
    QCOMPARE(t.date().toUTC().toString(Qt::ISODate), date.toUTC().toString(Qt::ISODate));
}

// Either sign can be the decimal one. Where both occur, the last one is: "-1.234,56" gives
// -1234.56 and "1,234.56" gives 1234.56. Currency signs and spaces around the number are ignored.
// The expected texts have no trailing zeros because the amount's own toString() drops them, so
// -45.10 is compared as -45.1.
void TestOFXParser::amounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("amount");
    QTest::newRow("point") << "-45.10" << "-45.1";
    QTest::newRow("comma") << "12,50" << "12.5";
    QTest::newRow("european grouping") << "-1.234,56" << "-1234.56";
    QTest::newRow("english grouping") << "1,234.56" << "1234.56";
    QTest::newRow("english grouping one decimal") << "-1,234,567.5" << "-1234567.5";
    QTest::newRow("currency signs") << " € 5,00 " << "5";
    QTest::newRow("dollar") << "$-3.25" << "-3.25";
    QTest::newRow("plus sign") << "+10" << "10";
}

void TestOFXParser::amounts()
{
    QFETCH(QString, text);
    QFETCH(QString, amount);
    QCOMPARE(only(sgml({block("<NAME>X", "20240115", text)})).amount().toString(), amount);
}

// No booking of 10^18 reaches the ledger: the block is left out, and said so.
void TestOFXParser::anAmountAboveTheLedgersLimitIsLeftOut()
{
    const ImportResult result = OFXParser().read(
        sgml({block("<NAME>good"), block("<NAME>huge", "20240115", "-1000000000000000000")}));
    QCOMPARE(result.transactions.size(), 1);
    QCOMPARE(result.transactions.first().description(), QStringLiteral("good"));
    QCOMPARE(result.warnings, (QList<ImportWarning>{{17, L10n::format(u"import_warning_line_skipped",
                                                                      {qint64(17), StatementRowChecks::amountTooLargeDetail()})}}));
}

void TestOFXParser::unreadableBlocksAreLeftOutWithAWarning()
{
    // Blocks open on lines 10, 17, 24 ... of the file.
    const ImportResult result = OFXParser().read(sgml({
        block("<NAME>good"),
        block("<NAME>no amount", "20240115", ""),
        block("<NAME>dashed date", "2024-01-15"),
        block("<NAME>bad amount", "20240115", "12abc"),
        block("<NAME>exponent", "20240115", "1e5"),
    }));
    QCOMPARE(result.transactions.size(), 1);
    QCOMPARE(result.transactions.first().description(), QStringLiteral("good"));
    QCOMPARE(result.sourceType, ImportSourceType::ofx);
    // The line goes into the warning twice, as its own field and inside the translated text, and
    // the comparison covers both.
    auto skipped = [](qint64 line, const QString &detail) {
        return ImportWarning{line, L10n::format(u"import_warning_line_skipped", {line, detail})};
    };
    // An unreadable amount is quoted in its warning as the file has it. For an empty TRNAMT the
    // quoted text is empty, as in the first expected warning.
    const QString amount = QStringLiteral("import_warning_detail_unreadable_amount");
    QCOMPARE(result.warnings, (QList<ImportWarning>{
                                  skipped(17, L10n::format(amount, {QString()})),
                                  skipped(24, L10n::string(u"import_warning_detail_no_date")),
                                  skipped(31, L10n::format(amount, {QStringLiteral("12abc")})),
                                  skipped(38, L10n::format(amount, {QStringLiteral("1e5")})),
                              }));
}

// A day from 29 to 31 that its month lacks is moved back to the month's last day, and the row is
// kept with a warning: 30 February 2024 becomes the 29th in a leap year, and 31 February 2023
// becomes the 28th with its time of day intact. Day 32 exists in no month, so that row is left
// out.
void TestOFXParser::daysPastTheMonthsEnd()
{
    const ImportResult result = OFXParser().read(
        sgml({block("<NAME>a", "20240230"), block("<NAME>b", "20230231120000"), block("<NAME>c", "20240132")}));
    const QList<Transaction> &transactions = result.transactions;
    QCOMPARE(transactions.size(), 2);
    QCOMPARE(transactions[0].date(), QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::LocalTime));
    QCOMPARE(transactions[1].date(), QDateTime(QDate(2023, 2, 28), QTime(12, 0), Qt::UTC));
    // Each said, with the line of its block and the date as written; day 32 is no date.
    const auto pastEnd = [](qint64 line, const QString &date) {
        return ImportWarning{line, L10n::format(u"import_warning_day_past_month_end", {line, date})};
    };
    QCOMPARE(result.warnings,
             (QList<ImportWarning>{pastEnd(10, QStringLiteral("20240230")), pastEnd(17, QStringLiteral("20230231120000")),
                                   ImportWarning{24, L10n::format(u"import_warning_line_skipped",
                                                                  {qint64(24), L10n::string(u"import_warning_detail_no_date")})}}));
}

void TestOFXParser::noTransactionsFound_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no blocks") << sgml({});
    // The dashed date makes the only row unreadable, so this file ends in the same error as one
    // without rows.
    QTest::newRow("all blocks skipped") << sgml({block("<NAME>X", "2024-01-15")});
}

void TestOFXParser::noTransactionsFound()
{
    QFETCH(QByteArray, data);
    try {
        OFXParser().parse(data);
        QFAIL("transactions were read");
    } catch (const OFXParserError &error) {
        QCOMPARE(error.kind(), OFXParserError::Kind::noTransactionsFound);
        // Only the start is compared, because the description goes on with the reasons when rows
        // were skipped. refusalOfUnreadableRowsSaysWhy() covers those lines.
        QVERIFY(error.errorDescription().startsWith(L10n::string(u"error_ofx_no_transactions_found")));
    }
}

// A file that ends too early is refused whole, even when it holds complete transactions, because
// an import of part of a statement would look like all of it. The first two rows each contain a
// complete transaction that must not be returned.
void TestOFXParser::unclosedBlocksAreCutShort_data()
{
    QTest::addColumn<QByteArray>("data");
    const QByteArray whole = sgml({block("<NAME>first")});
    QTest::newRow("transaction left open") << whole + "<STMTTRN><DTPOSTED>20240201<TRNAMT>1<NAME>unclosed";
    QTest::newRow("list left open") << whole.left(whole.indexOf("</BANKTRANLIST>"));
    // Eight characters past the start of "<NAME>first" leaves "<NAME>fi": the cut falls inside a
    // value, and half a name must not be imported as a name.
    QTest::newRow("cut inside a transaction") << whole.left(whole.indexOf("<NAME>first") + 8);
    QByteArray many;
    // Twenty thousand opening tags and no closing one. A reader that searched to the end of the
    // data again from each tag would do work that grows with the square of their number.
    for (int i = 0; i < 20000; ++i)
        many += "<STMTTRN><DTPOSTED>20240201";
    QTest::newRow("many left open") << many;
    // The comment opens before the first transaction and never ends, so it hides the closing tags
    // as well. This must count as a cut file and not as a statement without transactions.
    QTest::newRow("comment left open") << whole.left(whole.indexOf("<STMTTRN>")) + "<!-- " + whole.mid(whole.indexOf("<STMTTRN>"));
}

void TestOFXParser::unclosedBlocksAreCutShort()
{
    QFETCH(QByteArray, data);
    try {
        OFXParser().parse(data);
        QFAIL("transactions were read");
    } catch (const OFXParserError &error) {
        QCOMPARE(error, OFXParserError::cutShort());
        QCOMPARE(error.errorDescription(), L10n::string(u"error_statement_cut_short"));
    }
}

void TestOFXParser::noControlCharactersAreStored()
{
    // The "@" marks are replaced after sgml() has built the file. The byte array is given its
    // length, 3, because the NUL at its start would otherwise end it at once.
    QByteArray data = sgml({block("<NAME>ACME@NV\n<MEMO>Factuur@42")});
    data.replace('@', QByteArray("\x00\x01 ", 3));
    const Transaction t = only(data);
    QCOMPARE(t.description(), QStringLiteral("ACME NV"));
    QCOMPARE(t.counterparty(), QStringLiteral("ACME NV"));
    QCOMPARE(t.communication(), QStringLiteral("Factuur 42"));
}

// The category is the import commit's to decide, with the user's learned rules first.
void TestOFXParser::newestFirstAndLeftToTheCascade()
{
    // Written as the 10th, the 20th and the 15th, and expected as 20, 15, 10: the order comes from
    // the dates and not from the file.
    const QList<Transaction> transactions = OFXParser().parse(sgml({
        block("<NAME>DELHAIZE", "20240110"),
        block("<NAME>SHELL", "20240120"),
        block("<NAME>zzzz qqqq", "20240115"),
    }));
    QCOMPARE(transactions.size(), 3);
    QCOMPARE(transactions[0].description(), QStringLiteral("SHELL"));
    QCOMPARE(transactions[1].description(), QStringLiteral("zzzz qqqq"));
    QCOMPARE(transactions[2].description(), QStringLiteral("DELHAIZE"));
    for (const Transaction &t : transactions)
        QVERIFY(!t.category() && !t.subcategory() && !t.confidence() && !t.categoryRawValue());
}

void TestOFXParser::latin1Fallback()
{
    // The byte is put in after sgml(), whose toUtf8() would write the accented letter as two valid
    // bytes. Alone, 0xE9 followed by a line break is not valid UTF-8, so the reader has to fall
    // back to a single-byte charset.
    QByteArray data = sgml({block("<NAME>XXXX")});
    data.replace("XXXX", "Caf\xe9");
    QCOMPARE(only(data).description(), QString::fromLatin1("Caf\xe9"));
}

void TestOFXParser::windows1252()
{
    // The usual charset of OFX 1.x files: its euro sign and quotes are not control characters.
    QByteArray data = sgml({block("<NAME>Caf~q~s ~d~ Gent", "20240115", "~e~ -12,50")});
    // As raw bytes, 0x92 and 0x96 are a quote and a dash. Read as Latin-1 they would be control
    // characters and vanish from the name, and 0x80 would no longer be a euro sign before the
    // amount.
    data.replace("~q~", "\x92").replace("~d~", "\x96").replace("~e~", "\x80");
    const QList<Transaction> transactions = OFXParser().parse(data);
    QCOMPARE(transactions.size(), 1);
    QCOMPARE(transactions.first().description(), QString::fromUtf8("Caf\u2019s \u2013 Gent"));
    QCOMPARE(transactions.first().amount().toString(), QStringLiteral("-12.5"));
}

void TestOFXParser::errorDescriptions()
{
    QCOMPARE(OFXParserError::invalidEncoding().errorDescription(), L10n::string(u"error_ofx_invalid_encoding"));
    QCOMPARE(OFXParserError::noTransactionsFound().errorDescription(), L10n::string(u"error_ofx_no_transactions_found"));
    QCOMPARE(OFXParserError::invalidFormat("x").errorDescription(),
             L10n::format(u"error_ofx_invalid_format", {QStringLiteral("x")}));
}

// A statement of `kind` ("STMTRS", "CCSTMTRS", "INVSTMTRS") with `curdef` (none when
// empty) holding the blocks.
static QByteArray statement(const QString &kind, const QString &curdef, const QStringList &blocks)
{
    // Investment statements keep cash movements in another list and wrap each one in INVBANKTRAN.
    // The STMTTRN inside is the same, so only what surrounds it tells the reader whose line it is.
    const QString list = kind == u"INVSTMTRS" ? QStringLiteral("INVTRANLIST") : QStringLiteral("BANKTRANLIST");
    QString text = "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n<" + kind + ">\n";
    if (!curdef.isEmpty())
        text += "<CURDEF>" + curdef + "\n";
    text += "<" + list + ">\n";
    for (const QString &b : blocks) {
        if (kind == u"INVSTMTRS")
            text += "<INVBANKTRAN><STMTTRN>\n" + b + "\n</STMTTRN><SUBACCTFUND>CASH</INVBANKTRAN>\n";
        else
            text += "<STMTTRN>\n" + b + "\n</STMTTRN>\n";
    }
    text += "</" + list + "></" + kind + ">\n</OFX>\n";
    return text.toUtf8();
}

// The statement of a file made by statement(), without the file around it.
static QByteArray statementOnly(const QByteArray &file)
{
    // The 6 is the length of "<OFX>" and its line break, so this depends on statement() ending
    // that line right after the tag.
    const qsizetype start = file.indexOf("<OFX>\n") + 6;
    return file.mid(start, file.indexOf("</OFX>") - start);
}

void TestOFXParser::currencies_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("amount");
    const QString name = QStringLiteral("<NAME>Shop");
    QTest::newRow("CURDEF USD") << statement("STMTRS", "USD", {block(name)}) << "USD" << "-12.5";
    QTest::newRow("no CURDEF") << statement("STMTRS", "", {block(name)}) << "EUR" << "-12.5";
    QTest::newRow("lower-case CURDEF") << statement("STMTRS", "cad", {block(name)}) << "CAD" << "-12.5";
    QTest::newRow("CURDEF no code") << statement("STMTRS", "US$", {block(name)}) << "EUR" << "-12.5";
    // The closing tag passed as the currency gives "<CURDEF></CURDEF>", an element that is there
    // but empty. An empty string would have left the element out, which is the "no CURDEF" row.
    QTest::newRow("empty CURDEF") << statement("STMTRS", "</CURDEF>", {block(name)}) << "EUR" << "-12.5";
    // The amount is as written: in the CURRENCY's symbol, or (ORIGCURRENCY) already in
    // the statement's currency.
    QTest::newRow("own CURRENCY")
        << statement("STMTRS", "USD", {block(name + "\n<CURRENCY><CURRATE>1.25<CURSYM>GBP</CURRENCY>")}) << "GBP"
        << "-12.5";
    QTest::newRow("ORIGCURRENCY")
        << statement("STMTRS", "USD", {block(name + "\n<ORIGCURRENCY><CURRATE>1.25<CURSYM>GBP</ORIGCURRENCY>")})
        << "USD" << "-12.5";
    QTest::newRow("xml CURRENCY") << statement("STMTRS", "", {block(name + "<CURRENCY><CURRATE>1</CURRATE><CURSYM>aud</CURSYM></CURRENCY>")})
                                  << "AUD" << "-12.5";
    QTest::newRow("credit-card statement") << statement("CCSTMTRS", "AUD", {block(name)}) << "AUD" << "-12.5";
    // Each statement of a file has its own CURDEF; one without names none.
    QByteArray two = statement("STMTRS", "USD", {block(name, "20240110")});
    // Puts the second statement before the closing OFX tag, so that both share one root. Its
    // earlier date places it second in the result, which fixes the expected order "USD,EUR" and
    // shows that the first statement's currency does not carry over.
    two.insert(two.indexOf("</OFX>"), statementOnly(statement("CCSTMTRS", "", {block(name, "20240101")})));
    QTest::newRow("second statement without CURDEF") << two << "USD,EUR" << "-12.5";
}

void TestOFXParser::currencies()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, currency);
    QFETCH(QString, amount);
    QStringList found;
    for (const Transaction &t : OFXParser().parse(data)) {
        found << t.currency();
        QCOMPARE(t.amount().toString(), amount);
    }
    QCOMPARE(found.join(u','), currency);
}

void TestOFXParser::investmentStatementsAreRefused()
{
    // Cash lines of a brokerage account are no bank account's: nothing is imported.
    for (const QByteArray &data : {statement("INVSTMTRS", "CAD", {block("<MEMO>CASH TRADE: AUD.USD")}),
                                   statement("INVSTMTRS", "USD", {})}) {
        // The second file has no transactions, and must still be refused for its kind and not for
        // being empty.
        try {
            OFXParser().read(data);
            QFAIL("an investment statement was read");
        } catch (const OFXParserError &error) {
            QCOMPARE(error, OFXParserError::investmentStatement());
            QCOMPARE(error.errorDescription(), L10n::string(u"error_ofx_investment_statement"));
            // The comparison above would also pass if a missing translation gave back its key on
            // both sides. This makes sure that the user gets a sentence.
            QVERIFY(!error.errorDescription().startsWith(u"error_"));
        }
    }
}

void TestOFXParser::investmentBlocksBesideABankStatementAreLeftOut()
{
    QByteArray data = statement("STMTRS", "USD", {block("<NAME>Bank line")});
    const QByteArray investment = statement("INVSTMTRS", "USD", {block("<MEMO>Cash trade")});
    data.insert(data.indexOf("</OFX>"), statementOnly(investment));
    const ImportResult result = OFXParser().read(data);
    QCOMPARE(result.transactions.size(), 1);
    QCOMPARE(result.transactions.first().description(), QStringLiteral("Bank line"));
    QCOMPARE(result.warnings.size(), 1);
    // The expected text takes its line from the warning itself, so this checks the reason given
    // and not the number.
    QCOMPARE(result.warnings.first().text,
             L10n::format(u"import_warning_line_skipped",
                          {result.warnings.first().line, L10n::string(u"import_warning_detail_investment")}));
}

void TestOFXParser::everyRowIsDescribed_data()
{
    QTest::addColumn<QByteArray>("elements");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<bool>("warned");
    // Formatted from the moment the rows are posted, noon UTC, so the expected day matches the one
    // in the description.
    const QString byKind = L10n::format(
        u"import_description_debit",
        {IcuFormat::date(QDateTime(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC), u"dMMMy", L10n::activeLocale())});
    // A name with nothing visible left after cleaning counts as absent, and the next source is
    // tried: payee, then memo. Only when none is left is the row described by kind and day, with a
    // warning.
    QTest::newRow("name of one control byte") << QByteArray("<NAME>\x01") << byKind << QString() << true;
    QTest::newRow("control name, a payee") << QByteArray("<NAME>\x02\x03\n<PAYEE>Proximus") << "Proximus"
                                           << QString() << false;
    QTest::newRow("control name, a memo") << QByteArray("<NAME>\x7f\n<MEMO>Huur") << "Huur" << QString() << false;
    QTest::newRow("invisible name") << QByteArray("<NAME>\xe2\x80\x8b \xe2\x80\x8e") << byKind << QString() << true;
    // The references are decoded before control characters are removed, so controls written this
    // way do not get through. Compare windows1252(), where 0x96 as a raw byte is a dash.
    QTest::newRow("C1 control by reference") << QByteArray("<NAME>&#133;&#150;") << byKind << QString() << true;
    QTest::newRow("control inside a name") << QByteArray("<NAME>ACME\x1b NV") << "ACME NV" << "ACME NV" << false;
}

void TestOFXParser::everyRowIsDescribed()
{
    QFETCH(QByteArray, elements);
    QFETCH(QString, description);
    QFETCH(QString, counterparty);
    QFETCH(bool, warned);
    // No TRNTYPE, whose label would describe the row.
    const QString untyped = "<DTPOSTED>20240115120000\n<TRNAMT>-12.50\n" + QString::fromUtf8(elements);
    const ImportResult result = OFXParser().read(sgml({untyped}));
    QCOMPARE(result.transactions.size(), 1);
    const Transaction &t = result.transactions.first();
    QCOMPARE(t.description(), description);
    QCOMPARE(t.counterparty().value_or(QString()), counterparty);
    const QList<ImportWarning> expected = warned
        ? QList<ImportWarning>{ImportWarning{10, L10n::format(u"import_warning_no_text", {qint64(10)})}}
        : QList<ImportWarning>{};
    QCOMPARE(result.warnings, expected);
}

void TestOFXParser::longTextsAreCappedWholeCharacters()
{
    // A name of 20 MB and a memo of 20 MB whose cut falls inside a surrogate pair and
    // inside a letter with its accent.
    QString name = QString(StatementRowChecks::descriptionLimit - 1, u'a') + QString::fromUtf8("\xf0\x9f\x98\x80");
    name += QString(20'000'000, u'b');
    // Here a cut at the limit would keep the "e" and lose the combining accent after it, which
    // changes the letter. Both are dropped.
    QString memo = QString(StatementRowChecks::communicationLimit - 1, u'c') + QStringLiteral("e\u0301");
    memo += QString(20'000'000, u'd');
    const ImportResult result = OFXParser().read(sgml({block("<NAME>" + name + "\n<MEMO>" + memo)}));
    QCOMPARE(result.transactions.size(), 1);
    const Transaction &t = result.transactions.first();
    QCOMPARE(t.description(), QString(StatementRowChecks::descriptionLimit - 1, u'a'));
    QCOMPARE(t.counterparty(), t.description());
    QCOMPARE(t.communication(), QString(StatementRowChecks::communicationLimit - 1, u'c'));
    // A shortened string can still own the buffer it was cut from. The bound makes sure that the
    // millions of units after the cut are not kept in memory for as long as the transaction lives.
    QVERIFY(t.description().capacity() < 4 * StatementRowChecks::descriptionLimit);
    // Both texts were cut, yet the row gets one warning, and it names the limit of the
    // description.
    QCOMPARE(result.warnings,
             (QList<ImportWarning>{ImportWarning{
                 10, L10n::format(u"import_warning_text_shortened",
                                  {qint64(10), qint64(StatementRowChecks::descriptionLimit)})}}));
}

void TestOFXParser::unlikelyDatesAreWarned_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("warned");
    // The clock stands at 1 June 2024.
    QTest::newRow("year 1006") << "10060115" << true;
    QTest::newRow("1899") << "18991231" << true;
    QTest::newRow("1900") << "19000101" << false;
    QTest::newRow("within a year") << "20250531" << false;
    QTest::newRow("more than a year ahead") << "20250602" << true;
    QTest::newRow("year 9999") << "99991231" << true;
}

// An odd date is only pointed out, never corrected or refused, as a transaction may really be that
// old. The accepted span runs from 1900 to about a year past the clock: 31 May 2025 passes and 2
// June 2025 is warned about.
void TestOFXParser::unlikelyDatesAreWarned()
{
    QFETCH(QString, date);
    QFETCH(bool, warned);
    const ImportResult result = OFXParser().read(sgml({block("<NAME>X", date)}));
    QCOMPARE(result.transactions.size(), 1);  // kept as dated
    const QString day =
        IcuFormat::date(result.transactions.first().date(), u"dMMMy", L10n::activeLocale());
    const QList<ImportWarning> expected =
        warned ? QList<ImportWarning>{ImportWarning{10, L10n::format(u"import_warning_unlikely_date", {qint64(10), day})}}
               : QList<ImportWarning>{};
    QCOMPARE(result.warnings, expected);
}

void TestOFXParser::refusalOfUnreadableRowsSaysWhy()
{
    // Every row unreadable: the refusal says why for the first few, with their lines.
    const QStringList amounts = {"$120x", "-1e308", "NaN", QString(5000, u'9') + "x", "12abc"};
    QStringList blocks;
    for (const QString &amount : amounts)
        blocks << block("<NAME>X", "20240115", amount);
    blocks << block("<NAME>X", "2024-01-15");
    try {
        OFXParser().read(sgml(blocks));
        QFAIL("transactions were read");
    } catch (const OFXParserError &error) {
        QCOMPARE(error.kind(), OFXParserError::Kind::noTransactionsFound);
        // One line for the refusal itself, three for the first reasons, and one that counts the
        // rest: 6 - 3 = 3. The amount of five thousand digits is the fourth, so it is only counted
        // and not quoted.
        const QStringList lines = error.errorDescription().split(u'\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], L10n::string(u"error_ofx_no_transactions_found"));
        QCOMPARE(lines[1], L10n::format(u"import_warning_line_skipped",
                                        {qint64(10), L10n::format(u"import_warning_detail_unreadable_amount",
                                                                  {QStringLiteral("$120x")})}));
        QVERIFY(lines[2].contains(u"17"));
        QVERIFY(lines[3].contains(u"24"));
        QCOMPARE(lines[4], L10n::mac_import_more_warnings(3));
    }
}

// A transaction commented out (or wrapped in a CDATA section or a processing
// instruction) between the elements, or an element hidden so inside a real one, is not
// read: in SGML and XML alike. A hidden transaction is said to be left out, at its line.
void TestOFXParser::markupIsNotRead_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QList<qint64>>("warnedLines");
    const QList<std::pair<const char *, std::pair<QString, QString>>> forms = {
        {"comment", {"<!-- ", " -->"}}, {"CDATA", {"<![CDATA[", "]]>"}}, {"instruction", {"<? ", " ?>"}}};
    for (const bool xml : {false, true}) {
        // SGML leaves values open to the end of their line, XML closes every element.
        const auto element = [xml](const QString &name, const QString &value) {
            return "<" + name + ">" + value + (xml ? "</" + name + ">" : QString()) + "\n";
        };
        const auto transaction = [&](const QString &amount, const QString &name, const QString &hidden) {
            return "<STMTTRN>\n" + element("TRNTYPE", "DEBIT") + element("DTPOSTED", "20240115") + hidden
                + element("TRNAMT", amount) + element("FITID", "1") + element("NAME", name) + "</STMTTRN>\n";
        };
        const QString head = xml ? QStringLiteral("<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\n<OFX>\n")
                                 : QStringLiteral("OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n");
        const QString list = head + "<BANKMSGSRSV1><STMTTRNRS><STMTRS>\n" + element("CURDEF", "EUR") + "<BANKTRANLIST>\n";
        const QString tail = QStringLiteral("</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1>\n</OFX>\n");
        const QString real = transaction("-12.50", "REAL", QString());
        // The hidden text starts right after the list's opening line, so the line breaks before it
        // plus one give its line: 9 in the SGML file and 7 in the XML one.
        const qint64 hiddenLine = list.count(u'\n') + 1;
        for (const auto &[form, marks] : forms) {
            const QString dialect = xml ? "XML " : "SGML ";
            const QString fake = transaction("-999.99", "FAKE", QString());
            QTest::addRow("%s", qPrintable(dialect + form + " before a row"))
                << (list + marks.first + fake + marks.second + "\n" + real + tail).toUtf8() << "REAL" << "-12.5"
                << QList<qint64>{hiddenLine};
            // The real transaction comes first here and takes seven lines, hence the 7.
            QTest::addRow("%s", qPrintable(dialect + form + " after a row"))
                << (list + real + marks.first + fake + marks.second + "\n" + tail).toUtf8() << "REAL" << "-12.5"
                << QList<qint64>{hiddenLine + 7};
            // Elements hidden inside the row, before its own.
            const QString inside = marks.first + element("TRNAMT", "-999.99") + element("NAME", "FAKE") + marks.second + "\n";
            // The hidden amount and name stand before the real ones. As the first occurrence of an
            // element wins, a reader that looked inside the markup would return -999.99 and FAKE.
            // No warning is expected, since the row itself is read.
            QTest::addRow("%s", qPrintable(dialect + form + " inside a row"))
                << (list + transaction("-12.50", "REAL", inside) + tail).toUtf8() << "REAL" << "-12.5" << QList<qint64>{};
        }
        // A name written as a CDATA section stays the name, markup and all.
        QTest::addRow("%s", qPrintable(QString(xml ? "XML " : "SGML ") + "CDATA value"))
            << (list + transaction("-12.50", "<![CDATA[R&D <Lab>]]>", QString()) + tail).toUtf8() << "R&D <Lab>"
            << "-12.5" << QList<qint64>{};
    }
}

void TestOFXParser::markupIsNotRead()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, name);
    QFETCH(QString, amount);
    QFETCH(QList<qint64>, warnedLines);
    const ImportResult result = OFXParser().read(data);
    QCOMPARE(result.transactions.size(), 1);
    QCOMPARE(result.transactions.first().description(), name);
    QCOMPARE(result.transactions.first().amount().toString(), amount);
    QList<ImportWarning> expected;
    // An empty list of lines leaves the expected warnings empty too, so the rows without hidden
    // transactions also check that nothing is reported.
    for (qint64 line : warnedLines)
        expected.append(ImportWarning{line, L10n::format(u"import_warning_line_skipped",
                                                         {line, L10n::string(u"import_warning_detail_markup")})});
    QCOMPARE(result.warnings, expected);
}

// Supplies a main() with a QCoreApplication, so no display is needed. It may stand before the last
// two test functions because it uses only the class declaration above.
QTEST_GUILESS_MAIN(TestOFXParser)
// The statement's own account: the first bank or card statement's ACCTID, not a
// transaction's BANKACCTTO.
void TestOFXParser::statementAccount_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("account");  // null: none
    // The file is kept in three parts so that the account can be placed before or after the list.
    // The list holds the other party's account in BANKACCTTO, so all rows would catch a reader
    // that took just any ACCTID.
    const QByteArray head = "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>EUR\n";
    const QByteArray list = "<BANKTRANLIST>\n<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20240115\n<TRNAMT>-5.00\n<NAME>A\n"
                            "<BANKACCTTO><BANKID>GKCC<ACCTID>BE71096123456769</BANKACCTTO>\n</STMTTRN>\n</BANKTRANLIST>";
    const QByteArray tail = "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    // The account comes back with its spaces, as the bank wrote it.
    QTest::newRow("bank account")
        << head + "<BANKACCTFROM>\n<BANKID>GEBABEBB\n<ACCTID>BE48 0011 2345 6727\n<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n" + list + tail
        << "BE48 0011 2345 6727";
    QTest::newRow("after the list") << head + list + "<BANKACCTFROM><ACCTID>BE48001123456727</ACCTID></BANKACCTFROM>" + tail
                                    << "BE48001123456727";
    QTest::newRow("only a transfer's account") << head + list + tail << QString();
    QTest::newRow("card") << QByteArray("<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>EUR<CCACCTFROM>"
                                        "<ACCTID>4871049999991234</ACCTID></CCACCTFROM>")
                                 + list + "</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>"
                          << "4871049999991234";
    // Forty digits are more than the reader takes for an account, so none is reported, while the
    // transaction is still read. The ACCTID is left open on purpose: its value ends at the next
    // tag.
    QTest::newRow("too long for an account") << head + "<BANKACCTFROM><ACCTID>" + QByteArray(40, '1') + "</BANKACCTFROM>" + list + tail
                                             << QString();
    // Without CHARSET, bytes that are valid UTF-8 are read as UTF-8, the account as well.
    QTest::newRow("UTF-8 without CHARSET")
        << head + "<BANKACCTFROM><ACCTID>\xC2\xA0" "BE68 5390 0754 7034\xC2\xA0</ACCTID></BANKACCTFROM>" + list + tail
        << u"\u00A0BE68 5390 0754 7034\u00A0"_qs;
    // A single 0xA0 byte is not valid UTF-8, so the file is read as Windows-1252, where it is a
    // no-break space.
    QTest::newRow("Windows-1252") << head + "<BANKACCTFROM><ACCTID>\xA0" "BE68 5390 0754 7034</ACCTID></BANKACCTFROM>" + list + tail
                                  << u"\u00A0BE68 5390 0754 7034"_qs;
    // Characters that change the direction of text are removed, unlike the spaces above: kept,
    // they could make the account read differently on screen from what is stored.
    QTest::newRow("a bidi override") << head + "<BANKACCTFROM><ACCTID>\xE2\x80\xAE" "BE68539007547034\xE2\x80\xAC</ACCTID></BANKACCTFROM>" + list + tail
                                     << u"BE68539007547034"_qs;
}

void TestOFXParser::statementAccount()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, account);
    const ImportResult result = OFXParser().read(data);
    QCOMPARE(result.transactions.size(), 1);
    // A null QString stands for no account at all. An empty one that is not null would expect an
    // account that is there but empty, so the table has to use QString() for "none".
    QCOMPARE(result.sourceAccountNumber, account.isNull() ? std::nullopt : std::optional<QString>(account));
}

#include "tst_OFXParser.moc"
