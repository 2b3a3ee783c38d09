#include "sections/whatIf/MacWhatIfView.h"

#include "analysis/SubscriptionDecisions.h"
#include "analysis/SubscriptionsService.h"
#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/DecimalInput.h"
#include "data/ScreenshotDemo.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "localization/MoneyText.h"
#include "model/EntityMembership.h"
#include "model/NetWorthTotals.h"
#include "planning/FIRESettingsStore.h"
#include "planning/WhatIfService.h"
#include "scope/LaunchArguments.h"
#include "scope/MacScope.h"
#include "stores/FinancialEntityStore.h"
#include "stores/NewestFirst.h"
#include "stores/TransactionStore.h"
#include "widgets/AppTheme.h"
#include "widgets/MacCard.h"
#include "widgets/MacEmptyState.h"
#include "widgets/MacTextStyle.h"
#include "widgets/OtherCurrencyNote.h"
#include "widgets/SectionPage.h"
#include "widgets/SheetLayout.h"
#include "widgets/SymbolIcons.h"
#include "widgets/SymbolLabel.h"
#include "widgets/ViewText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>

namespace {

using MacTextStyle::Style;

constexpr int ideaMinWidth = 260;
constexpr int ideaMaxWidth = 400;
constexpr int ideaSpacing = 12;

QString perMonth(const Decimal &amount)
{
    return MoneyText::euroFormatted(amount) + QStringLiteral("/m");
}

QFont digits(QFont font, std::optional<QFont::Weight> weight = std::nullopt)
{
    if (weight)
        font.setWeight(*weight);
    return font;
}

QLabel *headline(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    MacTextStyle::apply(label, Style::headline);
    return label;
}

// A label and its value at the trailing edge.
QWidget *labelledRow(const QString &label, QLabel *value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLabel(label, row);
    name->setWordWrap(true);
    layout->addWidget(name, 1);
    layout->addWidget(value, 0, Qt::AlignRight);
    return row;
}

QLabel *arrow(QWidget *parent)
{
    auto *label = new QLabel(parent);
    const int size = MacTextStyle::font(Style::caption2, parent->font()).pixelSize() > 0
        ? MacTextStyle::font(Style::caption2, parent->font()).pixelSize()
        : 10;
    label->setPixmap(SymbolIcons::tinted(u"arrow.right", size, MacTextStyle::tertiary(parent)));
    return label;
}

QString idText(const std::optional<QUuid> &id)
{
    return id ? id->toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("*");
}

} // namespace

MacWhatIfView::Loaded MacWhatIfView::load(const LoadInputs &in)
{
    const SubscriptionsSummary summary =
        SubscriptionsService().detect(in.transactions, in.referenceDate, in.verdict, in.calendar);
    QList<WhatIfSimulator::SubscriptionLine> lines;
    for (const Subscription &s : summary.activeSubscriptions())
        lines.append({s.counterpartyKey(), s.displayName(), s.monthlyCost()});
    // The store's rows run newest first: the months the averages and most ideas read are
    // the list's start, so only the subscriptions walk the whole history.
    const QDateTime from = WhatIfService::recentRowsStart(in.referenceDate, in.calendar);
    const QList<Transaction> recent =
        from.isValid() ? in.transactions.first(rowsDatedFrom(in.transactions, from)) : in.transactions;
    Loaded loaded;
    loaded.baseline = WhatIfSimulator::baseline(recent, lines, in.netWorth, in.emergencyFund, in.settings,
                                                in.referenceDate, in.calendar);
    // With the load, not per move.
    loaded.ideas = WhatIfService::scenarios(in.transactions, recent, in.goals, in.referenceDate, in.calendar);
    return loaded;
}

QString MacWhatIfView::fireAgeText(const FIREProjection &projection, const std::optional<int> &age)
{
    if (projection.isFinanciallyIndependent())
        return QString(QChar(0x2713));
    if (!age)
        return L10n::fire_years_never();
    return QString::number(*age);
}

