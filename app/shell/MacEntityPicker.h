#pragma once

#include <QSet>
#include <QToolButton>
#include <QUuid>

#include <functional>
#include <optional>

class FinancialEntityStore;
class MacScope;

// The toolbar's entity choice: writes the scope's entity and nothing else. Rows: the
// active entities, then "unassigned" while some account has no entity. Hidden while no
// entity exists at all. GUI thread.
class MacEntityPicker : public QToolButton
{
    Q_OBJECT

public:
    using AccountIdsIn = std::function<std::optional<QSet<QUuid>>(const std::optional<QUuid> &)>;

    MacEntityPicker(FinancialEntityStore &entities, AccountIdsIn accountIdsIn, MacScope &scope,
                    QWidget *parent = nullptr);

    // Re-reads the stores (after a change of the ledger).
    void refresh();
    // The label's text and symbol name, as shown.
    QString labelText() const;
    QString labelSymbol() const;
    // The rows offered: text and the entity id each writes.
    QList<std::pair<QString, QUuid>> rows() const;
    // Chooses a row, as a click does.
    void choose(const QUuid &id);

private:
    FinancialEntityStore &m_entities;
    AccountIdsIn m_accountIdsIn;
    MacScope &m_scope;
};
