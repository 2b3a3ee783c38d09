/*
 * Lists rows of a shared snapshot in a self-painted card and keeps the model's rows, the view's
 * selection and the window's selected ids in step. New rows enter through setRows(), which
 * compares them with the old ones, prunes the selection, fits the columns and refreshes the parts
 * around the table. Selection changes travel both ways between view and window, and m_restoring
 * and m_writing keep one direction from setting off the other. The menus, the bulk bar and the
 * Delete key end in applyCategory() or deleteRows(), which hand ids to the store and show its
 * error on failure.
 */
#include "ledger/MacTransactionTable.h"

#include "ledger/CategoryChipDelegate.h"
#include "ledger/SortArrowHeader.h"
#include "ledger/TableScrollBar.h"
#include "ledger/TransactionCellDelegate.h"
#include "ledger/TransactionFilterIndex.h"
#include "localization/L10n.h"
#include "model/TransactionCategory.h"
#include "scope/WindowSelection.h"
#include "stores/CustomCategoryStore.h"
#include "stores/TransactionStore.h"
#include "widgets/MacCategoryChip.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

MacTransactionTable::MacTransactionTable(TransactionStore &store, WindowSelection &selection,
                                         TransactionFilterIndex &index, QWidget *parent)
    : QFrame(parent)
    , m_store(store)
    , m_selection(selection)
    , m_index(index)
    , m_model(new TransactionTableModel(index, this))
{
    setObjectName(QStringLiteral("transactionTable"));
    // paintEvent() covers every pixel, corners included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The card is painted here (paintEvent), not by a style sheet, which would slow down
    // the painting of every cell.
    auto *layout = new QVBoxLayout(this);
    // The one-pixel margin keeps the children off the outline that paintEvent() draws.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 12);
    auto *title = new QLabel(L10n::mac_nav_transactions(), header);
    title->setFont(ViewText::scaled(font(), 1.0, QFont::DemiBold));
    m_count = new QLabel(header);
    m_count->setObjectName(QStringLiteral("transactionCount"));
    m_count->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_count->setForegroundRole(QPalette::PlaceholderText);
    // The count takes all the row leaves the title, whatever its text: a longer text (a
    // date range) then never waits for the row to be laid out again.
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_count->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    headerRow->addWidget(title);
    headerRow->addWidget(m_count, 1);
    layout->addWidget(header);

    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    m_tablePage = new QWidget(m_stack);
    auto *tableLayout = new QVBoxLayout(m_tablePage);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);

    m_bulkBar = new QWidget(m_tablePage);
    m_bulkBar->setObjectName(QStringLiteral("bulkBar"));
    QColor tint = palette().color(QPalette::Highlight);
    // Translucent, so the card's base colour shows through the bar.
    tint.setAlphaF(0.18f);
    QPalette bulkPalette = m_bulkBar->palette();
    bulkPalette.setColor(QPalette::Window, tint);
    m_bulkBar->setPalette(bulkPalette);
    m_bulkBar->setAutoFillBackground(true);
    auto *bulkRow = new QHBoxLayout(m_bulkBar);
    bulkRow->setContentsMargins(16, 8, 16, 8);
    bulkRow->setSpacing(12);
    m_bulkCount = new QLabel(m_bulkBar);
    m_bulkCount->setObjectName(QStringLiteral("bulkCount"));
    m_bulkCount->setFont(ViewText::scaled(font(), 0.95, QFont::Medium));
    m_bulkMenuButton = new QToolButton(m_bulkBar);
    m_bulkMenuButton->setObjectName(QStringLiteral("bulkSetCategory"));
    m_bulkMenuButton->setText(L10n::mac_bulk_set_category());
    m_bulkMenuButton->setPopupMode(QToolButton::InstantPopup);
    m_bulkMenuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_bulkMenuButton->setFixedWidth(bulkMenuWidth);
    m_bulkMenu = new QMenu(m_bulkMenuButton);
    m_bulkMenuButton->setMenu(m_bulkMenu);
    // Filled anew at each opening, so the menu has the custom categories of that moment. The ids
    // are looked up only when an entry is chosen.
    connect(m_bulkMenu, &QMenu::aboutToShow, this, [this] {
        m_bulkMenu->clear();
        fillCategoryMenu(m_bulkMenu, [this] { return listedSelection(); });
    });
    auto *deselect = ViewText::linkButton(L10n::mac_bulk_deselect(), m_bulkBar);
    deselect->setObjectName(QStringLiteral("bulkDeselect"));
    // Clears the window's ids rather than the view's rows; the handler of WindowSelection::changed
    // below brings the view along.
    connect(deselect, &QPushButton::clicked, this, [this] { m_selection.setIds({}); });
    bulkRow->addWidget(m_bulkCount);
    bulkRow->addWidget(m_bulkMenuButton);
    bulkRow->addStretch(1);
    bulkRow->addWidget(deselect);
    tableLayout->addWidget(m_bulkBar);

    m_view = new QTableView(m_tablePage);
    m_view->setObjectName(QStringLiteral("transactionTableView"));
    m_view->setModel(m_model);
    m_view->setVerticalScrollBar(new TableScrollBar(Qt::Vertical, m_view));
    m_view->setItemDelegate(new TransactionCellDelegate(m_view));
    m_view->setItemDelegateForColumn(TransactionTableModel::categoryColumn, new CategoryChipDelegate(m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setShowGrid(false);
    m_view->setAlternatingRowColors(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *rows = m_view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(rowHeight);
    rows->setDefaultSectionSize(rowHeight);
    m_view->setHorizontalHeader(new SortArrowHeader(Qt::Horizontal, m_view));
    QHeaderView *columns = m_view->horizontalHeader();
    columns->setHighlightSections(false);
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(true);
    columns->setSortIndicator(TransactionTableModel::dateColumn, Qt::DescendingOrder);
    columns->setStretchLastSection(false);
    // The header takes a single minimum for all columns, here 96. The columns with a larger
    // minimum are held to it by the sectionResized handler.
    columns->setMinimumSectionSize(columnWidths[0].minimum);
    for (int c = 0; c < 4; ++c) {
        columns->setSectionResizeMode(c, QHeaderView::Interactive);
        columns->resizeSection(c, columnWidths[c].ideal);
    }
    // Dragging column 1 down to 100 sets it back to 140. That call sends the signal again with
    // 140, which is not below the minimum, so the nesting ends there.
    connect(columns, &QHeaderView::sectionResized, this, [columns](int column, int, int size) {
        if (column >= 0 && column < 4 && size < columnWidths[column].minimum)
            columns->resizeSection(column, columnWidths[column].minimum);
    });
    // The model decides the order, so the arrow is set from its first sort key and not from what
    // the header did on the click. The ids are then selected again at the rows they have moved to.
    connect(columns, &QHeaderView::sectionClicked, this, [this, columns](int column) {
        m_model->clickHeader(column);
        const TransactionTableModel::SortKey first = m_model->sortOrder().first();
        columns->setSortIndicator(first.column, first.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        restoreSelection();
    });
    m_view->viewport()->installEventFilter(this);
    tableLayout->addWidget(m_view, 1);
    m_stack->addWidget(m_tablePage);

    m_emptyPage = new QWidget(m_stack);
    m_emptyPage->setObjectName(QStringLiteral("emptyState"));
    m_stack->addWidget(m_emptyPage);

    // setModel() gives the view its selection model, so this connection has to come after it.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MacTransactionTable::writeSelectionFromView);
    // While m_writing is set the change came from this class, and putting it back on the view
    // would be needless work in the middle of the user's selecting. The bulk bar follows in either
    // case.
    connect(&m_selection, &WindowSelection::changed, this, [this] {
        if (!m_writing)
            restoreSelection();
        refreshBulkBar();
    });
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_view->indexAt(at);
        if (!index.isValid())
            return;
        // The ids are settled when the menu opens. popup() returns at once, so the menu has to
        // delete itself on closing.
        QMenu *menu = contextMenu(menuIds(index.row()), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_view->viewport()->mapToGlobal(at));
    });
    // The shortcut works only while the table view or a child of it has the focus, so Delete in
    // another field of the window does not reach the rows.
    auto *deleteKey = new QShortcut(QKeySequence::Delete, m_view, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(deleteKey, &QShortcut::activated, this, [this] {
        if (const MacSelection listed = listedSelection(); !listed.isEmpty())
            deleteRows(listed);
    });

    // Without rows this shows the empty page, in the noData state that m_emptyContext starts with.
    refreshHeader();
    refreshEmptyState();
    refreshBulkBar();
}

// The order of steps matters: the new rows are compared with the old ones before those are
// replaced, the selection is pruned before it is put on the view, and the bulk bar counts last.
void MacTransactionTable::setRows(std::vector<uint32_t> rows, const QString &periodLabel, EmptyContext emptyContext)
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "MacTransactionTable", "used off the GUI thread");
    m_periodLabel = periodLabel;
    m_emptyContext = emptyContext;
    // The chip check further down reads these back from the model, so they have to be set before
    // it.
    m_model->setCustomCategories(m_store.customCategoryStore().categories());
    // The first rows too: a selection made under another scope (another entity, account
    // or month, in the other list) must not act from out of view.
    const bool idsChanged = !m_listedSnapshot || listsOtherIds(rows);
    // listsOtherIds() needed the old snapshot together with the model's old rows, so both are
    // replaced only after it.
    m_listedSnapshot = m_index.snapshot();
    {
        // Replacing the rows can change the view's selection. Without the flag
        // writeSelectionFromView() would pass that on and lose the window's ids before they are
        // restored.
        const QScopedValueRollback<bool> guard(m_restoring, true);
        m_model->setRows(std::move(rows));
    }
    if (idsChanged)
        pruneSelection();
    // An unset generation differs from every number, so the first call gets in here. Custom
    // categories are compared too, as a rename alters chip names without a new snapshot being
    // needed.
    if (m_index.generation() != m_chipGeneration || m_model->customCategories() != m_chipCustoms) {
        // minimumSizeHint() depends on this width, so the parent layout is told only when it
        // changed. On the first call there are no names yet and it is the bare 11 pixels of cell
        // margins.
        const int before = chipColumnNeed();
        collectChipNames();
        fitColumns();
        if (chipColumnNeed() != before)
            updateGeometry();
    }
    restoreSelection();
    refreshHeader();
    refreshEmptyState();
    refreshBulkBar();
}

