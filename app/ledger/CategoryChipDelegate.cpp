#include "ledger/CategoryChipDelegate.h"

#include "ledger/TransactionCellDelegate.h"
#include "ledger/TransactionTableModel.h"
#include "widgets/MacCategoryChip.h"

#include <QPainter>
#include <QStyle>

void CategoryChipDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    TransactionCellDelegate::paintPanel(painter, option);
    const QString name = index.data(Qt::DisplayRole).toString();
    const QColor color = index.data(TransactionTableModel::chipColorRole).value<QColor>();
    const QRect room = option.rect.adjusted(6, 0, -4, 0);
    if (room.isEmpty()) {
        TransactionCellDelegate::paintFocus(painter, option);
        return;
    }
    if (option.font != m_font) {
        m_chips.clear();
        m_font = option.font;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const bool selected = option.state & QStyle::State_Selected;
    const Key key{name,
                  color.isValid() ? color.rgba() : 0,
                  option.palette.color(QPalette::PlaceholderText).rgba(),
                  option.palette.color(QPalette::Base).rgba(),
                  selected,
                  room.size(),
                  ratio};
    auto chip = m_chips.constFind(key);
    if (chip == m_chips.constEnd()) {
        // A few dozen names and colours; a store that grows past that starts afresh.
        if (m_chips.size() >= 512)
            m_chips.clear();
        QPixmap drawn(room.size() * ratio);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        QPainter onChip(&drawn);
        MacCategoryChip::paint(&onChip, QRect(QPoint(0, 0), room.size()), name, color, option.palette, option.font,
                               selected);
        onChip.end();
        chip = m_chips.insert(key, drawn);
    }
    painter->drawPixmap(room.topLeft(), *chip);
    TransactionCellDelegate::paintFocus(painter, option);
}
