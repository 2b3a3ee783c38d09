#include "sections/insights/MacCategoryDetailSheet.h"

#include "core/DisplaySafeText.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "scope/MacScope.h"
#include "sheets/MacCategoryPicker.h"
#include "stores/CustomCategoryStore.h"
#include "stores/StoreFailure.h"
#include "stores/TransactionStore.h"
#include "widgets/AppTheme.h"
#include "widgets/OtherCurrencyNote.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

// The listed lines, sorted by the column clicked; merchant keys worked out once per list.
class CategoryDetailModel : public QAbstractTableModel
{
public:
    enum Column { dateColumn, counterpartyColumn, amountColumn, columnCount_ };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QList<Transaction> &rows)
    {
        beginResetModel();
        m_rows = rows;
        m_keys.clear();
        m_keys.reserve(rows.size());
        for (const Transaction &t : rows)
            m_keys.append(t.merchantKey());
        sortRows();
        endResetModel();
    }
    const QList<Transaction> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : columnCount_; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Transaction &t = m_rows[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
            case dateColumn: return macShortDate(t.date());
            case counterpartyColumn: return displayPrefix(m_keys[index.row()], cellCharacters);
            case amountColumn: return MoneyText::formatted(t.amount(), t.currency());
            }
            break;
        case Qt::ToolTipRole:
            if (index.column() == counterpartyColumn)
                return displayPrefix(t.description(), tooltipCharacters);
            break;
        case Qt::ForegroundRole:
            if (index.column() == amountColumn)
                return t.amount().isNegative() ? AppTheme::expense() : AppTheme::income();
            break;
        case Qt::TextAlignmentRole:
            if (index.column() == amountColumn)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case Qt::UserRole: return t.id();
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case dateColumn: return L10n::select_date();
        case counterpartyColumn: return L10n::column_role_counterparty();
        case amountColumn: return L10n::amount();
        }
        return {};
    }

    void sort(int column, Qt::SortOrder order) override
    {
        m_column = Column(column);
        m_order = order;
        Q_EMIT layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        QList<QUuid> ids;
        for (const QModelIndex &index : before)
            ids.append(m_rows[index.row()].id());
        sortRows();
        QHash<QUuid, int> rowOf;
        for (int i = 0; i < m_rows.size(); ++i)
            rowOf.insert(m_rows[i].id(), i);
        QModelIndexList after;
        for (qsizetype i = 0; i < before.size(); ++i)
            after.append(index(rowOf.value(ids[i]), before[i].column()));
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged();
    }

private:
    void sortRows()
    {
        QList<qsizetype> order(m_rows.size());
        std::iota(order.begin(), order.end(), 0);
        const auto less = [this](qsizetype a, qsizetype b) {
            switch (m_column) {
            case counterpartyColumn: return m_keys[a] < m_keys[b];
            case amountColumn: return m_rows[a].amount() < m_rows[b].amount();
            default: return m_rows[a].date() < m_rows[b].date();
            }
        };
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return m_order == Qt::AscendingOrder ? less(a, b) : less(b, a);
        });
        QList<Transaction> rows;
        QList<QString> keys;
        rows.reserve(order.size());
        keys.reserve(order.size());
        for (qsizetype i : order) {
            rows.append(m_rows[i]);
            keys.append(m_keys[i]);
        }
        m_rows = std::move(rows);
        m_keys = std::move(keys);
    }

    QList<Transaction> m_rows;
    QList<QString> m_keys;
    Column m_column = dateColumn;
    Qt::SortOrder m_order = Qt::DescendingOrder;
};

