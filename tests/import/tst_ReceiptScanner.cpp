/*
 * Checks how a receipt scan turns recognised text into a merchant, a total and a date, from the
 * single text rules up to whole rendered images. The table-driven tests feed text blocks made by
 * lines() straight to the extraction functions, so they need no OCR. The model tests put a
 * scripted language model in the scanner and check both its answers and the prompts it was sent.
 * The last tests draw receipts with renderReceipt(), scan them through a future and are skipped
 * where the OCR data is absent. The clock is fixed around every test, because the accepted dates
 * and the fallback date depend on today.
 */
#include "core/Clock.h"
#include "import/ReceiptAIExtractor.h"
#include "import/ReceiptScanError.h"
#include "import/ReceiptScanner.h"
#include "import/ReceiptTextRecognizer.h"
#include "localization/L10n.h"
#include "platform/ScriptedLanguageModel.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

using Block = ReceiptScanner::TextBlock;

// Stacks the texts as blocks at the same x, top down: y grows upwards, so it starts at 0.95 and
// falls. The step of 0.03 is above the 0.02 within which blocks count as one printed line, so each
// text stays a line of its own.
static QList<Block> lines(const QStringList &texts)
{
    QList<Block> blocks;
    double y = 0.95;
    for (const QString &text : texts) {
        blocks.append({text, 0.1, y, 0.9f});
        y -= 0.03;
    }
    return blocks;
}

// An 80 mm wide, A4 high ticket at 300 dpi, black DejaVu Sans Mono on white.
static QImage renderReceipt(const QStringList &texts)
{
    QImage image(945, 3508, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    // QImage counts dots per metre: 300 dpi / 0.0254 m = 11811.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(38);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = 120;
    for (const QString &text : texts) {
        // The y given here is the baseline, so the first line at 120 leaves room above it for the
        // 38 pixel letters.
        painter.drawText(40, y, text);
        // 100 / 3508 is about 0.029 of the page height.
        y += 100;  // more than 0.02 of the page height apart: separate printed lines
    }
    return image;
}

// Both tickets carry amounts that must lose to the total: tax lines, a subtotal of 20,00 and an
// article of 1.200,00.
static const QStringList colruyt = {"COLRUYT", "Kassabon", "Halle", "15/03/2025 14:32", "Melk 1L        1,19",
                                    "Brood          2,50", "BTW 6 %        1,21", "Subtotaal     20,00",
                                    "TOTAAL        23,45 EUR", "Bancontact    23,45"};
static const QStringList delhaize = {"DELHAIZE", "Bruxelles", "Date: 02/04/2025", "Vin rouge    1.200,00",
                                     "TVA 21 %       214,27", "TOTAL A PAYER 1.234,56 \u20AC"};

// Qt Test runs the private slots in the order declared here and calls a test once per row of its
// _data function, with init() before and cleanup() after each row.
class TestReceiptScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Noon on 1 June 2025 is the "today" that the rows of date_data() and the fallback date in
    // toTransaction() are written for; another day here changes their expected values.
    void init() { Clock::setFixed(QDateTime(QDate(2025, 6, 1), QTime(12, 0), QTimeZone("Europe/Brussels"))); }
    void cleanup() { Clock::reset(); }

    void firstAmount_data();
    void firstAmount();
    void total_data();
    void total();
    void merchant_data();
    void merchant();
    void date_data();
    void date();
    void readingOrder();
    void readingOrderCycleIsResolved();
    void toTransaction();
    void modelWay();
    void modelInstructionsAndPrompt();
    void errorsDescribeThemselves();
    void invalidImages();
    void scansRenderedReceipts_data();
    void scansRenderedReceipts();
    void twoScansOnTwoThreads();

private:
    // Set once in initTestCase(); the tests that need the OCR engine skip themselves when it is
    // false.
    bool m_ocr = false;
};

void TestReceiptScanner::initTestCase()
{
    // Has to come before the first renderReceipt(), which asks for the font by its family name.
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    m_ocr = ReceiptTextRecognizer::isAvailable();
}

