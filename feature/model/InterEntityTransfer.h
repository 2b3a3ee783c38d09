/*
 * Declares the stored record that links two entities and, where known, the transaction on each
 * side of the movement. One field list drives the record macros both here and in the source file,
 * so a field's type, accessors and default are declared in a single place. The transfer type is
 * held as raw text, and the typed accessors convert it on the way in and out.
 */
#pragma once

#include "core/Decimal.h"
#include "model/InterEntityTransferType.h"
#include "persistence/StoredRecordMacros.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Stored fields in declaration (and column) order, with their declared defaults.
#define INTER_ENTITY_TRANSFER_FIELDS(X) \
    X(QUuid, id, setId, StoredDefault::newUuid)                                                  \
    X(QUuid, sourceEntityId, setSourceEntityId, StoredDefault::newUuid)                          \
    X(QUuid, destinationEntityId, setDestinationEntityId, StoredDefault::newUuid)                \
    X(std::optional<QUuid>, sourceTransactionId, setSourceTransactionId, std::nullopt)           \
    X(std::optional<QUuid>, destinationTransactionId, setDestinationTransactionId, std::nullopt) \
    X(QString, transferTypeRawValue, setTransferTypeRawValue, QStringLiteral("other"))           \
    X(QDateTime, date, setDate, StoredDefault::now)                                              \
    X(Decimal, amount, setAmount, Decimal(0))                                                    \
    X(QString, currency, setCurrency, QStringLiteral("EUR"))                                     \
    X(std::optional<QString>, notes, setNotes, std::nullopt)                                     \
    X(double, matchConfidence, setMatchConfidence, 0.0)                                          \
    X(bool, isConfirmed, setIsConfirmed, false)                                                  \
    X(QDateTime, createdAt, setCreatedAt, StoredDefault::now)

// A movement of money between two of the user's entities.
class InterEntityTransfer final : public StoredRecord
{
    // Must receive the same field list as the defining macro in the source file.
    TILLWISE_STORED_RECORD(InterEntityTransfer, INTER_ENTITY_TRANSFER_FIELDS)
public:
    // Either transaction id may be empty, for a side that has no known transaction. The confidence
    // is stored as given, with no range check, and the two entity ids are not compared.
    InterEntityTransfer(const QUuid &id, const QUuid &sourceEntityId, const QUuid &destinationEntityId,
                        const std::optional<QUuid> &sourceTransactionId,
                        const std::optional<QUuid> &destinationTransactionId, InterEntityTransferType transferType,
                        const QDateTime &date, const Decimal &amount, const QString &currency,
                        double matchConfidence, bool isConfirmed);

    // An unknown stored type reads as `other`.
    InterEntityTransferType transferType() const;
    // Replaces only the type; categories already set on the linked transactions are not touched.
    void setTransferType(InterEntityTransferType type);
    // Whether the transaction is either side of this transfer.
    bool involves(const QUuid &transactionId) const;
};
