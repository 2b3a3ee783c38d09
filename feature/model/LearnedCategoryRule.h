#pragma once

#include "model/StoredEnum.h"
#include "model/StoredRecordMacros.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Stored fields in declaration (and column) order, with their declared defaults.
#define LEARNED_CATEGORY_RULE_FIELDS(X) \
    X(QString, merchantKey, setMerchantKey, QString())                                   \
    X(QString, categoryRawValue, setCategoryRawValue, QString())                         \
    X(std::optional<QString>, subcategoryRawValue, setSubcategoryRawValue, std::nullopt) \
    X(qint64, usageCount, setUsageCount, qint64(0))                                      \
    X(std::optional<QUuid>, entityId, setEntityId, std::nullopt)                         \
    X(QDateTime, createdAt, setCreatedAt, StoredDefault::now)                            \
    X(QDateTime, lastUsedAt, setLastUsedAt, StoredDefault::now)

// A category correction remembered for a merchant key, per entity or global.
class LearnedCategoryRule final : public StoredRecord
{
    TILLWISE_STORED_RECORD(LearnedCategoryRule, LEARNED_CATEGORY_RULE_FIELDS)
public:
    // No stored `id` field: the identifier is the persistent one.
    PersistentIdentifier id() const { return persistentModelID(); }

    // None when the text names no built-in category.
    std::optional<TransactionCategory> category() const { return storedEnum<TransactionCategory>(categoryRawValue()); }
    std::optional<TransactionSubcategory> subcategory() const
    {
        return storedEnum<TransactionSubcategory>(subcategoryRawValue());
    }
    void setSubcategory(std::optional<TransactionSubcategory> value)
    {
        setSubcategoryRawValue(storedRawValue(value));
    }
};
