/*
 * Declares the stored form of a savings goal. One field list feeds both the class macro here and
 * the defining macro in the source file, so the two work from the same names, types and defaults.
 * Code loads or creates a record, hands out a SavingsGoal through toSavingsGoal(), and brings
 * edits back through update(); the contribution methods work on the record directly.
 */
#pragma once

#include "core/Decimal.h"
#include "model/SavingsGoal.h"
#include "persistence/StoredRecordMacros.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Stored fields in declaration (and column) order, with their declared defaults.
#define SAVINGS_GOAL_ENTITY_FIELDS(X) \
    X(QUuid, id, setId, StoredDefault::newUuid)                                                 \
    X(QString, name, setName, QString())                                                        \
    X(Decimal, targetAmount, setTargetAmount, Decimal(0))                                       \
    X(Decimal, currentAmount, setCurrentAmount, Decimal(0))                                     \
    X(QString, currency, setCurrency, QString())                                                \
    X(std::optional<QDateTime>, deadline, setDeadline, std::nullopt)                            \
    X(bool, isCompleted, setIsCompleted, false)                                                 \
    X(bool, isArchived, setIsArchived, false)                                                   \
    X(QDateTime, createdAt, setCreatedAt, StoredDefault::now)                                   \
    X(QDateTime, modifiedAt, setModifiedAt, StoredDefault::now)                                 \
    X(std::optional<QDateTime>, completedAt, setCompletedAt, std::nullopt)                      \
    X(QString, iconName, setIconName, QString())                                                \
    X(QString, colorHex, setColorHex, QString())                                                \
    X(std::optional<double>, incomeAllocationPercent, setIncomeAllocationPercent, std::nullopt) \
    X(bool, isEmergencyFund, setIsEmergencyFund, false)                                         \
    X(std::optional<QUuid>, entityId, setEntityId, std::nullopt)                                \
    X(std::optional<qint64>, targetMonths, setTargetMonths, std::nullopt)

// A savings goal as stored.
class SavingsGoalEntity final : public StoredRecord
{
    // A field added to the list does not reach the constructors, toSavingsGoal() or update(),
    // which name their fields by hand; extend those too.
    TILLWISE_STORED_RECORD(SavingsGoalEntity, SAVINGS_GOAL_ENTITY_FIELDS)
public:
    // Every field but entityId, in declaration order; entityId stays none.
    SavingsGoalEntity(const QUuid &id, const QString &name, const Decimal &targetAmount, const Decimal &currentAmount,
                      const QString &currency, const std::optional<QDateTime> &deadline, bool isCompleted,
                      bool isArchived, const QDateTime &createdAt, const QDateTime &modifiedAt,
                      const std::optional<QDateTime> &completedAt, const QString &iconName, const QString &colorHex,
                      const std::optional<double> &incomeAllocationPercent, bool isEmergencyFund,
                      const std::optional<qint64> &targetMonths);
    // Widens the month count from int to qint64, which cannot lose a value.
    explicit SavingsGoalEntity(const SavingsGoal &goal);

    // The value has no entityId, so a new record built from it has none either; use update() on
    // the existing record to keep it.
    SavingsGoal toSavingsGoal() const;
    // Copies the editable fields and stamps modifiedAt; id, createdAt and entityId stay.
    void update(const SavingsGoal &goal);
    // Marks the goal completed once the balance reaches the target, and stamps modifiedAt in
    // either case.
    void addContribution(const Decimal &amount);
    // The reverse: keeps the balance from going below zero and reopens a completed goal that falls
    // short of its target again.
    void removeContribution(const Decimal &amount);
};