// The expected text is what Decimal prints, without trailing zeros, so 3,00 becomes "3"; an empty
// text means no amount is found.
void TestReceiptScanner::firstAmount_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("amount");
    QTest::newRow("euro sign first") << "Totaal € 23,45" << "23.45";
    QTest::newRow("EUR after") << "TOTAAL 23,45 EUR" << "23.45";
    // The first number in the line is 2 and the first price 1,50, yet the amount beside the euro
    // sign wins.
    QTest::newRow("euro sign preferred over a bare number") << "2 x 1,50 = 3,00 €" << "3";
    QTest::newRow("thousands group") << "1.234,56" << "1234.56";
    QTest::newRow("english group") << "1,234.56" << "1234.56";
    // A piece such as 456,78 must not be cut out of the longer number.
    QTest::newRow("not inside a longer digit run") << "Ref 123456,789" << "";
    QTest::newRow("zero is no amount") << "0,00" << "";
    // The comma cannot be both group mark and decimal mark, so the line gives nothing rather than
    // 1234.56.
    QTest::newRow("mixed group marks") << "1,234,56" << "";
    QTest::newRow("none") << "Dank u" << "";
}

void TestReceiptScanner::firstAmount()
{
    QFETCH(QString, line);
    QFETCH(QString, amount);
    const std::optional<Decimal> found = ReceiptScanner::firstAmount(line);
    QCOMPARE(found ? found->toString() : QString(), amount);
}

void TestReceiptScanner::total_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("total");
    QTest::newRow("keyword then next line") << QStringList{"TOTAAL", "EUR 23,45"} << "23.45";
    QTest::newRow("BTW line above") << QStringList{"BTW 21% 4,07", "TOTAAL 23,45 EUR"} << "23.45";
    // "Subtotaal" contains "totaal", so a plain search for the keyword would stop at 20,00.
    QTest::newRow("subtotal is passed over") << QStringList{"Subtotaal 20,00", "TOTAAL 23,45"} << "23.45";
    // The amount may stand more than one line below the keyword: 1,00 is on a tax line and the
    // search goes on to 23,45.
    QTest::newRow("next line with btw skipped") << QStringList{"TOTAAL", "BTW 1,00", "23,45"} << "23.45";
    QTest::newRow("amount word") << QStringList{"Bedrag", "12,00"} << "12";
    // Without a keyword the largest amount wins. 9,99 is larger than 8,40 but shares its line with
    // a percentage, which rules it out.
    QTest::newRow("largest off tax lines") << QStringList{"Melk 1,19", "Kaas 8,40", "21% 9,99", "Brood 2,50"} << "8.4";
    QTest::newRow("nothing") << QStringList{"Dank u", "Tot ziens"} << "";
}

void TestReceiptScanner::total()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, total);
    const std::optional<Decimal> found = ReceiptScanner::extractTotalAmount(lines(texts));
    QCOMPARE(found ? found->toString() : QString(), total);
}

void TestReceiptScanner::merchant_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("merchant");
    QTest::newRow("date line is no merchant") << QStringList{"15/03/2025 14:32", "COLRUYT"} << "COLRUYT";
    QTest::newRow("Kassabon skipped") << QStringList{"Kassabon", "  Bakkerij Janssens "} << "Bakkerij Janssens";
    // "1e5" and "inf" are here because a floating-point conversion accepts both as numbers; "AB"
    // has letters but too few of them.
    QTest::newRow("price and number skipped") << QStringList{"12,50 €", "1e5", "inf", "AB", "Delhaize"} << "Delhaize";
    // Three letters are enough, provided É and é count as letters; an ASCII test would see just
    // the t.
    QTest::newRow("accented letters count") << QStringList{"Été"} << "Été";
    // The shop name is on the ninth line, one past the limit.
    QTest::newRow("only the first eight lines")
        << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "COLRUYT"} << "";
}

void TestReceiptScanner::merchant()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, merchant);
    QCOMPARE(ReceiptScanner::extractMerchantName(lines(texts)).value_or(QString()), merchant);
}

