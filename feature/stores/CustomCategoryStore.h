#pragma once

#include "model/AnyCategory.h"
#include "model/CustomCategory.h"
#include "persistence/StoreError.h"
#include "persistence/StoreResult.h"
#include "stores/LedgerStoreBase.h"

#include <QList>
#include <QStringView>
#include <QUuid>

#include <memory>
#include <optional>

class CustomCategoryEntity;
class ModelContext;

// The user's own categories beside the built-in ones, stored as CustomCategoryEntity
// records and published as values in ascending sortOrder. A transaction names one by
// its identifier, "custom:" + upper-case UUID. A category without entity belongs to the
// default entity. Lives on the GUI thread.
//
// Writes return whether they were saved; a failed save leaves the context rolled back,
// the list reloaded from it and the error in lastError().
class CustomCategoryStore : public LedgerStoreBase
{
    Q_OBJECT

public:
    // Loads the list.
    explicit CustomCategoryStore(ModelContext &modelContext, QObject *parent = nullptr);

    ModelContext &modelContext() const { return m_context; }

    const QList<CustomCategory> &categories() const { return m_categories; }
    // Reloads the list; a failed fetch gives an empty list.
    void load();
    void refresh() { load(); }

    // A new category ordered after every existing one (of every entity). The sentinel
    // entity is stored as none.
    StoreResult<CustomCategory> create(const QString &name, const QString &iconName, const QString &colorHex,
                                       const std::optional<QUuid> &entityId);
    // Copies name, icon, colour and order onto the stored category with the same id;
    // nothing for an id that is not stored.
    StoreResult<void> update(const CustomCategory &category);
    // Moves the categories at `sourceOffsets` before the one at `destination` (their
    // relative order kept) and numbers the list 0, 1, 2, ...
    StoreResult<void> reorder(const QList<qsizetype> &sourceOffsets, qsizetype destination);
    // Moves the category's transactions to "other" and deletes it, in one save; nothing
    // for an id that is not stored.
    StoreResult<void> delete_(const QUuid &categoryId);

    // The category whose identifier is exactly `key`.
    std::optional<CustomCategory> category(QStringView key) const;
    QList<AnyCategory> allAsAnyCategory() const;
    // Stored transactions filed under the category; 0 when the count fails.
    qint64 transactionCount(const QUuid &categoryId);
    // The categories of one entity (all for none); those without entity count for the
    // default entity.
    QList<CustomCategory> categories(const std::optional<QUuid> &entityId,
                                     const std::optional<QUuid> &defaultEntityId) const;


Q_SIGNALS:
    void categoriesChanged();

private:
    void setCategories(QList<CustomCategory> categories);
    // The stored record with that id, null when there is none; a failed fetch is reported.
    StoreResult<std::shared_ptr<CustomCategoryEntity>> fetchRecord(const QUuid &id);
    StoreResult<void> saveAndLoad();

    ModelContext &m_context;
    QList<CustomCategory> m_categories;
};
