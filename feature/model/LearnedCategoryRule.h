#pragma once

#include "model/Transaction.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"
#include "persistence/StoredEnum.h"
#include "persistence/StoredRecordMacros.h"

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
    X(QDateTime, lastUsedAt, setLastUsedAt, StoredDefault::now)                          \
    X(std::optional<QString>, directionRawValue, setDirectionRawValue, std::nullopt)

// Which money a rule answers for: a correction of money in teaches a rule for money in,
// of money out one for money out. Stored as "in" and "out"; a rule stored without one
// (before rules knew it) answers for both until it is corrected again.
enum class MoneyDirection { in, out };

// A category correction remembered for a merchant key, per entity or global.
class LearnedCategoryRule final : public StoredRecord
{
    TILLWISE_STORED_RECORD(LearnedCategoryRule, LEARNED_CATEGORY_RULE_FIELDS)
public:
    // Designated initialiser: both dates are `createdAt`, the usage count 0. The entity
    // is not taken; callers assign it before inserting the record.
    LearnedCategoryRule(QString merchantKey, TransactionCategory category,
                        std::optional<TransactionSubcategory> subcategory, QDateTime createdAt);

    // One more application of the rule, now.
    void recordUse();
    // A new correction for the same key and entity.
    void update(TransactionCategory category, std::optional<TransactionSubcategory> subcategory);

    // None for a rule of both directions (one stored before rules knew them).
    std::optional<MoneyDirection> direction() const;
    void setDirection(std::optional<MoneyDirection> direction);
    // Money in above zero, money out otherwise.
    static MoneyDirection directionOf(const Decimal &amount);
    static QString rawValueOf(MoneyDirection direction);

    // The key a rule is found by: lower case, payment words, structured references,
    // long numbers and what changes from one payment to the next (dates, times, card,
    // terminal and reference numbers: PaymentDetails) removed, white space collapsed,
    // at most 100 characters.
    static QString normalizedMerchantKey(QStringView text);
    // The trimmed counterparty's key, or the description's when the counterparty is
    // missing or blank.
    static QString merchantKey(const std::optional<QString> &counterparty, const QString &description);
    static QString merchantKey(const Transaction &transaction);

    // The key as it was learned before dates, times, card and reference numbers left it;
    // rules stored then keep answering under it.
    static QString legacyMerchantKey(QStringView text);
    static QString legacyMerchantKey(const Transaction &transaction);
    // What a stored key reads as now: the same key once the per-payment details are out
    // of it (the key itself for one learned since).
    static QString upgradedKey(const QString &storedKey);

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