// A null QDate stands for "no date found". Dates are read day first, so 02/04 is 2 April, and must
// lie in a window that ends at the fixed today.
void TestReceiptScanner::date_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QDate>("date");
    QTest::newRow("dots inside the window") << "15.03.2025" << QDate(2025, 3, 15);
    QTest::newRow("slashes") << "Datum: 02/04/2025 10:11" << QDate(2025, 4, 2);
    QTest::newRow("two years ago") << "15.03.2023" << QDate();
    QTest::newRow("future") << "15.07.2025" << QDate();
    QTest::newRow("two-digit year") << "15-03-25" << QDate(2025, 3, 15);
    QTest::newRow("no date") << "Kassa 3" << QDate();
}

void TestReceiptScanner::date()
{
    QFETCH(QString, line);
    QFETCH(QDate, date);
    QCOMPARE(ReceiptScanner::extractDate(lines({line})).value_or(QDate()), date);
}

void TestReceiptScanner::readingOrder()
{
    // The heights differ by 0.005, so this is one line and x decides, although b is slightly
    // higher. In the next case they differ by 0.05 and height decides, although "high" is far to
    // the right.
    const QList<Block> sameLine = ReceiptScanner::readingOrder({{"b", 0.5, 0.805, 1}, {"a", 0.1, 0.800, 1}});
    QCOMPARE(sameLine.first().text, QStringLiteral("a"));
    const QList<Block> twoLines = ReceiptScanner::readingOrder({{"low", 0.1, 0.80, 1}, {"high", 0.9, 0.85, 1}});
    QCOMPARE(twoLines.first().text, QStringLiteral("high"));
}

// a and b are 0.015 apart, as are b and c, but a and c are 0.03 apart. Compared in pairs, a
// precedes b and b precedes c by x, while c precedes a by height; std::sort may not be given such
// a comparison.
void TestReceiptScanner::readingOrderCycleIsResolved()
{
    // Pairwise "within 0.02" would make a cycle of these three; every input order
    // gives the same order, and no block is lost.
    QList<Block> blocks = {{"a", 0.1, 0.80, 1}, {"b", 0.5, 0.815, 1}, {"c", 0.9, 0.83, 1}};
    // next_permutation stops after the last arrangement in sorted order, so the loop covers all
    // six only when it starts from the sorted one.
    std::sort(blocks.begin(), blocks.end(), [](const Block &x, const Block &y) { return x.text < y.text; });
    const QList<Block> expected = ReceiptScanner::readingOrder(blocks);
    QCOMPARE(expected.size(), 3);
    do {
        QCOMPARE(ReceiptScanner::readingOrder(blocks), expected);
    } while (std::next_permutation(blocks.begin(), blocks.end(),
                                   [](const Block &x, const Block &y) { return x.text < y.text; }));
    QCOMPARE(expected.first().text, QStringLiteral("b"));  // the line of c (0.83) holds b; a starts its own
}

void TestReceiptScanner::toTransaction()
{
    ReceiptScanResult result;
    // Without a total there is no transaction, whatever else is missing.
    QVERIFY(!result.toTransaction());
    result.totalAmount = Decimal::parse(u"12.50");
    std::optional<Transaction> t = result.toTransaction();
    QVERIFY(t);
    // A receipt is money spent, so a positive total is booked as negative.
    QCOMPARE(t->amount().toString(), QStringLiteral("-12.5"));
    QCOMPARE(t->description(), L10n::string(u"import_receipt_fallback_description"));
    QCOMPARE(t->currency(), QStringLiteral("EUR"));
    QVERIFY(!t->counterparty());
    // Equality with the current time holds because init() has fixed the clock.
    QCOMPARE(t->date(), Clock::now());
    QCOMPARE(t->bankSource(), BankSource::manual);

    // A total that is already negative keeps its sign; it is not flipped to 7.
    result.totalAmount = Decimal::parse(u"-7");
    // A merchant of blanks counts as none, so the fallback description is used again.
    result.merchantName = QStringLiteral("   ");
    result.date = QDate(2025, 3, 15);
    t = result.toTransaction();
    QCOMPARE(t->amount().toString(), QStringLiteral("-7"));
    QCOMPARE(t->description(), L10n::string(u"import_receipt_fallback_description"));
    QCOMPARE(t->date(), QDateTime(QDate(2025, 3, 15), QTime(0, 0), Qt::LocalTime));
}

