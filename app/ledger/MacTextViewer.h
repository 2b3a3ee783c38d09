#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QTimer;

// A window-modal sheet that shows one outside text (a row's notes) whole, read-only and
// selectable, as the window draws such text (DisplaySafeText.h). The text goes into the
// view a piece at a time, `piecesPerPass` pieces of at most `piece` units per pass of the
// event loop, each ending after a word (else at a character boundary) and standing as a
// paragraph of its own: a text of any length
// neither holds the window while it fills nor makes the view lay out one giant line.
// GUI thread.
class MacTextViewer : public QDialog
{
    Q_OBJECT

public:
    static constexpr qsizetype piece = 2000;
    static constexpr int piecesPerPass = 16;

    MacTextViewer(const QString &title, const QString &text, QWidget *parent = nullptr);

    QPlainTextEdit *view() const { return m_view; }
    // Whether the whole text is in the view.
    bool isFilled() const { return m_next >= m_text.size(); }

private:
    void fillSome();

    QString m_text;
    qsizetype m_next = 0;
    QPlainTextEdit *m_view;
    QTimer *m_filling;
};
