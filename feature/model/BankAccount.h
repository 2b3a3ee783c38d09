#pragma once

#include "core/Decimal.h"
#include "model/AccountType.h"
#include "model/BankSource.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// A bank account as stores, services and views pass it around. `id` and `createdAt`
// are fixed once the value exists; every other field can be changed.
class BankAccount
{
public:
    // A blank value (null id, no creation time); real accounts use the constructors below.
    BankAccount() = default;
    // Every field, in declaration order.
    BankAccount(QUuid id, QString name, BankSource bankSource, std::optional<QString> accountNumber,
                std::optional<QString> note, AccountType accountType, QString iconName, QString colorHex,
                bool isArchived, Decimal startingBalance, std::optional<QDateTime> startingBalanceDate,
                std::optional<QUuid> entityId, QDateTime createdAt);
    // A new account: a fresh random id, created now.
    BankAccount(QString name, BankSource bankSource, std::optional<QString> accountNumber,
                std::optional<QString> note, AccountType accountType, QString iconName, QString colorHex,
                bool isArchived, Decimal startingBalance, std::optional<QDateTime> startingBalanceDate,
                std::optional<QUuid> entityId);

    // The identifier that transactions without an account are counted under.
    static const QUuid &defaultAccountID();
    // "Main Account": the same value for the life of the process.
    static const BankAccount &defaultAccount();

    const QUuid &id() const { return m_id; }
    const QString &name() const { return m_name; }
    BankSource bankSource() const { return m_bankSource; }
    // As written by the user or a statement; compare only after IBANMatcher::normalize.
    const std::optional<QString> &accountNumber() const { return m_accountNumber; }
    const std::optional<QString> &note() const { return m_note; }
    AccountType accountType() const { return m_accountType; }
    const QString &iconName() const { return m_iconName; }
    const QString &colorHex() const { return m_colorHex; }
    bool isArchived() const { return m_isArchived; }
    const Decimal &startingBalance() const { return m_startingBalance; }
    const std::optional<QDateTime> &startingBalanceDate() const { return m_startingBalanceDate; }
    const std::optional<QUuid> &entityId() const { return m_entityId; }
    const QDateTime &createdAt() const { return m_createdAt; }

    void setName(QString name) { m_name = std::move(name); }
    void setBankSource(BankSource source) { m_bankSource = source; }
    void setAccountNumber(std::optional<QString> number) { m_accountNumber = std::move(number); }
    void setNote(std::optional<QString> note) { m_note = std::move(note); }
    void setAccountType(AccountType type) { m_accountType = type; }
    void setIconName(QString iconName) { m_iconName = std::move(iconName); }
    void setColorHex(QString colorHex) { m_colorHex = std::move(colorHex); }
    void setArchived(bool archived) { m_isArchived = archived; }
    void setStartingBalance(Decimal balance) { m_startingBalance = balance; }
    void setStartingBalanceDate(std::optional<QDateTime> date) { m_startingBalanceDate = std::move(date); }
    void setEntityId(std::optional<QUuid> entityId) { m_entityId = entityId; }

    // `name`, followed by the bank in parentheses unless the bank is manual or unknown.
    QString nameWithBank() const;
    // "••" and the last four characters of the number without white space; none when
    // three or fewer characters remain.
    std::optional<QString> maskedAccountNumber() const;

    // All thirteen fields; texts compare as canonically equivalent characters, amounts
    // by numeric value.
    bool operator==(const BankAccount &other) const;
    bool operator!=(const BankAccount &other) const { return !(*this == other); }

private:
    QUuid m_id;
    QString m_name;
    BankSource m_bankSource = BankSource::unknown;
    std::optional<QString> m_accountNumber;
    std::optional<QString> m_note;
    AccountType m_accountType = AccountType::notSet;
    QString m_iconName;
    QString m_colorHex;
    bool m_isArchived = false;
    Decimal m_startingBalance;
    std::optional<QDateTime> m_startingBalanceDate;
    std::optional<QUuid> m_entityId;
    QDateTime m_createdAt;
};

size_t qHash(const BankAccount &account, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(BankAccount)