QString MacWhatIfView::assumptionLine(const WhatIfSimulator::Baseline &baseline)
{
    Decimal monthly = baseline.annualSavings / Decimal(12);
    QString source = L10n::fire_source_detected();
    if (baseline.plannedAnnualContribution) {
        monthly = *baseline.plannedAnnualContribution / Decimal(12);
        source = baseline.contributionRaise > 0 ? L10n::fire_source_plan_raise(macPercent(baseline.contributionRaise))
                                                : L10n::fire_source_plan();
    }
    return L10n::fire_assumption_line(MoneyText::euroFormatted(monthly), source, macPercent(baseline.realReturn),
                                      macPercent(baseline.withdrawalRate));
}

MacWhatIfView::MacWhatIfView(TransactionStore &store, MacScope &scope, QWidget *parent)
    : SectionView(store, scope, parent)
    , m_items(store.modelContext(), {})
    , m_fireSettings(std::make_unique<FIRESettingsStore>(store.settings(), QString()))
    , m_decisions(std::make_unique<SubscriptionDecisions>(store.settings(), QString()))
    , m_run(this, [this](const Loaded &loaded) { present(loaded); })
    , m_empty(new MacEmptyState(QStringLiteral("arrow.triangle.branch"), L10n::mac_what_if_empty(),
                                L10n::mac_what_if_empty_hint()))
{
    setObjectName(QStringLiteral("whatIfView"));
    SectionPage::addScroll(this, pages());
    addEmptyPage(m_empty, 400);

    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    makeCurrencyNote(page);
    currencyNote()->setContentsMargins(20, 20, 20, 0);
    pageLayout->addWidget(currencyNote());
    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    row->setAlignment(Qt::AlignTop);

    // The controls column.
    auto *controls = new QVBoxLayout;
    controls->setSpacing(16);
    auto *cuts = new MacCard(page);
    cuts->setObjectName(QStringLiteral("cutsCard"));
    cuts->body()->setSpacing(10);
    cuts->body()->addWidget(headline(L10n::whatif_cut_spending(), cuts));
    m_cutRows = new QVBoxLayout;
    m_cutRows->setSpacing(10);
    cuts->body()->addLayout(m_cutRows);
    controls->addWidget(cuts);

    auto *subscriptions = new MacCard(page);
    subscriptions->setObjectName(QStringLiteral("subscriptionsCard"));
    subscriptions->body()->setSpacing(8);
    subscriptions->body()->addWidget(headline(L10n::subs_title(), subscriptions));
    m_subscriptionRows = new QVBoxLayout;
    m_subscriptionRows->setSpacing(8);
    subscriptions->body()->addLayout(m_subscriptionRows);
    m_subscriptionsCard = subscriptions;
    controls->addWidget(subscriptions);

    auto *deposit = new MacCard(page);
    deposit->setObjectName(QStringLiteral("depositCard"));
    deposit->body()->setSpacing(8);
    deposit->body()->addWidget(headline(L10n::whatif_extra_deposit(), deposit));
    m_deposit = new QLineEdit(deposit);
    m_deposit->setObjectName(QStringLiteral("extraDeposit"));
    m_deposit->setPlaceholderText(QStringLiteral("0"));
    m_deposit->setFixedWidth(120);
    m_deposit->setAccessibleName(L10n::whatif_extra_deposit());
    deposit->body()->addWidget(m_deposit);
    controls->addWidget(deposit);
    m_reset = ViewText::linkButton(L10n::reset(), page);
    m_reset->setObjectName(QStringLiteral("reset"));
    controls->addWidget(m_reset, 0, Qt::AlignLeft);
    controls->addStretch(1);
    row->addLayout(controls, 1);

    // The effect card.
    auto *effect = new MacCard(page);
    effect->setObjectName(QStringLiteral("effectCard"));
    effect->setFixedWidth(effectWidth);
    effect->body()->setSpacing(14);
    effect->body()->addWidget(headline(L10n::whatif_effect(), effect));
    const QFont valueFont = digits(font(), QFont::DemiBold);
    m_freed = new QLabel(effect);
    m_freed->setFont(valueFont);
    effect->body()->addWidget(labelledRow(L10n::whatif_freed(), m_freed, effect));
    m_invested = new QLabel(effect);
    m_invested->setFont(valueFont);
    m_investedRow = labelledRow(L10n::whatif_invested(), m_invested, effect);
    effect->body()->addWidget(m_investedRow);
    effect->body()->addWidget(ViewText::divider(effect));
    m_emergency = new SymbolLabel(effect);
    m_emergency->setTextFont(MacTextStyle::font(Style::callout, font()));
    effect->body()->addWidget(m_emergency);
    auto *ages = new QWidget(effect);
    auto *agesLayout = new QHBoxLayout(ages);
    agesLayout->setContentsMargins(0, 0, 0, 0);
    agesLayout->setSpacing(6);
    m_ageBefore = new QLabel(ages);
    m_ageBefore->setFont(digits(font()));
    MacTextStyle::setColour(m_ageBefore, MacTextStyle::secondary(this));
    m_ageAfter = new QLabel(ages);
    m_ageAfter->setFont(valueFont);
    agesLayout->addWidget(m_ageBefore);
    agesLayout->addWidget(arrow(ages));
    agesLayout->addWidget(m_ageAfter);
    m_ageRow = labelledRow(L10n::whatif_fire_age(), new QLabel, effect);
    static_cast<QHBoxLayout *>(m_ageRow->layout())->addWidget(ages);
    m_ageRow->setAccessibleName(L10n::whatif_fire_age());
    effect->body()->addWidget(m_ageRow);
    m_networthBlock = new QWidget(effect);
    auto *networth = new QVBoxLayout(m_networthBlock);
    networth->setContentsMargins(0, 0, 0, 0);
    networth->setSpacing(4);
    m_networthTitle = new QLabel(m_networthBlock);
    networth->addWidget(m_networthTitle);
    auto *worths = new QHBoxLayout;
    worths->setSpacing(6);
    m_networthBefore = new QLabel(m_networthBlock);
    m_networthBefore->setFont(digits(MacTextStyle::font(Style::callout, font())));
    MacTextStyle::setColour(m_networthBefore, MacTextStyle::secondary(this));
    m_networthAfter = new QLabel(m_networthBlock);
    m_networthAfter->setFont(digits(MacTextStyle::font(Style::callout, font()), QFont::DemiBold));
    worths->addWidget(m_networthBefore);
    worths->addWidget(arrow(m_networthBlock));
    worths->addWidget(m_networthAfter);
    worths->addStretch(1);
    networth->addLayout(worths);
    effect->body()->addWidget(m_networthBlock);
    effect->body()->addWidget(ViewText::divider(effect));
    m_assumption = new QLabel(effect);
    m_assumption->setObjectName(QStringLiteral("assumptionLine"));
    m_assumption->setWordWrap(true);
    MacTextStyle::apply(m_assumption, Style::caption);
    MacTextStyle::setColour(m_assumption, MacTextStyle::secondary(this));
    effect->body()->addWidget(m_assumption);
    row->addWidget(effect, 0, Qt::AlignTop);
    pageLayout->addLayout(row);

    // The ideas.
    m_ideasBlock = new QWidget(page);
    auto *ideas = new QVBoxLayout(m_ideasBlock);
    ideas->setContentsMargins(20, 0, 20, 20);
    ideas->setSpacing(10);
    ideas->addWidget(headline(L10n::whatif_ideas(), m_ideasBlock));
    m_ideasGrid = new QGridLayout;
    m_ideasGrid->setHorizontalSpacing(ideaSpacing);
    m_ideasGrid->setVerticalSpacing(ideaSpacing);
    m_ideasGrid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ideas->addLayout(m_ideasGrid);
    pageLayout->addWidget(m_ideasBlock);
    pageLayout->addStretch(1);
    pages()->addWidget(page);

    connect(m_deposit, &QLineEdit::textEdited, this, &MacWhatIfView::depositEdited);
    connect(m_reset, &QPushButton::clicked, this, &MacWhatIfView::resetAdjustments);
    follow(Follow::store | Follow::entity);
    reload();
}

