#pragma once

#include "core/Decimal.h"
#include "model/BankAccount.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TransactionStore;

// The window-modal sheet that creates a bank account or edits one: name, type, account
// number with live IBAN feedback, starting balance with an optional date, note. Save
// writes one account through the bank-account store and closes; a failed save keeps
// the sheet open with the input and shows the store's message. An invalid IBAN never
// blocks saving; a balance text that is not an amount does (only an empty one is 0).
// The store must outlive the sheet. GUI thread.
class MacAccountEditor : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 520;

    struct IbanFeedback
    {
        QString text;
        bool ok = false;
        bool operator==(const IbanFeedback &) const = default;
    };

    MacAccountEditor(TransactionStore &store, const std::optional<BankAccount> &existing, QWidget *parent = nullptr);

    // The feedback line for a typed number: none for a blank number; for a valid one the
    // bank the directory knows for it (whatever the name field holds), else that the bank
    // is not recognised.
    static std::optional<IbanFeedback> ibanFeedback(const QString &accountNumber);
    // The bank source an account is saved with: the one it has, or, while that is
    // unknown, the one of the bank its valid IBAN names (unknown when there is none).
    static BankSource bankSourceFor(const QString &accountNumber, BankSource current);
    // The amount as offered for editing: the locale's plain number with 0 to 2 fraction
    // digits, empty for exactly 0.
    static QString balanceText(const Decimal &amount);

    // The trimmed name is not empty and the balance text is empty or an amount.
    bool canSave() const;
    bool isBalanceReadable() const;
    // The entity a new account is made in (none: without entity); an edited account keeps its own.
    void setNewAccountEntity(const std::optional<QUuid> &entityId) { m_newAccountEntity = entityId; }
    // The account that save() writes.
    BankAccount account() const;
    // Writes the account when canSave(); true when it was saved (the sheet then closes).
    bool save();

    QLineEdit *nameField() const { return m_name; }
    QComboBox *typePicker() const { return m_type; }
    QLineEdit *numberField() const { return m_number; }
    QLabel *ibanLabel() const { return m_ibanText; }
    QLineEdit *balanceField() const { return m_balance; }
    QCheckBox *datedToggle() const { return m_dated; }
    QDateEdit *dateField() const { return m_date; }
    QPlainTextEdit *noteField() const { return m_note; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void refresh();

    TransactionStore &m_store;
    std::optional<BankAccount> m_existing;
    std::optional<QUuid> m_newAccountEntity;
    // What the balance field showed when the sheet opened, and the amount behind it: an
    // untouched field saves the stored amount, not its rounded text.
    QString m_loadedBalanceText;
    Decimal m_loadedBalance;
    QDateTime m_openedAt;
    QLineEdit *m_name;
    QComboBox *m_type;
    QLineEdit *m_number;
    QWidget *m_ibanRow;
    QLabel *m_ibanIcon;
    QLabel *m_ibanText;
    QLineEdit *m_balance;
    QLabel *m_balanceError;
    QCheckBox *m_dated;
    QDateEdit *m_date;
    QPlainTextEdit *m_note;
    QPushButton *m_cancel;
    QPushButton *m_save;
};
