/*
 * Maps each entity kind to its raw text, localisation key and icon name through one table. The key
 * and icon lookups go through info(), and displayName() resolves the key to text with L10n.
 */
#include "model/EntityKind.h"

#include "core/RawValueIndex.h"
#include "localization/L10n.h"

namespace {
struct KindInfo {
    EntityKind kind;
    const char16_t *raw;
    const char16_t *key;
    const char16_t *icon;
};

// Rows must stand in the enum's declaration order, because info() indexes by numeric value and
// does not look at the `kind` column: company is 3 and gets the fourth row.
constexpr KindInfo kKinds[] = {
    {EntityKind::personal, u"personal", u"entity_kind_personal", u"person.fill"},
    {EntityKind::household, u"household", u"entity_kind_household", u"house.fill"},
    {EntityKind::soleProprietorship, u"soleProprietorship", u"entity_kind_sole_proprietorship", u"briefcase.fill"},
    {EntityKind::company, u"company", u"entity_kind_company", u"building.2.fill"},
    {EntityKind::nonprofit, u"nonprofit", u"entity_kind_nonprofit", u"heart.circle.fill"},
    {EntityKind::foundation, u"foundation", u"entity_kind_foundation", u"building.columns.fill"},
    {EntityKind::clubOrAssociation, u"clubOrAssociation", u"entity_kind_club", u"figure.2.arms.open"},
    {EntityKind::other, u"other", u"entity_kind_other", u"folder.fill"},
};

// Needs a declared enumerator, since the value is used directly as an index.
const KindInfo &info(EntityKind kind)
{
    return kKinds[static_cast<int>(kind)];
}
} // namespace

TILLWISE_RAW_VALUES(EntityKind, kKinds, &KindInfo::raw)

int ordinal(EntityKind kind)
{
    return static_cast<int>(kind);
}

QString localizationKey(EntityKind kind)
{
    return QString::fromUtf16(info(kind).key);
}

QString displayName(EntityKind kind)
{
    return L10n::string(localizationKey(kind));
}

QString iconName(EntityKind kind)
{
    return QString::fromUtf16(info(kind).icon);
}
