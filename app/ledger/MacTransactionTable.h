#pragma once

#include "ledger/TransactionTableModel.h"
#include "model/AnyCategory.h"
#include "scope/MacScope.h"

#include <QFrame>
#include <QPair>
#include <QPixmap>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QMenu;

class QStackedWidget;
class QTableView;
class QToolButton;
class TransactionFilterIndex;
class TransactionStore;
class WindowSelection;

// The transactions card: a header with the row count for the period, then the empty
// state, or the bulk bar (while rows are selected) over a sortable table with multiple
// selection. Keeps the window's selection limited to the rows it lists; sets categories
// and deletes through the store, and shows the store's failure when a change is refused.
// GUI thread. Store, selection and index must outlive it.
class MacTransactionTable : public QFrame
{
    Q_OBJECT

public:
    // noData: the account picked (none: the environment) has no row at all; emptyPeriod:
    // it has rows, none in the period shown.
    enum class EmptyContext { noData, filtered, filteredUncategorizedOnly, emptyPeriod };
    // Why the rows that `filter` lets through of `rows` (the environment's) are none.
    static EmptyContext emptyContext(const TransactionScope &filter, const QList<Transaction> &rows);

    // Minimum and ideal width of each column, in column order.
    struct ColumnWidth
    {
        int minimum;
        int ideal;
    };
    static constexpr ColumnWidth columnWidths[4] = {{96, 110}, {140, 220}, {120, 150}, {96, 120}};
    static constexpr int rowHeight = 28;
    // What a category cell keeps beside its chip, and the pixel its capsule rounds up.
    static constexpr int chipCellMargins = 6 + 4 + 1;
    static constexpr int bulkMenuWidth = 200;
    static constexpr qreal cornerRadius = 12;

    MacTransactionTable(TransactionStore &store, WindowSelection &selection, TransactionFilterIndex &index,
                        QWidget *parent = nullptr);

    // New rows: positions into the index's snapshot, in its order. The first rows, and
    // every change of the ids listed, drop the selected ids not listed.
    void setRows(std::vector<uint32_t> rows, const QString &periodLabel, EmptyContext emptyContext);
    void setOnClearFilters(std::function<void()> action) { m_onClearFilters = std::move(action); refreshEmptyState(); }

    // The context menu's and the Delete key's work: two or more rows ask first.
    void deleteRows(const QSet<QUuid> &ids);
    // Category on the ids, no subcategory; the selection stays.
    void applyCategory(const QSet<QUuid> &ids, const AnyCategory &category);
    // The menu for the rows under the pointer (the selection when it holds that row).
    QMenu *contextMenu(const QSet<QUuid> &ids, QWidget *parent);
    // The ids a context menu at a row acts on.
    QSet<QUuid> menuIds(int row) const;

    // Wide enough for the four columns side by side: the date and amount as they are, the
    // counterparty at its minimum and the widest chip (up to `widestChipColumn`), so a
    // narrow window takes the room from its side columns before the amounts scroll away.
    QSize minimumSizeHint() const override;
    // At most what the smallest window leaves it beside the sidebar and the inspector.
    static constexpr int widestChipColumn = 180;

    TransactionTableModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    QWidget *bulkBar() const { return m_bulkBar; }
    QToolButton *bulkMenuButton() const { return m_bulkMenuButton; }
    QLabel *bulkCountLabel() const { return m_bulkCount; }
    QLabel *countLabel() const { return m_count; }
    QWidget *emptyState() const { return m_emptyPage; }
    QMessageBox *pendingDeletion() const { return m_pendingDeletion.data(); }
    EmptyContext emptyContext() const { return m_emptyContext; }
    // Puts the window's selection on the table rows (after a reset of the rows).
    void restoreSelection();

private:
    void writeSelectionFromView();
    // Whether `rows` list other ids than the rows shown (false before the first rows).
    bool listsOtherIds(const std::vector<uint32_t> &rows) const;
    // The selected ids the rows shown list: what the bulk actions act on.
    MacSelection listedSelection() const;
    // Drops the selected ids the rows shown do not list.
    void pruneSelection();
    void refreshHeader();
    void refreshEmptyState();
    void refreshBulkBar();
    void fillCategoryMenu(QMenu *menu, const std::function<QSet<QUuid>()> &ids);
    void performDeletion(const QSet<QUuid> &ids);
    // The counterparty column takes the room the others leave, down to its minimum; the
    // category column is as wide as the widest chip of the ledger's rows while that room lasts.
    void fitColumns();
    // The names of the categories the snapshot's rows carry, once per snapshot.
    void collectChipNames();
    // The width the widest chip of the ledger's rows asks of its column.
    int chipColumnNeed() const;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    TransactionStore &m_store;
    WindowSelection &m_selection;
    TransactionFilterIndex &m_index;
    TransactionTableModel *m_model;
    QTableView *m_view;
    QLabel *m_count;
    QStackedWidget *m_stack;
    QWidget *m_tablePage;
    QWidget *m_emptyPage;
    QWidget *m_bulkBar;
    QLabel *m_bulkCount;
    QToolButton *m_bulkMenuButton;
    QMenu *m_bulkMenu;
    QPointer<QMessageBox> m_pendingDeletion;

    QString m_periodLabel;
    EmptyContext m_emptyContext = EmptyContext::noData;
    std::function<void()> m_onClearFilters;
    // The snapshot the shown rows point into (shared, not copied); none before the first rows.
    std::optional<QList<Transaction>> m_listedSnapshot;
    QStringList m_chipNames;
    std::optional<quint64> m_chipGeneration;  // none before the first rows
    QList<CustomCategory> m_chipCustoms;
    bool m_restoring = false;
    bool m_writing = false;
    // A card of the smallest size, outline antialiased, for paintEvent() to copy from.
    QPixmap m_cardPicture;
    QPair<QColor, QColor> m_cardColors;  // outside, inside
    QList<QColor> m_cardEdge;            // the edge's colours, outermost first
};