// Compares counts first, then positions if both lists point into the same snapshot, else the ids
// pair by pair. The same ids in another order count as different; that costs only a pruning that
// finds nothing to drop.
bool MacTransactionTable::listsOtherIds(const std::vector<uint32_t> &rows) const
{
    if (!m_listedSnapshot)
        return false;  // the first rows given
    const std::vector<uint32_t> &listed = m_model->hostRows();
    if (listed.size() != rows.size())
        return true;
    const QList<Transaction> &before = *m_listedSnapshot;
    const QList<Transaction> &now = m_index.snapshot();
    // Within one snapshot the same positions are the same rows.
    if (before.constData() == now.constData() && before.size() == now.size())
        return listed != rows;
    // Across snapshots a position proves nothing: one row inserted at the front moves an unchanged
    // row from 4 to 5, so the ids are compared.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (before.at(listed[i]).id() != now.at(rows[i]).id())
            return true;
    }
    return false;
}

// Walks the listed rows and keeps those whose id is selected, so ids out of view drop out. The
// model's rows are read as positions in the index's current snapshot, so the two have to belong
// together, as they do after setRows().
MacSelection MacTransactionTable::listedSelection() const
{
    const MacSelection &selected = m_selection.ids();
    if (selected.isEmpty())
        return selected;
    const QList<Transaction> &snapshot = m_index.snapshot();
    MacSelection kept;
    for (const uint32_t row : m_model->hostRows()) {
        const QUuid &id = snapshot.at(row).id();
        if (selected.contains(id))
            kept.insert(id);
    }
    return kept;
}

