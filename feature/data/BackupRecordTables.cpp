// The member tables of the backup's records, and the copies between a record and its
// stored form that they name.

#include "data/BackupCodec.h"

#include "model/BankAccountEntity.h"
#include "model/CustomCategoryEntity.h"
#include "model/FinancialEntity.h"
#include "model/InterEntityTransfer.h"
#include "model/LearnedCategoryRule.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "model/SavingsGoalEntity.h"
#include "model/TransactionEntity.h"

namespace backupcodec {

// The key is the member's name in the backup, and #field passes the C++ field name along as text,
// so renaming a field changes that text too. Each key in these tables is the snake-case form of
// its field, as BackupCoding::fieldName converts it: "vat_number" gives "vatNumber". No stored
// field is named here, so the copies at the end of the file pass such a member over.
#define BACKUP_MEMBER(Record, field, key) member<&Record::field>(key, #field)
// The same for a member held by the stored record's field of that name (or `stored`).
#define BACKUP_FIELD(Record, field, key, Stored) storedMember<&Record::field, &Stored::field>(key, #field)
// For a stored field with another name. The text passed along is still the record's field name,
// not the stored one.
#define BACKUP_FIELD_AS(Record, field, key, Stored, stored) storedMember<&Record::field, &Stored::stored>(key, #field)

// Eleven of the thirteen members are tied to a stored field. The bank source and the account type
// are not, so copyFromStored leaves them as they were in the record and copyToStored leaves the
// stored account's side alone; code that converts an account has to handle these two itself.
const std::vector<Member<D::Account>> &Members<D::Account>::all()
{
    using R = D::Account;
    using Stored = BankAccountEntity::BackingData;
    // Built on the first call and shared by all later ones; the language makes that first call
    // safe from several threads at once. As a local static it also does not depend on the order in
    // which other files set up their globals. The order of the lines does not matter, since
    // sortedByKey arranges them.
    static const auto members = sortedByKey<R>({
        BACKUP_FIELD(R, id, "id", Stored),
        BACKUP_FIELD(R, name, "name", Stored),
        BACKUP_MEMBER(R, bankSource, "bank_source"),
        BACKUP_FIELD(R, accountNumber, "account_number", Stored),
        BACKUP_FIELD(R, note, "note", Stored),
        BACKUP_MEMBER(R, accountType, "account_type"),
        BACKUP_FIELD(R, iconName, "icon_name", Stored),
        BACKUP_FIELD(R, colorHex, "color_hex", Stored),
        BACKUP_FIELD(R, isArchived, "is_archived", Stored),
        BACKUP_FIELD(R, startingBalance, "starting_balance", Stored),
        BACKUP_FIELD(R, startingBalanceDate, "starting_balance_date", Stored),
        BACKUP_FIELD(R, createdAt, "created_at", Stored),
        BACKUP_FIELD(R, entityId, "entity_id", Stored),
    });
    // The reference stays good for the rest of the run, so callers can loop over the table without
    // copying it.
    return members;
}

// Every member here has a stored field of the same name, so the two copies carry the whole record
// and nothing is left for the caller to fill in.
const std::vector<Member<D::CustomCategory>> &Members<D::CustomCategory>::all()
{
    using R = D::CustomCategory;
    using Stored = CustomCategoryEntity::BackingData;
    static const auto members = sortedByKey<R>({
        BACKUP_FIELD(R, id, "id", Stored),
        BACKUP_FIELD(R, name, "name", Stored),
        BACKUP_FIELD(R, iconName, "icon_name", Stored),
        BACKUP_FIELD(R, colorHex, "color_hex", Stored),
        BACKUP_FIELD(R, sortOrder, "sort_order", Stored),
        BACKUP_FIELD(R, entityId, "entity_id", Stored),
    });
    return members;
}

// The completed flag and the completion date are separate members, as are the archived flag and
// the deadline. Nothing in the table derives one from another, so a record that holds a
// contradictory pair is copied as it stands.
const std::vector<Member<D::Goal>> &Members<D::Goal>::all()
{
    using R = D::Goal;
    using Stored = SavingsGoalEntity::BackingData;
    static const auto members = sortedByKey<R>({
        BACKUP_FIELD(R, id, "id", Stored),
        BACKUP_FIELD(R, name, "name", Stored),
        BACKUP_FIELD(R, targetAmount, "target_amount", Stored),
        BACKUP_FIELD(R, currentAmount, "current_amount", Stored),
        BACKUP_FIELD(R, currency, "currency", Stored),
        BACKUP_FIELD(R, deadline, "deadline", Stored),
        BACKUP_FIELD(R, isCompleted, "is_completed", Stored),
        BACKUP_FIELD(R, isArchived, "is_archived", Stored),
        BACKUP_FIELD(R, createdAt, "created_at", Stored),
        BACKUP_FIELD(R, modifiedAt, "modified_at", Stored),
        BACKUP_FIELD(R, completedAt, "completed_at", Stored),
        BACKUP_FIELD(R, iconName, "icon_name", Stored),
        BACKUP_FIELD(R, colorHex, "color_hex", Stored),
        BACKUP_FIELD(R, incomeAllocationPercent, "income_allocation_percent", Stored),
        BACKUP_FIELD(R, isEmergencyFund, "is_emergency_fund", Stored),
        BACKUP_FIELD(R, targetMonths, "target_months", Stored),
        BACKUP_FIELD(R, entityId, "entity_id", Stored),
    });
    return members;
}

// There is no "id" key, so the backup holds no identifier for an item. A field of the stored form
// without a line here is not touched by copyToStored and keeps whatever the caller put there.
const std::vector<Member<D::NetWorthItem>> &Members<D::NetWorthItem>::all()
{
    using R = D::NetWorthItem;
    using Stored = NetWorthItemEntity::BackingData;
    static const auto members = sortedByKey<R>({
        BACKUP_FIELD(R, name, "name", Stored),
        BACKUP_FIELD(R, categoryRawValue, "category_raw_value", Stored),
        BACKUP_FIELD(R, amount, "amount", Stored),
        BACKUP_FIELD(R, notes, "notes", Stored),
        BACKUP_FIELD(R, createdAt, "created_at", Stored),
        BACKUP_FIELD(R, updatedAt, "updated_at", Stored),
        BACKUP_FIELD(R, entityId, "entity_id", Stored),
    });
    return members;
}

// The subcategory is tied to a stored field here, unlike the member of the same name in the
// transaction table below, which the copies skip. Like a net worth item, a rule has no "id" key.
const std::vector<Member<D::LearnedRule>> &Members<D::LearnedRule>::all()
{
    using R = D::LearnedRule;
    using Stored = LearnedCategoryRule::BackingData;
    static const auto members = sortedByKey<R>({
        BACKUP_FIELD(R, merchantKey, "merchant_key", Stored),
        BACKUP_FIELD(R, categoryRawValue, "category_raw_value", Stored),
        BACKUP_FIELD(R, subcategoryRawValue, "subcategory_raw_value", Stored),
        BACKUP_FIELD(R, usageCount, "usage_count", Stored),
        BACKUP_FIELD(R, createdAt, "created_at", Stored),
        BACKUP_FIELD(R, lastUsedAt, "last_used_at", Stored),
        BACKUP_FIELD(R, entityId, "entity_id", Stored),
    });
    return members;
}

// The description is the one member whose stored field has another name, transactionDescription.
// The subcategory and the bank source have no stored field named, so both copies skip them and the
// caller converts them. There is no "entity_id" key either: a row names its account through
// "account_id".
const std::vector<Member<D::Row>> &Members<D::Row>::all()
{
    using R = D::Row;
    using Stored = TransactionEntity::BackingData;
    static const auto members = sortedByKey<R>({
        BACKUP_FIELD(R, id, "id", Stored),
        BACKUP_FIELD(R, date, "date", Stored),
        BACKUP_FIELD_AS(R, descriptionText, "description_text", Stored, transactionDescription),
        BACKUP_FIELD(R, amount, "amount", Stored),
        BACKUP_FIELD(R, currency, "currency", Stored),
        BACKUP_FIELD(R, counterparty, "counterparty", Stored),
        BACKUP_FIELD(R, counterpartyAccountNumber, "counterparty_account_number", Stored),
        BACKUP_FIELD(R, communication, "communication", Stored),
        BACKUP_FIELD(R, categoryRawValue, "category_raw_value", Stored),
        BACKUP_MEMBER(R, subcategoryRawValue, "subcategory_raw_value"),
        BACKUP_FIELD(R, confidence, "confidence", Stored),
        BACKUP_FIELD(R, userCorrected, "user_corrected", Stored),
        BACKUP_MEMBER(R, bankSource, "bank_source"),
        BACKUP_FIELD(R, importedAt, "imported_at", Stored),
        BACKUP_FIELD(R, linkedGoalId, "linked_goal_id", Stored),
        BACKUP_FIELD(R, accountId, "account_id", Stored),
    });
    return members;
}

// Assets and liabilities are kept apart and no member holds their difference, so a reader that
// wants the net figure works it out from the two.
const std::vector<Member<D::NetWorthSnapshot>> &Members<D::NetWorthSnapshot>::all()
{
    using R = D::NetWorthSnapshot;
    using Stored = NetWorthSnapshotEntity::BackingData;
    static const auto members = sortedByKey<R>({
        BACKUP_FIELD(R, day, "day", Stored),
        BACKUP_FIELD(R, assets, "assets", Stored),
        BACKUP_FIELD(R, liabilities, "liabilities", Stored),
        BACKUP_FIELD(R, investable, "investable", Stored),
        BACKUP_FIELD(R, entityId, "entity_id", Stored),
    });
    return members;
}

// The kind and the default flag are plain members: the copies skip them, and the caller sets them
// on either side. The start of the fiscal year is split into a month and a day, copied one by one,
// so nothing here checks that they make a real date together.
const std::vector<Member<D::Entity>> &Members<D::Entity>::all()
{
    using R = D::Entity;
    using Stored = FinancialEntity::BackingData;
    static const auto members = sortedByKey<R>({
        BACKUP_FIELD(R, id, "id", Stored),
        BACKUP_FIELD(R, displayName, "display_name", Stored),
        BACKUP_MEMBER(R, kind, "kind"),
        BACKUP_FIELD(R, legalName, "legal_name", Stored),
        BACKUP_FIELD(R, legalForm, "legal_form", Stored),
        BACKUP_FIELD(R, registrationNumber, "registration_number", Stored),
        BACKUP_FIELD(R, vatNumber, "vat_number", Stored),
        BACKUP_FIELD(R, countryCode, "country_code", Stored),
        BACKUP_FIELD(R, defaultCurrencyCode, "default_currency_code", Stored),
        BACKUP_FIELD(R, fiscalYearStartMonth, "fiscal_year_start_month", Stored),
        BACKUP_FIELD(R, fiscalYearStartDay, "fiscal_year_start_day", Stored),
        BACKUP_FIELD(R, iconName, "icon_name", Stored),
        BACKUP_FIELD(R, colorIdentifier, "color_identifier", Stored),
        BACKUP_FIELD(R, sortOrder, "sort_order", Stored),
        BACKUP_FIELD(R, isArchived, "is_archived", Stored),
        BACKUP_MEMBER(R, isDefault, "is_default"),
        BACKUP_FIELD(R, createdAt, "created_at", Stored),
    });
    return members;
}

// Both sides of a transfer are held as ids alone. The entities and transactions they name travel
// in the document's own lists, so ids changed in those lists have to be changed here as well. The
// type is copied from the stored raw value, transferTypeRawValue.
const std::vector<Member<D::Transfer>> &Members<D::Transfer>::all()
{
    using R = D::Transfer;
    using Stored = InterEntityTransfer::BackingData;
    static const auto members = sortedByKey<R>({
        BACKUP_FIELD(R, id, "id", Stored),
        BACKUP_FIELD(R, sourceEntityId, "source_entity_id", Stored),
        BACKUP_FIELD(R, destinationEntityId, "destination_entity_id", Stored),
        BACKUP_FIELD(R, sourceTransactionId, "source_transaction_id", Stored),
        BACKUP_FIELD(R, destinationTransactionId, "destination_transaction_id", Stored),
        BACKUP_FIELD_AS(R, transferType, "transfer_type", Stored, transferTypeRawValue),
        BACKUP_FIELD(R, date, "date", Stored),
        BACKUP_FIELD(R, amount, "amount", Stored),
        BACKUP_FIELD(R, currency, "currency", Stored),
        BACKUP_FIELD(R, notes, "notes", Stored),
        BACKUP_FIELD(R, matchConfidence, "match_confidence", Stored),
        BACKUP_FIELD(R, isConfirmed, "is_confirmed", Stored),
    });
    return members;
}

// From here on the tables describe settings and the document itself. They use only plain members
// and have no stored record, which is why none of these types appears among the instantiations at
// the end of the file.
const std::vector<Member<S::CategoryBudget>> &Members<S::CategoryBudget>::all()
{
    using R = S::CategoryBudget;
    static const auto members = sortedByKey<R>({
        BACKUP_MEMBER(R, categoryRawValue, "category_raw_value"),
        BACKUP_MEMBER(R, threshold, "threshold"),
        BACKUP_MEMBER(R, enabled, "enabled"),
        BACKUP_MEMBER(R, comparisonPeriod, "comparison_period"),
        BACKUP_MEMBER(R, budgetLimit, "budget_limit"),
    });
    return members;
}

// The comparison period here and the one in S::CategoryBudget share a key but are separate members
// of separate objects; the table fills neither from the other.
const std::vector<Member<S::Budgets>> &Members<S::Budgets>::all()
{
    using R = S::Budgets;
    static const auto members = sortedByKey<R>({
        BACKUP_MEMBER(R, alertsEnabled, "alerts_enabled"),
        BACKUP_MEMBER(R, maxAlerts, "max_alerts"),
        BACKUP_MEMBER(R, comparisonPeriod, "comparison_period"),
        BACKUP_MEMBER(R, categories, "categories"),
    });
    return members;
}

// A new setting needs its field in S::Fire and a line here; without the line the table does not
// know it, and it takes no part in the backup.
const std::vector<Member<S::Fire>> &Members<S::Fire>::all()
{
    using R = S::Fire;
    static const auto members = sortedByKey<R>({
        BACKUP_MEMBER(R, withdrawalRate, "withdrawal_rate"),
        BACKUP_MEMBER(R, realReturn, "real_return"),
        BACKUP_MEMBER(R, currentAge, "current_age"),
        BACKUP_MEMBER(R, targetRetirementAge, "target_retirement_age"),
        BACKUP_MEMBER(R, annualExpensesOverride, "annual_expenses_override"),
        BACKUP_MEMBER(R, netWorthOverride, "net_worth_override"),
        BACKUP_MEMBER(R, plannedMonthlyContribution, "planned_monthly_contribution"),
        BACKUP_MEMBER(R, contributionAnnualRaise, "contribution_annual_raise"),
    });
    return members;
}

const std::vector<Member<S::SubscriptionDecision>> &Members<S::SubscriptionDecision>::all()
{
    using R = S::SubscriptionDecision;
    static const auto members = sortedByKey<R>({
        BACKUP_MEMBER(R, counterpartyKey, "counterparty_key"),
        BACKUP_MEMBER(R, decision, "decision"),
    });
    return members;
}

// Names only the three groups. What each one holds is listed in its own table above, so a key
// inside a group is changed there and not here.
const std::vector<Member<S>> &Members<S>::all()
{
    static const auto members = sortedByKey<S>({
        BACKUP_MEMBER(S, budgets, "budgets"),
        BACKUP_MEMBER(S, fire, "fire"),
        BACKUP_MEMBER(S, subscriptionDecisions, "subscription_decisions"),
    });
    return members;
}

// Pairs a set of settings with the entity it belongs to. The document also has a "settings" member
// of its own, beside the "entity_settings" list that uses this record.
const std::vector<Member<D::EntitySettings>> &Members<D::EntitySettings>::all()
{
    using R = D::EntitySettings;
    static const auto members = sortedByKey<R>({
        BACKUP_MEMBER(R, entityId, "entity_id"),
        BACKUP_MEMBER(R, settings, "settings"),
    });
    return members;
}

// The top level of the backup. The lines follow no key order, but the finished table does:
// "version" comes first here and last once sorted, so a reader cannot count on meeting the version
// before the lists.
const std::vector<Member<D>> &Members<D>::all()
{
    static const auto members = sortedByKey<D>({
        BACKUP_MEMBER(D, version, "version"),
        BACKUP_MEMBER(D, exportedAt, "exported_at"),
        BACKUP_MEMBER(D, accounts, "accounts"),
        BACKUP_MEMBER(D, customCategories, "custom_categories"),
        BACKUP_MEMBER(D, savingsGoals, "savings_goals"),
        BACKUP_MEMBER(D, netWorthItems, "net_worth_items"),
        BACKUP_MEMBER(D, learnedRules, "learned_rules"),
        BACKUP_MEMBER(D, transactions, "transactions"),
        BACKUP_MEMBER(D, settings, "settings"),
        BACKUP_MEMBER(D, netWorthSnapshots, "net_worth_snapshots"),
        BACKUP_MEMBER(D, entities, "entities"),
        BACKUP_MEMBER(D, interEntityTransfers, "inter_entity_transfers"),
        BACKUP_MEMBER(D, entitySettings, "entity_settings"),
    });
    return members;
}

#undef BACKUP_MEMBER
#undef BACKUP_FIELD
#undef BACKUP_FIELD_AS

} // namespace backupcodec

