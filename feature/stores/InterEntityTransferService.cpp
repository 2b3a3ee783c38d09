/*
 * Pairs a ledger row with its opposite-signed match in another entity, then records the pair as a
 * transfer. The search narrows the store's ledger to a date window, filters and scores the rows in
 * it, and returns the best as a suggestion that writes nothing. Confirming builds a transfer from
 * that suggestion and hands it to the store with the category changes. The lookup reads recorded
 * transfers back from the context, and the search uses the same records to leave out rows already
 * paired.
 */
#include "stores/InterEntityTransferService.h"

#include "core/Clock.h"
#include "model/InterEntityTransfer.h"
#include "persistence/ModelContext.h"
#include "stores/TransactionStore.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The caller passes 0 to 3 days, so the last value covers 2 and 3. Added to 0.7 for an equal
// amount or 0.5 for a close one, this gives 0.95 at best and 0.55 at worst.
double dayScore(qint64 days)
{
    if (days == 0)
        return 0.25;
    if (days == 1)
        return 0.15;
    return 0.05;
}

}  // namespace

std::optional<InterEntityTransferService::Suggestion>
InterEntityTransferService::suggestCounterpart(const Transaction &transaction, TransactionStore &store,
                                               const QTimeZone &zone)
{
    const std::optional<QUuid> ownEntity = store.owningEntityId(transaction.accountId());
    if (!ownEntity)
        return std::nullopt;
    // Zero has no direction, and the magnitude is the divisor of the relative difference below, so
    // it must be positive.
    const Decimal magnitude = transaction.amount().abs();
    if (magnitude.signum() <= 0)
        return std::nullopt;
    const bool inspectedIsOutgoing = transaction.amount().isNegative();
    const QDate day = transaction.date().toTimeZone(zone).date();

    // A row that already is one half of a recorded transfer is nobody's counterpart again.
    QSet<QUuid> linked;
    if (auto transfers = store.modelContext().fetch(FetchDescriptor<InterEntityTransfer>()); transfers) {
        for (const auto &transfer : transfers.value()) {
            if (transfer->sourceTransactionId())
                linked.insert(*transfer->sourceTransactionId());
            if (transfer->destinationTransactionId())
                linked.insert(*transfer->destinationTransactionId());
        }
    }

    std::optional<Transaction> best;
    std::optional<QUuid> bestEntity;
    double bestScore = 0;
    // Cheap bounds first, a little wider than the exact tests below: most rows fail them,
    // so few pay for a decimal division and a time-zone conversion.
    const Decimal lowest = magnitude * Decimal::parse(u"0.979").value();
    // For 100 the bounds are 97.9 and 102.1, so nothing the exact 2 % test would accept is lost
    // here.
    const Decimal highest = magnitude * Decimal::parse(u"1.021").value();
    const qint64 inspectedMs = transaction.date().toMSecsSinceEpoch();
    // Three calendar days can span almost four times 24 hours, more with a clock change; five days
    // of milliseconds leave room for both.
    constexpr qint64 widestMs = qint64(maximumDaysApart + 2) * 24 * 3600 * 1000;
    // The ledger is newest first: only the rows of the widest window are looked at.
    const QList<Transaction> ledger = store.transactions();
    // Both binary searches rely on the newest-first order; the second starts where the first
    // ended.
    const auto windowBegin = std::partition_point(ledger.cbegin(), ledger.cend(), [&](const Transaction &row) {
        return row.date().toMSecsSinceEpoch() > inspectedMs + widestMs;
    });
    const auto windowEnd = std::partition_point(windowBegin, ledger.cend(), [&](const Transaction &row) {
        return row.date().toMSecsSinceEpoch() >= inspectedMs - widestMs;
    });
    for (auto it = windowBegin; it != windowEnd; ++it) {
        const Transaction &candidate = *it;
        if (candidate.id() == transaction.id() || candidate.amount().isNegative() == inspectedIsOutgoing)
            continue;
        const Decimal candidateMagnitude = candidate.amount().abs();
        if (candidateMagnitude < lowest || candidateMagnitude > highest || linked.contains(candidate.id()))
            continue;
        const std::optional<QUuid> entity = store.owningEntityId(candidate.accountId());
        if (!entity || entity == ownEntity)
            continue;
        // Relative to the inspected row, so not symmetric: 980.1 seen from 1000 differs by 1.99 %
        // and passes, 1000 seen from 980.1 by 2.03 % and fails.
        const Decimal difference = ((candidateMagnitude - magnitude) / magnitude).abs();
        if (difference.toDouble() > maximumRelativeDifference)
            continue;
        // Calendar days in the zone, not elapsed time: 23:50 and 00:10 the next morning are one
        // day apart.
        const qint64 days = std::abs(day.daysTo(candidate.date().toTimeZone(zone).date()));
        if (days > maximumDaysApart)
            continue;
        const double score = dayScore(days) + (difference.signum() == 0 ? 0.7 : 0.5);
        // Strictly higher only: on a tie the first in ledger order stays.
        if (!best || score > bestScore) {
            best = candidate;
            bestEntity = entity;
            bestScore = score;
        }
    }
    if (!best)
        return std::nullopt;
    Suggestion suggestion;
    suggestion.counterpart = *best;
    suggestion.inspectedIsSource = inspectedIsOutgoing;
    suggestion.sourceEntityId = inspectedIsOutgoing ? *ownEntity : *bestEntity;
    suggestion.destinationEntityId = inspectedIsOutgoing ? *bestEntity : *ownEntity;
    suggestion.confidence = std::min(0.95, bestScore);
    return suggestion;
}

// The suggestion must come from this same transaction, since its direction flag tells which of the
// two is the outgoing half. Date, amount and currency are taken from that half: if 100 left and 99
// arrived, the transfer records 100.
StoreResult<void> InterEntityTransferService::confirm(const Transaction &transaction, const Suggestion &suggestion,
                                                      InterEntityTransferType type, TransactionStore &store)
{
    const Transaction &outgoing = suggestion.inspectedIsSource ? transaction : suggestion.counterpart;
    const Transaction &incoming = suggestion.inspectedIsSource ? suggestion.counterpart : transaction;
    auto transfer = std::make_shared<InterEntityTransfer>(
        QUuid::createUuid(), suggestion.sourceEntityId, suggestion.destinationEntityId, outgoing.id(), incoming.id(),
        type, outgoing.date(), outgoing.amount().abs(), outgoing.currency(), suggestion.confidence, true);
    transfer->setCreatedAt(Clock::now());

    const auto [outgoingCategory, incomingCategory] = defaultCategories(type);
    // A side for which the type has no default category is left out of the list.
    QList<QPair<QUuid, TransactionCategory>> categories;
    if (outgoingCategory)
        categories.append({outgoing.id(), *outgoingCategory});
    if (incomingCategory)
        categories.append({incoming.id(), *incomingCategory});
    return store.recordInterEntityTransfer(transfer, categories);
}

std::shared_ptr<InterEntityTransfer> InterEntityTransferService::confirmedTransfer(const Transaction &transaction,
                                                                                   ModelContext &modelContext)
{
    const std::optional<QUuid> id = transaction.id();
    FetchDescriptor<InterEntityTransfer> descriptor(InterEntityTransfer::Field::sourceTransactionId == id
                                                    || InterEntityTransfer::Field::destinationTransactionId == id);
    // One match is enough to answer, on whichever side the row stands.
    descriptor.fetchLimit = 1;
    auto rows = modelContext.fetch(descriptor);
    if (!rows || rows.value().isEmpty())
        return nullptr;
    return rows.value().first();
}
