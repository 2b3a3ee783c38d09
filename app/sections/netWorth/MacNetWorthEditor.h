#pragma once

#include "core/Decimal.h"
#include "model/NetWorthCategory.h"
#include "model/NetWorthItemEntity.h"

#include <QDialog>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class TransactionStore;

// The sheet that creates an asset or a liability, or changes or deletes one, in the
// store's model context, and then brings today's net-worth snapshots up to date. A new
// item gets the given entity (none for none and for the unassigned selection). An
// unchanged amount text leaves the stored amount as it is, so that an amount with more
// than two decimals is not rounded by opening and saving. Delete asks first. A failed
// save is rolled back, shown, and the sheet stays open with the input.
// GUI thread; the store must outlive it.
class MacNetWorthEditor : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 460;

    MacNetWorthEditor(TransactionStore &store, NetWorthItemType itemType,
                      const std::shared_ptr<NetWorthItemEntity> &existing, const std::optional<QUuid> &entityId,
                      QWidget *parent = nullptr);
    ~MacNetWorthEditor() override;

    // The categories of the type, in their order.
    static const QList<NetWorthCategory> &availableCategories(NetWorthItemType type);
    // The localisation key of the title.
    static QString titleKey(NetWorthItemType type, bool existing);

    // Today's snapshots of every entity from the stored items; a failure is shown over
    // `anchor`. True when recorded.
    static bool recordSnapshot(TransactionStore &store, QWidget *anchor);
    // Deletes and saves; a failed save is rolled back (nothing stays pending for a later
    // save) and shown. Then records today's snapshot. True when the item was deleted.
    static bool deleteItem(TransactionStore &store, const std::shared_ptr<NetWorthItemEntity> &item,
                           QWidget *anchor);

    bool isValid() const;
    NetWorthCategory category() const;

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *amountField() const { return m_amount; }
    QComboBox *categoryPicker() const { return m_category; }
    QPlainTextEdit *notesField() const { return m_notes; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *deleteButton() const { return m_delete; }
    QString title() const;

    // Writes the form; true when it was saved (and the sheet accepted).
    bool save();
    // Asks, then deletes the existing item.
    QMessageBox *askDelete();
    bool deleteExisting();

private:
    void refresh();
    bool commit();

    TransactionStore &m_store;
    NetWorthItemType m_type;
    std::shared_ptr<NetWorthItemEntity> m_existing;
    std::optional<QUuid> m_entityId;
    QString m_loadedAmountText;
    QLineEdit *m_name;
    QLineEdit *m_amount;
    QComboBox *m_category;
    QPlainTextEdit *m_notes;
    QPushButton *m_delete = nullptr;
    QPushButton *m_save;
    QPointer<QMessageBox> m_question;
};
