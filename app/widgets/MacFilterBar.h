#pragma once

#include <QFrame>

class MacFilterBarLayout;
class MacScope;
class QAbstractButton;
class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The card above a list that edits the window scope's filters in place: direction,
// minimum and maximum amount, from and to date; the search text as a removable chip and
// a reset link while any filter is on. The amount fields keep what was typed and are
// never filled from the scope; text that is no amount clears that bound. The trailing
// widget (may be null) is the host's third group. GUI thread; the scope must outlive it.
class MacFilterBar : public QFrame
{
    Q_OBJECT

public:
    explicit MacFilterBar(MacScope &scope, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    MacFilterBarLayout *barLayout() const { return m_layout; }
    // The four groups in layout order.
    QWidget *group(int position) const { return m_groups[position]; }
    QLineEdit *minField() const { return m_minField; }
    QLineEdit *maxField() const { return m_maxField; }
    QAbstractButton *directionButton(int position) const;
    QPushButton *resetLink() const { return m_reset; }
    QWidget *searchChip() const { return m_searchChip; }
    QLabel *searchChipLabel() const { return m_searchLabel; }
    QToolButton *searchChipRemove() const { return m_searchRemove; }
    // Date chips: 0 from, 1 to.
    QPushButton *anyDateLink(int side) const { return m_dates[side].anyDate; }
    QDateEdit *datePicker(int side) const { return m_dates[side].picker; }
    QToolButton *clearDate(int side) const { return m_dates[side].clear; }

    // The reset link's work: empties both amount fields, then clears the scope's filters.
    void reset();

private:
    struct DateChip
    {
        QPushButton *anyDate = nullptr;
        QDateEdit *picker = nullptr;
        QToolButton *clear = nullptr;
    };
    QWidget *makeAmountChip(const QString &label, const QString &accessible, QLineEdit *&field, bool minimum);
    QWidget *makeDateChip(const QString &label, const QString &accessible, int side);
    void refresh();

    MacScope &m_scope;
    MacFilterBarLayout *m_layout;
    QWidget *m_groups[4] = {};
    QButtonGroup *m_direction;
    QLineEdit *m_minField = nullptr;
    QLineEdit *m_maxField = nullptr;
    DateChip m_dates[2];
    QWidget *m_searchChip;
    QLabel *m_searchLabel;
    QToolButton *m_searchRemove;
    QPushButton *m_reset;
};
