#pragma once

#include "model/Transaction.h"

#include <QUuid>
#include <QWidget>

#include <optional>

class MacScope;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TransactionStore;
class WindowSelection;

// The inspector column: the one selected transaction (exactly one id selected, and
// stored), with its category, account, counterparty account, linked goal, notes, the
// count of others from the same merchant (a click searches for it), its source and id,
// and delete; the placeholder otherwise. Values that take a scan of the ledger are
// worked out once per key "id|refreshTrigger|entity", in a queued call, and shown only
// for the transaction they were made for. A refused change shows the store's failure.
// GUI thread; store, selection and scope must outlive it.
class MacInspectorView : public QWidget
{
    Q_OBJECT

public:
    struct Derived
    {
        QUuid transactionId;
        qsizetype similarCount = 0;
        bool operator==(const Derived &) const = default;
    };

    MacInspectorView(TransactionStore &store, WindowSelection &selection, MacScope &scope, QWidget *parent = nullptr);

    // The shown transaction: exactly one id selected and found in the store.
    std::optional<Transaction> selectedTransaction() const;
    // "id|refreshTrigger|entity", "-" without exactly one id, "*" without entity.
    QString derivedKey() const;
    std::optional<Derived> computeDerived() const;
    const std::optional<Derived> &derived() const { return m_derived; }

    bool showsPlaceholder() const;
    QWidget *content() const { return m_content; }
    // Present only while shown.
    QPushButton *sameMerchantButton() const { return m_sameMerchant; }
    QToolButton *goalMenuButton() const { return m_goalMenu; }
    QPushButton *deleteButton() const { return m_delete; }
    QLabel *footerId() const { return m_footerId; }
    // Where the category correction and the transfer section go.
    QVBoxLayout *categorySlot() const { return m_categorySlot; }
    QVBoxLayout *transferSlot() const { return m_transferSlot; }

    void filterToMerchant();
    void deleteTransaction();

private:
    void refresh();
    void rebuild();
    void scheduleDerived();
    void runDerived();
    QWidget *labelled(const QString &title, QWidget *content);

    TransactionStore &m_store;
    WindowSelection &m_selection;
    MacScope &m_scope;
    QStackedWidget *m_stack;
    QWidget *m_placeholder;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    QPushButton *m_sameMerchant = nullptr;
    QToolButton *m_goalMenu = nullptr;
    QPushButton *m_delete = nullptr;
    QLabel *m_footerId = nullptr;
    QVBoxLayout *m_categorySlot = nullptr;
    QVBoxLayout *m_transferSlot = nullptr;

    std::optional<Derived> m_derived;
    QString m_derivedKey;
    bool m_derivedPending = false;
};
