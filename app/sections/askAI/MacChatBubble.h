#pragma once

#include <QFrame>
#include <QString>
#include <QUuid>

class QLabel;
class QPushButton;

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
// as plain text (a model's markup stays visible as characters) through the filter for
// outside text, line breaks kept, and can be selected. Of a text longer than
// `shownCharacters` the bubble shows the start, laid out in a bounded time, and a button
// that opens the whole in a viewer filled a piece per pass (ledger/MacTextViewer). GUI
// thread.
class MacChatBubble : public QWidget
{
    Q_OBJECT

public:
    static constexpr qsizetype shownCharacters = 1000;

    explicit MacChatBubble(MacChatTurn turn, QWidget *parent = nullptr);

    const MacChatTurn &turn() const { return m_turn; }
    QLabel *label() const { return m_label; }
    // The button that opens the whole text; none for a text shown whole.
    QPushButton *wholeTextButton() const { return m_whole; }
    // Its height follows from the width it is given and the text alone; narrow enough
    // for the transcript to shrink it: the text is fitted to the width the bubble gets,
    // never the other way round.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The gap on the far side of the bubble.
    static constexpr int gap = 60;
    int labelWidth(int width) const;

    int buttonHeight() const;

    MacChatTurn m_turn;
    QLabel *m_label;
    QPushButton *m_whole = nullptr;
};