MacCategoryDetailSheet::MacCategoryDetailSheet(TransactionStore &store, TransactionCategory category,
                                               const QDateTime &month, Provider provider, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_category(category)
    , m_month(month)
    , m_provider(std::move(provider))
    , m_model(new CategoryDetailModel(this))
    , m_table(new QTableView(this))
    , m_total(new QLabel(this))
    , m_count(new QLabel(this))
    , m_monthLabel(new QLabel(this))
    , m_bulk(new QPushButton(L10n::mac_bulk_set_category(), this))
    , m_selected(new QLabel(this))
{
    setObjectName(QStringLiteral("categoryDetailSheet"));
    setWindowTitle(L10n::categoryName(rawValue(category)));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(10);
    const QColor colour = color(category);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(SymbolIcons::tinted(iconName(category), 26, colour));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = new QLabel(L10n::categoryName(rawValue(category)), this);
    name->setObjectName(QStringLiteral("categoryName"));
    name->setFont(ViewText::scaled(font(), 1.25, QFont::Bold));
    m_monthLabel->setObjectName(QStringLiteral("detailMonth"));
    m_monthLabel->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_monthLabel->setForegroundRole(QPalette::PlaceholderText);
    names->addWidget(name);
    names->addWidget(m_monthLabel);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(2);
    m_total->setObjectName(QStringLiteral("detailTotal"));
    m_total->setFont(ViewText::scaled(font(), 1.25, QFont::Normal));
    m_total->setAlignment(Qt::AlignRight);
    m_count->setObjectName(QStringLiteral("detailCount"));
    m_count->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_count->setForegroundRole(QPalette::PlaceholderText);
    m_count->setAlignment(Qt::AlignRight);
    figures->addWidget(m_total);
    figures->addWidget(m_count);
    header->addWidget(symbol);
    header->addLayout(names);
    header->addStretch(1);
    header->addLayout(figures);
    layout->addLayout(header);
    m_currencyNote = new OtherCurrencyNote(this);
    m_currencyNote->setContentsMargins(16, 0, 16, 12);
    layout->addWidget(m_currencyNote);
    layout->addWidget(ViewText::divider(this));

    m_table->setObjectName(QStringLiteral("detailTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSortingEnabled(true);
    m_table->setAlternatingRowColors(false);
    m_table->setShowGrid(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(26);
    m_table->setMinimumHeight(300);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setHighlightSections(false);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setMinimumSectionSize(90);
    columns->resizeSection(CategoryDetailModel::dateColumn, 100);
    columns->resizeSection(CategoryDetailModel::counterpartyColumn, 260);
    columns->resizeSection(CategoryDetailModel::amountColumn, 110);
    columns->setSectionResizeMode(CategoryDetailModel::counterpartyColumn, QHeaderView::Stretch);
    m_table->sortByColumn(CategoryDetailModel::dateColumn, Qt::DescendingOrder);
    layout->addWidget(m_table, 1);
    layout->addWidget(ViewText::divider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    m_bulk->setObjectName(QStringLiteral("bulkSetCategory"));
    m_bulk->setAutoDefault(false);
    m_selected->setObjectName(QStringLiteral("bulkSelected"));
    m_selected->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_selected->setForegroundRole(QPalette::PlaceholderText);
    auto *done = new QPushButton(L10n::done(), this);
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    footer->addWidget(m_bulk);
    footer->addWidget(m_selected);
    footer->addStretch(1);
    footer->addWidget(done);
    layout->addLayout(footer);

    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_bulk, &QPushButton::clicked, this, [this] { openPicker(); });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MacCategoryDetailSheet::updateFooter);
    connect(m_table, &QWidget::customContextMenuRequested, this, &MacCategoryDetailSheet::showContextMenu);
    connect(&store, &TransactionStore::refreshTriggerChanged, this, &MacCategoryDetailSheet::reload);
    reload();
}

MacCategoryDetailSheet::~MacCategoryDetailSheet() = default;

void MacCategoryDetailSheet::reload()
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "MacCategoryDetailSheet", "used off the GUI thread");
    const QSet<QUuid> kept = selectedIds();
    m_model->setRows(m_provider ? m_provider() : QList<Transaction>());
    selectIds(kept);
    updateHeader();
    updateFooter();
}

const QList<Transaction> &MacCategoryDetailSheet::transactions() const
{
    return m_model->rows();
}

Decimal MacCategoryDetailSheet::total() const
{
    Decimal sum;
    for (const Transaction &t : m_model->rows()) {
        if (TransactionStore::isInCurrency(t, m_countedCurrency))
            sum += t.amount().abs();
    }
    return sum;
}

void MacCategoryDetailSheet::setCountedCurrency(const QString &currencyCode)
{
    m_countedCurrency = currencyCode;
    updateHeader();
}

QString MacCategoryDetailSheet::currencyNoteText() const
{
    return m_currencyNote->text();
}

QString MacCategoryDetailSheet::totalText() const
{
    return m_total->text();
}

QString MacCategoryDetailSheet::countText() const
{
    return m_count->text();
}

QString MacCategoryDetailSheet::monthText() const
{
    return m_monthLabel->text();
}

QSet<QUuid> MacCategoryDetailSheet::selectedIds() const
{
    QSet<QUuid> ids;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        ids.insert(index.data(Qt::UserRole).toUuid());
    return ids;
}

void MacCategoryDetailSheet::selectIds(const QSet<QUuid> &ids)
{
    QItemSelection selection;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (ids.contains(m_model->rows()[row].id()))
            selection.select(m_model->index(row, 0), m_model->index(row, CategoryDetailModel::columnCount_ - 1));
    }
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QList<QUuid> MacCategoryDetailSheet::listedIds() const
{
    QList<QUuid> ids;
    for (const Transaction &t : m_model->rows())
        ids.append(t.id());
    return ids;
}

MacCategoryPicker *MacCategoryDetailSheet::openPicker(QWidget *anchor, const QRect &area)
{
    if (m_picker)
        return m_picker;
    m_pickFor = selectedIds();
    m_picker = new MacCategoryPicker(m_store.customCategoryStore().categories(), AnyCategory::builtIn(m_category), this);
    m_picker->setObjectName(QStringLiteral("detailCategoryPicker"));
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker->setWindowModality(Qt::WindowModal);
    connect(m_picker, &MacCategoryPicker::picked, this,
            [this](const AnyCategory &category, const std::optional<TransactionSubcategory> &subcategory) {
                applyPick(category, subcategory);
            });
    m_picker->openBeside(anchor ? anchor : m_bulk, area);
    return m_picker;
}

bool MacCategoryDetailSheet::applyPick(const AnyCategory &category,
                                       const std::optional<TransactionSubcategory> &subcategory)
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "MacCategoryDetailSheet", "used off the GUI thread");
    const QSet<QUuid> ids = m_picker ? m_pickFor : selectedIds();
    const StoreResult<void> saved = m_store.updateCategory(ids, category, subcategory);
    if (!saved.ok()) {
        // Nothing was written: the lines stay selected for another try.
        if (!StoreErrorAlert::showLastError(this, m_store))
            StoreErrorAlert::show(this, StoreFailure(saved.error()));
        selectIds(ids);
        return false;
    }
    selectIds({});
    return true;
}

