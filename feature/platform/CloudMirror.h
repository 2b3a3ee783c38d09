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
    // Whether this system has a cloud mirror at all; false where attaching can never work.
    virtual bool isAvailable() const { return true; }
};