void TestReceiptScanner::modelWay()
{
    ReceiptScanner scanner;
    auto model = std::make_shared<ScriptedLanguageModel>();
    scanner.languageModel = model;

    // The scripted model hands out its queued outcomes one per request, so each is added just
    // before the call that uses it. A merchant alone is enough for a result.
    model->addAnswer(R"({"merchantName":"DELHAIZE"})");
    std::optional<ReceiptScanResult> result = scanner.extractWithModel("DELHAIZE\nTOTAL 5,00", 0.9);
    QVERIFY(result);
    QCOMPARE(result->merchantName, QStringLiteral("DELHAIZE"));
    QVERIFY(!result->totalAmount);
    QCOMPARE(result->rawText, QStringLiteral("DELHAIZE\nTOTAL 5,00"));

    model->addFailure("model busy");
    // Must precede the call that logs; Qt Test also fails the test if the message does not appear.
    QTest::ignoreMessage(QtDebugMsg, "AI receipt extraction error: model busy");
    QVERIFY(!scanner.extractWithModel("x", 0.5));

    // A date without merchant or total is not enough for a result.
    model->addAnswer(R"({"date":"15/03/2025"})");
    QVERIFY(!scanner.extractWithModel("x", 0.5));

    // An unreadable date is dropped and the other fields are kept. The merchant comes through with
    // its blanks, untrimmed.
    model->addAnswer(R"({"merchantName":" Colruyt ","totalAmount":23.45,"date":"15 maart"})");
    result = scanner.extractWithModel("x", 0.5);
    QCOMPARE(result->merchantName, QStringLiteral(" Colruyt "));
    QCOMPARE(result->totalAmount->toString(), QStringLiteral("23.45"));
    QVERIFY(!result->date);

    model->addAnswer(R"({"merchantName":"A"})");
    scanner.extractWithModel(QString(5000, u'x'), 0.5);
    // The receipt text is cut to its first 2000 characters; the heading in front of it is not
    // counted.
    QCOMPARE(model->requests().last().prompt, QStringLiteral("Extract receipt data:\n\n") + QString(2000, u'x'));

    auto unavailable = std::make_shared<ScriptedLanguageModel>(LanguageModel::Availability::notReady);
    scanner.languageModel = unavailable;
    QVERIFY(!scanner.extractWithModel("x", 0.5));
    // Availability is checked first, so a model that is not ready receives no request at all.
    QVERIFY(unavailable->requests().isEmpty());
}

void TestReceiptScanner::modelInstructionsAndPrompt()
{
    // The size in UTF-8 bytes pins the whole wording: an edit to the instructions that alters
    // their length needs a new number here. The dash checked below takes three of those bytes.
    QCOMPARE(ReceiptAIExtractor::instructions().toUtf8().size(), 751);
    QVERIFY(ReceiptAIExtractor::instructions().contains(QStringLiteral("A PAYER \u2014 use")));
}

void TestReceiptScanner::errorsDescribeThemselves()
{
    QCOMPARE(ReceiptScanError::invalidImage().errorDescription(), L10n::string(u"error_receipt_invalid_image"));
    QCOMPARE(ReceiptScanError::ocrFailed().errorDescription(), L10n::string(u"error_receipt_ocr_failed"));
    QCOMPARE(ReceiptScanError::noDataFound().errorDescription(), L10n::string(u"error_receipt_no_data_found"));
    QVERIFY(ReceiptScanError::ocrFailed() != ReceiptScanError::noDataFound());
}

