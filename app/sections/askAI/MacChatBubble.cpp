#include "sections/askAI/MacChatBubble.h"

#include "core/DisplaySafeText.h"
#include "ledger/MacTextViewer.h"
#include "localization/L10n.h"
#include "widgets/AppTheme.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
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

// The start of a long text, cut at a character boundary and closed with "…".
QString shownStart(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

} // namespace

MacChatBubble::MacChatBubble(MacChatTurn turn, QWidget *parent)
    : QWidget(parent), m_turn(std::move(turn)), m_label(new QLabel(this))
{
    const bool fromUser = m_turn.role == MacChatTurn::Role::user;
    setObjectName(fromUser ? QStringLiteral("userBubble") : QStringLiteral("assistantBubble"));
    m_label->setObjectName(QStringLiteral("bubbleText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(drawnText(shownStart(m_turn.text, shownCharacters)));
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

    if (m_turn.text.size() > shownCharacters) {
        m_whole = new QPushButton(L10n::mac_ai_show_whole_answer(), this);
        m_whole->setObjectName(QStringLiteral("bubbleWholeText"));
        m_whole->setFlat(true);
        m_whole->setCursor(Qt::PointingHandCursor);
        m_whole->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; color: %1; }")
                                   .arg(AppTheme::gradientStart().name()));
        connect(m_whole, &QPushButton::clicked, this, [this] {
            auto *viewer = new MacTextViewer(L10n::mac_ai_show_whole_answer(), m_turn.text, this);
            viewer->setAttribute(Qt::WA_DeleteOnClose);
            viewer->open();
        });
    }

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

int MacChatBubble::buttonHeight() const
{
    return m_whole ? m_whole->sizeHint().height() + 4 : 0;
}

int MacChatBubble::heightForWidth(int width) const
{
    return m_label->heightForWidth(labelWidth(width)) + buttonHeight();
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
    const int height = m_label->heightForWidth(width);
    m_label->setGeometry(x, 0, width, height);
    if (m_whole)
        m_whole->setGeometry(x, height + 4, m_whole->sizeHint().width(), m_whole->sizeHint().height());
}
