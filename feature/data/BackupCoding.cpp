#include "data/BackupCoding.h"

#include "core/EpochTime.h"
#include "core/UuidText.h"
#include "data/BackupJsonReader.h"
#include "data/BackupJsonWriter.h"
#include "model/BankAccountEntity.h"
#include "model/CustomCategoryEntity.h"
#include "model/FinancialEntity.h"
#include "model/InterEntityTransfer.h"
#include "model/LearnedCategoryRule.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "model/SavingsGoalEntity.h"
#include "model/TransactionEntity.h"
#include "model/TransactionEntryLimits.h"

#include <QScopeGuard>
#include <QSet>
#include <QTimeZone>
#include <QUtf8StringView>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace {

using backupjson::JsonReader;
using backupjson::JsonWriter;
using backupjson::parseDate;

// --- Members of the records --------------------------------------------------------------

template<typename V>
struct Codec;

template<typename R>
struct Member
{
    const char *key;   // written snake_case form
    const char *name;  // the field's name
    bool required;
    bool (*read)(JsonReader &, R &);
    bool (*present)(const R &);
    void (*write)(JsonWriter &, const R &, int depth);
    // The stored record's field of the same meaning and type, when the member has one
    // (BackupCoding::copyFromStored): its backing data's type and the copies both ways.
    const std::type_info *storedType = nullptr;
    void (*fromStored)(const void *stored, R &) = nullptr;
    // True when a text was cut to the ledger's cap on the way.
    bool (*toStored)(const R &, void *stored) = nullptr;
};

template<typename T>
struct MemberPointer;
template<typename C, typename V>
struct MemberPointer<V C::*>
{
    using Class = C;
    using Value = V;
};

template<typename V>
inline constexpr bool isOptional = false;
template<typename V>
inline constexpr bool isOptional<std::optional<V>> = true;

// Every text a restore stores is kept within the cap of any stored text; a record's own
// tighter caps are its own (a transaction's three texts).
inline bool keepWithinCap(QString &text)
{
    QString kept = TransactionEntryLimits::keptText(text, TransactionEntryLimits::recordTextLimit);
    if (kept.size() == text.size() && kept == text)
        return false;
    text = std::move(kept);
    return true;
}
inline bool keepWithinCap(std::optional<QString> &text)
{
    return text && keepWithinCap(*text);
}
template<typename V>
bool keepWithinCap(V &)
{
    return false;
}

template<auto field>
Member<typename MemberPointer<decltype(field)>::Class> member(const char *key, const char *name)
{
    using R = typename MemberPointer<decltype(field)>::Class;
    using V = typename MemberPointer<decltype(field)>::Value;
    return Member<R>{key, name, !isOptional<V>,
                     [](JsonReader &reader, R &record) { return Codec<V>::read(reader, record.*field); },
                     [](const R &record) {
                         if constexpr (isOptional<V>)
                             return (record.*field).has_value();
                         else
                             return true;
                     },
                     [](JsonWriter &writer, const R &record, int depth) {
                         Codec<V>::write(writer, record.*field, depth);
                     }};
}

// A member that its stored record holds as `storedField` of `Stored` (a backing data).
template<auto field, auto storedField>
Member<typename MemberPointer<decltype(field)>::Class> storedMember(const char *key, const char *name)
{
    using R = typename MemberPointer<decltype(field)>::Class;
    using S = typename MemberPointer<decltype(storedField)>::Class;
    static_assert(std::is_same_v<typename MemberPointer<decltype(field)>::Value,
                                 typename MemberPointer<decltype(storedField)>::Value>,
                  "a backup member and its stored field hold one type");
    Member<R> made = member<field>(key, name);
    made.storedType = &typeid(S);
    made.fromStored = [](const void *stored, R &record) { record.*field = static_cast<const S *>(stored)->*storedField; };
    made.toStored = [](const R &record, void *stored) {
        auto &target = static_cast<S *>(stored)->*storedField;
        target = record.*field;
        return keepWithinCap(target);
    };
    return made;
}

