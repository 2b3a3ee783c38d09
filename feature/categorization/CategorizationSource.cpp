/*
 * Keeps the raw and display texts of the sources in one table, which the raw-value macro, the
 * labels and the hash all draw on.
 */
#include "categorization/CategorizationSource.h"

#include "core/RawValueIndex.h"
#include <QHash>

namespace {

struct SourceRow
{
    CategorizationSource source;
    QStringView rawValue;
    QStringView displayName;
};

// Rows must follow the enum's declaration order, because row() uses the enum value as index; a new
// source needs its row at the same place.
constexpr SourceRow kRows[] = {
    {CategorizationSource::userLearned, u"userLearned", u"Learned"},
    {CategorizationSource::accountType, u"user_learned", u"Account type"},
    {CategorizationSource::mlModel, u"ml_model", u"ML"},
    {CategorizationSource::builtInRules, u"built_in_rules", u"Rules"},
    {CategorizationSource::fallback, u"fallback", u"Default"},
};

const SourceRow &row(CategorizationSource source)
{
    const auto index = qsizetype(source);
    // Checked in debug builds only; in release a misplaced row would silently give another
    // source's texts.
    Q_ASSERT(index >= 0 && index < qsizetype(std::size(kRows)) && kRows[index].source == source);
    return kRows[index];
}

} // namespace

TILLWISE_RAW_VALUES(CategorizationSource, kRows)

QString displayName(CategorizationSource source)
{
    return row(source).displayName.toString();
}

size_t qHash(CategorizationSource source, size_t seed) noexcept
{
    return qHash(row(source).rawValue, seed);
}
