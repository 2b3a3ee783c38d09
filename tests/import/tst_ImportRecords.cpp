/*
 * Checks the small building blocks of the import: raw values and display names of enums, error
 * texts, value comparison, text decoding, reading a file under a size cap, the date sort and the
 * sharing of string endings. Most tests are tables over pure functions. The file tests work in a
 * temporary directory and use POSIX calls, and one of them runs a second thread that reads a path
 * while the main thread keeps replacing it.
 */
#include "import/CSVParserError.h"
#include "import/CSVStructure.h"
#include "import/DetectedColumn.h"
#include "import/ImportResult.h"
#include "import/ImportSourceType.h"
#include "import/ReaderText.h"
#include "import/SharedTexts.h"
#include "import/StatementFile.h"
#include "import/StatementFileError.h"
#include "import/TextEncoding.h"
#include "localization/L10n.h"
#include "model/ColumnRole.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


class TestImportRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnRoleRawValues();
    void columnRoleFromRawValueIsExact_data();
    void columnRoleFromRawValueIsExact();
    void columnRoleDisplayAndRequired();
    void importSourceTypeRawValues();
    void csvParserErrorDescriptions_data();
    void csvParserErrorDescriptions();
    void csvParserErrorEquality();
    void importResultDefaultsForReaders();
    void valueRecordsCompareMemberwise();
    void decodeText_data();
    void decodeText();
    void statementFileReadsUpToTheCap();
    void statementFileRefusesMissingAndSpecialFiles();
    void statementFileSwappedForAPipeNeverBlocks();
    void sortedNewestFirstIsStable_data();
    void sortedNewestFirstIsStable();
    void sharedEndingReadsAsACopy();
};

void TestImportRecords::columnRoleRawValues()
{
    // Both the spelling and the order of the roles are pinned. A new role has to be added at the
    // matching place here.
    const QStringList expected = {"date", "amount", "debit", "credit", "balance", "currency", "counterparty", "counterpartyAccount",
                                  "communication", "transactionType", "account", "ignore"};
    QStringList raws;
    for (ColumnRole role : allCases<ColumnRole>()) {
        raws << rawValue(role);
        // Each raw value has to lead back to its own role, which would fail if two roles shared
        // one spelling.
        QCOMPARE(fromRawValue<ColumnRole>(rawValue(role)), role);
    }
    QCOMPARE(raws, expected);
    QCOMPARE(rawValue(ColumnRole::transactionType), QStringLiteral("transactionType"));
}

void TestImportRecords::columnRoleFromRawValueIsExact_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("known");
    // Raw values are matched as they stand, without trimming or change of case. Text from outside
    // has to be normalised before the lookup.
    QTest::newRow("capital Date") << "Date" << false;
    QTest::newRow("counterpartyAccount") << "counterpartyAccount" << true;
    QTest::newRow("snake case") << "counterparty_account" << false;
    QTest::newRow("padded") << " date" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("unknown") << "iban" << false;
}

void TestImportRecords::columnRoleFromRawValueIsExact()
{
    QFETCH(QString, raw);
    QFETCH(bool, known);
    QCOMPARE(fromRawValue<ColumnRole>(raw).has_value(), known);
}

void TestImportRecords::columnRoleDisplayAndRequired()
{
    // The key is written in snake case while the raw value is in camel case, so it cannot be made
    // by just adding the prefix to the raw value.
    QCOMPARE(displayNameKey(ColumnRole::counterpartyAccount), QStringLiteral("column_role_counterparty_account"));
    QCOMPARE(displayNameKey(ColumnRole::transactionType), QStringLiteral("column_role_transaction_type"));
    for (ColumnRole role : allCases<ColumnRole>()) {
        QVERIFY(displayNameKey(role).startsWith(u"column_role_"));
        QCOMPARE(displayName(role), L10n::string(displayNameKey(role)));
        // Date and amount are the two required roles, the same two without which ColumnClassifier
        // reports an overall confidence of 0.
        QCOMPARE(isRequired(role), role == ColumnRole::date || role == ColumnRole::amount);
    }
}

void TestImportRecords::importSourceTypeRawValues()
{
    QStringList raws;
    for (ImportSourceType type : allCases<ImportSourceType>())
        raws << rawValue(type);
    QCOMPARE(raws, (QStringList{"csv", "ofx", "coda", "mt940", "tink", "yaxi"}));
    QCOMPARE(fromRawValue<ImportSourceType>(u"mt940"), ImportSourceType::mt940);
    QVERIFY(!fromRawValue<ImportSourceType>(u"MT940"));
    QVERIFY(!fromRawValue<ImportSourceType>(u"qfx"));
}

