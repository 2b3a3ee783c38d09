#include "model/Transaction.h"

#include "core/CheckedMath.h"
#include "model/MerchantNormalizationService.h"

#include <QHashFunctions>

#include <cmath>
#include <limits>

namespace {

// The enumerations are kept in small fields.
constexpr int categoryCount = 0
#define TILLWISE_CATEGORY(c, ...) +1
#include "model/TransactionCategory.inc"
#undef TILLWISE_CATEGORY
    ;
constexpr int subcategoryCount = 0
#define TILLWISE_SUBCATEGORY(c, ...) +1
#include "model/TransactionSubcategory.inc"
#undef TILLWISE_SUBCATEGORY
    ;
static_assert(categoryCount <= 256 && subcategoryCount <= 65536 && int(BankSource::unknown) < 256);

} // namespace

const Transaction::Data &Transaction::defaults()
{
    static const Data fields;
    return fields;
}

Transaction::Transaction(QUuid id, QDateTime date, QString description, Decimal amount,
                         QString currency, OptionalText counterparty, OptionalText communication,
                         std::optional<TransactionCategory> category,
                         std::optional<TransactionSubcategory> subcategory,
                         std::optional<float> confidence, bool userCorrected, BankSource bankSource,
                         QDateTime importedAt, std::optional<QUuid> linkedGoalId,
                         std::optional<QUuid> accountId, OptionalText categoryRawValue)
    : d(new Data)
{
    Data &fields = *d;
    fields.id = id;
    fields.date = std::move(date);
    fields.description = std::move(description);
    fields.currency = std::move(currency);
    fields.counterparty = std::move(counterparty);
    fields.communication = std::move(communication);
    fields.importedAt = std::move(importedAt);
    fields.bankSource = quint8(bankSource);
    setAmount(amount);
    if (category) {
        fields.category = quint8(*category);
        setFlag(hasCategory, true);
    }
    setSubcategory(subcategory);
    setConfidence(confidence);
    setUserCorrected(userCorrected);
    setLinkedGoalId(linkedGoalId);
    setAccountId(accountId);
    if (categoryRawValue)
        fields.categoryRawValue = std::move(categoryRawValue);
    else if (category)
        fields.categoryRawValue = rawValue(*category);
}

void Transaction::setAmount(const Decimal &amount)
{
    Data &fields = edit();
    const auto mantissa = static_cast<unsigned __int128>(amount.mantissa());
    fields.amountLow = quint64(mantissa);
    fields.amountHigh = quint64(mantissa >> 64);
    fields.amountExponent = amount.exponent();
}

void Transaction::setCategory(std::optional<TransactionCategory> category)
{
    Data &fields = edit();
    fields.category = category ? quint8(*category) : 0;
    setFlag(hasCategory, category.has_value());
    if (category)
        fields.categoryRawValue = rawValue(*category);
    else
        fields.categoryRawValue.reset();
}

void Transaction::setSubcategory(std::optional<TransactionSubcategory> subcategory)
{
    edit().subcategory = subcategory ? quint16(*subcategory) : 0;
    setFlag(hasSubcategory, subcategory.has_value());
}

void Transaction::setConfidence(std::optional<float> confidence)
{
    edit().confidence = confidence.value_or(0.0f);
    setFlag(hasConfidence, confidence.has_value());
}

void Transaction::setLinkedGoalId(std::optional<QUuid> id)
{
    edit().linkedGoalId = id.value_or(QUuid());
    setFlag(hasLinkedGoal, id.has_value());
}

void Transaction::setAccountId(std::optional<QUuid> id)
{
    edit().accountId = id.value_or(QUuid());
    setFlag(hasAccount, id.has_value());
}

QString Transaction::merchantKey() const
{
    // An empty counterparty is still a counterparty: the description is not used.
    const Data &fields = data();
    return MerchantNormalizationService::normalize(fields.counterparty ? *fields.counterparty : fields.description);
}

std::optional<AnyCategory> Transaction::resolvedCategory(const QList<CustomCategory> &customCategories) const
{
    return AnyCategory::fromRawValue(data().categoryRawValue.view(), customCategories);
}

bool Transaction::isTransferOrSavings() const
{
    if (has(hasLinkedGoal))
        return true;
    const std::optional<TransactionCategory> c = category();
    return c == TransactionCategory::transfers || c == TransactionCategory::savings;
}

bool Transaction::countsAsIncome() const
{
    return amount().signum() > 0 && !isTransferOrSavings();
}

bool Transaction::countsAsSpending() const
{
    if (amount().signum() >= 0 || isTransferOrSavings())
        return false;
    return !(has(hasCategory) && isIncome(TransactionCategory(data().category)));
}

bool Transaction::operator==(const Transaction &other) const
{
    const Data &a = data();
    const Data &b = other.data();
    // One shared value equals itself, unless a confidence that is not a number keeps it
    // from doing so, as it does field by field.
    if (&a == &b && !((a.flags & hasConfidence) && std::isnan(a.confidence)))
        return true;
    // The fields behind a cleared flag hold 0, so flags and fields compare as the optionals did.
    return a.id == b.id && a.date == b.date && a.description == b.description && a.amountLow == b.amountLow
        && a.amountHigh == b.amountHigh && a.amountExponent == b.amountExponent && a.currency == b.currency
        && a.counterparty == b.counterparty && a.communication == b.communication && a.flags == b.flags
        && a.category == b.category && a.subcategory == b.subcategory && confidence() == other.confidence()
        && a.bankSource == b.bankSource && a.importedAt == b.importedAt && a.categoryRawValue == b.categoryRawValue
        && a.linkedGoalId == b.linkedGoalId && a.accountId == b.accountId
        && a.counterpartyAccountNumber == b.counterpartyAccountNumber;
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
    h = qHash(t.counterparty(), h);
    h = qHash(t.communication(), h);
    h = hashOptionalEnum(t.category(), h);
    h = hashOptionalEnum(t.subcategory(), h);
    // +0.0 and -0.0 compare equal, so they must hash alike.
    h = hashOptional(t.confidence() ? std::optional<float>(*t.confidence() + 0.0f) : std::nullopt, h);
    h = combine(h, t.userCorrected());
    h = combine(h, rawValue(t.bankSource()));
    h = combine(h, t.importedAt());
    h = qHash(t.categoryRawValue(), h);
    h = hashOptional(t.linkedGoalId(), h);
    h = hashOptional(t.accountId(), h);
    h = qHash(t.counterpartyAccountNumber(), h);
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
    // × 100 before dividing, in decimal: a rate of 0.145 is 14.5 and rounds to 15, where
    // 0.145 × 100 in floating point gives 14.499… and 14.
    const std::optional<Decimal> ratio = ((income - spending) * Decimal(100)).dividedBy(income);
    if (!ratio)
        return std::nullopt;
    const std::optional<qint64> percent = ratio->toInt64(RoundingMode::halfAwayFromZero);
    // Only a negative spending can leave the -100...100 range; none rather than a wrapped value.
    if (!percent || *percent < std::numeric_limits<int>::min() || *percent > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*percent);
}
