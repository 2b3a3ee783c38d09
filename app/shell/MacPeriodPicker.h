#pragma once

#include <QWidget>

class MacScope;
class QLabel;
class QToolButton;

// The toolbar's month: back, the month's name, forward (off on the current month).
// Writes the scope's month and nothing else. GUI thread.
class MacPeriodPicker : public QWidget
{
    Q_OBJECT

public:
    explicit MacPeriodPicker(MacScope &scope, QWidget *parent = nullptr);

    void refresh();
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QLabel *label() const { return m_label; }

private:
    MacScope &m_scope;
    QToolButton *m_previous;
    QLabel *m_label;
    QToolButton *m_next;
};