void TestImportRecords::csvParserErrorDescriptions_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");
    // The expected texts come from L10n too, so the test holds in any language. What it pins is
    // which key belongs to which kind, and which arguments are filled in.
    const QString detail = L10n::string(u"error_csv_detail_missing_columns");
    QTest::newRow("invalidFormat") << CSVParserError::invalidFormat(detail).errorDescription()
                                   << L10n::format(u"error_csv_invalid_format", {detail});
    QTest::newRow("unsupportedBank KBC") << CSVParserError::unsupportedBank("KBC").errorDescription()
                                         << L10n::format(u"error_csv_unsupported_bank", {QStringLiteral("KBC")});
    QTest::newRow("fileNotFound") << CSVParserError::fileNotFound().errorDescription()
                                  << L10n::string(u"error_csv_file_not_found");
    QTest::newRow("invalidEncoding") << CSVParserError::invalidEncoding().errorDescription()
                                     << L10n::string(u"error_csv_invalid_encoding");
    QTest::newRow("noTransactionsFound") << CSVParserError::noTransactionsFound().errorDescription()
                                         << L10n::string(u"error_csv_no_transactions_found");
    QTest::newRow("fileTooLarge") << CSVParserError::fileTooLarge(50).errorDescription()
                                  << L10n::format(u"error_csv_file_too_large", {qint64(50)});
}

void TestImportRecords::csvParserErrorDescriptions()
{
    QFETCH(QString, description);
    QFETCH(QString, expected);
    QCOMPARE(description, expected);
    QVERIFY(!description.isEmpty());
}

void TestImportRecords::csvParserErrorEquality()
{
    QCOMPARE(CSVParserError::unsupportedBank("KBC"), CSVParserError::unsupportedBank("KBC"));
    // Equality covers the text as well as the kind, so the same error for two banks is not equal.
    QVERIFY(!(CSVParserError::unsupportedBank("KBC") == CSVParserError::unsupportedBank("ING Belgium")));
    QVERIFY(!(CSVParserError::fileNotFound() == CSVParserError::invalidEncoding()));
    QCOMPARE(CSVParserError::fileTooLarge(50).kind(), CSVParserError::Kind::fileTooLarge);
}

void TestImportRecords::importResultDefaultsForReaders()
{
    // The fields are filled by position, so the order of the members in ImportResult matters to
    // this call. A reader of a non-CSV format leaves the detected columns and the raw data unset
    // and may add the account number of the statement.
    const ImportResult result{{}, ImportSourceType::coda, BankSource::unknown, false,
                              std::nullopt, std::nullopt, QStringLiteral("BE68539007547034")};
    QCOMPARE(result.sourceType, ImportSourceType::coda);
    QVERIFY(!result.detectedColumns);
    QVERIFY(!result.csvData);
    QCOMPARE(result.sourceAccountNumber, QStringLiteral("BE68539007547034"));
}

void TestImportRecords::valueRecordsCompareMemberwise()
{
    DetectedColumn column{2, "Bedrag", {"-12,50", "100,00"}, ColumnRole::amount, 0.9f};
    DetectedColumn changed = column;
    // The copy is compared before it is changed, so the inequality below can come only from that
    // one field.
    QCOMPARE(changed, column);
    changed.assignedRole = ColumnRole::balance;
    QVERIFY(!(changed == column));

    CSVStructure structure{u';', TextEncoding::windowsCP1252, 1, {"Datum", "Bedrag"}, {{"01/02/2024", "-3,00"}},
                           "x"};
    CSVStructure other = structure;
    QCOMPARE(other, structure);
    other.delimiter = u',';
    QVERIFY(!(other == structure));
}

