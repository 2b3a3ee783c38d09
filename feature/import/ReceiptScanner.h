#pragma once

#include "core/Decimal.h"
#include "import/ReceiptScanResult.h"

#include <QDate>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class LanguageModel;

// Reads a merchant, a total and a date from a photographed receipt: Tesseract for the
// text, then the on-device model, and fixed Dutch, French and English rules when the
// model gives nothing. A value type; scans run in the thread pool and answer a future
// that fails with ReceiptScanError.
class ReceiptScanner
{
public:
    // One recognised line.
    struct TextBlock
    {
        QString text;
        double originX = 0;   // lower-left corner, normalised, x to the right
        double originY = 0;   // lower-left corner, normalised, y up
        float confidence = 0;

        bool operator==(const TextBlock &) const = default;
    };

    struct Recognition
    {
        QList<TextBlock> blocks;   // reading order
        QString rawText;
        double confidence = 0;
    };

    static constexpr qint64 largestImagePixels = 40'000'000;
    static constexpr double sameLineDistance = 0.02;

    std::shared_ptr<LanguageModel> languageModel;

    ReceiptScanner();

    QFuture<ReceiptScanResult> scan(const QImage &image) const;
    // An image file, decoded with QImageReader (its allocation limit kept).
    QFuture<ReceiptScanResult> scanFile(const QString &path) const;
    // The scan on the calling thread (a worker: it blocks on recognition and the model).
    ReceiptScanResult scanNow(const QImage &image) const;

    static Recognition recognizeText(const QImage &image);
    // Blocks grouped into printed lines (top down; a block within 0.02 of its line's
    // first block joins it), each line ordered left to right. Deterministic for any
    // input order.
    static QList<TextBlock> readingOrder(QList<TextBlock> blocks);

    std::optional<ReceiptScanResult> extractWithModel(const QString &rawText, double confidence) const;
    static std::optional<QString> extractMerchantName(const QList<TextBlock> &blocks);
    static std::optional<Decimal> extractTotalAmount(const QList<TextBlock> &blocks);
    static std::optional<QDate> extractDate(const QList<TextBlock> &blocks);
    static std::optional<Decimal> firstAmount(QStringView line);
};
