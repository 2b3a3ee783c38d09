/*
 * Draws transactions as a PDF in memory: a title block, three totals, the spending by category and
 * a table of the rows. render() moves a cursor down the page in points and asks Drawing::room()
 * before a block whether it still fits or a new page must begin. The writer, the painter, the page
 * number and whether the page still awaits its number are shared through one PDFPageState. The
 * totals come from figures(), which adds only the rows counted in euros, while the table lists
 * every row.
 */
#include "data/PDFReportRenderer.h"

#include "core/CalendarDates.h"
#include "data/CSVExportService.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "localization/MoneyText.h"
#include "model/CountedRows.h"
#include "model/TransactionCategory.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace {

using R = PDFReportRenderer;

struct Palette
{
    QColor accent = QColor::fromRgbF(0.25f, 0.47f, 0.85f);
    QColor positive = QColor::fromRgbF(0.2f, 0.7f, 0.45f);
    QColor negative = QColor::fromRgbF(0.95f, 0.55f, 0.25f);
    QColor secondary = QColor::fromRgbF(0.45f, 0.45f, 0.45f);
    QColor primary = QColor::fromRgbF(0.1f, 0.1f, 0.1f);
    QColor rule = QColor::fromRgbF(0.85f, 0.85f, 0.85f);
};

// One palette for the process, made on first use; C++ makes that initialisation thread-safe, and
// it is only read afterwards.
const Palette &palette()
{
    static const Palette colours;
    return colours;
}

// Sizes are in points, the unit of the page as well, so text() can add a font's size to the
// cursor. Each member is an object of its own because Drawing tells fonts apart by address.
struct Fonts
{
    static QFont make(double size, bool bold)
    {
        QFont font(QStringLiteral("Helvetica"));
        font.setPointSizeF(size);
        font.setBold(bold);
        return font;
    }
    QFont title = make(22, true);
    QFont line = make(9, false);
    QFont heading = make(13, true);
    QFont label = make(9, false);
    QFont figure = make(14, true);
    QFont categoryName = make(10, false);
    QFont categoryAmount = make(10, true);
    QFont columnHeader = make(8, true);
    QFont cell = make(9, false);
    QFont pageNumber = make(8, false);
};

// One drawing of a report.
class Drawing
{
public:
    // Remembers the font and colour last given to the painter, to skip setting them again. Both
    // start out matching nothing, so the first text sets them. The state is held by reference and
    // must outlive the drawing.
    explicit Drawing(PDFPageState &state) : m_state(state) {}

    // Text with its baseline `size` below the cursor (the cursor is the text's top).
    void text(const QString &text, double x, double cursor, const QFont &font, const QColor &colour)
    {
        QPainter &painter = *m_state.painter;
        // Compared by address, not by value: pass a font that lives as long as the drawing. A
        // temporary could reuse the address of an earlier one and be drawn in the wrong font.
        if (&font != m_font) {
            painter.setFont(font);
            m_font = &font;
        }
        if (colour != m_colour) {
            painter.setPen(colour);
            m_colour = colour;
        }
        // The report's two faces have no narrow no-break space (ICU's before "PM", between
        // French thousands): the plain no-break space keeps the words together without
        // pulling in a third face.
        if (text.contains(QChar(0x202F)))
            painter.drawText(QPointF(x, cursor + font.pointSizeF()), QString(text).replace(QChar(0x202F), QChar(0x00A0)));
        else
            painter.drawText(QPointF(x, cursor + font.pointSizeF()), text);
    }

    void rule(double y)
    {
        QPainter &painter = *m_state.painter;
        painter.setPen(QPen(palette().rule, 0.5));
        painter.drawLine(QPointF(R::left, y), QPointF(R::right, y));
        // The line has replaced the painter's pen, so the remembered colour is dropped. Otherwise
        // a text in the same colour as the one before would skip setPen() and come out in the
        // rule's grey.
        m_colour = QColor();
    }

    // Draws the page's number once: the flag turns a second call on the same page into nothing
    // until room() opens another.
    void finishPage(const Fonts &fonts)
    {
        if (!m_state.pageOpen)
            return;
        // Baseline 20 points above the bottom edge.
        text(QString::number(m_state.pageNumber), R::left + (R::right - R::left) - 20,
             R::pageHeight - 20 - fonts.pageNumber.pointSizeF(), fonts.pageNumber, palette().secondary);
        m_state.pageOpen = false;
    }

