#pragma once

#include "model/InterEntityTransferType.h"
#include "model/Transaction.h"
#include "stores/InterEntityTransferService.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;
class SymbolLabel;
class TransactionStore;

// The inspector's section for a movement between two of the user's entities: the
// recorded transfer the shown transaction belongs to, or a proposed counterpart with a
// menu of the transfer types; choosing one records the transfer and shows it at once.
// Hidden when there is neither. The store must outlive the section. GUI thread.
class MacTransferSection : public QWidget
{
    Q_OBJECT

public:
    // What the section shows for one transaction.
    struct Derived
    {
        QUuid transactionId;
        std::optional<InterEntityTransferType> confirmedTransferType;
        std::optional<QString> counterEntityName;
        std::optional<QString> counterpartSummary;
        std::optional<InterEntityTransferService::Suggestion> suggestion;
        std::optional<QString> sourceEntityName;
        std::optional<QString> destinationEntityName;
        bool operator==(const Derived &) const = default;
    };

    explicit MacTransferSection(TransactionStore &store, QWidget *parent = nullptr);

    // Computes and shows the section for the transaction; none hides it.
    void setTransaction(const std::optional<Transaction> &transaction);
    // Shows values already worked out for the transaction (the inspector's derived state).
    void setTransaction(const Transaction &transaction, const Derived &derived);
    static Derived derive(const Transaction &transaction, TransactionStore &store);
    const std::optional<Derived> &derived() const { return m_derived; }
    bool isShowingSection() const;

    // The type menu's action: records the transfer; on success the confirmed form shows
    // at once, on failure the suggestion stays and the store's error is shown.
    bool recordSuggestedTransfer(InterEntityTransferType type);
    QToolButton *typeMenuButton() const { return m_chooseType; }

Q_SIGNALS:
    // After a transfer was recorded and the section shows it.
    void transferRecorded();

private:
    void render();

    TransactionStore &m_store;
    std::optional<Transaction> m_transaction;
    std::optional<Derived> m_derived;

    QLabel *m_title;
    QStackedWidget *m_forms;
    QWidget *m_confirmed;
    SymbolLabel *m_type;
    QLabel *m_confirmedWith;
    QLabel *m_counterpart;
    SymbolLabel *m_status;
    QWidget *m_suggested;
    QLabel *m_suggestion;
    QToolButton *m_chooseType;
};
