#include "core/Clock.h"
#include "import/OFXParser.h"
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
    return "<TRNTYPE>DEBIT\n<DTPOSTED>" + date + "\n<TRNAMT>" + amount + "\n<FITID>1\n" + elements;
}

static Transaction only(const QByteArray &data)
{
    const QList<Transaction> transactions = OFXParser().parse(data);
    if (transactions.size() != 1)
        qFatal("expected one transaction, got %lld", qlonglong(transactions.size()));
    return transactions.first();
}

class TestOFXParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)); }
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
    void daysPastTheMonthsEnd();
    void noTransactionsFound_data();
    void noTransactionsFound();
    void unclosedBlocksAreCutShort_data();
    void unclosedBlocksAreCutShort();
    void noControlCharactersAreStored();
    void newestFirstAndCategorised();
    void latin1Fallback();
    void windows1252();
    void errorDescriptions();
};

void TestOFXParser::readsASgmlTransaction()
{
    const Transaction t = only(sgml({block("<NAME>DELHAIZE GENT\n<MEMO>Kaartbetaling")}));
    QCOMPARE(t.date(), QDateTime(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC));
    QCOMPARE(t.amount().toString(), QStringLiteral("-12.5"));
    QCOMPARE(t.description(), QStringLiteral("DELHAIZE GENT"));
    QCOMPARE(t.counterparty(), QStringLiteral("DELHAIZE GENT"));
    QCOMPARE(t.communication(), QStringLiteral("Kaartbetaling"));
    QCOMPARE(t.currency(), QStringLiteral("EUR"));
    QCOMPARE(t.bankSource(), BankSource::unknown);
    QVERIFY(!t.accountId() && !t.counterpartyAccountNumber() && !t.linkedGoalId());
    QCOMPARE(t.importedAt(), Clock::now());
}

void TestOFXParser::readsXmlWithLowerCaseTags()
{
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
    QTest::newRow("memo equal to name") << "<NAME>Colruyt\n<MEMO>Colruyt" << "Colruyt" << "Colruyt" << QString();
    QTest::newRow("memo other than name") << "<NAME>Colruyt\n<MEMO>Week 3" << "Colruyt" << "Colruyt" << "Week 3";
    QTest::newRow("only memo") << "<MEMO>Huur" << "Huur" << QString() << QString();
    QTest::newRow("only memo with check") << "<MEMO>Huur\n<CHECKNUM>1042" << "Huur" << QString() << "Check #1042";
    QTest::newRow("memo and check") << "<NAME>A\n<MEMO>B\n<CHECKNUM>7" << "A" << "A" << "B - Check #7";
    QTest::newRow("payee without name") << "<PAYEE>Proximus" << "Proximus" << QString() << QString();
    QTest::newRow("blank name is absent") << "<NAME>   \n<PAYEE>Proximus" << "Proximus" << QString() << QString();
    QTest::newRow("empty xml name is absent") << "<NAME></NAME><MEMO>Huur" << "Huur" << QString() << QString();
    QTest::newRow("first occurrence wins") << "<NAME>Eerste\n<NAME>Tweede" << "Eerste" << "Eerste" << QString();
    QTest::newRow("cdata sections") << "<NAME><![CDATA[EFTPOS ALDI  STORE  ]]></NAME>\n"
                                       "<MEMO><![CDATA[EFTPOS ALDI STORE GEELONG]]></MEMO>"
                                    << "EFTPOS ALDI STORE" << "EFTPOS ALDI STORE" << "EFTPOS ALDI STORE GEELONG";
    QTest::newRow("cdata kept as written") << "<NAME><![CDATA[A&amp;B <x>]]></NAME>" << "A&amp;B <x>"
                                           << "A&amp;B <x>" << QString();
    QTest::newRow("empty cdata is absent") << "<NAME><![CDATA[]]></NAME><MEMO>Huur" << "Huur" << QString()
                                           << QString();
    QTest::newRow("character references") << "<NAME>H&amp;M &lt;Gent&gt;\n<MEMO>Caf&#233; &#x20AC;5 &quot;x&quot; &apos;"
                                          << "H&M <Gent>" << "H&M <Gent>" << "Caf\u00e9 \u20ac5 \"x\" '";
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
    QCOMPARE(t.counterparty().value_or(QString()), counterparty);
    QCOMPARE(t.communication().value_or(QString()), communication);
}

void TestOFXParser::typeLabels_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("description");
    QTest::newRow("xfer lower case") << "<TRNTYPE>xfer" << "Transfer";
    QTest::newRow("srvchg") << "<TRNTYPE>SRVCHG" << "Service Charge";
    QTest::newRow("directdebit") << "<TRNTYPE>DIRECTDEBIT" << "Direct Debit";
    QTest::newRow("unknown type as written") << "<TRNTYPE>Sweep" << "Sweep";
    QTest::newRow("no type") << "" << "Transaction";
}

