#include "stores/CategoryRegistry.h"

#include "core/ThreadCheck.h"
#include "stores/CommunityCategorySource.h"
#include "stores/CustomCategoryStore.h"

#include <QSet>

CategoryRegistry::CategoryRegistry(CustomCategoryStore &customCategoryStore,
                                   CommunityCategorySource *categorySyncService, QObject *parent)
    : QObject(parent), m_customCategoryStore(customCategoryStore), m_categorySyncService(categorySyncService)
{
    assertOwnThread(this, "CategoryRegistry");
    connect(&m_customCategoryStore, &CustomCategoryStore::categoriesChanged, this, &CategoryRegistry::changed);
}

QList<TransactionCategory> CategoryRegistry::builtInCategories()
{
    return allCases<TransactionCategory>();
}

QList<AnyCategory> CategoryRegistry::allCategories() const
{
    QList<AnyCategory> list = AnyCategory::allBuiltIn();
    for (const CustomCategory &category : customAndCommunityCategories())
        list.append(AnyCategory::custom(category));
    return list;
}

QList<CustomCategory> CategoryRegistry::customAndCommunityCategories() const
{
    assertOwnThread(this, "CategoryRegistry");
    QList<CustomCategory> list = m_customCategoryStore.categories();
    if (!m_categorySyncService)
        return list;
    QSet<QString> userIdentifiers;
    for (const CustomCategory &category : list)
        userIdentifiers.insert(category.identifier());
    for (const auto &record : m_categorySyncService->cachedCategories()) {
        CustomCategory community = record->toCustomCategory();
        // A user category with the same identifier wins; community duplicates both stay.
        if (!userIdentifiers.contains(community.identifier()))
            list.append(std::move(community));
    }
    return list;
}
