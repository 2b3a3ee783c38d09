#include "core/Clock.h"
#include "import/MT940Parser.h"
#include "localization/L10n.h"

#include <QTimeZone>
#include <QtTest>

static QByteArray statement(const QStringList &lines, const QString &account = "BE68539007547034",
                            const QString &opening = ":60F:C240101EUR1000,00")
{
    QStringList all = {":20:STMT-1", ":25:" + account, ":28C:1/1", opening};
    all += lines;
    all << ":62F:C240131EUR1000,00";
    return all.join("\r\n").toUtf8() + "\r\n";
}

// One statement line with the given ":61:" content and optional ":86:" information.
static QByteArray line61(const QString &content, const QString &information = {})
{
    QStringList lines = {":61:" + content};
    if (!information.isNull())
        lines << ":86:" + information;
    return statement(lines);
}

static QDateTime brussels(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone("Europe/Brussels"));
}

static MT940ParserError parseError(const QByteArray &data)
{
    try {
        MT940Parser().parse(data);
    } catch (const MT940ParserError &error) {
        return error;
    }
    qFatal("the file was read");
}

class TestMT940Parser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)); }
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
    void lineErrors_data();
    void lineErrors();
    void missingTags_data();
    void missingTags();
    void emptyFileIsAnEncodingError();
    void informationMustFollowItsLine();
    void informationFields_data();
    void informationFields();
    void continuationLinesAreGlued();
    void bankOfTheStatement_data();
    void bankOfTheStatement();
    void blocksAndSeparators();
    void currencyPerStatement();
    void newestFirstAcrossStatements();
    void decodesUtf8ThenWindows1252();
    void sourceAccountNumber();
    void errorDescriptions();
};

void TestMT940Parser::readsAStatementLine()
{
    const QList<Transaction> transactions = MT940Parser().parse(
        line61("2401150115D12,50NTRFNONREF//B4A15", "/CNTP/BE71096123456769/GKCCBEBB/ACME  NV/Brussel/"
                                                   "/REMI/+++101/0001/23456+++"));
    QCOMPARE(transactions.size(), 1);
    const Transaction &t = transactions.first();
    QCOMPARE(t.date(), brussels(2024, 1, 15));
    QCOMPARE(t.date().toUTC(), QDateTime(QDate(2024, 1, 14), QTime(23, 0), Qt::UTC));
    QCOMPARE(t.amount().toString(), QStringLiteral("-12.5"));
    QCOMPARE(t.currency(), QStringLiteral("EUR"));
    QCOMPARE(t.counterparty(), QStringLiteral("ACME NV"));
    QCOMPARE(t.counterpartyAccountNumber(), QStringLiteral("BE71096123456769"));
    QCOMPARE(t.communication(), QStringLiteral("+++101/0001/23456+++"));
    QCOMPARE(t.description(),
             QStringLiteral("BE71096123456769/GKCCBEBB/ACME NV/Brussel/ +++101/0001/23456+++"));
    QVERIFY(!t.category() && !t.confidence() && !t.categoryRawValue() && !t.accountId());
    QCOMPARE(t.importedAt(), Clock::now());
}

void TestMT940Parser::sniffsMT940_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("mt940");
    QTest::newRow("60F") << QByteArray(":20:A\n:60F:C240101EUR0,00\n") << true;
    QTest::newRow("60M only") << QByteArray(":20:A\n:60M:C240101EUR0,00\n") << true;
    QTest::newRow("no 20") << QByteArray(":25:X\n:60F:C240101EUR0,00\n") << false;
    QTest::newRow("no balance") << QByteArray(":20:A\n:61:2401010101C1,00\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestMT940Parser::sniffsMT940()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, mt940);
    QCOMPARE(MT940Parser::isMT940File(data), mt940);
}

void TestMT940Parser::entryDateIsSkipped_data()
{
    QTest::addColumn<QString>("content");
    QTest::newRow("with entry date") << "2403310401C100,00NTRFNONREF";
    QTest::newRow("without entry date") << "240331C100,00NTRFNONREF";
    QTest::newRow("entry date before reversal") << "2403310401RD100,00NTRFNONREF";
}

