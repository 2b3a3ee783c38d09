/*
 * Answers lookups of learned rules from an in-memory table and keeps that table in step with the
 * store. A lookup goes through the Snapshot, which tries the entity's rules and then the global
 * ones, and a hit adds to a table of pending uses that flushUsage writes later through a second
 * context. Corrections, deletions and adoptions write out the pending uses first, then read the
 * rows, save, and touch the cache only once the save has succeeded. The order in which rows are
 * fetched matters throughout: the first suitable row of a key and direction is the one that
 * counts.
 */
#include "categorization/LearnedRulesService.h"

#include "core/Clock.h"
#include "core/UuidText.h"
#include "model/LearnedCategoryRule.h"
#include "persistence/ModelContext.h"

#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

using Rule = LearnedCategoryRule;

void writeFailure(const char *text, const StoreError &error)
{
    std::printf("%s%s\n", text, error.localizedDescription().toUtf8().constData());
    std::fflush(stdout);
}

// Without an entity this asks for the global rows, not for those of whatever entity. Direction is
// not part of the filter, so a caller still has to pick among the rows returned.
FetchDescriptor<Rule> byKeyAndEntity(const QString &merchantKey, const std::optional<QUuid> &entityId)
{
    return FetchDescriptor<Rule>(Rule::Field::merchantKey == merchantKey && Rule::Field::entityId == entityId);
}

// The stored rule of the direction that answers: the first with a built-in category.
template<typename Rules>
auto answeringRule(const Rules &rules, std::optional<MoneyDirection> direction)
{
    // The direction must be equal: none finds only a rule of both directions. There is no falling
    // back here, because a Hit already names the direction of the rule that answered.
    return std::find_if(rules.cbegin(), rules.cend(), [&](const auto &rule) {
        return rule->category().has_value() && rule->direction() == direction;
    });
}

// Without a direction the part after the last bar is empty, so "*|acme" becomes "*|acme|" and
// stays apart from the keys of the two directions.
QString pendingKey(const QString &cacheKey, std::optional<MoneyDirection> direction)
{
    return cacheKey + QLatin1Char('|') + (direction ? LearnedCategoryRule::rawValueOf(*direction) : QString());
}

} // namespace

LearnedRulesService::LearnedRulesService(ModelContext &modelContext, QObject *parent)
    : QObject(parent), m_modelContext(&modelContext),
      m_usageContext(std::make_unique<ModelContext>(modelContext.container()))
{
    m_usageContext->setRemoteChangePollInterval(0);
    // The signals of this first load go out before anyone can connect, so an owner has to read the
    // totals and rules itself after construction.
    refreshCache();
}

LearnedRulesService::~LearnedRulesService()
{
    // The zero timer is dropped along with this object, so uses it has not yet written would be
    // lost without this call. Connected slots can still be called from here.
    flushUsage();
}

// The entity comes first, with "*" for global rules, so the first bar always ends it, even when
// the merchant key holds bars itself. rebuildUpgrades splits keys on that ground.
QString LearnedRulesService::cacheKey(const QString &merchantKey, const std::optional<QUuid> &entityId)
{
    return (entityId ? uuidText(*entityId) : QStringLiteral("*")) + QLatin1Char('|') + merchantKey;
}

void LearnedRulesService::setTotals(qint64 rules, qint64 applications)
{
    if (rules == m_totalRules && applications == m_totalApplications)
        return;
    m_totalRules = rules;
    m_totalApplications = applications;
    Q_EMIT totalsChanged();
}

