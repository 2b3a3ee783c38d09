#include "data/BackupCoding.h"

#include "core/EpochTime.h"
#include "core/UuidText.h"
#include "data/BackupJsonReader.h"
#include "data/BackupJsonWriter.h"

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

#define BACKUP_MEMBER(Record, field, key) member<&Record::field>(key, #field)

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
    static bool read(JsonReader &reader, R &record)
    {
        const std::vector<Member<R>> &members = Members<R>::all();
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
    static bool read(JsonReader &reader, QString &value) { return reader.peek() == '"' && reader.string(value); }
    static void write(JsonWriter &writer, const QString &value, int) { writer.string(value); }
};

template<>
struct Codec<QUuid>
{
    static bool read(JsonReader &reader, QUuid &value)
    {
        QString text;
        if (!Codec<QString>::read(reader, text))
            return false;
        const std::optional<QUuid> parsed = parseUuid(text);
        if (!parsed)
            return false;
        value = *parsed;
        return true;
    }
    static void write(JsonWriter &writer, const QUuid &value, int) { writer.string(uuidText(value)); }
};

template<>
struct Codec<QDateTime>
{
    static bool read(JsonReader &reader, QDateTime &value)
    {
        QString text;
        if (!Codec<QString>::read(reader, text))
            return false;
        std::optional<QDateTime> parsed = parseDate(text);
        if (!parsed)
            return false;
        value = std::move(*parsed);
        return true;
    }
    static void write(JsonWriter &writer, const QDateTime &value, int) { writeDate(writer, value); }
};

