/*
 * Turns a receipt image into a merchant, a total and a date. The two asynchronous entry points run
 * scanNow on a pool thread; it checks the image size, recognises the text and puts the blocks in
 * reading order. The model is asked first, and its answer is taken whole if it holds a merchant or
 * a total. Otherwise the fixed rules search the ordered blocks, and they depend on that order: the
 * merchant is sought near the top, and an amount may stand in a block after its label.
 */
#include "import/ReceiptScanner.h"

#include "core/Clock.h"
#include "core/IcuRegex.h"
#include "import/DatePatternReader.h"
#include "import/ImportKeywords.h"
#include "import/ReaderText.h"
#include "import/ReceiptAIExtractor.h"
#include "import/ReceiptScanError.h"
#include "import/ReceiptTextRecognizer.h"
#include "import/StatementAmount.h"
#include "platform/LanguageModel.h"

#include <QImageReader>
#include <QLoggingCategory>
#include <QPromise>
#include <QtConcurrent>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale.h>

Q_LOGGING_CATEGORY(receiptScannerLog, "ReceiptScanner")

namespace {

// A number with two decimals that neither starts nor ends inside a longer run of
// digits; thousands groups ("1.234,56") are part of it.
#define RECEIPT_NUMBER u"((?<![0-9])(?:[0-9]{1,3}(?:[.,][0-9]{3})+|[0-9]+)[.,][0-9]{2}(?![0-9]))"

// Ordered from the strongest evidence to the weakest: currency before the number, currency after
// it, then a bare number. Group 1 is the number in each pattern. The index must be 0 to 4, as in
// the loop of firstAmount.
const IcuRegex &amountPattern(int index)
{
    static const IcuRegex patterns[] = {
        IcuRegex(u"\u20AC\\s*" RECEIPT_NUMBER, IcuRegex::caseInsensitive),
        IcuRegex(u"EUR\\s*" RECEIPT_NUMBER, IcuRegex::caseInsensitive),
        IcuRegex(RECEIPT_NUMBER u"\\s*\u20AC", IcuRegex::caseInsensitive),
        IcuRegex(RECEIPT_NUMBER u"\\s*EUR", IcuRegex::caseInsensitive),
        IcuRegex(RECEIPT_NUMBER, IcuRegex::caseInsensitive),
    };
    return patterns[index];
}

// A plain substring search: callers pass lowered text, so a listed word must be lower case to
// match, and it also matches inside a longer word.
bool containsAny(const QString &lower, const QStringList &words)
{
    return std::any_of(words.begin(), words.end(), [&](const QString &w) { return lower.contains(w); });
}

// The whole text reads as a C floating-point number (decimal or hexadecimal, exponent,
// inf, nan), whatever the process locale.
bool readsAsCNumber(const QString &text)
{
    // Created once and kept for the life of the process. Plain strtod follows the process locale,
    // and under one with a decimal comma it would stop at the dot of "12.50".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toUtf8();
    // An embedded NUL would end the C string early, so that "12", NUL, "abc" would pass as the
    // number 12.
    if (bytes.isEmpty() || bytes.contains('\0'))
        return false;
    char *end = nullptr;
    strtod_l(bytes.constData(), &end, cLocale);
    // Something must have been consumed and nothing may be left over: "1e5" passes, "12 st" does
    // not.
    return end != bytes.constData() && *end == '\0';
}

qsizetype letterCount(const QString &text)
{
    qsizetype letters = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = text[i].isHighSurrogate() && i + 1 < text.size()
            ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (QChar::isLetter(c))
            ++letters;
        // A surrogate pair is one code point, so its second half is skipped and the letter counts
        // once.
        if (c > 0xFFFF)
            ++i;
    }
    return letters;
}

QImage decodedImage(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    // The size is asked for before decoding, so an oversized picture is refused before its pixels
    // are read. The product is taken in 64 bits: 50,000 by 50,000 is 2.5 billion, more than a
    // 32-bit int holds.
    if (!size.isValid() || qint64(size.width()) * size.height() > ReceiptScanner::largestImagePixels)
        throw ReceiptScanError::invalidImage();
    QImage image = reader.read();
    if (image.isNull())
        throw ReceiptScanError::invalidImage();
    return image;
}

} // namespace

