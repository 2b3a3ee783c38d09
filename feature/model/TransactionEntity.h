#pragma once

#include "core/Decimal.h"
#include "model/BankSource.h"
#include "model/StoredEnum.h"
#include "model/StoredRecordMacros.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Stored fields in declaration (and column) order, with their declared defaults.
#define TRANSACTION_ENTITY_FIELDS(X) \
    X(QUuid, id, setId, StoredDefault::newUuid)                                                      \
    X(QDateTime, date, setDate, StoredDefault::now)                                                  \
    X(QString, transactionDescription, setTransactionDescription, QString())                         \
    X(Decimal, amount, setAmount, Decimal(0))                                                        \
    X(QString, currency, setCurrency, QString())                                                     \
    X(std::optional<QString>, counterparty, setCounterparty, std::nullopt)                           \
    X(std::optional<QString>, communication, setCommunication, std::nullopt)                         \
    X(std::optional<QString>, counterpartyAccountNumber, setCounterpartyAccountNumber, std::nullopt) \
    X(std::optional<QString>, categoryRawValue, setCategoryRawValue, std::nullopt)                   \
    X(std::optional<QString>, subcategoryRawValue, setSubcategoryRawValue, std::nullopt)             \
    X(std::optional<float>, confidence, setConfidence, std::nullopt)                                 \
    X(bool, userCorrected, setUserCorrected, false)                                                  \
    X(QString, bankSourceRawValue, setBankSourceRawValue, QString())                                 \
    X(QDateTime, importedAt, setImportedAt, StoredDefault::now)                                      \
    X(QDateTime, modifiedAt, setModifiedAt, StoredDefault::now)                                      \
    X(QString, signature, setSignature, QString())                                                   \
    X(std::optional<QUuid>, linkedGoalId, setLinkedGoalId, std::nullopt)                             \
    X(std::optional<QUuid>, accountId, setAccountId, std::nullopt)

// A ledger line as stored.
class TransactionEntity final : public StoredRecord
{
    TILLWISE_STORED_RECORD(TransactionEntity, TRANSACTION_ENTITY_FIELDS)
public:
    // Typed views of the raw-value fields; a read never rewrites the stored text.
    // None for an absent, custom or unknown category text.
    std::optional<TransactionCategory> category() const
    {
        return storedEnum<TransactionCategory>(categoryRawValue());
    }
    void setCategory(std::optional<TransactionCategory> value) { setCategoryRawValue(storedRawValue(value)); }
    std::optional<TransactionSubcategory> subcategory() const
    {
        return storedEnum<TransactionSubcategory>(subcategoryRawValue());
    }
    void setSubcategory(std::optional<TransactionSubcategory> value)
    {
        setSubcategoryRawValue(storedRawValue(value));
    }
    // An unknown bank source text reads as `unknown`.
    BankSource bankSource() const { return storedEnum<BankSource>(bankSourceRawValue(), BankSource::unknown); }
    void setBankSource(BankSource value) { setBankSourceRawValue(rawValue(value)); }
};
