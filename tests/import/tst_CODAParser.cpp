#include "core/Clock.h"
#include "import/CODAParser.h"
#include "localization/L10n.h"

#include <QTimeZone>
#include <QtTest>

// CODA records are built field by field at their 1-based positions.
static QString record(QChar type, std::initializer_list<std::pair<int, QString>> fields)
{
    QString line(128, u' ');
    line[0] = type;
    for (const auto &[pos, text] : fields)
        line.replace(pos - 1, text.size(), text);
    return line;
}

static QString header(const QString &version = "2")
{
    return record(u'0', {{6, "150124"}, {128, version}});
}

static QString oldBalance(const QString &structure = "2", const QString &account = "BE68539007547034",
                          const QString &holder = "JAN PEETERS")
{
    return record(u'1', {{2, structure}, {6, account}, {43, "0"}, {44, "000000001000000"}, {59, "140124"},
                         {65, holder}});
}

struct Movement
{
    int sequence = 1;
    int detail = 0;
    QString sign = "1";
    QString amount = "000000000012500";
    QString valueDate = "150124";
    QString entryDate = "150124";
    QString type = "0";
    QString code = "0150000";
    QString communicationType = "0";
    QString communication = "Factuur 42";
};

static QString seq(int n)
{
    return QString::number(n).rightJustified(4, u'0');
}

static QString article1(const Movement &m)
{
    return record(u'2', {{2, "1"}, {3, seq(m.sequence)}, {7, seq(m.detail)}, {32, m.sign}, {33, m.amount},
                         {48, m.valueDate}, {54, m.type}, {55, m.code}, {62, m.communicationType},
                         {63, m.communication}, {116, m.entryDate}});
}

static QString article2(int sequence, const QString &continuation, const QString &bic = {}, int detail = 0)
{
    return record(u'2', {{2, "2"}, {3, seq(sequence)}, {7, seq(detail)}, {11, continuation}, {99, bic}});
}

static QString article3(int sequence, const QString &account, const QString &name, int detail = 0)
{
    return record(u'2', {{2, "3"}, {3, seq(sequence)}, {7, seq(detail)}, {11, account}, {48, name}});
}

static QString newBalance(const QString &sign = "0", const QString &amount = "000000000987500")
{
    return record(u'8', {{42, sign}, {43, amount}, {58, "150124"}});
}

static QString trailer()
{
    return record(u'9', {});
}

static QByteArray file(const QStringList &lines)
{
    return (lines.join("\r\n") + "\r\n").toLatin1();
}

static QByteArray simpleFile(const QList<QString> &movementLines)
{
    return file(QStringList{header(), oldBalance()} + movementLines + QStringList{newBalance(), trailer()});
}

static QDateTime brussels(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone("Europe/Brussels"));
}

static CODAParserError parseError(const QByteArray &data)
{
    try {
        CODAParser().parse(data);
    } catch (const CODAParserError &error) {
        return error;
    }
    qFatal("the file was read");
}

class TestCODAParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)); }
    void cleanup() { Clock::reset(); }

    void readsAMovementIntoATransaction();
    void decodesUtf8BeforeWindows1252_data();
    void decodesUtf8BeforeWindows1252();
    void fileLevelFaults_data();
    void fileLevelFaults();
    void sniffsCodaFiles_data();
    void sniffsCodaFiles();
    void padsAndCutsLines();
    void accountStructureChoosesWidth_data();
    void accountStructureChoosesWidth();
    void amounts_data();
    void amounts();
    void dates_data();
    void dates();
    void impossibleOrMissingDatesAreReported_data();
    void impossibleOrMissingDatesAreReported();
    void structuredCommunication_data();
    void structuredCommunication();
    void structuredReferencesOfRealFiles_data();
    void structuredReferencesOfRealFiles();
    void counterpartyRecord();
    void descriptionFallbacks();
    void collectiveMovementCountsOnce();
    void detailsWithoutTheirGlobalAreKept();
    void sameKeyReplacesEarlierRecord();
    void severalStatementsInOneFile();
    void newestFirstKeepingSequenceOrder();
    void statementFields();
    void sourceAccountNumber();
    void errorDescriptions();
};

