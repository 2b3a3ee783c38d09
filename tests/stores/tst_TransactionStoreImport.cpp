/*
 * Drives a TransactionStore through whole statement imports, from bytes on disk to rows in the
 * ledger, and checks what is stored, skipped, refused or signalled. The helpers at the top build
 * rows and small CODA, MT940, OFX and CSV files in memory; a test writes them to a temporary
 * directory, has the store read them and commits the result. Many cases run twice, once with
 * commitImport on the store's thread and once with commitImportInPool, because both roads must
 * store the same rows. The later tests put a second store, another connection or a child process
 * beside a running commit, steered by a blocking classifier or by the commit's hook points. Tests
 * share no ledger, since the fixture is made anew for each run of a test function.
 */
#include "categorization/MLCategorizationService.h"
#include "categorization/SmartCategorizationService.h"
#include "model/FinancialEntity.h"
#include "model/LearnedCategoryRule.h"
#include "import/CODAParser.h"
#include "import/CSVParserError.h"
#include "import/ColumnMappingStore.h"
#include "import/DelimiterDetector.h"
#include "import/StatementFile.h"
#include "import/StatementFileError.h"
#include "localization/L10n.h"
#include "model/ModelContainerFactory.h"
#include "model/TransactionEntity.h"
#include "persistence/FetchDescriptor.h"
#include "persistence/ModelContainer.h"
#include "persistence/ModelContext.h"
#include "stores/BankAccountStore.h"
#include "stores/CustomCategoryStore.h"
#include "stores/TransactionStore.h"
#include "stores/TransactionStoreImportInPool.h"

#include "CategorizerTesting.h"
#include "FutureTesting.h"
#include "StatementFiles.h"
#include "TestPaths.h"
#include "TransactionStoreTesting.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>
#include <QTest>

#include <cmath>
#include <atomic>
#include <condition_variable>
#include <thread>
#include <mutex>

// QTest keeps the cells of a data table in QVariants, so the enums used as columns below are
// declared as metatypes. The macro specialises a Qt template and therefore stands at global scope,
// before the unnamed namespace opens.
Q_DECLARE_METATYPE(ImportSourceType)
Q_DECLARE_METATYPE(BankSource)
Q_DECLARE_METATYPE(StatementFiles::Format)
Q_DECLARE_METATYPE(AccountType)

namespace {

// No time zone is given, so this is noon in the machine's local time. Rows are placed relative to
// it with addSecs and addDays, which keeps their dates apart by known amounts.
const QDateTime noon(QDate(2024, 3, 24), QTime(12, 0));

// Builds one bank row whose name picks how it differs from the base row, "Bakker" for -12.50 at
// noon. "second", "character" and "cent" change exactly one of date, text and amount; "Y" changes
// both date and text. A name not listed here, such as "X", gives the base row. The id is new on
// every call, so two "X" rows are equal in content but not in identity, which is what a repeated
// purchase looks like.
Transaction incoming(const QString &name, const std::optional<QString> &counterpartyNumber = std::nullopt,
                     const char *amount = "-12.50")
{
    QDateTime date = noon;
    QString description = QStringLiteral("Bakker");
    if (name == u"Y") {
        date = noon.addDays(1);
        description = QStringLiteral("Krant");
    } else if (name == u"second") {
        date = noon.addSecs(1);
    } else if (name == u"character") {
        description = QStringLiteral("Bakkerij");
    } else if (name == u"cent") {
        // Replaces whatever amount the caller passed, so this name and an explicit amount do not
        // combine.
        amount = "-12.51";
    }
    // The amount text has to parse, since value() is taken unchecked. The same description is
    // passed a second time among the optional texts, so a row named "Y" differs from "X" there as
    // well.
    Transaction t(QUuid::createUuid(), date, description, Decimal::parse(QString::fromLatin1(amount)).value(),
                  QStringLiteral("EUR"), description, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                  BankSource::kbc, noon);
    t.setCounterpartyAccountNumber(counterpartyNumber);
    return t;
}

// A name given twice yields two rows with equal date, amount and text but separate ids. The other
// members of the result keep their defaults, among them formerRows, so nothing but the rows
// themselves takes part in matching.
ImportResult resultOf(const QStringList &names)
{
    ImportResult result;
    for (const QString &name : names)
        result.transactions.append(incoming(name));
    return result;
}

// Statement files, one transaction each where they have one: -12.50 on 24 March 2024.
QByteArray codaRecord(QChar type, std::initializer_list<std::pair<int, QString>> fields)
{
    // A CODA record is 128 characters wide and padded with spaces. Positions are given counted
    // from 1, as the format counts them, hence the pos - 1 below: {6, "240324"} fills indexes 5 to
    // 10 and {128, "2"} the last character. The replacement is as long as what it replaces, so the
    // width stays 128 as long as a text ends within the record.
    QString line(128, u' ');
    line[0] = type;
    for (const auto &[pos, text] : fields)
        line.replace(pos - 1, text.size(), text);
    return line.toLatin1() + "\r\n";
}

// One account statement with one movement. Amounts are 15 digits with three implied decimals: the
// opening balance 000000001000000 is 1000.000, the movement 000000000012500 is 12.500 and, marked
// as a debit by the 1 at position 32, leaves 000000000987500, or 987.500, as the closing balance.
// Change one of the three and the others have to follow to keep the statement in balance.
QByteArray codaFile()
{
    return codaRecord(u'0', {{6, u"240324"_qs}, {128, u"2"_qs}})
        + codaRecord(u'1', {{2, u"2"_qs}, {6, u"BE68539007547034"_qs}, {43, u"0"_qs}, {44, u"000000001000000"_qs},
                            {59, u"230324"_qs}, {65, u"JAN PEETERS"_qs}})
        + codaRecord(u'2', {{2, u"1"_qs}, {3, u"0001"_qs}, {7, u"0000"_qs}, {32, u"1"_qs}, {33, u"000000000012500"_qs},
                            {48, u"240324"_qs}, {54, u"0"_qs}, {55, u"0150000"_qs}, {62, u"0"_qs},
                            {63, u"Factuur 42"_qs}, {116, u"240324"_qs}})
        + codaRecord(u'8', {{42, u"0"_qs}, {43, u"000000000987500"_qs}, {58, u"240324"_qs}})
        + codaRecord(u'9', {});
}

// A statement whose texts the reader reads otherwise than its version before did: a
// communication continued in the next record, a card payment's structured communication,
// a fee with its VAT as information details, a row named by its counterparty, and a loan
// instalment named by it whose parts do not make up its total.
QByteArray codaFileReadOtherwiseNow()
{
    // Makes a first movement record. Sequence and detail number are padded to four digits each, so
    // movement(5, 1, ...) starts with 2100050001. A detail above 0 marks a part of the movement
    // with the same sequence. The 1 at position 32 makes each of these a debit. The text starts at
    // 63 and the date is written last at 116, which leaves 53 characters for the communication.
    const auto movement = [](int sequence, int detail, const char *type, const char *amount, bool structured,
                             const QString &communication) {
        return codaRecord(u'2', {{2, u"1"_qs}, {3, QString::number(sequence).rightJustified(4, u'0')},
                                 {7, QString::number(detail).rightJustified(4, u'0')}, {32, u"1"_qs},
                                 {33, QString::fromLatin1(amount)}, {48, u"150124"_qs}, {54, QString::fromLatin1(type)},
                                 {55, u"0150000"_qs}, {62, structured ? u"1"_qs : u"0"_qs}, {63, communication},
                                 {116, u"150124"_qs}});
    };
    // Continues the communication of the movement with the same sequence number. The first
    // movement's text fills its 53 characters and breaks off in "D'OPERATI"; the record made here
    // goes on with "ON 495953", so the reader has to join the two without a space to get the word
    // right.
    const auto second = [](int sequence, const QString &text) {
        return codaRecord(u'2', {{2, u"2"_qs}, {3, QString::number(sequence).rightJustified(4, u'0')}, {7, u"0000"_qs},
                                 {11, text}});
    };
    // Adds the other party to a movement: the account number at position 11, the name at position
    // 48. The name is what two of the movements below are to be called by.
    const auto third = [](int sequence, const QString &name) {
        return codaRecord(u'2', {{2, u"3"_qs}, {3, QString::number(sequence).rightJustified(4, u'0')}, {7, u"0000"_qs},
                                 {11, u"BE71096123456769"_qs}, {48, name}});
    };
    // The five main movements take 12.50 + 23.40 + 9.68 + 5.00 + 50.00 = 100.58 from 1000.00,
    // which gives the closing 899.42. Detail records do not count again in that sum. The fee's
    // parts add up, 8.00 + 1.68 = 9.68, while the instalment's do not, 40.00 + 9.00 = 49.00
    // against 50.00. The file therefore has nine movement records but is expected to give five
    // rows.
    return codaRecord(u'0', {{6, u"150124"_qs}, {128, u"2"_qs}})
        + codaRecord(u'1', {{2, u"2"_qs}, {6, u"BE68539007547034"_qs}, {43, u"0"_qs}, {44, u"000000001000000"_qs},
                            {59, u"140124"_qs}, {65, u"JAN PEETERS"_qs}})
        + movement(1, 0, "0", "000000000012500", false, u"BETALING AAN BANCONTACT, KAART 1234, NUMERO D'OPERATI"_qs)
        + second(1, u"ON 495953"_qs)
        + movement(2, 0, "0", "000000000023400", true, u"11196023984130095830111060095850111068MIRANO CONTINEN"_qs)
        + second(2, u"TBRUXELLES"_qs)
        + movement(3, 0, "3", "000000000009680", false, u"Zichtrekening kosten"_qs)
        + movement(3, 1, "8", "000000000008000", false, QString())
        + movement(3, 2, "8", "000000000001680", true, u"1060000000000016800000000000080000021000000002000000"_qs)
        + movement(4, 0, "0", "000000000005000", false, u"Factuur 42"_qs) + second(4, u"en 43"_qs)
        + third(4, u"JANSSENS"_qs)
        + movement(5, 0, "3", "000000000050000", false, u"KBC-INVESTERINGSKREDIET"_qs)
        + third(5, u"KBC BANK"_qs)
        + movement(5, 1, "8", "000000000040000", false, u"KAPITAAL"_qs)
        + movement(5, 2, "8", "000000000009000", false, u"INTRESTEN"_qs)
        + codaRecord(u'8', {{42, u"0"_qs}, {43, u"000000000899420"_qs}, {58, u"150124"_qs}})
        + codaRecord(u'9', {});
}

// The closing balance follows the rows: 1000,00 less the debit of 12,50 is 987,50, and without a
// movement it stays 1000,00. The variant without rows still names its account, so a reader can
// report whose statement it is even though it has no transaction to return.
QByteArray mt940File(bool withRow)
{
    return QByteArray(":20:STMT-1\r\n:25:KREDBEBB/BE68539007547034\r\n:28C:1/1\r\n:60F:C240101EUR1000,00\r\n")
        + (withRow ? ":61:240324D12,50NTRFNONREF\r\n:86:Bakker\r\n:62F:C240331EUR987,50\r\n"
                   : ":62F:C240331EUR1000,00\r\n")
        + "-\r\n";
}

// The opening tag can be replaced so that a test can see whether the format is recognised in
// another letter case. The leaf elements have no closing tags, which SGML-style OFX permits.
QByteArray ofxFile(const char *tag = "<OFX>")
{
    return QByteArray("OFXHEADER:100\nDATA:OFXSGML\n\n") + tag
        + "\n<BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\n<STMTTRN>\n<TRNTYPE>DEBIT\n"
          "<DTPOSTED>20240324120000\n<TRNAMT>-12.50\n<FITID>1\n<NAME>DELHAIZE GENT\n</STMTTRN>\n"
          "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1>\n</OFX>\n";
}

// The first two lines are identical on purpose: two equal payments on one day are two
// transactions, so a first import has to store three rows and a repeat has to skip three.
QByteArray crelanFile()
{
    return QByteArray("Datum;Bedrag;Tegenpartij;Mededeling;Type verrichting;Munt;Rekening tegenpartij\n"
                      "24/03/24;-12,50;Bakker;;Betaling;EUR;\n"
                      "24/03/24;-12,50;Bakker;;Betaling;EUR;\n"
                      "25/03/24;-3,00;Krant;;Betaling;EUR;\n");
}

// Headers that name no role: the columns are the user's to map.
QByteArray unnamedColumnsFile()
{
    // Detection finds the delimiter and the columns here but no meaning for them, so a test must
    // supply a ColumnMapping before the two rows can be read.
    return QByteArray("kol1;kol2;kol3\n24/03/2024;-12,50;Bakker\n25/03/2024;-3,00;Krant\n");
}

// Turns the readable name used in a data table into file bytes. A name that matches no kind is
// returned as its own text.
QByteArray fileContent(const QString &kind)
{
    if (kind == u"coda")
        return codaFile();
    if (kind == u"mt940")
        return mt940File(true);
    if (kind == u"mt940 without rows")
        return mt940File(false);
    if (kind == u"ofx")
        return ofxFile();
    // Cuts off the OFXHEADER lines by the length of the very text that ofxFile puts in front,
    // leaving the lower-case tag as the first thing in the file. A change to that header has to be
    // made in both places, or the cut falls in the wrong spot.
    if (kind == u"ofx, lower-case tag only")
        return ofxFile("<ofx>").mid(QByteArray("OFXHEADER:100\nDATA:OFXSGML\n\n").size());
    if (kind == u"crelan")
        return crelanFile();
    return kind.toUtf8();
}

// Folds a timeout, a cancelled future, a future without a result and a finished read that gave
// nothing into one empty optional. The checks come before result(), which may not be called on a
// future that holds none. A test that must tell a failed read from a cancelled one has to look at
// the future itself.
std::optional<ImportResult> await(const QFuture<std::optional<ImportResult>> &future, int milliseconds = 20000)
{
    if (!waitFor(future, milliseconds) || future.isCanceled() || future.resultCount() == 0)
        return std::nullopt;
    return future.result();
}


// A model that keeps every row it is asked about waiting until released: the rows of a
// commit stay undecided meanwhile. Released when it goes, so that no commit waits on.
class HeldClassifier final : public TransactionClassifying
{
public:
    ~HeldClassifier() override { release(); }
    std::optional<CategorizationResult> categorize(const Transaction &) override
    {
        // Records under the mutex that a row was asked about and wakes waitUntilAsked, then sleeps
        // on the same condition variable. Waiting gives the mutex back, so other rows can enter
        // and release() can get in. Both kinds of waiter share one variable, which is why each
        // wait has its own predicate and why the wake-ups go to all. After the release the model
        // has no answer, leaving the decision to the rest of the cascade.
        std::unique_lock lock(m_mutex);
        m_asked = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        return std::nullopt;
    }
    bool isModelLoaded() const override { return true; }
    // Holds because the two flags are touched under the mutex alone: several threads may wait in
    // categorize together, and one release lets them all go on.
    bool isThreadSafe() const override { return true; }