using namespace backupcodec;

// Fills only the members that name a stored field and leaves the others as the caller set them, so
// it can run before or after the caller fills those in.
template<typename Record, typename Stored>
void BackupCoding::copyFromStored(const Stored &stored, Record &record)
{
    for (const Member<Record> &member : Members<Record>::all()) {
        if (member.fromStored) {
            // The table is chosen by Record alone, so the compiler cannot tell whether its members
            // were made for this Stored type. Debug builds check it here, before the member reads
            // from the address.
            Q_ASSERT(*member.storedType == typeid(Stored));
            member.fromStored(&stored, record);
        }
    }
}

// The way back, with the same table and the same members skipped. The answer is true when at least
// one member's copy reported a cut, and the remaining members are copied all the same.
template<typename Record, typename Stored>
bool BackupCoding::copyToStored(const Record &record, Stored &stored)
{
    bool cut = false;
    for (const Member<Record> &member : Members<Record>::all()) {
        if (member.toStored) {
            Q_ASSERT(*member.storedType == typeid(Stored));
            // The call has to stand on the left: with "cut ||" first, the short circuit would skip
            // every member after the first cut and leave its stored field unset.
            cut = member.toStored(record, &stored) || cut;
        }
    }
    return cut;
}

// The two templates are defined in this file, so other files can link only against the pairs
// instantiated below. A new record with a stored form needs a line here besides its table.
#define BACKUP_STORED_FORM(Record, Stored)                                                 \
    template void BackupCoding::copyFromStored<Record, Stored>(const Stored &, Record &); \
    template bool BackupCoding::copyToStored<Record, Stored>(const Record &, Stored &);
// Each pair has to match the Stored alias in the record's table, or the assertions in the copies
// fail.
BACKUP_STORED_FORM(D::Account, BankAccountEntity::BackingData)
BACKUP_STORED_FORM(D::CustomCategory, CustomCategoryEntity::BackingData)
BACKUP_STORED_FORM(D::Goal, SavingsGoalEntity::BackingData)
BACKUP_STORED_FORM(D::NetWorthItem, NetWorthItemEntity::BackingData)
BACKUP_STORED_FORM(D::LearnedRule, LearnedCategoryRule::BackingData)
BACKUP_STORED_FORM(D::Row, TransactionEntity::BackingData)
BACKUP_STORED_FORM(D::NetWorthSnapshot, NetWorthSnapshotEntity::BackingData)
BACKUP_STORED_FORM(D::Entity, FinancialEntity::BackingData)
BACKUP_STORED_FORM(D::Transfer, InterEntityTransfer::BackingData)
#undef BACKUP_STORED_FORM