void TestCODAParser::readsAMovementIntoATransaction()
{
    Movement m;
    const QList<Transaction> transactions = CODAParser().parse(
        simpleFile({article1(m), article2(1, "", "GEBABEBB"), article3(1, "BE71 0961 2345 6769", "ACME  NV")}));
    QCOMPARE(transactions.size(), 1);
    const Transaction &t = transactions.first();
    QCOMPARE(t.date(), brussels(2024, 1, 15));
    QCOMPARE(t.date().toUTC(), QDateTime(QDate(2024, 1, 14), QTime(23, 0), Qt::UTC));
    QCOMPARE(t.amount(), Decimal::parse(u"-12.5").value());
    QCOMPARE(t.description(), QStringLiteral("ACME NV"));
    QCOMPARE(t.counterparty(), QStringLiteral("ACME NV"));
    QCOMPARE(t.communication(), QStringLiteral("Factuur 42"));
    QCOMPARE(t.counterpartyAccountNumber(), QStringLiteral("BE71096123456769"));
    QCOMPARE(t.currency(), QStringLiteral("EUR"));
    QCOMPARE(t.bankSource(), BankSource::unknown);
    QVERIFY(!t.category() && !t.subcategory() && !t.confidence() && !t.categoryRawValue());
    QVERIFY(!t.accountId() && !t.linkedGoalId());
    QVERIFY(!t.userCorrected());
    QCOMPARE(t.importedAt(), Clock::now());
    QVERIFY(!t.id().isNull());
}

void TestCODAParser::decodesUtf8BeforeWindows1252_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("utf8") << QByteArray("CAF\xc3\x89 DU PARC") << QString::fromUtf8("CAFÉ DU PARC");
    QTest::newRow("windows-1252") << QByteArray("CAF\xc9 \x80 PARC") << QString::fromUtf8("CAFÉ € PARC");
    QTest::newRow("latin1") << QByteArray("CAF\xc9 \x81 PARC") << QString::fromLatin1("CAF\xc9 \x81 PARC");
}

void TestCODAParser::decodesUtf8BeforeWindows1252()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, expected);
    // The name field is 35 characters whatever the byte count.
    const QByteArray marker(35, '#');
    QByteArray data = simpleFile({article1(Movement()), article3(1, "", QString::fromLatin1(marker))});
    data.replace(marker, name + QByteArray(35 - expected.size(), ' '));
    const QList<Transaction> transactions = CODAParser().parse(data);
    QCOMPARE(transactions.size(), 1);
    QCOMPARE(transactions.first().counterparty(), expected);
}

void TestCODAParser::fileLevelFaults_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("kind");
    const int invalidFormat = int(CODAParserError::Kind::invalidFormat);
    QTest::newRow("no bytes") << QByteArray() << invalidFormat;
    QTest::newRow("blank lines") << QByteArray("\r\n\r\n\n") << invalidFormat;
    QTest::newRow("starts with old balance") << file({oldBalance(), trailer()})
                                             << int(CODAParserError::Kind::missingHeader);
    QTest::newRow("text") << QByteArray("hello world") << int(CODAParserError::Kind::missingHeader);
}

void TestCODAParser::fileLevelFaults()
{
    QFETCH(QByteArray, data);
    QFETCH(int, kind);
    const CODAParserError error = parseError(data);
    QCOMPARE(int(error.kind()), kind);
    if (error.kind() == CODAParserError::Kind::invalidFormat)
        QCOMPARE(error.detail(), L10n::string(u"error_coda_detail_empty_file"));
}

void TestCODAParser::sniffsCodaFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("coda");
    QTest::newRow("header, movement, trailer") << file({header(), article1(Movement()), trailer()}) << true;
    QTest::newRow("two records") << file({header(), trailer()}) << false;
    QTest::newRow("header of 119 characters") << file({header().left(119), oldBalance(), trailer()}) << false;
    QTest::newRow("header of 120 characters") << file({header().left(120), oldBalance(), trailer()}) << true;
    QTest::newRow("last line not a trailer") << file({header(), oldBalance(), newBalance()}) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("mt940") << QByteArray(":20:REF\n:25:BE68539007547034\n:60F:C240101EUR0,00\n") << false;
}

void TestCODAParser::sniffsCodaFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, coda);
    QCOMPARE(CODAParser::isCODAFile(data), coda);
}

