/*
 * Fills a transfer record and translates its type between the enum and the raw text that is
 * stored. Fields are written through the setters generated from the field list in the header,
 * after the default constructor has run.
 */
#include "model/InterEntityTransfer.h"

#include "persistence/StoredEnum.h"

TILLWISE_DEFINE_STORED_RECORD(InterEntityTransfer, INTER_ENTITY_TRANSFER_FIELDS)

InterEntityTransfer::InterEntityTransfer(const QUuid &id, const QUuid &sourceEntityId,
                                         const QUuid &destinationEntityId,
                                         const std::optional<QUuid> &sourceTransactionId,
                                         const std::optional<QUuid> &destinationTransactionId,
                                         InterEntityTransferType transferType, const QDateTime &date,
                                         const Decimal &amount, const QString &currency, double matchConfidence,
                                         bool isConfirmed)
    : InterEntityTransfer()
{
    // Notes and the creation time are not parameters, so they keep what the default constructor
    // gave them.
    setId(id);
    setSourceEntityId(sourceEntityId);
    setDestinationEntityId(destinationEntityId);
    setSourceTransactionId(sourceTransactionId);
    setDestinationTransactionId(destinationTransactionId);
    setTransferTypeRawValue(rawValue(transferType));
    setDate(date);
    setAmount(amount);
    setCurrency(currency);
    setMatchConfidence(matchConfidence);
    setIsConfirmed(isConfirmed);
}

InterEntityTransferType InterEntityTransfer::transferType() const
{
    // The fallback is applied on reading only; the stored text stays as it is.
    return storedEnum<InterEntityTransferType>(transferTypeRawValue(), InterEntityTransferType::other);
}

void InterEntityTransfer::setTransferType(InterEntityTransferType type)
{
    setTransferTypeRawValue(rawValue(type));
}

bool InterEntityTransfer::involves(const QUuid &transactionId) const
{
    // A side without a linked transaction is an empty optional, which equals no id, not even a
    // null QUuid.
    return sourceTransactionId() == transactionId || destinationTransactionId() == transactionId;
}
