#pragma once

#include <QFrame>
#include <QString>
#include <QUuid>

class QLabel;

// One line of the Ask-AI transcript: the question as sent, or the answer or failure
// text. A plain value.
struct MacChatTurn
{
    enum class Role { user, assistant };

    QUuid id;
    Role role = Role::user;
    QString text;
};

// One turn drawn as a bubble: the question at the trailing edge on the accent tint, the
// answer at the leading edge on the card colour with a faint border. The text is shown
// verbatim as plain text (a model's markup stays visible as characters) and can be
// selected. GUI thread.
class MacChatBubble : public QWidget
{
    Q_OBJECT

public:
    explicit MacChatBubble(MacChatTurn turn, QWidget *parent = nullptr);

    const MacChatTurn &turn() const { return m_turn; }
    QLabel *label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitText();

    MacChatTurn m_turn;
    QLabel *m_label;
};
