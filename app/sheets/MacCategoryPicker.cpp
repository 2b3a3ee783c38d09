#include "sheets/MacCategoryPicker.h"

#include "core/Color.h"
#include "localization/L10n.h"
#include "model/TransactionCategory.h"
#include "widgets/AppTheme.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// `parentOnlyRole`: a category listed only for the subcategories under it that match the
// search.
enum ItemRole { rowKeyRole = Qt::UserRole + 1, checkedRole, parentOnlyRole };

// Rows as the list draws them, with the checkmark at the trailing edge of the chosen one.
class PickerRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.data(checkedRole).toBool())
            return;
        const QRect mark(option.rect.right() - 24, option.rect.center().y() - 8, 16, 16);
        SymbolIcons::icon(u"checkmark").paint(painter, mark);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, 26));
    }
};

QString customKey(const CustomCategory &category)
{
    return category.identifier();
}


// The symbol drawn in the row's colour.
QIcon tinted(const QString &symbol, const QColor &color)
{
    const QPixmap source = SymbolIcons::icon(symbol).pixmap(18, 18);
    QPixmap result(source.size());
    result.setDevicePixelRatio(source.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawPixmap(0, 0, source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return QIcon(result);
}

} // namespace

MacCategoryPicker::MacCategoryPicker(const QList<CustomCategory> &customCategories,
                                     const std::optional<AnyCategory> &selection, QWidget *parent)
    : QDialog(parent)
    , m_customCategories(customCategories)
    , m_selection(selection)
{
    setObjectName(QStringLiteral("categoryPicker"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::category_label());
    setFixedWidth(sheetWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 12, 12, 12);
    searchRow->setSpacing(8);
    auto *glass = new QLabel(this);
    glass->setPixmap(SymbolIcons::icon(u"magnifyingglass").pixmap(16, 16));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("categorySearch"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(L10n::search_categories());
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("categorySearchClear"));
    m_clear->setIcon(SymbolIcons::icon(u"xmark.circle.fill"));
    m_clear->setAutoRaise(true);
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    searchRow->addWidget(glass);
    m_search->installEventFilter(this);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_clear);
    layout->addLayout(searchRow);
    layout->addWidget(ViewText::divider(this));

    m_results = new QStackedWidget(this);
    m_list = new QListWidget(m_results);
    m_list->setObjectName(QStringLiteral("categoryList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(18, 18));
    m_list->setFixedHeight(listHeight);
    m_list->setItemDelegate(new PickerRowDelegate(m_list));
    connect(m_list, &QListWidget::itemClicked, this, &MacCategoryPicker::choose);
    connect(m_list, &QListWidget::itemActivated, this, &MacCategoryPicker::choose);
    m_unavailable = new QWidget(m_results);
    m_unavailable->setObjectName(QStringLiteral("categorySearchUnavailable"));
    m_unavailable->setFixedHeight(unavailableHeight);
    auto *unavailableLayout = new QVBoxLayout(m_unavailable);
    auto *unavailableIcon = new QLabel(m_unavailable);
    unavailableIcon->setPixmap(SymbolIcons::icon(u"magnifyingglass").pixmap(32, 32));
    unavailableIcon->setAlignment(Qt::AlignCenter);
    auto *unavailableText = new QLabel(m_unavailable);
    unavailableText->setObjectName(QStringLiteral("categorySearchUnavailableText"));
    unavailableText->setAlignment(Qt::AlignCenter);
    unavailableText->setWordWrap(true);
    unavailableText->setTextFormat(Qt::PlainText);
    unavailableLayout->addStretch(1);
    unavailableLayout->addWidget(unavailableIcon);
    unavailableLayout->addWidget(unavailableText);
    unavailableLayout->addStretch(1);
    m_results->addWidget(m_list);
    m_results->addWidget(m_unavailable);
    layout->addWidget(m_results);
    layout->addWidget(ViewText::divider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    footer->addStretch(1);
    auto *cancel = new QPushButton(L10n::cancel(), this);
    cancel->setObjectName(QStringLiteral("categoryPickerCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    layout->addLayout(footer);

    connect(m_search, &QLineEdit::textChanged, this, [this, unavailableText](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        unavailableText->setText(L10n::search_categories() + QStringLiteral(": \u201C") + text + QStringLiteral("\u201D"));
        rebuild();
    });
    rebuild();
}

QPoint MacCategoryPicker::besidePosition(const QRect &anchor, const QSize &size, const QRect &screen)
{
    constexpr int gap = 8;
    QPoint at(anchor.left() - gap - size.width(), anchor.top());
    if (at.x() < screen.left()) {
        at.setX(anchor.right() + 1 + gap);
        if (at.x() + size.width() > screen.right() + 1)
            at = QPoint(anchor.left(), anchor.bottom() + 1 + gap);
    }
    at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - size.width())));
    at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - size.height())));
    return at;
}

void MacCategoryPicker::openBeside(QWidget *anchor, const QRect &area)
{
    if (anchor) {
        adjustSize();
        const QRect local = area.isEmpty() ? anchor->rect() : area;
        const QRect global(anchor->mapToGlobal(local.topLeft()), local.size());
        QScreen *screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
        const QRect room = screen ? screen->availableGeometry() : global.united(QRect(global.topLeft(), size()));
        // Placed before it is shown, the sheet is not centred over the window.
        move(besidePosition(global, frameGeometry().size(), room));
    }
    open();
}

