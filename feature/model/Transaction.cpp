#include "model/Transaction.h"

#include "core/CheckedMath.h"
#include "model/MerchantNormalizationService.h"

#include <QHashFunctions>

#include <limits>

Transaction::Transaction(QUuid id, QDateTime date, QString description, Decimal amount,
                         QString currency, std::optional<QString> counterparty,
                         std::optional<QString> communication,
                         std::optional<TransactionCategory> category,
                         std::optional<TransactionSubcategory> subcategory,
                         std::optional<float> confidence, bool userCorrected, BankSource bankSource,
                         QDateTime importedAt, std::optional<QUuid> linkedGoalId,
                         std::optional<QUuid> accountId, std::optional<QString> categoryRawValue)
    : m_id(id)
    , m_date(std::move(date))
    , m_description(std::move(description))
    , m_amount(amount)
    , m_currency(std::move(currency))
    , m_counterparty(std::move(counterparty))
    , m_communication(std::move(communication))
    , m_category(category)
    , m_subcategory(subcategory)
    , m_confidence(confidence)
    , m_userCorrected(userCorrected)
    , m_bankSource(bankSource)
    , m_importedAt(std::move(importedAt))
    , m_linkedGoalId(linkedGoalId)
    , m_accountId(accountId)
{
    if (categoryRawValue)
        m_categoryRawValue = std::move(categoryRawValue);
    else if (category)
        m_categoryRawValue = rawValue(*category);
}

void Transaction::setCategory(std::optional<TransactionCategory> category)
{
    m_category = category;
    if (category)
        m_categoryRawValue = rawValue(*category);
    else
        m_categoryRawValue.reset();
}

QString Transaction::merchantKey() const
{
    // An empty counterparty is still a counterparty: the description is not used.
    return MerchantNormalizationService::normalize(m_counterparty ? *m_counterparty : m_description);
}

std::optional<AnyCategory> Transaction::resolvedCategory(const QList<CustomCategory> &customCategories) const
{
    return AnyCategory::fromRawValue(m_categoryRawValue, customCategories);
}

bool Transaction::isTransferOrSavings() const
{
    if (m_linkedGoalId)
        return true;
    return m_category == TransactionCategory::transfers || m_category == TransactionCategory::savings;
}

bool Transaction::countsAsIncome() const
{
    return m_amount.signum() > 0 && !isTransferOrSavings();
}

bool Transaction::countsAsSpending() const
{
    if (m_amount.signum() >= 0 || isTransferOrSavings())
        return false;
    return !(m_category && isIncome(*m_category));
}

bool Transaction::operator==(const Transaction &other) const
{
    return m_id == other.m_id && m_date == other.m_date && m_description == other.m_description
        && m_amount == other.m_amount && m_currency == other.m_currency
        && m_counterparty == other.m_counterparty && m_communication == other.m_communication
        && m_category == other.m_category && m_subcategory == other.m_subcategory
        && m_confidence == other.m_confidence && m_userCorrected == other.m_userCorrected
        && m_bankSource == other.m_bankSource && m_importedAt == other.m_importedAt
        && m_categoryRawValue == other.m_categoryRawValue
        && m_linkedGoalId == other.m_linkedGoalId && m_accountId == other.m_accountId
        && m_counterpartyAccountNumber == other.m_counterpartyAccountNumber;
}

namespace {

template<typename T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    if (!value)
        return qHash(0, seed);
    return qHash(*value, qHash(1, seed));
}

template<typename E>
size_t hashOptionalEnum(const std::optional<E> &value, size_t seed)
{
    if (!value)
        return qHash(0, seed);
    return qHash(rawValue(*value), qHash(1, seed));
}

} // namespace

size_t qHash(const Transaction &t, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    size_t h = seed;
    h = combine(h, t.id());
    h = combine(h, t.date());
    h = combine(h, t.description());
    h = combine(h, t.amount());
    h = combine(h, t.currency());
    h = hashOptional(t.counterparty(), h);
    h = hashOptional(t.communication(), h);
    h = hashOptionalEnum(t.category(), h);
    h = hashOptionalEnum(t.subcategory(), h);
    // +0.0 and -0.0 compare equal, so they must hash alike.
    h = hashOptional(t.confidence() ? std::optional<float>(*t.confidence() + 0.0f) : std::nullopt, h);
    h = combine(h, t.userCorrected());
    h = combine(h, rawValue(t.bankSource()));
    h = combine(h, t.importedAt());
    h = hashOptional(t.categoryRawValue(), h);
    h = hashOptional(t.linkedGoalId(), h);
    h = hashOptional(t.accountId(), h);
    h = hashOptional(t.counterpartyAccountNumber(), h);
    return h;
}

QList<Transaction> incomeTransactions(const QList<Transaction> &transactions)
{
    QList<Transaction> result;
    for (const Transaction &t : transactions) {
        if (t.countsAsIncome())
            result.append(t);
    }
    return result;
}

QList<Transaction> spendingTransactions(const QList<Transaction> &transactions)
{
    QList<Transaction> result;
    for (const Transaction &t : transactions) {
        if (t.countsAsSpending())
            result.append(t);
    }
    return result;
}

Decimal totalIncome(const QList<Transaction> &transactions)
{
    Decimal total;
    for (const Transaction &t : transactions) {
        if (t.countsAsIncome())
            total += t.amount();
    }
    return total;
}

Decimal totalSpending(const QList<Transaction> &transactions)
{
    Decimal total;
    for (const Transaction &t : transactions) {
        if (t.countsAsSpending())
            total += t.amount().abs();
    }
    return total;
}

std::optional<int> savingsRatePercent(const Decimal &income, const Decimal &spending)
{
    if (income.signum() <= 0)
        return std::nullopt;
    if (income < spending - income)
        return std::nullopt;
    const std::optional<Decimal> ratio = (income - spending).dividedBy(income);
    if (!ratio)
        return std::nullopt;
    const std::optional<qint64> percent = checkedRoundToInt(ratio->toDouble() * 100.0);
    // Only a negative spending can leave the -100...100 range; none rather than a wrapped value.
    if (!percent || *percent < std::numeric_limits<int>::min() || *percent > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*percent);
}
