/*
 * Paints a cell in three layers: the style's item panel, the text, and the focus frame on top.
 * paint() gets the text from laid(), which keeps prepared layouts for one font, so a text met
 * before is drawn without being laid out again. These layouts are changed from const methods and
 * shared by the cells the delegate paints.
 */
#include "ledger/TransactionCellDelegate.h"

#include <QApplication>
#include <QBrush>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {

QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

QPalette::ColorGroup colorGroup(const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return option.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
}

}  // namespace

void TransactionCellDelegate::paintPanel(QPainter *painter, const QStyleOptionViewItem &option)
{
    // The option as the view gives it holds no text, so the style does not lay one out
    // to find where the selection goes.
    styleOf(option)->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
}

void TransactionCellDelegate::paintFocus(QPainter *painter, const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_HasFocus))
        return;
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    // Some styles draw the frame only after keyboard navigation; the first flag asks for it after
    // a mouse click too.
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    focus.backgroundColor =
        option.palette.color(group, option.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
    styleOf(option)->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
}

// The reference points into m_laid and holds only until the next call, which may empty the hash or
// make it grow.
const TransactionCellDelegate::Laid &TransactionCellDelegate::laid(const QString &text, const QFont &font) const
{
    // A zero height also leads here, so the height is measured even when the font equals m_font.
    if (font != m_font || m_fontHeight == 0) {
        m_laid.clear();
        m_font = font;
        m_fontHeight = QFontMetrics(font).height();
    }
    if (const auto found = m_laid.constFind(text); found != m_laid.constEnd())
        return *found;
    // Emptying everything at the limit bounds the memory without tracking use; texts still needed
    // are laid out again as they come up.
    if (m_laid.size() >= keptTexts)
        m_laid.clear();
    Laid entry;
    entry.full.setTextFormat(Qt::PlainText);
    entry.full.setText(text);
    entry.full.prepare(QTransform(), font);
    entry.width = entry.full.size().width();
    return *m_laid.insert(text, entry);
}

void TransactionCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    paintPanel(painter, option);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const QStyle *style = styleOf(option);
        // The margin the style keeps on either side of an item's text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        const QRect room = option.rect.adjusted(margin, 0, -margin, 0);
        const QFont &font = option.font;
        // Looked up before `entry` is taken: a new font empties the store.
        const Laid &found = laid(text, font);
        auto &entry = const_cast<Laid &>(found);
        const QStaticText *shown = &entry.full;
        qreal width = entry.width;
        if (width > room.width()) {
            // One elided layout is kept per text, for the width it was last cut to. Narrowing a
            // column from 120 to 100 makes it anew once, and further paints at 100 reuse it.
            if (entry.elidedFor != room.width()) {
                entry.elided.setTextFormat(Qt::PlainText);
                entry.elided.setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, room.width()));
                entry.elided.prepare(QTransform(), font);
                entry.elidedFor = room.width();
            }
            shown = &entry.elided;
            width = entry.elided.size().width();
        }
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        const Qt::Alignment align = alignment.isValid() ? Qt::Alignment(alignment.toInt())
                                                        : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The width is rounded up, 40.2 to 41, so the rectangle is not narrower than the text.
        // alignedRect() also mirrors left and right for right-to-left layouts.
        const QRect at = QStyle::alignedRect(option.direction, align, QSize(qCeil(width), m_fontHeight), room);

        const QPalette::ColorGroup group = colorGroup(option);
        QBrush brush = option.palette.brush(group, QPalette::Text);
        // Selection comes before the model's own colour, so the text keeps the palette's contrast
        // with the highlight.
        if (option.state & QStyle::State_Selected) {
            brush = option.palette.brush(group, QPalette::HighlightedText);
        } else if (const QVariant foreground = index.data(Qt::ForegroundRole); foreground.canConvert<QBrush>()) {
            brush = qvariant_cast<QBrush>(foreground);
        }
        // The view uses one painter for many cells, so the pen and font changed here are put back
        // afterwards.
        const QPen pen = painter->pen();
        const QFont previousFont = painter->font();
        painter->setFont(font);
        painter->setPen(QPen(brush, 0));
        painter->drawStaticText(at.topLeft(), *shown);
        painter->setPen(pen);
        painter->setFont(previousFont);
    }
    // Outside the text branch, so an empty cell shows its focus as well.
    paintFocus(painter, option);
}
