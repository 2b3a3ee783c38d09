#include "sections/rules/CustomCategoriesModel.h"

#include "core/Color.h"
#include "localization/LocaleText.h"
#include "sections/rules/PaneRowDelegate.h"
#include "widgets/AppTheme.h"
#include "widgets/ViewText.h"

void CustomCategoriesModel::setRows(QList<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int CustomCategoriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CustomCategoriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return ViewText::itemText(row.category.name);
    case PaneRowDelegate::SymbolRole:
        return row.category.iconName;
    case PaneRowDelegate::TintRole:
        // A colour text that does not read falls back to the accent colour.
        return colorFromHex(row.category.colorHex).value_or(AppTheme::gradientStart());
    case PaneRowDelegate::TrailingRole:
        return LocaleText::count(row.count);
    default:
        return {};
    }
}