void TestImportRecords::decodeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    const int utf8 = int(TextEncoding::utf8);
    const int latin1 = int(TextEncoding::isoLatin1);
    const int cp1252 = int(TextEncoding::windowsCP1252);
    QTest::newRow("utf8 accent") << QByteArray("caf\xc3\xa9") << utf8 << true << QString::fromUtf8("café");
    QTest::newRow("utf8 bom dropped") << QByteArray("\xef\xbb\xbf:20:") << utf8 << true << ":20:";
    // 0xE9 announces a sequence of three bytes, but the text ends there.
    QTest::newRow("utf8 malformed") << QByteArray("caf\xe9") << utf8 << false << QString();
    // 0x80 may only continue a sequence, and none was opened. The literal is split because a hex
    // escape would otherwise take the following "b" as another digit.
    QTest::newRow("utf8 stray continuation") << QByteArray("a\x80" "b") << utf8 << false << QString();
    // C0 AF spells "/" in two bytes where one is enough, and UTF-8 forbids such longer forms.
    QTest::newRow("utf8 overlong") << QByteArray("\xc0\xafx") << utf8 << false << QString();
    // ED A0 80 would be U+D800, half of a surrogate pair, which is not a character on its own.
    QTest::newRow("utf8 surrogate") << QByteArray("\xed\xa0\x80x") << utf8 << false << QString();
    // E2 82 are the first two of the three bytes of the euro sign. A cut sequence at the end makes
    // the whole text invalid and is not dropped quietly.
    QTest::newRow("utf8 truncated sequence") << QByteArray("ab\xe2\x82") << utf8 << false << QString();
    QTest::newRow("cp1252 euro and quotes") << QByteArray("\x80 \x93x\x94") << cp1252 << true
                                            << QString::fromUtf8("€ “x”");
    QTest::newRow("cp1252 accent") << QByteArray("caf\xe9") << cp1252 << true << QString::fromUtf8("café");
    // One undefined byte refuses the whole text, which is what lets a caller go on to another
    // encoding.
    QTest::newRow("cp1252 undefined byte") << QByteArray("a\x81" "z") << cp1252 << false << QString();
    QTest::newRow("latin1 any byte") << QByteArray("a\x81\xe9") << latin1 << true
                                     << QString(QChar(u'a')) + QChar(0x81) + QChar(0xe9);
    // Empty input is valid and gives an empty text, which is not the same as no result.
    QTest::newRow("empty") << QByteArray() << utf8 << true << QString();
}

void TestImportRecords::decodeText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    // The leading :: is needed because the test method has the same name and would hide the free
    // function.
    const std::optional<QString> decoded = ::decodeText(bytes, TextEncoding(encoding));
    QCOMPARE(decoded.has_value(), valid);
    // A refused text has no value, so it must not be dereferenced.
    if (valid)
        QCOMPARE(*decoded, text);
}

void TestImportRecords::statementFileReadsUpToTheCap()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("statement.sta");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray content(3000, 'x');
    file.write(content);
    // Closing flushes the buffered bytes. Reading before that could find a shorter file.
    file.close();

    QCOMPARE(StatementFile::read(path), content);
    // The cap is inclusive: 3000 bytes pass a cap of 3000 and fail one of 2999.
    QCOMPARE(StatementFile::read(path, 3000), content);
    try {
        StatementFile::read(path, 2999);
        QFAIL("a file over the cap was read");
    } catch (const StatementFileError &error) {
        // The error does not give the cap in bytes: 2999 is reported as 1, so a small cap does not
        // show up as 0.
        QCOMPARE(error, StatementFileError::fileTooLarge(1));
        QCOMPARE(error.errorDescription(), L10n::format(u"error_csv_file_too_large", {qint64(1)}));
    }
    QCOMPARE(StatementFile::maximumBytes, qint64(50) * 1024 * 1024);
}

void TestImportRecords::statementFileRefusesMissingAndSpecialFiles()
{
    QTemporaryDir dir;
    // A missing file, a directory and a device all give the same error. /dev/zero can be opened
    // and never ends, so being readable is not enough: the path has to be a regular file.
    for (const QString &path : {dir.filePath("absent.cod"), dir.path(), QStringLiteral("/dev/zero")}) {
        try {
            StatementFile::read(path);
            QFAIL(qPrintable("read " + path));
        } catch (const StatementFileError &error) {
            QCOMPARE(error, StatementFileError::fileNotFound());
        }
    }
}

// The file is swapped for a pipe with no writer, over and over, while it is read: no read
// may wait for a writer, whichever moment the swap falls on.
void TestImportRecords::statementFileSwappedForAPipeNeverBlocks()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("statement.sta"));
    const QByteArray regular = QFile::encodeName(dir.filePath("regular"));
    const QByteArray pipe = QFile::encodeName(dir.filePath("pipe"));
    // A second name is needed because link() does not replace an existing one. Each new file is
    // linked here first and then renamed over the path.
    const QByteArray swap = QFile::encodeName(dir.filePath("swap"));
    QFile file(QFile::decodeName(regular));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(":20:STATEMENT\n");
    file.close();
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    // A hard link puts the regular file at the path before the reader starts, so the first reads
    // already find something.
    QCOMPARE(::link(regular.constData(), path.constData()), 0);

    // Both values are used by two threads at once, which is why they are atomic.
    std::atomic<bool> swapping{true};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (swapping.load()) {
            try {
                // The result does not matter here. Finding the pipe may raise an error, which is
                // caught and counted as a finished read.
                StatementFile::read(QFile::decodeName(path));
            } catch (const StatementFileError &) {
            }
            ++reads;
        }
    });
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; timer.elapsed() < 1500; ++round) {
        // Even rounds bring in the pipe and odd rounds the regular file, so the path changes its
        // kind each time.
        const QByteArray &next = round % 2 ? regular : pipe;
        ::unlink(swap.constData());
        // rename replaces the path in one step, so the reader finds one file or the other there
        // and no gap between them.
        if (::link(next.constData(), swap.constData()) == 0)
            ::rename(swap.constData(), path.constData());
    }
    swapping = false;
    // A reader waiting on the pipe lets a writer in without waiting: that one ends it.
    QTest::qWait(300);
    // Opened for writing without waiting, a pipe gives an error when nobody has it open for
    // reading. Success therefore means that the reader is still stuck in it, after 300 ms in which
    // it had time to finish.
    const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
    const bool blocked = writer >= 0;
    if (writer >= 0)
        ::close(writer);
    // The join comes after the writer was opened and closed, since a stuck reader would otherwise
    // never end. It also comes before the checks: a failed check returns at once, and destroying a
    // thread that was not joined ends the whole program.
    reader.join();
    QVERIFY2(!blocked, "a read waited for a writer of the pipe");
    QVERIFY(reads.load() > 0);
}