    // The cursor where a block of `height` fits: this one, or the top of a new page.
    double room(double cursor, double height, const Fonts &fonts)
    {
        // A block that ends exactly at the bottom still fits. The height is only tested, so the
        // caller moves the cursor itself, and a block taller than a page is not split.
        if (cursor + height <= R::bottom)
            return cursor;
        // Must come before newPage(), since whatever is drawn after that lands on the next page,
        // and before the increment, so the old page gets its own number.
        finishPage(fonts);
        m_state.writer->newPage();
        ++m_state.pageNumber;
        m_state.pageOpen = true;
        return R::top;
    }

private:
    PDFPageState &m_state;
    const QFont *m_font = nullptr;
    QColor m_colour;
};

// The report's figures are in euros.
constexpr QStringView reportCurrency = u"EUR";

// Spending is held as a positive magnitude, so the balance is income minus spending.
struct Figures
{
    Decimal income;
    Decimal spending;
    QList<std::pair<TransactionCategory, Decimal>> byCategory;  // largest first
    qsizetype otherCurrency = 0;  // rows listed but not added: a dollar is no euro
};

// Adds up the rows that countedRows() keeps for euros. Spending without a category enters the
// total but no category sum: an income of 2000, a spending of 50 with a category and one of 20
// without give income 2000, spending 70 and a single category of 50. A row that counts as neither
// is added nowhere.
Figures figures(const QList<Transaction> &transactions)
{
    Figures result;
    QHash<TransactionCategory, Decimal> sums;
    CountingRule rule;
    rule.currencyCode = reportCurrency.toString();
    const CountedRows counted = countedRows(transactions, rule);
    result.otherCurrency = counted.otherCurrency;
    for (const Transaction &row : counted.rows) {
        if (row.countsAsIncome()) {
            result.income += row.amount();
        } else if (row.countsAsSpending()) {
            const Decimal magnitude = row.amount().abs();
            result.spending += magnitude;
            if (const auto category = row.category())
                sums[*category] += magnitude;
        }
    }
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        result.byCategory.append({it.key(), it.value()});
    // Equal sums in the categories' own order, so that a report does not change by chance.
    std::sort(result.byCategory.begin(), result.byCategory.end(), [](const auto &a, const auto &b) {
        if (a.second != b.second)
            return a.second > b.second;
        return int(a.first) < int(b.first);
    });
    return result;
}

// The embedding, override and isolate controls of Unicode, which can change the order in which the
// text around them is shown.
bool isBidiControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

// Counts code points rather than UTF-16 units, and the direction controls it drops do not use up
// the maximum. The cut is not marked in the text.
QString PDFReportRenderer::cellText(const QString &text, qsizetype maximumCharacters)
{
    QString cut;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size() && characters < maximumCharacters; ++i) {
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        // A surrogate pair is taken whole, so the cut never splits it: with a maximum of 1, an
        // emoji followed by "a" gives the emoji's two units. A surrogate without its partner
        // counts as one character.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        if (!isBidiControl(c)) {
            cut += QStringView(text).mid(i, units);
            ++characters;
        }
        // The loop adds one itself, so only the second unit of a pair is skipped here.
        i += units - 1;
    }
    return cut;
}

