#pragma once

#include "core/Decimal.h"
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
                std::optional<QString> counterparty, std::optional<QString> communication,
                std::optional<TransactionCategory> category,
                std::optional<TransactionSubcategory> subcategory, std::optional<float> confidence,
                bool userCorrected, BankSource bankSource, QDateTime importedAt,
                std::optional<QUuid> linkedGoalId = std::nullopt,
                std::optional<QUuid> accountId = std::nullopt,
                std::optional<QString> categoryRawValue = std::nullopt);

    const QUuid &id() const { return m_id; }
    const QDateTime &date() const { return m_date; }
    const QString &description() const { return m_description; }
    const Decimal &amount() const { return m_amount; }
    const QString &currency() const { return m_currency; }
    const std::optional<QString> &counterparty() const { return m_counterparty; }
    const std::optional<QString> &communication() const { return m_communication; }
    std::optional<TransactionCategory> category() const { return m_category; }
    std::optional<TransactionSubcategory> subcategory() const { return m_subcategory; }
    std::optional<float> confidence() const { return m_confidence; }
    bool userCorrected() const { return m_userCorrected; }
    BankSource bankSource() const { return m_bankSource; }
    const QDateTime &importedAt() const { return m_importedAt; }
    const std::optional<QString> &categoryRawValue() const { return m_categoryRawValue; }
    const std::optional<QUuid> &linkedGoalId() const { return m_linkedGoalId; }
    const std::optional<QUuid> &accountId() const { return m_accountId; }
    const std::optional<QString> &counterpartyAccountNumber() const { return m_counterpartyAccountNumber; }

    // Also sets categoryRawValue to the category's raw value, or none.
    void setCategory(std::optional<TransactionCategory> category);
    void setSubcategory(std::optional<TransactionSubcategory> subcategory) { m_subcategory = subcategory; }
    void setConfidence(std::optional<float> confidence) { m_confidence = confidence; }
    void setUserCorrected(bool userCorrected) { m_userCorrected = userCorrected; }
    // Leaves category alone: this is how a custom category is carried.
    void setCategoryRawValue(std::optional<QString> raw) { m_categoryRawValue = std::move(raw); }
    void setLinkedGoalId(std::optional<QUuid> id) { m_linkedGoalId = id; }
    void setAccountId(std::optional<QUuid> id) { m_accountId = id; }
    void setCounterpartyAccountNumber(std::optional<QString> number) { m_counterpartyAccountNumber = std::move(number); }

    Decimal absoluteAmount() const { return m_amount.abs(); }
    bool isExpense() const { return m_amount.isNegative(); }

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
    QUuid m_id;
    QDateTime m_date;
    QString m_description;
    Decimal m_amount;
    QString m_currency;
    std::optional<QString> m_counterparty;
    std::optional<QString> m_communication;
    std::optional<TransactionCategory> m_category;
    std::optional<TransactionSubcategory> m_subcategory;
    std::optional<float> m_confidence;
    bool m_userCorrected = false;
    BankSource m_bankSource = BankSource::unknown;
    QDateTime m_importedAt;
    std::optional<QString> m_categoryRawValue;
    std::optional<QUuid> m_linkedGoalId;
    std::optional<QUuid> m_accountId;
    std::optional<QString> m_counterpartyAccountNumber;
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
