/*
 * Describes the window's sections and their groups from two constant tables, so names, title keys,
 * icons and grouping are data and not spread over switches. An enum value serves as the index of
 * its row, which makes row order part of the contract with the enums in the header. The raw value
 * functions go through lookup objects built from the same tables on first use. The lists of
 * sections start from the full case list, are narrowed to one group and then, when an entity is
 * given, lose the sections hidden for its kind.
 */
#include "shell/MacSection.h"

#include "core/RawValueIndex.h"
#include "localization/L10n.h"
#include "model/FinancialEntity.h"

namespace {

// The views point at string literals, which live as long as the program, so the table can be
// constexpr. Callers get owned copies through toString().
struct SectionRow
{
    QStringView rawValue;
    MacSectionGroup group;
    QStringView titleKey;
    QStringView iconName;
};

// The sidebar, top to bottom.
constexpr SectionRow sectionRows[] = {
    {u"journal", MacSectionGroup::overview, u"tab_journal", u"house"},
    {u"goals", MacSectionGroup::overview, u"tab_goals", u"target"},
    {u"emergencyFund", MacSectionGroup::overview, u"mac_nav_emergency_fund", u"shield"},
    {u"budgets", MacSectionGroup::overview, u"mac_nav_budgets", u"chart.pie"},
    {u"insights", MacSectionGroup::understand, u"tab_insights", u"chart.bar"},
    {u"askAI", MacSectionGroup::understand, u"mac_ai_title", u"sparkles"},
    {u"financialHealth", MacSectionGroup::understand, u"financial_health", u"heart"},
    {u"forecast", MacSectionGroup::understand, u"mac_nav_forecast", u"chart.line.uptrend.xyaxis"},
    {u"subscriptions", MacSectionGroup::understand, u"category_subscriptions", u"creditcard"},
    {u"netWorth", MacSectionGroup::wealth, u"mac_nav_net_worth", u"building.columns"},
    {u"fire", MacSectionGroup::wealth, u"mac_nav_fire", u"flame"},
    {u"whatIf", MacSectionGroup::wealth, u"mac_nav_what_if", u"arrow.triangle.branch"},
    {u"progressJournal", MacSectionGroup::wealth, u"progress_journal", u"book"},
    {u"transactions", MacSectionGroup::manage, u"mac_nav_transactions", u"list.bullet.rectangle"},
    {u"accounts", MacSectionGroup::manage, u"mac_nav_accounts", u"wallet.bifold"},
    {u"entities", MacSectionGroup::manage, u"entities_title", u"person.2.crop.square.stack"},
    {u"portfolio", MacSectionGroup::manage, u"portfolio_title", u"square.grid.2x2"},
    {u"rules", MacSectionGroup::manage, u"mac_nav_rules", u"line.3.horizontal.decrease"},
    {u"data", MacSectionGroup::manage, u"mac_data_title", u"externaldrive"},
};
// Checks the number of rows, not their order: a new section needs its row at the same position as
// its enumerator in MacSection.
static_assert(std::size(sectionRows) == 19);

struct GroupRow
{
    QStringView rawValue;
    QStringView titleKey;
};

// Indexed by MacSectionGroup, so the rows follow the order of that enum. A new group needs a row
// here and an entry in allCases<MacSectionGroup>().
constexpr GroupRow groupRows[] = {
    {u"overview", u"mac_group_overview"},
    {u"understand", u"mac_group_understand"},
    {u"wealth", u"mac_group_wealth"},
    {u"manage", u"mac_group_manage"},
};

// Built on the first call and kept from then on; C++ makes the initialisation of a local static
// run once even when threads race for it.
const RawValueIndex<MacSection> &sectionIndex()
{
    static const RawValueIndex<MacSection> index(sectionRows);
    return index;
}

const RawValueIndex<MacSectionGroup> &groupIndex()
{
    static const RawValueIndex<MacSectionGroup> index(groupRows);
    return index;
}

// Plain array access with no range check, so the value must be a real enumerator: netWorth is 9
// and reads row 9.
const SectionRow &row(MacSection section) { return sectionRows[int(section)]; }

} // namespace

QString rawValue(MacSection section) { return sectionIndex().text(section); }
template<> std::optional<MacSection> fromRawValue<MacSection>(QStringView raw) { return sectionIndex().find(raw); }
// Counts over the table and casts each index back to the enum, so the list has the table's order.
// The reference stays valid because the list is a static.
template<> const QList<MacSection> &allCases<MacSection>()
{
    static const QList<MacSection> cases = [] {
        QList<MacSection> out;
        for (std::size_t i = 0; i < std::size(sectionRows); ++i)
            out.append(MacSection(i));
        return out;
    }();
    return cases;
}

QString rawValue(MacSectionGroup group) { return groupIndex().text(group); }
template<> std::optional<MacSectionGroup> fromRawValue<MacSectionGroup>(QStringView raw) { return groupIndex().find(raw); }
template<> const QList<MacSectionGroup> &allCases<MacSectionGroup>()
{
    static const QList<MacSectionGroup> cases = {MacSectionGroup::overview, MacSectionGroup::understand,
                                                 MacSectionGroup::wealth, MacSectionGroup::manage};
    return cases;
}

MacSectionGroup MacSectionInfo::group(MacSection section) { return row(section).group; }
QString MacSectionInfo::titleKey(MacSection section) { return row(section).titleKey.toString(); }
// The table holds only the key; the text is asked of L10n on each call and not kept here.
QString MacSectionInfo::title(MacSection section) { return L10n::string(row(section).titleKey); }
QString MacSectionInfo::iconName(MacSection section) { return row(section).iconName.toString(); }

// Sections not named here answer false, so a new section gets the plain behaviour until it is
// added; the same goes for spansAllEntities.
bool MacSectionInfo::listsTransactions(MacSection section)
{
    return section == MacSection::journal || section == MacSection::transactions;
}

bool MacSectionInfo::spansAllEntities(MacSection section)
{
    return section == MacSection::accounts || section == MacSection::portfolio;
}

QString MacSectionInfo::titleKey(MacSectionGroup group) { return groupRows[int(group)].titleKey.toString(); }
QString MacSectionInfo::title(MacSectionGroup group) { return L10n::string(groupRows[int(group)].titleKey); }

// Filters the full list and keeps its order: wealth gives netWorth, fire, whatIf, progressJournal.
QList<MacSection> MacSectionInfo::sections(MacSectionGroup group)
{
    QList<MacSection> out;
    for (MacSection section : allCases<MacSection>())
        if (row(section).group == group)
            out.append(section);
    return out;
}

// No entity hides nothing, and neither does a personal or household one. The test lists the kinds
// that show everything, so a newly added kind hides the three sections until it is named here.
bool MacSectionInfo::isHidden(MacSection section, const std::shared_ptr<FinancialEntity> &entity)
{
    if (!entity)
        return false;
    const EntityKind kind = entity->kind();
    if (kind == EntityKind::personal || kind == EntityKind::household)
        return false;
    return section == MacSection::financialHealth || section == MacSection::fire || section == MacSection::whatIf;
}

// With an entity that is neither personal nor household, wealth shrinks from four sections to
// netWorth and progressJournal, while overview and manage stay whole.
QList<MacSection> MacSectionInfo::sections(MacSectionGroup group, const std::shared_ptr<FinancialEntity> &entity)
{
    QList<MacSection> out;
    for (MacSection section : sections(group))
        if (!isHidden(section, entity))
            out.append(section);
    return out;
}
