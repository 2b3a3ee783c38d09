#include "categorization/LearnedRulesService.h"

#include "core/Clock.h"
#include "core/UuidText.h"
#include "model/LearnedCategoryRule.h"
#include "persistence/ModelContext.h"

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

FetchDescriptor<Rule> byKeyAndEntity(const QString &merchantKey, const std::optional<QUuid> &entityId)
{
    return FetchDescriptor<Rule>(Rule::Field::merchantKey == merchantKey && Rule::Field::entityId == entityId);
}

} // namespace

LearnedRulesService::LearnedRulesService(ModelContext &modelContext, QObject *parent)
    : QObject(parent), m_modelContext(&modelContext),
      m_usageContext(std::make_unique<ModelContext>(modelContext.container()))
{
    m_usageContext->setRemoteChangePollInterval(0);
    refreshCache();
}

LearnedRulesService::~LearnedRulesService()
{
    flushUsage();
}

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

void LearnedRulesService::refreshCache()
{
    auto rules = m_modelContext->fetch(FetchDescriptor<Rule>());
    if (!rules) {
        writeFailure("Failed to load learned rules: ", rules.error());
        return;
    }
    QHash<QString, Entry> cache;
    qint64 applications = 0;
    for (const auto &rule : rules.value()) {
        applications += rule->usageCount();
        const auto category = rule->category();
        if (!category)
            continue;
        // Of several rules for one key the first stored is the one corrections, uses and
        // deletions act on, so it is also the one that answers.
        const QString key = cacheKey(rule->merchantKey(), rule->entityId());
        if (!cache.contains(key))
            cache.insert(key, Entry{*category, rule->subcategory()});
    }
    m_rules.cache = std::move(cache);
    rebuildUpgrades();
    setTotals(rules.value().size(), applications);
    Q_EMIT rulesChanged();
}

void LearnedRulesService::rebuildUpgrades()
{
    QHash<QString, QString> upgrades;
    for (auto it = m_rules.cache.cbegin(); it != m_rules.cache.cend(); ++it) {
        const qsizetype bar = it.key().indexOf(u'|');
        const QString entity = it.key().left(bar + 1);
        const QString stored = it.key().mid(bar + 1);
        const QString upgraded = LearnedCategoryRule::upgradedKey(stored);
        if (upgraded == stored)
            continue;
        const QString key = entity + upgraded;
        // Of two old keys that read alike now, the smaller answers, whatever the hash order.
        if (auto found = upgrades.find(key); found == upgrades.end() || stored < *found)
            upgrades.insert(key, stored);
    }
    m_rules.upgrades = std::move(upgrades);
}

std::optional<QString> LearnedRulesService::Snapshot::answeringKey(const QString &merchantKey,
                                                                   const std::optional<QUuid> &entityId) const
{
    const QString key = cacheKey(merchantKey, entityId);
    if (cache.contains(key))
        return merchantKey;
    if (const auto upgraded = upgrades.constFind(key); upgraded != upgrades.constEnd()
        && cache.contains(cacheKey(*upgraded, entityId)))
        return *upgraded;
    return std::nullopt;
}

std::optional<LearnedRulesService::Hit> LearnedRulesService::Snapshot::find(const QString &merchantKey,
                                                                            const std::optional<QUuid> &entityId) const
{
    std::optional<QUuid> matchedEntity = entityId;
    std::optional<QString> stored = answeringKey(merchantKey, entityId);
    if (!stored && entityId) {
        matchedEntity.reset();
        stored = answeringKey(merchantKey, std::nullopt);
    }
    if (!stored)
        return std::nullopt;
    const Entry entry = cache.value(cacheKey(*stored, matchedEntity));
    return Hit{CategorizationResult(entry.category, entry.subcategory, 1.0f, CategorizationSource::userLearned),
               *stored, matchedEntity};
}

std::optional<LearnedRulesService::Hit>
LearnedRulesService::Snapshot::findExactly(const QString &merchantKey, const std::optional<QUuid> &entityId) const
{
    std::optional<QUuid> matchedEntity = entityId;
    auto it = cache.constFind(cacheKey(merchantKey, entityId));
    if (it == cache.constEnd() && entityId) {
        matchedEntity.reset();
        it = cache.constFind(cacheKey(merchantKey, std::nullopt));
    }
    if (it == cache.constEnd())
        return std::nullopt;
    return Hit{CategorizationResult(it->category, it->subcategory, 1.0f, CategorizationSource::userLearned),
               merchantKey, matchedEntity};
}