template<>
struct Codec<Decimal>
{
    static bool read(JsonReader &reader, Decimal &value)
    {
        QString text;
        if (!Codec<QString>::read(reader, text))
            return false;
        const std::optional<Decimal> parsed = BackupCoding::parseDecimal(text);
        if (!parsed)
            return false;
        value = *parsed;
        return true;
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
        static const auto members = sortedByKey<R>({
            BACKUP_MEMBER(R, id, "id"),
            BACKUP_MEMBER(R, name, "name"),
            BACKUP_MEMBER(R, bankSource, "bank_source"),
            BACKUP_MEMBER(R, accountNumber, "account_number"),
            BACKUP_MEMBER(R, note, "note"),
            BACKUP_MEMBER(R, accountType, "account_type"),
            BACKUP_MEMBER(R, iconName, "icon_name"),
            BACKUP_MEMBER(R, colorHex, "color_hex"),
            BACKUP_MEMBER(R, isArchived, "is_archived"),
            BACKUP_MEMBER(R, startingBalance, "starting_balance"),
            BACKUP_MEMBER(R, startingBalanceDate, "starting_balance_date"),
            BACKUP_MEMBER(R, createdAt, "created_at"),
            BACKUP_MEMBER(R, entityId, "entity_id"),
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
        static const auto members = sortedByKey<R>({
            BACKUP_MEMBER(R, id, "id"),
            BACKUP_MEMBER(R, name, "name"),
            BACKUP_MEMBER(R, iconName, "icon_name"),
            BACKUP_MEMBER(R, colorHex, "color_hex"),
            BACKUP_MEMBER(R, sortOrder, "sort_order"),
            BACKUP_MEMBER(R, entityId, "entity_id"),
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
        static const auto members = sortedByKey<R>({
            BACKUP_MEMBER(R, id, "id"),
            BACKUP_MEMBER(R, name, "name"),
            BACKUP_MEMBER(R, targetAmount, "target_amount"),
            BACKUP_MEMBER(R, currentAmount, "current_amount"),
            BACKUP_MEMBER(R, currency, "currency"),
            BACKUP_MEMBER(R, deadline, "deadline"),
            BACKUP_MEMBER(R, isCompleted, "is_completed"),
            BACKUP_MEMBER(R, isArchived, "is_archived"),
            BACKUP_MEMBER(R, createdAt, "created_at"),
            BACKUP_MEMBER(R, modifiedAt, "modified_at"),
            BACKUP_MEMBER(R, completedAt, "completed_at"),
            BACKUP_MEMBER(R, iconName, "icon_name"),
            BACKUP_MEMBER(R, colorHex, "color_hex"),
            BACKUP_MEMBER(R, incomeAllocationPercent, "income_allocation_percent"),
            BACKUP_MEMBER(R, isEmergencyFund, "is_emergency_fund"),
            BACKUP_MEMBER(R, targetMonths, "target_months"),
            BACKUP_MEMBER(R, entityId, "entity_id"),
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
        static const auto members = sortedByKey<R>({
            BACKUP_MEMBER(R, name, "name"),
            BACKUP_MEMBER(R, categoryRawValue, "category_raw_value"),
            BACKUP_MEMBER(R, amount, "amount"),
            BACKUP_MEMBER(R, notes, "notes"),
            BACKUP_MEMBER(R, createdAt, "created_at"),
            BACKUP_MEMBER(R, updatedAt, "updated_at"),
            BACKUP_MEMBER(R, entityId, "entity_id"),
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
        static const auto members = sortedByKey<R>({
            BACKUP_MEMBER(R, merchantKey, "merchant_key"),
            BACKUP_MEMBER(R, categoryRawValue, "category_raw_value"),
            BACKUP_MEMBER(R, subcategoryRawValue, "subcategory_raw_value"),
            BACKUP_MEMBER(R, usageCount, "usage_count"),
            BACKUP_MEMBER(R, createdAt, "created_at"),
            BACKUP_MEMBER(R, lastUsedAt, "last_used_at"),
            BACKUP_MEMBER(R, entityId, "entity_id"),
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
        static const auto members = sortedByKey<R>({
            BACKUP_MEMBER(R, id, "id"),
            BACKUP_MEMBER(R, date, "date"),
            BACKUP_MEMBER(R, descriptionText, "description_text"),
            BACKUP_MEMBER(R, amount, "amount"),
            BACKUP_MEMBER(R, currency, "currency"),
            BACKUP_MEMBER(R, counterparty, "counterparty"),
            BACKUP_MEMBER(R, counterpartyAccountNumber, "counterparty_account_number"),
            BACKUP_MEMBER(R, communication, "communication"),
            BACKUP_MEMBER(R, categoryRawValue, "category_raw_value"),
            BACKUP_MEMBER(R, subcategoryRawValue, "subcategory_raw_value"),
            BACKUP_MEMBER(R, confidence, "confidence"),
            BACKUP_MEMBER(R, userCorrected, "user_corrected"),
            BACKUP_MEMBER(R, bankSource, "bank_source"),
            BACKUP_MEMBER(R, importedAt, "imported_at"),
            BACKUP_MEMBER(R, linkedGoalId, "linked_goal_id"),
            BACKUP_MEMBER(R, accountId, "account_id"),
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
        static const auto members = sortedByKey<R>({
            BACKUP_MEMBER(R, day, "day"),
            BACKUP_MEMBER(R, assets, "assets"),
            BACKUP_MEMBER(R, liabilities, "liabilities"),
            BACKUP_MEMBER(R, investable, "investable"),
            BACKUP_MEMBER(R, entityId, "entity_id"),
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
        static const auto members = sortedByKey<R>({
            BACKUP_MEMBER(R, id, "id"),
            BACKUP_MEMBER(R, displayName, "display_name"),
            BACKUP_MEMBER(R, kind, "kind"),
            BACKUP_MEMBER(R, legalName, "legal_name"),
            BACKUP_MEMBER(R, legalForm, "legal_form"),
            BACKUP_MEMBER(R, registrationNumber, "registration_number"),
            BACKUP_MEMBER(R, vatNumber, "vat_number"),
            BACKUP_MEMBER(R, countryCode, "country_code"),
            BACKUP_MEMBER(R, defaultCurrencyCode, "default_currency_code"),
            BACKUP_MEMBER(R, fiscalYearStartMonth, "fiscal_year_start_month"),
            BACKUP_MEMBER(R, fiscalYearStartDay, "fiscal_year_start_day"),
            BACKUP_MEMBER(R, iconName, "icon_name"),
            BACKUP_MEMBER(R, colorIdentifier, "color_identifier"),
            BACKUP_MEMBER(R, sortOrder, "sort_order"),
            BACKUP_MEMBER(R, isArchived, "is_archived"),
            BACKUP_MEMBER(R, isDefault, "is_default"),
            BACKUP_MEMBER(R, createdAt, "created_at"),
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
        static const auto members = sortedByKey<R>({
            BACKUP_MEMBER(R, id, "id"),
            BACKUP_MEMBER(R, sourceEntityId, "source_entity_id"),
            BACKUP_MEMBER(R, destinationEntityId, "destination_entity_id"),
            BACKUP_MEMBER(R, sourceTransactionId, "source_transaction_id"),
            BACKUP_MEMBER(R, destinationTransactionId, "destination_transaction_id"),
            BACKUP_MEMBER(R, transferType, "transfer_type"),
            BACKUP_MEMBER(R, date, "date"),
            BACKUP_MEMBER(R, amount, "amount"),
            BACKUP_MEMBER(R, currency, "currency"),
            BACKUP_MEMBER(R, notes, "notes"),
            BACKUP_MEMBER(R, matchConfidence, "match_confidence"),
            BACKUP_MEMBER(R, isConfirmed, "is_confirmed"),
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

} // namespace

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

BackupResult<BackupDocument> BackupCoding::decode(QByteArrayView bytes)
{
    if (bytes.size() > maximumBytes || !QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8())
        return BackupError::notABackup();
    JsonReader reader(bytes.data(), bytes.data() + bytes.size());
    BackupDocument document;
    if (reader.peek() != '{' || !Codec<BackupDocument>::read(reader, document) || !reader.atEnd())
        return BackupError::notABackup();
    if (document.version > BackupDocument::currentVersion)
        return BackupError::unsupportedVersion(document.version);
    return document;
}