void TestMT940Parser::entryDateIsSkipped()
{
    QFETCH(QString, content);
    const Transaction t = MT940Parser().parse(line61(content)).first();
    QCOMPARE(t.date(), brussels(2024, 3, 31));
    QCOMPARE(t.amount().toString(), QStringLiteral("100"));
}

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

void TestMT940Parser::amounts_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("amount");
    QTest::newRow("comma decimal") << "12,50" << "12.5";
    QTest::newRow("thousands points and comma") << "1.234,56" << "1234.56";
    QTest::newRow("lone point is the decimal mark") << "12.5" << "12.5";
    QTest::newRow("several points are grouping") << "1.234.567" << "1234567";
    QTest::newRow("trailing comma") << "9," << "9";
    QTest::newRow("leading zeros") << "000000000001,62" << "1.62";
}

void TestMT940Parser::amounts()
{
    QFETCH(QString, run);
    QFETCH(QString, amount);
    const Transaction t = MT940Parser().parse(line61("240115C" + run + "NTRFNONREF")).first();
    QCOMPARE(t.amount().toString(), amount);
}

void TestMT940Parser::lineErrors_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    const int format = int(MT940ParserError::Kind::invalidFormat);
    const int date = int(MT940ParserError::Kind::invalidDate);
    const int amount = int(MT940ParserError::Kind::invalidAmount);
    QTest::newRow("too short") << "  240115C1,00  " << format
                               << L10n::format(u"error_mt940_detail_line_too_short", {QStringLiteral("240115C1,00")});
    QTest::newRow("31 February") << "240231C100,00NTRF" << date << "240231";
    QTest::newRow("30 February 2016") << "1602300301DR6,00N024NONREF" << date << "160230";
    QTest::newRow("month 13") << "241301C100,00NTRF" << date << "241301";
    QTest::newRow("letters") << "24AB01C100,00NTRF" << date << "24AB01";
    QTest::newRow("invalid mark") << "240115X100,00NTRF" << format
                                  << L10n::format(u"error_mt940_detail_invalid_direction_marker", {QStringLiteral("X")});
    QTest::newRow("space for the mark") << "240115 C100,00NTRF" << format
                                        << L10n::format(u"error_mt940_detail_invalid_direction_marker", {QStringLiteral(" ")});
    QTest::newRow("no amount after the mark") << "240115DRNTRFNONREF" << amount
                                              << L10n::string(u"error_mt940_detail_no_amount_found");
    QTest::newRow("unreadable amount") << "240115D1,2,3NTRFNONREF" << amount << "1,2,3";
}

void TestMT940Parser::lineErrors()
{
    QFETCH(QString, content);
    QFETCH(int, kind);
    QFETCH(QString, text);
    const MT940ParserError error = parseError(line61(content));
    QCOMPARE(int(error.kind()), kind);
    QCOMPARE(error.text(), text);
}

void TestMT940Parser::missingTags_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("tag");
    QTest::newRow("no 20") << QByteArray(":25:X\n:60F:C240101EUR0,00\n:61:240115C1,00NTRFNONREF\n") << ":20:";
    QTest::newRow("no opening balance") << QByteArray(":20:A\n:25:X\n:61:240115C1,00NTRFNONREF\n")
                                        << ":60F: or :60M:";
    QTest::newRow("five-letter tag is no tag") << QByteArray(":20:A\n:60FXY:C240101EUR0,00\n") << ":60F: or :60M:";
}

void TestMT940Parser::missingTags()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, tag);
    QCOMPARE(parseError(data), MT940ParserError::missingRequiredTag(tag));
}

void TestMT940Parser::emptyFileIsAnEncodingError()
{
    QCOMPARE(parseError(QByteArray()), MT940ParserError::invalidEncoding());
    QCOMPARE(parseError(QByteArray("-\n--\n")),
             MT940ParserError::invalidFormat(L10n::string(u"error_mt940_detail_no_statement_blocks")));
}

void TestMT940Parser::informationMustFollowItsLine()
{
    const QList<Transaction> transactions =
        MT940Parser().parse(statement({":61:240115C1,00NTRFNONREF", ":28C:2", ":86:too late"}));
    QCOMPARE(transactions.first().description(), L10n::string(u"import_mt940_fallback_description"));
    QVERIFY(!transactions.first().counterparty());
}