void TestCODAParser::padsAndCutsLines()
{
    Movement m;
    // 140 characters: the part beyond 128 is dropped.
    const QString longLine = article1(m) + "XXXXXXXXXXXX";
    // 60 characters: the value date at 48 survives, the communication and entry date are blank.
    const QString shortLine = article1(Movement{2}).left(60);
    const QList<Transaction> transactions = CODAParser().parse(simpleFile({longLine, shortLine}));
    QCOMPARE(transactions.size(), 2);
    QCOMPARE(transactions[0].communication(), QStringLiteral("Factuur 42"));
    QVERIFY(!transactions[1].communication());
    QCOMPARE(transactions[1].description(), QStringLiteral("CODA Transaction"));
    QCOMPARE(transactions[1].date(), brussels(2024, 1, 15));
}

void TestCODAParser::accountStructureChoosesWidth_data()
{
    QTest::addColumn<QString>("structure");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("account");
    QTest::newRow("0: 12") << "0" << "539007547034EUR" << "539007547034";
    QTest::newRow("2: 16") << "2" << "BE68539007547034EUR" << "BE68539007547034";
    QTest::newRow("3: 34 spaces removed") << "3" << "BE68 5390 0754 7034" << "BE68539007547034";
    QTest::newRow("1: 37 takes the currency") << "1" << QString("BE68539007547034").leftJustified(34) + "EUR"
                                              << "BE68539007547034EUR";
}

void TestCODAParser::accountStructureChoosesWidth()
{
    QFETCH(QString, structure);
    QFETCH(QString, field);
    QFETCH(QString, account);
    const QByteArray data = file({header(), oldBalance(structure, field), trailer()});
    QCOMPARE(CODAParser().parseStatement(data).accountNumber, account);
}

void TestCODAParser::amounts_data()
{
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("150 credit") << "0" << "000000000000150" << "0.15";
    QTest::newRow("150 debit") << "1" << "000000000000150" << "-0.15";
    QTest::newRow("blank sign is credit") << " " << "000000000000150" << "0.15";
    QTest::newRow("large") << "1" << "999999999999999" << "-999999999999.999";
    QTest::newRow("unreadable is zero") << "1" << "0000000000001X0" << "0";
    QTest::newRow("blank is zero") << "0" << "               " << "0";
}

void TestCODAParser::amounts()
{
    QFETCH(QString, sign);
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    Movement m;
    m.sign = sign;
    m.amount = amount;
    const QList<Transaction> transactions = CODAParser().parse(simpleFile({article1(m)}));
    QCOMPARE(transactions.first().amount().toString(), expected);
}

void TestCODAParser::dates_data()
{
    QTest::addColumn<QString>("valueDate");
    QTest::addColumn<QString>("entryDate");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("entry date wins") << "140124" << "150124" << QDate(2024, 1, 15);
    QTest::newRow("blank entry date takes value date") << "140124" << "" << QDate(2024, 1, 14);
    QTest::newRow("day 00 is no date") << "140124" << "000124" << QDate(2024, 1, 14);
    QTest::newRow("month 00 is no date") << "140124" << "150024" << QDate(2024, 1, 14);
    QTest::newRow("year 80 is 1980") << "010180" << "" << QDate(1980, 1, 1);
    QTest::newRow("year 79 is 2079") << "010179" << "" << QDate(2079, 1, 1);
    QTest::newRow("29 February in a leap year") << "290224" << "" << QDate(2024, 2, 29);
    QTest::newRow("summer time") << "300624" << "" << QDate(2024, 6, 30);
}

void TestCODAParser::dates()
{
    QFETCH(QString, valueDate);
    QFETCH(QString, entryDate);
    QFETCH(QDate, expected);
    Movement m;
    m.valueDate = valueDate.leftJustified(6);
    m.entryDate = entryDate.leftJustified(6);
    const QDateTime date = CODAParser().parse(simpleFile({article1(m)})).first().date();
    QCOMPARE(date, brussels(expected.year(), expected.month(), expected.day()));
    QCOMPARE(date.timeZone(), QTimeZone("Europe/Brussels"));
    QCOMPARE(date.time(), QTime(0, 0));
}

