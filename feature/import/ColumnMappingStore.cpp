/*
 * Keeps column mappings in the model context under a key computed from the header cells, so a file
 * with the same headers finds its earlier mapping. Both writing methods go through findMapping()
 * first, change or insert a profile in the context, and then save.
 */
#include "import/ColumnMappingStore.h"

#include "core/Clock.h"
#include "persistence/ModelContext.h"

ColumnMappingStore::ColumnMappingStore(ModelContext &modelContext, QObject *parent)
    : QObject(parent)
    , m_context(modelContext)
{
}

std::shared_ptr<ColumnMappingProfile> ColumnMappingStore::findMapping(const QStringList &headers) const
{
    FetchDescriptor<ColumnMappingProfile> descriptor(ColumnMappingProfile::Field::profileKey
                                                     == ColumnMappingProfile::profileKey(headers));
    descriptor.fetchLimit = 1;
    auto rows = m_context.fetch(descriptor);
    if (!rows || rows.value().isEmpty())
        return nullptr;
    return rows.value().first();
}

StoreResult<void> ColumnMappingStore::recordUsage(const QStringList &headers)
{
    const std::shared_ptr<ColumnMappingProfile> profile = findMapping(headers);
    if (!profile)
        return {};
    profile->setUsageCount(profile->usageCount() + 1);
    profile->setLastUsedAt(Clock::now());
    return m_context.save();
}

StoreResult<void> ColumnMappingStore::saveMapping(const QStringList &headers,
                                                  const ColumnMappingProfile::Mapping &mapping, QChar delimiter,
                                                  qint64 headerRowIndex, BankSource bankSource)
{
    // A mapping that gives no JSON ends here, before the context is touched, so an existing
    // profile keeps its old mapping.
    const std::optional<QString> json = ColumnMappingProfile::mappingJSON(mapping);
    if (!json)
        return {};
    // On a known layout only the mapping, the time and the count change; delimiter, headerRowIndex
    // and bankSource are used for a new profile alone.
    if (const std::shared_ptr<ColumnMappingProfile> profile = findMapping(headers)) {
        profile->setMappingJSON(*json);
        profile->setLastUsedAt(Clock::now());
        profile->setUsageCount(profile->usageCount() + 1);
    } else {
        m_context.insert(std::make_shared<ColumnMappingProfile>(ColumnMappingProfile::profileKey(headers),
                                                                rawValue(bankSource), QString(delimiter),
                                                                headerRowIndex, *json));
    }
    // save() rolls the context back itself when it fails.
    return m_context.save();
}
