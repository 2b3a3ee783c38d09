#pragma once

#include "platform/PlatformResult.h"

#include <QString>

class ModelContainer;

// Mirrors an on-disk store to the user's private cloud database. Attaching fails when no
// cloud account can be used (the container factory turns that into the store's
// cloudUnavailable error, with the description as its detail).
class CloudMirror
{
public:
    virtual ~CloudMirror();
    virtual PlatformResult<void> attach(ModelContainer &container, const QString &cloudContainerIdentifier) = 0;
    // Whether this system has a cloud mirror at all; false where attaching can never work.
    virtual bool isAvailable() const { return true; }
};