ReceiptScanner::ReceiptScanner()
    : languageModel(LanguageModel::system())
{
}

QList<ReceiptScanner::TextBlock> ReceiptScanner::readingOrder(QList<TextBlock> blocks)
{
    // A total order first, so that any input order gives the same lines.
    std::sort(blocks.begin(), blocks.end(), [](const TextBlock &a, const TextBlock &b) {
        // y grows upwards, so the larger value is higher on the receipt and comes first.
        if (a.originY != b.originY)
            return a.originY > b.originY;
        if (a.originX != b.originX)
            return a.originX < b.originX;
        if (a.text != b.text)
            return a.text < b.text;
        return a.confidence < b.confidence;
    });
    QList<TextBlock> ordered;
    ordered.reserve(blocks.size());
    qsizetype lineStart = 0;
    while (lineStart < blocks.size()) {
        const double top = blocks[lineStart].originY;
        qsizetype lineEnd = lineStart + 1;
        // The distance is measured from the line's first block, not from the previous one, so a
        // slanted row cannot chain on without end. With heights 0.90, 0.89 and 0.875 the third
        // block starts a new line: it is 0.025 below the first, though only 0.015 below the
        // second.
        while (lineEnd < blocks.size() && top - blocks[lineEnd].originY <= sameLineDistance)
            ++lineEnd;
        QList<TextBlock> line = blocks.mid(lineStart, lineEnd - lineStart);
        std::stable_sort(line.begin(), line.end(), [](const TextBlock &a, const TextBlock &b) { return a.originX < b.originX; });
        ordered += line;
        lineStart = lineEnd;
    }
    return ordered;
}

ReceiptScanner::Recognition ReceiptScanner::recognizeText(const QImage &image)
{
    QList<TextBlock> blocks;
    for (const ReceiptTextRecognizer::Line &line : ReceiptTextRecognizer::recognize(image))
        blocks.append({line.text, line.originX, line.originY, line.confidence});
    Recognition recognition;
    recognition.blocks = readingOrder(std::move(blocks));
    QStringList texts;
    double sum = 0;
    for (const TextBlock &block : recognition.blocks) {
        texts.append(block.text);
        sum += block.confidence;
    }
    recognition.rawText = texts.join(u'\n');
    // The guard avoids dividing zero by zero when nothing was recognised.
    recognition.confidence = recognition.blocks.isEmpty() ? 0.0 : sum / double(recognition.blocks.size());
    return recognition;
}

// Tries the patterns in order and looks only at the first match of each; a rejected match leads to
// the next pattern, not to a later match. "2 x 3,00 EUR 6,00" gives 6.00, because the pattern with
// EUR in front is tried before the bare number that would find 3,00.
std::optional<Decimal> ReceiptScanner::firstAmount(QStringView line)
{
    for (int i = 0; i < 5; ++i) {
        const std::optional<QStringList> groups = amountPattern(i).firstMatchGroups(line);
        if (!groups || groups->size() < 2)
            continue;
        // The pattern guarantees a mark and two digits at the end, so the third character from the
        // end exists and is the decimal mark. For "1.234,56" it is the comma and the head is
        // "1.234", which holds no comma, so the number goes on to be parsed.
        const QString &number = groups->at(1);
        // Grouping and decimal marks must differ: "1,234,56" is no amount.
        const QChar decimalMark = number.at(number.size() - 3);
        const QString head = number.first(number.size() - 3);
        if (head.contains(decimalMark))
            continue;
        const std::optional<Decimal> amount = parseStatementAmount(number);
        // The patterns capture no sign, so "-5,00" counts as 5.00; a zero amount is passed over.
        if (amount && *amount > Decimal(0))
            return amount;
    }
    return std::nullopt;
}

