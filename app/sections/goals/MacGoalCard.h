#pragma once

#include "model/SavingsGoal.h"

#include <QAbstractButton>
#include <QColor>

class MacProgressBar;
class QLabel;

// One savings goal as a card: symbol on its colour, name, deadline, bar, saved "/" target
// and the percentage (clamped to 100 %; the spoken label has the unclamped one). The
// whole card is one button. Copies the goal; GUI thread.
class MacGoalCard : public QAbstractButton
{
    Q_OBJECT

public:
    explicit MacGoalCard(const SavingsGoal &goal, QWidget *parent = nullptr);

    const SavingsGoal &goal() const { return m_goal; }
    // The goal's colour, or the accent when its text is no six-digit colour.
    static QColor colour(const SavingsGoal &goal);
    // Saved over target clamped to 0…1; 0 without a positive target.
    static double progress(const SavingsGoal &goal);
    QString percentText() const;
    QString amountsText() const;
    MacProgressBar *bar() const { return m_bar; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SavingsGoal m_goal;
    QLabel *m_current;
    QLabel *m_target;
    QLabel *m_percent;
    MacProgressBar *m_bar;
};
