#include "import/ReceiptTextRecognizer.h"

#include "import/ReceiptScanError.h"

#include <tesseract/capi.h>

#include <dlfcn.h>

#include <memory>
#include <type_traits>

namespace {

// The engine's library is loaded on first use, not with the program: it and the
// libraries it needs (images, archives, network, OpenMP) are about forty, which every
// start would map and relocate for a scanner it rarely runs. Its C interface, so that
// nothing of it is linked.
struct Engine
{
    bool loaded = false;
    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;
    decltype(&TessBaseAPIInit2) init = nullptr;
    decltype(&TessBaseAPIEnd) end = nullptr;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode = nullptr;
    decltype(&TessBaseAPISetImage) setImage = nullptr;
    decltype(&TessBaseAPISetSourceResolution) setSourceResolution = nullptr;
    decltype(&TessBaseAPIRecognize) recognize = nullptr;
    decltype(&TessBaseAPIClear) clear = nullptr;
    decltype(&TessBaseAPIGetIterator) iterator = nullptr;
    decltype(&TessResultIteratorDelete) deleteIterator = nullptr;
    decltype(&TessResultIteratorNext) next = nullptr;
    decltype(&TessResultIteratorGetUTF8Text) text = nullptr;
    decltype(&TessDeleteText) deleteText = nullptr;
    decltype(&TessResultIteratorConfidence) confidence = nullptr;
    decltype(&TessResultIteratorGetPageIteratorConst) pageIterator = nullptr;
    decltype(&TessPageIteratorBoundingBox) boundingBox = nullptr;

    Engine()
    {
        // Kept for the life of the process: every thread's engine uses it.
        void *library = dlopen(TILLWISE_TESSERACT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        const auto resolve = [library](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        loaded = resolve(create, "TessBaseAPICreate") && resolve(destroy, "TessBaseAPIDelete")
            && resolve(init, "TessBaseAPIInit2") && resolve(end, "TessBaseAPIEnd")
            && resolve(setPageSegMode, "TessBaseAPISetPageSegMode") && resolve(setImage, "TessBaseAPISetImage")
            && resolve(setSourceResolution, "TessBaseAPISetSourceResolution")
            && resolve(recognize, "TessBaseAPIRecognize") && resolve(clear, "TessBaseAPIClear")
            && resolve(iterator, "TessBaseAPIGetIterator") && resolve(deleteIterator, "TessResultIteratorDelete")
            && resolve(next, "TessResultIteratorNext") && resolve(text, "TessResultIteratorGetUTF8Text")
            && resolve(deleteText, "TessDeleteText") && resolve(confidence, "TessResultIteratorConfidence")
            && resolve(pageIterator, "TessResultIteratorGetPageIteratorConst")
            && resolve(boundingBox, "TessPageIteratorBoundingBox");
    }
};

const Engine &engineLibrary()
{
    static const Engine library;
    return library;
}

struct ThreadEngine
{
    const Engine &library = engineLibrary();
    TessBaseAPI *api = nullptr;
    bool started = false;

    ThreadEngine()
    {
        if (!library.loaded)
            return;
        api = library.create();
        started = api && library.init(api, nullptr, ReceiptTextRecognizer::languages, tesseract::OEM_LSTM_ONLY) == 0;
        if (started)
            library.setPageSegMode(api, tesseract::PSM_AUTO);
    }
    ~ThreadEngine()
    {
        if (!api)
            return;
        library.end(api);
        library.destroy(api);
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
    const Engine &library = engine.library;
    TessBaseAPI *api = engine.api;
    library.setImage(api, gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    library.setSourceResolution(api, resolutionOf(image));
    if (library.recognize(api, nullptr) != 0) {
        library.clear(api);
        throw ReceiptScanError::ocrFailed();
    }
    // Positions are measured on the whole page.
    const double width = page.width();
    const double height = page.height();
    const std::unique_ptr<TessResultIterator, decltype(library.deleteIterator)> it(library.iterator(api),
                                                                                   library.deleteIterator);
    if (it) {
        do {
            const std::unique_ptr<char, decltype(library.deleteText)> utf8(library.text(it.get(), tesseract::RIL_TEXTLINE),
                                                                           library.deleteText);
            if (!utf8)
                continue;
            QString text = QString::fromUtf8(utf8.get());
            while (text.endsWith(u'\n'))
                text.chop(1);
            if (text.trimmed().isEmpty())
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            library.boundingBox(library.pageIterator(it.get()), tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
            left += area.left();
            bottom += area.top();
            lines.append({text, left / width, 1.0 - bottom / height,
                          library.confidence(it.get(), tesseract::RIL_TEXTLINE) / 100.0f});
        } while (library.next(it.get(), tesseract::RIL_TEXTLINE));
    }
    library.clear(api);
    return lines;
}
