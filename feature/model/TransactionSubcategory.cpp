/*
 * Answers questions about a subcategory from one constant table whose rows come from the same list
 * as the enum, so an enum value doubles as its row number. Raw values are looked up both ways
 * through an index built from that table, while parents, icons and names are read through row().
 * The list is included twice here, each time with a macro that picks the columns it needs.
 */
#include "model/TransactionSubcategory.h"

#include "core/RawValueIndex.h"
#include "localization/L10n.h"

namespace {

struct SubcategoryRow
{
    QStringView rawValue;
    TransactionCategory parent;
    QStringView iconName;
    QStringView key;
};

// Row order must equal enum order, because row() indexes by value. An entry added to the included
// list extends the enum, this table and allCases() together.
constexpr SubcategoryRow kRows[] = {
#define TILLWISE_SUBCATEGORY(c, raw, parentCase, icon, key) {raw, TransactionCategory::parentCase, icon, key},
#include "model/TransactionSubcategory.inc"
#undef TILLWISE_SUBCATEGORY
};

constexpr qsizetype kCount = qsizetype(std::size(kRows));

const SubcategoryRow &row(TransactionSubcategory subcategory)
{
    const auto index = qsizetype(subcategory);
    // Q_ASSERT checks nothing in release builds, so callers must pass a declared case.
    Q_ASSERT(index >= 0 && index < kCount);
    return kRows[index];
}

const RawValueIndex<TransactionSubcategory> &rawValues()
{
    static const RawValueIndex<TransactionSubcategory> index(kRows);
    return index;
}

} // namespace

QString rawValue(TransactionSubcategory subcategory)
{
    return rawValues().text(subcategory);
}

template<>
std::optional<TransactionSubcategory> fromRawValue<TransactionSubcategory>(QStringView raw)
{
    return rawValues().find(raw);
}

template<>
const QList<TransactionSubcategory> &allCases<TransactionSubcategory>()
{
    static const QList<TransactionSubcategory> cases = {
#define TILLWISE_SUBCATEGORY(c, ...) TransactionSubcategory::c,
#include "model/TransactionSubcategory.inc"
#undef TILLWISE_SUBCATEGORY
    };
    return cases;
}

TransactionCategory parentCategory(TransactionSubcategory subcategory) { return row(subcategory).parent; }
QString iconName(TransactionSubcategory subcategory) { return row(subcategory).iconName.toString(); }
QString localizationKey(TransactionSubcategory subcategory) { return row(subcategory).key.toString(); }

QString displayName(TransactionSubcategory subcategory)
{
    return L10n::string(row(subcategory).key);
}

QList<TransactionSubcategory> subcategories(TransactionCategory category)
{
    QList<TransactionSubcategory> result;
    for (const auto subcategory : allCases<TransactionSubcategory>()) {
        // `kids` keeps its row, so its parent, icon and name still resolve; it is only left out of
        // this list.
        if (subcategory != TransactionSubcategory::kids && row(subcategory).parent == category)
            result.append(subcategory);
    }
    return result;
}

bool hasSubcategories(TransactionCategory category)
{
    return !subcategories(category).isEmpty();
}

size_t qHash(TransactionSubcategory subcategory, size_t seed) noexcept
{
    return qHash(row(subcategory).rawValue, seed);
}
