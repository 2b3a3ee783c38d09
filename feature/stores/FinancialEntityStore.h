#pragma once

#include "model/FinancialEntity.h"
#include "persistence/StoreError.h"
#include "persistence/StoreResult.h"
#include "stores/LedgerStoreBase.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class ModelContext;
class SettingsStore;

// The financial entities (a person, a household, a company, ...) that own bank accounts
// and records: their order, the default entity, the remembered selection, account
// assignment, the guarded delete and the per-entity settings key prefix. Hands out the
// stored records themselves. Lives on the GUI thread.
//
// Writes return whether they were saved; a failed save leaves the context rolled back
// and the error in lastError().
class FinancialEntityStore : public LedgerStoreBase
{
    Q_OBJECT

public:
    // What is attached to an entity.
    struct ContentCounts
    {
        qint64 accounts = 0;
        qint64 goals = 0;
        qint64 rules = 0;
        qint64 netWorthItems = 0;
        qint64 total = 0;

        bool operator==(const ContentCounts &) const = default;
    };

    static constexpr const char *defaultEntityIdKey = "entities.defaultEntityId";
    static constexpr const char *lastSelectedEntityIdKey = "entities.lastSelectedEntityId";
    // The entity that owns the plain per-entity settings keys.
    static constexpr const char *plainKeysEntityIdKey = "entities.plainKeysEntityId";

    // Reads the remembered selection from `defaults`.
    FinancialEntityStore(ModelContext &modelContext, SettingsStore &defaults, QObject *parent = nullptr);

    // "00000000-0000-0000-0000-00000000000E": not an entity; as a selection it stands for
    // the accounts that belong to no entity.
    static const QUuid &unassignedID();
    // The entity id to store in a record: none for none and for the unassigned sentinel.
    static std::optional<QUuid> storableEntityId(const std::optional<QUuid> &entityId);

    ModelContext &modelContext() const { return m_context; }
    SettingsStore &defaults() const { return m_defaults; }

    // Every entity, archived ones included, by sortOrder then createdAt; cached.
    QList<std::shared_ptr<FinancialEntity>> allEntities();
    // allEntities() without the archived ones.
    QList<std::shared_ptr<FinancialEntity>> entities();
    // No entity exists at all (archived ones count as existing).
    bool isLegacyMode();
    // The entity with that id among allEntities(); null for none or no match.
    std::shared_ptr<FinancialEntity> entity(const std::optional<QUuid> &id);

    // The stored default entity while that entity exists (archived counts); none when no
    // default is stored or it names an entity that is gone.
    std::optional<QUuid> defaultEntityId();
    // Writes the id (the sentinel counts as none), or removes the key for none. Changes
    // no cache. The plain settings keys stay with the entity that owned them. False when
    // the settings file could not be written.
    bool setDefaultEntityId(const std::optional<QUuid> &id);

    // The remembered selection: the sentinel as it is, an entity id while that entity
    // exists, else none.
    std::optional<QUuid> activeEntityId();
    // Remembers the selection in memory and under lastSelectedEntityIdKey; an equal value
    // changes nothing. False when the settings file could not be written.
    bool setActiveEntityId(const std::optional<QUuid> &id);
    // The stored key alone, leaving the in-memory selection as it is.
    std::optional<QUuid> lastSelectedEntityId() const;
    bool setLastSelectedEntityId(const std::optional<QUuid> &id);
    // Replaces a selection that names no entity: the stored last selection, the default
    // entity, then the first active entity.
    void settleActiveEntity();

    // Ids of the stored bank accounts without entity; cached.
    QSet<QUuid> unassignedAccountIds();
    // Learned rules without entity; 0 when the count fails.
    qint64 globalRuleCount();
    // "" for none and for the owner of the plain keys, else "entity." + UUID + ".".
    QString settingsKeyPrefix(const std::optional<QUuid> &id);
    // The entity whose settings use the plain keys. Pinned on first use to the default
    // entity and kept when the default moves, so per-entity settings never change hands;
    // pinned anew only once the owner is gone. None while unpinned and no default is set.
    std::optional<QUuid> plainKeysEntityId();
    // Forgets the owner (after an erase of the entities). False when the settings file
    // could not be written.
    bool forgetPlainKeysEntity();

    // Numbers the entity after every existing one, inserts and saves it. The entity on
    // success; on failure it is not stored.
    StoreResult<std::shared_ptr<FinancialEntity>> create(const std::shared_ptr<FinancialEntity> &entity);
    // Saves the caller's changes to a stored entity, stamping updatedAt.
    StoreResult<void> update(const std::shared_ptr<FinancialEntity> &entity);
    StoreResult<void> archive(const std::shared_ptr<FinancialEntity> &entity);
    StoreResult<void> unarchive(const std::shared_ptr<FinancialEntity> &entity);
    // Moves a bank account to an entity (none or the sentinel: to no entity). An id that
    // names no stored account changes nothing and is not an error.
    StoreResult<void> assign(const QUuid &accountId, const std::optional<QUuid> &entityId);

    // Counts of what hangs off the entity; a failed count counts 0.
    ContentCounts ownedCounts(const QUuid &entityId);
    // Nothing is attached (and every count could be made).
    bool canDelete(const std::shared_ptr<FinancialEntity> &entity);
    // Deletes the entity when nothing is attached; true only when the delete was saved.
    bool delete_(const std::shared_ptr<FinancialEntity> &entity);

    // Empties the caches and replaces refreshTrigger.
    void refresh();
    QUuid refreshTrigger() const { return m_refreshTrigger; }
    void setRefreshTrigger(const QUuid &trigger);


Q_SIGNALS:
    void refreshTriggerChanged();
    void activeEntityIdChanged();

private:
    StoreResult<ContentCounts> countOwned(const QUuid &entityId);
    StoreResult<void> setArchived(const std::shared_ptr<FinancialEntity> &entity, bool archived);
    StoreResult<void> saveAndRefresh();

    ModelContext &m_context;
    SettingsStore &m_defaults;
    QUuid m_refreshTrigger;
    std::optional<QList<std::shared_ptr<FinancialEntity>>> m_cachedEntities;
    std::optional<QSet<QUuid>> m_cachedUnassigned;
    std::optional<QUuid> m_rememberedEntityId;
};