std::optional<LearnedRulesService::Hit> LearnedRulesService::Snapshot::find(const Transaction &transaction,
                                                                            const std::optional<QUuid> &entityId) const
{
    // Without rules no key is worth making.
    if (cache.isEmpty())
        return std::nullopt;
    if (auto found = find(LearnedCategoryRule::merchantKey(transaction), entityId))
        return found;
    // A long line whose old key was cut at 100 characters reads otherwise once upgraded.
    return findExactly(LearnedCategoryRule::legacyMerchantKey(transaction), entityId);
}

std::optional<CategorizationResult> LearnedRulesService::recorded(const std::optional<Hit> &hit)
{
    if (!hit)
        return std::nullopt;
    recordRuleUsage(hit->merchantKey, hit->entityId);
    return hit->result;
}

std::optional<CategorizationResult> LearnedRulesService::categorize(const QString &merchantKey,
                                                                    const std::optional<QUuid> &entityId)
{
    return recorded(m_rules.find(merchantKey, entityId));
}

std::optional<CategorizationResult> LearnedRulesService::categorize(const Transaction &transaction,
                                                                    const std::optional<QUuid> &entityId)
{
    return recorded(m_rules.find(transaction, entityId));
}

void LearnedRulesService::recordUses(const QList<Use> &uses)
{
    for (const Use &use : uses)
        recordRuleUsage(use.hit.merchantKey, use.hit.entityId, use.count);
}

void LearnedRulesService::recordRuleUsage(const QString &merchantKey, const std::optional<QUuid> &entityId,
                                          int count)
{
    PendingUse &use = m_pendingUses[cacheKey(merchantKey, entityId)];
    use.merchantKey = merchantKey;
    use.entityId = entityId;
    use.count += count;
    use.lastUsedAt = Clock::now();
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QTimer::singleShot(0, this, &LearnedRulesService::flushUsage);
    }
}

void LearnedRulesService::flushUsage()
{
    m_flushScheduled = false;
    if (m_pendingUses.isEmpty())
        return;
    const QHash<QString, PendingUse> pending = std::exchange(m_pendingUses, {});
    if (!m_usageContext->isValid())
        return;
    // The rules are looked up only now, so a rule deleted since its hit costs only its own uses.
    qint64 uses = 0;
    for (const PendingUse &use : pending) {
        auto rules = m_usageContext->fetch(byKeyAndEntity(use.merchantKey, use.entityId));
        if (!rules) {
            writeFailure("Failed to record rule usage: ", rules.error());
            m_usageContext->rollback();
            return;
        }
        // The rule that answered: the first stored one with a built-in category.
        const auto found = std::find_if(rules.value().cbegin(), rules.value().cend(),
                                        [](const auto &rule) { return rule->category().has_value(); });
        if (found == rules.value().cend())
            continue;
        const auto &rule = *found;
        for (int i = 0; i < use.count; ++i)
            rule->recordUse();
        rule->setLastUsedAt(use.lastUsedAt);
        uses += use.count;
    }
    if (uses == 0)
        return;
    if (auto saved = m_usageContext->save(); !saved) {
        writeFailure("Failed to record rule usage: ", saved.error());
        return;
    }
    setTotals(m_totalRules, m_totalApplications + uses);
    Q_EMIT rulesChanged();
}

void LearnedRulesService::recordCorrection(const QString &merchantKey, TransactionCategory category,
                                           std::optional<TransactionSubcategory> subcategory,
                                           const std::optional<QUuid> &entityId)
{
    recordCorrections({Correction{merchantKey, category, subcategory, entityId}});
}