#define BACKUP_MEMBER(Record, field, key) member<&Record::field>(key, #field)
// The same for a member held by the stored record's field of that name (or `stored`).
#define BACKUP_FIELD(Record, field, key, Stored) storedMember<&Record::field, &Stored::field>(key, #field)
#define BACKUP_FIELD_AS(Record, field, key, Stored, stored) storedMember<&Record::field, &Stored::stored>(key, #field)

template<typename R>
struct Members;  // specialised per record: static const std::vector<Member<R>> &all()

template<typename R>
std::vector<Member<R>> sortedByKey(std::vector<Member<R>> members)
{
    std::sort(members.begin(), members.end(),
              [](const Member<R> &a, const Member<R> &b) { return std::strcmp(a.key, b.key) < 0; });
    return members;
}

// Records: one JSON object each.
template<typename R>
struct Codec
{
    static bool read(JsonReader &reader, R &record) { return readWith(reader, record, Members<R>::all()); }

    static bool readWith(JsonReader &reader, R &record, const std::vector<Member<R>> &members)
    {
        if (!reader.beginObject())
            return false;
        quint32 seen = 0;
        QSet<QString> unknown;
        std::string &key = reader.keyBuffer();
        size_t hint = 0;
        for (;;) {
            const int next = reader.nextMember(key);
            if (next < 0)
                return false;
            if (next == 0)
                break;
            int found = -1;
            // Members come in written order, so the next one is the likely match.
            for (size_t n = 0; n < members.size() && found < 0; ++n) {
                const size_t i = (hint + n) % members.size();
                if (key == members[i].key || key == members[i].name)
                    found = int(i);
            }
            if (found < 0) {
                const QString name = BackupCoding::fieldName(QString::fromStdString(key));
                for (size_t i = 0; i < members.size() && found < 0; ++i) {
                    if (name == QLatin1String(members[i].name))
                        found = int(i);
                }
                if (found < 0) {
                    if (unknown.contains(name))
                        return false;
                    unknown.insert(name);
                    if (!reader.skipValue())
                        return false;
                    reader.continued();
                    continue;
                }
            }
            const quint32 bit = quint32(1) << found;
            if (seen & bit)
                return false;
            seen |= bit;
            if (!members[size_t(found)].read(reader, record))
                return false;
            reader.continued();
            hint = size_t(found) + 1;
        }
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i].required && !(seen & (quint32(1) << i)))
                return false;
        }
        return true;
    }

    static void write(JsonWriter &writer, const R &record, int depth)
    {
        writer.out.append('{');
        bool first = true;
        for (const Member<R> &m : Members<R>::all()) {
            if (!m.present(record))
                continue;
            if (!first)
                writer.out.append(',');
            first = false;
            writer.indent(depth + 1);
            writer.out.append('"');
            writer.out.append(m.key);
            writer.out.append("\": ", 3);
            m.write(writer, record, depth + 1);
        }
        if (!first)
            writer.indent(depth);
        writer.out.append('}');
    }
};

template<typename V>
struct Codec<std::optional<V>>
{
    static bool read(JsonReader &reader, std::optional<V> &value)
    {
        if (reader.isNull()) {
            value.reset();
            return reader.literal("null");
        }
        V inner {};
        if (!Codec<V>::read(reader, inner))
            return false;
        value = std::move(inner);
        return true;
    }
    static void write(JsonWriter &writer, const std::optional<V> &value, int depth)
    {
        Codec<V>::write(writer, *value, depth);
    }
};

template<typename V>
struct Codec<QList<V>>
{
    static bool read(JsonReader &reader, QList<V> &values)
    {
        values.clear();
        if (!reader.beginArray())
            return false;
        for (;;) {
            const int next = reader.nextElement();
            if (next < 0)
                return false;
            if (next == 0)
                return true;
            values.emplaceBack();
            if (!Codec<V>::read(reader, values.last()))
                return false;
            reader.continued();
        }
    }
    static void write(JsonWriter &writer, const QList<V> &values, int depth)
    {
        writer.out.append('[');
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                writer.out.append(',');
            writer.indent(depth + 1);
            Codec<V>::write(writer, values[i], depth + 1);
        }
        if (!values.isEmpty())
            writer.indent(depth);
        writer.out.append(']');
    }
};

