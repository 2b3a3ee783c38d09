#pragma once

#include "core/Decimal.h"
#include "core/OptionalText.h"
#include "model/AnyCategory.h"
#include "model/BankSource.h"
#include "model/CustomCategory.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// One line of the ledger in value form. Amounts are signed: negative is money
// leaving the account. Fields that identify the booking are fixed once the
// value is made; the categorisation fields and the links can be assigned.
class Transaction
{
public:
    Transaction() = default;
    Transaction(QUuid id, QDateTime date, QString description, Decimal amount, QString currency,
                OptionalText counterparty, OptionalText communication,
                std::optional<TransactionCategory> category,
                std::optional<TransactionSubcategory> subcategory, std::optional<float> confidence,
                bool userCorrected, BankSource bankSource, QDateTime importedAt,
                std::optional<QUuid> linkedGoalId = std::nullopt,
                std::optional<QUuid> accountId = std::nullopt,
                OptionalText categoryRawValue = std::nullopt);

    // Texts that may be absent read as OptionalText (std::optional<QString>'s reading
    // interface in the room of one QString); the optional numbers, categories and links are
    // answered by value. The value is kept small: the window holds one per ledger line.
    const QUuid &id() const { return m_id; }
    const QDateTime &date() const { return m_date; }
    const QString &description() const { return m_description; }
    Decimal amount() const { return Decimal::fromParts(amountMantissa(), m_amountExponent); }
    const QString &currency() const { return m_currency; }
    const OptionalText &counterparty() const { return m_counterparty; }
    const OptionalText &communication() const { return m_communication; }
    std::optional<TransactionCategory> category() const
    {
        return has(hasCategory) ? std::optional(TransactionCategory(m_category)) : std::nullopt;
    }
    std::optional<TransactionSubcategory> subcategory() const
    {
        return has(hasSubcategory) ? std::optional(TransactionSubcategory(m_subcategory)) : std::nullopt;
    }
    std::optional<float> confidence() const { return has(hasConfidence) ? std::optional(m_confidence) : std::nullopt; }
    bool userCorrected() const { return has(isUserCorrected); }
    BankSource bankSource() const { return BankSource(m_bankSource); }
    const QDateTime &importedAt() const { return m_importedAt; }
    const OptionalText &categoryRawValue() const { return m_categoryRawValue; }
    std::optional<QUuid> linkedGoalId() const { return has(hasLinkedGoal) ? std::optional(m_linkedGoalId) : std::nullopt; }
    std::optional<QUuid> accountId() const { return has(hasAccount) ? std::optional(m_accountId) : std::nullopt; }
    const OptionalText &counterpartyAccountNumber() const { return m_counterpartyAccountNumber; }

    // Also sets categoryRawValue to the category's raw value, or none.
    void setCategory(std::optional<TransactionCategory> category);
    void setSubcategory(std::optional<TransactionSubcategory> subcategory);
    void setConfidence(std::optional<float> confidence);
    void setUserCorrected(bool userCorrected) { setFlag(isUserCorrected, userCorrected); }
    // Leaves category alone: this is how a custom category is carried.
    void setCategoryRawValue(OptionalText raw) { m_categoryRawValue = std::move(raw); }
    void setLinkedGoalId(std::optional<QUuid> id);
    void setAccountId(std::optional<QUuid> id);
    void setCounterpartyAccountNumber(OptionalText number) { m_counterpartyAccountNumber = std::move(number); }

    Decimal absoluteAmount() const { return amount().abs(); }
    bool isExpense() const { return qint64(m_amountHigh) < 0; }

    // Display-ready merchant name of the counterparty (or, without one, the
    // description), through the process-wide merchant-name cache.
    QString merchantKey() const;

    // The category of categoryRawValue, built-in or one of the given custom ones;
    // `other` for a text that names nothing known, none without a text.
    std::optional<AnyCategory> resolvedCategory(const QList<CustomCategory> &customCategories) const;

    bool isTransferOrSavings() const;
    bool countsAsIncome() const;
    bool countsAsSpending() const;

    bool operator==(const Transaction &other) const;
    bool operator!=(const Transaction &other) const { return !(*this == other); }

private:
    enum Flag : quint8 {
        hasCategory = 1,
        hasSubcategory = 2,
        hasConfidence = 4,
        isUserCorrected = 8,
        hasLinkedGoal = 16,
        hasAccount = 32,
    };
    bool has(Flag flag) const { return (m_flags & flag) != 0; }
    void setFlag(Flag flag, bool on) { m_flags = on ? quint8(m_flags | flag) : quint8(m_flags & ~flag); }
    void setAmount(const Decimal &amount);
    __int128 amountMantissa() const
    {
        return __int128(static_cast<unsigned __int128>(m_amountHigh) << 64 | m_amountLow);
    }

    // The amount as its mantissa's two halves and exponent: a Decimal member would align
    // the whole value to 16 bytes and pad it.
    QUuid m_id;
    QDateTime m_date;
    QString m_description;
    QString m_currency;
    OptionalText m_counterparty;
    OptionalText m_communication;
    QDateTime m_importedAt;
    OptionalText m_categoryRawValue;
    OptionalText m_counterpartyAccountNumber;
    QUuid m_linkedGoalId;
    QUuid m_accountId;
    quint64 m_amountLow = 0;
    quint64 m_amountHigh = 0;
    qint32 m_amountExponent = 0;
    float m_confidence = 0;
    quint16 m_subcategory = 0;
    quint8 m_category = 0;
    quint8 m_bankSource = quint8(BankSource::unknown);
    quint8 m_flags = 0;
};

size_t qHash(const Transaction &transaction, size_t seed = 0) noexcept;

// Over a list of lines; results keep the list's order.
QList<Transaction> incomeTransactions(const QList<Transaction> &transactions);
QList<Transaction> spendingTransactions(const QList<Transaction> &transactions);
// Sum of the amounts that count as income; 0 for none.
Decimal totalIncome(const QList<Transaction> &transactions);
// Sum of the magnitudes that count as spending (positive); 0 for none.
Decimal totalSpending(const QList<Transaction> &transactions);

// Rounded (income - spending) / income in percent; none when income is not
// above zero or spending is above twice the income.
std::optional<int> savingsRatePercent(const Decimal &income, const Decimal &spending);

Q_DECLARE_METATYPE(Transaction)
