#pragma once

#include "core/Decimal.h"
#include "model/BankAccount.h"
#include "persistence/StoredRecordMacros.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Stored fields in declaration (and column) order, with their declared defaults.
#define BANK_ACCOUNT_ENTITY_FIELDS(X) \
    X(QUuid, id, setId, StoredDefault::newUuid)                                            \
    X(QString, name, setName, QString())                                                   \
    X(QString, bankSourceRawValue, setBankSourceRawValue, QString())                       \
    X(std::optional<QString>, accountNumber, setAccountNumber, std::nullopt)               \
    X(std::optional<QString>, note, setNote, std::nullopt)                                 \
    X(std::optional<QString>, accountTypeRawValue, setAccountTypeRawValue, std::nullopt)   \
    X(QString, iconName, setIconName, QString())                                           \
    X(QString, colorHex, setColorHex, QString())                                           \
    X(bool, isArchived, setIsArchived, false)                                              \
    X(Decimal, startingBalance, setStartingBalance, Decimal(0))                            \
    X(std::optional<QDateTime>, startingBalanceDate, setStartingBalanceDate, std::nullopt) \
    X(std::optional<QUuid>, entityId, setEntityId, std::nullopt)                           \
    X(QDateTime, createdAt, setCreatedAt, StoredDefault::now)                              \
    X(QDateTime, modifiedAt, setModifiedAt, StoredDefault::now)

// A bank account as stored. The bank source and account type are kept as raw values and
// parsed only by toBankAccount(); there are no typed accessors for them.
class BankAccountEntity final : public StoredRecord
{
    TILLWISE_STORED_RECORD(BankAccountEntity, BANK_ACCOUNT_ENTITY_FIELDS)
public:
    // Writes every given field after the declared defaults; `modifiedAt` is now.
    BankAccountEntity(QUuid id, QString name, QString bankSourceRawValue, std::optional<QString> accountNumber,
                      std::optional<QString> note, std::optional<QString> accountTypeRawValue, QString iconName,
                      QString colorHex, bool isArchived, Decimal startingBalance,
                      std::optional<QDateTime> startingBalanceDate, std::optional<QUuid> entityId,
                      QDateTime createdAt);
    // A new record with every field of the value, `id` and `createdAt` included; not inserted.
    explicit BankAccountEntity(const BankAccount &value);

    // The value: an unknown bank source reads as `unknown`, an absent or unknown account
    // type as `notSet`; the stored texts are left as they are.
    BankAccount toBankAccount() const;
    // Copies the value's editable fields, one announced write each, then sets `modifiedAt`
    // to now. Never writes `id` or `createdAt`; picking the record with the value's id is
    // the caller's job.
    void update(const BankAccount &value);
};
