#pragma once

#include "analysis/AlertSettingsSnapshot.h"
#include "core/Decimal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>

enum class TipType {
    categoryOverspend,
    unusedBudgetRoom,
    frequentSmallPurchases,
    seasonalWarning,
    savingsOpportunity,
    subscriptionReminder,
};

size_t qHash(TipType type, size_t seed = 0) noexcept;

// One tip with the figures its text needs (keys "tip_category_overspend" …); no text.
struct PersonalizedTip
{
    QUuid id;
    TipType type = TipType::categoryOverspend;
    QString iconName;
    std::optional<TransactionCategory> category;
    std::optional<Decimal> amount;
    std::optional<int> count;
    std::optional<int> percentage;

    bool operator==(const PersonalizedTip &) const = default;
};

struct PersonalizedTipsResult
{
    QList<PersonalizedTip> tips;  // at most three, highest priority first
    bool hasEnoughData = false;
};

// Personal tips drawn from the ledger. Pure functions over their arguments; any thread;
// months in the process's zone.
class PersonalizedTipsService
{
public:
    // Up to three tips for the reference month, by priority: a category 20 % or more
    // above its three-month average (100), five or more subscriptions costing 80 or more
    // a month (90), ten or more purchases under 15 at one merchant or in one category
    // (80), a savings rate under 15 % with discretionary spending to trim (70), a budget
    // with 40 % and 50 or more left (60), the year-end season (50). Nothing without a
    // transaction a month or more before the reference date. Where several merchants
    // or categories qualify, the one with most purchases wins, then the first key.
    static PersonalizedTipsResult tips(const QList<Transaction> &transactions, const AlertSettingsSnapshot &settings,
                                       const QDateTime &referenceDate);
    static PersonalizedTipsResult tips(const QList<Transaction> &transactions,
                                       const QHash<TransactionCategory, Decimal> &budgetLimits,
                                       const QDateTime &referenceDate, const QTimeZone &calendar);

    // The transactions by learned-rule merchant key (the trimmed counterparty's, else the
    // description's). Every transaction lands in exactly one group, in input order.
    static QHash<QString, QList<Transaction>> transactionsByMerchant(const QList<Transaction> &transactions);

    PersonalizedTipsService() = delete;
};
