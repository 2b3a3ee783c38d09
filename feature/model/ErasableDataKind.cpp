/*
 * Keeps the raw text, title key, detail key and icon name of each erasable kind in one table and
 * answers the lookups from it. A kind's numeric value is its row number, which row() uses as an
 * index and allCases() counts through. Only dependencyWarning() works outside the table.
 */
#include "model/ErasableDataKind.h"

#include "core/RawValueIndex.h"
#include "localization/L10n.h"

namespace {

struct KindRow
{
    QStringView rawValue;
    QStringView titleKey;
    QStringView detailKey;
    QStringView iconName;
};

// Declaration order.
constexpr KindRow kRows[] = {
    {u"transactions", u"erase_kind_transactions", u"erase_kind_transactions_detail", u"list.bullet.rectangle"},
    {u"bankAccounts", u"erase_kind_bank_accounts", u"erase_kind_bank_accounts_detail", u"building.columns"},
    {u"customCategories", u"erase_kind_custom_categories", u"erase_kind_custom_categories_detail", u"tag"},
    {u"learnedRules", u"erase_kind_learned_rules", u"erase_kind_learned_rules_detail", u"brain"},
    {u"savingsGoals", u"erase_kind_savings_goals", u"erase_kind_savings_goals_detail", u"target"},
    {u"netWorth", u"erase_kind_net_worth", u"erase_kind_net_worth_detail", u"chart.pie"},
    {u"importMappings", u"erase_kind_import_mappings", u"erase_kind_import_mappings_detail", u"tablecells"},
};

// Rows must match the enum's declaration order: learnedRules is 3 and gets the fourth row. A kind
// without a row would index past the end.
const KindRow &row(ErasableDataKind kind)
{
    return kRows[qsizetype(kind)];
}

// Built from the table on the first call, then shared by rawValue() and fromRawValue().
const RawValueIndex<ErasableDataKind> &rawValues()
{
    static const RawValueIndex<ErasableDataKind> index(kRows);
    return index;
}

}  // namespace

QString rawValue(ErasableDataKind kind)
{
    return rawValues().text(kind);
}

template<>
std::optional<ErasableDataKind> fromRawValue<ErasableDataKind>(QStringView raw)
{
    return rawValues().find(raw);
}

template<>
const QList<ErasableDataKind> &allCases<ErasableDataKind>()
{
    // Built once by casting each row number to the enum, so the list is as long as the table, not
    // the enum.
    static const QList<ErasableDataKind> cases = [] {
        QList<ErasableDataKind> list;
        for (qsizetype i = 0; i < qsizetype(std::size(kRows)); ++i)
            list.append(ErasableDataKind(i));
        return list;
    }();
    return cases;
}

QString titleKey(ErasableDataKind kind)
{
    return row(kind).titleKey.toString();
}

QString detailKey(ErasableDataKind kind)
{
    return row(kind).detailKey.toString();
}

QString title(ErasableDataKind kind)
{
    return L10n::string(row(kind).titleKey);
}

QString detail(ErasableDataKind kind)
{
    return L10n::string(row(kind).detailKey);
}

QString countText(ErasableDataKind kind, qint64 count)
{
    // For learnedRules the key becomes "erase_kind_learned_rules_count", so a new title key needs
    // a "_count" companion among the localised texts.
    return L10n::format(row(kind).titleKey.toString() + QStringLiteral("_count"), {count});
}

QString iconName(ErasableDataKind kind)
{
    return row(kind).iconName.toString();
}

std::optional<QString> dependencyWarning(ErasableDataKind kind, const QSet<ErasableDataKind> &selection)
{
    QStringView key;
    if (kind == ErasableDataKind::bankAccounts)
        key = u"erase_warning_bank_accounts";
    else if (kind == ErasableDataKind::customCategories)
        key = u"erase_warning_custom_categories";
    else
        return std::nullopt;
    // With only bankAccounts selected the warning is given; with transactions selected as well
    // there is none. Whether `kind` itself is in the selection is not checked.
    if (selection.contains(ErasableDataKind::transactions))
        return std::nullopt;
    return L10n::string(key);
}
