/*
 * Holds a backup as nested plain structs: one list for each kind of record, with settings
 * alongside. The field types carry rules, because the member() helper in BackupCodec.h derives
 * from them how a value is read and whether it is required. Changing a field between T and
 * std::optional<T> therefore changes which files are accepted, and a field of a new type needs a
 * Codec of its own. Records refer to one another by UUID only.
 */
#pragma once

#include "core/Decimal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The backup file as values: the whole ledger and the settings of every entity. Plain
// records, one field per member of the file; no defaults, checks or conversions of their
// own (those belong to the writer and the reader, BackupCoding.h). Amounts of the ledger
// are Decimal (the reader has checked their text); the settings' limits and overrides stay
// the text of the file, parsed when restored. Dates are whole seconds in UTC once read.
struct BackupDocument
{
    struct Account
    {
        QUuid id;
        QString name;
        QString bankSource;
        std::optional<QString> accountNumber;
        std::optional<QString> note;
        QString accountType;
        QString iconName;
        QString colorHex;
        // Initial values such as this one serve records built in code. They never stand in for a
        // member missing from a file, since a missing member that is not optional refuses the
        // whole document.
        bool isArchived = false;
        Decimal startingBalance;
        std::optional<QDateTime> startingBalanceDate;
        QDateTime createdAt;
        std::optional<QUuid> entityId;
    };

    struct CustomCategory
    {
        QUuid id;
        QString name;
        QString iconName;
        QString colorHex;
        qint64 sortOrder = 0;
        std::optional<QUuid> entityId;
    };

    struct Goal
    {
        QUuid id;
        QString name;
        Decimal targetAmount;
        Decimal currentAmount;
        QString currency;
        std::optional<QDateTime> deadline;
        bool isCompleted = false;
        bool isArchived = false;
        QDateTime createdAt;
        QDateTime modifiedAt;
        std::optional<QDateTime> completedAt;
        QString iconName;
        QString colorHex;
        std::optional<double> incomeAllocationPercent;
        bool isEmergencyFund = false;
        std::optional<qint64> targetMonths;
        std::optional<QUuid> entityId;
    };

    struct NetWorthItem
    {
        QString name;
        // Held as the file's text and not as an enumeration, so a category this program does not
        // know cannot fail the reading; whoever restores the record has to interpret it.
        QString categoryRawValue;
        Decimal amount;
        std::optional<QString> notes;
        QDateTime createdAt;
        QDateTime updatedAt;
        std::optional<QUuid> entityId;
    };

    struct LearnedRule
    {
        QString merchantKey;
        QString categoryRawValue;
        std::optional<QString> subcategoryRawValue;
        qint64 usageCount = 0;
        QDateTime createdAt;
        QDateTime lastUsedAt;
        std::optional<QUuid> entityId;
    };

    // One transaction.
    struct Row
    {
        QUuid id;
        QDateTime date;
        QString descriptionText;
        Decimal amount;
        QString currency;
        std::optional<QString> counterparty;
        std::optional<QString> counterpartyAccountNumber;
        std::optional<QString> communication;
        std::optional<QString> categoryRawValue;
        std::optional<QString> subcategoryRawValue;
        // Single precision matters for the written text: 0.9f comes out as 0.9, whereas the same
        // value widened to a double would need 0.8999999761581421.
        std::optional<float> confidence;
        bool userCorrected = false;
        QString bankSource;
        QDateTime importedAt;
        // The reader checks the form of this UUID, not that any record in the document carries it.
        std::optional<QUuid> linkedGoalId;
        std::optional<QUuid> accountId;
    };

    struct NetWorthSnapshot
    {
        QDateTime day;
        Decimal assets;
        Decimal liabilities;
        Decimal investable;
        std::optional<QUuid> entityId;
    };

    struct Entity
    {
        QUuid id;
        QString displayName;
        QString kind;
        std::optional<QString> legalName;
        std::optional<QString> legalForm;
        std::optional<QString> registrationNumber;
        std::optional<QString> vatNumber;
        QString countryCode;
        QString defaultCurrencyCode;
        // Month and day count from 1. The reader takes any whole number that fits 64 bits, so a
        // range check is up to the code that uses them.
        qint64 fiscalYearStartMonth = 1;
        qint64 fiscalYearStartDay = 1;
        QString iconName;
        QString colorIdentifier;
        qint64 sortOrder = 0;
        bool isArchived = false;
        bool isDefault = false;
        QDateTime createdAt;
    };

    struct Transfer
    {
        QUuid id;
        QUuid sourceEntityId;
        QUuid destinationEntityId;
        std::optional<QUuid> sourceTransactionId;
        std::optional<QUuid> destinationTransactionId;
        QString transferType;
        QDateTime date;
        Decimal amount;
        QString currency;
        std::optional<QString> notes;
        // Double precision, unlike the confidence of a transaction, so it is written with as many
        // digits as a double needs.
        double matchConfidence = 0;
        bool isConfirmed = false;
    };

    // The settings kept under one key prefix (BackupService::currentSettings()).
    struct Settings
    {
        struct CategoryBudget
        {
            QString categoryRawValue;
            double threshold = 0;
            bool enabled = true;
            std::optional<QString> comparisonPeriod;
            // As a plain string, a limit that is no valid amount does not refuse the backup,
            // unlike a Decimal field, where it would.
            std::optional<QString> budgetLimit;  // decimal text
        };

        struct Budgets
        {
            bool alertsEnabled = true;
            qint64 maxAlerts = 3;
            QString comparisonPeriod;
            QList<CategoryBudget> categories;
        };

        struct Fire
        {
            double withdrawalRate = 0;
            double realReturn = 0;
            qint64 currentAge = 0;
            qint64 targetRetirementAge = 0;
            std::optional<QString> annualExpensesOverride;  // decimal texts
            std::optional<QString> netWorthOverride;
            std::optional<QString> plannedMonthlyContribution;
            std::optional<double> contributionAnnualRaise;
        };

        struct SubscriptionDecision
        {
            QString counterpartyKey;
            QString decision;
        };

        // An absent group differs from one that holds its initial values: the absent one is left
        // out of the file, the other is written in full.
        std::optional<Budgets> budgets;
        std::optional<Fire> fire;
        // Absent and empty are two states here: an absent list writes no key, an empty one writes
        // "[]".
        std::optional<QList<SubscriptionDecision>> subscriptionDecisions;
    };

    struct EntitySettings
    {
        QUuid entityId;
        Settings settings;
    };

    // Written 2 when the ledger holds an entity, else 1; the reader takes 2 and below.
    static constexpr qint64 currentVersion = 2;

    // encode writes this number as it stands and does not look at the entities, so the code that
    // fills them has to set 2 itself.
    qint64 version = 1;
    QDateTime exportedAt;
    // The lists from here to the transactions are not optional: a file must name each of them,
    // with "[]" when there is nothing to list.
    QList<Account> accounts;
    QList<CustomCategory> customCategories;
    QList<Goal> savingsGoals;
    QList<NetWorthItem> netWorthItems;
    QList<LearnedRule> learnedRules;
    QList<Row> transactions;
    std::optional<Settings> settings;
    // These later members are optional, so a file without them still reads. Code using them must
    // test for a value before going through the list.
    std::optional<QList<NetWorthSnapshot>> netWorthSnapshots;
    std::optional<QList<Entity>> entities;
    std::optional<QList<Transfer>> interEntityTransfers;
    std::optional<QList<EntitySettings>> entitySettings;
};
