#pragma once

#include "model/AnyCategory.h"
#include "model/CustomCategory.h"
#include "model/TransactionCategory.h"

#include <QList>
#include <QObject>

class CommunityCategorySource;
class CustomCategoryStore;

// One merged list of every category a transaction can carry: the built-in ones, the
// user's own, then the community categories stored by the sync service. Builds each list
// afresh and is not filtered by entity. Lives on the GUI thread; both sources must
// outlive it.
class CategoryRegistry : public QObject
{
    Q_OBJECT

public:
    // Without a community source no community categories are merged.
    explicit CategoryRegistry(CustomCategoryStore &customCategoryStore,
                              CommunityCategorySource *categorySyncService = nullptr, QObject *parent = nullptr);

    // The built-in categories in declaration order.
    static QList<TransactionCategory> builtInCategories();
    // Built-in, then custom, then community categories.
    QList<AnyCategory> allCategories() const;
    // Custom, then community categories; a community category with the identifier of a
    // custom one is left out.
    QList<CustomCategory> customAndCommunityCategories() const;

Q_SIGNALS:
    // The custom categories changed (community categories are not observed).
    void changed();

private:
    CustomCategoryStore &m_customCategoryStore;
    CommunityCategorySource *m_categorySyncService;
};
