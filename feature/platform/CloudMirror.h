#pragma once

#include "persistence/StoreResult.h"

#include <QString>

class ModelContainer;

// Mirrors an on-disk store to the user's private cloud database. Attaching fails with an
// error carrying a localised description when no cloud account can be used.
class CloudMirror
{
public:
    virtual ~CloudMirror();
    virtual StoreResult<void> attach(ModelContainer &container, const QString &cloudContainerIdentifier) = 0;
};