void TestImportRecords::sortedNewestFirstIsStable_data()
{
    // The minutes past 1 January of each row.
    QTest::addColumn<QList<int>>("minutes");
    // The fixed seed gives the same rows in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    QList<int> fewDays, fewMoments, distinct, oldestFirst, newestFirst;
    for (int i = 0; i < 500; ++i) {
        // 500 rows fall on six days at midnight, so there are many equal dates whose order has to
        // be kept.
        fewDays << int(random.bounded(6)) * 1440;
        // 500 rows share 400 possible minutes, so some have to be equal.
        fewMoments << int(random.bounded(400));
        // 7919 and 100003 have no common factor, so the 500 values are all different while their
        // order jumps about. Row 13, for example, gives 102947 % 100003 = 2944.
        distinct << (i * 7919) % 100003;
        // The whole division comes first, so three rows in a row share a day: 0, 1 and 2 fall on
        // day 0, and 3, 4 and 5 on day 1.
        oldestFirst << i / 3 * 1440;
        // Already sorted, in groups of seven rows with the same hour, so the result has to equal
        // the input.
        newestFirst << (500 - i / 7) * 60;
    }
    QTest::newRow("few days, any order") << fewDays;
    QTest::newRow("many moments, some twice") << fewMoments;
    QTest::newRow("every moment its own") << distinct;
    QTest::newRow("oldest first") << oldestFirst;
    QTest::newRow("newest first") << newestFirst;
    QTest::newRow("one moment") << QList<int>(500, 0);
}

void TestImportRecords::sortedNewestFirstIsStable()
{
    QFETCH(QList<int>, minutes);
    QList<Transaction> transactions;
    for (int i = 0; i < minutes.size(); ++i) {
        const QDateTime date = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(60 * qint64(minutes[i]));
        // Each row carries its own index as text and as amount, which makes a swap of two rows
        // with the same date visible.
        transactions.append(Transaction(QUuid::createUuid(), date, QString::number(i), Decimal(i), "EUR",
                                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                                        BankSource::unknown, date));
    }
    QList<Transaction> expected = transactions;
    // The standard stable sort is the reference. It compares nothing but the dates, so rows of the
    // same moment stay in the order they came in.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Transaction &a, const Transaction &b) { return a.date() > b.date(); });
    QCOMPARE(sortedNewestFirst(std::move(transactions)), expected);
    QVERIFY(sortedNewestFirst({}).isEmpty());
}

void TestImportRecords::sharedEndingReadsAsACopy()
{
    QString text = QStringLiteral("Huur januari +++101/0001/23456+++");
    // A literal lies in static memory. Detaching gives the text a buffer of its own, so that there
    // is one that can be shared.
    text.detach();
    // The structured communication at the end is 20 characters long: 3 + 3 + 1 + 4 + 1 + 5 + 3.
    const QString ending = sharedEnding(text, 20);
    QCOMPARE(ending, QStringLiteral("+++101/0001/23456+++"));
    // fromUtf16 gets no length here and reads up to a NUL, so the shared ending has to be
    // terminated like any other string.
    QCOMPARE(QString::fromUtf16(ending.utf16()), ending);
    QCOMPARE(sharedEnding(text, text.size()), text);
    // Changing either leaves the other as it was.
    QString changedEnding = ending;
    changedEnding.append(u'!');
    QCOMPARE(text, QStringLiteral("Huur januari +++101/0001/23456+++"));
    // This replaces characters within the text itself, the case in which a shared buffer would
    // change the ending too.
    text.replace(u'1', u'9');
    QCOMPARE(ending, QStringLiteral("+++101/0001/23456+++"));
    // Letting go of the source must not affect strings that were made from its ending.
    text = QString();
    QCOMPARE(changedEnding, QStringLiteral("+++101/0001/23456+++!"));
}

QTEST_GUILESS_MAIN(TestImportRecords)
#include "tst_ImportRecords.moc"
