#include "TestPaths.h"
#include "import/CODAParser.h"
#include "import/MT940Parser.h"
#include "import/OFXParser.h"
#include "import/StatementFormat.h"
#include "localization/L10n.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QFile>
#include <QtTest>

#include <algorithm>

// The shared real statement samples: every file is either read or refused with a
// localised error, and MT940 files agree with the parse recorded beside them.

static QString corpusDir()
{
    return TestPaths::sharedDir() + "/corpus";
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
    QList<ImportWarning> warnings;
    QString error;  // empty when read
    QString kind;   // the error case, e.g. "MT940ParserError.invalidDate"
};

// The samples the readers refuse, and why: snippets without a statement header, interim
// (MT942) reports without an opening balance, OFX files without bank transactions and
// OFX investment statements.
static const QHash<QString, QString> &expectedRefusals()
{
    static const QHash<QString, QString> refusals = {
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
        {"self-provided__invalid_statement.sta", "MT940ParserError.missingRequiredTag"},
        {"self-provided__mt942.sta", "MT940ParserError.missingRequiredTag"},
        {"account_listing_aggregation.ofx", "OFXParserError.noTransactionsFound"},
        {"bank_small.ofx", "OFXParserError.noTransactionsFound"},
        {"fail_nice__decimal_error.ofx", "OFXParserError.noTransactionsFound"},
        {"multiple_accounts.ofx", "OFXParserError.noTransactionsFound"},
        {"signon_fail.ofx", "OFXParserError.noTransactionsFound"},
        {"signon_success_no_message.ofx", "OFXParserError.noTransactionsFound"},
        {"fidelity.ofx", "OFXParserError.investmentStatement"},
        {"fidelity-savings.ofx", "OFXParserError.investmentStatement"},
        {"investment_medium.ofx", "OFXParserError.investmentStatement"},
        {"tiaacref.ofx", "OFXParserError.investmentStatement"},
        {"vanguard.ofx", "OFXParserError.investmentStatement"},
    };
    return refusals;
}