// On a failed read the previous cache and totals stay in use. Snapshots taken earlier keep their
// own tables, since the hashes are replaced here and not altered for their holders.
void LearnedRulesService::refreshCache()
{
    auto rules = m_modelContext->fetch(FetchDescriptor<Rule>());
    if (!rules) {
        writeFailure("Failed to load learned rules: ", rules.error());
        return;
    }
    QHash<QString, QList<std::shared_ptr<Rule>>> byKey;
    qint64 applications = 0;
    for (const auto &rule : rules.value()) {
        // The totals take in each stored row, also one without a built-in category, so the number
        // of rules can be higher than the length of getAllRules().
        applications += rule->usageCount();
        byKey[cacheKey(rule->merchantKey(), rule->entityId())].append(rule);
    }
    QHash<QString, Entry> cache;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        Entry entry = entryOf(it.value());
        // A key without an answer gets no entry, so a store with nothing to answer leaves the
        // cache empty and a transaction lookup can stop before making keys.
        if (entry.answers[0] || entry.answers[1] || entry.answers[2])
            cache.insert(it.key(), entry);
    }
    m_rules.cache = std::move(cache);
    // The upgrades are derived from the cache, so they come after it; the signals follow once both
    // tables agree.
    rebuildUpgrades();
    setTotals(rules.value().size(), applications);
    Q_EMIT rulesChanged();
}

LearnedRulesService::Entry LearnedRulesService::entryOf(const QList<std::shared_ptr<Rule>> &rules)
{
    // Of several rules for one key and direction the first stored is the one corrections,
    // uses and deletions act on, so it is also the one that answers.
    Entry entry;
    // A rule without a built-in category leaves its slot open for the next one. Rows of both to A,
    // in to B and both to C give A in slot 0, B in slot 1 and nothing in slot 2.
    for (const auto &rule : rules) {
        const auto category = rule->category();
        std::optional<Answer> &answer = entry.answers[Entry::slot(rule->direction())];
        if (category && !answer)
            answer = Answer{*category, rule->subcategory()};
    }
    return entry;
}

void LearnedRulesService::rebuildUpgrades()
{
    // Maps the cache key of the upgraded form to the bare stored key. If "old" now reads as "new",
    // the global entry "*|old" gives upgrades["*|new"] = "old"; the entity is left out of the
    // value because the lookup already has it.
    QHash<QString, QString> upgrades;
    for (auto it = m_rules.cache.cbegin(); it != m_rules.cache.cend(); ++it) {
        const qsizetype bar = it.key().indexOf(u'|');
        const QString entity = it.key().left(bar + 1);
        const QString stored = it.key().mid(bar + 1);
        const QString upgraded = LearnedCategoryRule::upgradedKey(stored);
        // A key that upgrading leaves alone is found directly and needs no entry.
        if (upgraded == stored)
            continue;
        const QString key = entity + upgraded;
        // Of two old keys that read alike now, the smaller answers, whatever the hash order.
        if (auto found = upgrades.find(key); found == upgrades.end() || stored < *found)
            upgrades.insert(key, stored);
    }
    m_rules.upgrades = std::move(upgrades);
}

// Also true where only the key's rule of both directions covers the money, because answerFor falls
// back to it.
bool LearnedRulesService::Snapshot::answers(const QString &key, std::optional<MoneyDirection> direction) const
{
    const auto found = cache.constFind(key);
    return found != cache.constEnd() && found->answerFor(direction).has_value();
}

// Gives the key the rule is stored under, which can differ from the one asked for; uses must be
// recorded under the stored one. A direct match goes before an upgraded one.
std::optional<QString> LearnedRulesService::Snapshot::answeringKey(const QString &merchantKey,
                                                                   const std::optional<QUuid> &entityId,
                                                                   std::optional<MoneyDirection> direction) const
{
    const QString key = cacheKey(merchantKey, entityId);
    if (answers(key, direction))
        return merchantKey;
    // The target is checked again because its rule may be for the other direction only, or may
    // have been deleted since: deleteRule does not rebuild the upgrades.
    if (const auto upgraded = upgrades.constFind(key);
        upgraded != upgrades.constEnd() && answers(cacheKey(*upgraded, entityId), direction))
        return *upgraded;
    return std::nullopt;
}

