#pragma once

// A schema version, major.minor.patch. Recorded in the store file's PRAGMA user_version
// as major * 1,000,000 + minor * 1,000 + patch.
struct SchemaVersion
{
    int major = 1;
    int minor = 0;
    int patch = 0;

    int userVersion() const { return major * 1000000 + minor * 1000 + patch; }
    friend bool operator==(const SchemaVersion &, const SchemaVersion &) = default;
};
