#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Text recognition of receipt images with Tesseract (Dutch, French and English data,
// the LSTM engine, dictionaries on). Each thread starts an engine of its own on first
// use and keeps it; an engine is never shared between threads.
class ReceiptTextRecognizer
{
public:
    struct Line
    {
        QString text;          // without its trailing line break
        double originX = 0;    // left edge / width
        double originY = 0;    // 1 - bottom edge / height: the lower-left corner, y up
        float confidence = 0;  // 0 to 1
    };

    static constexpr const char *languages = "nld+fra+eng";

    // Whether this thread's engine runs (the language data is installed).
    static bool isAvailable();
    // The lines of the image in the order the engine gives them. Throws
    // ReceiptScanError::ocrFailed when the engine cannot start.
    static QList<Line> recognize(const QImage &image);
};
