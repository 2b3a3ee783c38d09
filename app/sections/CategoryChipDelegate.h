#pragma once

#include <QStyledItemDelegate>

// Draws the table's category cells as MacCategoryChip capsules. GUI thread.
class CategoryChipDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