std::optional<LearnedRulesService::Hit> LearnedRulesService::Snapshot::hitOf(const QString &storedKey,
                                                                             const std::optional<QUuid> &entityId,
                                                                             std::optional<MoneyDirection> direction) const
{
    // A key missing from the cache yields an empty Entry, and so no answer.
    const auto answer = cache.value(cacheKey(storedKey, entityId)).answerFor(direction);
    if (!answer)
        return std::nullopt;
    // The hit carries the direction of the rule, not that of the money. Money in that is answered
    // by a rule of both directions gives none here, so the use is counted on that rule.
    return Hit{CategorizationResult(answer->first.category, answer->first.subcategory, 1.0f,
                                    CategorizationSource::userLearned),
               storedKey, entityId, answer->second};
}

std::optional<LearnedRulesService::Hit> LearnedRulesService::Snapshot::find(const QString &merchantKey,
                                                                            const std::optional<QUuid> &entityId,
                                                                            std::optional<MoneyDirection> direction) const
{
    std::optional<QUuid> matchedEntity = entityId;
    std::optional<QString> stored = answeringKey(merchantKey, entityId, direction);
    // Only when the entity has no answer, under the key or its upgrade, do the global rules get a
    // turn. The matched entity is then cleared, so that the use goes to the global row.
    if (!stored && entityId) {
        matchedEntity.reset();
        stored = answeringKey(merchantKey, std::nullopt, direction);
    }
    if (!stored)
        return std::nullopt;
    return hitOf(*stored, matchedEntity, direction);
}

// Skips the upgrades, as the key passed in is already in the old form a rule may be stored under.
// The entity's rule still goes before the global one.
std::optional<LearnedRulesService::Hit>
LearnedRulesService::Snapshot::findExactly(const QString &merchantKey, const std::optional<QUuid> &entityId,
                                           std::optional<MoneyDirection> direction) const
{
    if (answers(cacheKey(merchantKey, entityId), direction))
        return hitOf(merchantKey, entityId, direction);
    if (entityId && answers(cacheKey(merchantKey, std::nullopt), direction))
        return hitOf(merchantKey, std::nullopt, direction);
    return std::nullopt;
}

std::optional<LearnedRulesService::Hit> LearnedRulesService::Snapshot::find(const Transaction &transaction,
                                                                            const std::optional<QUuid> &entityId) const
{
    // Without rules no key is worth making.
    if (cache.isEmpty())
        return std::nullopt;
    const MoneyDirection direction = LearnedCategoryRule::directionOf(transaction.amount());
    // The current key is tried in full first, so a global rule under it wins over the entity's own
    // rule under the old key.
    if (auto found = find(LearnedCategoryRule::merchantKey(transaction), entityId, direction))
        return found;
    // A long line whose old key was cut at 100 characters reads otherwise once upgraded.
    return findExactly(LearnedCategoryRule::legacyMerchantKey(transaction), entityId, direction);
}

std::optional<CategorizationResult> LearnedRulesService::recorded(const std::optional<Hit> &hit)
{
    if (!hit)
        return std::nullopt;
    // Recorded under the key, entity and direction of the hit, which may not be those the caller
    // asked with.
    recordRuleUsage(hit->merchantKey, hit->entityId, hit->direction);
    return hit->result;
}

std::optional<CategorizationResult> LearnedRulesService::categorize(const QString &merchantKey,
                                                                    const std::optional<QUuid> &entityId,
                                                                    std::optional<MoneyDirection> direction)
{
    return recorded(m_rules.find(merchantKey, entityId, direction));
}

std::optional<CategorizationResult> LearnedRulesService::categorize(const Transaction &transaction,
                                                                    const std::optional<QUuid> &entityId)
{
    return recorded(m_rules.find(transaction, entityId));
}

void LearnedRulesService::recordUses(const QList<Use> &uses)
{
    for (const Use &use : uses)
        recordRuleUsage(use.hit.merchantKey, use.hit.entityId, use.hit.direction, use.count);
}