// Returns the finished bytes, or none when painting cannot begin, which
// PDFExportService::exportFile() takes as failure.
QByteArray PDFReportRenderer::render(const QList<Transaction> &transactions, const QDateTime &generatedAt)
{
    const QList<Transaction> rows = newestFirst(transactions);
    const Fonts fonts;
    const Palette &colours = palette();
    const QLocale locale = L10n::activeLocale();
    const QTimeZone calendar = CalendarDates::current();

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and the painter live in this inner scope, so both are done with the buffer
        // before its bytes are returned.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so the page size, the font sizes and
        // the cursor steps can be mixed freely.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(pageWidth, pageHeight), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setCreator(QString());
        QPainter painter;
        if (!painter.begin(&writer))
            return QByteArray();
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Beginning to paint already opens the first page, so the state starts at page 1, open,
        // without a newPage().
        PDFPageState state{&writer, &painter, 1, true};
        Drawing draw(state);

        // Title block.
        double cursor = top;
        draw.text(L10n::app_name(), left, cursor, fonts.title, colours.accent);
        cursor += 28;
        draw.text(LocaleText::longDate(generatedAt, calendar) + u' '
                      + IcuFormat::date(generatedAt, u"jmm", locale, calendar),
                  left, cursor, fonts.line, colours.secondary);
        cursor += 14;
        // The rows are newest first, so last() is the start of the period and first() its end.
        // Neither may be called on an empty list.
        if (!rows.isEmpty()) {
            draw.text(LocaleText::mediumDate(rows.last().date(), calendar) + QStringLiteral(" \u2013 ")
                          + LocaleText::mediumDate(rows.first().date(), calendar),
                      left, cursor, fonts.line, colours.secondary);
            cursor += 14;
        }
        draw.rule(cursor + 4);
        cursor += 10;

        // Overview.
        const Figures totals = figures(rows);
        // The 70 points hold the whole section: 20 for the heading, 36 for the figures and 14 for
        // the currency note. On a new page the gap of 18 falls away, as room() returns the top.
        cursor = draw.room(cursor + 18, 70, fonts);
        draw.text(L10n::mac_group_overview(), left, cursor, fonts.heading, colours.primary);
        cursor += 20;
        const struct
        {
            QString label;
            Decimal figure;
            QColor colour;
        } columns[] = {{L10n::income(), totals.income, colours.positive},
                       {L10n::mac_spent(), totals.spending, colours.negative},
                       {L10n::mac_safe_to_spend(), totals.income - totals.spending, colours.accent}};
        for (int i = 0; i < 3; ++i) {
            const double x = left + i * (right - left) / 3;
            draw.text(columns[i].label, x, cursor, fonts.label, colours.secondary);
            draw.text(MoneyText::euroFormatted(columns[i].figure), x, cursor + 14, fonts.figure, columns[i].colour);
        }
        cursor += 36;
        if (totals.otherCurrency > 0) {
            draw.text(L10n::amounts_other_currency_not_counted(reportCurrency.toString()), left, cursor, fonts.line,
                      colours.secondary);
            cursor += 14;
        }

        // Spending by category.
        cursor += 18;
        if (!totals.byCategory.isEmpty()) {
            // Room for the heading (20) and one row (18), so the heading does not stand alone at
            // the foot of a page.
            cursor = draw.room(cursor, 40, fonts);
            draw.text(L10n::mac_spending_by_category(), left, cursor, fonts.heading, colours.primary);
            cursor += 20;
            for (const auto &[category, sum] : totals.byCategory) {
                cursor = draw.room(cursor, 18, fonts);
                draw.text(L10n::categoryName(rawValue(category)), left, cursor, fonts.categoryName, colours.primary);
                draw.text(MoneyText::euroFormatted(sum), 465, cursor, fonts.categoryAmount, colours.primary);
                cursor += 18;
            }
        }

        // The transactions.
        cursor = draw.room(cursor + 18, 46, fonts);
        draw.text(L10n::mac_nav_transactions(), left, cursor, fonts.heading, colours.primary);
        cursor += 20;
        // The rows below repeat the positions 40, 120, 340 and 475, so a column must be moved in
        // both places.
        draw.text(L10n::select_date(), 40, cursor, fonts.columnHeader, colours.secondary);
        draw.text(L10n::column_role_counterparty(), 120, cursor, fonts.columnHeader, colours.secondary);
        draw.text(L10n::category_label(), 340, cursor, fonts.columnHeader, colours.secondary);
        draw.text(L10n::amount(), 475, cursor, fonts.columnHeader, colours.secondary);
        cursor += 12;
        draw.rule(cursor);
        if (!rows.isEmpty()) {
            cursor += 6;
            // Each name is looked up once: a lookup reads the language preference afresh.
            QHash<TransactionCategory, QString> categoryNames;
            for (const Transaction &row : rows) {
                // Tested for each row, so the table runs over as many pages as it needs; the
                // column headers are drawn only once.
                cursor = draw.room(cursor, 18, fonts);
                draw.text(LocaleText::mediumDate(row.date(), calendar), 40, cursor, fonts.cell, colours.primary);
                draw.text(cellText(row.merchantKey()), 120, cursor, fonts.cell, colours.primary);
                QString categoryName = QStringLiteral("\u2014");
                if (const auto category = row.category()) {
                    auto name = categoryNames.constFind(*category);
                    if (name == categoryNames.cend())
                        name = categoryNames.insert(*category, L10n::categoryName(rawValue(*category)));
                    categoryName = *name;
                }
                draw.text(categoryName, 340, cursor, fonts.cell, colours.primary);
                // Shown in the row's own currency, including rows left out of the totals. A zero
                // amount is not negative and takes the positive colour.
                draw.text(MoneyText::formatted(row.amount(), row.currency()), 475, cursor, fonts.cell,
                          row.amount().isNegative() ? colours.negative : colours.positive);
                cursor += 18;
            }
        }
        // room() numbers a page only on leaving it, so the last one gets its number here, while
        // the painter is still active.
        draw.finishPage(fonts);
        painter.end();
    }
    return buffer.data();
}