void LearnedRulesService::recordCorrections(const QList<Correction> &corrections)
{
    if (corrections.isEmpty())
        return;
    // Pending uses of these rules would otherwise overwrite the corrections' rows.
    flushUsage();
    // One read of the rules: the first stored rule of a key is the one a correction updates.
    auto rules = m_modelContext->fetch(FetchDescriptor<Rule>());
    if (!rules) {
        writeFailure("Failed to save learned rule: ", rules.error());
        return;
    }
    QHash<QString, std::shared_ptr<Rule>> byKey;
    for (const auto &rule : std::as_const(rules.value())) {
        const QString key = cacheKey(rule->merchantKey(), rule->entityId());
        if (!byKey.contains(key))
            byKey.insert(key, rule);
    }
    QHash<QString, Entry> learned;
    qint64 created = 0;
    for (const Correction &correction : corrections) {
        const QString key = cacheKey(correction.merchantKey, correction.entityId);
        if (const auto found = byKey.constFind(key); found != byKey.constEnd()) {
            (*found)->update(correction.category, correction.subcategory);
        } else {
            auto rule = std::make_shared<Rule>(correction.merchantKey, correction.category, correction.subcategory,
                                               Clock::now());
            rule->setEntityId(correction.entityId);
            m_modelContext->insert(rule);
            byKey.insert(key, rule);
            ++created;
        }
        learned.insert(key, Entry{correction.category, correction.subcategory});
    }
    if (auto saved = m_modelContext->save(); !saved) {
        writeFailure("Failed to save learned rule: ", saved.error());
        return;
    }
    for (auto it = learned.cbegin(); it != learned.cend(); ++it)
        m_rules.cache.insert(it.key(), it.value());
    rebuildUpgrades();
    if (created > 0)
        setTotals(m_totalRules + created, m_totalApplications);
    Q_EMIT rulesChanged();
}

void LearnedRulesService::recordCorrection(const Transaction &transaction, TransactionCategory category,
                                           std::optional<TransactionSubcategory> subcategory,
                                           const std::optional<QUuid> &entityId)
{
    recordCorrection(LearnedCategoryRule::merchantKey(transaction), category, subcategory, entityId);
}

void LearnedRulesService::deleteRule(const QString &merchantKey, const std::optional<QUuid> &entityId)
{
    flushUsage();
    auto rules = m_modelContext->fetch(byKeyAndEntity(merchantKey, entityId));
    if (!rules) {
        writeFailure("Failed to delete learned rule: ", rules.error());
        return;
    }
    if (rules.value().isEmpty()) {
        // Nothing stored under it: a cached entry is stale.
        if (m_rules.cache.remove(cacheKey(merchantKey, entityId)))
            Q_EMIT rulesChanged();
        return;
    }
    // The listed rule, the one that answers: the first with a built-in category.
    const auto isBuiltIn = [](const auto &rule) { return rule->category().has_value(); };
    const auto &rows = rules.value();
    auto doomed = std::find_if(rows.cbegin(), rows.cend(), isBuiltIn);
    if (doomed == rows.cend())
        doomed = rows.cbegin();
    m_modelContext->delete_(*doomed);
    if (auto saved = m_modelContext->save(); !saved) {
        writeFailure("Failed to delete learned rule: ", saved.error());
        return;
    }
    // The next rule of the same key and entity takes its place, as a reload would choose it.
    auto next = std::find_if(rows.cbegin(), rows.cend(),
                             [&](const auto &rule) { return rule != *doomed && isBuiltIn(rule); });
    if (next != rows.cend())
        m_rules.cache.insert(cacheKey(merchantKey, entityId), Entry{*(*next)->category(), (*next)->subcategory()});
    else
        m_rules.cache.remove(cacheKey(merchantKey, entityId));
    setTotals(m_totalRules - 1, m_totalApplications);
    Q_EMIT rulesChanged();
}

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
    QSet<QString> ownKeys;
    for (const auto &rule : own.value())
        ownKeys.insert(rule->merchantKey());
    int adopted = 0;
    for (const auto &rule : global.value()) {
        // The entity's own rule wins; a second rule for the key would shadow it at random.
        if (ownKeys.contains(rule->merchantKey()))
            continue;
        ownKeys.insert(rule->merchantKey());
        rule->setEntityId(entityId);
        ++adopted;
    }
    if (auto saved = m_modelContext->save(); !saved) {
        writeFailure("Failed to adopt global rules: ", saved.error());
        return 0;
    }
    refreshCache();
    return adopted;
}

QList<LearnedRule> LearnedRulesService::getAllRules()
{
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
        list.append(LearnedRule{rule->merchantKey(), *category, rule->subcategory(), rule->usageCount(), rule->entityId()});
    }
    return list;
}
