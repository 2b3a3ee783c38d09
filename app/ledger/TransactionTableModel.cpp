/*
 * Turns positions into the filter index's snapshot into a sorted, formatted table. The host's
 * positions are kept as given, and sorting works on a copy of them, so each new sort starts again
 * from the host's order. A view's request for a cell goes from the row number through the sorted
 * copy to the snapshot, and its text comes from stores shared by the const methods. Those stores
 * are checked against the default locale and the time zone whenever they are used, and the chips
 * are also dropped when the custom categories change.
 */
#include "ledger/TransactionTableModel.h"

#include "core/CalendarDates.h"
#include "core/CurrencyCode.h"
#include "core/DisplaySafeText.h"
#include "ledger/RankSort.h"
#include "ledger/TransactionFilterIndex.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/AnyCategory.h"
#include "scope/MacScope.h"
#include "widgets/AppTheme.h"

#include <QColor>
#include <QLocale>

#include <algorithm>

TransactionTableModel::TransactionTableModel(TransactionFilterIndex &index, QObject *parent)
    : QAbstractTableModel(parent)
    , m_index(index)
{
}

void TransactionTableModel::setRows(std::vector<uint32_t> rows)
{
    // Views read the row count and rows from m_order, so it may change only between the begin and
    // end calls. A full reset is used because every row number may now mean another transaction.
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
    // Chips carry names and colours worked out from the old list, so they must go before
    // dataChanged makes the views ask again. Dates and amounts do not depend on the categories and
    // stay.
    m_cellTexts.chips.clear();
    // With no rows the last row would be -1, which makes no valid index, so nothing is announced.
    if (!m_order.empty())
        Q_EMIT dataChanged(index(0, categoryColumn), index(int(m_order.size()) - 1, categoryColumn));
}

void TransactionTableModel::clickHeader(int column)
{
    // The category column is refused because sortRows has no ranks to order it by.
    if (column < 0 || column >= columnCount_ || column == categoryColumn)
        return;
    const auto col = Column(column);
    if (!m_sortOrder.isEmpty() && m_sortOrder.first().column == col) {
        m_sortOrder.first().ascending = !m_sortOrder.first().ascending;
    } else {
        // Taking the column out before putting it in front keeps it from standing twice among the
        // keys; the older keys stay behind it to break ties. From date descending, a click on
        // amount gives amount ascending, then date descending; a second click on amount turns only
        // that key round; a click on date then gives date ascending, then amount descending.
        m_sortOrder.removeIf([col](const SortKey &key) { return key.column == col; });
        m_sortOrder.prepend({col, true});
    }
    beginResetModel();
    sortRows();
    endResetModel();
}

// Must run inside a model reset, as both callers do, since it replaces the order the views read.
void TransactionTableModel::sortRows()
{
    m_order = m_rows;
    // Every key is a rank per snapshot position, worked out once per snapshot: no row
    // and no text is compared here.
    std::vector<RankSort::Key> keys;
    // The keys hold pointers to the index's rank tables, not copies, so those tables must stay in
    // place until the sort is done.
    for (const SortKey &key : std::as_const(m_sortOrder)) {
        switch (key.column) {
        case dateColumn: keys.push_back({&m_index.dateRanks(), key.ascending}); break;
        case counterpartyColumn: keys.push_back({&m_index.merchantRanks(), key.ascending}); break;
        case amountColumn: keys.push_back({&m_index.amountRanks(), key.ascending}); break;
        case categoryColumn:
        case columnCount_: break;
        }
    }
    // A true result means m_order is already sorted. The scratch room is a member so that it can
    // be used again by the next sort.
    if (RankSort::sort(m_order, keys, m_sortRoom))
        return;
    // Keys too many for one 64-bit number: compared one after the other.
    std::stable_sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) {
        // The first key whose ranks differ decides. With amount descending before date ascending,
        // rows ranked 5 and 5 by amount and 2 and 7 by date tie on the amount, and the row with
        // date rank 2 comes first.
        for (const RankSort::Key &key : keys) {
            const uint32_t x = key.ranks->ranks[a], y = key.ranks->ranks[b];
            if (x != y)
                return key.ascending ? x < y : x > y;
        }
        // Equal under every key: neither goes before the other, so the stable sort leaves them as
        // they stood.
        return false;
    });
}

const Transaction &TransactionTableModel::transactionAt(int row) const
{
    // The row is not checked against the order here, so callers must pass one from 0 to rowCount()
    // - 1; data() makes that check before it calls.
    return m_index.snapshot().at(m_order[size_t(row)]);
}

QUuid TransactionTableModel::idAt(int row) const
{
    return transactionAt(row).id();
}

int TransactionTableModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_order.size());
}

int TransactionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnCount_);
}

