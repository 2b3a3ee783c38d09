#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>

class QStyle;

// Draws the transaction table's text cells as the style's item cells look (selection,
// focus frame, text colour and alignment from the model, elided on the right), but with
// each text laid out once and kept: the table shows the same few hundred names, dates and
// amounts again and again, and laying a text out is most of what a cell costs.
// GUI thread.
class TransactionCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The cell's selection or hover background, and its focus frame when it has focus:
    // what the style draws for an item apart from its text.
    static void paintPanel(QPainter *painter, const QStyleOptionViewItem &option);
    static void paintFocus(QPainter *painter, const QStyleOptionViewItem &option);

    // How many laid-out texts are kept before the store starts afresh.
    static constexpr qsizetype keptTexts = 4096;

private:
    struct Laid
    {
        QStaticText full;
        qreal width = 0;
        int elidedFor = -1;  // the width `elided` fits, or -1
        QStaticText elided;
    };
    const Laid &laid(const QString &text, const QFont &font) const;

    mutable QHash<QString, Laid> m_laid;
    mutable QFont m_font;
    mutable int m_fontHeight = 0;
};
