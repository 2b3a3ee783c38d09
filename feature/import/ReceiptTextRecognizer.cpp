#include "import/ReceiptTextRecognizer.h"

#include "import/ReceiptScanError.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>

namespace {

struct ThreadEngine
{
    std::unique_ptr<tesseract::TessBaseAPI> api;
    bool started = false;

    ThreadEngine()
        : api(std::make_unique<tesseract::TessBaseAPI>())
    {
        started = api->Init(nullptr, ReceiptTextRecognizer::languages, tesseract::OEM_LSTM_ONLY) == 0;
        if (started)
            api->SetPageSegMode(tesseract::PSM_AUTO);
    }
    ~ThreadEngine()
    {
        if (api)
            api->End();
    }
};

ThreadEngine &threadEngine()
{
    thread_local ThreadEngine engine;
    return engine;
}

// The resolution the image says it has; a typical receipt scan when it says nothing useful.
int resolutionOf(const QImage &image)
{
    const int dpi = qRound(image.dotsPerMeterX() * 0.0254);
    return dpi >= 70 && dpi <= 2400 ? dpi : 300;
}

// The part of the page that holds ink, with a margin: a receipt photographed on a
// large white ground costs the engine nothing for the white.
QRect inkedArea(const QImage &gray)
{
    int top = gray.height(), bottom = -1, left = gray.width(), right = -1;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            if (row[x] < 160) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    if (bottom < 0)
        return {};
    constexpr int margin = 24;
    return QRect(QPoint(left - margin, top - margin), QPoint(right + margin, bottom + margin)).intersected(gray.rect());
}

} // namespace

bool ReceiptTextRecognizer::isAvailable()
{
    return threadEngine().started;
}

QList<ReceiptTextRecognizer::Line> ReceiptTextRecognizer::recognize(const QImage &image)
{
    ThreadEngine &engine = threadEngine();
    if (!engine.started)
        throw ReceiptScanError::ocrFailed();
    QList<Line> lines;
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return lines;
    const QImage page = image.convertToFormat(QImage::Format_Grayscale8);
    const QRect area = inkedArea(page);
    if (area.isEmpty())
        return lines;
    const QImage gray = page.copy(area);
    tesseract::TessBaseAPI &api = *engine.api;
    api.SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    api.SetSourceResolution(resolutionOf(image));
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        throw ReceiptScanError::ocrFailed();
    }
    // Positions are measured on the whole page.
    const double width = page.width();
    const double height = page.height();
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            const std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!utf8)
                continue;
            QString text = QString::fromUtf8(utf8.get());
            while (text.endsWith(u'\n'))
                text.chop(1);
            if (text.trimmed().isEmpty())
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
            left += area.left();
            bottom += area.top();
            lines.append({text, left / width, 1.0 - bottom / height, it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f});
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return lines;
}