void LearnedRulesService::recordRuleUsage(const QString &merchantKey, const std::optional<QUuid> &entityId,
                                          std::optional<MoneyDirection> direction, int count)
{
    // Uses of the same rule are merged: three hits before a flush make one entry with a count of 3
    // and the time of the last.
    PendingUse &use = m_pendingUses[pendingKey(cacheKey(merchantKey, entityId), direction)];
    use.merchantKey = merchantKey;
    use.entityId = entityId;
    use.direction = direction;
    use.count += count;
    use.lastUsedAt = Clock::now();
    // One timer serves all the uses recorded before it fires, which is what gathers a batch of
    // hits into one save.
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QTimer::singleShot(0, this, &LearnedRulesService::flushUsage);
    }
}

void LearnedRulesService::flushUsage()
{
    // Cleared first, so a use recorded from here on schedules a new flush. After a direct call the
    // earlier timer still fires, and returns at once if nothing is pending.
    m_flushScheduled = false;
    if (m_pendingUses.isEmpty())
        return;
    // The uses are taken out before the work starts, so those recorded by slots of the signals
    // below go into a fresh table and are not lost or counted twice.
    const QHash<QString, PendingUse> pending = std::exchange(m_pendingUses, {});
    if (!m_usageContext->isValid())
        return;
    // The rules are looked up only now, so a rule deleted since its hit costs only its own uses.
    qint64 uses = 0;
    for (const PendingUse &use : pending) {
        auto rules = m_usageContext->fetch(byKeyAndEntity(use.merchantKey, use.entityId));
        if (!rules) {
            writeFailure("Failed to record rule usage: ", rules.error());
            // Takes back the counts already added to earlier rules of this batch, so that a later
            // save does not write part of it.
            m_usageContext->rollback();
            return;
        }
        // The rule that answered: the first stored one of its direction with a built-in category.
        const auto found = answeringRule(rules.value(), use.direction);
        if (found == rules.value().cend())
            continue;
        const auto &rule = *found;
        for (int i = 0; i < use.count; ++i)
            rule->recordUse();
        // Set after the uses, so the row ends with the time of the last hit and not that of this
        // write.
        rule->setLastUsedAt(use.lastUsedAt);
        uses += use.count;
    }
    if (uses == 0)
        return;
    if (auto saved = m_usageContext->save(); !saved) {
        writeFailure("Failed to record rule usage: ", saved.error());
        return;
    }
    // Only uses that found their rule are added: with three for a stored rule and two for a
    // deleted one, the total grows by 3.
    setTotals(m_totalRules, m_totalApplications + uses);
    // Nothing in the cache has changed, but the use counts and the order of getAllRules() have.
    Q_EMIT rulesChanged();
}

void LearnedRulesService::recordCorrection(const QString &merchantKey, TransactionCategory category,
                                           std::optional<TransactionSubcategory> subcategory,
                                           const std::optional<QUuid> &entityId,
                                           std::optional<MoneyDirection> direction)
{
    recordCorrections({Correction{merchantKey, category, subcategory, entityId, direction}});
}

