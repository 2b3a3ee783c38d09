#pragma once

#include "model/SyncedCategoryEntity.h"

#include <QList>

#include <memory>

class ModelContext;

// What the category registry needs of the category sync service: the community
// categories it has stored locally.
class CommunityCategorySource
{
public:
    virtual ~CommunityCategorySource();

    // The stored community categories, in the order fetchCachedCategories() gives.
    virtual QList<std::shared_ptr<SyncedCategoryEntity>> cachedCategories() = 0;

    // Every SyncedCategoryEntity of `context`, by key as a file browser orders names
    // (case-insensitive, digit runs as numbers, in the current locale); empty when the
    // fetch fails.
    static QList<std::shared_ptr<SyncedCategoryEntity>> fetchCachedCategories(ModelContext &context);
};