template<typename Read>
static Outcome run(Read read)
{
    Outcome outcome;
    try {
        ImportResult result = read();
        outcome.transactions = std::move(result.transactions);
        outcome.warnings = std::move(result.warnings);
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

// The sum, over a file's statements, of closing minus opening balance, read from the
// file's own balance records without the reader; none when a statement lacks either.
static std::optional<Decimal> balanceDifference(const QList<std::pair<char, QString>> &balances)
{
    Decimal total;
    std::optional<Decimal> opening;
    bool any = false;
    for (const auto &[kind, amount] : balances) {
        const std::optional<Decimal> value = Decimal::parse(amount);
        if (!value)
            return std::nullopt;
        if (kind == 'o') {
            if (opening)
                return std::nullopt;
            opening = value;
        } else {
            if (!opening)
                return std::nullopt;
            total += *value - *opening;
            opening.reset();
            any = true;
        }
    }
    if (opening || !any)
        return std::nullopt;
    return total;
}

// CODA: old balances (record 1: sign at 43, amount at 44-58) and new balances (record 8:
// sign at 42, amount at 43-57), three implied decimals.
static std::optional<Decimal> codaBalanceDifference(const QByteArray &data)
{
    QList<std::pair<char, QString>> balances;
    for (const QByteArray &raw : data.split('\n')) {
        const QString line = QString::fromLatin1(raw).leftJustified(128);
        if (line[0] != u'1' && line[0] != u'8')
            continue;
        const bool opening = line[0] == u'1';
        const QString digits = line.mid(opening ? 43 : 42, 15);
        const QString sign = line.mid(opening ? 42 : 41, 1) == u"1" ? "-" : "";
        balances.append({opening ? 'o' : 'c', sign + digits.left(12) + "." + digits.right(3)});
    }
    return balanceDifference(balances);
}

// MT940: ":60F:"/":60M:" opening and ":62F:"/":62M:" closing balances, "C" or "D", the
// date, the currency, the amount with a decimal comma.
static std::optional<Decimal> mt940BalanceDifference(const QByteArray &data)
{
    static const QRegularExpression balance(QStringLiteral("^\\s*:6([02])[FM]:([CD])\\d{6}(?:[A-Z]{3})?([0-9.,]+)"),
                                            QRegularExpression::MultilineOption);
    QList<std::pair<char, QString>> balances;
    auto it = balance.globalMatch(QString::fromLatin1(data));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString amount = m.captured(3);
        amount.remove(u'.').replace(u',', u'.');
        if (amount.endsWith(u'.'))
            amount.chop(1);
        balances.append({m.captured(1) == u"0" ? 'o' : 'c', (m.captured(2) == u"D" ? "-" : "") + amount});
    }
    return balanceDifference(balances);
}

// Samples whose own figures do not add up whatever reads them: their balances were
// edited when the samples were made anonymous. The reader must say so.
static const QSet<QString> &inconsistentSamples()
{
    static const QSet<QString> names = {
        // Anonymised CODA samples: balances of 99999.99 or of another account, trailer
        // totals that match neither; only sample1 is whole.
        "sample2.cod", "sample3.cod", "sample4.cod", "sample5.cod", "sample6.cod",
        // MT940 samples whose lines agree with the recorded parse beside them while their
        // balances do not: cut-down or edited test statements.
        "betterplace__sepa_snippet.sta", "betterplace__sepa_snippet_broken.sta", "jejik__abnamro.sta",
        "jejik__knab.sta", "jejik__postfinance.sta", "jejik__rabobank.sta", "self-provided__raiffeisen-cmi.sta",
        "self-provided__whitespace.sta",
    };
    return names;
}

static void checkBalances(const QString &path, const Outcome &outcome, std::optional<Decimal> difference)
{
    if (!outcome.error.isEmpty() || !difference)
        return;
    Decimal sum;
    for (const Transaction &t : outcome.transactions)
        sum += t.amount();
    const QString name = QFileInfo(path).fileName();
    if (inconsistentSamples().contains(name)) {
        QVERIFY2(sum != *difference, qPrintable(name + " adds up now"));
        QVERIFY2(!outcome.warnings.isEmpty(), qPrintable(name + ": no warning"));
        return;
    }
    QVERIFY2(sum == *difference, qPrintable(name + ": lines " + sum.toString() + ", balances " + difference->toString()));
}

class TestStatementCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void coda_data();
    void coda();
    void codaBalancesReconcile();
    void mt940WithoutBalances();
    void mt940_data();
    void mt940();
    void ofx_data();
    void ofx();
    void ofxCdataValues();
    void ofxCurrencies_data();
    void ofxCurrencies();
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
    const Outcome outcome = run([&] { return CODAParser().read(data); });
    report(path, outcome);
    checkTransactions(path, outcome);
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QVERIFY(!outcome.transactions.isEmpty());
    QVERIFY(CODAParser::isCODAFile(data));
    checkBalances(path, outcome, codaBalanceDifference(data));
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

    // sample2 and sample3 hold one movement each with its information details (type 3
    // with type 8), of 9.68 detailed as 8.00 and 1.68, and of 812.69 detailed as 805.73
    // and 6.96: the movement is the line, its details' texts in its communication.
    for (const auto &[name, amounts] : {std::pair{"sample2.cod", QStringList{"-9.68"}},
                                        std::pair{"sample3.cod", QStringList{"-812.69"}}}) {
        QStringList found;
        for (const Transaction &t : CODAParser().parse(readAll(corpusDir() + "/coda/" + name)))
            found << t.amount().toString();
        QCOMPARE(found, amounts);
    }
}

