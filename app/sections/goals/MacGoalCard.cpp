#include "sections/goals/MacGoalCard.h"

#include "core/Color.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "scope/MacScope.h"
#include "widgets/AppTheme.h"
#include "widgets/GoalLook.h"
#include "widgets/MacCard.h"
#include "widgets/MacProgressBar.h"
#include "widgets/MacTextStyle.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using MacTextStyle::Style;

// The symbol in the goal's colour on that colour at 12 %, radius 8.
class GoalSymbol : public QLabel
{
public:
    GoalSymbol(const QString &symbol, const QColor &colour, QWidget *parent) : QLabel(parent), m_colour(colour)
    {
        setFixedSize(32, 32);
        setAlignment(Qt::AlignCenter);
        setPixmap(SymbolIcons::tinted(symbol, 18, colour));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor back = m_colour;
        back.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(back);
        painter.drawRoundedRect(QRectF(rect()), AppTheme::iconRadius, AppTheme::iconRadius);
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QColor m_colour;
};

} // namespace

QColor MacGoalCard::colour(const SavingsGoal &goal)
{
    return GoalLook::colour(goal);
}

double MacGoalCard::progress(const SavingsGoal &goal)
{
    return GoalLook::progress(goal);
}

MacGoalCard::MacGoalCard(const SavingsGoal &goal, QWidget *parent) : QAbstractButton(parent), m_goal(goal)
{
    setObjectName(QStringLiteral("goalCard"));
    setCursor(Qt::PointingHandCursor);
    const QColor tint = colour(goal);
    const QString current = MoneyText::euroFormatted(goal.currentAmount);
    const QString target = MoneyText::euroFormatted(goal.targetAmount);
    setAccessibleName(L10n::a11y_goal_card(goal.name, current, target, goal.progressPercent()));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(MacCard::padding, MacCard::padding, MacCard::padding, MacCard::padding);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new GoalSymbol(goal.iconName, tint, this));
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    auto *name = new QLabel(this);
    name->setTextFormat(Qt::PlainText);
    MacTextStyle::apply(name, Style::headline);
    name->setText(QFontMetrics(name->font()).elidedText(ViewText::itemText(goal.name), Qt::ElideRight, 300));
    name->setToolTip(goal.name);
    names->addWidget(name);
    if (goal.deadline) {
        auto *date = new QLabel(macShortDate(*goal.deadline), this);
        date->setObjectName(QStringLiteral("deadline"));
        MacTextStyle::apply(date, Style::caption);
        MacTextStyle::setColour(date, MacTextStyle::secondary(this));
        names->addWidget(date);
    }
    top->addLayout(names, 1);
    column->addLayout(top);
    m_bar = new MacProgressBar(this);
    m_bar->setTint(tint);
    m_bar->setValue(progress(goal));
    column->addWidget(m_bar);
    auto *bottom = new QHBoxLayout;
    const QFont callout = MacTextStyle::font(Style::callout, font());
    QFont medium = callout;
    medium.setWeight(QFont::Medium);
    QFont semibold = callout;
    semibold.setWeight(QFont::DemiBold);
    m_current = new QLabel(current, this);
    m_current->setFont(medium);
    auto *slash = new QLabel(QStringLiteral("/"), this);
    MacTextStyle::setColour(slash, MacTextStyle::tertiary(this));
    m_target = new QLabel(target, this);
    m_target->setFont(callout);
    MacTextStyle::setColour(m_target, MacTextStyle::secondary(this));
    m_percent = new QLabel(macPercent(progress(goal)), this);
    m_percent->setObjectName(QStringLiteral("percent"));
    m_percent->setFont(semibold);
    MacTextStyle::setColour(m_percent, tint);
    bottom->addWidget(m_current);
    bottom->addWidget(slash);
    bottom->addWidget(m_target);
    bottom->addStretch(1);
    bottom->addWidget(m_percent);
    column->addLayout(bottom);
    for (QLabel *label : findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString MacGoalCard::percentText() const
{
    return m_percent->text();
}

QString MacGoalCard::amountsText() const
{
    return m_current->text() + QStringLiteral(" / ") + m_target->text();
}

QSize MacGoalCard::sizeHint() const
{
    return layout()->sizeHint();
}

void MacGoalCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(MacCard::borderColour(this), 1));
    QColor back = AppTheme::cardBackground();
    if (isDown())
        back = back.darker(105);
    painter.setBrush(back);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), MacCard::radius, MacCard::radius);
    // Reached with Tab: the card says it holds the focus, as a button does.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), MacCard::radius, MacCard::radius);
    }
}
