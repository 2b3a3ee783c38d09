#pragma once

#include "ledger/RankSort.h"
#include "model/CustomCategory.h"
#include "model/Transaction.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QLocale>
#include <QTimeZone>
#include <QList>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

class TransactionFilterIndex;

// The rows of the transaction table: positions into the filter index's snapshot (no row
// is copied), in the order of the sort keys; rows equal under every key keep the
// snapshot's order. GUI thread. The index must outlive the model.
class TransactionTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { dateColumn, counterpartyColumn, categoryColumn, amountColumn, columnCount_ };
    enum Role {
        // The category chip: its colour (invalid: no category, the cell shows a dash).
        chipColorRole = Qt::UserRole + 1,
        idRole,
    };
    struct SortKey
    {
        Column column;
        bool ascending;
        bool operator==(const SortKey &) const = default;
    };

    explicit TransactionTableModel(TransactionFilterIndex &index, QObject *parent = nullptr);

    // New rows (positions into the index's snapshot, in its order), sorted and shown.
    void setRows(std::vector<uint32_t> rows);
    void setCustomCategories(const QList<CustomCategory> &categories);
    const QList<CustomCategory> &customCategories() const { return m_customCategories; }

    // The keys, first one deciding; starts as the date, newest first.
    const QList<SortKey> &sortOrder() const { return m_sortOrder; }
    // A click on a header: its column becomes the first key (ascending), or, when it is
    // already first, reverses. The category column does not sort.
    void clickHeader(int column);

    // In the host's order (before sorting).
    const std::vector<uint32_t> &hostRows() const { return m_rows; }
    const Transaction &transactionAt(int row) const;
    QUuid idAt(int row) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The chip's text: the custom name or the built-in category's name; "—" without one.
    static QString chipName(const Transaction &transaction, const QList<CustomCategory> &customCategories);
    static QColor chipColor(const Transaction &transaction, const QList<CustomCategory> &customCategories);

private:
    void sortRows();
    // The cells' texts, kept while the language, the calendar zone and the custom
    // categories stay: a page shows the same days, amounts and categories again and again,
    // and formatting them is most of what a cell costs. Each store starts afresh when full.
    struct Chip
    {
        QString name;
        QColor color;
    };
    struct CellTexts
    {
        bool filled = false;
        QLocale system;    // the default locale the language was worked out from
        QLocale language;  // the texts' language
        QTimeZone calendar;
        QHash<qint64, QString> dates;  // by local day
        QHash<Decimal, QString> amounts;
        QHash<QString, Chip> chips;  // by raw value
        std::optional<Chip> noCategory;
    };
    static constexpr qsizetype keptTexts = 4096;
    CellTexts &cellTexts() const;
    const Chip &chipOf(const Transaction &row) const;

    TransactionFilterIndex &m_index;
    std::vector<uint32_t> m_rows;
    std::vector<uint32_t> m_order;
    RankSort::Scratch m_sortRoom;
    QList<CustomCategory> m_customCategories;
    QList<SortKey> m_sortOrder{{dateColumn, false}};
    mutable CellTexts m_cellTexts;
};
