#pragma once

#include "model/EntityKind.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class FinancialEntity;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TransactionStore;

// The window-modal sheet that creates a financial entity or edits one: name and kind,
// the legal details, country, currency and fiscal year, colour and icon, and for a new
// entity the accounts to move into it. The form works on its own copies; Save writes
// through the entity store and closes; a new entity becomes the default one while no
// default is set (the first one made). A failed write keeps the sheet open with the
// input and shows the store's message (an edit that fails leaves the entity as stored).
// Country and currency are upper-cased and must be two and three letters. The store
// must outlive the sheet. GUI thread.
class MacEntityWizard : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 520;
    static constexpr int sheetHeight = 620;

    // `existing` null: a new entity.
    MacEntityWizard(TransactionStore &store, const std::shared_ptr<FinancialEntity> &existing, QWidget *parent = nullptr);

    // The typed code upper-cased and trimmed when it is `length` ASCII letters, else none.
    static std::optional<QString> code(const QString &typed, int length);

    bool canSave() const;
    // Writes the entity (and for a new one moves the linked accounts and, when there is
    // none yet, makes it the default); true when all of it was saved.
    bool save();

    QString iconName() const { return m_iconName; }
    EntityKind kind() const;
    QSet<QUuid> linkedAccountIds() const { return m_linked; }
    void setLinked(const QUuid &accountId, bool linked);

    QLineEdit *nameField() const { return m_name; }
    QComboBox *kindPicker() const { return m_kind; }
    QLineEdit *legalNameField() const { return m_legalName; }
    QLineEdit *legalFormField() const { return m_legalForm; }
    QLineEdit *registrationField() const { return m_registration; }
    QLineEdit *vatField() const { return m_vat; }
    QLineEdit *countryField() const { return m_country; }
    QLineEdit *currencyField() const { return m_currency; }
    QComboBox *fiscalMonthPicker() const { return m_fiscalMonth; }
    QComboBox *colourPicker() const { return m_colour; }
    QToolButton *iconButton(const QString &symbol) const { return m_iconButtons.value(symbol); }
    QCheckBox *linkToggle(const QUuid &accountId) const { return m_linkToggles.value(accountId); }
    QLabel *moveWarning(const QUuid &accountId) const { return m_warnings.value(accountId); }
    QPushButton *saveButton() const { return m_save; }

private:
    void setIcon(const QString &symbol);
    void paintIconButtons();
    void refresh();

    TransactionStore &m_store;
    std::shared_ptr<FinancialEntity> m_existing;
    QString m_iconName;
    QSet<QUuid> m_linked;
    QLineEdit *m_name;
    QComboBox *m_kind;
    QLineEdit *m_legalName;
    QLineEdit *m_legalForm;
    QLineEdit *m_registration;
    QLineEdit *m_vat;
    QLineEdit *m_country;
    QLineEdit *m_currency;
    QLabel *m_codeError;
    QComboBox *m_fiscalMonth;
    QComboBox *m_colour;
    QHash<QString, QToolButton *> m_iconButtons;
    QHash<QUuid, QCheckBox *> m_linkToggles;
    QHash<QUuid, QLabel *> m_warnings;
    QPushButton *m_cancel;
    QPushButton *m_save;
};
