#pragma once

#include "model/BankSource.h"
#include "model/ColumnMappingProfile.h"
#include "persistence/StoreResult.h"

#include <QObject>
#include <QStringList>

#include <memory>

class ModelContext;

// Remembers one column mapping per CSV header layout.
class ColumnMappingStore : public QObject
{
    Q_OBJECT

public:
    explicit ColumnMappingStore(ModelContext &modelContext, QObject *parent = nullptr);

    // The profile for these header cells, or none (also when the fetch fails).
    std::shared_ptr<ColumnMappingProfile> findMapping(const QStringList &headers) const;
    // Counts one more use of the profile for these headers; nothing when there is none.
    StoreResult<void> recordUsage(const QStringList &headers);
    // Stores or replaces the mapping for these headers. A failed save is returned,
    // and the context is rolled back so no half-stored profile lingers.
    StoreResult<void> saveMapping(const QStringList &headers, const ColumnMappingProfile::Mapping &mapping,
                                  QChar delimiter, qint64 headerRowIndex, BankSource bankSource);

private:
    ModelContext &m_context;
};
