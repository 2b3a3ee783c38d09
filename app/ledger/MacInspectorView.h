#pragma once

#include "ledger/MacTransferSection.h"
#include "ledger/MerchantCountIndex.h"
#include "model/AnyCategory.h"
#include "model/Transaction.h"
#include "model/TransactionSubcategory.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <optional>

class MacCategoryPicker;
class MacScope;
class QLabel;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TransactionStore;
class WindowSelection;

// The inspector column: the one selected transaction (exactly one id selected, and
// stored), with its category (a button opens the category picker), account,
// counterparty account, transfer state, linked goal, notes, the count of others from
// the same merchant (a click searches for it), its source and id, and delete; the
// placeholder otherwise. Values that take a scan of the ledger are worked out once per
// key "id|refreshTrigger|entity", in a queued call, and shown only for the transaction
// they were made for; the merchant counts are indexed once per refreshTrigger and entity.
//
// A picked category is saved as a correction; when that save succeeded and other
// uncorrected rows of the same rule merchant in the transaction's own entity would
// change, a window-modal question offers them the category too, once the picker has
// closed. A refused change shows the store's failure (for a pick: after the picker).
// GUI thread; store, selection and scope must outlive it.
class MacInspectorView : public QWidget
{
    Q_OBJECT

public:
    struct Derived
    {
        QUuid transactionId;
        qsizetype similarCount = 0;
        MacTransferSection::Derived transfer;
        bool operator==(const Derived &) const = default;
    };

    // The question after a correction: the rows it is about and the name shown in it.
    struct PendingBulkCorrection
    {
        QUuid id;
        AnyCategory category;
        QSet<QUuid> ids;
        QString merchant;
        std::optional<TransactionSubcategory> subcategory;  // as picked for the first row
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
    // Under notes too long to show whole; opens them in full. None otherwise.
    QPushButton *wholeNotesButton() const { return m_wholeNotes; }
    QToolButton *goalMenuButton() const { return m_goalMenu; }
    QPushButton *deleteButton() const { return m_delete; }
    QLabel *footerSource() const { return m_footerSource; }
    QVBoxLayout *categorySlot() const { return m_categorySlot; }
    QVBoxLayout *transferSlot() const { return m_transferSlot; }
    QPushButton *categoryButton() const { return m_categoryButton; }
    // Present only while a transfer is recorded or suggested for the shown transaction.
    MacTransferSection *transferSection() const { return m_transferSection; }
    // While open.
    MacCategoryPicker *categoryPicker() const;
    QMessageBox *applySimilarQuestion() const;
    const std::optional<QUuid> &pickingCategoryFor() const { return m_pickingCategoryFor; }
    const std::optional<PendingBulkCorrection> &stagedBulk() const { return m_stagedBulk; }
    const std::optional<PendingBulkCorrection> &pendingBulk() const { return m_pendingBulk; }

    void filterToMerchant();
    // Asks "This cannot be undone." before deleting the shown transaction; Delete is the
    // default button only when `byKeyboard`.
    QMessageBox *askDelete(bool byKeyboard);
    void deleteTransaction();
    void openCategoryPicker();
    // The picker's pick for the transaction `id`: saves it and stages what follows.
    void applyPickedCategory(const QUuid &id, const AnyCategory &category,
                             const std::optional<TransactionSubcategory> &subcategory);
    void applyBulkCorrection(const PendingBulkCorrection &correction);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void rebuild();
    void scheduleDerived();
    void runDerived();
    QWidget *labelled(const QString &title, QWidget *content);
    QPushButton *makeCategoryButton(const Transaction &transaction, QWidget *parent);
    void pickerClosed();
    void askApplySimilar(const PendingBulkCorrection &correction);
    const MerchantCountIndex &merchantCounts(const QList<Transaction> &rows) const;

    TransactionStore &m_store;
    WindowSelection &m_selection;
    MacScope &m_scope;
    QStackedWidget *m_stack;
    QWidget *m_placeholder;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    QPushButton *m_sameMerchant = nullptr;
    QPushButton *m_wholeNotes = nullptr;
    QToolButton *m_goalMenu = nullptr;
    QPushButton *m_delete = nullptr;
    bool m_deleteByKeyboard = false;  // how the Delete button was last pressed
    QLabel *m_footerSource = nullptr;
    QVBoxLayout *m_categorySlot = nullptr;
    QVBoxLayout *m_transferSlot = nullptr;
    QPushButton *m_categoryButton = nullptr;
    MacTransferSection *m_transferSection = nullptr;
    QPointer<MacCategoryPicker> m_picker;
    QPointer<QMessageBox> m_question;
    QPointer<QMessageBox> m_deleteQuestion;

    std::optional<QUuid> m_pickingCategoryFor;
    std::optional<PendingBulkCorrection> m_stagedBulk;
    std::optional<QString> m_stagedError;
    std::optional<PendingBulkCorrection> m_pendingBulk;

    // Once per "refreshTrigger|entity".
    mutable QString m_merchantIndexKey;
    mutable MerchantCountIndex m_merchantIndex;

    std::optional<Derived> m_derived;
    QString m_derivedKey;
    bool m_derivedPending = false;
};
