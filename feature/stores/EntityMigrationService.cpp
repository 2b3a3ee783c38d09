#include "stores/EntityMigrationService.h"

#include "localization/L10n.h"
#include "model/FinancialEntity.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"

#include <optional>

namespace {

// Spaces and tabs only: a line break typed into the name stays.
QString trimmedSpacesAndTabs(const QString &text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace

bool EntityMigrationService::needsOnboarding(FinancialEntityStore &entities, BankAccountStore &accounts)
{
    return entities.allEntities().isEmpty() && !accounts.allAccounts().isEmpty();
}

bool EntityMigrationService::hasUnassignedAccounts(FinancialEntityStore &entities)
{
    return !entities.allEntities().isEmpty() && !entities.unassignedAccountIds().isEmpty();
}

QList<EntityMigrationService::ProposedEnvironment> EntityMigrationService::proposal(const QList<BankAccount> &accounts)
{
    QList<ProposedEnvironment> proposals;
    ProposedEnvironment personal;
    personal.name = L10n::string(u"entity_kind_personal");
    personal.kind = EntityKind::personal;
    for (const BankAccount &account : accounts) {
        if (account.accountType() != AccountType::business)
            personal.accountIds.append(account.id());
    }
    if (!personal.accountIds.isEmpty())
        proposals.append(personal);
    for (const BankAccount &account : accounts) {
        if (account.accountType() != AccountType::business)
            continue;
        ProposedEnvironment company;
        company.name = account.name();
        company.kind = EntityKind::company;
        company.accountIds = {account.id()};
        proposals.append(company);
    }
    return proposals;
}

StoreResult<void> EntityMigrationService::apply(const QList<ProposedEnvironment> &proposals,
                                                FinancialEntityStore &entities, BankAccountStore &accounts)
{
    std::optional<StoreError> firstError;
    const auto note = [&](const StoreResult<void> &result) {
        if (!result && !firstError)
            firstError = result.error();
    };
    // A default the user already has stays; one is chosen only when none is set.
    const std::optional<QUuid> existingDefault = entities.defaultEntityId();
    std::optional<QUuid> chosenDefault;
    for (const ProposedEnvironment &proposed : proposals) {
        const QString name = trimmedSpacesAndTabs(proposed.name);
        if (name.isEmpty())
            continue;
        auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), name, proposed.kind, QStringLiteral("BE"),
                                                        QStringLiteral("EUR"), std::nullopt, QStringLiteral("blue"),
                                                        0);
        auto created = entities.create(entity);
        if (!created) {
            // The accounts stay where they were rather than pointing at an entity that
            // was never stored.
            note(created.error());
            continue;
        }
        if (!chosenDefault && (proposed.kind == EntityKind::personal || proposed.kind == EntityKind::household))
            chosenDefault = entity->id();
        for (const QUuid &accountId : proposed.accountIds)
            note(entities.assign(accountId, entity->id()));
    }
    if (!chosenDefault) {
        const auto active = entities.entities();
        if (!active.isEmpty())
            chosenDefault = active.first()->id();
    }
    if (existingDefault)
        chosenDefault = existingDefault;
    if (!entities.setDefaultEntityId(chosenDefault) && !firstError)
        firstError = StoreError(StoreError::Kind::saveFailed, QStringLiteral("the default entity was not written"));
    accounts.refresh();
    if (firstError)
        return *firstError;
    return {};
}
