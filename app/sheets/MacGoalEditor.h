#pragma once

#include "core/Decimal.h"
#include "model/SavingsGoal.h"

#include <QDateTime>
#include <QDialog>
#include <QUuid>

#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TransactionStore;

// The sheet that creates a savings goal or edits the name, target and deadline of one.
// A new goal gets the "target" symbol and the accent colour in the given entity, or what
// an emergency fund's preset gives it (its name, target, months and a note); an edit
// changes only those three fields (and a fund's months) on the goal as stored when
// saving, so money linked meanwhile stays. An emergency fund's target is the one the
// fund section shows: with a monthly income known (setFundIncome) the form asks for the
// months of income and shows the target they give, which is stored; without one, or for
// a fund whose stored target that income no longer gives, it asks for the amount. A failed save is shown and the sheet stays open with the input.
// GUI thread; the store must outlive it.
class MacGoalEditor : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 460;

    MacGoalEditor(TransactionStore &store, const std::optional<QUuid> &entityId,
                  const std::optional<SavingsGoal> &existing, QWidget *parent = nullptr);

    // A new emergency fund: the form starts with its name and target (none: empty), and
    // the goal is stored as the fund over `targetMonths` months of income. The note (how
    // the target was worked out) stands under the form; empty: none.
    struct EmergencyFund
    {
        QString name;
        std::optional<Decimal> target;
        int targetMonths = EmergencyFundProgress::defaultTargetMonths;
        QString note;
        Decimal monthlyIncome;  // above 0: the target is counted in months of it
    };
    MacGoalEditor(TransactionStore &store, const std::optional<QUuid> &entityId, const EmergencyFund &fund,
                  QWidget *parent = nullptr);

    // For a fund: the monthly income its target is counted in (above 0: months, else an
    // amount). Changes nothing for another goal.
    void setFundIncome(const Decimal &monthlyIncome);
    // The fund's monthly income as the fund section works it out for `entityId` (none: all
    // entities): the custom income when set, else the income detected in the counted rows.
    static Decimal fundIncome(TransactionStore &store, const std::optional<QUuid> &entityId);
    // Whether a fund's stored target is more than one per cent off its months of
    // `monthlyIncome` (never without months or income): the income moved since the target
    // was set. The fund section then offers the new figure; this editor asks for an amount.
    static bool storedTargetDiffers(const SavingsGoal &fund, const Decimal &monthlyIncome);
    // Whether the goal is an emergency fund.
    bool isFundEditor() const;
    // Whether the form asks for months of income rather than an amount.
    bool countsMonths() const;
    // The target the form stands for: months x income, or the amount typed.
    std::optional<Decimal> target() const;

    bool isValid() const;
    // The whole target over the whole months from now to the deadline; none without
    // deadline, readable positive target or a month.
    std::optional<Decimal> monthlyNeeded() const;
    // Whole calendar months from `from`'s day to `to`'s day, the hours left aside (0 when
    // `to` is not later).
    static int wholeMonths(const QDateTime &from, const QDateTime &to);
    // The deadline a new goal starts with: 12 months after now.
    static QDateTime defaultDeadline();

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *targetField() const { return m_target; }
    QSpinBox *monthsField() const { return m_months; }
    QCheckBox *deadlineSwitch() const { return m_hasDeadline; }
    QDateEdit *deadlineField() const { return m_deadline; }
    QLabel *monthlyLine() const { return m_monthly; }
    QLabel *noteLine() const { return m_note; }
    QPushButton *confirmButton() const { return m_confirm; }

    // Stores the form; true when it was stored (and the sheet accepted).
    bool save();

private:
    void refresh();
    std::optional<QDateTime> chosenDeadline() const;

    TransactionStore &m_store;
    std::optional<QUuid> m_entityId;
    std::optional<SavingsGoal> m_existing;
    std::optional<EmergencyFund> m_fund;
    QDateTime m_startDeadline;
    QLineEdit *m_name;
    QLineEdit *m_target;
    QSpinBox *m_months;
    Decimal m_fundIncome;
    QCheckBox *m_hasDeadline;
    QDateEdit *m_deadline;
    QLabel *m_monthlyLabel;
    QLabel *m_monthly;
    QLabel *m_note;
    QPushButton *m_confirm;
};
