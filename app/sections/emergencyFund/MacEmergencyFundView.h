#pragma once

#include "core/Decimal.h"
#include "model/SavingsGoal.h"
#include "model/Transaction.h"
#include "planning/IncomeDetectionService.h"
#include "widgets/KeyedRun.h"
#include "widgets/SectionView.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QTimeZone>
#include <QUuid>

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class MacEmptyState;
class MacGoalEditor;
class MacProgressBar;
class MacScope;
class MacStatCard;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QToolButton;
class TransactionStore;

// The entity's emergency fund (a cash or operating reserve for a business or a club):
// saved, months of income covered, what is missing against the goal's stored target (the
// one Goals shows), what the monthly income (detected, or the user's own) gives over the
// fund's months, a link that brings the stored target in line with it when they part, the goal editor for its name, target and deadline, and deletion after a
// question. Without a fund, its empty state starts one: the goal editor preset to the
// fund (the kind's name, six months of the monthly income). Here only the goal's target
// is written; a failed write is shown.
//
// The detected income comes from one pass over the entity's rows: at once for the first figures of an entity, in the thread pool after a change of
// the store (the previous figures staying until the new ones arrive). GUI thread; store
// and scope must outlive it.
class MacEmergencyFundView : public SectionView
{
    Q_OBJECT

public:
    struct Figures
    {
        Decimal monthlyIncome;  // M
        int shownMonths = 6;    // N
        Decimal target;         // T: the goal's stored target
        Decimal incomeTarget;   // M x the goal's months (the stored target without them or M)
        double monthsSaved = 0;
        Decimal remaining;
        double fraction = 0;
        bool complete = false;
        bool mismatch = false;
    };
    // The figures of `goal` at monthly income `monthlyIncome`.
    static Figures figures(const SavingsGoal &goal, const Decimal &monthlyIncome);

    MacEmergencyFundView(TransactionStore &store, MacScope &scope, QWidget *parent = nullptr);
    ~MacEmergencyFundView() override;

    void reload() override;
    // The income of a changed ledger is being worked out.
    bool isComputing() const { return m_incomeRun.isRunning(); }
    // The entity's income worked out in the pool over the ledger held now, kept for the
    // first figures a view of it shows on the window's thread.
    static void workOutIncomeAhead(TransactionStore &store, const std::optional<QUuid> &entity);
    const std::optional<SavingsGoal> &goal() const { return m_goal; }
    IncomeDetectionService &income() const { return *m_income; }
    bool showsEmptyState() const;
    MacEmptyState *emptyState() const { return m_empty; }
    // The empty state's action, and the goal card's edit.
    QPushButton *startButton() const { return m_start; }
    QPushButton *editButton() const { return m_edit; }
    MacStatCard *tile(int index) const { return m_tiles[size_t(index)]; }
    QString formulaText() const;
    bool showsMismatch() const;

    void beginEditingIncome();
    QLineEdit *incomeField() const { return m_incomeField; }
    bool saveCustomIncome();
    void cancelEditingIncome();
    void resetCustomIncome();
    bool syncTarget();
    QMessageBox *askDelete();
    bool deleteEmergencyGoal();
    // The goal editor for a new fund (none while one exists), or for the fund shown.
    MacGoalEditor *startFund();
    MacGoalEditor *editFund();
    MacGoalEditor *editor() const;

private:
    // What the pass over the ledger reads, taken on the GUI thread: shared lists and values.
    struct LedgerInput
    {
        QString key;
        QList<Transaction> ledger;
        IncomeDetectionService::LedgerOwner owner;
        QDateTime reference;
        QTimeZone calendar;
        std::optional<QUuid> entity;
    };
    struct LedgerIncome
    {
        QString key;
        std::optional<QUuid> entity;
        Decimal monthly;
    };
    // The entity's counted rows' monthly income. Pure: any thread.
    static LedgerIncome ledgerIncome(const LedgerInput &input);
    static IncomeDetectionService::LedgerOwner ledgerOwner(TransactionStore &store, const std::optional<QUuid> &entity);
    void showIncome(const LedgerIncome &income);
    void refresh();

    std::unique_ptr<IncomeDetectionService> m_income;
    std::optional<SavingsGoal> m_goal;
    MacEmptyState *m_empty;
    QPushButton *m_start;
    QPushButton *m_edit;
    std::array<MacStatCard *, 3> m_tiles{};
    MacProgressBar *m_bar;
    QLabel *m_incomeValue;
    QToolButton *m_editIncome;
    QToolButton *m_resetIncome;
    QWidget *m_incomeShown;
    QWidget *m_incomeEditor;
    QLineEdit *m_incomeField;
    QLabel *m_incomeNote;
    QLabel *m_formula;
    QWidget *m_mismatch;
    QLabel *m_mismatchText;
    QPushButton *m_syncLink;
    QPointer<QMessageBox> m_question;
    QPointer<MacGoalEditor> m_editor;
    // The key of the income shown or on its way, and the entity whose income is shown.
    QString m_incomeKey;
    std::optional<std::optional<QUuid>> m_incomeEntity;
    KeyedRun<LedgerIncome> m_incomeRun;
};