// Works through three passes of falling certainty and returns at the first hit: blocks with a
// total word, blocks with an amount word, then the largest amount found. The strict order keeps a
// larger figure, such as cash handed over, from beating a labelled total.
std::optional<Decimal> ReceiptScanner::extractTotalAmount(const QList<TextBlock> &blocks)
{
    const QStringList &vatWords = ImportKeywords::list(u"receiptVatWords");
    const QStringList &totalWords = ImportKeywords::list(u"receiptTotalWords");
    const QStringList &subtotalWords = ImportKeywords::list(u"receiptSubtotalWords");
    const QStringList &amountWords = ImportKeywords::list(u"receiptAmountWords");
    QStringList lower;
    for (const TextBlock &block : blocks)
        lower.append(block.text.toLower());
    const qsizetype n = blocks.size();

    // Total lines; a subtotal line is no total.
    for (qsizetype i = 0; i < n; ++i) {
        // The subtotal test is separate because a total word can be part of a subtotal word and
        // would match there too.
        if (containsAny(lower[i], vatWords) || !containsAny(lower[i], totalWords) || containsAny(lower[i], subtotalWords))
            continue;
        if (const std::optional<Decimal> amount = firstAmount(blocks[i].text))
            return amount;
        // Label and amount are often recognised as separate blocks, so the next two are searched
        // as well. A tax block among them is skipped but still uses up one of the two places.
        for (qsizetype next = i + 1; next <= i + 2 && next < n; ++next) {
            if (lower[next].contains(u"btw") || lower[next].contains(u"tva"))
                continue;
            if (const std::optional<Decimal> amount = firstAmount(blocks[next].text))
                return amount;
        }
    }
    // Amount lines.
    for (qsizetype i = 0; i < n; ++i) {
        if (containsAny(lower[i], vatWords) || !containsAny(lower[i], amountWords))
            continue;
        if (const std::optional<Decimal> amount = firstAmount(blocks[i].text))
            return amount;
        // This weaker label looks only one block ahead.
        if (i + 1 < n) {
            if (const std::optional<Decimal> amount = firstAmount(blocks[i + 1].text))
                return amount;
        }
    }
    // The largest amount off tax lines.
    std::optional<Decimal> largest;
    for (qsizetype i = 0; i < n; ++i) {
        // A percent sign also rules a block out, since a rate such as "21,00%" would otherwise
        // read as the amount 21.00.
        if (lower[i].contains(u"btw") || lower[i].contains(u"tva") || lower[i].contains(u'%'))
            continue;
        if (const std::optional<Decimal> amount = firstAmount(blocks[i].text); amount && (!largest || *amount > *largest))
            largest = amount;
    }
    return largest;
}

// Returns the first of the top eight blocks that passes every filter, trimmed; a name further down
// is not considered.
std::optional<QString> ReceiptScanner::extractMerchantName(const QList<TextBlock> &blocks)
{
    static const IcuRegex dateOrTime(u"^\\d+[/:.-]\\d+");
    static const IcuRegex price(u"^\\d+[.,]\\d{2}\\s*\u20AC?");
    const QStringList &skipWords = ImportKeywords::list(u"receiptMerchantSkipWords");
    for (qsizetype i = 0; i < std::min<qsizetype>(blocks.size(), 8); ++i) {
        const QString text = trimmedWhitespace(blocks[i].text);
        // The date and price patterns are tested at the start only, so "12:30 Kassa 2" and "3,50
        // Koffie" are skipped whole. The number test still matters after the letter count: "nan"
        // and "0xabc" have more than two letters but read as C numbers.
        if (containsAny(text.toLower(), skipWords) || dateOrTime.matchesAtStart(text) || letterCount(text) <= 2
            || price.matchesAtStart(text) || text.size() < 3 || readsAsCNumber(text))
            continue;
        return text;
    }
    return std::nullopt;
}

