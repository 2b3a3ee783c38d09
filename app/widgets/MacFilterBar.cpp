/*
 * Edits the filters of a MacScope. Most controls work in a loop: a click or a picked day is
 * written to the scope, the scope's change signal runs refresh(), and refresh() sets the controls
 * from the scope. The amount fields go one way, from text to scope, so a half-typed number is not
 * rewritten under the cursor. The constructor builds four groups, the third holding the host's
 * widget, and the wrapping layout places them; refresh() then shows or hides the date, search and
 * reset parts.
 */
#include "widgets/MacFilterBar.h"

#include "core/Clock.h"
#include "core/DecimalInput.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "scope/MacScope.h"
#include "widgets/MacFilterBarLayout.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

namespace {

// A plain symbol button, the symbol's size and no more: the search chip holding it must
// not be taller than the bar's fields, or the bar, and everything below it, would move
// down when a search starts.
QToolButton *crossButton(const QString &accessible, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(SymbolIcons::icon(u"xmark.circle.fill"));
    button->setAutoRaise(true);
    button->setIconSize(QSize(12, 12));
    button->setFixedSize(14, 14);
    button->setAccessibleName(accessible);
    button->setToolTip(accessible);
    return button;
}

QHBoxLayout *row(QWidget *group, int spacing)
{
    // Constructing the layout with `group` installs it there. Margins are zeroed because the
    // style's defaults would add to the bar's own margins and spacing.
    auto *layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

MacFilterBar::MacFilterBar(MacScope &scope, QWidget *trailing, QWidget *parent)
    : QFrame(parent)
    , m_scope(scope)
    , m_layout(new MacFilterBarLayout(this, 12, 8))
    , m_direction(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("filterBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the rule to the bar itself; a bare declaration would also apply to the
    // fields and buttons inside it.
    setStyleSheet(QStringLiteral("#filterBar { background: palette(base); border-radius: 8px; }"));
    m_layout->setContentsMargins(12, 8, 12, 8);
    // Not Fixed: a fixed height is the one-row size hint, which would cut off the rows
    // that heightForWidth() adds when the groups wrap. The host's stretch goes elsewhere.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // 0: direction and amounts.
    auto *directionGroup = new QWidget(this);
    directionGroup->setObjectName(QStringLiteral("filterGroup0"));
    QHBoxLayout *first = row(directionGroup, 12);
    auto *segments = new QWidget(directionGroup);
    segments->setAccessibleName(L10n::filter_direction());
    QHBoxLayout *segmentRow = row(segments, 0);
    // The position ties three things together: the label, the button's id and the index into
    // allCases(). The labels must therefore stay in the order of the enum's cases; a click on the
    // third button sends id 2 and sets the case at 2.
    const QString labels[3] = {L10n::all(), L10n::income(), L10n::expenses()};
    for (int i = 0; i < 3; ++i) {
        auto *button = new QPushButton(labels[i], segments);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("direction.") + rawValue(allCases<TransactionScope::Direction>().at(i)));
        m_direction->addButton(button, i);
        segmentRow->addWidget(button);
    }
    m_direction->setExclusive(true);
    // idClicked comes from clicks, not from setChecked(), so refresh() can check a button without
    // writing to the scope again.
    connect(m_direction, &QButtonGroup::idClicked, this, [this](int id) {
        m_scope.setDirection(allCases<TransactionScope::Direction>().at(id));
    });
    auto *divider = new QFrame(directionGroup);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    first->addWidget(segments);
    first->addWidget(divider);
    first->addWidget(makeAmountChip(L10n::mac_filter_min(), L10n::a11y_min_amount(), m_minField, true));
    first->addWidget(makeAmountChip(L10n::mac_filter_max(), L10n::a11y_max_amount(), m_maxField, false));
    m_groups[0] = directionGroup;

    // 1: dates.
    auto *dates = new QWidget(this);
    dates->setObjectName(QStringLiteral("filterGroup1"));
    QHBoxLayout *second = row(dates, 12);
    second->addWidget(makeDateChip(L10n::mac_filter_from(), L10n::a11y_start_date(), 0));
    second->addWidget(makeDateChip(L10n::mac_filter_to(), L10n::a11y_end_date(), 1));
    m_groups[1] = dates;

    // 2: the host's content.
    auto *hosted = new QWidget(this);
    hosted->setObjectName(QStringLiteral("filterGroup2"));
    QHBoxLayout *third = row(hosted, 6);
    // Adding the widget to the layout makes it a child of this group, and so the bar's to delete.
    // Without one the group is still created, hidden, so that the indices of m_groups hold.
    if (trailing)
        third->addWidget(trailing);
    hosted->setVisible(trailing != nullptr);
    m_groups[2] = hosted;

    // 3: search and reset.
    auto *searchReset = new QWidget(this);
    searchReset->setObjectName(QStringLiteral("filterGroup3"));
    QHBoxLayout *fourth = row(searchReset, 12);
    m_searchChip = new QWidget(searchReset);
    m_searchChip->setObjectName(QStringLiteral("searchChip"));
    m_searchChip->setAttribute(Qt::WA_StyledBackground, true);
    m_searchChip->setStyleSheet(QStringLiteral("#searchChip { background: rgba(128,128,128,0.18); border-radius: 10px; }"));
    QHBoxLayout *chip = row(m_searchChip, 4);
    chip->setContentsMargins(8, 4, 8, 4);
    m_searchLabel = new QLabel(m_searchChip);
    m_searchLabel->setTextFormat(Qt::PlainText);
    QFont caption = m_searchLabel->font();
    if (caption.pointSizeF() > 0)
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_searchLabel->setFont(caption);
    // Nameless for now: its accessible name and tooltip quote the search text, and refresh() sets
    // them.
    m_searchRemove = crossButton(QString(), m_searchChip);
    connect(m_searchRemove, &QToolButton::clicked, this, [this] { m_scope.setSearchText(QString()); });
    chip->addWidget(m_searchLabel);
    chip->addWidget(m_searchRemove);
    m_reset = ViewText::linkButton(L10n::reset(), searchReset);
    m_reset->setObjectName(QStringLiteral("filterReset"));
    connect(m_reset, &QPushButton::clicked, this, &MacFilterBar::reset);
    fourth->addWidget(m_searchChip);
    fourth->addWidget(m_reset);
    m_groups[3] = searchReset;

    for (QWidget *group : m_groups)
        m_layout->addWidget(group);

    // The braces deduce a single pointer type, so all signals listed here must have the same
    // signature; one with other arguments needs its own connect(). A change of several filters can
    // run refresh() several times, which is harmless as it only copies the scope's present state.
    for (auto signal : {&MacScope::directionChanged, &MacScope::minAmountChanged, &MacScope::maxAmountChanged,
                        &MacScope::startDateChanged, &MacScope::endDateChanged, &MacScope::searchTextChanged,
                        &MacScope::uncategorizedOnlyChanged})
        connect(&m_scope, signal, this, &MacFilterBar::refresh);
    // Shows what the scope already holds, before any signal arrives.
    refresh();
}

QAbstractButton *MacFilterBar::directionButton(int position) const
{
    // Null for a position outside 0 to 2.
    return m_direction->button(position);
}

// Returns the chip for the layout and hands the field back through `field`, which sets the member
// that reset() uses later.
QWidget *MacFilterBar::makeAmountChip(const QString &label, const QString &accessible, QLineEdit *&field, bool minimum)
{
    auto *chip = new QWidget(this);
    QHBoxLayout *layout = row(chip, 4);
    auto *title = new QLabel(label, chip);
    title->setForegroundRole(QPalette::PlaceholderText);
    field = new QLineEdit(chip);
    field->setObjectName(minimum ? QStringLiteral("minAmount") : QStringLiteral("maxAmount"));
    field->setFixedWidth(72);
    field->setAccessibleName(accessible);
    // textChanged fires on each keystroke and for setText() too, so clearing a field in reset()
    // also passes through here. Blank text, spaces and tabs included, leaves `bound` empty and so
    // lifts the limit instead of setting it to zero.
    connect(field, &QLineEdit::textChanged, this, [this, minimum](const QString &text) {
        std::optional<Decimal> bound;
        if (!ViewText::trimSpacesAndTabs(text).isEmpty())
            bound = DecimalInput::parse(text);
        if (minimum)
            m_scope.setMinAmount(bound);
        else
            m_scope.setMaxAmount(bound);
    });
    layout->addWidget(title);
    layout->addWidget(field);
    return chip;
}

// Side 0 is the start, 1 the end. The chip holds both of its forms at once, the link for "no date"
// and the picker with its cross; refresh() shows one or the other.
QWidget *MacFilterBar::makeDateChip(const QString &label, const QString &accessible, int side)
{
    auto *chip = new QWidget(this);
    QHBoxLayout *layout = row(chip, 4);
    // The punctuation is the language's ("From:", "Du :").
    auto *title = new QLabel(L10n::mac_filter_date_label(label), chip);
    title->setObjectName(side == 0 ? QStringLiteral("startDateLabel") : QStringLiteral("endDateLabel"));
    title->setForegroundRole(QPalette::PlaceholderText);
    DateChip &parts = m_dates[side];
    parts.anyDate = ViewText::linkButton(L10n::mac_filter_any_date(), chip);
    parts.anyDate->setObjectName(side == 0 ? QStringLiteral("startAnyDate") : QStringLiteral("endAnyDate"));
    parts.picker = new QDateEdit(chip);
    parts.picker->setObjectName(side == 0 ? QStringLiteral("startDate") : QStringLiteral("endDate"));
    parts.picker->setCalendarPopup(true);
    // As the editors write a day: the year in four digits ("12/17/26" reads as any century).
    parts.picker->setDisplayFormat(LocaleText::mediumDateEditFormat());
    parts.picker->setAccessibleName(accessible);
    // Reaches further back than QDateEdit's default minimum of 14 September 1752.
    parts.picker->setMinimumDate(QDate(100, 1, 1));
    parts.picker->setMaximumDate(QDate(9999, 12, 31));
    parts.clear = crossButton(L10n::mac_filter_any_date(), chip);
    // Both lambdas capture `side` by value because the connections below outlive this call.
    auto bound = [this, side] { return side == 0 ? m_scope.startDate() : m_scope.endDate(); };
    auto assign = [this, side](const std::optional<QDateTime> &date) {
        if (side == 0)
            m_scope.setStartDate(date);
        else
            m_scope.setEndDate(date);
    };
    // The link starts from the present moment, time of day included; the picker later changes only
    // the day.
    connect(parts.anyDate, &QPushButton::clicked, this, [assign] { assign(Clock::now()); });
    connect(parts.clear, &QToolButton::clicked, this, [assign] { assign(std::nullopt); });
    connect(parts.picker, &QDateEdit::userDateChanged, this, [bound, assign](QDate day) {
        const std::optional<QDateTime> current = bound();
        if (!current)
            return;
        // The picker shows the day only; the time of day stays.
        const QDateTime local = current->toLocalTime();
        // Compared and rebuilt in local time, as refresh() displays it. At UTC+1, a bound of 4
        // March 23:30 UTC shows as 5 March; picking 7 March gives 7 March 00:30 local. Picking the
        // day already set writes nothing.
        if (local.date() != day)
            assign(QDateTime(day, local.time()));
    });
    layout->addWidget(title);
    layout->addWidget(parts.anyDate);
    layout->addWidget(parts.picker);
    layout->addWidget(parts.clear);
    // As tall with the link as with the picker, so that setting a date, or the search
    // chip appearing beside the dates in a narrow bar, does not move what lies below.
    chip->setMinimumHeight(parts.picker->sizeHint().height());
    return chip;
}

void MacFilterBar::reset()
{
    // The fields are emptied here because refresh() leaves them alone; otherwise they would go on
    // showing limits that the scope has dropped.
    m_minField->setText(QString());
    m_maxField->setText(QString());
    m_scope.clearFilters();
}

void MacFilterBar::refresh()
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "MacFilterBar", "used off the GUI thread");
    // A direction not among the cases gives -1, for which the group has no button, and the check
    // below skips it.
    const int direction = int(allCases<TransactionScope::Direction>().indexOf(m_scope.direction()));
    if (QAbstractButton *button = m_direction->button(direction))
        button->setChecked(true);