void TestCODAParser::impossibleOrMissingDatesAreReported_data()
{
    QTest::addColumn<QString>("valueDate");
    QTest::addColumn<QString>("entryDate");
    QTest::addColumn<QString>("detail");
    // The movement is the third line of the file.
    QTest::newRow("31 February entry date") << "150124" << "310224"
                                            << L10n::format(u"error_coda_detail_invalid_date", {qint64(3), QStringLiteral("310224")});
    QTest::newRow("29 February in 2023") << "290223" << "      "
                                         << L10n::format(u"error_coda_detail_invalid_date", {qint64(3), QStringLiteral("290223")});
    QTest::newRow("month 13") << "011324" << "150124"
                              << L10n::format(u"error_coda_detail_invalid_date", {qint64(3), QStringLiteral("011324")});
    QTest::newRow("both blank") << "      " << "      "
                                << L10n::format(u"error_coda_detail_missing_date", {qint64(3)});
    QTest::newRow("both day 00") << "000124" << "000124"
                                 << L10n::format(u"error_coda_detail_missing_date", {qint64(3)});
}

void TestCODAParser::impossibleOrMissingDatesAreReported()
{
    QFETCH(QString, valueDate);
    QFETCH(QString, entryDate);
    QFETCH(QString, detail);
    Movement m;
    m.valueDate = valueDate;
    m.entryDate = entryDate;
    const CODAParserError error = parseError(simpleFile({article1(m)}));
    QCOMPARE(error, CODAParserError::invalidFormat(detail));
}

void TestCODAParser::structuredCommunication_data()
{
    QTest::addColumn<QString>("communication");
    QTest::addColumn<QString>("continuation");
    QTest::addColumn<QString>("expected");
    QTest::newRow("twelve digits") << "101000123456" << "" << "+++101/0001/23456+++";
    QTest::newRow("eleven digits stay") << "10100012345" << "" << "10100012345";
    QTest::newRow("fourteen digits keep twelve") << "10100012345678" << "" << "+++101/0001/23456+++";
    QTest::newRow("digits across the continuation") << "1010001" << "23456" << "+++101/0001/23456+++";
    // As banks write it: the type 101 or 102, then the twelve-digit reference.
    QTest::newRow("type 101 then the reference") << "101000003505158" << "" << "+++000/0035/05158+++";
    QTest::newRow("type 102 then the reference") << "102112455446812  813" << "ANOTHER 54875"
                                                 << "+++112/4554/46812+++";
    QTest::newRow("direct debit type 127 stays") << "127150124000BE12ZZZ0123456789" << "MANDATE 42"
                                                 << "127150124000BE12ZZZ0123456789 MANDATE 42";
    QTest::newRow("VAT detail type 106 stays") << "106000000000001680000000000008000" << ""
                                               << "106000000000001680000000000008000";
}

void TestCODAParser::structuredCommunication()
{
    QFETCH(QString, communication);
    QFETCH(QString, continuation);
    QFETCH(QString, expected);
    Movement m;
    m.communicationType = "1";
    m.communication = communication;
    const CODATransaction movement =
        CODAParser().parseStatement(simpleFile({article1(m), article2(1, continuation)})).transactions.first();
    QVERIFY(movement.isStructuredCommunication);
    QCOMPARE(movement.communication, expected);
}

void TestCODAParser::structuredReferencesOfRealFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sample1 first") << "sample1.cod" << 1 << "+++000/0035/05158+++";
    QTest::newRow("sample1 last") << "sample1.cod" << 4 << "+++000/0021/33131+++";
    QTest::newRow("sample5") << "sample5.cod" << 2 << "+++112/4554/46812+++";
}

void TestCODAParser::structuredReferencesOfRealFiles()
{
    QFETCH(QString, name);
    QFETCH(int, sequence);
    QFETCH(QString, expected);
    QFile in(QString(TILLWISE_SHARED_DIR) + "/corpus/coda/" + name);
    if (!in.open(QIODevice::ReadOnly))
        QSKIP("statement corpus absent");
    const CODAStatement statement = CODAParser().parseStatement(in.readAll());
    const auto movement = std::find_if(statement.transactions.begin(), statement.transactions.end(),
                                       [&](const CODATransaction &m) { return m.sequenceNumber == sequence; });
    QVERIFY(movement != statement.transactions.end());
    QVERIFY(movement->isStructuredCommunication);
    QCOMPARE(movement->communication, expected);
}