template<>
struct Codec<QString>
{
    static bool read(JsonReader &reader, QString &value) { return reader.peek() == '"' && reader.keptString(value); }
    static void write(JsonWriter &writer, const QString &value, int) { writer.string(value); }
};

// A string member read as `parse` reads its text (none: not a backup). Short plain texts,
// as UUIDs, dates and amounts are, are parsed where they stand, without a QString each.
template<typename V, typename Parse>
bool readParsed(JsonReader &reader, V &value, Parse parse)
{
    if (reader.peek() != '"')
        return false;
    char16_t buffer[48];
    QStringView plain;
    std::optional<V> parsed;
    if (reader.plainShortString(buffer, plain)) {
        parsed = parse(plain);
    } else {
        QString text;
        if (!reader.string(text))
            return false;
        parsed = parse(text);
    }
    if (!parsed)
        return false;
    value = std::move(*parsed);
    return true;
}

template<>
struct Codec<QUuid>
{
    static bool read(JsonReader &reader, QUuid &value) { return readParsed(reader, value, parseUuid); }
    static void write(JsonWriter &writer, const QUuid &value, int) { writer.string(uuidText(value)); }
};

template<>
struct Codec<QDateTime>
{
    static bool read(JsonReader &reader, QDateTime &value) { return readParsed(reader, value, parseDate); }
    static void write(JsonWriter &writer, const QDateTime &value, int) { writeDate(writer, value); }
};

template<>
struct Codec<Decimal>
{
    static bool read(JsonReader &reader, Decimal &value)
    {
        return readParsed(reader, value, BackupCoding::parseDecimal);
    }
    static void write(JsonWriter &writer, const Decimal &value, int) { writer.string(value.toString()); }
};

template<>
struct Codec<bool>
{
    static bool read(JsonReader &reader, bool &value)
    {
        if (reader.peek() == 't') {
            value = true;
            return reader.literal("true");
        }
        value = false;
        return reader.literal("false");
    }
    static void write(JsonWriter &writer, bool value, int)
    {
        value ? writer.latin1("true", 4) : writer.latin1("false", 5);
    }
};

template<>
struct Codec<qint64>
{
    static bool read(JsonReader &reader, qint64 &value)
    {
        const char *begin = nullptr;
        const char *end = nullptr;
        bool whole = false;
        if (!reader.number(begin, end, whole) || !whole)
            return false;
        const auto result = std::from_chars(begin, end, value);
        return result.ec == std::errc() && result.ptr == end;
    }
    static void write(JsonWriter &writer, qint64 value, int) { writer.integer(value); }
};

template<typename F>
struct FloatingCodec
{
    static bool read(JsonReader &reader, F &value)
    {
        const char *begin = nullptr;
        const char *end = nullptr;
        bool whole = false;
        if (!reader.number(begin, end, whole))
            return false;
        const auto result = std::from_chars(begin, end, value);
        return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
    }
    static void write(JsonWriter &writer, F value, int) { writer.floating(value); }
};
template<>
struct Codec<double> : FloatingCodec<double>
{
};
template<>
struct Codec<float> : FloatingCodec<float>
{
};

// --- The record tables -------------------------------------------------------------------

using D = BackupDocument;
using S = BackupDocument::Settings;

template<>
struct Members<D::Account>
{
    static const std::vector<Member<D::Account>> &all()
    {
        using R = D::Account;
        using Stored = BankAccountEntity::BackingData;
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
        return members;
    }
};

template<>
struct Members<D::CustomCategory>
{
    static const std::vector<Member<D::CustomCategory>> &all()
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
};

template<>
struct Members<D::Goal>
{
    static const std::vector<Member<D::Goal>> &all()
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
};

template<>
struct Members<D::NetWorthItem>
{
    static const std::vector<Member<D::NetWorthItem>> &all()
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
};

template<>
struct Members<D::LearnedRule>
{
    static const std::vector<Member<D::LearnedRule>> &all()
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
};

template<>
struct Members<D::Row>
{
    static const std::vector<Member<D::Row>> &all()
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
};

