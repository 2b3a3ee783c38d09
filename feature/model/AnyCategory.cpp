/*
 * Gives built-in and custom categories one interface over a variant. Each accessor asks for the
 * built-in value first and calls the free function of that enum; otherwise the variant must hold a
 * CustomCategory, whose own data answers. fromRawValue() turns a stored text back into a value
 * with the help of the caller's list of custom categories, and rawValue() gives the text to store.
 */
#include "model/AnyCategory.h"

const QList<AnyCategory> &AnyCategory::allBuiltIn()
{
    static const QList<AnyCategory> all = [] {
        QList<AnyCategory> list;
        for (const auto category : allCases<TransactionCategory>())
            list.append(AnyCategory(category));
        return list;
    }();
    return all;
}

std::optional<AnyCategory> AnyCategory::fromRawValue(std::optional<QStringView> raw,
                                                     const QList<CustomCategory> &customCategories)
{
    if (!raw)
        return std::nullopt;
    // Built-in raw values first, so "other" is always the built-in one.
    if (const auto category = ::fromRawValue<TransactionCategory>(*raw))
        return AnyCategory(*category);
    // The prefix test spares the search through the list for texts that cannot name a custom
    // category. The identifier is compared exactly, letter case included.
    if (raw->startsWith(CustomCategory::rawValuePrefix)) {
        for (const auto &custom : customCategories) {
            if (custom.identifier() == *raw)
                return AnyCategory(custom);
        }
    }
    // A text that matches nothing still gives a value, so a caller cannot tell it from a stored
    // "other".
    return AnyCategory(TransactionCategory::other);
}

std::optional<TransactionCategory> AnyCategory::builtInCategory() const
{
    if (const auto *category = std::get_if<TransactionCategory>(&m_value))
        return *category;
    return std::nullopt;
}

std::optional<CustomCategory> AnyCategory::customCategory() const
{
    if (const auto *custom = std::get_if<CustomCategory>(&m_value))
        return *custom;
    return std::nullopt;
}

QString AnyCategory::rawValue() const
{
    if (const auto *category = std::get_if<TransactionCategory>(&m_value))
        return ::rawValue(*category);
    // std::get would throw on the wrong alternative. With only two alternatives, a failed get_if
    // above means that the custom one is held; a third would need its own branch in each accessor.
    return std::get<CustomCategory>(m_value).identifier();
}

QString AnyCategory::kindKey() const
{
    if (const auto *category = std::get_if<TransactionCategory>(&m_value))
        return ::rawValue(*category);
    // One key is shared by all custom categories, so unlike rawValue() it does not identify a
    // category.
    return QStringLiteral("custom");
}

QString AnyCategory::displayName() const
{
    if (const auto *category = std::get_if<TransactionCategory>(&m_value))
        return ::displayName(*category);
    return std::get<CustomCategory>(m_value).name;
}

QString AnyCategory::dutchName() const
{
    if (const auto *category = std::get_if<TransactionCategory>(&m_value))
        return ::dutchName(*category);
    // A custom category has a single name, which serves for Dutch, French and the display name
    // alike.
    return std::get<CustomCategory>(m_value).name;
}

QString AnyCategory::frenchName() const
{
    if (const auto *category = std::get_if<TransactionCategory>(&m_value))
        return ::frenchName(*category);
    return std::get<CustomCategory>(m_value).name;
}

QString AnyCategory::iconName() const
{
    if (const auto *category = std::get_if<TransactionCategory>(&m_value))
        return ::iconName(*category);
    return std::get<CustomCategory>(m_value).iconName;
}

QColor AnyCategory::color() const
{
    if (const auto *category = std::get_if<TransactionCategory>(&m_value))
        return ::color(*category);
    return std::get<CustomCategory>(m_value).color();
}

bool AnyCategory::hasSubcategories() const
{
    const auto category = builtInCategory();
    // Custom categories have no subcategories, so they give false here and an empty list below.
    return category && ::hasSubcategories(*category);
}

QList<TransactionSubcategory> AnyCategory::subcategories() const
{
    if (const auto category = builtInCategory())
        return ::subcategories(*category);
    return {};
}

size_t qHash(const AnyCategory &category, size_t seed) noexcept
{
    // The kind goes in before the value, which keeps the two kinds apart. customCategory() can be
    // dereferenced at the end because a value that is not built-in is custom. Equality compares
    // the whole payload, so CustomCategory's hash must agree with its operator==.
    QtPrivate::QHashCombine combine;
    if (const auto builtIn = category.builtInCategory()) {
        seed = combine(seed, 0);
        return combine(seed, rawValue(*builtIn));
    }
    seed = combine(seed, 1);
    return combine(seed, *category.customCategory());
}