void LearnedRulesService::recordCorrections(const QList<Correction> &corrections)
{
    if (corrections.isEmpty())
        return;
    // Pending uses of these rules would otherwise overwrite the corrections' rows.
    flushUsage();
    // One read of the rules: the first stored rule of a key and direction is the one a
    // correction updates.
    auto rules = m_modelContext->fetch(FetchDescriptor<Rule>());
    if (!rules) {
        writeFailure("Failed to save learned rule: ", rules.error());
        return;
    }
    QHash<QString, QList<std::shared_ptr<Rule>>> byKey;
    for (const auto &rule : std::as_const(rules.value()))
        byKey[cacheKey(rule->merchantKey(), rule->entityId())].append(rule);
    QSet<QString> learned;
    qint64 created = 0;
    // Unlike answeringRule this also accepts a rule without a built-in category. The correction
    // gives it one, and as the first of its direction it is then the one that answers.
    const auto firstOf = [](const QList<std::shared_ptr<Rule>> &list, std::optional<MoneyDirection> direction) {
        const auto found = std::find_if(list.cbegin(), list.cend(),
                                        [&](const auto &rule) { return rule->direction() == direction; });
        return found == list.cend() ? nullptr : *found;
    };
    for (const Correction &correction : corrections) {
        const QString key = cacheKey(correction.merchantKey, correction.entityId);
        // A reference into the map, so a rule made for one correction is found by the next. Two
        // corrections of a new key and direction make one row, and the later category stands.
        QList<std::shared_ptr<Rule>> &stored = byKey[key];
        std::shared_ptr<Rule> rule = firstOf(stored, correction.direction);
        // A rule of both directions learned before is corrected into one of this direction:
        // the money of the other direction is no longer its to answer.
        if (!rule && correction.direction)
            rule = firstOf(stored, std::nullopt);
        if (rule) {
            rule->update(correction.category, correction.subcategory);
            // For a rule of both directions this is what narrows it. If "acme" answers A for both
            // and is corrected to B for money in, the row then reads in to B, and money out gets
            // no answer from it.
            rule->setDirection(correction.direction);
        } else {
            rule = std::make_shared<Rule>(correction.merchantKey, correction.category, correction.subcategory,
                                          Clock::now());
            rule->setEntityId(correction.entityId);
            rule->setDirection(correction.direction);
            m_modelContext->insert(rule);
            stored.append(rule);
            ++created;
        }
        learned.insert(key);
    }
    // The cache is updated only below, after the save, so a failed write leaves lookups answering
    // as before.
    if (auto saved = m_modelContext->save(); !saved) {
        writeFailure("Failed to save learned rule: ", saved.error());
        return;
    }
    // The lists hold the same rule objects that were just changed, so the entries can be made
    // again without another read. The set has each key once, however many corrections it had.
    for (const QString &key : std::as_const(learned))
        m_rules.cache.insert(key, entryOf(byKey.value(key)));
    rebuildUpgrades();
    // Correcting an existing row does not change the number of rules.
    if (created > 0)
        setTotals(m_totalRules + created, m_totalApplications);
    Q_EMIT rulesChanged();
}

// Stores under the current key only. Where a rule under an old key answered until now, this adds a
// row that goes before it for money of this direction.
void LearnedRulesService::recordCorrection(const Transaction &transaction, TransactionCategory category,
                                           std::optional<TransactionSubcategory> subcategory,
                                           const std::optional<QUuid> &entityId)
{
    recordCorrection(LearnedCategoryRule::merchantKey(transaction), category, subcategory, entityId,
                     LearnedCategoryRule::directionOf(transaction.amount()));
}