QWidget *MacCategoryPicker::results() const
{
    return m_results->currentWidget();
}

void MacCategoryPicker::rebuild()
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "MacCategoryPicker", "used off the GUI thread");
    m_list->clear();
    const QString q = ViewText::trimSpacesAndTabs(m_search->text()).toString().toLower();
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    QList<CustomCategory> customs;
    for (const CustomCategory &custom : m_customCategories) {
        if (q.isEmpty() || custom.name.toLower().contains(q))
            customs.append(custom);
    }
    auto addRow = [this](const QString &key, const QString &name, const QIcon &icon, bool checked, bool sub) {
        auto *item = new QListWidgetItem(icon, (sub ? QStringLiteral("      ") : QString()) + name, m_list);
        item->setData(rowKeyRole, key);
        if (sub)
            item->setForeground(palette().color(QPalette::PlaceholderText));
        if (checked) {
            item->setData(checkedRole, true);
            item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("checkmark"));
        }
        return item;
    };
    auto addHeader = [this](const QString &title) {
        auto *item = new QListWidgetItem(title, m_list);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        item->setFlags(Qt::NoItemFlags);
    };

    bool any = !customs.isEmpty();
    if (!customs.isEmpty()) {
        addHeader(L10n::custom_categories());
        for (const CustomCategory &custom : customs) {
            const QColor color = colorFromHex(custom.colorHex).value_or(AppTheme::gradientStart());
            const bool checked = m_selection && *m_selection == AnyCategory::custom(custom);
            addRow(customKey(custom), ViewText::itemText(custom.name), tinted(custom.iconName, color), checked, false);
        }
    }
    for (TransactionCategory category : allCases<TransactionCategory>()) {
        const QString raw = rawValue(category);
        const QString name = L10n::categoryName(raw);
        const bool ownMatch = q.isEmpty() || name.toLower().contains(q);
        QList<TransactionSubcategory> subs;
        for (TransactionSubcategory sub : subcategories(category)) {
            if (ownMatch || L10n::subcategoryName(rawValue(sub)).toLower().contains(q))
                subs.append(sub);
        }
        if (!ownMatch && subs.isEmpty())
            continue;
        any = true;
        const QColor color = colorFromHex(colorHex(category)).value_or(QColor(Qt::gray));
        const bool checked = m_selection && *m_selection == AnyCategory::builtIn(category);
        QListWidgetItem *parent = addRow(raw, name, tinted(iconName(category), color), checked, false);
        if (!ownMatch)
            parent->setData(parentOnlyRole, true);
        for (TransactionSubcategory sub : subs)
            addRow(raw + QLatin1Char('/') + rawValue(sub), L10n::subcategoryName(rawValue(sub)),
                   tinted(QStringLiteral("arrow.turn.down.right"), secondary), false, true);
    }
    m_results->setCurrentWidget(any ? static_cast<QWidget *>(m_list) : m_unavailable);
    adjustSize();
}

QListWidgetItem *MacCategoryPicker::firstPickable(int from) const
{
    // The first row the search matched itself; a category listed only for a matching
    // subcategory is taken only when nothing else is there.
    QListWidgetItem *parentOnly = nullptr;
    for (int i = std::max(from, 0); i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (!(item->flags() & Qt::ItemIsEnabled))
            continue;
        if (!item->data(parentOnlyRole).toBool())
            return item;
        if (!parentOnly)
            parentOnly = item;
    }
    return parentOnly;
}

bool MacCategoryPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress && m_results->currentWidget() == m_list) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down) {
            QListWidgetItem *current = m_list->currentItem();
            if (!current || !current->isSelected())
                current = firstPickable();
            if (current) {
                m_list->setCurrentItem(current);
                m_list->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QListWidgetItem *current = m_list->currentItem();
            choose(current && current->isSelected() ? current : firstPickable());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QStringList MacCategoryPicker::listedRows() const
{
    QStringList rows;
    for (int i = 0; i < m_list->count(); ++i) {
        const QString key = m_list->item(i)->data(rowKeyRole).toString();
        if (!key.isEmpty())
            rows.append(key);
    }
    return rows;
}

QStringList MacCategoryPicker::checkedRows() const
{
    QStringList rows;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->data(checkedRole).toBool())
            rows.append(m_list->item(i)->data(rowKeyRole).toString());
    }
    return rows;
}

bool MacCategoryPicker::pick(const QString &row)
{
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->data(rowKeyRole).toString() == row) {
            choose(m_list->item(i));
            return true;
        }
    }
    return false;
}

void MacCategoryPicker::choose(QListWidgetItem *item)
{
    const QString key = item ? item->data(rowKeyRole).toString() : QString();
    if (key.isEmpty())
        return;
    for (const CustomCategory &custom : m_customCategories) {
        if (customKey(custom) == key) {
            Q_EMIT picked(AnyCategory::custom(custom), std::nullopt);
            accept();
            return;
        }
    }
    const QString raw = key.section(QLatin1Char('/'), 0, 0);
    const QString subRaw = key.section(QLatin1Char('/'), 1);
    const std::optional<TransactionCategory> category = fromRawValue<TransactionCategory>(raw);
    if (!category)
        return;
    std::optional<TransactionSubcategory> sub;
    if (!subRaw.isEmpty())
        sub = fromRawValue<TransactionSubcategory>(subRaw);
    Q_EMIT picked(AnyCategory::builtIn(*category), sub);
    accept();
}
