#pragma once

#include "model/Transaction.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

class QPainter;
class QPdfWriter;

// Where the drawing of a report stands: the document, the current page's number (1 for
// the first) and whether a page is begun and not yet finished.
struct PDFPageState
{
    QPdfWriter *writer = nullptr;
    QPainter *painter = nullptr;
    qint64 pageNumber = 1;
    bool pageOpen = false;
};

// The A4 report of a list of transactions (595 x 842 pt, one unit a point): title block,
// overview (income, spent, safe to spend), spending by category, and every transaction
// in a table over as many pages as it needs, each page numbered at its foot. Texts in
// Helvetica (Nimbus Sans here), money in euros in the Belgian Dutch form, dates in the
// language of the texts. Counterparties are outside text: bidi controls are dropped so
// that none can reorder its row. Any thread (Qt's PDF engine needs no GUI thread).
class PDFReportRenderer
{
public:
    // The PDF bytes; empty when the document could not be made.
    static QByteArray render(const QList<Transaction> &transactions, const QDateTime &generatedAt);

    // The layout, with a cursor measured down from the top edge.
    static constexpr double pageWidth = 595;
    static constexpr double pageHeight = 842;
    static constexpr double left = 40;
    static constexpr double right = 555;
    static constexpr double top = 40;
    static constexpr double bottom = 802;

    // The first 30 characters (code points, so no pair is split) of the text, without
    // bidi controls (U+202A-202E, U+2066-2069).
    static QString cellText(const QString &text, qsizetype maximumCharacters = 30);

    PDFReportRenderer() = delete;
};
