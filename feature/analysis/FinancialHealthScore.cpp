/*
 * Holds the fixed tables behind the health score's grades and pillars, and the small lookups on
 * them. Names, keys, colours and icons all come from a row indexed by the enum value, so each
 * table must follow its enum's declaration order. The score itself is not computed here; this code
 * only grades a given number and picks out the weakest pillar.
 */
#include "analysis/FinancialHealthScore.h"

#include "core/RawValueIndex.h"
#include "localization/L10n.h"

using Grade = FinancialHealthScore::Grade;
using Kind = FinancialHealthScore::Kind;

namespace {

struct GradeRow
{
    QStringView rawValue;
    // Inclusive lower end of the band; the band runs up to the next row's value.
    int lowestScore;
    QStringView key;
    QStringView colorName;
};

// Declaration order, lowest band first.
constexpr GradeRow kGrades[] = {
    {u"poor", 0, u"grade_poor", u"red"},
    {u"fair", 40, u"grade_fair", u"orange"},
    {u"good", 60, u"grade_good", u"yellow"},
    {u"excellent", 75, u"grade_excellent", u"green"},
};

struct KindRow
{
    QStringView rawValue;
    QStringView key;
    QStringView iconName;
};

constexpr KindRow kKinds[] = {
    {u"savingsRate", u"savings_rate", u"banknote"},
    {u"budgetAdherence", u"budget_adherence", u"target"},
    {u"spendingControl", u"spending_control", u"chart.line.downtrend.xyaxis"},
    {u"billReadiness", u"bill_readiness", u"checkmark.shield"},
};

const GradeRow &row(Grade grade) { return kGrades[qsizetype(grade)]; }
const KindRow &row(Kind kind) { return kKinds[qsizetype(kind)]; }

} // namespace

TILLWISE_RAW_VALUES(FinancialHealthScore::Grade, kGrades)
TILLWISE_RAW_VALUES(FinancialHealthScore::Kind, kKinds)

std::optional<FinancialHealthScore::Component> FinancialHealthScore::weakestComponent() const
{
    if (components.isEmpty())
        return std::nullopt;
    const Component *weakest = &components.constFirst();
    for (const Component &component : components) {
        // The strict comparison keeps the earlier of two equal components: scores of 70, 40 and 40
        // give the second. Weights play no part.
        if (component.score < weakest->score)
            weakest = &component;
    }
    return *weakest;
}

Grade FinancialHealthScore::gradeFor(int score)
{
    Grade grade = Grade::poor;
    // The last row reached wins, which is why the bounds must ascend. A score of 62 passes 0, 40
    // and 60 but not 75, so it is good; a score below 0 passes none and stays poor.
    for (qsizetype i = 0; i < qsizetype(std::size(kGrades)); ++i) {
        if (score >= kGrades[i].lowestScore)
            grade = Grade(i);
    }
    return grade;
}

QString localizationKey(Grade grade) { return row(grade).key.toString(); }
QString displayName(Grade grade) { return L10n::string(row(grade).key); }
QString colorName(Grade grade) { return row(grade).colorName.toString(); }
// Hashing the raw name ties the hash to the text rather than to the enum's number.
size_t qHash(Grade grade, size_t seed) noexcept { return qHash(row(grade).rawValue, seed); }

QString localizationKey(Kind kind) { return row(kind).key.toString(); }
QString displayName(Kind kind) { return L10n::string(row(kind).key); }
QString iconName(Kind kind) { return row(kind).iconName.toString(); }
size_t qHash(Kind kind, size_t seed) noexcept { return qHash(row(kind).rawValue, seed); }
