/*
 * Puts an icon beside a wrapping text and gives both one colour. set() keeps the symbol and the
 * tint, so that setTextFont() can run it again and redraw the icon to suit the new font.
 */
#include "widgets/SymbolLabel.h"

#include "widgets/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>

SymbolLabel::SymbolLabel(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("symbol"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
}

void SymbolLabel::set(const QString &symbol, const QString &text, const QColor &tint)
{
    m_symbol = symbol;
    m_tint = tint;
    m_text->setText(text);
    QPalette palette = m_text->palette();
    // Without a tint the colour comes from the parent, because an earlier set() may have left its
    // tint in the text's own palette.
    const QColor color = tint.isValid() ? tint : parentWidget() ? parentWidget()->palette().color(QPalette::WindowText)
                                                                : palette.color(QPalette::WindowText);
    palette.setColor(QPalette::WindowText, color);
    m_text->setPalette(palette);
    // The icon is as tall as one line of the text's current font.
    const int size = QFontMetrics(m_text->font()).height();
    m_icon->setPixmap(SymbolIcons::tinted(symbol, size, color, devicePixelRatioF()));
}

void SymbolLabel::setTextFont(const QFont &font)
{
    m_text->setFont(font);
    if (!m_symbol.isEmpty())
        set(m_symbol, m_text->text(), m_tint);
}

QString SymbolLabel::text() const
{
    return m_text->text();
}
