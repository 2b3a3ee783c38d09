#pragma once

#include "model/CustomCategory.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// A category of either kind, built-in or user-defined, as pickers, filters and views show it.
class AnyCategory
{
public:
    enum class Kind { builtIn, custom };

    static AnyCategory builtIn(TransactionCategory category) { return AnyCategory(category); }
    static AnyCategory custom(CustomCategory category) { return AnyCategory(std::move(category)); }

    // The 36 built-in categories in declaration order.
    static const QList<AnyCategory> &allBuiltIn();

    // Reads a stored category text. None only when there is no text; a text naming nothing
    // known (a deleted or unlisted custom category, a lower-case UUID, "community:...", "")
    // reads as the built-in `other`. The first list entry with a matching identifier wins.
    static std::optional<AnyCategory> fromRawValue(std::optional<QStringView> raw,
                                                   const QList<CustomCategory> &customCategories);

    Kind kind() const { return std::holds_alternative<TransactionCategory>(m_value) ? Kind::builtIn : Kind::custom; }
    bool isBuiltIn() const { return kind() == Kind::builtIn; }
    bool isCustom() const { return kind() == Kind::custom; }
    std::optional<TransactionCategory> builtInCategory() const;
    // The payload of a custom value; none for a built-in one.
    std::optional<CustomCategory> customCategory() const;

    // The stored text: the built-in raw value, or the custom identifier. Also the identity.
    QString rawValue() const;
    // The built-in raw value, or "custom".
    QString kindKey() const;
    QString displayName() const;
    QString dutchName() const;
    QString frenchName() const;
    QString iconName() const;
    QColor color() const;
    bool hasSubcategories() const;
    QList<TransactionSubcategory> subcategories() const;

    bool operator==(const AnyCategory &) const = default;

private:
    explicit AnyCategory(TransactionCategory category) : m_value(category) {}
    explicit AnyCategory(CustomCategory category) : m_value(std::move(category)) {}

    std::variant<TransactionCategory, CustomCategory> m_value;
};

// The kind (0 built-in, 1 custom), then the raw value or the custom category's fields.
size_t qHash(const AnyCategory &category, size_t seed = 0) noexcept;
