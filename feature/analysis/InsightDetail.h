#pragma once

#include "core/Decimal.h"
#include "model/TransactionCategory.h"

#include <QList>
#include <QString>

#include <variant>

// The figures an assistant answer may carry beside its text: a category breakdown, two
// months side by side, a merchant list or one amount. A plain value without equality
// (its shares are doubles); any thread.
struct InsightDetail
{
    struct CategoryShare
    {
        TransactionCategory category;
        Decimal amount;
        double percentage = 0;
    };
    struct CategoryBreakdown
    {
        QList<CategoryShare> shares;  // may be empty
    };
    struct MonthFigures
    {
        Decimal current;
        Decimal previous;
        double changePercent = 0;
    };
    struct MerchantAmount
    {
        QString name;
        Decimal amount;
    };
    struct TopMerchants
    {
        QList<MerchantAmount> merchants;
    };
    struct SingleValue
    {
        QString label;
        Decimal amount;
    };

    // Alternatives in this order: categoryBreakdown, monthComparison, topMerchants,
    // singleValue.
    std::variant<CategoryBreakdown, MonthFigures, TopMerchants, SingleValue> value;

    static InsightDetail categoryBreakdown(QList<CategoryShare> shares) { return {CategoryBreakdown{std::move(shares)}}; }
    static InsightDetail monthComparison(Decimal current, Decimal previous, double changePercent)
    {
        return {MonthFigures{current, previous, changePercent}};
    }
    static InsightDetail topMerchants(QList<MerchantAmount> merchants) { return {TopMerchants{std::move(merchants)}}; }
    static InsightDetail singleValue(QString label, Decimal amount) { return {SingleValue{std::move(label), amount}}; }
};
