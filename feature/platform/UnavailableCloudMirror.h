#pragma once

#include "platform/CloudMirror.h"

// The cloud mirror on this platform: there is no cloud account, so attaching always
// fails with the "no cloud account" text and the store stays local; isAvailable() is
// false, so the settings say the ledger stays on this computer.
class UnavailableCloudMirror final : public CloudMirror
{
public:
    PlatformResult<void> attach(ModelContainer &container, const QString &cloudContainerIdentifier) override;
    bool isAvailable() const override { return false; }
};
