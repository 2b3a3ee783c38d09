#pragma once

#include "model/BankAccount.h"
#include "stores/EntityMigrationService.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QUuid>

#include <optional>

class MacScope;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TransactionStore;

// The window-modal sheet that moves the accounts without an entity (every account while
// no entity exists) into entities in one confirmation: proposed environments built from
// the accounts, renamed and re-kinded by the user, more added, each account pointed at a
// proposal or an existing active entity. Confirm creates the used proposals, moves the
// accounts and reconciles the scope; an existing default entity stays the default. A
// failure is shown and the sheet stays open. Store and scope must outlive it. GUI thread.
class MacEntityOnboardingSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 640;
    static constexpr int sheetHeight = 560;

    MacEntityOnboardingSheet(TransactionStore &store, MacScope &scope, QWidget *parent = nullptr);

    // The accounts listed: every account while no entity exists, else those without one.
    QList<BankAccount> accountsToAssign() const;
    const QList<EntityMigrationService::ProposedEnvironment> &environments() const { return m_environments; }
    // The chosen target of an account: a proposal's id or an active entity's; none when
    // nothing is chosen.
    std::optional<QUuid> selection(const QUuid &accountId) const;
    void setSelection(const QUuid &accountId, const QUuid &target);
    void setProposalName(int index, const QString &name);
    void addEnvironment();
    bool isConfirmDisabled() const;
    // Creates, moves and reconciles; true when every write succeeded (the sheet closes).
    bool confirm();
    // Fresh proposals from the accounts (each showing of the sheet).
    void loadProposals();

    QComboBox *picker(const QUuid &accountId) const { return m_pickers.value(accountId); }
    QPushButton *confirmButton() const { return m_confirm; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildForm();
    void refillPickers();
    void refresh();

    TransactionStore &m_store;
    MacScope &m_scope;
    QList<EntityMigrationService::ProposedEnvironment> m_environments;
    QHash<QUuid, QUuid> m_assignment;
    QVBoxLayout *m_formLayout;
    QWidget *m_form = nullptr;
    QHash<QUuid, QComboBox *> m_pickers;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};
