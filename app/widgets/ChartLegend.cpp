/*
 * Shows a chart's entries as a row of dots and names. The layout ends in a stretch that stays for
 * good, and setEntries() rebuilds everything before it.
 */
#include "widgets/ChartLegend.h"
#include "widgets/ViewText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

QPixmap dot(const QColor &colour, int size, qreal ratio)
{
    // The pixmap is sized in device pixels but painted in logical ones: size 8 at ratio 2 gives 16
    // by 16 pixels, and stays sharp.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    return pixmap;
}

} // namespace

ChartLegend::ChartLegend(QWidget *parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("chartLegend"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(14);
    m_layout->addStretch(1);
}

void ChartLegend::setEntries(const QList<Entry> &entries)
{
    m_entries = entries;
    // Stops at one item, the stretch at the end that keeps the row to the left. The layout does
    // not own its widgets, so each is deleted along with its layout item.
    while (m_layout->count() > 1) {
        QLayoutItem *item = m_layout->takeAt(0);
        delete item->widget();
        delete item;
    }
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    QPalette secondary = palette();
    QColor text = secondary.color(QPalette::WindowText);
    text.setAlphaF(0.7);
    secondary.setColor(QPalette::WindowText, text);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        auto *item = new QWidget(this);
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        auto *mark = new QLabel(item);
        mark->setPixmap(dot(entries[i].colour, 8, devicePixelRatioF()));
        auto *name = new QLabel(ViewText::itemText(entries[i].name), item);
        name->setTextFormat(Qt::PlainText);
        name->setFont(caption);
        name->setPalette(secondary);
        row->addWidget(mark);
        row->addWidget(name);
        // Index i puts the entry after the earlier ones and before the stretch.
        m_layout->insertWidget(int(i), item);
    }
}