QString TransactionTableModel::chipName(const Transaction &transaction, const QList<CustomCategory> &customCategories)
{
    const std::optional<AnyCategory> category = AnyCategory::fromRawValue(transaction.categoryRawValue(),
                                                                          customCategories);
    if (!category)
        return QStringLiteral("\u2014");
    // A custom name is text of free length and is cut for the cell; a built-in category's name
    // comes from the translations instead.
    if (const std::optional<CustomCategory> custom = category->customCategory())
        return displayPrefix(custom->name, cellCharacters);
    return L10n::categoryName(category->rawValue());
}

QColor TransactionTableModel::chipColor(const Transaction &transaction, const QList<CustomCategory> &customCategories)
{
    const std::optional<AnyCategory> category = AnyCategory::fromRawValue(transaction.categoryRawValue(),
                                                                          customCategories);
    return category ? category->color() : QColor();
}

// Every use of the stores goes through here, so a change of language or zone is noticed at the
// next cell drawn. The active language is asked for only when the default locale or zone has
// changed, not for each cell.
TransactionTableModel::CellTexts &TransactionTableModel::cellTexts() const
{
    CellTexts &texts = m_cellTexts;
    // The language follows the default locale; the calendar follows TZ.
    const QLocale system;
    const QTimeZone calendar = CalendarDates::current();
    // The flag covers the first call, when a default-built locale may already equal the current
    // one.
    if (!texts.filled || system != texts.system || calendar != texts.calendar) {
        texts.filled = true;
        texts.system = system;
        texts.language = L10n::activeLocale();
        texts.calendar = calendar;
        texts.dates.clear();
        texts.amounts.clear();
        texts.chips.clear();
        texts.noCategory.reset();
    }
    return texts;
}

// The reference points into the store and holds only until the next insertion or clearing, so
// callers copy the name or colour out at once.
const TransactionTableModel::Chip &TransactionTableModel::chipOf(const Transaction &row) const
{
    CellTexts &texts = cellTexts();
    const std::optional<QString> &raw = row.categoryRawValue();
    // Without a raw value there is no key for the hash, so this chip has a place of its own.
    if (!raw) {
        if (!texts.noCategory)
            texts.noCategory = Chip{chipName(row, m_customCategories), chipColor(row, m_customCategories)};
        return *texts.noCategory;
    }
    if (const auto found = texts.chips.constFind(*raw); found != texts.chips.constEnd())
        return *found;
    // At 4096 entries the whole store is emptied and the new chip becomes its first entry, which
    // bounds the memory without tracking which entries are old.
    if (texts.chips.size() >= keptTexts)
        texts.chips.clear();
    return *texts.chips.insert(*raw, Chip{chipName(row, m_customCategories), chipColor(row, m_customCategories)});
}

QVariant TransactionTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_order.size()))
        return {};
    const Transaction &row = transactionAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case dateColumn: {
            CellTexts &texts = cellTexts();
            // The key is the local day, not the instant: rows at 09:00 and 18:30 on one day share
            // a text. Day and text use the same zone, so they cannot disagree.
            const qint64 day = CalendarDates::localDate(row.date(), texts.calendar).toJulianDay();
            if (const auto found = texts.dates.constFind(day); found != texts.dates.constEnd())
                return *found;
            if (texts.dates.size() >= keptTexts)
                texts.dates.clear();
            return *texts.dates.insert(day, macShortDate(row.date(), texts.language, texts.calendar));
        }
        case counterpartyColumn: return displayPrefix(row.merchantKey(), cellCharacters);
        case categoryColumn: return chipOf(row).name;
        case amountColumn: {
            // A row in another currency is written in it; few are, so they are not kept.
            if (const QString &currency = row.currency(); !sameCurrency(currency, u"EUR"))
                return MoneyText::formatted(row.amount(), currency);
            // Keys in this store are bare amounts without a currency, so only euro rows may reach
            // it; otherwise 12.50 in another currency would be shown with the euro text.
            CellTexts &texts = cellTexts();
            if (const auto found = texts.amounts.constFind(row.amount()); found != texts.amounts.constEnd())
                return *found;
            if (texts.amounts.size() >= keptTexts)
                texts.amounts.clear();
            // Euro amounts keep the Belgian form whatever the interface language is.
            static const QLocale belgian(QStringLiteral("nl_BE"));
            return *texts.amounts.insert(row.amount(), IcuFormat::currency(row.amount(), u"EUR", belgian));
        }
        }
        break;
    case Qt::ToolTipRole:
        if (index.column() == counterpartyColumn)
            return displayPrefix(row.description(), tooltipCharacters);
        break;
    case Qt::ForegroundRole:
        // Only a negative amount takes the expense colour; anything else takes the income colour.
        if (index.column() == amountColumn)
            return row.amount().isNegative() ? AppTheme::expense() : AppTheme::income();
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == amountColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case chipColorRole:
        if (index.column() == categoryColumn)
            return chipOf(row).color;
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
    // Follows the alignment data() gives the cells, so each title stands over its column's text.
    if (role == Qt::TextAlignmentRole)
        return int((section == amountColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}
