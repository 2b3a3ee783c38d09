#pragma once

#include "stores/commit/CommitPlan.h"

#include "categorization/SmartCategorizationService.h"
#include "model/AccountType.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The commit's cascade: the category of each planned row the cascade decides, on the
// store's thread (Cascade) or in chunks on the pool's threads (ParallelCascade), both from
// the one written rule of which rows it decides (cascadeDecides()) and with the same answers.

// Which rows the cascade decides: every row still without a category. The statement
// readers give their rows none, so the user's learned rules, the account's role, the
// model and the agreement step reach every format alike; a row has one before only where
// the statement ties it to one of the user's own accounts (planCommit() gave it the
// category the two accounts' types imply) or where the caller decided it (seeded rows). A
// row whose statement code alone says the money moved between the holder's accounts is
// the cascade's: after the user's learned rule, it is this account's side of that move.
inline bool cascadeDecides(const Transaction &row)
{
    return !row.category();
}

// Gives `row` a decided category with its raw value and the confidence: the import's
// cascade and quick entry.
inline void applyCategory(Transaction &row, TransactionCategory category,
                          std::optional<TransactionSubcategory> subcategory, float confidence)
{
    row.setCategory(category);
    row.setSubcategory(subcategory);
    row.setCategoryRawValue(rawValue(category));
    row.setConfidence(confidence);
}

// The entity an account's rows belong to (none: the default account's), as the store says.
using EntityOf = std::function<std::optional<QUuid>(const std::optional<QUuid> &accountId)>;

// The cascade for the rows it decides, through the service itself (which counts what the
// decisions used). The reader's rows carry one account (mostly none): its entity is looked
// up once. The service's thread.
class Cascade
{
public:
    Cascade(SmartCategorizationService &service, EntityOf entityOf, AccountType targetType)
        : m_service(service), m_entityOf(std::move(entityOf)), m_targetType(targetType)
    {
    }

    void operator()(Transaction &row)
    {
        if (!m_entityKnown || m_entityAccount != row.accountId()) {
            m_entityKnown = true;
            m_entityAccount = row.accountId();
            m_entity = m_entityOf(row.accountId());
        }
        const CategorizationResult decided = m_service.categorize(row, m_targetType, m_entity);
        applyCategory(row, decided.category, decided.subcategory, decided.confidence);
    }

private:
    SmartCategorizationService &m_service;
    EntityOf m_entityOf;
    AccountType m_targetType;
    bool m_entityKnown = false;
    std::optional<QUuid> m_entityAccount;
    std::optional<QUuid> m_entity;
};

// The cascade over the plan's rows still without category, from row `from` on, until
// `more()` says stop; the row it stopped at. The cascade's thread.
template<typename More>
qsizetype decideCategories(CommitPlan &plan, Cascade &cascade, qsizetype from, More &&more)
{
    qsizetype i = from;
    for (; i < plan.rows.size() && more(); ++i) {
        if (cascadeDecides(plan.rows.at(i)))
            cascade(plan.rows[i]);
    }
    return i;
}

// What the cascade decides with off the store's thread, taken on it: the categorisation as
// it stands, the target's account type, and each account's entity (as
// `entityOf` says) with whether that entity is a business.
struct CascadeInputs
{
    std::shared_ptr<const SmartCategorizationService::Snapshot> categorization;
    AccountType targetType = AccountType::notSet;
    QHash<QUuid, std::optional<QUuid>> accountEntities;
    std::optional<QUuid> defaultEntity;
    QSet<QUuid> businessEntities;

    std::optional<QUuid> entityOf(const std::optional<QUuid> &accountId) const
    {
        if (!accountId)
            return defaultEntity;
        const auto found = accountEntities.constFind(*accountId);
        return found != accountEntities.cend() ? *found : defaultEntity;
    }
};

// The inputs as the service and `entityOf` give them now. The service's thread.
CascadeInputs cascadeInputs(SmartCategorizationService &service, const CommitSetting &setting, const EntityOf &entityOf);

// The cascade over a plan's rows still without category, in chunks of rows taken in order
// by every thread of the pool that is free and by the thread that waits for them, each
// chunk then built (buildRows()). Each row is decided as the store's own cascade decides
// it. Any thread; the plan (made ready by prepareRows()) and the setting must not be
// touched otherwise until finished(). `order`, when given, is the order the chunks are
// taken in (a permutation of 0 … chunks − 1), so a test can show any order decides alike.
class ParallelCascade : public std::enable_shared_from_this<ParallelCascade>
{
public:
    ParallelCascade(CommitPlan &plan, const CommitSetting &setting, CascadeInputs inputs,
                    std::vector<qsizetype> order = {});

    // Hands the work to the pool's free threads as well.
    void start();

    // Every row decided (this thread deciding chunks too meanwhile); what the decisions
    // used, for the service.
    SmartCategorizationService::Snapshot::Tally finished();

    static constexpr qsizetype chunkRows = 512;
    static qsizetype chunksOf(qsizetype rows) { return (rows + chunkRows - 1) / chunkRows; }

private:
    // Decides chunks until none is left, with a classifier memo of this thread's own.
    void decideAll();
    // Decides the next chunk no one has taken; false when none is left.
    bool decideNext(TransactionClassifying::Memo &memo);

    CommitPlan &m_plan;
    const CommitSetting &m_setting;
    Transaction *m_rows;
    qsizetype m_count;
    CascadeInputs m_inputs;
    qsizetype m_chunks;
    std::vector<qsizetype> m_order;
    std::atomic<qsizetype> m_next {0};
    std::unique_ptr<std::atomic<bool>[]> m_done;
    std::vector<SmartCategorizationService::Snapshot::Tally> m_tallies;
};