    bool waitUntilAsked(int milliseconds)
    {
        // Returns true at once if a row was asked about earlier, since the flag stays set, and
        // false when the time runs out first.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_asked; });
    }
    void release()
    {
        // The release is one-way: the flag is not lowered again, so rows asked about later pass
        // without stopping. That also makes a second call harmless, as happens when a test
        // releases, its scope guard does so again and the destructor once more.
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_released = false;
};

// `rows` card payments at as many shops, a second apart.
ImportResult shopRows(int rows)
{
    // Date and text differ for each row, so no row is a repeat of another and the full number is
    // expected in the ledger. Amounts run from -1 to -300 and start over: row 299 costs 300, row
    // 300 costs 1 again.
    ImportResult result;
    for (int i = 0; i < rows; ++i)
        result.transactions.append(Transaction(QUuid::createUuid(), noon.addSecs(i), u"Winkel %1"_qs.arg(i),
                                               Decimal(-(i % 300) - 1), u"EUR"_qs, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt, false, BankSource::kbc, noon));
    return result;
}

// An MT940 file of `rows` movements whose texts are those of `lines`, over and over.
QByteArray mt940Of(const QList<Transaction> &lines, int rows)
{
    // Builds a large statement file out of a limited set of texts while keeping its rows apart by
    // amount and reference.
    QByteArray data;
    for (int i = 0; i < rows; ++i) {
        // Starts a new statement message every 500 rows and first closes the one before it. Row 0
        // opens STMT0 with nothing to close, row 500 closes it and opens STMT1, and the last one
        // is closed after the loop.
        if (i % 500 == 0) {
            if (i > 0)
                data += ":62F:C240131EUR1000,00\r\n-\r\n";
            data += ":20:STMT" + QByteArray::number(i / 500) + "\r\n:25:BE68539007547034\r\n:28C:1/1\r\n"
                    ":60F:C240101EUR1000,00\r\n";
        }
        const Transaction &line = lines.at(i % lines.size());
        // Runs from 10 to 27, so the day always has the two digits that the fixed-width date in
        // the :61: line needs, and stays inside January.
        const QByteArray day = QByteArray::number(10 + i % 18);
        // One cent is added for each full pass through the texts. With 400 lines, rows 0, 400 and
        // 800 share a text but cost 0, 1 and 2 cents more than the original line.
        const qint64 cents = qAbs(line.amount().toDouble() * 100) + i / lines.size();
        // Writes the amount with a comma and two decimals. Adding 100 and dropping the first digit
        // keeps the leading zero of the cents: 1205 gives "12" and, from 105, "05". The sign goes
        // into the letter, C for money in and D for the rest. The row number in the reference is
        // unique within the file.
        data += ":61:2401" + day + "01" + day + (line.amount().signum() > 0 ? "C" : "D") + QByteArray::number(cents / 100)
                + "," + QByteArray::number(100 + cents % 100).mid(1) + "NTRFNONREF//B" + QByteArray::number(i) + "\r\n";
        // Joins what the labelled line knows about the payment into one text, so the categoriser
        // gets the words that the original had in separate fields.
        QString text = line.counterparty().value_or(QString()) + u' ' + line.description();
        if (line.communication())
            text += u' ' + *line.communication();
        // simplified() also turns line breaks into spaces, which keeps the text on its own :86:
        // line; a break followed by a colon could be read as a new field. The cut at 300 bounds
        // the length of one description.
        data += ":86:" + text.simplified().left(300).toLatin1() + "\r\n";
    }
    // Closes the last message, which the loop leaves open because it closes a message only when
    // the next one begins.
    data += ":62F:C240131EUR1000,00\r\n-\r\n";
    return data;
}

}  // namespace

// The slots share two members. The fixture, with its ledger and store, is replaced around each
// run, while the temporary directory lives as long as the test object. Files written by one run
// are therefore still there in the next, and a reused name is overwritten. A slot ending in _data
// supplies the rows for the slot named without that ending.
class TestTransactionStoreImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and again before each of its data rows. If the
    // check fails, that run is left out, so the tests can use the fixture without checking it
    // again.
    void init()
    {
        m_fixture = std::make_unique<TransactionStoreFixture>();
        QVERIFY(m_fixture->isValid());
    }
    // Runs after a failed check too, so a store whose test returned early is gone before the next
    // one is made.
    void cleanup() { m_fixture.reset(); }

