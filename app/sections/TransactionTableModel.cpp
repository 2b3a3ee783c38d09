/*
 * Presents a chosen subset of the index's transactions as a sortable table without copying them.
 * Rows are positions in the index's snapshot: m_rows keeps them as handed in, m_order holds the
 * same positions sorted, and cell lookups go through m_order. New rows and header clicks both
 * rebuild m_order inside a model reset, while new custom categories only repaint their column.
 */
#include "sections/TransactionTableModel.h"

#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "model/AnyCategory.h"
#include "scope/MacScope.h"
#include "sections/TransactionFilterIndex.h"
#include "widgets/AppTheme.h"

#include <QColor>
#include <QLocale>

#include <algorithm>

TransactionTableModel::TransactionTableModel(TransactionFilterIndex &index, QObject *parent)
    : QAbstractTableModel(parent)
    , m_index(index)
{
}

// The positions must belong to the index's current snapshot, since sorting already looks up dates,
// amounts and ranks with them.
void TransactionTableModel::setRows(std::vector<uint32_t> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    sortRows();
    endResetModel();
}

void TransactionTableModel::setCustomCategories(const QList<CustomCategory> &categories)
{
    if (categories == m_customCategories)
        return;
    m_customCategories = categories;
    // Categories never take part in sorting, so the order stands and a repaint of this column is
    // enough. An empty table is skipped because it has no last row to name.
    if (!m_order.empty())
        Q_EMIT dataChanged(index(0, categoryColumn), index(int(m_order.size()) - 1, categoryColumn));
}

void TransactionTableModel::clickHeader(int column)
{
    if (column < 0 || column >= columnCount_ || column == categoryColumn)
        return;
    const auto col = Column(column);
    // A click on the leading column flips its direction. Another column becomes the leading key,
    // ascending, and the earlier keys stay behind it as tie-breakers: with date leading, a click
    // on amount sorts by amount, then by date.
    if (!m_sortOrder.isEmpty() && m_sortOrder.first().column == col) {
        m_sortOrder.first().ascending = !m_sortOrder.first().ascending;
    } else {
        // Drops the column's older place first, so that it doesn't occur twice in the key list.
        m_sortOrder.removeIf([col](const SortKey &key) { return key.column == col; });
        m_sortOrder.prepend({col, true});
    }
    beginResetModel();
    sortRows();
    endResetModel();
}

void TransactionTableModel::sortRows()
{
    // Restarts from the order handed in, so rows equal on every key don't inherit the order of a
    // previous sort.
    m_order = m_rows;
    const QList<Transaction> &rows = m_index.snapshot();
    const bool byMerchant = std::any_of(m_sortOrder.cbegin(), m_sortOrder.cend(),
                                        [](const SortKey &key) { return key.column == counterpartyColumn; });
    // The ranks are fetched only when a merchant key exists. The same condition guards the
    // counterparty case below, so the pointer isn't null there.
    const std::vector<uint32_t> *ranks = byMerchant ? &m_index.merchantRanks() : nullptr;
    auto compare = [&](uint32_t a, uint32_t b) {
        for (const SortKey &key : m_sortOrder) {
            int order = 0;
            switch (key.column) {
            case dateColumn: {
                const qint64 x = m_index.dateMs(a), y = m_index.dateMs(b);
                order = x < y ? -1 : (x > y ? 1 : 0);
                break;
            }
            case counterpartyColumn: {
                // Compared instead of subtracted: the ranks are unsigned, so 2 - 5 would wrap to a
                // huge number.
                const uint32_t x = (*ranks)[a], y = (*ranks)[b];
                order = x < y ? -1 : (x > y ? 1 : 0);
                break;
            }
            case amountColumn: {
                const auto cmp = rows.at(a).amount() <=> rows.at(b).amount();
                order = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
                break;
            }
            // Leaves order at 0, so the next key decides.
            case categoryColumn:
            case columnCount_:
                break;
            }
            // Equal values never get here, so both directions remain strict orderings, as
            // std::stable_sort requires.
            if (order != 0)
                return key.ascending ? order < 0 : order > 0;
        }
        // Equal on all keys: the stable sort then leaves both rows in the sequence of m_rows.
        return false;
    };
    // The store hands rows newest first, so the default order is usually there already.
    if (!std::is_sorted(m_order.begin(), m_order.end(), compare))
        std::stable_sort(m_order.begin(), m_order.end(), compare);
}

// The row isn't checked here; callers must pass one from 0 to rowCount() - 1, as data() makes sure
// of.
const Transaction &TransactionTableModel::transactionAt(int row) const
{
    return m_index.snapshot().at(m_order[size_t(row)]);
}

QUuid TransactionTableModel::idAt(int row) const
{
    return transactionAt(row).id();
}

int TransactionTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int TransactionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnCount_);
}

// A custom category shows its own name, a built-in one the localized name, and a raw value that
// resolves to no category a dash.
QString TransactionTableModel::chipName(const Transaction &transaction, const QList<CustomCategory> &customCategories)
{
    const std::optional<AnyCategory> category = AnyCategory::fromRawValue(transaction.categoryRawValue(),
                                                                          customCategories);
    if (!category)
        return QStringLiteral("\u2014");
    if (const std::optional<CustomCategory> custom = category->customCategory())
        return custom->name;
    return L10n::categoryName(category->rawValue());
}

// Without a category the colour is an invalid QColor.
QColor TransactionTableModel::chipColor(const Transaction &transaction, const QList<CustomCategory> &customCategories)
{
    const std::optional<AnyCategory> category = AnyCategory::fromRawValue(transaction.categoryRawValue(),
                                                                          customCategories);
    return category ? category->color() : QColor();
}

QVariant TransactionTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_order.size()))
        return {};
    const Transaction &row = transactionAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case dateColumn: return macShortDate(row.date());
        case counterpartyColumn: return row.merchantKey();
        case categoryColumn: return chipName(row, m_customCategories);
        case amountColumn: {
            // Amounts keep Belgian formatting whatever the language of the texts, unlike the date
            // column; the locale is built once and reused.
            static const QLocale belgian(QStringLiteral("nl_BE"));
            return IcuFormat::currency(row.amount(), u"EUR", belgian);
        }
        }
        break;
    case Qt::ToolTipRole:
        if (index.column() == counterpartyColumn)
            return row.description();
        break;
    case Qt::ForegroundRole:
        if (index.column() == amountColumn)
            return row.amount().isNegative() ? AppTheme::expense() : AppTheme::income();
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == amountColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    // CategoryChipDelegate reads this together with the display text to draw the chip.
    case chipColorRole:
        if (index.column() == categoryColumn)
            return chipColor(row, m_customCategories);
        break;
    case idRole:
        return row.id();
    }
    return {};
}

QVariant TransactionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case dateColumn: return L10n::select_date();
        case counterpartyColumn: return L10n::column_role_counterparty();
        case categoryColumn: return L10n::category_label();
        case amountColumn: return L10n::amount();
        }
    }
    // Mirrors the alignment of the cells, so the amount title stands above its right-aligned
    // figures.
    if (role == Qt::TextAlignmentRole)
        return int((section == amountColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}