// What is kept is a subset of what was selected, so equal sizes mean equal sets. With m_writing
// set the change refreshes the bulk bar but leaves the view alone; setRows() restores the view
// afterwards.
void MacTransactionTable::pruneSelection()
{
    const MacSelection &selected = m_selection.ids();
    if (selected.isEmpty())
        return;
    const MacSelection kept = listedSelection();
    // Written back only when it shrank.
    if (kept.size() != selected.size()) {
        const QScopedValueRollback<bool> guard(m_writing, true);
        m_selection.setIds(kept);
    }
}

// Goes from ids to rows, so a selection survives sorting and new rows. m_restoring keeps the
// view's signals from being written back as if the user had made them.
void MacTransactionTable::restoreSelection()
{
    const QScopedValueRollback<bool> guard(m_restoring, true);
    QItemSelectionModel *model = m_view->selectionModel();
    const MacSelection &ids = m_selection.ids();
    if (ids.isEmpty()) {
        model->clearSelection();
        return;
    }
    // Runs of neighbouring selected rows become one range each.
    QItemSelection ranges;
    const int count = m_model->rowCount();
    const int lastColumn = TransactionTableModel::columnCount_ - 1;
    int start = -1;
    // Runs one step past the last row, where `on` is false, to close a run that reaches the end.
    // Selected rows 2, 3, 4 and 7 give the ranges 2 to 4 and 7 to 7.
    for (int row = 0; row <= count; ++row) {
        const bool on = row < count && ids.contains(m_model->idAt(row));
        if (on && start < 0)
            start = row;
        if (!on && start >= 0) {
            ranges.append(QItemSelectionRange(m_model->index(start, 0), m_model->index(row - 1, lastColumn)));
            start = -1;
        }
    }
    model->select(ranges, QItemSelectionModel::ClearAndSelect);
}

