/*
 * Builds financial entity records and translates between the kind enum and the raw text that is
 * stored. featurePolicy() goes through kind(), so an unknown stored text gets the policy of
 * `other`.
 */
#include "model/FinancialEntity.h"

#include "persistence/StoredEnum.h"

TILLWISE_DEFINE_STORED_RECORD(FinancialEntity, FINANCIAL_ENTITY_FIELDS)

FinancialEntity::FinancialEntity(const QUuid &id, const QString &displayName, EntityKind kind,
                                 const QString &countryCode, const QString &defaultCurrencyCode,
                                 const std::optional<QString> &iconName, const QString &colorIdentifier,
                                 qint64 sortOrder)
    : FinancialEntity()
{
    setId(id);
    setDisplayName(displayName);
    setKindRawValue(rawValue(kind));
    setCountryCode(countryCode);
    setDefaultCurrencyCode(defaultCurrencyCode);
    // The leading :: is needed to reach the free function for kinds, because the parameter and the
    // record's getter have the same name.
    setIconName(iconName.value_or(::iconName(kind)));
    setColorIdentifier(colorIdentifier);
    setSortOrder(sortOrder);
}

EntityKind FinancialEntity::kind() const
{
    return storedEnum<EntityKind>(kindRawValue(), EntityKind::other);
}

// Writes the kind's text only; an icon taken from the earlier kind is not recomputed.
void FinancialEntity::setKind(EntityKind kind)
{
    setKindRawValue(rawValue(kind));
}

EntityFeaturePolicy FinancialEntity::featurePolicy() const
{
    return EntityFeaturePolicy::policy(kind());
}
