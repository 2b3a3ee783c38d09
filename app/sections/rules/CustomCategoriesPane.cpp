#include "sections/rules/CustomCategoriesPane.h"

#include "localization/L10n.h"
#include "scope/MacScope.h"
#include "sections/rules/CustomCategoriesModel.h"
#include "sections/rules/PaneHeader.h"
#include "sections/rules/PaneRowDelegate.h"
#include "sections/rules/UnavailableView.h"
#include "stores/CustomCategoryStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"
#include "widgets/QuestionDialog.h"
#include "widgets/StoreErrorAlert.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

CustomCategoriesPane::CustomCategoriesPane(TransactionStore &store, MacScope &scope, QWidget *parent)
    : QWidget(parent), m_store(store), m_scope(scope), m_reload(this, [this] { reload(); })
{
    setObjectName(QStringLiteral("customCategoriesPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(L10n::custom_categories(), std::nullopt, this));

    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(16, 0, 16, 10);
    m_nameField = new QLineEdit(this);
    m_nameField->setObjectName(QStringLiteral("customCategoryName"));
    m_nameField->setPlaceholderText(L10n::category_name());
    m_addButton = new QPushButton(L10n::add_category(), this);
    m_addButton->setObjectName(QStringLiteral("customCategoryAdd"));
    addRow->addWidget(m_nameField, 1);
    addRow->addWidget(m_addButton);
    layout->addLayout(addRow);

    m_content = new QStackedWidget(this);
    m_empty = new UnavailableView(QStringLiteral("tag"), L10n::no_custom_categories(), QString(), m_content);
    auto *listPage = new QWidget(m_content);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(16, 0, 16, 0);
    m_list = new QListView(listPage);
    m_list->setObjectName(QStringLiteral("customCategoryList"));
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_model = new CustomCategoriesModel(m_list);
    m_delegate = new PaneRowDelegate(m_list);
    m_delegate->setTrashToolTip(L10n::delete_category());
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    listLayout->addWidget(m_list);
    m_content->addWidget(m_empty);
    m_content->addWidget(listPage);
    layout->addWidget(m_content, 1);

    connect(m_nameField, &QLineEdit::textChanged, this, &CustomCategoriesPane::refreshAddButton);
    connect(m_nameField, &QLineEdit::returnPressed, this, &CustomCategoriesPane::add);
    connect(m_addButton, &QPushButton::clicked, this, &CustomCategoriesPane::add);
    connect(m_delegate, &PaneRowDelegate::trashClicked, this,
            [this](const QModelIndex &index) { askToDelete(m_model->rows().at(index.row()).category); });

    connect(&store.customCategoryStore(), &CustomCategoryStore::categoriesChanged, this,
            [this] { m_reload.request(); });
    connect(&store, &TransactionStore::refreshTriggerChanged, this, [this] { m_reload.request(); });
    connect(&scope, &MacScope::entityIdChanged, this, [this] { m_reload.request(); });
    refreshAddButton();
    reload();
}

QString CustomCategoriesPane::trimmedName(const QString &text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

void CustomCategoriesPane::refreshAddButton()
{
    m_addButton->setEnabled(!trimmedName(m_nameField->text()).isEmpty());
}

void CustomCategoriesPane::add()
{
    const QString name = trimmedName(m_nameField->text());
    if (name.isEmpty())
        return;
    // The scope's entity as it is; the store keeps the unassigned selection as none.
    const auto created = m_store.customCategoryStore().create(name, QString::fromLatin1(newCategorySymbol),
                                                              QString::fromLatin1(newCategoryColor), m_scope.entityId());
    if (!created.ok()) {
        // Not stored: the name stays in the field to try again.
        StoreErrorAlert::show(this, created.error().localizedDescription());
        return;
    }
    m_nameField->clear();
    reload();
}

QList<CustomCategory> CustomCategoriesPane::categories() const
{
    QList<CustomCategory> out;
    for (const CustomCategoriesModel::Row &row : m_model->rows())
        out.append(row.category);
    return out;
}

qint64 CustomCategoriesPane::countShown(const QUuid &categoryId) const
{
    for (const CustomCategoriesModel::Row &row : m_model->rows())
        if (row.category.id == categoryId)
            return row.count;
    return 0;
}

void CustomCategoriesPane::reload()
{
    m_reload.cancel();
    const std::optional<QUuid> entity = m_scope.entityId();
    // A category added under the unassigned selection is stored without entity, so that
    // selection lists the categories without entity too, as the default entity does.
    const std::optional<QUuid> ownerOfUnowned = entity && *entity == FinancialEntityStore::unassignedID()
                                                    ? entity
                                                    : m_store.financialEntityStore().defaultEntityId();
    const QList<CustomCategory> listed = m_store.customCategoryStore().categories(entity, ownerOfUnowned);
    // One pass over the ledger the window already holds, instead of a count query a row.
    QHash<QString, qint64> counts;
    if (!listed.isEmpty()) {
        for (const CustomCategory &category : listed)
            counts.insert(category.identifier(), 0);
        for (const Transaction &transaction : m_store.transactions()) {
            const std::optional<QString> &raw = transaction.categoryRawValue();
            if (raw && raw->startsWith(CustomCategory::rawValuePrefix))
                if (auto found = counts.find(*raw); found != counts.end())
                    ++*found;
        }
    }
    QList<CustomCategoriesModel::Row> rows;
    for (const CustomCategory &category : listed)
        rows.append({category, counts.value(category.identifier())});
    m_model->setRows(std::move(rows));
    m_content->setCurrentWidget(m_model->rowCount() == 0 ? m_empty : m_list->parentWidget());
}

void CustomCategoriesPane::askToDelete(const CustomCategory &category)
{
    m_pendingDelete = category;
    const qint64 count = m_store.customCategoryStore().transactionCount(category.id);
    m_question = QuestionDialog::ask(
        this,
        {QStringLiteral("deleteCategoryQuestion"), L10n::delete_category_confirmation(),
         L10n::delete_category_message(count), L10n::delete_(), true, {}},
        [this] {
            // The moved transactions are in the ledger's lists too: refresh them.
            if (m_pendingDelete) {
                const auto deleted = m_store.customCategoryStore().delete_(m_pendingDelete->id);
                if (deleted.ok())
                    m_store.invalidateCaches();
                else
                    StoreErrorAlert::show(this, deleted.error().localizedDescription());
            }
            m_pendingDelete.reset();
            reload();
        },
        [this] { m_pendingDelete.reset(); });
}
