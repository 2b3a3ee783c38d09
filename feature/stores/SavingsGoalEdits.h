#pragma once

#include "core/Decimal.h"
#include "model/SavingsGoal.h"
#include "persistence/StoreResult.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

class TransactionStore;

// Edits of one savings goal that change only the named fields, on the goal as stored at
// the moment of the call: an editor opened before a link, an unlink or an import would
// otherwise write back the amount it was shown. A goal that is no longer stored makes
// them no-ops, as the store's own goal operations are. GUI thread (the store's).
namespace SavingsGoalEdits {

// The stored, not archived goal with this id, whatever its entity.
std::optional<SavingsGoal> stored(TransactionStore &store, const QUuid &goalId);
// `targetMonths`: a fund's months of income; none leaves them as stored.
StoreResult<void> edit(TransactionStore &store, const QUuid &goalId, const QString &name, const Decimal &targetAmount,
                       const std::optional<QDateTime> &deadline, const std::optional<int> &targetMonths = std::nullopt);
StoreResult<void> setTarget(TransactionStore &store, const QUuid &goalId, const Decimal &targetAmount);

} // namespace SavingsGoalEdits
