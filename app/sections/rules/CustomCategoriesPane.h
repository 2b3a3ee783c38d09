#pragma once

#include "model/CustomCategory.h"
#include "sections/rules/QueuedCall.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class CustomCategoriesModel;
class MacScope;
class PaneRowDelegate;
class QLineEdit;
class QListView;

class QPushButton;
class QStackedWidget;
class TransactionStore;

// The custom categories of the scope's entity with their transaction counts, a one-line
// form that adds one by name, and a delete button on each row that asks first (its
// transactions move to Other). Counts are taken once per reload: after the categories,
// the ledger or the scope's entity change. Store and scope must outlive the pane. GUI
// thread.
class CustomCategoriesPane : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *newCategorySymbol = "tag.fill";
    static constexpr const char *newCategoryColor = "#4078D9";

    CustomCategoriesPane(TransactionStore &store, MacScope &scope, QWidget *parent = nullptr);

    // The categories listed, in the store's order.
    QList<CustomCategory> categories() const;
    qint64 countShown(const QUuid &categoryId) const;
    const std::optional<CustomCategory> &pendingDelete() const { return m_pendingDelete; }
    QLineEdit *nameField() const { return m_nameField; }
    QPushButton *addButton() const { return m_addButton; }

    // The add button and Return: a name of only spaces and tabs adds nothing.
    void add();
    void askToDelete(const CustomCategory &category);
    QMessageBox *openQuestion() const { return m_question.data(); }
    void reload();

    // Spaces and tabs off both ends; line breaks stay.
    static QString trimmedName(const QString &text);

private:
    void refreshAddButton();

    TransactionStore &m_store;
    MacScope &m_scope;
    std::optional<CustomCategory> m_pendingDelete;
    QueuedCall m_reload;

    QLineEdit *m_nameField;
    QPushButton *m_addButton;
    QStackedWidget *m_content;
    QWidget *m_empty;
    QListView *m_list;
    CustomCategoriesModel *m_model;
    PaneRowDelegate *m_delegate;
    QPointer<QMessageBox> m_question;
};