void TestCODAParser::counterpartyRecord()
{
    Movement m;
    m.code = "0150001";
    // Position 23 blank: a 12-character account; otherwise 34 characters.
    const QString shortAccount = article3(1, "539007547034", "  PIETERS  BV ");
    Movement second = m;
    second.sequence = 2;
    const QString longAccount = article3(2, "NL91 ABNA 0417 1643 00", "X");
    const CODAStatement statement = CODAParser().parseStatement(
        simpleFile({article1(m), article2(1, "  vervolg  ", " GKCCBEBB  "), shortAccount, article1(second), longAccount}));
    QCOMPARE(statement.transactions.size(), 2);
    const CODATransaction &first = statement.transactions[0];
    QCOMPARE(first.counterpartyAccount, QStringLiteral("539007547034"));
    QCOMPARE(first.counterpartyName, QStringLiteral("PIETERS  BV"));
    QCOMPARE(first.counterpartyBIC, QStringLiteral("GKCCBEBB"));
    QCOMPARE(first.communication, QStringLiteral("Factuur 42 vervolg"));
    QCOMPARE(first.transactionFamily, 1);
    QCOMPARE(first.transactionCode, 50);
    QCOMPARE(first.transactionCategory, 1);
    QCOMPARE(statement.transactions[1].counterpartyAccount, QStringLiteral("NL91ABNA0417164300"));
    QVERIFY(!statement.transactions[1].counterpartyBIC);
}

void TestCODAParser::descriptionFallbacks()
{
    Movement withText;
    Movement blank{2};
    blank.communication = "";
    Movement blankName{3};
    const QList<Transaction> transactions = CODAParser().parse(
        simpleFile({article1(withText), article1(blank), article1(blankName), article3(3, "   ", "    ")}));
    QCOMPARE(transactions.size(), 3);
    QCOMPARE(transactions[0].description(), QStringLiteral("Factuur 42"));
    QVERIFY(!transactions[0].counterparty() && !transactions[0].counterpartyAccountNumber());
    QCOMPARE(transactions[1].description(), QStringLiteral("CODA Transaction"));
    QVERIFY(!transactions[1].communication());
    QCOMPARE(transactions[2].description(), QStringLiteral("Factuur 42"));
    QVERIFY(!transactions[2].counterparty() && !transactions[2].counterpartyAccountNumber());
}

void TestCODAParser::collectiveMovementCountsOnce()
{
    // A global movement (type 3) detailed by two records (type 8) under one sequence
    // number: the balance moves by the global amount only.
    Movement global;
    global.type = "3";
    global.amount = "000000000009680";
    Movement detail1 = global;
    detail1.detail = 1;
    detail1.type = "8";
    detail1.amount = "000000000008000";
    Movement detail2 = detail1;
    detail2.detail = 2;
    detail2.amount = "000000000001680";
    Movement next;
    next.sequence = 2;
    next.sign = "0";
    next.amount = "000000000001000";
    const QList<Transaction> transactions = CODAParser().parse(
        simpleFile({article1(global), article2(1, "bijlage"), article1(detail1), article1(detail2),
                    article2(1, "detail", {}, 2), article1(next)}));
    QCOMPARE(transactions.size(), 2);
    QCOMPARE(transactions[0].amount().toString(), QStringLiteral("-9.68"));
    QCOMPARE(transactions[0].communication(), QStringLiteral("Factuur 42 bijlage"));
    QCOMPARE(transactions[1].amount().toString(), QStringLiteral("1"));
}

void TestCODAParser::detailsWithoutTheirGlobalAreKept()
{
    Movement detail1;
    detail1.detail = 1;
    detail1.type = "6";
    Movement detail2 = detail1;
    detail2.detail = 2;
    detail2.communication = "tweede";
    const QList<Transaction> transactions =
        CODAParser().parse(simpleFile({article1(detail1), article1(detail2), article3(1, "", "EERSTE", 1),
                                       article3(1, "", "TWEEDE", 2)}));
    QCOMPARE(transactions.size(), 2);
    QCOMPARE(transactions[0].counterparty(), QStringLiteral("EERSTE"));
    QCOMPARE(transactions[1].counterparty(), QStringLiteral("TWEEDE"));
    QCOMPARE(transactions[1].communication(), QStringLiteral("tweede"));
}