MacWhatIfView::~MacWhatIfView() = default;

void MacWhatIfView::reload()
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "MacWhatIfView", "used off the GUI thread");
    const std::optional<QUuid> entity = sectionScope().entityId();
    const QString key = store().refreshTrigger().toString(QUuid::WithoutBraces).toUpper() + u'|' + idText(entity);
    if (m_run.key() && *m_run.key() == key)
        return;
    FinancialEntityStore &entities = store().financialEntityStore();
    const QString prefix = entities.settingsKeyPrefix(entity);
    m_fireSettings = std::make_unique<FIRESettingsStore>(store().settings(), prefix);
    m_decisions = std::make_unique<SubscriptionDecisions>(store().settings(), prefix);

    LoadInputs in;
    in.transactions = store().countedTransactions(entity);
    in.goals = store().savingsGoals(entity);
    in.verdict = m_decisions->verdict();
    const FIRESettingsStore &s = *m_fireSettings;
    in.netWorth = s.netWorthOverride().value_or(
        NetWorthTotals::investableAssets(recordsForEntity(m_items.records(), entity, entities.defaultEntityId())));
    for (const SavingsGoal &goal : in.goals) {
        if (goal.isEmergencyFund && !goal.isArchived) {
            in.emergencyFund = WhatIfSimulator::EmergencyFund{goal.currentAmount, goal.targetAmount};
            break;
        }
    }
    const std::optional<Decimal> plan = s.plannedMonthlyContribution();
    in.settings = {s.withdrawalRate(), s.realReturn(), s.currentAge(), s.targetRetirementAge(),
                   s.annualExpensesOverride(), plan, plan ? s.contributionAnnualRaise() : 0.0};
    in.referenceDate = Clock::now();
    in.calendar = CalendarDates::current();
    currencyNote()->follow(store(), entity,
                           OtherCurrencyNote::months(in.referenceDate, WhatIfService::dataMonths, 0, in.calendar));
    m_run.run(key, [in = std::move(in)] { return load(in); });
}

