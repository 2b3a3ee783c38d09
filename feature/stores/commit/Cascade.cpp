/*
 * Copies what categorising needs out of the service into values, then lets pool threads and the
 * waiting thread work through one plan's rows together. Each thread claims chunks from a shared
 * counter, categorises and builds their rows in place, and raises the chunk's done flag.
 * finished() runs the same loop before it waits, so the work completes even if no pool thread ever
 * becomes free.
 */
#include "stores/commit/Cascade.h"

#include <QThreadPool>

#include <algorithm>

CascadeInputs cascadeInputs(SmartCategorizationService &service, const CommitSetting &setting, const EntityOf &entityOf)
{
    CascadeInputs inputs;
    inputs.categorization = service.snapshot();
    inputs.targetType = setting.targetType;
    inputs.defaultEntity = entityOf(std::nullopt);
    QSet<QUuid> entities;
    if (inputs.defaultEntity)
        entities.insert(*inputs.defaultEntity);
    for (const BankAccount &account : setting.accounts) {
        const std::optional<QUuid> entity = entityOf(account.id());
        inputs.accountEntities.insert(account.id(), entity);
        if (entity)
            entities.insert(*entity);
    }
    // Asked here, once per distinct entity, because the deciding threads have only these inputs
    // and not the service.
    for (const QUuid &entity : std::as_const(entities)) {
        if (service.isBusinessEntity(entity))
            inputs.businessEntities.insert(entity);
    }
    return inputs;
}

ParallelCascade::ParallelCascade(CommitPlan &plan, const CommitSetting &setting, CascadeInputs inputs,
                                 std::vector<qsizetype> order)
    : m_plan(plan), m_setting(setting), m_rows(plan.rows.data()), m_count(plan.rows.size()),
      m_inputs(std::move(inputs)), m_chunks(chunksOf(m_count)), m_order(std::move(order)), m_done(std::make_unique<std::atomic<bool>[]>(size_t(m_chunks))),
      m_tallies(size_t(m_chunks))
{
}

void ParallelCascade::start()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    // The waiting thread takes a share too, hence one less: 1300 rows make 3 chunks, so at most 2
    // helpers; no rows give -1 and none start.
    const qsizetype helpers = std::min<qsizetype>(m_chunks - 1, pool->maxThreadCount() - 1);
    for (qsizetype i = 0; i < helpers; ++i)
        pool->start([self = shared_from_this()] { self->decideAll(); });
}

SmartCategorizationService::Snapshot::Tally ParallelCascade::finished()
{
    decideAll();
    // Pairs with the release store in decideNext(): once the flag reads true, that chunk's rows
    // and tally are visible here.
    for (qsizetype chunk = 0; chunk < m_chunks; ++chunk)
        m_done[size_t(chunk)].wait(false, std::memory_order_acquire);
    SmartCategorizationService::Snapshot::Tally total;
    for (const auto &tally : m_tallies)
        total.add(tally);
    return total;
}

void ParallelCascade::decideAll()
{
    const auto memo = m_inputs.categorization->makeMemo();
    while (decideNext(*memo)) {}
}

bool ParallelCascade::decideNext(TransactionClassifying::Memo &memo)
{
    // Relaxed is enough, as the counter only makes each claim unique; the done flags publish the
    // rows.
    const qsizetype next = m_next.fetch_add(1, std::memory_order_relaxed);
    if (next >= m_chunks)
        return false;
    const qsizetype chunk = m_order.empty() ? next : m_order[size_t(next)];
    auto &tally = m_tallies[size_t(chunk)];
    const SmartCategorizationService::Snapshot &categorization = *m_inputs.categorization;
    bool entityKnown = false;
    std::optional<QUuid> entityAccount;
    std::optional<QUuid> entity;
    bool business = false;
    const qsizetype end = std::min(m_count, (chunk + 1) * chunkRows);
    for (qsizetype i = chunk * chunkRows; i < end; ++i) {
        Transaction &row = m_rows[i];
        if (!cascadeDecides(row))
            continue;
        // Without entityKnown, a first row with no account would equal the empty entityAccount and
        // miss the default entity.
        if (!entityKnown || entityAccount != row.accountId()) {
            entityKnown = true;
            entityAccount = row.accountId();
            entity = m_inputs.entityOf(entityAccount);
            business = entity && m_inputs.businessEntities.contains(*entity);
        }
        const CategorizationResult decided =
            categorization.categorize(row, m_inputs.targetType, entity, business, tally, memo);
        applyCategory(row, decided.category, decided.subcategory, decided.confidence);
    }
    // Comes after the loop because building puts the target account in place of the reader's,
    // which the entity lookup reads.
    buildRows(m_rows, m_plan, m_setting, chunk * chunkRows, end);
    m_done[size_t(chunk)].store(true, std::memory_order_release);
    m_done[size_t(chunk)].notify_all();
    return true;
}