// ABN AMRO's export without opening and closing balances, named as a text file: known
// by its content, read as the same statement with them, with a warning that its balances
// cannot be checked.
void TestStatementCorpus::mt940WithoutBalances()
{
    const QByteArray whole = readAll(corpusDir() + "/mt940/jejik__abnamro.sta");
    QByteArray stripped;
    for (const QByteArray &line : whole.split('\n')) {
        if (!line.startsWith(":60F:") && !line.startsWith(":62F:"))
            stripped += line + '\n';
    }
    QVERIFY(stripped.size() < whole.size());
    for (const char *name : {"export.txt", "export.sta", "export"}) {
        const StatementFormat &format = StatementFormat::of(QString::fromLatin1(name), stripped);
        QCOMPARE(format.name, QStringLiteral("MT940"));
        const StatementFormat::Reading reading = format.read(stripped, QString::fromLatin1(name));
        QVERIFY2(std::holds_alternative<ImportResult>(reading), name);
        const ImportResult &result = std::get<ImportResult>(reading);
        const ImportResult withBalances = MT940Parser().read(whole);
        QCOMPARE(result.transactions.size(), withBalances.transactions.size());
        for (qsizetype i = 0; i < result.transactions.size(); ++i) {
            QCOMPARE(result.transactions[i].amount(), withBalances.transactions[i].amount());
            QCOMPARE(result.transactions[i].date(), withBalances.transactions[i].date());
            QCOMPARE(result.transactions[i].description(), withBalances.transactions[i].description());
        }
        // Said once, before the file's other warnings.
        const ImportWarning unchecked{1, L10n::format(u"import_warning_no_balances", {qint64(1)})};
        QCOMPARE(result.warnings.value(0), unchecked);
        QCOMPARE(result.warnings.count(unchecked), 1);
    }
}

void TestStatementCorpus::mt940_data()
{
    addFiles("mt940", {".yml"});
}

void TestStatementCorpus::mt940()
{
    QFETCH(QString, path);
    const QByteArray data = readAll(path);
    const Outcome outcome = run([&] { return MT940Parser().read(data); });
    report(path, outcome);
    checkTransactions(path, outcome);
    MT940Parser().sourceAccountNumber(data);
    MT940Parser::isMT940File(data);
    checkBalances(path, outcome, mt940BalanceDifference(data));

    const QString expectedPath = path.left(path.lastIndexOf(u'.')) + ".expected.yml";
    if (!outcome.error.isEmpty() || !QFile::exists(expectedPath))
        return;
    QList<ExpectedLine> expected = readExpected(expectedPath);
    // A statement line after the last statement (no ":20:" of its own) is left out with
    // a warning, where the recorded parse counts it to the statement before.
    static const QHash<QString, qsizetype> trailingFragments = {{"self-provided__multiline.sta", 1}};
    const qsizetype leftOut = trailingFragments.value(QFileInfo(path).fileName());
    // A statement line dated on a day its month lacks is read as the month's last, and said.
    static const QSet<QString> daysPastMonthEnd = {"self-provided__february_30.sta",
                                                   "self-provided__transaction_details_wrapped.sta"};
    QCOMPARE(outcome.warnings.size() > 0, leftOut > 0 || inconsistentSamples().contains(QFileInfo(path).fileName())
                                              || daysPastMonthEnd.contains(QFileInfo(path).fileName()));
    expected.resize(expected.size() - leftOut);
    // The reader answers newest first, keeping file order within a day.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ExpectedLine &a, const ExpectedLine &b) { return a.date > b.date; });
    QCOMPARE(outcome.transactions.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Transaction &t = outcome.transactions[i];
        // The calendar day, where the machine is.
        QCOMPARE(t.date().toLocalTime().date(), expected[i].date);
        QCOMPARE(t.date().toLocalTime().time(), QTime(0, 0));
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
    const Outcome outcome = run([&] { return OFXParser().read(data); });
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

void TestStatementCorpus::ofxCurrencies_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("currency");
    QTest::newRow("checking: CURDEF USD") << "checking.ofx" << "USD";
    QTest::newRow("anzcc: a card statement in AUD") << "anzcc.ofx" << "AUD";
    QTest::newRow("empty CURDEF, a row's own CURRENCY") << "ofx-v102-empty-tags.ofx" << "AUD";
}

void TestStatementCorpus::ofxCurrencies()
{
    QFETCH(QString, name);
    QFETCH(QString, currency);
    const QList<Transaction> transactions = OFXParser().parse(readAll(corpusDir() + "/ofx/" + name));
    QVERIFY(!transactions.isEmpty());
    for (const Transaction &t : transactions)
        QCOMPARE(t.currency(), currency);
}

QTEST_GUILESS_MAIN(TestStatementCorpus)
#include "tst_StatementCorpus.moc"
