#pragma once

#include "core/Decimal.h"
#include "model/BankAccount.h"
#include "model/Transaction.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

// The accounts table: menu, name, type, entity, number of transactions and balance of
// each account listed. The figures (count and balance per account) are computed apart,
// off the GUI thread, by figures(); the rows are rebuilt from the accounts, the entity
// names and the latest figures, so a change of the list shows at once and the figures
// follow. GUI thread, except figures() (pure, any thread).
class AccountsTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { menuColumn, nameColumn, typeColumn, entityColumn, countColumn, balanceColumn, columnCount_ };
    // The symbol of a cell, as drawn.
    static constexpr int SymbolRole = Qt::UserRole + 1;
    static constexpr int AccountIdRole = Qt::UserRole + 2;

    struct Figures
    {
        qint64 transactionCount = 0;
        Decimal balance;
        qint64 otherCurrency = 0;  // rows counted among the transactions, left out of the balance
        bool operator==(const Figures &) const = default;
    };
    using FigureMap = QHash<QUuid, Figures>;

    // The entity cell of an account.
    struct EntityCell
    {
        enum class Kind { none, entity, unassigned };
        Kind kind = Kind::none;
        QString name;  // the entity's name, or the unassigned text
        QString symbol;
        QColor colour;
    };

    struct Row
    {
        BankAccount account;
        EntityCell entity;
        Figures figures;
        bool anchored = false;
    };

    explicit AccountsTableModel(QObject *parent = nullptr);

    // Count and current balance of every account over the ledger; a balance adds the rows
    // in the account's currency (`currencies` by account id, its entity's; EUR where
    // missing) only (BankAccountStore::countingRule).
    static FigureMap figures(const QList<BankAccount> &accounts, const QList<Transaction> &transactions,
                             const QHash<QUuid, QString> &currencies = {});
    // The rows listed: archived accounts only when shown, sorted stably by the entity
    // group name (ordinal comparison), creation order within a group.
    static QList<Row> rows(const QList<BankAccount> &accounts, const QHash<QUuid, EntityCell> &entities,
                           const FigureMap &figures, bool showArchived);

    void setRows(QList<Row> rows);
    const QList<Row> &listedRows() const { return m_rows; }
    // The sum of the listed balances.
    Decimal total() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Row> m_rows;
};
