#pragma once

#include "model/InterEntityTransferType.h"
#include "model/Transaction.h"
#include "persistence/StoreResult.h"

#include <QTimeZone>
#include <QUuid>

#include <memory>
#include <optional>

class InterEntityTransfer;
class ModelContext;
class TransactionStore;

// Finds the other half of a movement between two of the user's entities, records a
// confirmed pair and tells whether a row already belongs to one. No state; GUI thread.
class InterEntityTransferService
{
public:
    struct Suggestion
    {
        Transaction counterpart;
        QUuid sourceEntityId;       // where the money leaves
        QUuid destinationEntityId;  // where it arrives
        bool inspectedIsSource = false;
        double confidence = 0;      // at most 0.95
        bool operator==(const Suggestion &) const = default;
    };

    static constexpr double maximumRelativeDifference = 0.02;
    static constexpr int maximumDaysApart = 3;

    // The likeliest row of another entity with the opposite sign, an amount within 2 %
    // and at most 3 days away (days counted in `zone`); the first in ledger order wins a
    // tie. Rows on an account without entity belong to no entity here, and rows already in
    // a recorded transfer are no candidates.
    static std::optional<Suggestion> suggestCounterpart(const Transaction &transaction, TransactionStore &store,
                                                        const QTimeZone &zone = QTimeZone::systemTimeZone());
    // Stores the transfer and gives both halves the categories the type implies, in one
    // save of the store's context; a failure leaves nothing and is in the store's lastError().
    static StoreResult<void> confirm(const Transaction &transaction, const Suggestion &suggestion,
                                     InterEntityTransferType type, TransactionStore &store);
    // The first transfer with the row on either side; null for none or a failed fetch.
    static std::shared_ptr<InterEntityTransfer> confirmedTransfer(const Transaction &transaction,
                                                                  ModelContext &modelContext);

    InterEntityTransferService() = delete;
};
