#pragma once

#include <QToolButton>
#include <QUuid>

#include <optional>

class BankAccountStore;
class MacScope;

// The toolbar's account choice: "all accounts", then the active accounts of the scope's
// entity; writes the scope's account and nothing else, and names the scope's account
// (elided to fit) however it was chosen. Without a store only "all accounts" is offered.
// GUI thread.
class MacAccountScopePicker : public QToolButton
{
    Q_OBJECT

public:
    MacAccountScopePicker(BankAccountStore *accounts, MacScope &scope, QWidget *parent = nullptr);

    void setStore(BankAccountStore *accounts);
    void refresh();
    // The rows offered: text and the account id each writes (none: all accounts).
    QList<std::pair<QString, std::optional<QUuid>>> rows() const;
    void choose(const std::optional<QUuid> &id);
    // The name the button stands for, before eliding.
    QString shownName() const;

    static constexpr int maximumTextWidth = 180;

protected:
    void changeEvent(QEvent *event) override;

private:
    void showName();

    QString m_shownName;
    BankAccountStore *m_accounts;
    MacScope &m_scope;
};