void TestMT940Parser::informationFields_data()
{
    QTest::addColumn<QStringList>("information");
    QTest::addColumn<QString>("counterparty");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("description");
    QTest::newRow("CNTP") << QStringList{"/CNTP/BE71096123456769/GKCCBEBB/JANSSENS/GENT/", "/REMI/huur januari"}
                          << "JANSSENS" << "BE71096123456769" << "BE71096123456769/GKCCBEBB/JANSSENS/GENT/ huur januari";
    QTest::newRow("CNTP without account") << QStringList{"/CNTP//GKCCBEBB/JANSSENS/"} << "JANSSENS" << QString()
                                          << "/GKCCBEBB/JANSSENS/";
    QTest::newRow("CNTP without name falls to NAME") << QStringList{"/CNTP/BE71/X//NAME/PEETERS/EREF/1"} << "PEETERS"
                                                     << QString() << "BE71/X/ PEETERS 1";
    QTest::newRow("free text of three lines") << QStringList{"Bakkerij Peeters", " Kerkstraat 1 ", "2000 Antwerpen"}
                                              << "Bakkerij Peeters" << QString()
                                              << "Bakkerij Peeters Kerkstraat 1 2000 Antwerpen";
    QTest::newRow("one line") << QStringList{"  Colruyt   Gent  "} << "Colruyt Gent" << QString() << "Colruyt Gent";
    QTest::newRow("blank") << QStringList{"   "} << QString() << QString()
                           << L10n::string(u"import_mt940_fallback_description");
}

void TestMT940Parser::informationFields()
{
    QFETCH(QStringList, information);
    QFETCH(QString, counterparty);
    QFETCH(QString, account);
    QFETCH(QString, description);
    QStringList lines = {":61:240115D5,00NTRFNONREF", ":86:" + information.first()};
    lines += information.mid(1);
    const Transaction t = MT940Parser().parse(statement(lines)).first();
    QCOMPARE(t.counterparty().value_or(QString()), counterparty);
    QCOMPARE(t.counterpartyAccountNumber().value_or(QString()), account);
    QCOMPARE(t.description(), description);
}

void TestMT940Parser::continuationLinesAreGlued()
{
    // Lines up to the next tag continue the statement line, glued without a separator.
    const QList<Transaction> transactions =
        MT940Parser().parse(statement({":61:2401150115D", "12,50NTRFNONREF//B4A15", "XYZ", ":86:Winkel"}));
    QCOMPARE(transactions.size(), 1);
    QCOMPARE(transactions.first().amount().toString(), QStringLiteral("-12.5"));
    QCOMPARE(transactions.first().description(), QStringLiteral("Winkel"));
}

void TestMT940Parser::bankOfTheStatement_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<BankSource>("bank");
    QTest::newRow("Belfius IBAN") << "BE68068999999934" << BankSource::belfius;
    QTest::newRow("KBC IBAN lower case") << "be43733000000001" << BankSource::kbc;
    QTest::newRow("BIC only") << "GKCCBEBB/123456789" << BankSource::belfius;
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

    // A failing block fails the whole file.
    const QByteArray broken = one + "-\n" + line61("240115X1,00NTRFNONREF");
    QCOMPARE(parseError(broken).kind(), MT940ParserError::Kind::invalidFormat);
}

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
    QByteArray cp1252 = statement({":61:240115D5,00NTRFNONREF", ":86:XXXX"});
    cp1252.replace("XXXX", "Caf\xe9 \x80");
    QCOMPARE(MT940Parser().parse(cp1252).first().description(), QString::fromUtf8("Café €"));
}

void TestMT940Parser::sourceAccountNumber()
{
    const QByteArray data = statement({":61:240115D5,00NTRFNONREF"}, "  BE68539007547034  ")
        + "-\n" + statement({}, "BE71096123456769");
    QCOMPARE(MT940Parser().sourceAccountNumber(data), QStringLiteral("BE68539007547034"));
    QCOMPARE(MT940Parser().sourceAccountNumber(statement({}, "")), std::nullopt);
    QCOMPARE(MT940Parser().sourceAccountNumber(line61("240115X1,00NTRF")), std::nullopt);
    QCOMPARE(MT940Parser().sourceAccountNumber(QByteArray()), std::nullopt);
}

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

QTEST_GUILESS_MAIN(TestMT940Parser)
#include "tst_MT940Parser.moc"
