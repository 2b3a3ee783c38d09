#include "widgets/PaneStyle.h"

#include "widgets/SymbolIcons.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QStackedWidget>
#include <QWidget>

namespace {

QFont scaled(const QFont &base, qreal factor, bool bold = false)
{
    QFont font = base;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(qMax(8, qRound(font.pixelSize() * factor)));
    font.setBold(bold);
    return font;
}

} // namespace

QFont PaneStyle::titleFont(const QFont &base)
{
    return scaled(base, 1.3, true);
}

QFont PaneStyle::captionFont(const QFont &base)
{
    return scaled(base, 0.88);
}

QFont PaneStyle::caption2Font(const QFont &base)
{
    return scaled(base, 0.8);
}

QFont PaneStyle::calloutFont(const QFont &base)
{
    return scaled(base, 0.95);
}

QColor PaneStyle::secondary(const QWidget *widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.6);
    return color;
}

void PaneStyle::makeCaption(QLabel *label)
{
    label->setFont(captionFont(label->font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondary(label));
    label->setPalette(palette);
    label->setWordWrap(true);
}

QPixmap PaneStyle::tintedSymbol(const QString &symbol, const QColor &tint, int size, qreal devicePixelRatio)
{
    static QHash<QString, QPixmap> cache;
    const QString key = symbol + QLatin1Char('|') + tint.name(QColor::HexArgb) + QLatin1Char('|')
                        + QString::number(size) + QLatin1Char('|') + QString::number(devicePixelRatio);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    const int pixels = qRound(size * devicePixelRatio);
    QPixmap source = SymbolIcons::icon(symbol).pixmap(pixels, pixels);
    QPixmap tinted(pixels, pixels);
    tinted.fill(Qt::transparent);
    {
        QPainter painter(&tinted);
        painter.drawPixmap(QRect(0, 0, pixels, pixels), source);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), tint);
    }
    tinted.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, tinted);
    return tinted;
}

void PaneStyle::fitToCurrentPage(QStackedWidget *stack)
{
    for (int i = 0; i < stack->count(); ++i) {
        QWidget *page = stack->widget(i);
        page->setSizePolicy(QSizePolicy::Preferred,
                            page == stack->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    stack->adjustSize();
}
