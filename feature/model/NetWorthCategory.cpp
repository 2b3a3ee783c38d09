/*
 * Ties each net-worth category to its stored text, icon, display key and side of the balance. One
 * table supplies the texts and icons in enum order, and one boundary value splits the enum into
 * assets and liabilities, for single lookups as for the two lists.
 */
#include "model/NetWorthCategory.h"

#include "core/RawValueIndex.h"
#include "localization/L10n.h"

namespace {
constexpr QStringView kItemTypes[] = {u"asset", u"liability"};
struct CategoryInfo {
    const char16_t *raw;
    const char16_t *icon;
};
// The rows have to follow the enum's order, since iconName() uses the enum value as the index; a
// swapped row would give the wrong icon.
constexpr CategoryInfo kCategories[] = {
    {u"bank_account", u"building.columns"},
    {u"savings_account", u"banknote.fill"},
    {u"investments", u"chart.line.uptrend.xyaxis"},
    {u"property", u"house.fill"},
    {u"vehicle", u"car.fill"},
    {u"other_asset", u"dollarsign.circle"},
    {u"mortgage", u"house.fill"},
    {u"car_loan", u"car.fill"},
    {u"personal_loan", u"person.fill"},
    {u"student_loan", u"graduationcap.fill"},
    {u"credit_card", u"creditcard.fill"},
    {u"other_liability", u"minus.circle"},
};
// Equals 6, so otherAsset (5) is an asset and creditCard (10) a liability. A new asset category
// has to be declared before mortgage.
constexpr int kFirstLiability = int(NetWorthCategory::mortgage);
} // namespace

TILLWISE_RAW_VALUES(NetWorthItemType, kItemTypes)

TILLWISE_RAW_VALUES(NetWorthCategory, kCategories, &CategoryInfo::raw)

QString localizationKey(NetWorthCategory category)
{
    return QStringLiteral("nw_") + rawValue(category);
}

QString displayName(NetWorthCategory category)
{
    return L10n::string(localizationKey(category));
}

QString iconName(NetWorthCategory category)
{
    return QString::fromUtf16(kCategories[static_cast<int>(category)].icon);
}

NetWorthItemType itemType(NetWorthCategory category)
{
    return static_cast<int>(category) >= kFirstLiability ? NetWorthItemType::liability : NetWorthItemType::asset;
}

bool isInvestable(NetWorthCategory category)
{
    return category == NetWorthCategory::bankAccount || category == NetWorthCategory::savingsAccount
        || category == NetWorthCategory::investments;
}

namespace NetWorthCategories {
const QList<NetWorthCategory> &assetCategories()
{
    static const QList<NetWorthCategory> list = allCases<NetWorthCategory>().mid(0, kFirstLiability);
    return list;
}

const QList<NetWorthCategory> &liabilityCategories()
{
    static const QList<NetWorthCategory> list = allCases<NetWorthCategory>().mid(kFirstLiability);
    return list;
}
} // namespace NetWorthCategories
