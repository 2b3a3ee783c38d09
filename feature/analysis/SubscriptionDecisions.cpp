/*
 * Keeps the user's verdicts on subscriptions in memory and mirrors them to the settings store. The
 * constructor loads them once; confirming, rejecting, clearing and merging each build a complete
 * new map and hand it over for writing, so memory and store change together. Instance methods that
 * touch the map first check the thread, while detection elsewhere works with a function that owns
 * a copy.
 */
#include "analysis/SubscriptionDecisions.h"

#include "core/SettingsStore.h"
#include "core/StoredField.h"
#include "core/ThreadCheck.h"

#include <QVariantMap>

namespace {

// Shared by the member query and the verdict function, so both answer alike. The default counts
// only for a key without a decision; a rejected key yields false even if the default is true.
bool isSubscriptionIn(const SubscriptionDecisions::Decisions &decisions, const QString &key, bool byDefault)
{
    const auto found = decisions.constFind(key);
    if (found == decisions.cend())
        return byDefault;
    return found.value() == SubscriptionDecisions::Decision::confirmed;
}

} // namespace

SubscriptionDecisions::SubscriptionDecisions(SettingsStore &store, const QString &prefix, QObject *parent)
    : QObject(parent), m_store(store), m_storageKey(prefix + QStringLiteral("subscriptions.decisions"))
{
    const std::optional<QVariantMap> stored = m_store.dictionary(m_storageKey);
    if (!stored)
        return;
    // An entry that is no known text is dropped alone: dropping the whole dictionary would
    // let the next write erase every other decision.
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        // The type is tested first because toString() would also turn a number into text.
        if (it.value().typeId() != QMetaType::QString)
            continue;
        if (const std::optional<Decision> decision = fromRawValue(it.value().toString()))
            m_decisions.insert(it.key(), *decision);
    }
}

void SubscriptionDecisions::assertThread() const
{
    assertOwnThread(this, "SubscriptionDecisions");
}

const SubscriptionDecisions::Decisions &SubscriptionDecisions::decisions() const
{
    assertThread();
    return m_decisions;
}

bool SubscriptionDecisions::setDecisions(const Decisions &decisions)
{
    assertThread();
    // write() serialises m_decisions itself, so the new map has to be in the member by the time it
    // runs.
    return assignStored(m_decisions, decisions, [this] { return write(); }, [this] { Q_EMIT decisionsChanged(); });
}

std::optional<SubscriptionDecisions::Decision> SubscriptionDecisions::decision(const QString &counterpartyKey) const
{
    // An empty result means undecided, which callers can thus tell from rejected.
    assertThread();
    const auto found = m_decisions.constFind(counterpartyKey);
    if (found == m_decisions.cend())
        return std::nullopt;
    return found.value();
}

bool SubscriptionDecisions::isSubscription(const QString &counterpartyKey, bool byDefault) const
{
    assertThread();
    return isSubscriptionIn(m_decisions, counterpartyKey, byDefault);
}

qsizetype SubscriptionDecisions::rejectedCount() const
{
    assertThread();
    qsizetype count = 0;
    // Iterating a QHash this way yields its values, not its keys.
    for (const Decision decision : m_decisions) {
        if (decision == Decision::rejected)
            ++count;
    }
    return count;
}

bool SubscriptionDecisions::confirm(const QString &counterpartyKey)
{
    return set(counterpartyKey, Decision::confirmed);
}

bool SubscriptionDecisions::reject(const QString &counterpartyKey)
{
    return set(counterpartyKey, Decision::rejected);
}

bool SubscriptionDecisions::clearDecision(const QString &counterpartyKey)
{
    return set(counterpartyKey, std::nullopt);
}

bool SubscriptionDecisions::set(const QString &counterpartyKey, std::optional<Decision> decision)
{
    assertThread();
    // Changes a copy, so the current decisions stay untouched until the new map is handed over for
    // writing.
    Decisions next = m_decisions;
    // Undecided is stored as the absence of the key, so clearing removes the entry.
    if (decision)
        next.insert(counterpartyKey, *decision);
    else
        next.remove(counterpartyKey);
    // Signalled also when nothing differs, once written.
    if (!assignStored(m_decisions, std::move(next), [this] { return write(); }, [] {}))
        return false;
    // The notifier passed above is empty, so this is the one change signal per successful call.
    Q_EMIT decisionsChanged();
    return true;
}

bool SubscriptionDecisions::merge(const Decisions &incoming)
{
    assertThread();
    // Starts from the incoming map and inserts the local entries over it, as insert() replaces an
    // existing value. Incoming a rejected and b confirmed, with a confirmed locally, gives both
    // confirmed.
    Decisions merged = incoming;
    for (auto it = m_decisions.cbegin(); it != m_decisions.cend(); ++it)
        merged.insert(it.key(), it.value());
    return setDecisions(merged);
}

std::function<bool(const QString &, bool)> SubscriptionDecisions::verdict() const
{
    assertThread();
    return verdict(m_decisions);
}

std::function<bool(const QString &, bool)> SubscriptionDecisions::verdict(Decisions decisions)
{
    // The function owns its map: it needs neither this object nor its thread, and decisions made
    // later do not reach it.
    return [decisions = std::move(decisions)](const QString &key, bool byDefault) {
        return isSubscriptionIn(decisions, key, byDefault);
    };
}

QString SubscriptionDecisions::rawValue(Decision decision)
{
    return decision == Decision::confirmed ? QStringLiteral("confirmed") : QStringLiteral("rejected");
}

std::optional<SubscriptionDecisions::Decision> SubscriptionDecisions::fromRawValue(const QString &raw)
{
    // The match is exact and case-sensitive, and must mirror rawValue(), or stored decisions would
    // be dropped at the next load.
    if (raw == u"confirmed")
        return Decision::confirmed;
    if (raw == u"rejected")
        return Decision::rejected;
    return std::nullopt;
}

bool SubscriptionDecisions::write()
{
    // Builds the whole dictionary anew, so a key removed from the map also vanishes from the
    // store.
    QVariantMap stored;
    for (auto it = m_decisions.cbegin(); it != m_decisions.cend(); ++it)
        stored.insert(it.key(), rawValue(it.value()));
    const bool written = m_store.setValue(m_storageKey, stored);
    // Signalled here so that every path to a refused write reports it.
    if (!written)
        Q_EMIT writeFailed(m_storageKey);
    return written;
}
