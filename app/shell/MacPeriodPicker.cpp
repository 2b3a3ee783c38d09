/*
 * Two arrow buttons around a label, all driven by the scope's month. A click only asks the scope
 * to step by one; the label and the forward button change when the scope's signal arrives, so a
 * month set from elsewhere shows here in the same way.
 */
#include "shell/MacPeriodPicker.h"

#include "localization/L10n.h"
#include "scope/MacScope.h"
#include "shell/MenuCommands.h"
#include "widgets/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

MacPeriodPicker::MacPeriodPicker(MacScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_previous(new QToolButton(this))
    , m_label(new QLabel(this))
    , m_next(new QToolButton(this))
{
    setObjectName(QStringLiteral("periodPicker"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_previous->setObjectName(QStringLiteral("previousMonth"));
    m_previous->setIcon(SymbolIcons::icon(u"chevron.left"));
    m_previous->setAutoRaise(true);
    // The way home is named where the steps away are.
    const QString home = MenuCommands::thisMonthKeys().toString(QKeySequence::NativeText);
    m_previous->setToolTip(L10n::mac_month_button_help(L10n::mac_previous_month(), L10n::mac_this_month_command(), home));
    m_next->setObjectName(QStringLiteral("nextMonth"));
    m_next->setIcon(SymbolIcons::icon(u"chevron.right"));
    m_next->setAutoRaise(true);
    m_next->setToolTip(L10n::mac_month_button_help(L10n::mac_next_month(), L10n::mac_this_month_command(), home));
    m_label->setObjectName(QStringLiteral("monthLabel"));
    // A short month name can't shrink the label below this, which keeps the arrows steadier as the
    // user steps through the year.
    m_label->setMinimumWidth(108);
    m_label->setAlignment(Qt::AlignCenter);
    QFont font = m_label->font();
    font.setWeight(QFont::Medium);
    m_label->setFont(font);
    layout->addWidget(m_previous);
    layout->addWidget(m_label);
    layout->addWidget(m_next);
    connect(m_previous, &QToolButton::clicked, this, [this] { m_scope.stepMonth(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { m_scope.stepMonth(1); });
    connect(&m_scope, &MacScope::monthChanged, this, &MacPeriodPicker::refresh);
    // The signal tells of changes only, so the first month is filled in by hand.
    refresh();
}

void MacPeriodPicker::refresh()
{
    m_label->setText(m_scope.monthLabel());
    // If April is the current month, stepping back to March turns the button on, and stepping
    // forward again turns it off.
    m_next->setEnabled(!m_scope.showsCurrentMonth());
}