    // The commit and the preview's count agree on what is already stored.
    void duplicatesAreAMultiset_data()
    {
        // The rule behind the expected numbers is counted per distinct row: as many go in as the
        // statement has beyond what is stored. With X, X stored and X, X, X incoming, 3 - 2 = 1 is
        // inserted. With X stored and X, X, Y incoming, one X is matched, and the second X and the
        // Y make 2.
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("storedWithoutAccount");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<bool>("inPool");
        // The same on the store's thread and with the work in the pool.
        for (const bool inPool : {false, true}) {
            const char *where = inPool ? ", in the pool" : "";
            // The names are passed through "%s" because addRow takes a printf format. The first
            // case starts from an empty ledger: two equal rows inside one statement are no
            // duplicates of each other, and both go in.
            QTest::addRow("%s%s", "nothing stored, a genuine repeat", where) << QStringList{} << QStringList{"X", "X"} << true << 2 << inPool;
            QTest::addRow("%s%s", "re-import", where) << QStringList{"X", "X"} << QStringList{"X", "X"} << true << 0 << inPool;
            QTest::addRow("%s%s", "overlap", where) << QStringList{"X"} << QStringList{"X", "X", "Y"} << true << 2 << inPool;
            QTest::addRow("%s%s", "one more than stored", where) << QStringList{"X", "X"} << QStringList{"X", "X", "X"} << true << 1 << inPool;
            QTest::addRow("%s%s", "a cent apart", where) << QStringList{"X"} << QStringList{"cent"} << true << 1 << inPool;
            QTest::addRow("%s%s", "a second apart", where) << QStringList{"X"} << QStringList{"second"} << true << 1 << inPool;
            QTest::addRow("%s%s", "a character apart", where) << QStringList{"X"} << QStringList{"character"} << true << 1 << inPool;
            // The stored row carries the default account id, whereas the commit below names no
            // account. The two have to count as the same place, or a re-import would double such
            // rows.
            QTest::addRow("%s%s", "stored on the default account id", where) << QStringList{"X"} << QStringList{"X"} << false << 0 << inPool;
        }
    }
    void duplicatesAreAMultiset()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, rows);
        QFETCH(bool, storedWithoutAccount);
        QFETCH(int, inserted);
        QFETCH(bool, inPool);
        for (const QString &name : stored) {
            const Transaction t = incoming(name);
            // Puts the rows into the ledger directly, without an import, so the starting point
            // does not depend on the code under test.
            m_fixture->addRow(t.date(), t.amount(), t.description(),
                              storedWithoutAccount ? std::nullopt : std::optional<QUuid>(BankAccount::defaultAccountID()));
        }
        TransactionStore &store = *m_fixture->store;
        const ImportResult result = resultOf(rows);
        // The preview is asked before the commit. Afterwards the incoming rows would be in the
        // ledger themselves and the count would describe something else.
        const auto check = store.checkImportForDuplicates(result, std::nullopt);
        QFuture<TransactionStore::CommitOutcome> inFlight;
        if (inPool) {
            inFlight = commitImportInPool(store, result.transactions, std::nullopt, true);
            // While the pool works, the store reports an import and refuses a second commit of the
            // same rows. The refused attempt must leave no trace, since the counts further down
            // allow for one commit.
            QVERIFY(store.isImporting());
            QVERIFY(store.commitImport(result, std::nullopt, true).refused);
            QVERIFY(waitFor(inFlight));
            QVERIFY(!store.isImporting());
        }
        const auto outcome = inPool ? inFlight.result() : store.commitImport(result, std::nullopt, true);
        QVERIFY(!outcome.failed && !outcome.refused);
        QCOMPARE(outcome.inserted, qint64(inserted));
        // Inserted and skipped together make up the whole statement, so no row may vanish
        // uncounted.
        QCOMPARE(outcome.skipped, qint64(rows.size() - inserted));
        // The commit skips the exact duplicates the preview finds (it counts near ones too).
        QCOMPARE(check.exactDuplicates.size(), qsizetype(outcome.skipped));
        QCOMPARE(store.transactionCount(), qint64(stored.size() + inserted));
        // The prompt is told the ledger's size after the commit.
        QCOMPARE(m_fixture->reviewGate->requests, inserted > 0 ? QList<qint64>{qint64(stored.size() + inserted)}
                                                                : QList<qint64>{});
    }

    // A statement imported while the reader read its texts the old way stores nothing twice
    // when it is imported again: its rows are known by the rows read then.
    void statementImportedBeforeIsStoredOnce_data()
    {
        QTest::addColumn<bool>("inPool");
        QTest::newRow("on the store's thread") << false;
        QTest::newRow("in the pool") << true;
    }

    void statementImportedBeforeIsStoredOnce()
    {
        QFETCH(bool, inPool);
        // The rows the reader before made of the statement, as they were stored.
        const QDateTime day(QDate(2024, 1, 15), QTime(0, 0), Qt::LocalTime);
        // Six stored rows correspond to the five movements of the file. The fee of 9.68 was then
        // stored as its parts, -8 and -1.68, and is now read as one row. The other four differ in
        // text alone: joined with a space where a record ended, a structured communication left as
        // it came, or the name of the other party as the description.
        const QList<std::pair<const char *, QString>> before{
            {"-12.5", u"BETALING AAN BANCONTACT, KAART 1234, NUMERO D'OPERATI ON 495953"_qs},
            {"-23.4", u"11196023984130095830111060095850111068MIRANO CONTINEN TBRUXELLES"_qs},
            {"-8", u"CODA Transaction"_qs},
            {"-1.68", u"1060000000000016800000000000080000021000000002000000"_qs},
            {"-5", u"JANSSENS"_qs},
            {"-50", u"KBC BANK"_qs},
        };
        for (const auto &[amount, description] : before)
            m_fixture->addRow(day, Decimal::parse(QString::fromLatin1(amount)).value(), description,
                              BankAccount::defaultAccountID());
        TransactionStore &store = *m_fixture->store;
        // The reader hands over two things: the five rows as they are read now and, in formerRows,
        // the rows by which an earlier import of the same statement can be recognised.
        const ImportResult result = CODAParser().read(codaFileReadOtherwiseNow());
        QCOMPARE(result.transactions.size(), 5);
        // Without former rows the rest of the test would not touch the matching it is about.
        QVERIFY(!result.formerRows.isEmpty());
        const auto commit = [&](const ImportResult &statement) {
            if (!inPool)
                return store.commitImport(statement, std::nullopt, true);
            // The pool road takes the former rows as an argument of their own, while commitImport
            // gets them inside the result. Leaving the argument out would make the old statement
            // look new on this road.
            auto committed = commitImportInPool(store, statement.transactions, std::nullopt, true, statement.formerRows);
            // A QVERIFY cannot stand here: on failure it returns without a value, and this lambda
            // has to return an outcome. qFatal ends the program instead.
            if (!waitFor(committed))
                qFatal("the commit did not finish");
            return committed.result();
        };
        const TransactionStore::CommitOutcome outcome = commit(result);
        QVERIFY(!outcome.failed && !outcome.refused);
        // Five movements are skipped although six rows are stored, since the fee counts once as a
        // movement and twice in the ledger. The old rows stay as they are: the count remains six.
        QCOMPARE(outcome.inserted, qint64(0));
        QCOMPARE(outcome.skipped, qint64(5));
        QCOMPARE(store.transactionCount(), qint64(before.size()));

        // Into a ledger without them the rows are new, and a second import adds none.
        store.clearAll();
        // The former rows identify an earlier import but must not suppress anything by themselves:
        // with an empty ledger the five rows go in. The second import then matches on the new form
        // of the rows.
        QCOMPARE(commit(result).inserted, qint64(5));
        QCOMPARE(commit(CODAParser().read(codaFileReadOtherwiseNow())).inserted, qint64(0));
        QCOMPARE(store.transactionCount(), qint64(5));
    }

    // Many rows: their signatures are made in slices and batches, each must be its own.
    void aLargeStatementKeepsEachRowsSignature()
    {
        // Large enough that the rows do not fit one slice or batch of the signature work, where a
        // row could be given its neighbour's signature.
        constexpr int count = 17000;
        ImportResult result;
        for (int i = 0; i < count; ++i) {
            // Time and text are unique per row, so two swapped signatures cannot be equal by
            // chance. The amounts repeat from -1 to -500 and would not tell the rows apart alone.
            result.transactions.append(Transaction(QUuid::createUuid(), noon.addSecs(i), u"Row %1"_qs.arg(i),
                                                   Decimal(-(i % 500) - 1), u"EUR"_qs, std::nullopt, std::nullopt,
                                                   std::nullopt, std::nullopt, std::nullopt, false, BankSource::kbc,
                                                   noon));
        }
        TransactionStore &store = *m_fixture->store;
        QCOMPARE(store.commitImport(result, std::nullopt, false).inserted, qint64(count));
        // Reads the stored entities and computes each signature again from the fields stored
        // beside it, so the check does not depend on the order in which rows come back.
        const auto records = m_fixture->context().fetch<TransactionEntity>();
        QVERIFY(records.ok());
        QCOMPARE(records.value().size(), qsizetype(count));
        for (const auto &record : records.value())
            QCOMPARE(record->signature(), TransactionEntity::makeSignature(record->date(), record->amount(),
                                                                          record->transactionDescription()));
        // Again in the other order with one new row: only that one goes in.
        ImportResult again;
        // Reversing the rows makes the slice borders fall between other rows than the first time,
        // so matching cannot lean on position.
        for (qsizetype i = result.transactions.size() - 1; i >= 0; --i)
            again.transactions.append(result.transactions.at(i));
        // The new row goes to index 8500, in the middle, so that it cannot be found merely by
        // being the first or the last. Of 17001 rows, 17000 are skipped and one goes in.
        again.transactions.insert(count / 2, incoming(u"Y"_qs));
        const auto outcome = store.commitImport(again, std::nullopt, false);
        QCOMPARE(outcome.inserted, qint64(1));
        QCOMPARE(outcome.skipped, qint64(count));
    }

    // A row that is skipped as a duplicate can still bring something: the account number of the
    // other party, missing from the stored row, is filled in. The outcome reports nothing inserted
    // for it.
    void aReimportFillsInCounterpartyNumbers()
    {
        TransactionStore &store = *m_fixture->store;
        QCOMPARE(store.commitImport(resultOf({"X"}), std::nullopt, true).inserted, qint64(1));
        // Made after the first commit, so it counts the second one alone. One refresh is expected
        // although nothing was inserted, because a stored row changed and views showing it have to
        // read it again.
        QSignalSpy refreshed(&store, &TransactionStore::refreshTriggerChanged);
        ImportResult again;
        again.transactions = {incoming(u"X"_qs, u"BE68 5390 0754 7034"_qs)};
        const auto outcome = store.commitImport(again, std::nullopt, true);
        QCOMPARE(outcome.inserted, qint64(0));
        QCOMPARE(refreshed.size(), 1);
        QCOMPARE(store.transactions().first().counterpartyAccountNumber(), std::optional<QString>(u"BE68 5390 0754 7034"_qs));
    }

    // Of two stored copies, the one the incoming row matched (the first) gets the number.
    void aReimportFillsInOnlyTheMatchedCopy()
    {
        // The two rows have the same date, amount and text; their ids alone tell them apart, which
        // is why the results are collected by id below.
        const auto first = m_fixture->addRow(noon, Decimal::parse(u"-12.50"_qs).value(), u"Bakker"_qs);
        const auto second = m_fixture->addRow(noon, Decimal::parse(u"-12.50"_qs).value(), u"Bakker"_qs);
        ImportResult again;
        again.transactions = {incoming(u"X"_qs, u"BE68 5390 0754 7034"_qs)};
        const auto outcome = m_fixture->store->commitImport(again, std::nullopt, true);
        QCOMPARE(outcome.inserted, qint64(0));
        // One incoming row uses up one stored copy. The second copy stays unmatched and must keep
        // its empty number, since the statement said nothing about it.
        QCOMPARE(outcome.skipped, qint64(1));
        QHash<QUuid, std::optional<QString>> numbers;
        for (const Transaction &t : m_fixture->store->transactions())
            numbers.insert(t.id(), t.counterpartyAccountNumber());
        QCOMPARE(numbers.value(first->id()), std::optional<QString>(u"BE68 5390 0754 7034"_qs));
        QCOMPARE(numbers.value(second->id()), std::optional<QString>());
    }

    void ownAccountTransfersTakeTheAccountTypes()
    {
        const QUuid current = m_fixture->addAccount(u"Zicht"_qs, std::nullopt, AccountType::current);
        m_fixture->addAccount(u"Spaar"_qs, std::nullopt, AccountType::savings);
        // The fixture's accounts have no number; give the savings account one.
        BankAccount savings = m_fixture->store->bankAccountStore().accounts().last();
        // Written with spaces here, while one of the incoming rows has the number without them.
        // Both have to be recognised as the user's own account, so the spacing must not matter in
        // the comparison.
        savings.setAccountNumber(u"BE68 5390 0754 7034"_qs);
        QVERIFY(m_fixture->store->bankAccountStore().upsert(savings).ok());

        ImportResult result;
        // The statement is the current account's: -100 to the savings account is a deposit, +100
        // from it a withdrawal. The direction of the money together with the type of the other
        // account decides the subcategory.
        result.transactions = {incoming(u"X"_qs, u"BE68539007547034"_qs, "-100"),
                               incoming(u"Y"_qs, u"BE68 5390 0754 7034"_qs, "100")};
        QCOMPARE(m_fixture->store->commitImport(result, current, true).inserted, qint64(2));
        QHash<QString, Transaction> byDescription;
        for (const Transaction &t : m_fixture->store->transactions())
            byDescription.insert(t.description(), t);
        QCOMPARE(byDescription.value(u"Bakker"_qs).category(), std::optional(TransactionCategory::savings));
        QCOMPARE(byDescription.value(u"Bakker"_qs).subcategory(), std::optional(TransactionSubcategory::savingsAccount));
        // Full confidence marks a decision that follows from the account number, not from the
        // wording of the row.
        QCOMPARE(byDescription.value(u"Bakker"_qs).confidence(), std::optional<float>(1.0f));
        QCOMPARE(byDescription.value(u"Krant"_qs).subcategory(), std::optional(TransactionSubcategory::savingsWithdrawal));
        QCOMPARE(byDescription.value(u"Bakker"_qs).accountId(), std::optional<QUuid>(current));
    }

    // Also in the pool, where the write fails while later rows are still being decided.
    void aFailedSaveStoresNothing_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("inPool");
        for (const bool inPool : {false, true}) {
            QTest::addRow("2 rows%s", inPool ? ", in the pool" : "") << 2 << inPool;
            QTest::addRow("20,000 rows%s", inPool ? ", in the pool" : "") << 20000 << inPool;
        }
    }
    void aFailedSaveStoresNothing()
    {
        QFETCH(int, rows);
        QFETCH(bool, inPool);
        // Has to be set before the commit starts, so that the rows are refused at the moment they
        // are written. It stays in force until allow() is called for the same entity and
        // operation.
        QVERIFY(m_fixture->refuse("TransactionEntity", "INSERT"));
        TransactionStore &store = *m_fixture->store;
        QSignalSpy refreshed(&store, &TransactionStore::refreshTriggerChanged);
        const ImportResult result = shopRows(rows);
        TransactionStore::CommitOutcome outcome;
        if (inPool) {
            auto committed = commitImportInPool(store, result.transactions, std::nullopt, true);
            QVERIFY(waitFor(committed));
            outcome = committed.result();
        } else {
            outcome = store.commitImport(result, std::nullopt, true);
        }
        // A refused write is a failure with zero rows, not a partial success: whatever was decided
        // before must not show up in the count.
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.inserted, qint64(0));
        QVERIFY(store.lastError().has_value());
        QVERIFY(!store.lastError()->localizedDescription().isEmpty());
        // The flag must come down on the failing path too. If it stayed up, the store would refuse
        // further commits.
        QVERIFY(!store.isImporting());
        // The pool's own connection rolling back may make the store look again, once.
        QVERIFY(refreshed.size() <= (inPool ? 1 : 0));
        // The prompt goes with a ledger that has grown, so a failed commit must not ask for one.
        QVERIFY(m_fixture->reviewGate->requests.isEmpty());
        // The refusal is lifted before the count so that the fixture is back in its normal state
        // when the ledger is looked at.
        QVERIFY(m_fixture->allow("TransactionEntity", "INSERT"));
        QCOMPARE(store.transactionCount(), qint64(0));
    }

    // Raising the flag by hand gives the state of a running import without any dependence on
    // timing. The commit has to answer with refused and leave the row out, and the count is taken
    // after the flag is lowered.
    void aCommitWhileImportingIsRefused()
    {
        TransactionStore &store = *m_fixture->store;
        store.setImporting(true);
        const auto outcome = store.commitImport(resultOf({"X"}), std::nullopt, true);
        QVERIFY(outcome.refused);
        QCOMPARE(outcome.inserted, qint64(0));
        store.setImporting(false);
        QCOMPARE(store.transactionCount(), qint64(0));
    }

    // Two entries with the same amount, text and time are both kept: adding by hand does not look
    // for duplicates as an import does. The first comes with a category picked by the user and is
    // marked as corrected; the second gets its category from the store and is not.
    void aPickedCategoryIsACorrection()
    {
        TransactionStore &store = *m_fixture->store;
        QVERIFY(store.addTransaction(Decimal::parse(u"-4.20").value(), u"Koffie"_qs, noon, TransactionCategory::restaurants,
                                     std::nullopt, std::nullopt, u"met taart"_qs));
        QVERIFY(store.addTransaction(Decimal::parse(u"-4.20").value(), u"Koffie"_qs, noon, std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt));
        const auto rows = store.transactions();
        QCOMPARE(rows.size(), 2);
        // Exactly one of the two rows may be marked, and it is recognised by the note given with
        // the picked category. Counting does not rely on the order in which the store lists the
        // rows.
        int corrected = 0;
        for (const Transaction &t : rows) {
            QCOMPARE(t.bankSource(), BankSource::manual);
            QVERIFY(t.category().has_value());
            if (t.userCorrected()) {
                ++corrected;
                QCOMPARE(t.communication(), std::optional<QString>(u"met taart"_qs));
            }
        }
        QCOMPARE(corrected, 1);
        QVERIFY(store.clearAll());
        QCOMPARE(store.transactionCount(), qint64(0));
    }

    // The reader follows the extension in any letter case, else the content; each fills
    // the result as its kind of file can.
    void importFileChoosesTheReader_data()
    {
        // The content column holds the name of a kind for fileContent, not the bytes. An
        // accountNumber of QString() is a null string and means that the result must carry no
        // account number at all.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("content");
        QTest::addColumn<ImportSourceType>("source");
        QTest::addColumn<BankSource>("bank");
        QTest::addColumn<QString>("accountNumber");
        QTest::addColumn<int>("rows");
        QTest::newRow("QFX in capitals") << "a.QFX" << "ofx" << ImportSourceType::ofx << BankSource::unknown << QString() << 1;
        QTest::newRow("Sta") << "a.Sta" << "mt940" << ImportSourceType::mt940 << BankSource::kbc
                             << "KREDBEBB/BE68539007547034" << 1;
        QTest::newRow("txt with OFXHEADER") << "a.txt" << "ofx" << ImportSourceType::ofx << BankSource::unknown << QString() << 1;
        QTest::newRow("csv with a lower-case OFX tag") << "a.csv" << "ofx, lower-case tag only" << ImportSourceType::ofx
                                                       << BankSource::unknown << QString() << 1;
        QTest::newRow("CODA by content") << "a.txt" << "coda" << ImportSourceType::coda << BankSource::unknown
                                         << "BE68539007547034" << 1;
        QTest::newRow("cod") << "a.cod" << "coda" << ImportSourceType::coda << BankSource::unknown << "BE68539007547034" << 1;
        QTest::newRow("MT940 by content") << "a" << "mt940" << ImportSourceType::mt940 << BankSource::kbc
                                          << "KREDBEBB/BE68539007547034" << 1;
        // With no movement the bank is unknown, while the same file with one row gives kbc. The
        // account number is reported in both cases because it stands in the statement's head.
        QTest::newRow("empty MT940") << "a.940" << "mt940 without rows" << ImportSourceType::mt940 << BankSource::unknown
                                     << "KREDBEBB/BE68539007547034" << 0;
        QTest::newRow("a known CSV layout") << "a.CSV" << "crelan" << ImportSourceType::csv << BankSource::crelan
                                            << QString() << 3;
    }
    void importFileChoosesTheReader()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, content);
        QFETCH(ImportSourceType, source);
        QFETCH(BankSource, bank);
        QFETCH(QString, accountNumber);
        QFETCH(int, rows);
        TransactionStore &store = *m_fixture->store;
        const QString path = write(fileName, fileContent(content));
        // Made before the import starts, so that it sees the flag go up and come down again: two
        // signals, with no flicker between them.
        QSignalSpy importing(&store, &TransactionStore::isImportingChanged);
        const auto future = store.importFile(path);
        // The flag is up as soon as importFile returns, before the event loop has turned, so a
        // caller can disable its buttons right away.
        QVERIFY(store.isImporting());
        const auto result = await(future);
        QVERIFY(result.has_value());
        QVERIFY(!store.isImporting());
        QCOMPARE(importing.size(), 2);
        QVERIFY(!store.lastError().has_value());
        QCOMPARE(result->sourceType, source);
        QCOMPARE(result->detectedBank, bank);
        // Turns the null string of the data table into an empty optional. An empty but non-null
        // string would be compared as a number that was given.
        QCOMPARE(result->sourceAccountNumber, accountNumber.isNull() ? std::nullopt : std::optional(accountNumber));
        QCOMPARE(result->transactions.size(), qsizetype(rows));
        // Reading a file only prepares the rows; the ledger changes at the commit, after the user
        // has seen the preview.
        QCOMPARE(store.transactionCount(), qint64(0));
    }

    // The stored form of a statement's day: its midnight where the machine is, in UTC
    // (23:00 the evening before in Brussels).
    void aCODARowsSignatureIsItsLocalMidnight()
    {
        // The signature is built from the UTC time, the amount without trailing zeros and the
        // text, separated by bars: 12.500 from the file becomes -12.5. Re-imports match on it, so
        // a change in how the day is turned into a time would make stored rows look new.
        const auto result = await(m_fixture->store->importFile(write(u"a.cod"_qs, codaFile())));
        QVERIFY(result.has_value());
        const Transaction &row = result->transactions.first();
        const QDateTime midnight(QDate(2024, 3, 24), QTime(0, 0), Qt::LocalTime);
        QCOMPARE(TransactionEntity::makeSignature(row.date(), row.amount(), row.description()),
                 midnight.toUTC().toString(Qt::ISODate) + u"|-12.5|Factuur 42"_qs);
        // The fixed text holds in one zone alone, so it is checked there alone. On 24 March 2024
        // Brussels was still on winter time, one hour ahead of UTC, which puts local midnight at
        // 23:00 on the 23rd.
        if (QTimeZone::systemTimeZoneId() == "Europe/Brussels") {
            QCOMPARE(TransactionEntity::makeSignature(row.date(), row.amount(), row.description()),
                     u"2024-03-23T23:00:00Z|-12.5|Factuur 42"_qs);
        }
    }

    void importFileFailures_data()
    {
        // The error column is compared with the text from what() of the reader's error, so it
        // names the exact kind of failure. Empty content means that the test writes no such file:
        // it is either really absent or made by size.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("no such file") << "absent.cod" << QByteArray() << QByteArray("StatementFileError.fileNotFound");
        QTest::newRow("over 50 MB") << "big.csv" << QByteArray() << QByteArray("StatementFileError.fileTooLarge");
        // A reader's refusal names the file and its format, the reader's text beneath.
        QTest::newRow("OFX cut short") << "a.ofx" << QByteArray("<OFX><BANKTRANLIST><STMTTRN><TRNAMT>1")
                                       << QByteArray("StatementFileError.damaged");
        // An investment statement is no damaged file: the reader says what it is.
        QTest::newRow("OFX investment statement")
            << "broker.ofx"
            << QByteArray("OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS>"
                          "<CURDEF>EUR<INVTRANLIST><INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240301"
                          "<TRNAMT>10.00<FITID>1<NAME>Cash</STMTTRN><SUBACCTFUND>CASH</INVBANKTRAN></INVTRANLIST>"
                          "</INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1></OFX>")
            << QByteArray("OFXParserError.investmentStatement");
        // A header and a trailer alone make a well-formed CODA file with nothing to import. It
        // gets an error of its own instead of an empty result.
        QTest::newRow("CODA without movements") << "a.coda"
                                                << codaRecord(u'0', {{6, u"240324"_qs}, {128, u"2"_qs}}) + codaRecord(u'9', {})
                                                << QByteArray("CODAParserError.noMovements");
        QTest::newRow("blank MT940") << "a.mt940" << QByteArray(" \r\n") << QByteArray("StatementFileError.empty");
        QTest::newRow("CSV of one line") << "a.csv" << QByteArray("only one line;\n")
                                         << QByteArray("CSVParserError.invalidFormat");
    }
    void importFileFailures()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, error);
        TransactionStore &store = *m_fixture->store;
        QString path = m_dir.filePath(fileName);
        if (fileName == u"big.csv") {
            QFile big(path);
            // Setting the size to one byte over the limit tests the border without writing 50 MB
            // of content, since the size alone has to be enough for the refusal.
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(StatementFile::maximumBytes + 1));
        } else if (!content.isEmpty()) {
            path = write(fileName, content);
        }
        // The future is examined directly here and not through await(), which would hide the
        // difference between a failed read and a cancelled one.
        const auto future = store.importFile(path);
        QVERIFY(waitFor(future));
        // A failed read still delivers one result, an empty optional, whereas a dropped import is
        // cancelled. Callers can rely on that to decide whether there is an error to show.
        QCOMPARE(future.resultCount(), 1);
        QVERIFY(!future.result().has_value());
        QVERIFY(!store.isImporting());
        QVERIFY(store.lastError().has_value());
        QVERIFY(store.lastError()->readerError());
        // Checks the reader's error beneath the message for the user. That message is translated
        // and therefore only tested for being present, except where the limit has to appear in it.
        QCOMPARE(QByteArray(store.lastError()->readerError()->what()), error);
        QVERIFY(!store.lastError()->localizedDescription().isEmpty());
        if (fileName == u"big.csv")
            QCOMPARE(store.lastError()->localizedDescription(), L10n::format(u"error_csv_file_too_large", {qint64(50)}));
        // The next import starts clean.
        QVERIFY(await(store.importFile(write(u"next.cod"_qs, codaFile()))).has_value());
        QVERIFY(!store.lastError().has_value());
    }

    // Only the latest import answers; the older one is dropped, whatever finishes first.
    void aNewerImportDropsTheOlderResult()
    {
        TransactionStore &store = *m_fixture->store;
        QSignalSpy importing(&store, &TransactionStore::isImportingChanged);
        // The second import starts before the event loop has turned, so the first one cannot have
        // been delivered yet when it is replaced.
        const auto older = store.importFile(write(u"old.csv"_qs, crelanFile()));
        const auto newer = store.importFile(write(u"new.cod"_qs, codaFile()));
        const auto result = await(newer);
        QVERIFY(result.has_value());
        QCOMPARE(result->sourceType, ImportSourceType::coda);
        QVERIFY(waitFor(older));
        // The older caller is told by cancellation, not by an empty result, so it has no reason to
        // report an error.
        QVERIFY(older.isCanceled());
        QVERIFY(!store.isImporting());
        // Two changes for two imports: the flag goes up with the first and down with the second.
        // It must not drop between them, or a view would show the import as finished.
        QCOMPARE(importing.size(), 2);
        // A commit waits for no dropped import.
        QCOMPARE(store.commitImport(*result, std::nullopt, true).inserted, qint64(1));
    }

    // The user's columns are read, remembered for the headers and committed to the
    // account the sheet chose; the same headers are then read without asking.
    void aMappedCSVIsRememberedAndCommittedToTheAccount()
    {
        TransactionStore &store = *m_fixture->store;
        const QUuid account = m_fixture->addAccount(u"Zicht"_qs, std::nullopt, AccountType::current);
        const QByteArray data = unnamedColumnsFile();
        // The detected structure serves twice: it tells the reader how to split the file, and its
        // headers are the key under which the mapping is remembered.
        const CSVStructure structure = DelimiterDetector().detect(data);
        // Column index to role, counted from 0: kol1 is the date, kol2 the amount and kol3 the
        // other party.
        const ColumnMapping mapping{{0, ColumnRole::date}, {1, ColumnRole::amount}, {2, ColumnRole::counterparty}};

        auto committed = store.importWithMapping(data, mapping, structure, account);
        QVERIFY(waitFor(committed));
        // importWithMapping reads and commits in one go, with no preview in between, so its future
        // delivers a commit outcome and not an import result.
        QCOMPARE(committed.result().inserted, qint64(2));
        for (const Transaction &t : store.transactions())
            QCOMPARE(t.accountId(), std::optional(account));
        auto profile = store.columnMappingStore().findMapping(structure.headers);
        QVERIFY(profile);
        // Nothing in the file names a bank, so a new profile starts as Unknown. The second half of
        // the test gives it a bank to see that a later import does not reset it.
        QCOMPARE(profile->bankSource(), u"Unknown"_qs);
        QCOMPARE(profile->mapping(), std::optional(mapping));

        const auto again = await(store.importFile(write(u"again.csv"_qs, data)));
        QVERIFY(again.has_value());
        // The same headers without a mapping would need the user again. Here the stored profile
        // answers, and both rows are read in full.
        QVERIFY(!again->needsUserConfirmation);
        QCOMPARE(again->transactions.size(), qsizetype(2));

        // A known profile keeps its bank and counts one more use.
        profile = store.columnMappingStore().findMapping(structure.headers);
        // Changes the stored profile itself and saves it through the store's own context, so the
        // next import finds a bank that did not come from an import.
        profile->setBankSource(u"KBC"_qs);
        QVERIFY(store.modelContext().save().ok());
        // Read before the second import, because the count compared below is this value plus one.
        const qint64 used = profile->usageCount();
        committed = store.importWithMapping(data, mapping, structure, account);
        QVERIFY(waitFor(committed));
        QCOMPARE(committed.result().inserted, qint64(0));
        // Both rows are already stored and skipped, yet the mapping counts as used: use is counted
        // per import, not per new row.
        QCOMPARE(committed.result().skipped, qint64(2));
        profile = store.columnMappingStore().findMapping(structure.headers);
        QCOMPARE(profile->usageCount(), used + 1);
        QCOMPARE(profile->bankSource(), u"KBC"_qs);
    }

    // The mapped rows are written off this thread; the store's contract holds all the same:
    // importing meanwhile (a commit is refused), then the caches invalidated, the review
    // prompt with the ledger's new size, or on a refused save nothing stored at all.
    void aMappedCommitKeepsTheStoresContract_data()
    {
        QTest::addColumn<bool>("saveRefused");
        QTest::newRow("saved") << false;
        QTest::newRow("save refused") << true;
    }
    void aMappedCommitKeepsTheStoresContract()
    {
        QFETCH(bool, saveRefused);
        TransactionStore &store = *m_fixture->store;
        // An earlier row, added before any refusal is in force, lets the test tell an untouched
        // ledger, with one row, from an emptied one.
        m_fixture->addRow(noon.addDays(-30), Decimal(-1), u"Earlier"_qs);
        // Calling transactions() also fills the store's list. Without a loaded list there would be
        // nothing for the commit to invalidate.
        QCOMPARE(store.transactions().size(), qsizetype(1));
        const QUuid before = store.dataVersion();
        if (saveRefused)
            QVERIFY(m_fixture->refuse(u"TransactionEntity"_qs, u"INSERT"_qs));
        const QByteArray data = unnamedColumnsFile();
        const CSVStructure structure = DelimiterDetector().detect(data);
        const ColumnMapping mapping{{0, ColumnRole::date}, {1, ColumnRole::amount}, {2, ColumnRole::counterparty}};
        auto committed = store.importWithMapping(data, mapping, structure);
        // The file is handled in steps, so the flag need not be up when the call returns. The wait
        // ends as soon as it is up or, on a fast machine, when the whole commit is already over.
        QVERIFY(QTest::qWaitFor([&] { return store.isImporting() || committed.isFinished(); }));
        // The refusal can be seen only while the commit is running. If it has finished in the
        // meantime, the check is left out, since a further commit would then be accepted and add a
        // row.
        if (!committed.isFinished())
            QVERIFY(store.commitImport(resultOf({"Y"}), std::nullopt, true).refused);
        QVERIFY(waitFor(committed));
        QVERIFY(!store.isImporting());
        if (saveRefused) {
            // A refused save reports an error from the store, not from a reader, and leaves the
            // earlier row as the whole ledger.
            QVERIFY(committed.result().failed);
            QCOMPARE(committed.result().inserted, qint64(0));
            QVERIFY(store.lastError() && store.lastError()->storeError());
            QVERIFY(m_fixture->allow(u"TransactionEntity"_qs, u"INSERT"_qs));
            QCOMPARE(store.transactions().size(), qsizetype(1));
            QVERIFY(m_fixture->reviewGate->requests.isEmpty());
            return;
        }
        QCOMPARE(committed.result().inserted, qint64(2));
        QVERIFY(!store.lastError());
        // A new data version is how users of the store learn that what they derived from the old
        // rows no longer holds.
        QVERIFY(store.dataVersion() != before);
        // The ledger was read again in the pool before the commit ended.
        QVERIFY(store.hasLoadedTransactions());
        QCOMPARE(store.transactions().size(), qsizetype(3));
        QCOMPARE(m_fixture->reviewGate->requests, QList<qint64>{3});
    }

    // The store going while its mapped rows are committed waits for the part under way in
    // the pool and starts no other: the ledger has all the rows or none, never some.
    void aMappedCommitInFlightWhenTheStoreGoesIsWholeOrNothing()
    {
        // Enough rows to make it likely that the commit is still running when the store is
        // replaced. Each row lies one day before the previous one and names its own shop, so none
        // is a duplicate.
        constexpr int rows = 3000;
        QByteArray data("kol1;kol2;kol3\n");
        for (int i = 0; i < rows; ++i)
            data += noon.date().addDays(-i).toString(u"dd/MM/yyyy").toLatin1() + ";-1,25;Winkel "
                + QByteArray::number(i) + "\n";
        const CSVStructure structure = DelimiterDetector().detect(data);
        const ColumnMapping mapping{{0, ColumnRole::date}, {1, ColumnRole::amount}, {2, ColumnRole::counterparty}};
        auto committed = m_fixture->store->importWithMapping(data, mapping, structure);
        QVERIFY(QTest::qWaitFor([&] { return m_fixture->store->isImporting() || committed.isFinished(); }));
        // Replaces the fixture's store, so the old one is destroyed while its commit may be
        // running. The new store works on the same ledger and is used to count.
        m_fixture->makeStore();
        const qint64 stored = m_fixture->store->transactionCount();
        QVERIFY2(stored == 0 || stored == rows, qPrintable(QString::number(stored)));
        QVERIFY(waitFor(committed));
        // A commit whose store went may end cancelled, and then there is no outcome to read. If it
        // did deliver one, the number in it has to agree with the ledger.
        if (!committed.isCanceled())
            QCOMPARE(committed.result().inserted, stored);
    }

    // One commit at a time over a store file: a second window's store, and the store itself
    // once its own statement read has ended meanwhile, are refused until the first has
    // written its rows, so those rows go in once.
    // The commit in the pool decides every row as the store's own cascade does, with the
    // inputs of the store at the time: learned rules of the entity and global ones, the
    // entity's kind, the account type, the model. Both roads store the same categories,
    // count the same sources and record the same rule uses.
    // The pool's thread count fixed, so that the chunks are shared as on a machine of one,
    // two or four cores.
    void thePoolDecidesAsTheStoresThread_data()
    {
        // The labelled cases take however many lines the files have, so their row count is 0 and
        // goes unused. Three thread counts with two owners and one large statement each make nine
        // cases.
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("company");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("threads");
        for (const int threads : {1, 2, 4}) {
            for (const bool company : {false, true}) {
                const char *owner = company ? "a company" : "a household";
                QTest::addRow("labelled lines, %s, %d threads", owner, threads)
                    << u"labelled"_qs << company << 0 << threads;
            }
            QTest::addRow("a statement of 100,000 rows, a company, %d threads", threads)
                << u"statement"_qs << true << 100000 << threads;
        }
    }
    void thePoolDecidesAsTheStoresThread()
    {
        QFETCH(QString, lines);
        QFETCH(bool, company);
        QFETCH(int, rows);
        QFETCH(int, threads);
        // Keeps the chosen thread count for the length of the test; it is made before any work is
        // started.
        const PoolThreads pool(threads);
        // Long enough for 100,000 rows in a sanitizer build on two busy cores, and within
        // the watchdog the test runs under (tests.cmake), so that a commit that takes
        // longer says so.
        const int waitMs = rows >= 100000 ? 600000 : 60000;
        // The lines give realistic texts, so that rules, built-in knowledge and model each have
        // something to decide. The first three also become the subjects of the learned rules
        // below.
        QList<Transaction> texts = labelledLines(TestPaths::sourceDir() + u"/tests/categorization/data/belgian-lines.tsv"_qs, noon);
        QVERIFY(texts.size() > 300);
        const QList<Transaction> sample = labelledLines(TestPaths::sharedDir() + u"/categorisation-sample.tsv"_qs, noon);
        // The second set is optional. Its absence is reported but does not fail the test, since
        // the project's own lines are enough for the comparison.
        if (sample.isEmpty())
            qInfo("categorisation sample absent: the project's own lines only");
        texts += sample;
        ImportResult result;
        if (lines == u"labelled") {
            result.transactions = texts;
        } else {
            // The large case goes through a real MT940 file, so its texts have the form a reader
            // gives them. The row count is checked at once, as later counts are measured against
            // it.
            const auto read = await(m_fixture->store->importFile(write(u"big.sta"_qs, mt940Of(texts, rows))), waitMs);
            QVERIFY(read);
            QCOMPARE(read->transactions.size(), qsizetype(rows));
            result = *read;
        }
        // The built-in model, shared by both stores as the window's stores share one.
        const auto classifier = std::make_shared<MLCategorizationService>();
        // What one road produced, in a form that can be compared. Decisions are keyed by row id,
        // which works because both roads commit the very same result object. The five source
        // counts tell which stage of the cascade decided how many rows.
        struct Road
        {
            QHash<QUuid, std::tuple<std::optional<TransactionCategory>, std::optional<TransactionSubcategory>,
                                    std::optional<QString>, std::optional<float>>>
                decided;
            QList<qint64> sources;
            qint64 ruleUses = 0;
            QString failure;  // why the road gave no rows
        };
        // Runs the whole scene on one road: store, entity, rules, commit and counts. It returns a
        // value, so problems are put into failure for the caller to check, as QVERIFY could not
        // return a Road.
        const auto commit = [&](TransactionStoreFixture &fixture, bool inPool) {
            Road road;
            fixture.makeStore(classifier);
            TransactionStore &store = *fixture.store;
            auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), u"Eigen"_qs,
                                                            company ? EntityKind::company : EntityKind::personal,
                                                            u"BE"_qs, u"EUR"_qs, std::nullopt, u"blue"_qs, 0);
            if (!store.financialEntityStore().create(entity).ok()) {
                road.failure = u"no entity made"_qs;
                return road;
            }
            // The commits below name no account, so the entity is made the default one for rows to
            // belong to.
            store.financialEntityStore().setDefaultEntityId(entity->id());
            SmartCategorizationService &service = store.categorizationService();
            // A rule of the entity, a global one and one the entity's rule overrides.
            service.recordUserCorrection(texts.at(0), TransactionCategory::gifts, std::nullopt, entity->id());
            service.recordCorrection(LearnedCategoryRule::merchantKey(texts.at(1)), TransactionCategory::education,
                                     std::nullopt);
            service.recordCorrection(LearnedCategoryRule::merchantKey(texts.at(2)), TransactionCategory::pets,
                                     std::nullopt);
            service.recordUserCorrection(texts.at(2), TransactionCategory::charity, std::nullopt, entity->id());
            // Clears the counts after the rules are set up, so that what is compared at the end
            // comes from the commit alone. The rule uses cannot be cleared this way; they are
            // taken as a difference from usesBefore.
            service.resetStatistics();
            const qint64 usesBefore = service.learnedRulesService().totalApplications();
            qint64 inserted = 0;
            if (inPool) {
                auto committed = commitImportInPool(store, result.transactions, std::nullopt, true);
                if (!waitFor(committed, waitMs)) {
                    road.failure = u"the commit in the pool timed out after %1 s"_qs.arg(waitMs / 1000);
                    return road;
                }
                inserted = committed.result().inserted;
            } else {
                inserted = store.commitImport(result, std::nullopt, true).inserted;
            }
            // The ledger was empty, so no row may be skipped, not even one that equals another
            // within the statement. Fewer rows would make the comparison of decisions incomplete.
            if (inserted != result.transactions.size()) {
                road.failure = u"%1 of %2 rows stored"_qs.arg(inserted).arg(result.transactions.size());
                return road;
            }
            // The uses noted during the commit are written first and the rules read again
            // afterwards. In the other order the total would still be the one from before.
            service.learnedRulesService().flushUsage();
            service.learnedRulesService().refreshCache();
            road.ruleUses = service.learnedRulesService().totalApplications() - usesBefore;
            // The order matters to the last check of the test, which reads index 2 as the count of
            // the model.
            road.sources = {service.userLearnedCount(), service.accountTypeCount(), service.mlModelCount(),
                            service.builtInRulesCount(), service.fallbackCount()};
            for (const Transaction &t : store.transactions())
                road.decided.insert(t.id(), {t.category(), t.subcategory(),
                                             t.categoryRawValue() ? std::optional<QString>(*t.categoryRawValue())
                                                                  : std::nullopt,
                                             t.confidence()});
            return road;
        };
        const Road direct = commit(*m_fixture, false);
        QVERIFY2(direct.failure.isEmpty(), qPrintable(direct.failure));
        // The second road gets a fixture of its own. In the same ledger the rows of the first road
        // would be duplicates, and its rule uses would be mixed in.
        TransactionStoreFixture other;
        QVERIFY(other.isValid());
        const Road pooled = commit(other, true);
        QVERIFY2(pooled.failure.isEmpty(), qPrintable(pooled.failure));
        QCOMPARE(direct.decided.size(), result.transactions.size());
        QCOMPARE(pooled.decided.size(), direct.decided.size());
        for (const Transaction &row : std::as_const(result.transactions)) {
            // Compares category, subcategory, raw value and confidence as one tuple and prints the
            // text of the row that differs, as an id would say nothing.
            QVERIFY2(direct.decided.value(row.id()) == pooled.decided.value(row.id()),
                     qPrintable(row.counterparty().value_or(QString()) + u" | "_qs + row.description()));
        }
        QCOMPARE(pooled.sources, direct.sources);
        // Guards the comparison that follows: equal counts prove little if both are zero, so at
        // least one learned rule must have been applied.
        QVERIFY(direct.ruleUses > 0);
        QCOMPARE(pooled.ruleUses, direct.ruleUses);
        // Every source took part, the model too.
        QVERIFY(direct.sources.at(2) > 0);
    }

    // The rows are decided before the commit takes the write lock: meanwhile another
    // program takes it at once (it waits at most for the write itself) and stores its row.
    void anotherProgramWritesWhileTheRowsAreDecided()
    {
        // Keeps the commit in its deciding stage for as long as the test needs, in place of a
        // guess at how long that stage takes.
        const auto held = std::make_shared<HeldClassifier>();
        m_fixture->makeStore(held);
        // The store holds the model too: a check that fails lets the commit end all the same.
        const auto releasing = qScopeGuard([&held] { held->release(); });
        const ImportResult result = shopRows(3000);
        auto committed = commitImportInPool(*m_fixture->store, result.transactions, std::nullopt, true);
        // From here until the release the commit is known to be deciding rows, so anything the
        // loop below finds locked is locked by that stage.
        QVERIFY(held->waitUntilAsked(60000));
        const QString name = u"other program"_qs;
        {
            // The inner block makes sure the QSqlDatabase object is gone before removeDatabase,
            // which must not be called while a connection of that name is in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, name);
            db.setDatabaseName(m_fixture->storePath());
            // With no busy timeout SQLite answers at once that the file is locked. Otherwise a
            // short hold would be waited out and go unnoticed.
            db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0"_qs);
            QVERIFY(db.open());
            // The commit's task has long gone from planning to its write by the end.
            QElapsedTimer tried;
            tried.start();
            // Tries for 300 ms with pauses of 5 ms, so a lock that is taken late or only for a
            // moment is likely to be met as well.
            while (tried.elapsed() < 300) {
                QSqlQuery query(db);
                // BEGIN IMMEDIATE takes the write lock without writing anything. The rollback
                // after it hands the lock back, so the probe does not itself get in the way of the
                // commit.
                QVERIFY2(query.exec(u"BEGIN IMMEDIATE"_qs), "the write lock is held while the rows are decided");
                QVERIFY(query.exec(u"ROLLBACK"_qs));
                QThread::msleep(5);
            }
        }
        QSqlDatabase::removeDatabase(name);
        {
            // Now a real write from another container. The row differs from the shop rows in text
            // and amount, so the commit must not take it for one of its own: the ledger ends with
            // 3000 + 1.
            const auto another = m_fixture->openAnotherContainer();
            QVERIFY(another);
            ModelContext &context = another->mainContext();
            context.insert(std::make_shared<TransactionEntity>(incoming(u"X"_qs)));
            QVERIFY(context.save());
        }
        // Shows that the other write happened during the commit and not after it. Only then are
        // the rows released for deciding.
        QVERIFY(!committed.isFinished());
        held->release();
        QVERIFY(waitFor(committed, 60000));
        QCOMPARE(committed.result().inserted, qint64(result.transactions.size()));
        QCOMPARE(m_fixture->store->transactionCount(), qint64(result.transactions.size()) + 1);
    }

    // Another program stores two of the statement's rows while the commit runs: whether
    // before the rows are planned or after, each row is stored once (the match under the
    // write lock does not trust the plan's reading of the stored rows once another
    // connection has committed).
    void rowsStoredMeanwhileByAnotherProgramAreStoredOnce_data()
    {
        // Before planning, the commit can still see the foreign rows when it reads the ledger.
        // After planning, its picture is out of date and has to be checked again under the write
        // lock.
        QTest::addColumn<int>("point");
        QTest::newRow("before the rows are planned") << int(PoolCommitPoint::opened);
        QTest::newRow("after the rows are planned") << int(PoolCommitPoint::beforeWriteLock);
    }
    void rowsStoredMeanwhileByAnotherProgramAreStoredOnce()
    {
        QFETCH(int, point);
        TransactionStore &store = *m_fixture->store;
        const ImportResult result = shopRows(400);
        // The hook is called at several points of the commit; calls for a point other than the
        // chosen one return at once. A failing QVERIFY in here leaves the lambda only, and the
        // counts at the end then show the missing rows.
        setPoolCommitHook([&](PoolCommitPoint reached) {
            if (int(reached) != point)
                return;
            const auto another = m_fixture->openAnotherContainer();
            QVERIFY(another);
            ModelContext &context = another->mainContext();
            // Two rows of the statement itself, far apart in it, stored with the same content. Of
            // the 400 rows, 398 are left to insert and 2 to skip, and the ledger ends with 400,
            // not 402.
            context.insert(std::make_shared<TransactionEntity>(result.transactions.at(7)));
            context.insert(std::make_shared<TransactionEntity>(result.transactions.at(300)));
            QVERIFY(context.save());
        });
        // The hook refers to local variables of this function, so it has to be removed before they
        // go, also when a check returns early.
        const auto unhook = qScopeGuard([] { setPoolCommitHook({}); });
        auto committed = commitImportInPool(store, result.transactions, std::nullopt, true);
        QVERIFY(waitFor(committed, 60000));
        QCOMPARE(committed.result().inserted, qint64(result.transactions.size()) - 2);
        QCOMPARE(committed.result().skipped, qint64(2));
        QCOMPARE(store.transactionCount(), qint64(result.transactions.size()));
    }

    // Another program commits a row at one point of the commit's hand-over to the ledger:
    // the list is the store's, row for row, once the commit ends, whichever point it is.
    // The window's poll is off, so that only the hand-over itself can tell. (A commit
    // after the hand-over's last look is the window's poll's to notice.)
    void theListIsTheStoresWhenAnotherProgramCommitsDuringTheHandOver_data()
    {
        // Passed as an int so that -1 can mean that no hook point matches. That case shows that
        // the hand-over works undisturbed and that the expected count is right without a foreign
        // row.
        QTest::addColumn<int>("point");  // a PoolCommitPoint, or -1: no other program
        QTest::newRow("no other program") << -1;
        QTest::newRow("after the mark, before the rows are planned") << int(PoolCommitPoint::opened);
        QTest::newRow("before the write lock") << int(PoolCommitPoint::beforeWriteLock);
        QTest::newRow("inside the write lock") << int(PoolCommitPoint::underWriteLock);
        QTest::newRow("between the commit and the hand-over") << int(PoolCommitPoint::committed);
        QTest::newRow("after the hand-over") << int(PoolCommitPoint::handedOver);
    }
    void theListIsTheStoresWhenAnotherProgramCommitsDuringTheHandOver()
    {
        QFETCH(int, point);
        TransactionStore &store = *m_fixture->store;
        m_fixture->context().setRemoteChangePollInterval(0);
        // Loads the list, still empty, before the commit. The hand-over then has a loaded list to
        // bring up to date, which is the case under test.
        QVERIFY(store.transactions().isEmpty());
        const QString path = m_fixture->storePath();
        std::thread other;
        // Another program, in a process of its own (this test's program again), waiting for
        // the write lock as long as the commit holds it.
        const auto otherProgramCommits = [path] {
            // The process object is made inside the thread that waits for it. waitForFinished does
            // its own waiting, so that thread needs no event loop.
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // The path travels in the environment because the arguments are read by QTest. The
            // variable is also what tells the child that it is one.
            environment.insert(u"TILLWISE_OTHER_PROGRAM_STORE"_qs, path);
            child.setProcessEnvironment(environment);
            // QTest takes the argument as the name of the one test function to run, so the child
            // stores its row and does not start the other tests.
            child.start(QCoreApplication::applicationFilePath(), {u"anotherProgramsCommit"_qs});
            child.waitForFinished(60000);
        };
        // As on a busy machine, the window's thread is held from just before the write
        // lock until the commit is done: what it notices then, it notices in one look.
        std::atomic<bool> committedYet{false};
        // Posts a block to the store's thread that sleeps until the commit is done. It is queued,
        // so the hook returns at once and the commit can go on. The 20 seconds are a way out in
        // case the commit fails and does not reach its committed point.
        const auto holdTheWindow = [&store, &committedYet] {
            QMetaObject::invokeMethod(&store, [&committedYet] {
                QElapsedTimer held;
                held.start();
                while (!committedYet.load() && held.elapsed() < 20000)
                    QThread::msleep(1);
            }, Qt::QueuedConnection);
        };
        setPoolCommitHook([&](PoolCommitPoint reached) {
            if (int(reached) == point) {
                // The ledger's mark (asked for as the commit's context opened) is taken
                // first: a call queued after it returns once it ran.
                if (reached == PoolCommitPoint::opened)
                    QMetaObject::invokeMethod(&store, [] {}, Qt::BlockingQueuedConnection);
                other = std::thread(otherProgramCommits);
                // Under the lock the other program waits for it: its commit comes right
                // after this one's, before the hand-over.
                if (reached != PoolCommitPoint::underWriteLock)
                    other.join();
            } else if (reached == PoolCommitPoint::committed && other.joinable()) {
                // For the case under the write lock, the child gets the lock once this commit has
                // ended. Joining here puts its row into the file before the hand-over begins.
                other.join();
            }
            // Comes after the join above, so the store's thread is stopped only when the other
            // program has finished its part.
            if (reached == PoolCommitPoint::beforeWriteLock)
                holdTheWindow();
            // Set after any join, so when the window's thread goes on, both commits are already in
            // the file and it meets them in a single look.
            if (reached == PoolCommitPoint::committed)
                committedYet = true;
        });
        // The hook is cleared first, so it cannot start another thread afterwards. The join is
        // required because destroying a std::thread that is still joinable ends the program.
        const auto unhook = qScopeGuard([&other] {
            setPoolCommitHook({});
            if (other.joinable())
                other.join();
        });
        const ImportResult result = shopRows(300);
        auto committed = commitImportInPool(store, result.transactions, std::nullopt, true);
        QVERIFY(waitFor(committed, 60000));
        QCOMPARE(committed.result().inserted, qint64(result.transactions.size()));
        // 300 rows from the statement, and 301 where the other program added one, whichever point
        // it did so at.
        const qint64 stored = qint64(result.transactions.size()) + (point >= 0 ? 1 : 0);

        QSet<QUuid> storedIds;
        {
            // Reads the file through a container of its own, so the expected set owes nothing to
            // the list it is compared with.
            const auto another = m_fixture->openAnotherContainer();
            QVERIFY(another);
            const auto rows = another->mainContext().fetch(FetchDescriptor<TransactionEntity>());
            QVERIFY(rows);
            for (const auto &row : rows.value())
                storedIds.insert(row->id());
        }
        QCOMPARE(storedIds.size(), stored);
        // The commit ends with the list as stored: no poll needed.
        QSet<QUuid> listed;
        for (const Transaction &row : store.transactions())
            listed.insert(row.id());
        // The sizes are compared before the sets because a number of missing rows is easier to
        // read in a failure than two sets of ids.
        QCOMPARE(listed.size(), storedIds.size());
        QCOMPARE(listed, storedIds);
    }

    // Run by the test above, in a process of its own: stores one row.
    void anotherProgramsCommit()
    {
        // As a private slot this is also called in an ordinary run of the tests. Without the
        // variable it is skipped, so it does nothing there.
        const QString path = qEnvironmentVariable("TILLWISE_OTHER_PROGRAM_STORE");
        if (path.isEmpty())
            QSKIP("runs in a child process");
        auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
        QVERIFY(container);
        ModelContext context(*container.value());
        // The name matches no special case in incoming(), so this is the base row, "Bakker" for
        // -12.50. No shop row looks like it, so it adds to the count and is not matched.
        context.insert(std::make_shared<TransactionEntity>(incoming(u"Another program"_qs)));
        QVERIFY(context.save());
    }

    void aCommitInThePoolIsTheOnlyOneOverItsFile()
    {
        TransactionStore &store = *m_fixture->store;
        TransactionStore::Services services;
        services.widgetFeed = m_fixture->feed;
        services.contributions = m_fixture->contributions;
        services.reviewGate = m_fixture->reviewGate;
        // A second store on the same context has the importing flag of its own, still down. The
        // refusal must therefore come from something the two share through their store file.
        TransactionStore other(m_fixture->context(), m_fixture->settings(), services);
        const ImportResult result = resultOf({u"X"_qs, u"Y"_qs});
        auto first = commitImportInPool(store, result.transactions, std::nullopt, true);
        // The result is taken without turning the event loop, so a refusal has to be delivered at
        // once and not through the loop.
        QVERIFY(commitImportInPool(other, result.transactions, std::nullopt, true).result().refused);
        QVERIFY(other.commitImport(result, std::nullopt, true).refused);
        // Reading a statement is allowed during a commit, as it writes nothing. When the read
        // ends, it must not lower a flag that the commit still needs.
        auto read = store.importFile(write(u"crelan.csv"_qs, crelanFile()));
        QVERIFY(waitFor(read));
        QCOMPARE(store.isImporting(), !first.isFinished());
        QVERIFY(waitFor(first));
        QCOMPARE(first.result().inserted, qint64(2));
        // Once the first commit is over, the second store is free to commit. It finds both rows
        // stored and inserts none, so the ledger still has two.
        auto again = commitImportInPool(other, result.transactions, std::nullopt, true);
        QVERIFY(waitFor(again));
        QVERIFY(!again.result().refused);
        QCOMPARE(again.result().inserted, qint64(0));
        QCOMPARE(store.transactionCount(), qint64(2));
    }

    // The store going while its commit is planned, decided or written finishes the commit:
    // the rows the user asked for are stored, whole.
    void aCommitInThePoolOutlivesItsStore_data()
    {
        // The three waits aim at different stages of the commit without fixing which one is met.
        // The expected ledger is the same for each of them.
        QTest::addColumn<int>("waitMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("after a turn") << 1;
        QTest::newRow("later") << 30;
    }
    void aCommitInThePoolOutlivesItsStore()
    {
        QFETCH(int, waitMs);
        constexpr int rows = 4000;
        const ImportResult result = shopRows(rows);
        auto committed = commitImportInPool(*m_fixture->store, result.transactions, std::nullopt, true);
        if (waitMs > 0)
            QTest::qWait(waitMs);
        // Noted before the store is replaced, because it decides which end of the future to
        // expect.
        const bool finishedBefore = committed.isFinished();
        m_fixture->makeStore();
        // Unlike a mapped import, which may end with nothing stored, this commit has to be
        // complete: 4000 rows, already visible when the new store counts.
        QCOMPARE(m_fixture->store->transactionCount(), qint64(rows));
        QVERIFY(!m_fixture->store->isImporting());
        // The rows are stored, but the outcome has no one left to deliver it, so a future that had
        // not finished ends cancelled. Cancelled therefore does not mean that nothing was written.
        if (!finishedBefore)
            QVERIFY(committed.isCanceled());
    }

    // A date and a name without an amount make no transaction. The call ends with a failed
    // outcome, not a cancelled one, and the mapping must not be remembered, or the next file with
    // these headers would be read with it without a question.
    void aMappingWithoutAmountStoresAndRemembersNothing()
    {
        TransactionStore &store = *m_fixture->store;
        const QByteArray data = unnamedColumnsFile();
        const CSVStructure structure = DelimiterDetector().detect(data);
        auto committed = store.importWithMapping(data, {{0, ColumnRole::date}, {2, ColumnRole::counterparty}}, structure);
        QVERIFY(waitFor(committed));
        QVERIFY(committed.result().failed);
        QVERIFY(store.lastError().has_value());
        QVERIFY(!store.columnMappingStore().findMapping(structure.headers));
        QCOMPARE(store.transactionCount(), qint64(0));
    }

    // A known layout goes straight in, repeats within the file kept, nothing twice.
    void importCSVStoresAKnownLayoutOnce()
    {
        // importCSV reads and commits before it returns, so the outcome can be checked at once and
        // the importing flag is already down.
        TransactionStore &store = *m_fixture->store;
        const QString path = write(u"crelan.csv"_qs, crelanFile());
        auto outcome = store.importCSV(path);
        QCOMPARE(outcome.inserted, qint64(3));
        QVERIFY(!store.isImporting());
        for (const Transaction &t : store.transactions()) {
            QCOMPARE(t.accountId(), std::nullopt);
            QCOMPARE(t.bankSource(), BankSource::crelan);
        }
        // The repeated pair is matched against the two stored copies and the third row against its
        // own, which makes three skipped.
        outcome = store.importCSV(path);
        QCOMPARE(outcome.inserted, qint64(0));
        QCOMPARE(outcome.skipped, qint64(3));

        // This road has no way to ask for a mapping, so a file with unknown columns is an error
        // here, while importWithMapping can take the same file.
        outcome = store.importCSV(unnamedColumnsFile());
        QVERIFY(outcome.failed);
        // The cast gives null for an error of another type, so the check covers the kind of error
        // as well as its presence.
        QVERIFY(dynamic_cast<const CSVParserError *>(store.lastError()->readerError()));
        QVERIFY(!store.isImporting());
    }

    // The direct road of a known layout meets the one cascade at commit: the user's learned
    // rule first, then the rest; every row is decided and counted.
    void importCSVMeetsTheCascade()
    {
        TransactionStore &store = *m_fixture->store;
        SmartCategorizationService &service = store.categorizationService();
        // The key is made from the same text twice because the row has the same words as other
        // party and as description. The rule must reach the Krant row and leave the two Bakker
        // rows to the later stages.
        service.recordCorrection(LearnedCategoryRule::merchantKey(u"Krant"_qs, u"Krant"_qs), TransactionCategory::education,
                                 TransactionSubcategory::studyBooks);
        // Teaching the rule is not part of what is measured: the counts start here, so the three
        // rows give a total of 3 and 1 for the learned rule.
        service.resetStatistics();
        QCOMPARE(store.importCSV(crelanFile()).inserted, qint64(3));
        QCOMPARE(service.totalCategorizations(), qint64(3));
        QCOMPARE(service.userLearnedCount(), qint64(1));
        for (const Transaction &t : store.transactions()) {
            QVERIFY(t.category().has_value());
            QVERIFY(t.confidence().has_value());
            if (t.counterparty() == u"Krant"_qs) {
                QCOMPARE(t.category(), std::optional(TransactionCategory::education));
                QCOMPARE(t.subcategory(), std::optional(TransactionSubcategory::studyBooks));
            }
        }
    }

    // Transfers with a credit card: money out is always a transfer, money in only once
    // the card's own rows are in the ledger.
    void cardTransfers_data()
    {
        // A payment to the card is known to be a transfer from its direction alone. Money from the
        // card may as well be a refund until the card's own rows show the other side, so the same
        // +50 has two answers.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("cardTracked");
        QTest::addColumn<bool>("transfer");
        QTest::newRow("-500 to the card") << "-500" << false << true;
        QTest::newRow("+50 from an untracked card") << "50" << false << false;
        QTest::newRow("+50 from a tracked card") << "50" << true << true;
    }
    void cardTransfers()
    {
        QFETCH(QString, amount);
        QFETCH(bool, cardTracked);
        QFETCH(bool, transfer);
        const QUuid current = m_fixture->addAccount(u"Zicht"_qs, std::nullopt, AccountType::current);
        const QUuid card = m_fixture->addAccount(u"Kaart"_qs, std::nullopt, AccountType::creditCard);
        BankAccount cardAccount = m_fixture->store->bankAccountStore().account(card);
        cardAccount.setAccountNumber(u"BE71 0961 2345 6769"_qs);
        QVERIFY(m_fixture->store->bankAccountStore().upsert(cardAccount).ok());
        // One old row on the card account is enough to make the card count as tracked. It lies 40
        // days back and has another amount, so it cannot be taken for the other side of the
        // transfer.
        if (cardTracked)
            m_fixture->addRow(noon.addDays(-40), Decimal(-1), u"card row"_qs, card);
        ImportResult result;
        result.transactions = {incoming(u"X"_qs, u"BE71096123456769"_qs, amount.toLatin1().constData())};
        QCOMPARE(m_fixture->store->commitImport(result, current, true).inserted, qint64(1));
        // The ledger may hold the card's row as well, so rows of other accounts are passed over.
        for (const Transaction &t : m_fixture->store->transactions()) {
            if (t.accountId() != current)
                continue;
            // Category and full confidence together mark a transfer known from the account number.
            // A guess at the same category with less confidence counts as no transfer here.
            QCOMPARE(t.category() == TransactionCategory::transfers && t.confidence() == 1.0f, transfer);
        }
    }

    // Every format's rows meet the learned rules: a row corrected once (with or without a
    // subcategory) teaches the next import of its counterparty, on the pool's road and the
    // store's own; a correction of money in leaves money out alone.
    void aCorrectionReachesEveryFormat_data()
    {
        using StatementFiles::Format;
        QTest::addColumn<Format>("format");
        QTest::addColumn<bool>("withSubcategory");
        QTest::addColumn<bool>("inPool");
        const std::pair<Format, const char *> formats[] = {{Format::coda, "CODA"},
                                                           {Format::mt940, "MT940"},
                                                           {Format::ofx, "OFX"},
                                                           {Format::kbcCsv, "KBC CSV"},
                                                           {Format::otherCsv, "CSV of no known layout"}};
        // Five formats, with and without subcategory, on two roads: 20 cases.
        for (const auto &[format, name] : formats) {
            for (const bool withSubcategory : {true, false}) {
                for (const bool inPool : {true, false})
                    QTest::addRow("%s, %s, %s", name, withSubcategory ? "subcategory" : "category only",
                                  inPool ? "in the pool" : "on the store's thread")
                        << format << withSubcategory << inPool;
            }
        }
    }
    void aCorrectionReachesEveryFormat()
    {
        using namespace StatementFiles;
        QFETCH(Format, format);
        QFETCH(bool, withSubcategory);
        QFETCH(bool, inPool);
        TransactionStore &store = *m_fixture->store;
        const QUuid current = m_fixture->addAccount(u"Zicht"_qs, std::nullopt, AccountType::current);
        int files = 0;
        // Writes the lines in the format under test, reads them back and commits them on the
        // chosen road. It fails if the reader needs the user, if rows are lost in reading, or if a
        // row is skipped. The counter gives each file of a case its own name.
        const auto import = [&](const QList<Line> &lines) -> bool {
            const QString name = u"statement-%1.%2"_qs.arg(++files).arg(extension(format));
            const auto result = await(store.importFile(write(name, statement(format, lines))));
            if (!result || result->needsUserConfirmation || result->transactions.size() != lines.size())
                return false;
            if (!inPool)
                return store.commitImport(*result, current, true).inserted == lines.size();
            auto committed = commitImportInPool(store, result->transactions, current, true);
            return waitFor(committed) && committed.result().inserted == lines.size();
        };
        // Finds a row by its amount, since the formats may change the texts: -1200 cents is
        // -12.00. It works because no two lines of this test have the same amount. If none fits,
        // an empty transaction comes back and the checks on it fail.
        const auto stored = [&](qint64 cents) {
            for (const Transaction &t : store.transactions()) {
                if (t.amount() == Decimal::fromParts(cents, -2))
                    return t;
            }
            return Transaction();
        };
        QVERIFY(import({{QDate(2024, 3, 1), -1200, u"BOL.COM"_qs}, {QDate(2024, 3, 2), 3500, u"PARTENA"_qs}}));
        const std::optional<TransactionSubcategory> studyBooks =
            withSubcategory ? std::optional(TransactionSubcategory::studyBooks) : std::nullopt;
        // The correction goes through the store as a user's would, and this is what teaches the
        // rule. One is made for money out and one for money in.
        QVERIFY(store.updateCategory(stored(-1200).id(), AnyCategory::builtIn(TransactionCategory::education), studyBooks)
                    .ok());
        QVERIFY(store.updateCategory(stored(3500).id(), AnyCategory::builtIn(TransactionCategory::refunds), std::nullopt)
                    .ok());

        // The second statement has BOL.COM again and PARTENA in both directions. The rule learned
        // from +35.00 has to reach +12.50 and must not reach -36.90.
        QVERIFY(import({{QDate(2024, 4, 1), -2000, u"BOL.COM"_qs},
                        {QDate(2024, 4, 2), -3690, u"PARTENA"_qs},
                        {QDate(2024, 4, 3), 1250, u"PARTENA"_qs}}));
        const Transaction books = stored(-2000);
        QCOMPARE(books.category(), std::optional(TransactionCategory::education));
        QCOMPARE(books.subcategory(), studyBooks);
        // The category comes from a rule this time, so the row must not be marked as corrected by
        // the user, although its category equals the picked one.
        QVERIFY(!books.userCorrected());
        QCOMPARE(stored(1250).category(), std::optional(TransactionCategory::refunds));
        // The payment out still has to be decided by another stage. An empty category would also
        // differ from refunds, which is why both are checked.
        QVERIFY(stored(-3690).category().has_value());
        QVERIFY(stored(-3690).category() != TransactionCategory::refunds);
    }

    // A CODA code defined as a transfer between the holder's own accounts makes this
    // account's side of one (a savings movement where the text names one), whatever else
    // the text names, on both roads; a credit transfer from or to anybody else is decided
    // by the rest of the cascade, whatever its bank wording.
    void aStatementsOwnTransferCodeMakesATransfer_data()
    {
        // Where sure is false, the category column is empty and unused: such a row may become
        // anything except a transfer or a savings movement.
        QTest::addColumn<AccountType>("accountType");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("sure");
        QTest::newRow("to one's savings, from the current account")
            << AccountType::current << qint64(-50000) << QByteArray("00113000") << u"PEETERS JAN"_qs
            << u"Maandelijks sparen"_qs << u"savings"_qs << true;
        QTest::newRow("to one's other account, from the current account")
            << AccountType::current << qint64(-20000) << QByteArray("00113000") << u"PEETERS JAN"_qs
            << u"Huishoudpot november"_qs << u"transfers"_qs << true;
        QTest::newRow("from one's other account, into the current account")
            << AccountType::current << qint64(30000) << QByteArray("00164000") << u"PEETERS JAN"_qs
            << u"Huishoudpot terug"_qs << u"transfers"_qs << true;
        QTest::newRow("into the savings account") << AccountType::savings << qint64(50000) << QByteArray("00164000")
                                                  << u"PEETERS JAN"_qs << QString() << u"savings"_qs << true;
        QTest::newRow("out of the savings account") << AccountType::savings << qint64(-30000) << QByteArray("00113000")
                                                    << u"PEETERS JAN"_qs << QString() << u"savings"_qs << true;
        // The text names a shop that the other stages could recognise. The code has to win over
        // it.
        QTest::newRow("own transfer named like a shop") << AccountType::current << qint64(-2500) << QByteArray("00113000")
                                                        << u"PEETERS JAN"_qs << u"Colruyt boodschappen"_qs
                                                        << u"transfers"_qs << true;
        QTest::newRow("a customer's payment") << AccountType::business << qint64(423500) << QByteArray("00150000")
                                              << u"ATELIER VERBEKE"_qs << u"Overschrijving klant factuur 2024-118"_qs
                                              << QString() << false;
        // The bank's wording "Overschrijving" just says that money was transferred. It must not
        // turn a purchase into a transfer between own accounts.
        QTest::newRow("a transfer order to a shop") << AccountType::current << qint64(-8990) << QByteArray("00101000")
                                                    << u"COLRUYT"_qs << u"Overschrijving boodschappen"_qs << QString()
                                                    << false;
    }
    void aStatementsOwnTransferCodeMakesATransfer()
    {
        using namespace StatementFiles;
        QFETCH(AccountType, accountType);
        QFETCH(qint64, cents);
        QFETCH(QByteArray, code);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, category);
        QFETCH(bool, sure);
        // Each road gets a fixture of its own, since in one ledger the second commit would find
        // its row stored already.
        for (const bool inPool : {true, false}) {
            TransactionStoreFixture fixture;
            QVERIFY(fixture.isValid());
            fixture.makeStore();
            TransactionStore &store = *fixture.store;
            const QUuid account = fixture.addAccount(u"Rekening"_qs, std::nullopt, accountType);
            Line line{QDate(2024, 3, 1), cents, name, text};
            // The code is what this test is about, so it is set apart from the fields that each
            // statement line has.
            line.codaCode = code;
            const auto result = await(store.importFile(write(u"own-%1.cod"_qs.arg(inPool), statement(Format::coda, {line}))));
            QVERIFY(result && result->transactions.size() == 1);
            if (inPool) {
                auto committed = commitImportInPool(store, result->transactions, account, true);
                QVERIFY(waitFor(committed));
                QCOMPARE(committed.result().inserted, qint64(1));
            } else {
                QCOMPARE(store.commitImport(*result, account, true).inserted, qint64(1));
            }
            const Transaction stored = store.transactions().first();
            QVERIFY(stored.categoryRawValue().has_value());
            if (sure) {
                // Compared as the raw value because the table names categories by text. The
                // confidence of 1 shows that the code decided and not a guess from the words.
                QCOMPARE(*stored.categoryRawValue(), category);
                QCOMPARE(stored.confidence(), std::optional(1.0f));
            } else {
                QVERIFY(stored.category() != TransactionCategory::transfers);
                QVERIFY(stored.category() != TransactionCategory::savings);
            }
            // Holds for both kinds of case: the code settles the category and the confidence, and
            // this property of the row stays off.
            QVERIFY(!stored.isOwnAccountTransfer());
        }
    }

    // Labelled Belgian lines imported through every format, a household's lines into its
    // current account and a company's into its business account: each format is right as
    // often as MT940 (within two points) and sure and wrong for at most 3 % of the lines.
    void everyFormatCategorisesAlike_data()
    {
        // Each data row names a file of labelled lines. A file that is not there leads to a skip
        // in the test, not to a failure.
        QTest::addColumn<QString>("path");
        QTest::newRow("shared sample") << TestPaths::sharedDir() + u"/categorisation-sample.tsv"_qs;
        QTest::newRow("blind lines") << TestPaths::sourceDir() + u"/tests/categorization/data/blind-lines.tsv"_qs;
    }
    void everyFormatCategorisesAlike()
    {
        using namespace StatementFiles;
        QFETCH(QString, path);
        const LabelledTable table = readLabelledTable(path);
        if (table.header.isEmpty())
            QSKIP("labelled lines absent");
        // Columns are looked up by name, so their order in the file is free. A column that is
        // missing leads to an empty cell further down.
        const qsizetype amount = table.column(u"amount"), counterparty = table.column(u"counterparty"),
                        description = table.column(u"description"), communication = table.column(u"communication"),
                        expected = table.column(u"expected"), alsoOk = table.column(u"also_ok"),
                        account = table.column(u"account");
        // By account: the lines and what each may be.
        QList<Line> household, business;
        QList<QSet<QString>> householdAccepted, businessAccepted;
        for (const QStringList &cells : table.rows) {
            // Gives an empty text for a missing column and for a line with fewer cells than the
            // header, which spares the code below any bounds check. An empty amount still fails,
            // at the parse that follows.
            const auto cell = [&](qsizetype c) { return c < 0 || c >= cells.size() ? QString() : cells[c]; };
            const auto parsed = Decimal::parse(cell(amount));
            QVERIFY(parsed);
            // A line can have more than one right answer: the expected category and the
            // comma-separated others, all of which count as right.
            QSet<QString> accepted{cell(expected)};
            for (const QString &other : cell(alsoOk).split(u',', Qt::SkipEmptyParts))
                accepted.insert(other.trimmed());
            const bool ofBusiness = cell(account) == u"business";
            // The day is derived from the position within its own list, so household and business
            // lines both start on 1 January 2020. Their rows are kept apart by account later on.
            QList<Line> &lines = ofBusiness ? business : household;
            // Three days apart, so that no two lines are one row twice and each is known by its
            // day in any zone.
            lines.append({QDate(2020, 1, 1).addDays(3 * lines.size()), qint64(std::llround(parsed->toDouble() * 100)),
                          cell(counterparty), cell(description), cell(communication)});
            (ofBusiness ? businessAccepted : householdAccepted).append(accepted);
        }
        // MT940 has to stay first: its share is the measure for the others and is set in the first
        // pass of the loop. The names below follow the same order.
        const Format formats[] = {Format::mt940, Format::coda, Format::ofx, Format::kbcCsv, Format::otherCsv};
        const char *names[] = {"MT940", "CODA", "OFX", "KBC CSV", "CSV of no known layout"};
        const auto classifier = std::make_shared<MLCategorizationService>();
        double mt940Right = 0;
        // The share is taken over both lists together, so a format's result is one number even
        // though the lines go into two accounts.
        const qsizetype total = household.size() + business.size();
        for (size_t f = 0; f < std::size(formats); ++f) {
            // A new ledger for each format, as the same lines would be skipped as duplicates in a
            // shared one. The classifier is shared, so differences come from the formats and not
            // from the model.
            TransactionStoreFixture fixture;
            QVERIFY(fixture.isValid());
            fixture.makeStore(classifier);
            TransactionStore &store = *fixture.store;
            const QUuid current = fixture.addAccount(u"Zicht"_qs, std::nullopt, AccountType::current);
            auto company = std::make_shared<FinancialEntity>(QUuid::createUuid(), u"Atelier"_qs, EntityKind::company,
                                                             u"BE"_qs, u"EUR"_qs, std::nullopt, u"blue"_qs, 0);
            QVERIFY(store.financialEntityStore().create(company).ok());
            const QUuid office = fixture.addAccount(u"Zaak"_qs, company->id(), AccountType::business);
            int right = 0, sureWrong = 0;
            for (const bool ofBusiness : {false, true}) {
                const QList<Line> &lines = ofBusiness ? business : household;
                const QList<QSet<QString>> &accepted = ofBusiness ? businessAccepted : householdAccepted;
                if (lines.isEmpty())
                    continue;
                const QString name = u"%1-%2.%3"_qs.arg(f).arg(ofBusiness).arg(extension(formats[f]));
                const auto result = await(store.importFile(write(name, statement(formats[f], lines))));
                QVERIFY2(result && !result->needsUserConfirmation, names[f]);
                QCOMPARE(result->transactions.size(), lines.size());
                auto committed = commitImportInPool(store, result->transactions, ofBusiness ? office : current, true);
                QVERIFY(waitFor(committed, 120000));
                QCOMPARE(committed.result().inserted, qint64(lines.size()));
                // The stored rows by day, as the lines were made.
                for (const Transaction &t : store.transactions()) {
                    // In the second pass the store also holds the household rows. They were
                    // counted in the first and would be measured against the wrong list here.
                    if (t.accountId() != (ofBusiness ? office : current))
                        continue;
                    // The line's day, whatever zone its format wrote it in.
                    const qsizetype i = qsizetype(std::lround(
                        double(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).secsTo(t.date())) / (3 * 86400.0)));
                    // Catches a date that was read wrongly, for example with day and month
                    // exchanged, before it is used as an index.
                    QVERIFY(i >= 0 && i < lines.size());
                    if (accepted.at(i).contains(t.categoryRawValue().value_or(QString())))
                        ++right;
                    else if (t.confidence().value_or(0) >= 0.8f)
                        ++sureWrong;
                }
            }
            const double share = 100.0 * right / double(total);
            const double sureShare = 100.0 * sureWrong / double(total);
            qInfo("%s: %d of %lld right (%.1f %%), %d sure and wrong (%.1f %%)", names[f], right, qlonglong(total),
                  share, sureWrong, sureShare);
            // Comes before the comparison, so MT940 is measured against itself and passes it with
            // a difference of 0.
            if (formats[f] == Format::mt940)
                mt940Right = share;
            QVERIFY2(std::abs(share - mt940Right) <= 2.0, names[f]);
            QVERIFY2(sureShare <= 3.0, names[f]);
        }
    }

    // A statement in dollars is stored in dollars, not as as many euros.
    void aDollarStatementIsStoredInDollars()
    {
        // The file comes from a shared collection that may be absent, in which case the test is
        // skipped.
        const QString path = TestPaths::sharedDir() + u"/corpus/ofx/checking.ofx"_qs;
        if (!QFile::exists(path))
            QSKIP("the shared statement corpus is absent");
        TransactionStore &store = *m_fixture->store;
        const QUuid current = m_fixture->addAccount(u"Checking"_qs, std::nullopt, AccountType::current);
        const auto result = await(store.importFile(path));
        QVERIFY(result.has_value());
        QCOMPARE(result->transactions.size(), 3);
        QCOMPARE(store.commitImport(*result, current, true).inserted, qint64(3));
        // As stored, read back from the file.
        ModelContext reader(m_fixture->store->modelContext().container());
        const auto stored = reader.fetchValues(FetchDescriptor<TransactionEntity>(),
                                               [](const TransactionEntity &row) { return row.toTransaction(); });
        QVERIFY(stored.ok());
        QCOMPARE(stored.value().size(), 3);
        for (const Transaction &t : stored.value())
            QCOMPARE(t.currency(), u"USD"_qs);
    }

    // A category made by the user has no built-in counterpart, so category() stays empty and the
    // raw value carries its identifier. Code that looks at category() alone would take such a row
    // for undecided.
    void aCustomCategoryIsKeptAsItsRawValue()
    {
        TransactionStore &store = *m_fixture->store;
        const auto created = store.customCategoryStore().create(u"Hobby"_qs, u"star"_qs, u"#336699"_qs, std::nullopt);
        QVERIFY(created.ok());
        const CustomCategory custom = created.value();
        // A subcategory is passed along on purpose. Subcategories belong to the built-in
        // categories, so the store has to drop it for a custom one.
        QVERIFY(store.addTransaction(Decimal(-20), u"Verf"_qs, noon, std::optional(AnyCategory::custom(custom)),
                                     TransactionSubcategory::savingsAccount, std::nullopt, std::nullopt));
        const Transaction row = store.transactions().first();
        QCOMPARE(row.category(), std::nullopt);
        QCOMPARE(row.subcategory(), std::nullopt);
        QCOMPARE(row.categoryRawValue(), std::optional(custom.identifier()));
        QVERIFY(row.userCorrected());
        // With the user's own choice there was nothing to decide, so the row must not appear in
        // the statistics of the cascade.
        QCOMPARE(store.categorizationService().totalCategorizations(), qint64(0));
    }

private:
    // Writes the bytes into the temporary directory and returns the path. An existing file of that
    // name is replaced. The file is closed when the function returns, so its content is complete
    // before a reader opens it.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // Only warns, because QVERIFY cannot be used in a function that returns a value. The
        // import that follows then fails on the missing or short file.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qWarning("fixture file not written");
        return path;
    }

    // Declared before the fixture and therefore destroyed after it, so the files outlast whatever
    // the fixture may still be finishing.
    QTemporaryDir m_dir;
    // Owned here but filled and emptied by init() and cleanup(). Tests call makeStore() on it to
    // replace the store while keeping the ledger.
    std::unique_ptr<TransactionStoreFixture> m_fixture;
};

// Gives the tests a QCoreApplication with an event loop but no window system, which the queued
// calls and futures need. The class with Q_OBJECT is defined in a source file, so the generated
// moc code is included after it.
QTEST_GUILESS_MAIN(TestTransactionStoreImport)
#include "tst_TransactionStoreImport.moc"
