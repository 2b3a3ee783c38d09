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
#include <QSharedData>
#include <QSharedDataPointer>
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

    // A copy shares the fields until one of them changes (as QString does), so that the
    // many lists of the window (the ledger, each entity's rows, a section's copy) hold
    // one pointer per line, not the whole value.
    Transaction(const Transaction &) = default;
    Transaction &operator=(const Transaction &) = default;
    // A moved-from value reads as a default one.
    Transaction(Transaction &&other) noexcept = default;
    Transaction &operator=(Transaction &&other) noexcept
    {
        d.swap(other.d);
        return *this;
    }
    ~Transaction() = default;

    // Texts that may be absent read as OptionalText (std::optional<QString>'s reading
    // interface in the room of one QString); the optional numbers, categories and links are
    // answered by value.
    const QUuid &id() const { return data().id; }
    const QDateTime &date() const { return data().date; }
    const QString &description() const { return data().description; }
    Decimal amount() const { return Decimal::fromParts(data().amountMantissa(), data().amountExponent); }
    const QString &currency() const { return data().currency; }
    const OptionalText &counterparty() const { return data().counterparty; }
    const OptionalText &communication() const { return data().communication; }
    std::optional<TransactionCategory> category() const
    {
        return has(hasCategory) ? std::optional(TransactionCategory(data().category)) : std::nullopt;
    }
    std::optional<TransactionSubcategory> subcategory() const
    {
        return has(hasSubcategory) ? std::optional(TransactionSubcategory(data().subcategory)) : std::nullopt;
    }
    std::optional<float> confidence() const
    {
        return has(hasConfidence) ? std::optional(data().confidence) : std::nullopt;
    }
    bool userCorrected() const { return has(isUserCorrected); }
    BankSource bankSource() const { return BankSource(data().bankSource); }
    const QDateTime &importedAt() const { return data().importedAt; }
    const OptionalText &categoryRawValue() const { return data().categoryRawValue; }
    std::optional<QUuid> linkedGoalId() const
    {
        return has(hasLinkedGoal) ? std::optional(data().linkedGoalId) : std::nullopt;
    }
    std::optional<QUuid> accountId() const { return has(hasAccount) ? std::optional(data().accountId) : std::nullopt; }
    const OptionalText &counterpartyAccountNumber() const { return data().counterpartyAccountNumber; }

    // Also sets categoryRawValue to the category's raw value, or none.
    void setCategory(std::optional<TransactionCategory> category);
    void setSubcategory(std::optional<TransactionSubcategory> subcategory);
    void setConfidence(std::optional<float> confidence);
    void setUserCorrected(bool userCorrected) { setFlag(isUserCorrected, userCorrected); }
    // Leaves category alone: this is how a custom category is carried.
    void setCategoryRawValue(OptionalText raw) { edit().categoryRawValue = std::move(raw); }
    void setLinkedGoalId(std::optional<QUuid> id);
    void setAccountId(std::optional<QUuid> id);
    void setCounterpartyAccountNumber(OptionalText number) { edit().counterpartyAccountNumber = std::move(number); }

    Decimal absoluteAmount() const { return amount().abs(); }
    bool isExpense() const { return qint64(data().amountHigh) < 0; }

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

    // The amount as its mantissa's two halves and exponent: a Decimal member would align
    // the whole value to 16 bytes and pad it.
    struct Data : QSharedData
    {
        QUuid id;
        QDateTime date;
        QString description;
        QString currency;
        OptionalText counterparty;
        OptionalText communication;
        QDateTime importedAt;
        OptionalText categoryRawValue;
        OptionalText counterpartyAccountNumber;
        QUuid linkedGoalId;
        QUuid accountId;
        quint64 amountLow = 0;
        quint64 amountHigh = 0;
        qint32 amountExponent = 0;
        float confidence = 0;
        quint16 subcategory = 0;
        quint8 category = 0;
        quint8 bankSource = quint8(BankSource::unknown);
        quint8 flags = 0;

        __int128 amountMantissa() const
        {
            return __int128(static_cast<unsigned __int128>(amountHigh) << 64 | amountLow);
        }
    };
    // The fields of a default value, shared by every value without its own.
    static const Data &defaults();
    const Data &data() const { return d ? *d : defaults(); }
    // The fields to change, this value's own.
    Data &edit()
    {
        if (!d)
            d = new Data;
        return *d;  // detaches when shared
    }
    bool has(Flag flag) const { return (data().flags & flag) != 0; }
    void setFlag(Flag flag, bool on)
    {
        Data &fields = edit();
        fields.flags = on ? quint8(fields.flags | flag) : quint8(fields.flags & ~flag);
    }
    void setAmount(const Decimal &amount);

    // None for a default (or moved-from) value.
    QSharedDataPointer<Data> d;
};

Q_DECLARE_TYPEINFO(Transaction, Q_RELOCATABLE_TYPE);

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