    const std::optional<QDateTime> dates[2] = {m_scope.startDate(), m_scope.endDate()};
    for (int side = 0; side < 2; ++side) {
        DateChip &parts = m_dates[side];
        parts.anyDate->setVisible(!dates[side]);
        parts.picker->setVisible(dates[side].has_value());
        parts.clear->setVisible(dates[side].has_value());
        if (dates[side]) {
            // setDate() would emit userDateChanged and send the scope's own value back to it; a
            // date outside the picker's range would even return as another day.
            const QSignalBlocker blocker(parts.picker);
            parts.picker->setDate(dates[side]->toLocalTime().date());
        }
    }

    const bool searching = m_scope.isSearching();
    m_searchChip->setVisible(searching);
    if (searching) {
        m_searchLabel->setText(L10n::filter_search_chip(m_scope.searchText()));
        const QString remove = L10n::a11y_remove_search(m_scope.searchText());
        m_searchRemove->setAccessibleName(remove);
        m_searchRemove->setToolTip(remove);
    }
    const bool active = m_scope.transactionScope().hasActiveFilters();
    m_reset->setVisible(active);
    // The group goes only when both of its parts are hidden; either one alone keeps it in the bar.
    m_groups[3]->setVisible(searching || active);
    // Hidden groups or a longer search text can change the number of rows, so the layout drops
    // what it has cached and the parent is told to ask for the bar's height again.
    m_layout->invalidate();
    updateGeometry();
}