// Reads the whole selection of the view, not just the change signalled, and replaces the window's
// ids with it. The set takes care of rows that occur in more than one range.
void MacTransactionTable::writeSelectionFromView()
{
    if (m_restoring)
        return;
    MacSelection ids;
    for (const QItemSelectionRange &range : m_view->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            ids.insert(m_model->idAt(row));
    }
    const QScopedValueRollback<bool> guard(m_writing, true);
    m_selection.setIds(ids);
}

// Active filters decide first, and among them uncategorizedOnly wins even if others are set as
// well. Without filters, an account with rows in March but none in the April shown gives
// emptyPeriod, and one with no rows gives noData. With no account picked, a single row of any
// account is enough for emptyPeriod.
MacTransactionTable::EmptyContext MacTransactionTable::emptyContext(const TransactionScope &filter,
                                                                   const QList<Transaction> &rows)
{
    if (filter.hasActiveFilters())
        return filter.uncategorizedOnly ? EmptyContext::filteredUncategorizedOnly : EmptyContext::filtered;
    const bool anyRow = std::any_of(rows.cbegin(), rows.cend(), [&](const Transaction &row) {
        return !filter.accountId || row.accountId() == filter.accountId;
    });
    return anyRow ? EmptyContext::emptyPeriod : EmptyContext::noData;
}

void MacTransactionTable::refreshHeader()
{
    m_count->setText(L10n::mac_count_in_period(qint64(m_model->rowCount()), m_periodLabel));
}