void MacCategoryDetailSheet::showContextMenu(const QPoint &position)
{
    const QModelIndex at = m_table->indexAt(position);
    // A click on a line outside the selection makes it the selection, as the menu is for it.
    if (at.isValid() && !m_table->selectionModel()->isRowSelected(at.row(), {}))
        selectIds({at.data(Qt::UserRole).toUuid()});
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("detailContextMenu"));
    QAction *set = menu.addAction(L10n::mac_bulk_set_category());
    if (menu.exec(m_table->viewport()->mapToGlobal(position)) == set) {
        const QRect row = at.isValid() ? QRect(0, m_table->visualRect(at).top(), m_table->viewport()->width(),
                                               m_table->visualRect(at).height())
                                       : QRect();
        openPicker(at.isValid() ? m_table->viewport() : nullptr, row);
    }
}

void MacCategoryDetailSheet::updateHeader()
{
    m_monthLabel->setText(IcuFormat::date(m_month, u"MMMMy", L10n::activeLocale()));
    m_total->setText(MoneyText::formatted(total(), m_countedCurrency));
    const QList<Transaction> &rows = m_model->rows();
    m_currencyNote->setLeftOut(std::count_if(rows.cbegin(), rows.cend(),
                                             [this](const Transaction &t) {
                                                 return !TransactionStore::isInCurrency(t, m_countedCurrency);
                                             }),
                               m_countedCurrency);
    m_count->setText(L10n::mac_category_detail_count(m_model->rowCount()));
}

void MacCategoryDetailSheet::updateFooter()
{
    const qsizetype selected = m_table->selectionModel()->selectedRows().size();
    m_bulk->setEnabled(selected > 0);
    m_selected->setVisible(selected > 0);
    m_selected->setText(selected > 0 ? L10n::mac_bulk_selected(selected) : QString());
}