void TestOFXParser::typeLabels()
{
    QFETCH(QString, type);
    QFETCH(QString, description);
    const QString elements = type + "\n<DTPOSTED>20240115\n<TRNAMT>-1.00";
    QCOMPARE(only(sgml({elements})).description(), description);
}

void TestOFXParser::namesAreCleaned()
{
    const Transaction t = only(sgml({block("<NAME> \t AH   TO\tGO  Gent \t")}));
    QCOMPARE(t.description(), QStringLiteral("AH TO GO Gent"));
    QCOMPARE(t.counterparty(), QStringLiteral("AH TO GO Gent"));
}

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
    auto skipped = [](qint64 line, const QString &detail) {
        return ImportWarning{line, L10n::format(u"import_warning_line_skipped", {line, detail})};
    };
    const QString amount = QStringLiteral("import_warning_detail_unreadable_amount");
    QCOMPARE(result.warnings, (QList<ImportWarning>{
                                  skipped(17, L10n::format(amount, {QString()})),
                                  skipped(24, L10n::string(u"import_warning_detail_no_date")),
                                  skipped(31, L10n::format(amount, {QStringLiteral("12abc")})),
                                  skipped(38, L10n::format(amount, {QStringLiteral("1e5")})),
                              }));
}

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
    QTest::newRow("all blocks skipped") << sgml({block("<NAME>X", "2024-01-15")});
}

void TestOFXParser::noTransactionsFound()
{
    QFETCH(QByteArray, data);
    try {
        OFXParser().parse(data);
        QFAIL("transactions were read");
    } catch (const OFXParserError &error) {
        QCOMPARE(error, OFXParserError::noTransactionsFound());
    }
}

void TestOFXParser::unclosedBlocksAreCutShort_data()
{
    QTest::addColumn<QByteArray>("data");
    const QByteArray whole = sgml({block("<NAME>first")});
    QTest::newRow("transaction left open") << whole + "<STMTTRN><DTPOSTED>20240201<TRNAMT>1<NAME>unclosed";
    QTest::newRow("list left open") << whole.left(whole.indexOf("</BANKTRANLIST>"));
    QTest::newRow("cut inside a transaction") << whole.left(whole.indexOf("<NAME>first") + 8);
    QByteArray many;
    for (int i = 0; i < 20000; ++i)
        many += "<STMTTRN><DTPOSTED>20240201";
    QTest::newRow("many left open") << many;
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
    QByteArray data = sgml({block("<NAME>ACME@NV\n<MEMO>Factuur@42")});
    data.replace('@', QByteArray("\x00\x01 ", 3));
    const Transaction t = only(data);
    QCOMPARE(t.description(), QStringLiteral("ACME NV"));
    QCOMPARE(t.counterparty(), QStringLiteral("ACME NV"));
    QCOMPARE(t.communication(), QStringLiteral("Factuur 42"));
}

void TestOFXParser::newestFirstAndCategorised()
{
    const QList<Transaction> transactions = OFXParser().parse(sgml({
        block("<NAME>DELHAIZE", "20240110"),
        block("<NAME>SHELL", "20240120"),
        block("<NAME>zzzz qqqq", "20240115"),
    }));
    QCOMPARE(transactions.size(), 3);
    QCOMPARE(transactions[0].description(), QStringLiteral("SHELL"));
    QCOMPARE(transactions[1].description(), QStringLiteral("zzzz qqqq"));
    QCOMPARE(transactions[2].description(), QStringLiteral("DELHAIZE"));
    const TransactionCategorizer categorizer;
    for (const Transaction &t : transactions) {
        QVERIFY(t.category());
        QCOMPARE(t.categoryRawValue(), rawValue(*t.category()));
        QVERIFY(t.confidence());
        QCOMPARE(t.category(), categorizer.categorize(t).category);
    }
    QCOMPARE(transactions[1].category(), TransactionCategory::other);
}

void TestOFXParser::latin1Fallback()
{
    QByteArray data = sgml({block("<NAME>XXXX")});
    data.replace("XXXX", "Caf\xe9");
    QCOMPARE(only(data).description(), QString::fromLatin1("Caf\xe9"));
}

void TestOFXParser::windows1252()
{
    // The usual charset of OFX 1.x files: its euro sign and quotes are not control characters.
    QByteArray data = sgml({block("<NAME>Caf~q~s ~d~ Gent", "20240115", "~e~ -12,50")});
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

QTEST_GUILESS_MAIN(TestOFXParser)
#include "tst_OFXParser.moc"
