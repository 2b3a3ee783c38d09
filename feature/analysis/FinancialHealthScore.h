#pragma once

#include "core/Enum.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// A month's financial health on a scale of 0 to 100, built by the health service from
// four weighted pillars. A plain value; any thread.
struct FinancialHealthScore
{
    enum class Grade { poor, fair, good, excellent };
    enum class Kind { savingsRate, budgetAdherence, spendingControl, billReadiness };

    struct Component
    {
        Kind id;
        int score = 0;  // 0 to 100
        double weight = 0;
        QString metricValue;  // what was measured, or an em dash
        std::optional<QString> tip;
        std::optional<QString> basis;

        double weightedScore() const { return double(score) * weight; }
        bool operator==(const Component &) const = default;
    };

    int score = 0;
    Grade grade = Grade::poor;
    QList<Component> components;  // in the service's order

    // The first component with the lowest score; none without components.
    std::optional<Component> weakestComponent() const;

    // 0–39 poor, 40–59 fair, 60–74 good, 75 and above excellent.
    static Grade gradeFor(int score);

    bool operator==(const FinancialHealthScore &) const = default;
};

QString rawValue(FinancialHealthScore::Grade grade);
template<> std::optional<FinancialHealthScore::Grade> fromRawValue<FinancialHealthScore::Grade>(QStringView raw);
template<> const QList<FinancialHealthScore::Grade> &allCases<FinancialHealthScore::Grade>();
// "grade_poor", ...
QString localizationKey(FinancialHealthScore::Grade grade);
QString displayName(FinancialHealthScore::Grade grade);
// "red", "orange", "yellow", "green": the window maps the name to its colour.
QString colorName(FinancialHealthScore::Grade grade);
size_t qHash(FinancialHealthScore::Grade grade, size_t seed = 0) noexcept;

QString rawValue(FinancialHealthScore::Kind kind);
template<> std::optional<FinancialHealthScore::Kind> fromRawValue<FinancialHealthScore::Kind>(QStringView raw);
template<> const QList<FinancialHealthScore::Kind> &allCases<FinancialHealthScore::Kind>();
// "savings_rate", ...
QString localizationKey(FinancialHealthScore::Kind kind);
QString displayName(FinancialHealthScore::Kind kind);
QString iconName(FinancialHealthScore::Kind kind);
size_t qHash(FinancialHealthScore::Kind kind, size_t seed = 0) noexcept;
