/*
 * Shows the sections as a flat tree: headings and section rows are all top-level items, told apart
 * by the number stored under sectionRole. A click or a move of the current row ends in
 * sectionChosen, but m_current changes only when setCurrentSection is called. Both setRows and
 * setCurrentSection block the list's signals while they change it, so a selection made by the
 * program is not reported as the user's choice. The set-up button has its own class here because
 * its text must wrap.
 */
#include "shell/MacSidebar.h"

#include "shell/SidebarList.h"

#include "localization/L10n.h"
#include "widgets/AppTheme.h"
#include "widgets/SymbolIcons.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QGuiApplication>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Set on section rows only, as the integer value of the MacSection; an invalid QVariant under this
// role marks a heading.
constexpr int sectionRole = Qt::UserRole + 1;

// Accent-tinted; a selected row is drawn in the accent colour too, so there the symbol
// takes the highlighted text's colour instead of vanishing.
QIcon accentIcon(QStringView symbol)
{
    QIcon icon(SymbolIcons::tinted(symbol, 18, AppTheme::gradientStart()));
    icon.addPixmap(SymbolIcons::tinted(symbol, 18, QGuiApplication::palette().color(QPalette::HighlightedText)),
                   QIcon::Selected);
    return icon;
}

// A push button whose text wraps onto further lines rather than being cut or widening the
// sidebar: the long entity set-up text of some languages needs two lines at its width.
class WrappingButton final : public QPushButton
{
public:
    explicit WrappingButton(QWidget *parent) : QPushButton(parent), m_icon(new QLabel(this)), m_label(new QLabel(this))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(6);
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->setObjectName(QStringLiteral("wrappedText"));
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
        row->addWidget(m_label, 1, Qt::AlignVCenter);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The height depends on the width, as a narrower sidebar wraps the text onto more lines,
        // so the enclosing layout must ask heightForWidth.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setContent(QStringView symbol, const QString &text)
    {
        // The button keeps the text as well, although paintEvent leaves it out, so text() still
        // answers with what the label shows.
        setText(text);
        m_label->setText(text);
        m_icon->setPixmap(SymbolIcons::icon(symbol).pixmap(16, 16));
    }

    // QPushButton would measure its text on one line; the inner layout counts the wrapped label,
    // the icon and the margins.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The frame only: the labels draw the symbol and the wrapped text.
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The option arrives filled with the button's own text, which would otherwise be drawn on
        // one line beneath the wrapped label.
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    QLabel *m_icon;
    QLabel *m_label;
};

} // namespace

MacSidebar::MacSidebar(QWidget *parent)
    : QWidget(parent)
    , m_onboarding(new WrappingButton(this))
    , m_list(new SidebarList(sectionRole, this))
{
    setObjectName(QStringLiteral("sidebar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 16, 10);
    headerRow->setSpacing(8);
    auto *shield = new QLabel(header);
    shield->setPixmap(accentIcon(u"shield.fill").pixmap(18, 18));
    auto *name = new QLabel(L10n::app_name(), header);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    headerRow->addWidget(shield);
    headerRow->addWidget(name);
    headerRow->addStretch(1);
    layout->addWidget(header);

    m_onboarding->setObjectName(QStringLiteral("onboardingButton"));
    // The header knows the button only as a QPushButton, since WrappingButton is local to this
    // file. The cast holds as long as the constructor creates that type.
    static_cast<WrappingButton *>(m_onboarding)->setContent(u"square.stack.3d.up.badge.automatic",
                                                            L10n::entity_onboarding_cta());
    m_onboarding->setVisible(false);
    connect(m_onboarding, &QPushButton::clicked, this, &MacSidebar::onboardingRequested);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(10, 0, 10, 6);
    buttonRow->addWidget(m_onboarding);
    layout->addLayout(buttonRow);

    m_list->setObjectName(QStringLiteral("sidebarList"));
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setIndentation(0);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(18, 18));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list, 1);
    // Reports a click even on the section that is already current. A mouse click on another row
    // can therefore emit sectionChosen twice, first through currentItemChanged and then here, so
    // receivers must accept a repeat.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const QVariant value = item->data(0, sectionRole);
        if (!value.isValid())
            return;
        Q_EMIT sectionChosen(MacSection(value.toInt()));
    });
    // Covers the arrow keys, which click nothing. Comparing with m_current drops a move onto the
    // section already shown, and a heading has no section to report.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        const QVariant value = item->data(0, sectionRole);
        if (value.isValid() && MacSection(value.toInt()) != m_current)
            Q_EMIT sectionChosen(MacSection(value.toInt()));
    });
}

void MacSidebar::setRows(const std::shared_ptr<FinancialEntity> &entity, const std::function<QString(MacSection)> &title)
{
    // Neither the loss of the old rows nor the selection at the end may reach the handlers
    // connected in the constructor.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (MacSectionGroup group : allCases<MacSectionGroup>()) {
        auto *heading = new QTreeWidgetItem(m_list, {MacSectionInfo::title(group)});
        heading->setFlags(Qt::ItemIsEnabled);
        QFont font = heading->font(0);
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.85);
        heading->setFont(0, font);
        heading->setForeground(0, palette().color(QPalette::PlaceholderText));
        for (MacSection section : MacSectionInfo::sections(group, entity)) {
            auto *row = new QTreeWidgetItem(m_list, {title(section)});
            row->setIcon(0, accentIcon(MacSectionInfo::iconName(section)));
            row->setData(0, sectionRole, int(section));
            row->setData(0, Qt::AccessibleTextRole, rawValue(section));
        }
    }
    // Finds nothing when the entity's kind hides the current section: no row is selected then, and
    // m_current keeps its value for the next rebuild.
    if (QTreeWidgetItem *item = itemOf(m_current))
        m_list->setCurrentItem(item);
}

void MacSidebar::setCurrentSection(MacSection section)
{
    m_current = section;
    const QSignalBlocker blocker(m_list);
    if (QTreeWidgetItem *item = itemOf(section))
        m_list->setCurrentItem(item);
    else
        m_list->clearSelection();
}

void MacSidebar::setOnboardingVisible(bool visible)
{
    m_onboarding->setVisible(visible);
}

QList<MacSection> MacSidebar::sections() const
{
    QList<MacSection> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QVariant value = m_list->topLevelItem(i)->data(0, sectionRole);
        if (value.isValid())
            out.append(MacSection(value.toInt()));
    }
    return out;
}

bool MacSidebar::click(MacSection section)
{
    QTreeWidgetItem *item = itemOf(section);
    if (!item)
        return false;
    // Runs the same handler as a real click, so sectionChosen is emitted, but the highlight does
    // not move by itself as it does under the mouse.
    Q_EMIT m_list->itemClicked(item, 0);
    return true;
}

// Rows are not nested under their headings, so one pass over the top level finds them. Do not keep
// the pointer past setRows, which deletes the items.
QTreeWidgetItem *MacSidebar::itemOf(MacSection section) const
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        const QVariant value = item->data(0, sectionRole);
        if (value.isValid() && MacSection(value.toInt()) == section)
            return item;
    }
    return nullptr;
}
