/*
 * Prepares texts and fonts for display and builds a few small widgets with a common look.
 * actionText() builds on itemText(), so menu texts are shortened in the same way as list rows. The
 * widget makers pass `parent` on, which then owns the result.
 */
#include "widgets/ViewText.h"

#include "core/DisplaySafeText.h"

#include <QFrame>

#include <QPushButton>
#include <QToolButton>

namespace ViewText {

QStringView trimSpacesAndTabs(QStringView text)
{
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    // The result points into the caller's characters and must not outlive them. Text of blanks
    // alone gives an empty view.
    return text.sliced(start, end - start);
}

QString actionText(const QString &name)
{
    // Doubling comes after shortening, so the cut cannot split a pair: "R & B" becomes "R && B".
    return itemText(name).replace(u'&', QStringLiteral("&&"));
}

QString itemText(const QString &name)
{
    return displayPrefix(name, cellCharacters);
}

QFont scaled(QFont font, double factor, QFont::Weight weight)
{
    // A font sized in pixels reports -1 points; it keeps its size and takes only the weight.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

QPushButton *linkButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 0 2px; }"
                                         "QPushButton:hover { text-decoration: underline; }"));
    return button;
}

QToolButton *pullDownButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setCursor(Qt::PointingHandCursor);
    // The 18 pixels of padding on the right reserve room for the menu arrow, which sits 4 pixels
    // from that edge.
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 4px; padding: 3px 18px 3px 4px; }"
        "QToolButton:hover, QToolButton:pressed { background: palette(midlight); }"
        "QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: center right; right: 4px; }"));
    return button;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace ViewText