void MacTransactionTable::refreshEmptyState()
{
    const bool empty = m_model->rowCount() == 0;
    m_stack->setCurrentWidget(empty ? m_emptyPage : m_tablePage);
    if (!empty)
        return;
    // The page is rebuilt from scratch. The old layout has to go first, since a widget that still
    // has one does not accept another, and deleting a layout leaves its widgets to be deleted
    // separately.
    delete m_emptyPage->layout();
    qDeleteAll(m_emptyPage->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    auto *layout = new QVBoxLayout(m_emptyPage);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(8);
    layout->addStretch(1);

    // These two values stand for noData; the branches below replace them for the other states.
    QString symbol = QStringLiteral("tray");
    QString text = L10n::mac_no_transactions();
    if (m_emptyContext == EmptyContext::filteredUncategorizedOnly) {
        symbol = QStringLiteral("checkmark.circle");
        text = L10n::mac_all_categorized(m_periodLabel);
    } else if (m_emptyContext == EmptyContext::filtered) {
        symbol = QStringLiteral("line.3.horizontal.decrease.circle");
        text = L10n::mac_filter_no_matches();
    } else if (m_emptyContext == EmptyContext::emptyPeriod) {
        // Rows elsewhere: the period has none, not the ledger.
        symbol = QStringLiteral("calendar");
        text = L10n::mac_no_transactions_in_period(m_periodLabel);
    }
    auto *icon = new QLabel(m_emptyPage);
    icon->setObjectName(QStringLiteral("emptySymbol"));
    icon->setProperty("symbol", symbol);
    icon->setPixmap(SymbolIcons::icon(symbol).pixmap(30, 30));
    icon->setAlignment(Qt::AlignCenter);
    auto *heading = new QLabel(text, m_emptyPage);
    heading->setObjectName(QStringLiteral("emptyTitle"));
    // The text can contain the period label, so it is shown literally and not parsed as markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setFont(ViewText::scaled(font(), 1.0, QFont::Medium));
    if (m_emptyContext == EmptyContext::filteredUncategorizedOnly)
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(52, 199, 89).name()));
    layout->addWidget(icon);
    layout->addWidget(heading);
    if (m_emptyContext == EmptyContext::noData) {
        auto *hint = new QLabel(L10n::mac_no_transactions_hint(), m_emptyPage);
        hint->setObjectName(QStringLiteral("emptyHint"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        hint->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
        hint->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(hint);
    } else if (m_emptyContext != EmptyContext::emptyPeriod && m_onClearFilters) {
        // Only the two filtered states get this far, and only once an action is set.
        // setOnClearFilters() rebuilds the page, so an action given later still brings the button.
        auto *clear = ViewText::linkButton(L10n::mac_clear_filters(), m_emptyPage);
        clear->setObjectName(QStringLiteral("clearFilters"));
        connect(clear, &QPushButton::clicked, this, [this] {
            if (m_onClearFilters)
                m_onClearFilters();
        });
        layout->addWidget(clear, 0, Qt::AlignCenter);
    }
    layout->addStretch(1);
}

// The number is the size of the window's selection, which setRows() has already cut down to the
// listed rows by the time it calls this.
void MacTransactionTable::refreshBulkBar()
{
    const qsizetype selected = m_selection.ids().size();
    m_bulkBar->setVisible(selected > 0 && m_model->rowCount() > 0);
    m_bulkCount->setText(L10n::mac_bulk_selected(qint64(selected)));
}

// `ids` is called when an entry is chosen, not when the menu is filled. The bulk bar passes a
// lookup of the current selection, the context menu a function that returns a fixed set.
void MacTransactionTable::fillCategoryMenu(QMenu *menu, const std::function<QSet<QUuid>()> &ids)
{
    for (TransactionCategory category : allCases<TransactionCategory>()) {
        QAction *action = menu->addAction(SymbolIcons::icon(iconName(category)),
                                           ViewText::actionText(L10n::categoryName(rawValue(category))));
        action->setData(rawValue(category));
        connect(action, &QAction::triggered, this,
                [this, ids, category] { applyCategory(ids(), AnyCategory::builtIn(category)); });
    }
    const QList<CustomCategory> &customs = m_store.customCategoryStore().categories();
    if (customs.isEmpty())
        return;
    menu->addSeparator();
    // Each action holds its own copy of the custom category, so it does not depend on the store's
    // list staying as it was when the menu was filled.
    for (const CustomCategory &custom : customs) {
        QAction *action = menu->addAction(SymbolIcons::icon(custom.iconName), ViewText::actionText(custom.name));
        action->setData(custom.identifier());
        connect(action, &QAction::triggered, this,
                [this, ids, custom] { applyCategory(ids(), AnyCategory::custom(custom)); });
    }
}

// With A and B selected, a menu on A acts on both, and one on C acts on C alone and leaves the
// selection as it is. A row out of range gives an empty set, which applyCategory() and
// deleteRows() ignore.
QSet<QUuid> MacTransactionTable::menuIds(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const QUuid id = m_model->idAt(row);
    if (m_selection.ids().contains(id))
        return m_selection.ids();
    return {id};
}

// Both actions capture the ids by value, so a selection that changes while the menu is open does
// not alter what they act on. The menu belongs to `parent` unless the caller arranges an earlier
// deletion.
QMenu *MacTransactionTable::contextMenu(const QSet<QUuid> &ids, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("transactionContextMenu"));
    QMenu *categories = menu->addMenu(L10n::mac_bulk_set_category());
    categories->setObjectName(QStringLiteral("contextSetCategory"));
    fillCategoryMenu(categories, [ids] { return ids; });
    menu->addSeparator();
    QAction *remove = menu->addAction(SymbolIcons::icon(u"trash"), L10n::delete_());
    remove->setObjectName(QStringLiteral("contextDelete"));
    connect(remove, &QAction::triggered, this, [this, ids] { deleteRows(ids); });
    return menu;
}

