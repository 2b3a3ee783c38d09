#pragma once

#include "platform/CloudMirror.h"

// The cloud mirror on this platform: there is no cloud account, so attaching always
// fails with the "no cloud account" text and the store stays local.
class UnavailableCloudMirror final : public CloudMirror
{
public:
    PlatformResult<void> attach(ModelContainer &container, const QString &cloudContainerIdentifier) override;
    bool isAvailable() const override { return false; }
};
