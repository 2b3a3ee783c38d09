#include "sections/askAI/MacChatBubble.h"

#include "core/DisplaySafeText.h"
#include "widgets/AppTheme.h"

#include <QLabel>
#include <QPalette>
#include <QResizeEvent>

namespace {

QString cssColour(const QColor &colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 2));
}

// A model's answer (or a pasted question) is outside text: drawn through the filter line
// by line, so its line breaks stay while no override can turn what follows around.
QString drawnText(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = displaySafe(line);
    return lines.join(u'\n');
}

} // namespace

MacChatBubble::MacChatBubble(MacChatTurn turn, QWidget *parent)
    : QWidget(parent), m_turn(std::move(turn)), m_label(new QLabel(this))
{
    const bool fromUser = m_turn.role == MacChatTurn::Role::user;
    setObjectName(fromUser ? QStringLiteral("userBubble") : QStringLiteral("assistantBubble"));
    m_label->setObjectName(QStringLiteral("bubbleText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(drawnText(m_turn.text));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_label->setContentsMargins(12, 9, 12, 9);
    m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);

    QColor fill;
    QColor border;
    if (fromUser) {
        fill = AppTheme::gradientStart();
        fill.setAlphaF(0.14);
        border = Qt::transparent;
    } else {
        fill = AppTheme::cardBackground();
        border = palette().color(QPalette::Mid);
        border.setAlphaF(0.6);
    }
    m_label->setStyleSheet(QStringLiteral("QLabel#bubbleText { background: %1; border: 1px solid %2; border-radius: 10px; }")
                               .arg(cssColour(fill), cssColour(border)));

    // No layout: a layout's height for a width reads the label at the width it had, and the
    // transcript then grew taller than its turns with every answer.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int MacChatBubble::labelWidth(int width) const
{
    // As wide as the text needs, up to the row less the 60-point gap on the far side.
    const QMargins margins = m_label->contentsMargins();
    const int padding = margins.left() + margins.right() + 2;
    const int room = std::max(width - gap, padding + 40);
    const QRect needed = m_label->fontMetrics().boundingRect(QRect(0, 0, room - padding, 1 << 20), Qt::TextWordWrap,
                                                            m_label->text());
    return std::min(needed.width() + padding + 1, room);
}

QSize MacChatBubble::sizeHint() const
{
    const int width = labelWidth(1 << 15) + gap;
    return {width, heightForWidth(width)};
}

QSize MacChatBubble::minimumSizeHint() const
{
    // The height at the widest: never more than the height at any width the bubble gets,
    // so that the transcript is as tall as its turns and no taller.
    return {160, sizeHint().height()};
}

bool MacChatBubble::hasHeightForWidth() const
{
    return true;
}

int MacChatBubble::heightForWidth(int width) const
{
    return m_label->heightForWidth(labelWidth(width));
}

bool MacChatBubble::event(QEvent *event)
{
    // The label's font or margins changed: the transcript asks the height again.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void MacChatBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int width = labelWidth(event->size().width());
    const int x = m_turn.role == MacChatTurn::Role::user ? event->size().width() - width : 0;
    m_label->setGeometry(x, 0, width, m_label->heightForWidth(width));
}
