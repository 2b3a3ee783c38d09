#pragma once

#include "core/Decimal.h"
#include "model/StoredRecordMacros.h"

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

// A bank account as stored.
class BankAccountEntity final : public StoredRecord
{
    TILLWISE_STORED_RECORD(BankAccountEntity, BANK_ACCOUNT_ENTITY_FIELDS)
public:
};