std::optional<QDate> ReceiptScanner::extractDate(const QList<TextBlock> &blocks)
{
    static const IcuRegex fourDigitYear(u"(\\d{2})[/.-](\\d{2})[/.-](\\d{4})");
    static const IcuRegex twoDigitYear(u"(\\d{2})[/.-](\\d{2})[/.-](\\d{2})");
    // Read once, so both ends of the accepted period come from the same moment.
    const QDateTime now = Clock::now();
    const QDateTime yearAgo = now.addYears(-1);
    // The four-digit year goes first: on "05/03/2024" the two-digit pattern would match just
    // "05/03/20".
    const std::pair<const IcuRegex *, QStringView> patterns[] = {{&fourDigitYear, u"dd/MM/yyyy"},
                                                                 {&twoDigitYear, u"dd/MM/yy"}};
    for (const TextBlock &block : blocks) {
        for (const auto &[pattern, format] : patterns) {
            const std::optional<QStringList> match = pattern->firstMatchGroups(block.text);
            if (!match)
                continue;
            QString text = match->first();
            // Both formats use slashes, so "05-03-2024" and "05.03.2024" become "05/03/2024"
            // before reading.
            text.replace(u'-', u'/').replace(u'.', u'/');
            const std::optional<QDate> day = DatePatternReader::read(text, format, "nl_BE");
            if (!day)
                continue;
            const std::optional<QDateTime> midnight = localMidnight(day->year(), day->month(), day->day());
            // A future or older date is passed over and the search goes on. The lower bound keeps
            // the time of day: at 14:00 on 10 March 2025, midnight of 10 March 2024 is already too
            // old and 11 March 2024 is the first day accepted.
            if (midnight && *midnight <= now && *midnight >= yearAgo)
                return day;
        }
    }
    return std::nullopt;
}

std::optional<ReceiptScanResult> ReceiptScanner::extractWithModel(const QString &rawText, double confidence) const
{
    // A scanner without a model is valid and simply leaves the work to the rules.
    if (!languageModel || !languageModel->isAvailable())
        return std::nullopt;
    QString failure;
    const std::optional<ReceiptAIExtractor::Extraction> extraction =
        ReceiptAIExtractor().extract(rawText, *languageModel, &failure);
    if (!extraction) {
        qCDebug(receiptScannerLog, "AI receipt extraction error: %s", qUtf8Printable(failure));
        return std::nullopt;
    }
    // A date alone is not enough and sends the scan to the rules. With a merchant but no total the
    // answer is kept, and the rules do not fill the gap.
    if (!extraction->totalAmount && !extraction->merchantName)
        return std::nullopt;
    return ReceiptScanResult{extraction->merchantName, extraction->totalAmount, extraction->date, rawText, confidence};
}

ReceiptScanResult ReceiptScanner::scanNow(const QImage &image) const
{
    // Checked here as well because scan and direct callers pass images that never went through
    // decodedImage.
    if (image.isNull() || qint64(image.width()) * image.height() > largestImagePixels)
        throw ReceiptScanError::invalidImage();
    const Recognition recognition = recognizeText(image);
    if (std::optional<ReceiptScanResult> result = extractWithModel(recognition.rawText, recognition.confidence)) {
        qCDebug(receiptScannerLog, "AI extraction succeeded");
        return *result;
    }
    qCDebug(receiptScannerLog, "AI extraction unavailable or failed, using regex fallback");
    return ReceiptScanResult{extractMerchantName(recognition.blocks), extractTotalAmount(recognition.blocks),
                             extractDate(recognition.blocks), recognition.rawText, recognition.confidence};
}

QFuture<ReceiptScanResult> ReceiptScanner::scan(const QImage &image) const
{
    // The task owns a copy, whose shared pointer keeps the model alive even if this scanner is
    // destroyed before the scan ends.
    const ReceiptScanner scanner = *this;
    return QtConcurrent::run([scanner, image](QPromise<ReceiptScanResult> &promise) {
        try {
            promise.addResult(scanner.scanNow(image));
        } catch (...) {
            // Hands the exception to the future, so whoever asks for the result receives it on
            // their own thread.
            promise.setException(std::current_exception());
        }
    });
}

QFuture<ReceiptScanResult> ReceiptScanner::scanFile(const QString &path) const
{
    const ReceiptScanner scanner = *this;
    return QtConcurrent::run([scanner, path](QPromise<ReceiptScanResult> &promise) {
        try {
            // Decoding inside the task keeps file reading off the caller's thread and sends an
            // unreadable image down the same error path.
            promise.addResult(scanner.scanNow(decodedImage(path)));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}
