#pragma once

#include "core/Decimal.h"
#include "model/AnyCategory.h"
#include "model/BankAccount.h"
#include "model/TransactionSubcategory.h"
#include "sheets/MacCategoryPicker.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QUuid>

#include <optional>

class MacScope;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TransactionStore;

// The window-modal sheet for one hand-entered transaction: expense or income, amount,
// counterparty, day, note, an optional category (else the store categorises it) and
// the account. An amount or a day beyond what a transaction may hold
// (TransactionEntryLimits) is refused with a message under its field. Save hands the
// values to the store and closes; a failed save keeps the sheet open with the store's
// message and the values, and can be retried. Each showing starts with the keyboard in
// the amount field. Store and scope must outlive the sheet. GUI thread.
class MacQuickEntrySheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 420;
    static constexpr int sheetHeight = 430;

    MacQuickEntrySheet(TransactionStore &store, MacScope &scope, QWidget *parent = nullptr);

    // The amount parses to more than 0 and within the limit, the day is within the
    // limits, the counterparty is not blank and no save runs.
    bool canSave() const;
    // The active accounts a row may go to (accountsForScope), in the store's order.
    QList<BankAccount> availableAccounts() const;
    // Stores the row when canSave(); true when it was saved (the sheet then closes).
    bool save();

    bool isExpense() const;
    void setExpense(bool expense);
    QDateTime date() const;
    std::optional<QUuid> accountId() const { return m_accountId; }
    const std::optional<AnyCategory> &category() const { return m_category; }
    const std::optional<TransactionSubcategory> &subcategory() const { return m_subcategory; }
    // What the category picker does on a pick.
    void setCategory(const std::optional<AnyCategory> &category, const std::optional<TransactionSubcategory> &subcategory);

    QLineEdit *amountField() const { return m_amount; }
    QLineEdit *merchantField() const { return m_merchant; }
    QLineEdit *noteField() const { return m_note; }
    QDateEdit *dateField() const { return m_date; }
    QComboBox *accountPicker() const { return m_accounts; }
    QPushButton *categoryButton() const { return m_categoryButton; }
    QPushButton *clearCategoryButton() const { return m_clearCategory; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *errorLabel() const { return m_error; }
    // The messages under the amount and the date field, hidden while there is none.
    QLabel *amountMessage() const { return m_amountMessage; }
    QLabel *dateMessage() const { return m_dateMessage; }
    // The picker while it is open.
    MacCategoryPicker *categoryPicker() const { return m_picker.data(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyDefaults();
    void refresh();
    void openPicker();

    TransactionStore &m_store;
    MacScope &m_scope;
    std::optional<AnyCategory> m_category;
    std::optional<TransactionSubcategory> m_subcategory;
    std::optional<QUuid> m_accountId;
    bool m_isSaving = false;

    QPushButton *m_expense;
    QPushButton *m_income;
    QLineEdit *m_amount;
    QLineEdit *m_merchant;
    QDateEdit *m_date;
    QLineEdit *m_note;
    QPushButton *m_categoryButton;
    QPushButton *m_clearCategory;
    QComboBox *m_accounts;
    QLabel *m_error;
    QLabel *m_amountMessage;
    QLabel *m_dateMessage;
    QPushButton *m_cancel;
    QPushButton *m_save;
    QPointer<MacCategoryPicker> m_picker;
};