template<>
struct Members<D::NetWorthSnapshot>
{
    static const std::vector<Member<D::NetWorthSnapshot>> &all()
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
};

template<>
struct Members<D::Entity>
{
    static const std::vector<Member<D::Entity>> &all()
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
};

template<>
struct Members<D::Transfer>
{
    static const std::vector<Member<D::Transfer>> &all()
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
};

template<>
struct Members<S::CategoryBudget>
{
    static const std::vector<Member<S::CategoryBudget>> &all()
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
};

template<>
struct Members<S::Budgets>
{
    static const std::vector<Member<S::Budgets>> &all()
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
};

template<>
struct Members<S::Fire>
{
    static const std::vector<Member<S::Fire>> &all()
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
};

template<>
struct Members<S::SubscriptionDecision>
{
    static const std::vector<Member<S::SubscriptionDecision>> &all()
    {
        using R = S::SubscriptionDecision;
        static const auto members = sortedByKey<R>({
            BACKUP_MEMBER(R, counterpartyKey, "counterparty_key"),
            BACKUP_MEMBER(R, decision, "decision"),
        });
        return members;
    }
};

template<>
struct Members<S>
{
    static const std::vector<Member<S>> &all()
    {
        static const auto members = sortedByKey<S>({
            BACKUP_MEMBER(S, budgets, "budgets"),
            BACKUP_MEMBER(S, fire, "fire"),
            BACKUP_MEMBER(S, subscriptionDecisions, "subscription_decisions"),
        });
        return members;
    }
};

template<>
struct Members<D::EntitySettings>
{
    static const std::vector<Member<D::EntitySettings>> &all()
    {
        using R = D::EntitySettings;
        static const auto members = sortedByKey<R>({
            BACKUP_MEMBER(R, entityId, "entity_id"),
            BACKUP_MEMBER(R, settings, "settings"),
        });
        return members;
    }
};

template<>
struct Members<D>
{
    static const std::vector<Member<D>> &all()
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
};

#undef BACKUP_MEMBER
#undef BACKUP_FIELD
#undef BACKUP_FIELD_AS

// The reader of decodeLeavingRows(): notes the transactions it checks instead of holding them.
struct LeavingRowsReader : JsonReader
{
    LeavingRowsReader(const char *begin, const char *end, BackupCoding::Decoded &into)
        : JsonReader(begin, end), begin(begin), decoded(into)
    {
    }
    const char *begin;
    BackupCoding::Decoded &decoded;
};

bool noteRows(JsonReader &reader, D &)
{
    auto &leaving = static_cast<LeavingRowsReader &>(reader);
    std::vector<BackupCoding::Decoded::RowKey> &keys = leaving.decoded.rowKeys;
    keys.clear();
    leaving.decoded.rowsAt = reader.position() - leaving.begin;
    if (!reader.beginArray())
        return false;
    // One record read over and over, its texts checked but not made: only its id and
    // amount are kept, and those are set by every row that is read at all.
    D::Row row;
    reader.setCheckingTextsOnly(true);
    const auto checked = qScopeGuard([&reader] { reader.setCheckingTextsOnly(false); });
    for (;;) {
        const int next = reader.nextElement();
        if (next < 0)
            return false;
        if (next == 0)
            return true;
        if (!Codec<D::Row>::read(reader, row))
            return false;
        keys.push_back({row.id, row.amount});
        reader.continued();
    }
}

const std::vector<Member<D>> &membersLeavingRows()
{
    static const auto members = [] {
        std::vector<Member<D>> all = Members<D>::all();
        for (Member<D> &m : all) {
            if (std::strcmp(m.key, "transactions") == 0)
                m.read = noteRows;
        }
        return all;
    }();
    return members;
}

} // namespace

struct BackupCoding::RowReader::State
{
    State(QByteArray data, qsizetype at)
        : bytes(std::move(data)), reader(bytes.constData() + at, bytes.constData() + bytes.size())
    {
    }
    QByteArray bytes;
    JsonReader reader;
    qsizetype next = -1;  // the index of the next element; -1 before the array's bracket
};