void LearnedRulesService::deleteRule(const QString &merchantKey, const std::optional<QUuid> &entityId,
                                     std::optional<MoneyDirection> direction)
{
    // Uses are matched to rows at the time of writing. Left pending, those of the deleted rule
    // would be counted on the next rule of the same key and direction.
    flushUsage();
    auto rules = m_modelContext->fetch(byKeyAndEntity(merchantKey, entityId));
    if (!rules) {
        writeFailure("Failed to delete learned rule: ", rules.error());
        return;
    }
    QList<std::shared_ptr<Rule>> rows = rules.value();
    const auto ofDirection = [&](const auto &rule) { return rule->direction() == direction; };
    // The direction has to match exactly: deleting with none never removes a rule of one
    // direction, and the reverse.
    if (std::none_of(rows.cbegin(), rows.cend(), ofDirection)) {
        // Nothing stored under it: a cached entry is stale.
        const QString key = cacheKey(merchantKey, entityId);
        if (auto cached = m_rules.cache.find(key);
            cached != m_rules.cache.end() && cached->answers[Entry::slot(direction)]) {
            cached->answers[Entry::slot(direction)].reset();
            Q_EMIT rulesChanged();
        }
        return;
    }
    // The listed rule, the one that answers: the first of its direction with a built-in category.
    auto doomed = answeringRule(rows, direction);
    // If no rule of the direction has a built-in category, none of them answers, and the first is
    // deleted all the same.
    if (doomed == rows.cend())
        doomed = std::find_if(rows.cbegin(), rows.cend(), ofDirection);
    // A copy of the pointer, not a reference into the list, because removeOne below shifts the
    // elements while it compares them with this one.
    const std::shared_ptr<Rule> gone = *doomed;
    m_modelContext->delete_(gone);
    if (auto saved = m_modelContext->save(); !saved) {
        writeFailure("Failed to delete learned rule: ", saved.error());
        return;
    }
    // The next rule of the same key, entity and direction takes its place, as a reload
    // would choose it.
    rows.removeOne(gone);
    // Made from the rows of all directions, so the answers for the other directions are kept.
    const Entry entry = entryOf(rows);
    if (entry.answers[0] || entry.answers[1] || entry.answers[2])
        m_rules.cache.insert(cacheKey(merchantKey, entityId), entry);
    else
        m_rules.cache.remove(cacheKey(merchantKey, entityId));
    setTotals(m_totalRules - 1, m_totalApplications);
    Q_EMIT rulesChanged();
}

// Moves the rows themselves, with their use counts. A moved rule no longer answers for other
// entities.
int LearnedRulesService::adoptGlobalRules(const QUuid &entityId)
{
    flushUsage();
    auto global = m_modelContext->fetch(FetchDescriptor<Rule>(Rule::Field::entityId == std::optional<QUuid>()));
    if (!global) {
        writeFailure("Failed to adopt global rules: ", global.error());
        return 0;
    }
    auto own = m_modelContext->fetch(FetchDescriptor<Rule>(Rule::Field::entityId == std::optional<QUuid>(entityId)));
    if (!own) {
        writeFailure("Failed to adopt global rules: ", own.error());
        return 0;
    }
    // The entity can be left out of the key here, since each of the two lists has only one.
    const auto keyOf = [](const auto &rule) { return pendingKey(rule->merchantKey(), rule->direction()); };
    QSet<QString> ownKeys;
    for (const auto &rule : own.value())
        ownKeys.insert(keyOf(rule));
    int adopted = 0;
    for (const auto &rule : global.value()) {
        // The entity's own rule wins; a second rule for the key would shadow it at random.
        if (ownKeys.contains(keyOf(rule)))
            continue;
        // Also keeps a second global rule of the same key and direction from following. With two
        // such rows and none of the entity's own, the first moves, the second stays global, and
        // the result is 1.
        ownKeys.insert(keyOf(rule));
        rule->setEntityId(entityId);
        ++adopted;
    }
    if (auto saved = m_modelContext->save(); !saved) {
        writeFailure("Failed to adopt global rules: ", saved.error());
        return 0;
    }
    // Both the global entries and the entity's have changed, so the cache is loaded anew instead
    // of patched; this also emits rulesChanged.
    refreshCache();
    return adopted;
}

QList<LearnedRule> LearnedRulesService::getAllRules()
{
    // Pending uses change both the counts and the order of the list. A slot of rulesChanged may
    // call this during a flush: the pending table is empty by then, so the inner flush returns at
    // once.
    flushUsage();
    auto rules = m_modelContext->fetch(FetchDescriptor<Rule>(std::nullopt, {{Rule::Field::lastUsedAt, SortOrder::reverse}}));
    if (!rules) {
        writeFailure("Failed to fetch rules: ", rules.error());
        return {};
    }
    QList<LearnedRule> list;
    for (const auto &rule : rules.value()) {
        const auto category = rule->category();
        if (!category)
            continue;
        list.append(LearnedRule{rule->merchantKey(), *category, rule->subcategory(), rule->usageCount(), rule->entityId(),
                                rule->direction()});
    }
    return list;
}