void TestReceiptScanner::invalidImages()
{
    QTemporaryDir dir;
    const QString junk = dir.filePath("junk.png");
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    for (const QString &path : {junk, dir.filePath("missing.png")}) {
        // The scanner is a temporary, gone before the wait below, so a running scan must not refer
        // back to it. The error travels in the future and is thrown again by waitForFinished().
        QFuture<ReceiptScanResult> future = ReceiptScanner().scanFile(path);
        QVERIFY_THROWS_EXCEPTION(ReceiptScanError, future.waitForFinished());
    }
    // scanNow() works without a future and throws directly; a null image is refused like an
    // unreadable file.
    QVERIFY_THROWS_EXCEPTION(ReceiptScanError, ReceiptScanner().scanNow(QImage()));
    // A header claiming 50,000 x 50,000 pixels is refused before anything is decoded.
    const QString huge = dir.filePath("huge.png");
    // Starts from a real one-pixel PNG, so that the file is recognised as a PNG and its stated
    // size can be changed.
    QImage small(1, 1, QImage::Format_Grayscale8);
    QVERIFY(small.save(huge));
    QByteArray png;
    {
        // The inner block closes the file before it is opened again for writing; the second block
        // does the same before the scan reads it.
        QFile f(huge);
        QVERIFY(f.open(QIODevice::ReadOnly));
        png = f.readAll();
    }
    // A PNG opens with 8 bytes of signature, then the 4-byte length and 4-byte type of the header
    // chunk, so the width is at byte 16 and the height at 20, both big-endian.
    qToBigEndian<quint32>(50000, png.data() + 16);
    qToBigEndian<quint32>(50000, png.data() + 20);
    {
        QFile f(huge);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png);
    }
    QFuture<ReceiptScanResult> future = ReceiptScanner().scanFile(huge);
    QVERIFY_THROWS_EXCEPTION(ReceiptScanError, future.waitForFinished());
}

void TestReceiptScanner::scansRenderedReceipts_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("merchant");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QDate>("date");
    QTest::newRow("colruyt") << colruyt << "COLRUYT" << "23.45" << QDate(2025, 3, 15);
    QTest::newRow("delhaize") << delhaize << "DELHAIZE" << "1234.56" << QDate(2025, 4, 2);
}

void TestReceiptScanner::scansRenderedReceipts()
{
    if (!m_ocr)
        QSKIP("Tesseract data for nld, fra and eng is not installed");
    QFETCH(QStringList, texts);
    QFETCH(QString, merchant);
    QFETCH(QString, total);
    QFETCH(QDate, date);
    QFuture<ReceiptScanResult> future = ReceiptScanner().scan(renderReceipt(texts));
    const ReceiptScanResult result = future.result();
    QCOMPARE(result.merchantName.value_or(QString()), merchant);
    QCOMPARE(result.totalAmount ? result.totalAmount->toString() : QString(), total);
    QCOMPARE(result.date.value_or(QDate()), date);
    // The engine may cut a printed line into a text and a price block; the raw text
    // still holds the printed lines top down, each left to right.
    qsizetype position = 0;
    // Each search starts behind the previous hit, so a word that was recognised but stands too
    // early in the raw text fails as well.
    for (const QString &text : texts) {
        const QString firstWord = text.section(u' ', 0, 0);
        const qsizetype found = result.rawText.indexOf(firstWord, position);
        QVERIFY2(found >= 0, qPrintable(firstWord));
        position = found + firstWord.size();
    }
    QVERIFY(result.confidence > 0.5);
}

void TestReceiptScanner::twoScansOnTwoThreads()
{
    if (!m_ocr)
        QSKIP("Tesseract data for nld, fra and eng is not installed");
    // Both scans are started before either result is awaited, so they can overlap; different
    // tickets make any mixing of their texts show up.
    QFuture<ReceiptScanResult> a = ReceiptScanner().scan(renderReceipt(colruyt));
    QFuture<ReceiptScanResult> b = ReceiptScanner().scan(renderReceipt(delhaize));
    QCOMPARE(a.result().merchantName, QStringLiteral("COLRUYT"));
    QCOMPARE(b.result().merchantName, QStringLiteral("DELHAIZE"));
    QCOMPARE(b.result().totalAmount->toString(), QStringLiteral("1234.56"));
}

// Provides the GUI application object that fonts and text painting need, even when drawing to an
// image.
QTEST_MAIN(TestReceiptScanner)
#include "tst_ReceiptScanner.moc"