// The selection is left untouched, so another category can be set on the same rows right away.
void MacTransactionTable::applyCategory(const QSet<QUuid> &ids, const AnyCategory &category)
{
    if (ids.isEmpty())
        return;
    const StoreResult<void> result = m_store.updateCategory(ids, category, std::nullopt);
    if (!result.ok())
        StoreErrorAlert::show(this, result.error().localizedDescription());
}

// A single row is deleted before this returns. For more, the call returns with the question still
// open and the deletion happens later from the box's signal, hence the copy of the ids in the
// lambda.
void MacTransactionTable::deleteRows(const QSet<QUuid> &ids)
{
    if (ids.isEmpty())
        return;
    if (ids.size() == 1) {
        performDeletion(ids);
        return;
    }
    // Several rows at once are not taken back by a slip of the hand.
    auto *box = new QMessageBox(window());
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setText(L10n::mac_delete_transactions_title(qint64(ids.size())));
    box->setInformativeText(L10n::mac_delete_transactions_message());
    QPushButton *confirm = box->addButton(L10n::delete_(), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmDelete"));
    QPushButton *cancel = box->addButton(L10n::cancel(), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDelete"));
    // Cancel is the default, so pressing Return does not delete.
    box->setDefaultButton(cancel);
    // Both buttons send this signal, so the one clicked is compared with the delete button.
    connect(box, &QMessageBox::buttonClicked, this, [this, ids, confirm](QAbstractButton *button) {
        if (button == confirm)
            performDeletion(ids);
    });
    // The box deletes itself on closing and the QPointer then turns null, so pendingDeletion()
    // does not return a dangling pointer.
    m_pendingDeletion = box;
    box->open();
}

void MacTransactionTable::performDeletion(const QSet<QUuid> &ids)
{
    // The selection is read only after this call, because the store's change may already have led
    // to new rows and a pruned selection.
    const StoreResult<void> result = m_store.delete_(ids);
    // The deleted ids leave the selection whether or not the store took the change.
    MacSelection remaining = m_selection.ids();
    for (const QUuid &id : ids)
        remaining.remove(id);
    // m_writing is not set here, so the changed handler also takes the rows off the view's
    // selection.
    m_selection.setIds(remaining);
    if (!result.ok())
        StoreErrorAlert::show(this, result.error().localizedDescription());
}

// Takes one sample row per category instead of visiting every row: 5000 rows in 9 categories give
// 9 names. The names cover the whole snapshot, not just the rows listed.
void MacTransactionTable::collectChipNames()
{
    // Once per snapshot, not per keystroke: the column keeps its width while the user
    // searches and filters.
    const QList<Transaction> &rows = m_index.snapshot();
    const QList<CustomCategory> &customs = m_model->customCategories();
    m_chipNames.clear();
    for (const uint32_t first : m_index.firstRowOfEachCategory())
        m_chipNames.append(TransactionTableModel::chipName(rows.at(first), customs));
    // Records what the names were built from; setRows() compares both values to decide whether to
    // collect again.
    m_chipGeneration = m_index.generation();
    m_chipCustoms = customs;
}

// Measures with the view's font. A widest chip of 100 pixels asks for 111, and with no names 11 is
// left, which the callers lift to the column's ideal width.
int MacTransactionTable::chipColumnNeed() const
{
    int chips = 0;
    for (const QString &name : std::as_const(m_chipNames))
        chips = std::max(chips, MacCategoryChip::chipSize(name, m_view->font()).width());
    return chips + chipCellMargins;
}

QSize MacTransactionTable::minimumSizeHint() const
{
    using Model = TransactionTableModel;
    const QHeaderView *columns = m_view->horizontalHeader();
    // A need of 165 stays 165 and one of 240 is cut to 180, but the result does not fall below the
    // column's ideal width.
    const int category = std::max(columnWidths[Model::categoryColumn].ideal,
                                  std::min(chipColumnNeed(), int(widestChipColumn)));
    const int rows = columns->sectionSize(Model::dateColumn) + columns->sectionSize(Model::amountColumn)
        + columnWidths[Model::counterpartyColumn].minimum + category;
    const QMargins margins = layout()->contentsMargins();
    // The scroll bar's width is counted whether or not the bar is shown, so its appearing does not
    // push the last column out of view.
    const int width = rows + m_view->verticalScrollBar()->sizeHint().width() + 2 * m_view->frameWidth()
        + margins.left() + margins.right();
    const QSize laid = QFrame::minimumSizeHint();
    return {std::max(laid.width(), width), laid.height()};
}

// Date and amount keep their widths and the other two share the room left. With a room of 470 and
// a chip need of 230, the category column gets 230 and the counterparty 240. When room is short
// they stop at the ideal and the minimum width, and the table scrolls sideways. A width dragged by
// hand for these two lasts until the next fit.
void MacTransactionTable::fitColumns()
{
    using Model = TransactionTableModel;
    QHeaderView *columns = m_view->horizontalHeader();
    const int room = m_view->viewport()->width() - columns->sectionSize(Model::dateColumn)
        - columns->sectionSize(Model::amountColumn);
    const int category = std::max(columnWidths[Model::categoryColumn].ideal,
                                  std::min(chipColumnNeed(), room - columnWidths[Model::counterpartyColumn].minimum));
    // Both widths are at or above their column's minimum, so the sectionResized handler does not
    // correct them.
    columns->resizeSection(Model::categoryColumn, category);
    columns->resizeSection(Model::counterpartyColumn,
                           std::max(columnWidths[Model::counterpartyColumn].minimum, room - category));
}

// Works in three stages: a plain fill if the area is clear of the outline, else a cached picture
// of a small card, then corners, edges and inside drawn from it. WA_OpaquePaintEvent is set, so
// together they have to cover every pixel of the area.
void MacTransactionTable::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QColor base = palette().color(QPalette::Base);
    // Most repaints are behind a label of the header, clear of the border and corners:
    // a plain fill there.
    const int inset = int(cornerRadius) + 1;
    // With a radius of 12 the inset is 13. The first strip leaves out 13 pixels left and right,
    // the second 13 at top and bottom, and both leave out the outermost pixel. An area inside
    // either one touches no corner and no outline.
    if (rect().adjusted(inset, 1, -inset, -1).contains(event->rect())
        || rect().adjusted(1, inset, -1, -inset).contains(event->rect())) {
        painter.fillRect(event->rect(), base);
        return;
    }
    // The card paints every pixel it covers, the window's colour in its corners included,
    // so the section does not fill the card's area first. The outline is antialiased once,
    // into a small picture of a card: its corners are copied, its edges are drawn as
    // lines of the colours it holds there, the inside is one fill. A large antialiased
    // outline, or stretched copies, on every full repaint would cost more than the rows.
    const QWidget *outer = parentWidget();
    // The corners outside the curve take the parent's background colour, or the card's own window
    // colour if it has no parent.
    const QColor outside = outer ? outer->palette().color(outer->backgroundRole()) : palette().color(QPalette::Window);
    const int corner = inset;
    // Two corners of 13 pixels and one pixel between them make 27, the smallest card that still
    // has a straight piece on each side.
    const int side = 2 * corner + 1;
    const qreal ratio = devicePixelRatioF();
    // The picture is kept until the screen's pixel ratio or one of the two colours changes, for
    // instance with a new palette.
    if (m_cardPicture.isNull() || m_cardPicture.devicePixelRatio() != ratio || m_cardColors != qMakePair(outside, base)) {
        QPixmap picture(QSize(side, side) * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(outside);
        QPainter onPicture(&picture);
        onPicture.setRenderHint(QPainter::Antialiasing);
        onPicture.setPen(QPen(QColor(128, 128, 128, 89), 1));
        onPicture.setBrush(base);
        // The half-pixel offset centres the one-pixel pen on the outermost pixels, so the straight
        // sides come out sharp.
        onPicture.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), cornerRadius, cornerRadius);
        // Painting has to end before the picture is kept and read back as an image.
        onPicture.end();
        m_cardPicture = picture;
        m_cardColors = qMakePair(outside, base);
        // The edge colours, from the outside in, as far as they differ from the inside.
        const QImage image = picture.toImage().scaled(side, side);
        // The image is scaled back to logical pixels, so an entry stands for one line of the
        // widget at any pixel ratio.
        m_cardEdge.clear();
        // Reads down the middle column, index 13 of 27, where the side is straight, and stops at
        // the first pixel of the inside colour. The four sides look alike, so one list serves them
        // all.
        for (int at = 0; at < corner && image.pixelColor(corner, at) != base; ++at)
            m_cardEdge.append(image.pixelColor(corner, at));
    }
    const int width = this->width();
    const int height = this->height();
    // Below 27 pixels either way the corners would overlap, so the whole picture is squeezed into
    // the card instead.
    if (width < side || height < side) {
        painter.drawPixmap(rect(), m_cardPicture);
        return;
    }
    const int far = side - corner;  // where the far corners start in the picture
    // The target is in logical pixels but the source in the picture's own. At a ratio of 2 the
    // corner at 14, 0 is read from 28, 0 as a square of 26.
    const auto copy = [&](int toX, int toY, int x, int y) {
        painter.drawPixmap(QPoint(toX, toY), m_cardPicture,
                           QRectF(x * ratio, y * ratio, corner * ratio, corner * ratio));
    };
    copy(0, 0, 0, 0);
    copy(width - corner, 0, far, 0);
    copy(0, height - corner, 0, far);
    copy(width - corner, height - corner, far, far);
    const int edge = int(m_cardEdge.size());
    // `at` is the distance from the outside, so each colour gives one line per side, running
    // between the corners already copied.
    for (int at = 0; at < edge; ++at) {
        const QColor &color = m_cardEdge[at];
        painter.fillRect(QRect(corner, at, width - 2 * corner, 1), color);
        painter.fillRect(QRect(corner, height - 1 - at, width - 2 * corner, 1), color);
        painter.fillRect(QRect(at, corner, 1, height - 2 * corner), color);
        painter.fillRect(QRect(width - 1 - at, corner, 1, height - 2 * corner), color);
    }
    // The inside is three rectangles that leave out the corners. For a card of 400 by 300 with one
    // edge colour these are 374 by 12 at the top, 374 by 12 at the bottom from y 287, and 398 by
    // 274 between them.
    painter.fillRect(QRect(corner, edge, width - 2 * corner, corner - edge), base);
    painter.fillRect(QRect(corner, height - corner, width - 2 * corner, corner - edge), base);
    painter.fillRect(QRect(edge, corner, width - 2 * edge, height - 2 * corner), base);
}

// The viewport is watched rather than the card because its width also changes when the vertical
// scroll bar comes or goes. The event is passed on, so the viewport still handles its own resize.
bool MacTransactionTable::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_view->viewport())
        fitColumns();
    return QFrame::eventFilter(watched, event);
}
