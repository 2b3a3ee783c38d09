#pragma once

#include <QString>

#include <optional>

// How a container keeps its store: a file, or memory only; optionally mirrored to a
// cloud database (the mirror is attached by the container factory).
struct ModelConfiguration
{
    bool isStoredInMemoryOnly = false;
    // File of the on-disk store (ignored in memory).
    QString filePath;
    // Identifier of the cloud container the store is mirrored to; none for a local store.
    std::optional<QString> cloudContainerIdentifier;
    bool allowsSave = true;

    static ModelConfiguration onDisk(QString filePath)
    {
        ModelConfiguration c;
        c.filePath = std::move(filePath);
        return c;
    }
    static ModelConfiguration inMemory()
    {
        ModelConfiguration c;
        c.isStoredInMemoryOnly = true;
        return c;
    }
};