BackupCoding::RowReader::RowReader(QByteArray bytes, qsizetype at)
    : m_state(std::make_unique<State>(std::move(bytes), at))
{
}

BackupCoding::RowReader::~RowReader() = default;
BackupCoding::RowReader::RowReader(RowReader &&) noexcept = default;

bool BackupCoding::RowReader::read(qsizetype index, BackupDocument::Row &row)
{
    State &s = *m_state;
    if (s.next < 0) {
        if (!s.reader.beginArray())
            return false;
        s.next = 0;
    }
    if (index < s.next)
        return false;
    for (; s.next < index; ++s.next) {
        if (s.reader.nextElement() != 1 || !s.reader.skipValue())
            return false;
        s.reader.continued();
    }
    row = BackupDocument::Row();
    if (s.reader.nextElement() != 1 || !Codec<D::Row>::read(s.reader, row))
        return false;
    s.reader.continued();
    ++s.next;
    return true;
}

BackupCoding::RowReader BackupCoding::Decoded::rows() const
{
    return RowReader(bytes, rowsAt);
}

template<typename Record, typename Stored>
void BackupCoding::copyFromStored(const Stored &stored, Record &record)
{
    for (const Member<Record> &member : Members<Record>::all()) {
        if (member.fromStored) {
            Q_ASSERT(*member.storedType == typeid(Stored));
            member.fromStored(&stored, record);
        }
    }
}

template<typename Record, typename Stored>
bool BackupCoding::copyToStored(const Record &record, Stored &stored)
{
    bool cut = false;
    for (const Member<Record> &member : Members<Record>::all()) {
        if (member.toStored) {
            Q_ASSERT(*member.storedType == typeid(Stored));
            cut = member.toStored(record, &stored) || cut;
        }
    }
    return cut;
}

#define BACKUP_STORED_FORM(Record, Stored)                                                 \
    template void BackupCoding::copyFromStored<Record, Stored>(const Stored &, Record &); \
    template bool BackupCoding::copyToStored<Record, Stored>(const Record &, Stored &);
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

std::optional<QByteArray> BackupCoding::encode(const BackupDocument &document)
{
    JsonWriter writer;
    // About 700 bytes a transaction: one allocation for the text in most cases.
    writer.out.reserve(4096 + document.transactions.size() * 720);
    Codec<BackupDocument>::write(writer, document, 0);
    writer.out.append('\n');
    if (writer.failed)
        return std::nullopt;
    return std::move(writer.out);
}

bool BackupCoding::mayBeginABackup(QByteArrayView start)
{
    for (const char c : start) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return c == '{';
    }
    return false;
}

namespace {

bool mayBeText(QByteArrayView bytes)
{
    // What is no object is refused before the whole text is looked at.
    return bytes.size() <= BackupCoding::maximumBytes
           && BackupCoding::mayBeginABackup(bytes.first(std::min<qsizetype>(bytes.size(), 64 * 1024)))
           && QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8();
}

} // namespace

BackupResult<BackupDocument> BackupCoding::decode(QByteArrayView bytes)
{
    if (!mayBeText(bytes))
        return BackupError::notABackup();
    JsonReader reader(bytes.data(), bytes.data() + bytes.size());
    BackupDocument document;
    if (reader.peek() != '{' || !Codec<BackupDocument>::read(reader, document) || !reader.atEnd())
        return BackupError::notABackup();
    if (document.version > BackupDocument::currentVersion)
        return BackupError::unsupportedVersion(document.version);
    return document;
}

BackupResult<BackupCoding::Decoded> BackupCoding::decodeLeavingRows(const QByteArray &bytes)
{
    if (!mayBeText(bytes))
        return BackupError::notABackup();
    Decoded decoded;
    LeavingRowsReader reader(bytes.constData(), bytes.constData() + bytes.size(), decoded);
    if (reader.peek() != '{' || !Codec<BackupDocument>::readWith(reader, decoded.document, membersLeavingRows())
        || !reader.atEnd())
        return BackupError::notABackup();
    if (decoded.document.version > BackupDocument::currentVersion)
        return BackupError::unsupportedVersion(decoded.document.version);
    decoded.bytes = bytes;
    return decoded;
}