void TestCODAParser::sameKeyReplacesEarlierRecord()
{
    Movement first;
    Movement later;
    later.amount = "000000000077000";
    const QList<Transaction> transactions = CODAParser().parse(simpleFile({article1(first), article1(later)}));
    QCOMPARE(transactions.size(), 1);
    QCOMPARE(transactions.first().amount().toString(), QStringLiteral("-77"));
}

void TestCODAParser::severalStatementsInOneFile()
{
    Movement day1;
    day1.communication = "eerste";
    Movement day2;
    day2.communication = "tweede";
    day2.valueDate = day2.entryDate = "160124";
    const QByteArray data = file({header(), oldBalance("2", "BE68539007547034", "EERSTE"), article1(day1),
                                  newBalance(), trailer(), header(), oldBalance("2", "BE71096123456769", "TWEEDE"),
                                  article1(day2), newBalance(), trailer()});
    const CODAStatement statement = CODAParser().parseStatement(data);
    QCOMPARE(statement.transactions.size(), 2);
    QCOMPARE(statement.accountNumber, QStringLiteral("BE71096123456769"));
    QCOMPARE(statement.accountHolder, QStringLiteral("TWEEDE"));
    const QList<Transaction> transactions = CODAParser().parse(data);
    QCOMPARE(transactions[0].communication(), QStringLiteral("tweede"));
    QCOMPARE(transactions[1].communication(), QStringLiteral("eerste"));
}

void TestCODAParser::newestFirstKeepingSequenceOrder()
{
    QList<QString> lines;
    const QStringList dates = {"100124", "120124", "100124", "120124", "110124"};
    for (int i = 0; i < dates.size(); ++i) {
        Movement m;
        m.sequence = i + 1;
        m.valueDate = m.entryDate = dates[i];
        m.communication = QString::number(i + 1);
        lines << article1(m);
    }
    QStringList order;
    for (const Transaction &t : CODAParser().parse(simpleFile(lines)))
        order << *t.communication();
    QCOMPARE(order, (QStringList{"2", "4", "5", "1", "3"}));
}

void TestCODAParser::statementFields()
{
    const CODAStatement statement = CODAParser().parseStatement(
        file({header("1"), oldBalance(), article1(Movement()), newBalance("1", "000000000002500"), trailer()}));
    QCOMPARE(statement.codaVersion, 1);
    QCOMPARE(statement.accountHolder, QStringLiteral("JAN PEETERS"));
    QCOMPARE(statement.openingBalance.toString(), QStringLiteral("1000"));
    QCOMPARE(statement.closingBalance.toString(), QStringLiteral("-2.5"));
    QCOMPARE(statement.openingDate, brussels(2024, 1, 14));
    QCOMPARE(statement.closingDate, brussels(2024, 1, 15));

    const CODAStatement bare = CODAParser().parseStatement(file({header(" "), trailer()}));
    QCOMPARE(bare.codaVersion, 2);
    QCOMPARE(bare.accountNumber, QString());
    QCOMPARE(bare.openingBalance, Decimal());
    QCOMPARE(bare.openingDate, Clock::now());
    QVERIFY(bare.transactions.isEmpty());
}

void TestCODAParser::sourceAccountNumber()
{
    QCOMPARE(CODAParser().sourceAccountNumber(simpleFile({article1(Movement())})), QStringLiteral("BE68539007547034"));
    QCOMPARE(CODAParser().sourceAccountNumber(file({header(), trailer()})), std::nullopt);
    QCOMPARE(CODAParser().sourceAccountNumber(QByteArray("garbage")), std::nullopt);
}

void TestCODAParser::errorDescriptions()
{
    QCOMPARE(CODAParserError::invalidFormat("x").errorDescription(),
             L10n::format(u"error_coda_invalid_format", {QStringLiteral("x")}));
    QCOMPARE(CODAParserError::truncatedLine(7).errorDescription(), L10n::format(u"error_coda_truncated_line", {qint64(7)}));
    QCOMPARE(CODAParserError::invalidEncoding().errorDescription(), L10n::string(u"error_coda_invalid_encoding"));
    QCOMPARE(CODAParserError::missingHeader().errorDescription(), L10n::string(u"error_coda_missing_header"));
    QVERIFY(!(CODAParserError::truncatedLine(7) == CODAParserError::truncatedLine(8)));
}

QTEST_GUILESS_MAIN(TestCODAParser)
#include "tst_CODAParser.moc"
