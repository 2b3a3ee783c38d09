#pragma once

#include "core/Decimal.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>

// One payment of the month that lies far above what the merchant usually gets.
struct SpendingAnomaly
{
    QUuid id;  // the transaction's
    Transaction transaction;
    QString merchantKey;    // learned-rule key
    Decimal typicalAmount;  // mean of the history, positive
    double zScore;
};

struct AnomalyDetectionResult
{
    QList<SpendingAnomaly> anomalies;  // at most five, strongest first
    bool hasEnoughHistory = false;     // some merchant has minimumHistory past expenses
};

// Unusually high expenses of the reference month against each merchant's other months
// (earlier and later alike). Pure; any thread.
class AnomalyDetectionService
{
public:
    int minimumHistory = 3;
    double zScoreThreshold = 2.0;
    Decimal minimumDeviation = Decimal(20);

    AnomalyDetectionResult detect(const QList<Transaction> &transactions, const QDateTime &referenceDate) const;
    AnomalyDetectionResult detect(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                  const QTimeZone &calendar) const;
};
