#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

// A window-modal question over the window of `anchor`: the action button first (red
// when destructive), then cancel, which Escape also chooses. Opened at once and never
// blocking; deleted when closed. GUI thread.
class QuestionDialog
{
public:
    struct Question
    {
        QString objectName {};
        QString title {};
        QString message {};     // none: no message line
        QString actionText {};
        bool destructive = false;
        // A destructive action is the default button only when the user reached the
        // question by keyboard and means to go on by keyboard.
        bool actionIsDefault = false;
        QString cancelText {};  // empty: "cancel"
    };

    // `onAction` runs when the action button is chosen; `onClosed` after every way of
    // closing (after `onAction`).
    static QMessageBox *ask(QWidget *anchor, const Question &question, std::function<void()> onAction,
                            std::function<void()> onClosed = {});

    QuestionDialog() = delete;
};
