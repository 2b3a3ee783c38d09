#include "import/CODAParser.h"
#include "import/MT940Parser.h"
#include "import/OFXParser.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <algorithm>

// The shared real statement samples: every file is either read or refused with a
// localised error, and MT940 files agree with the parse recorded beside them.

static QString corpusDir()
{
    return QString(TILLWISE_SHARED_DIR) + "/corpus";
}

static QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(path));
    return file.readAll();
}

struct Outcome
{
    QList<Transaction> transactions;
    QString error;  // empty when read
    QString kind;   // the error case, e.g. "MT940ParserError.invalidDate"
};

// The samples the readers refuse, and why: snippets without a statement header, interim
// (MT942) reports without an opening balance, entry dates written as spaces, a value
// date of 30 February, and OFX files without bank transactions.
static const QHash<QString, QString> &expectedRefusals()
{
    static const QHash<QString, QString> refusals = {
        {"ASNB__mt940_with_spaces_for_entry_date.txt", "MT940ParserError.invalidFormat"},
        {"citi__mt940.txt", "MT940ParserError.invalidFormat"},
        {"betterplace__currency_in_25.sta", "MT940ParserError.missingRequiredTag"},
        {"betterplace__empty_86.sta", "MT940ParserError.missingRequiredTag"},
        {"betterplace__empty_line.sta", "MT940ParserError.missingRequiredTag"},
        {"betterplace__missing_crlf_at_end.sta", "MT940ParserError.missingRequiredTag"},
        {"cmxl__account_balance_credit.sta", "MT940ParserError.missingRequiredTag"},
        {"cmxl__account_identification_iban.sta", "MT940ParserError.missingRequiredTag"},
        {"cmxl__account_identification_legacy.sta", "MT940ParserError.missingRequiredTag"},
        {"cmxl__closing_balance.sta", "MT940ParserError.missingRequiredTag"},
        {"cmxl__statement_details.sta", "MT940ParserError.missingRequiredTag"},
        {"cmxl__statement_line.sta", "MT940ParserError.missingRequiredTag"},
        {"mBank__mt942.sta", "MT940ParserError.missingRequiredTag"},
        {"self-provided__account_identification.sta", "MT940ParserError.missingRequiredTag"},
        {"self-provided__empty_non_swift.sta", "MT940ParserError.missingRequiredTag"},
        {"self-provided__february_30.sta", "MT940ParserError.invalidDate"},
        {"self-provided__invalid_statement.sta", "MT940ParserError.missingRequiredTag"},
        {"self-provided__mt942.sta", "MT940ParserError.missingRequiredTag"},
        {"self-provided__multiline.sta", "MT940ParserError.missingRequiredTag"},
        {"self-provided__transaction_details_wrapped.sta", "MT940ParserError.invalidDate"},
        {"account_listing_aggregation.ofx", "OFXParserError.noTransactionsFound"},
        {"bank_small.ofx", "OFXParserError.noTransactionsFound"},
        {"fail_nice__date_missing.ofx", "OFXParserError.noTransactionsFound"},
        {"fail_nice__decimal_error.ofx", "OFXParserError.noTransactionsFound"},
        {"multiple_accounts.ofx", "OFXParserError.noTransactionsFound"},
        {"signon_fail.ofx", "OFXParserError.noTransactionsFound"},
        {"signon_success_no_message.ofx", "OFXParserError.noTransactionsFound"},
        {"tiaacref.ofx", "OFXParserError.noTransactionsFound"},
        {"vanguard.ofx", "OFXParserError.noTransactionsFound"},
    };
    return refusals;
}

template<typename Read>
static Outcome run(Read read)
{
    Outcome outcome;
    try {
        outcome.transactions = read();
    } catch (const LocalizedError &error) {
        // The case and its payload, then the localised description.
        QString payload;
        if (const auto *mt940 = dynamic_cast<const MT940ParserError *>(&error))
            payload = mt940->text();
        else if (const auto *coda = dynamic_cast<const CODAParserError *>(&error))
            payload = coda->detail();
        outcome.kind = QString::fromLatin1(error.what());
        outcome.error = outcome.kind + u'(' + payload + QStringLiteral("): ")
            + error.errorDescription();
    }
    return outcome;
}

struct ExpectedLine
{
    QDate date;
    QString amount;
};

// The recorded parse is a YAML dump of Python objects; only the statement lines'
// value dates (a pickled date: two bytes of year, month, day) and amounts are read.
static QList<ExpectedLine> readExpected(const QString &path)
{
    const QStringList lines = QString::fromUtf8(readAll(path)).split(u'\n');
    QList<ExpectedLine> expected;
    qsizetype i = lines.indexOf(QStringLiteral("transactions:"));
    if (i < 0)
        return expected;
    for (++i; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.startsWith(u"- !!python/object:mt940.models.Transaction")) {
            expected.append(ExpectedLine());
        } else if (!line.startsWith(u' ') && !line.startsWith(u'-') && !line.isEmpty()) {
            break;
        } else if (expected.isEmpty()) {
            continue;
        } else if (line == u"    amount: !!python/object:mt940.models.Amount" && i + 2 < lines.size()) {
            const QString value = lines[i + 2].trimmed();  // "- '-6.00'"
            expected.last().amount = value.mid(3, value.size() - 4);
        } else if (line == u"    date: !!python/object/apply:mt940.models.Date" && i + 2 < lines.size()) {
            const QByteArray bytes = QByteArray::fromBase64(lines[i + 2].trimmed().toLatin1());
            if (bytes.size() == 4) {
                expected.last().date = QDate((quint8(bytes[0]) << 8) | quint8(bytes[1]), quint8(bytes[2]),
                                             quint8(bytes[3]));
            }
        }
    }
    return expected;
}

class TestStatementCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void coda_data();
    void coda();
    void codaBalancesReconcile();
    void mt940_data();
    void mt940();
    void ofx_data();
    void ofx();
    void ofxCdataValues();
};

void TestStatementCorpus::initTestCase()
{
    if (!QDir(corpusDir()).exists())
        QSKIP("the shared statement corpus is absent");
}

static void addFiles(const QString &folder, const QStringList &skipSuffixes = {})
{
    QTest::addColumn<QString>("path");
    const QDir dir(corpusDir() + "/" + folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        if (std::any_of(skipSuffixes.begin(), skipSuffixes.end(), [&](const QString &s) { return name.endsWith(s); }))
            continue;
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
}

static void report(const QString &path, const Outcome &outcome)
{
    const QString name = QFileInfo(path).fileName();
    if (outcome.error.isEmpty())
        qInfo("%s: %lld transactions", qPrintable(name), qlonglong(outcome.transactions.size()));
    else
        qInfo("%s: refused: %s", qPrintable(name), qPrintable(outcome.error));
}

static void checkTransactions(const QString &path, const Outcome &outcome)
{
    // Read or refused as recorded; a refusal always names what was wrong.
    const QString name = QFileInfo(path).fileName();
    QCOMPARE(outcome.kind, expectedRefusals().value(name));
    if (!outcome.kind.isEmpty())
        QVERIFY(outcome.error.size() > outcome.kind.size() + 4);
    for (const Transaction &t : outcome.transactions) {
        QVERIFY(t.date().isValid());
        QVERIFY(!t.description().isEmpty());
        QVERIFY(!t.currency().isEmpty());
    }
}

void TestStatementCorpus::coda_data()
{
    addFiles("coda");
}

void TestStatementCorpus::coda()
{
    QFETCH(QString, path);
    const QByteArray data = readAll(path);
    const Outcome outcome = run([&] { return CODAParser().parse(data); });
    report(path, outcome);
    checkTransactions(path, outcome);
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QVERIFY(!outcome.transactions.isEmpty());
    QVERIFY(CODAParser::isCODAFile(data));
    QVERIFY(CODAParser().sourceAccountNumber(data));
}

void TestStatementCorpus::codaBalancesReconcile()
{
    // sample1 is a complete statement: old balance + movements = new balance.
    const CODAStatement statement = CODAParser().parseStatement(readAll(corpusDir() + "/coda/sample1.cod"));
    Decimal sum;
    for (const CODATransaction &movement : statement.transactions)
        sum += movement.amount;
    QCOMPARE(statement.transactions.size(), 4);
    QCOMPARE((statement.openingBalance + sum).toString(), statement.closingBalance.toString());

    // sample2 holds one collective movement of 9.68 detailed as 8.00 and 1.68.
    const QList<Transaction> collective = CODAParser().parse(readAll(corpusDir() + "/coda/sample2.cod"));
    QCOMPARE(collective.size(), 1);
    QCOMPARE(collective.first().amount().toString(), QStringLiteral("-9.68"));
}

void TestStatementCorpus::mt940_data()
{
    addFiles("mt940", {".yml"});
}

void TestStatementCorpus::mt940()
{
    QFETCH(QString, path);
    const QByteArray data = readAll(path);
    const Outcome outcome = run([&] { return MT940Parser().parse(data); });
    report(path, outcome);
    checkTransactions(path, outcome);
    MT940Parser().sourceAccountNumber(data);
    MT940Parser::isMT940File(data);

    const QString expectedPath = path.left(path.lastIndexOf(u'.')) + ".expected.yml";
    if (!outcome.error.isEmpty() || !QFile::exists(expectedPath))
        return;
    QList<ExpectedLine> expected = readExpected(expectedPath);
    // The reader answers newest first, keeping file order within a day.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ExpectedLine &a, const ExpectedLine &b) { return a.date > b.date; });
    QCOMPARE(outcome.transactions.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Transaction &t = outcome.transactions[i];
        QCOMPARE(t.date().timeZone(), QTimeZone("Europe/Brussels"));
        QCOMPARE(t.date().date(), expected[i].date);
        QCOMPARE(t.amount(), Decimal::parse(expected[i].amount).value());
    }
}

void TestStatementCorpus::ofx_data()
{
    addFiles("ofx");
}

void TestStatementCorpus::ofx()
{
    QFETCH(QString, path);
    const QByteArray data = readAll(path);
    const Outcome outcome = run([&] { return OFXParser().parse(data); });
    report(path, outcome);
    checkTransactions(path, outcome);
    QVERIFY(OFXParser::isOFXFile(data) || !outcome.error.isEmpty());
}

void TestStatementCorpus::ofxCdataValues()
{
    // Names and memos written as CDATA sections are read, not left for the type label.
    const QList<Transaction> transactions = OFXParser().parse(readAll(corpusDir() + "/ofx/suncorp.ofx"));
    QCOMPARE(transactions.size(), 1);
    QCOMPARE(transactions.first().description(), QStringLiteral("EFTPOS WDL HANDYWAY ALDI STORE"));
    QCOMPARE(transactions.first().counterparty(), QStringLiteral("EFTPOS WDL HANDYWAY ALDI STORE"));
    QCOMPARE(transactions.first().communication(),
             QStringLiteral("EFTPOS WDL HANDYWAY ALDI STORE   GEELONG WEST VICAU - Check #0"));
    QCOMPARE(transactions.first().amount().toString(), QStringLiteral("-16.85"));
}

QTEST_GUILESS_MAIN(TestStatementCorpus)
#include "tst_StatementCorpus.moc"
