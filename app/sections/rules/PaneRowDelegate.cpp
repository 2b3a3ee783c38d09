#include "sections/rules/PaneRowDelegate.h"

#include "widgets/MacTextStyle.h"
#include "widgets/SymbolIcons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

constexpr int sidePadding = 16;
constexpr int symbolFrame = 20;
constexpr int spacing = 10;
constexpr int trashSize = 22;

} // namespace

PaneRowDelegate::PaneRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRect PaneRowDelegate::trashRect(const QRect &rowRect)
{
    return QRect(rowRect.right() - sidePadding - trashSize + 1, rowRect.center().y() - trashSize / 2, trashSize,
                 trashSize);
}

QSize PaneRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics title(option.font);
    const QFontMetrics caption(MacTextStyle::font(MacTextStyle::Style::caption, option.font));
    int height = title.height();
    if (!index.data(SubtitleRole).toString().isEmpty())
        height += 2 + caption.height();
    return QSize(200, qMax(height, trashSize) + 2 * 2 + 8);
}

void PaneRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = text;
    secondary.setAlphaF(0.6);
    const QRect row = option.rect;
    int x = row.left() + sidePadding;

    // Symbol
    const QFontMetrics titleMetrics(option.font);
    const int symbolSize = qMin(16, titleMetrics.height() + 2);
    const QColor tint = index.data(TintRole).value<QColor>();
    const QPixmap symbol = SymbolIcons::tinted(index.data(SymbolRole).toString(), symbolSize,
                                                  tint.isValid() ? tint : text, painter->device()->devicePixelRatioF());
    painter->drawPixmap(QPoint(x + (symbolFrame - symbolSize) / 2, row.center().y() - symbolSize / 2), symbol);
    x += symbolFrame + spacing;

    // Trailing caption and trash
    const QRect trash = trashRect(row);
    const QPixmap trashIcon = SymbolIcons::icon(u"trash").pixmap(16, 16);
    painter->drawPixmap(trash.center() - QPoint(8, 8), trashIcon);
    const QFont captionFont = MacTextStyle::font(MacTextStyle::Style::caption, option.font);
    const QFontMetrics captionMetrics(captionFont);
    const QString trailing = index.data(TrailingRole).toString();
    const int trailingWidth = captionMetrics.horizontalAdvance(trailing);
    const int trailingRight = trash.left() - spacing;
    painter->setFont(captionFont);
    painter->setPen(secondary);
    painter->drawText(QRect(trailingRight - trailingWidth, row.top(), trailingWidth, row.height()),
                      Qt::AlignVCenter | Qt::AlignRight, trailing);
    const int textRight = trailingRight - trailingWidth - spacing;

    // Title, badge, subtitle
    const QString subtitle = index.data(SubtitleRole).toString();
    const int blockHeight = titleMetrics.height() + (subtitle.isEmpty() ? 0 : 2 + captionMetrics.height());
    int y = row.center().y() - blockHeight / 2;
    const QString badge = index.data(BadgeRole).toString();
    const QFont badgeFont = MacTextStyle::font(MacTextStyle::Style::caption2, option.font);
    const QFontMetrics badgeMetrics(badgeFont);
    const int badgeWidth = badge.isEmpty() ? 0 : badgeMetrics.horizontalAdvance(badge) + 10;
    const int titleSpace = qMax(0, textRight - x - (badge.isEmpty() ? 0 : badgeWidth + 5));
    const QString title = titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, titleSpace);
    painter->setFont(option.font);
    painter->setPen(text);
    painter->drawText(QRect(x, y, titleSpace, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!badge.isEmpty()) {
        const int badgeX = x + titleMetrics.horizontalAdvance(title) + 5;
        const QRect capsule(badgeX, y + (titleMetrics.height() - badgeMetrics.height() - 2) / 2, badgeWidth,
                            badgeMetrics.height() + 2);
        QColor fill = text;
        fill.setAlphaF(0.1);
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2.0, capsule.height() / 2.0);
        painter->fillPath(path, fill);
        painter->setFont(badgeFont);
        painter->drawText(capsule, Qt::AlignCenter, badge);
    }
    if (!subtitle.isEmpty()) {
        y += titleMetrics.height() + 2;
        painter->setFont(captionFont);
        painter->setPen(secondary);
        painter->drawText(QRect(x, y, qMax(0, textRight - x), captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          captionMetrics.elidedText(subtitle, Qt::ElideRight, qMax(0, textRight - x)));
    }
    painter->restore();
}

bool PaneRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && trashRect(option.rect).contains(mouse->position().toPoint())) {
            Q_EMIT trashClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool PaneRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && trashRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), m_trashToolTip, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
