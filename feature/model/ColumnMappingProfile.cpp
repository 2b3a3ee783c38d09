#include "model/ColumnMappingProfile.h"

#include "core/Clock.h"

TILLWISE_DEFINE_STORED_RECORD(ColumnMappingProfile, COLUMN_MAPPING_PROFILE_FIELDS)

ColumnMappingProfile::ColumnMappingProfile(const QString &profileKey, const QString &bankSource,
                                           const QString &delimiter, qint64 headerRowIndex, const QString &mappingJSON)
    : ColumnMappingProfile()
{
    setProfileKey(profileKey);
    setBankSource(bankSource);
    setDelimiter(delimiter);
    setHeaderRowIndex(headerRowIndex);
    setMappingJSON(mappingJSON);
    setUsageCount(1);
    const QDateTime now = Clock::now();
    setCreatedAt(now);
    setLastUsedAt(now);
}
