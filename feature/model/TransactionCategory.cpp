#include "model/TransactionCategory.h"

#include "core/RawValueIndex.h"
#include "localization/L10n.h"
#include "model/StandardGray.h"

namespace {

struct CategoryRow
{
    QStringView rawValue;
    QStringView iconName;
    QStringView colorHex;
    QStringView dutchName;
    QStringView frenchName;
    QStringView key;
};

constexpr CategoryRow kRows[] = {
#define TILLWISE_CATEGORY(c, raw, icon, colour, dutch, french, key) {raw, icon, colour, dutch, french, key},
#include "model/TransactionCategory.inc"
#undef TILLWISE_CATEGORY
};

constexpr qsizetype kCount = qsizetype(std::size(kRows));

const CategoryRow &row(TransactionCategory category)
{
    const auto index = qsizetype(category);
    Q_ASSERT(index >= 0 && index < kCount);
    return kRows[index];
}

const RawValueIndex<TransactionCategory> &rawValues()
{
    static const RawValueIndex<TransactionCategory> index(kRows);
    return index;
}

} // namespace

QString rawValue(TransactionCategory category)
{
    return rawValues().text(category);
}

template<>
std::optional<TransactionCategory> fromRawValue<TransactionCategory>(QStringView raw)
{
    return rawValues().find(raw);
}

template<>
const QList<TransactionCategory> &allCases<TransactionCategory>()
{
    static const QList<TransactionCategory> cases = {
#define TILLWISE_CATEGORY(c, ...) TransactionCategory::c,
#include "model/TransactionCategory.inc"
#undef TILLWISE_CATEGORY
    };
    return cases;
}

QString iconName(TransactionCategory category) { return row(category).iconName.toString(); }
QString colorHex(TransactionCategory category) { return row(category).colorHex.toString(); }
QColor color(TransactionCategory category) { return colorOrStandardGray(row(category).colorHex); }
QString dutchName(TransactionCategory category) { return row(category).dutchName.toString(); }
QString frenchName(TransactionCategory category) { return row(category).frenchName.toString(); }
QString localizationKey(TransactionCategory category) { return row(category).key.toString(); }

bool isIncome(TransactionCategory category)
{
    switch (category) {
    case TransactionCategory::salary:
    case TransactionCategory::benefits:
    case TransactionCategory::vouchers:
    case TransactionCategory::sideIncome:
    case TransactionCategory::revenue:
    case TransactionCategory::refunds:
        return true;
    default:
        return false;
    }
}

QString displayName(TransactionCategory category)
{
    return L10n::string(row(category).key);
}

size_t qHash(TransactionCategory category, size_t seed) noexcept
{
    return qHash(row(category).rawValue, seed);
}
