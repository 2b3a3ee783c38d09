#pragma once

#include "model/SavingsGoal.h"
#include "model/Transaction.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class MacEmptyState;
class MacGoalEditor;
class MacProgressBar;
class QLabel;
class QMessageBox;
class QStackedWidget;
class QVBoxLayout;
class TransactionStore;

// One savings goal: symbol, name, bar, saved "/" target, and the transactions linked to
// it, each of which can be unlinked after a question; "Edit Goal" opens the editor. The
// goal and its lines are re-read by id after every change of the store, whatever entity
// the window shows; a failed unlink is shown. GUI thread; the store must outlive it.
class MacGoalDetailSheet : public QDialog
{
    Q_OBJECT

public:
    MacGoalDetailSheet(TransactionStore &store, const SavingsGoal &goal, QWidget *parent = nullptr);
    ~MacGoalDetailSheet() override;

    // The entity whose income an emergency fund's editor counts its months in (none: all).
    void setEntity(const std::optional<QUuid> &entityId) { m_entityId = entityId; }
    void reload();
    const SavingsGoal &goal() const { return m_goal; }
    const QList<Transaction> &linked() const { return m_linked; }
    QString amountsText() const;
    QString nameText() const;
    bool showsEmptyState() const;
    MacProgressBar *bar() const { return m_bar; }
    int dividerCount() const { return m_dividers; }

    // The question for one linked line (the open one closes first).
    QMessageBox *askUnlink(const Transaction &transaction);
    QMessageBox *question() const;
    // Unlinks at once, as the question's action does; false when the store failed (shown).
    bool unlink(const Transaction &transaction);
    MacGoalEditor *openEditor();
    MacGoalEditor *editor() const;

private:
    void showGoal();
    void showLinked();

    TransactionStore &m_store;
    std::optional<QUuid> m_entityId;
    SavingsGoal m_goal;
    QList<Transaction> m_linked;
    QLabel *m_symbol;
    QLabel *m_name;
    MacProgressBar *m_bar;
    QLabel *m_current;
    QLabel *m_target;
    QStackedWidget *m_pages;
    MacEmptyState *m_empty;
    QVBoxLayout *m_rows;
    int m_dividers = 0;
    QPointer<QMessageBox> m_question;
    QPointer<MacGoalEditor> m_editor;
};
