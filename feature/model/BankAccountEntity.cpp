/*
 * Moves bank accounts between the BankAccount value and its stored record. Construction from a
 * value goes through the field-by-field constructor, which starts from the declared defaults and
 * then overwrites them with the setters. Enums travel as raw texts: rawValue() on the way in,
 * storedEnum() with a fallback on the way out. The modification time exists only on the record, so
 * a round trip through the value does not carry it.
 */
#include "model/BankAccountEntity.h"

#include "core/Clock.h"
#include "persistence/StoredEnum.h"

TILLWISE_DEFINE_STORED_RECORD(BankAccountEntity, BANK_ACCOUNT_ENTITY_FIELDS)

BankAccountEntity::BankAccountEntity(QUuid id, QString name, QString bankSourceRawValue,
                                     std::optional<QString> accountNumber, std::optional<QString> note,
                                     std::optional<QString> accountTypeRawValue, QString iconName,
                                     QString colorHex, bool isArchived, Decimal startingBalance,
                                     std::optional<QDateTime> startingBalanceDate,
                                     std::optional<QUuid> entityId, QDateTime createdAt)
    : BankAccountEntity()
{
    setId(id);
    setName(std::move(name));
    setBankSourceRawValue(std::move(bankSourceRawValue));
    setAccountNumber(std::move(accountNumber));
    setNote(std::move(note));
    setAccountTypeRawValue(std::move(accountTypeRawValue));
    setIconName(std::move(iconName));
    setColorHex(std::move(colorHex));
    setIsArchived(isArchived);
    setStartingBalance(startingBalance);
    setStartingBalanceDate(std::move(startingBalanceDate));
    setEntityId(entityId);
    setCreatedAt(std::move(createdAt));
    // Taken from the clock even when createdAt is an old time, so a record rebuilt from an
    // existing value has its original creation time and a fresh modification time.
    setModifiedAt(Clock::now());
}

BankAccountEntity::BankAccountEntity(const BankAccount &value)
    : BankAccountEntity(value.id(), value.name(), rawValue(value.bankSource()), value.accountNumber(),
                        value.note(), rawValue(value.accountType()), value.iconName(), value.colorHex(),
                        value.isArchived(), value.startingBalance(), value.startingBalanceDate(),
                        value.entityId(), value.createdAt())
{
}

BankAccount BankAccountEntity::toBankAccount() const
{
    // The fallbacks exist only in the returned value. If that value is later passed to update(),
    // the raw text of the fallback replaces the stored one.
    return BankAccount(id(), name(), storedEnum<BankSource>(bankSourceRawValue(), BankSource::unknown),
                       accountNumber(), note(),
                       storedEnum<AccountType>(accountTypeRawValue().value_or(QString()), AccountType::notSet),
                       iconName(), colorHex(), isArchived(), startingBalance(), startingBalanceDate(), entityId(),
                       createdAt());
}

void BankAccountEntity::update(const BankAccount &value)
{
    setName(value.name());
    setBankSourceRawValue(rawValue(value.bankSource()));
    setAccountNumber(value.accountNumber());
    setNote(value.note());
    setAccountTypeRawValue(rawValue(value.accountType()));
    setIconName(value.iconName());
    setColorHex(value.colorHex());
    setIsArchived(value.isArchived());
    setStartingBalance(value.startingBalance());
    setStartingBalanceDate(value.startingBalanceDate());
    setEntityId(value.entityId());
    // Set without comparing old and new fields, so an update with identical values still moves the
    // time.
    setModifiedAt(Clock::now());
}
