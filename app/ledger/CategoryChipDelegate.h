#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QSize>
#include <QStyledItemDelegate>

// Draws the table's category cells as MacCategoryChip capsules. A chip is drawn once
// per name, colour and cell size and then copied: a table shows the same few dozen
// chips on every page. GUI thread.
class CategoryChipDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Key
    {
        QString name;
        QRgb color;
        QRgb placeholder;
        QRgb base;
        bool selected;
        QSize size;
        qreal ratio;
        bool operator==(const Key &other) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.name, key.color, key.placeholder, key.base, key.selected, key.size.width(),
                          key.size.height(), key.ratio);
    }

    mutable QHash<Key, QPixmap> m_chips;
    mutable QFont m_font;
};