void MacWhatIfView::present(const Loaded &loaded)
{
    m_baseline = loaded.baseline;
    m_ideas = loaded.ideas;
    ++m_loadsShown;
    buildControls();
    buildIdeas();
    showOutcome();
    pages()->setCurrentIndex(1);

    // The screenshot demonstration can show a cut of the category named and the last
    // subscription cancelled.
    const QStringList arguments = QCoreApplication::arguments();
    if (m_loadsShown == 1 && ScreenshotDemo::isEnabled(arguments)) {
        const std::optional<QString> raw = LaunchArguments::valueAfter(arguments, QStringLiteral("-ScreenshotDetail"));
        if (const std::optional<TransactionCategory> category = raw ? fromRawValue<TransactionCategory>(*raw) : std::nullopt) {
            setCut(*category, 0.3);
            if (!m_baseline->subscriptions.isEmpty())
                setCancelled(m_baseline->subscriptions.constLast().key, true);
        }
    }
}

void MacWhatIfView::buildControls()
{
    while (QLayoutItem *item = m_cutRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_cuts.clear();
    m_sliderOrder.clear();
    const auto &spending = m_baseline->monthlySpending;
    for (qsizetype i = 0; i < std::min<qsizetype>(spending.size(), maxSliders); ++i) {
        const TransactionCategory category = spending[i].category;
        auto *row = new QWidget;
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(2);
        auto *header = new QHBoxLayout;
        auto *name = new SymbolLabel(row);
        name->set(iconName(category), L10n::categoryName(rawValue(category)));
        name->setTextFont(MacTextStyle::font(Style::callout, font()));
        auto *amount = new QLabel(perMonth(spending[i].amount), row);
        amount->setFont(digits(MacTextStyle::font(Style::caption, font())));
        MacTextStyle::setColour(amount, MacTextStyle::secondary(this));
        auto *saving = new QLabel(row);
        saving->setFont(digits(MacTextStyle::font(Style::caption, font()), QFont::DemiBold));
        MacTextStyle::setColour(saving, AppTheme::income());
        header->addWidget(name);
        header->addStretch(1);
        header->addWidget(amount);
        header->addWidget(saving);
        rowLayout->addLayout(header);
        auto *slider = new QSlider(Qt::Horizontal, row);
        slider->setObjectName(QStringLiteral("cut_") + rawValue(category));
        slider->setRange(0, sliderSteps);
        slider->setAccessibleName(L10n::categoryName(rawValue(category)));
        rowLayout->addWidget(slider);
        m_cutRows->addWidget(row);
        m_cuts.insert(category, {slider, saving, spending[i].amount});
        m_sliderOrder.append(category);
        showCut(category);
        connect(slider, &QSlider::valueChanged, this,
                [this, category](int value) { setCut(category, double(value) / sliderSteps); });
    }

    while (QLayoutItem *item = m_subscriptionRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_switches.clear();
    for (const WhatIfSimulator::SubscriptionLine &line : m_baseline->subscriptions) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *toggle = new QCheckBox(row);
        toggle->setChecked(!m_adjustments.cancelledSubscriptionKeys.contains(line.key));
        toggle->setAccessibleName(line.name + QStringLiteral(", ") + perMonth(line.monthlyCost));
        auto *name = new QLabel(ViewText::itemText(line.name), row);
        name->setTextFormat(Qt::PlainText);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *cost = new QLabel(perMonth(line.monthlyCost), row);
        cost->setFont(digits(font()));
        MacTextStyle::setColour(cost, MacTextStyle::secondary(this));
        layout->addWidget(toggle);
        layout->addWidget(name, 1);
        layout->addWidget(cost);
        m_subscriptionRows->addWidget(row);
        m_switches.insert(line.key, toggle);
        connect(toggle, &QCheckBox::toggled, this, [this, key = line.key](bool on) { setCancelled(key, !on); });
    }
    m_subscriptionsCard->setVisible(!m_baseline->subscriptions.isEmpty());
}

void MacWhatIfView::buildIdeas()
{
    while (QLayoutItem *item = m_ideasGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_tryButtons.clear();
    m_ideaCards.clear();
    m_ideaColumns = 0;
    m_ideasBlock->setVisible(!m_ideas.isEmpty());
    for (qsizetype i = 0; i < m_ideas.size(); ++i) {
        const WhatIfScenario &idea = m_ideas[i];
        auto *card = new MacCard(nullptr, MacCard::smallRadius);
        card->setMinimumWidth(ideaMinWidth);
        card->setMaximumWidth(ideaMaxWidth);
        card->body()->setContentsMargins(12, 12, 12, 12);
        card->body()->setSpacing(6);
        QString title;
        if (idea.merchantName)
            title = ViewText::itemText(*idea.merchantName);
        else if (!idea.category)
            title = idea.goalName.value_or(QString());
        else
            title = L10n::categoryName(rawValue(*idea.category));
        auto *header = new SymbolLabel(card);
        header->set(idea.iconName, title, AppTheme::gradientStart());
        QFont medium = MacTextStyle::font(Style::callout, font());
        medium.setWeight(QFont::Medium);
        header->setTextFont(medium);
        card->body()->addWidget(header);
        auto *saving = new QLabel(perMonth(idea.monthlySavings), card);
        saving->setFont(digits(MacTextStyle::font(Style::title3, font()), QFont::DemiBold));
        MacTextStyle::setColour(saving, AppTheme::income());
        card->body()->addWidget(saving);
        if (idea.category) {
            std::optional<Decimal> monthly;
            for (const auto &entry : m_baseline->monthlySpending) {
                if (entry.category == *idea.category) {
                    monthly = entry.amount;
                    break;
                }
            }
            if (monthly && monthly->signum() > 0) {
                auto *tryIt = ViewText::linkButton(L10n::whatif_try(), card);
                tryIt->setObjectName(QStringLiteral("try"));
                tryIt->setFont(MacTextStyle::font(Style::caption, tryIt->font()));
                card->body()->addWidget(tryIt, 0, Qt::AlignLeft);
                m_tryButtons.append(tryIt);
                connect(tryIt, &QPushButton::clicked, this,
                        [this, idea, amount = *monthly] { tryScenario(idea, amount); });
            }
        }
        card->body()->addStretch(1);
        m_ideaCards.append(card);
    }
    arrangeIdeas();
}

void MacWhatIfView::arrangeIdeas()
{
    const int room = std::max(ideaMinWidth, width() - 40);
    const int columns = std::max(1, (room + ideaSpacing) / (ideaMinWidth + ideaSpacing));
    if (columns == m_ideaColumns)
        return;
    m_ideaColumns = columns;
    while (m_ideasGrid->count() > 0)
        delete m_ideasGrid->takeAt(0);
    for (qsizetype i = 0; i < m_ideaCards.size(); ++i)
        m_ideasGrid->addWidget(m_ideaCards[i], int(i / columns), int(i % columns));
}

void MacWhatIfView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeIdeas();
}

void MacWhatIfView::showCut(TransactionCategory category)
{
    const auto found = m_cuts.constFind(category);
    if (found == m_cuts.cend())
        return;
    const double cut = m_adjustments.categoryCuts.value(category, 0.0);
    {
        const QSignalBlocker blocker(found->slider);
        found->slider->setValue(int(std::lround(std::clamp(cut, 0.0, 1.0) * sliderSteps)));
    }
    found->slider->setAccessibleDescription(LocaleText::wholePercent(qint64(std::trunc(cut * 100))));
    const bool saves = cut > 0;
    found->saving->setVisible(saves);
    if (saves) {
        const Decimal saved = found->amount * Decimal::fromDouble(cut).value_or(Decimal(0));
        found->saving->setText(QString(QChar(0x2212)) + perMonth(saved));
    }
}

void MacWhatIfView::setCut(TransactionCategory category, double cut)
{
    m_adjustments.categoryCuts.insert(category, cut);
    showCut(category);
    showOutcome();
}

void MacWhatIfView::setCancelled(const QString &key, bool cancelled)
{
    if (cancelled)
        m_adjustments.cancelledSubscriptionKeys.insert(key);
    else
        m_adjustments.cancelledSubscriptionKeys.remove(key);
    if (QCheckBox *toggle = m_switches.value(key)) {
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(!cancelled);
    }
    showOutcome();
}

void MacWhatIfView::depositEdited(const QString &text)
{
    // Passed on as read, a leading minus too; unreadable text counts as no deposit.
    const std::optional<Decimal> value = DecimalInput::parse(text);
    m_adjustments.extraMonthlyDeposit = value.value_or(Decimal(0));
    SheetLayout::markInvalid(m_deposit, !text.trimmed().isEmpty() && !value);
    showOutcome();
}

void MacWhatIfView::resetAdjustments()
{
    m_adjustments = WhatIfSimulator::Adjustments();
    m_deposit->clear();
    SheetLayout::markInvalid(m_deposit, false);
    for (auto it = m_cuts.cbegin(); it != m_cuts.cend(); ++it)
        showCut(it.key());
    for (auto it = m_switches.cbegin(); it != m_switches.cend(); ++it) {
        const QSignalBlocker blocker(it.value());
        it.value()->setChecked(true);
    }
    showOutcome();
}

void MacWhatIfView::tryScenario(const WhatIfScenario &scenario, const Decimal &monthlyAmount)
{
    if (!scenario.category || monthlyAmount.signum() <= 0)
        return;
    const double cut = std::clamp((scenario.monthlySavings / monthlyAmount).toDouble(), 0.0, 1.0);
    setCut(*scenario.category, cut);
}

std::optional<WhatIfSimulator::Outcome> MacWhatIfView::outcome() const
{
    if (!m_baseline)
        return std::nullopt;
    return WhatIfSimulator::simulate(*m_baseline, m_adjustments, WhatIfSimulator::defaultHorizonYears);
}

void MacWhatIfView::showOutcome()
{
    m_reset->setVisible(!m_adjustments.isEmpty());
    const std::optional<WhatIfSimulator::Outcome> o = outcome();
    if (!o)
        return;
    m_freed->setText(MoneyText::euroFormatted(o->monthlyFreed));
    m_invested->setText(MoneyText::euroFormatted(o->monthlyRedirected));
    m_investedRow->setVisible(o->monthlyRedirected != o->monthlyFreed);
    if (o->emergencyFundMonths)
        m_emergency->set(QStringLiteral("shield"), L10n::whatif_ef_full_in(*o->emergencyFundMonths));
    m_emergency->setVisible(o->emergencyFundMonths.has_value());
    const QString before = fireAgeText(o->fireBefore, o->fireAgeBefore);
    const QString after = fireAgeText(o->fireAfter, o->fireAgeAfter);
    m_ageBefore->setText(before);
    m_ageAfter->setText(after);
    m_afterPositive = o->fireAgeAfter && (!o->fireAgeBefore || *o->fireAgeAfter < *o->fireAgeBefore);
    MacTextStyle::setColour(m_ageAfter, m_afterPositive ? AppTheme::income() : palette().color(QPalette::WindowText));
    m_ageRow->setAccessibleDescription(L10n::a11y_from_to(before, after));
    const QString title = L10n::whatif_networth_in(o->horizonYears);
    m_networthTitle->setText(title);
    const QString worthBefore = MoneyText::euroFormatted(o->netWorthAtHorizonBefore);
    const QString worthAfter = MoneyText::euroFormatted(o->netWorthAtHorizonAfter);
    m_networthBefore->setText(worthBefore);
    m_networthAfter->setText(worthAfter);
    m_networthBlock->setAccessibleName(title);
    m_networthBlock->setAccessibleDescription(L10n::a11y_from_to(worthBefore, worthAfter));
    m_assumption->setText(assumptionLine(*m_baseline));
}

bool MacWhatIfView::showsEmptyState() const
{
    return pages()->currentIndex() == 0;
}

QSlider *MacWhatIfView::cutSlider(TransactionCategory category) const
{
    const auto found = m_cuts.constFind(category);
    return found == m_cuts.cend() ? nullptr : found->slider;
}

QString MacWhatIfView::cutSavingText(TransactionCategory category) const
{
    const auto found = m_cuts.constFind(category);
    return found == m_cuts.cend() || found->saving->isHidden() ? QString() : found->saving->text();
}

QList<TransactionCategory> MacWhatIfView::sliderCategories() const
{
    return m_sliderOrder;
}

QCheckBox *MacWhatIfView::subscriptionSwitch(const QString &key) const
{
    return m_switches.value(key);
}

QString MacWhatIfView::freedText() const
{
    return m_freed->text();
}

QString MacWhatIfView::investedText() const
{
    return m_investedRow->isHidden() ? QString() : m_invested->text();
}

QString MacWhatIfView::emergencyText() const
{
    return m_emergency->isHidden() ? QString() : m_emergency->text();
}

QString MacWhatIfView::fireAgeBeforeText() const
{
    return m_ageBefore->text();
}

QString MacWhatIfView::fireAgeAfterText() const
{
    return m_ageAfter->text();
}

bool MacWhatIfView::fireAgeAfterIsPositive() const
{
    return m_afterPositive;
}

QString MacWhatIfView::netWorthBeforeText() const
{
    return m_networthBefore->text();
}

QString MacWhatIfView::netWorthAfterText() const
{
    return m_networthAfter->text();
}

QString MacWhatIfView::assumptionText() const
{
    return m_assumption->text();
}
