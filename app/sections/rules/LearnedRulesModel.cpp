/*
 * Feeds the rules list from positions into a list that the pane owns: with positions {0, 3, 5},
 * row 2 reads rule 5. show() swaps list and positions inside one model reset; data() then answers
 * the view and PaneRowDelegate role by role.
 */
#include "sections/rules/LearnedRulesModel.h"

#include "core/Color.h"
#include "localization/L10n.h"
#include "sections/rules/PaneRowDelegate.h"
#include "widgets/ViewText.h"

void LearnedRulesModel::show(const QList<LearnedRuleRow> *rules, std::vector<int> shown, bool globalBadges)
{
    beginResetModel();
    m_rules = rules;
    m_shown = std::move(shown);
    m_globalBadges = globalBadges;
    endResetModel();
}

int LearnedRulesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rules ? 0 : int(m_shown.size());
}

QVariant LearnedRulesModel::data(const QModelIndex &index, int role) const
{
    // rowCount() is 0 before the first show(), so this check also keeps row() away from the null
    // list.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LearnedRuleRow &rule = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return ViewText::itemText(rule.merchantKey);
    case PaneRowDelegate::SymbolRole:
        return iconName(rule.category);
    case PaneRowDelegate::TintRole:
        return colorFromHex(colorHex(rule.category)).value_or(QColor(Qt::gray));
    case PaneRowDelegate::BadgeRole:
        return m_globalBadges && !rule.entityId ? L10n::rule_global_badge() : QString();
    case PaneRowDelegate::SubtitleRole: {
        // Each category name is looked up once and then kept; the hash is mutable because data()
        // is const.
        auto found = m_categoryNames.find(int(rule.category));
        if (found == m_categoryNames.end())
            found = m_categoryNames.insert(int(rule.category), L10n::categoryName(rawValue(rule.category)));
        return *found;
    }
    case PaneRowDelegate::TrailingRole:
        return L10n::used_count(rule.usageCount);
    default:
        return {};
    }
}
