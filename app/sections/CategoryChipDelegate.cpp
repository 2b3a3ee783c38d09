/*
 * Paints a category cell in two layers: the style draws the item without its text, then the chip
 * goes on top, using the model's display name and chipColorRole.
 */
#include "sections/CategoryChipDelegate.h"

#include "sections/TransactionTableModel.h"
#include "widgets/MacCategoryChip.h"

#include <QApplication>
#include <QPainter>

void CategoryChipDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Left in, the name would appear twice, under the chip and inside it.
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QString name = index.data(Qt::DisplayRole).toString();
    const QColor color = index.data(TransactionTableModel::chipColorRole).value<QColor>();
    MacCategoryChip::paint(painter, option.rect.adjusted(6, 0, -4, 0), name, color, option.palette, option.font);
}
