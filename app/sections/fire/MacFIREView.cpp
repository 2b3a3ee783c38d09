#include "sections/fire/MacFIREView.h"

#include "core/DecimalInput.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "localization/MoneyText.h"
#include "model/EntityMembership.h"
#include "model/NetWorthTotals.h"
#include "core/CalendarDates.h"
#include "planning/FIRECalculatorService.h"
#include "planning/FIRESettingsStore.h"
#include "scope/MacScope.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"
#include "widgets/AppTheme.h"
#include "widgets/EditableAmount.h"
#include "widgets/MacCard.h"
#include "widgets/MacEmptyState.h"
#include "widgets/MacProgressBar.h"
#include "widgets/MacStatCard.h"
#include "widgets/MacTextStyle.h"
#include "widgets/OtherCurrencyNote.h"
#include "widgets/SectionPage.h"
#include "widgets/SheetLayout.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolLabel.h"
#include "widgets/ViewText.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>

namespace {

using MacTextStyle::Style;

QColor warningTint()
{
    return MacProgressBar::overLimit();
}

QLabel *captionLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    MacTextStyle::apply(label, Style::caption);
    MacTextStyle::setColour(label, MacTextStyle::secondary(parent));
    return label;
}

QString idText(const std::optional<QUuid> &id)
{
    return id ? id->toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("*");
}

QString doubleText(double value)
{
    return QString::number(value, 'g', 17);
}

} // namespace

double MacFIREView::withdrawalRateAt(int step)
{
    // Whole thousandths divided once: the double nearest the decimal step.
    return double(20 + 5 * std::clamp(step, 0, withdrawalSteps)) / 1000.0;
}

double MacFIREView::realReturnAt(int step)
{
    return double(10 + 5 * std::clamp(step, 0, returnSteps)) / 1000.0;
}

int MacFIREView::withdrawalStepOf(double rate)
{
    if (!std::isfinite(rate))
        return 0;
    return std::clamp(int(std::lround((rate - 0.02) / 0.005)), 0, withdrawalSteps);
}

int MacFIREView::realReturnStepOf(double rate)
{
    if (!std::isfinite(rate))
        return 0;
    return std::clamp(int(std::lround((rate - 0.01) / 0.005)), 0, returnSteps);
}

MacFIREView::MacFIREView(TransactionStore &store, MacScope &scope, QWidget *parent)
    : SectionView(store, scope, parent)
    , m_settings(std::make_unique<FIRESettingsStore>(store.settings(), QString()))
    , m_items(store.modelContext(), {}, [this] { recompute(); })
    , m_run(this, [this](const FIREProjection &) { refresh(); })
{
    setObjectName(QStringLiteral("fireView"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    SectionPage::addScroll(this, content);

    m_ready = new QWidget(content);
    auto *overview = new QVBoxLayout(m_ready);
    overview->setContentsMargins(0, 0, 0, 0);
    overview->setSpacing(14);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(16);
    for (MacStatCard *&tile : m_tiles) {
        tile = new MacStatCard({}, m_ready);
        tiles->addWidget(tile, 1);
    }
    overview->addLayout(tiles);
    makeCurrencyNote(m_ready);
    overview->addWidget(currencyNote());
    auto *progressCard = new MacCard(m_ready);
    progressCard->body()->setSpacing(6);
    m_bar = new MacProgressBar(progressCard);
    m_bar->setTint(AppTheme::gradientStart());
    m_progress = captionLabel(progressCard);
    m_assumptions = captionLabel(progressCard);
    m_assumptions->setObjectName(QStringLiteral("assumptionLine"));
    progressCard->body()->addWidget(m_bar);
    progressCard->body()->addWidget(m_progress);
    progressCard->body()->addWidget(m_assumptions);
    overview->addWidget(progressCard);
    column->addWidget(m_ready);

    m_warning = new QWidget(content);
    auto *warning = new QHBoxLayout(m_warning);
    warning->setContentsMargins(16, 0, 16, 0);
    m_warningLabel = new SymbolLabel(m_warning);
    m_warningLabel->setObjectName(QStringLiteral("targetWarning"));
    m_warningLabel->setTextFont(MacTextStyle::font(Style::callout, font()));
    warning->addWidget(m_warningLabel, 1);
    column->addWidget(m_warning);

    m_planCard = buildPlanCard();
    column->addWidget(m_planCard);

    m_empty = new MacEmptyState(QStringLiteral("flame"), L10n::mac_fire_not_ready(), L10n::mac_fire_not_ready_hint(),
                                content);
    m_empty->setMinimumHeight(300);
    column->addWidget(m_empty);

    buildForm(content);
    column->addStretch(1);

    follow(Follow::store | Follow::entity);
    connect(&scope, &MacScope::monthChanged, this, &MacFIREView::recompute);
    replaceSettings();
    recompute();
}

MacFIREView::~MacFIREView()
{
    delete m_alert.data();
}

QWidget *MacFIREView::buildPlanCard()
{
    auto *card = new MacCard;
    card->setObjectName(QStringLiteral("contributionPlanCard"));
    card->body()->setSpacing(12);
    auto *title = new QLabel(L10n::fire_plan_title(), card);
    MacTextStyle::apply(title, Style::headline);
    card->body()->addWidget(title);

    auto *inputs = new QHBoxLayout;
    inputs->setSpacing(16);
    auto *monthlyLabel = new QLabel(L10n::fire_plan_monthly(), card);
    m_planField = new QLineEdit(card);
    m_planField->setObjectName(QStringLiteral("planMonthly"));
    m_planField->setFixedWidth(110);
    m_planField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_planField->setAccessibleName(L10n::fire_plan_monthly());
    monthlyLabel->setBuddy(m_planField);
    m_raise = new QSpinBox(card);
    m_raise->setObjectName(QStringLiteral("planRaise"));
    m_raise->setRange(0, 10);
    m_raise->setPrefix(L10n::label_value(L10n::fire_plan_raise(), QString()));
    m_raise->setSuffix(LocaleText::percentSuffix());
    m_raise->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    inputs->addWidget(monthlyLabel);
    inputs->addWidget(m_planField);
    inputs->addWidget(m_raise);
    inputs->addStretch(1);
    card->body()->addLayout(inputs);

    m_detected = captionLabel(card);
    card->body()->addWidget(m_detected);
    card->body()->addWidget(ViewText::divider(card));

    auto *result = new QHBoxLayout;
    m_planLabel = new QLabel(card);
    m_planLabel->setTextFormat(Qt::PlainText);
    m_planValue = new QLabel(card);
    m_planValue->setObjectName(QStringLiteral("planAge"));
    QFont valueFont = font();
    valueFont.setWeight(QFont::DemiBold);
    m_planValue->setFont(valueFont);
    result->addWidget(m_planLabel, 1);
    result->addWidget(m_planValue);
    card->body()->addLayout(result);

    m_requirement = new SymbolLabel(card);
    m_requirement->setObjectName(QStringLiteral("planRequirement"));
    card->body()->addWidget(m_requirement);

    connect(m_planField, &QLineEdit::textEdited, this, &MacFIREView::planEdited);
    connect(m_raise, &QSpinBox::valueChanged, this, [this](int percent) {
        written(m_settings->setContributionAnnualRaise(double(percent) / 100.0));
    });
    return card;
}

void MacFIREView::buildForm(QWidget *content)
{
    auto *group = new QGroupBox(L10n::mac_fire_assumptions(), content);
    group->setObjectName(QStringLiteral("assumptionsForm"));
    group->setMaximumHeight(320);
    auto *form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto sliderRow = [&](QSlider *&slider, QLabel *&value, int steps, const QString &label) {
        slider = new QSlider(Qt::Horizontal, group);
        slider->setRange(0, steps);
        slider->setSingleStep(1);
        slider->setPageStep(1);
        slider->setAccessibleName(label);
        value = new QLabel(group);
        value->setFont(font());
        value->setMinimumWidth(40);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *row = new QHBoxLayout;
        row->addWidget(slider, 1);
        row->addWidget(value);
        form->addRow(label, row);
    };
    sliderRow(m_withdrawal, m_withdrawalValue, withdrawalSteps, L10n::mac_fire_withdrawal_rate());
    m_withdrawal->setObjectName(QStringLiteral("withdrawalRate"));
    sliderRow(m_return, m_returnValue, returnSteps, L10n::mac_fire_real_return());
    m_return->setObjectName(QStringLiteral("realReturn"));
    const auto ageBox = [&](QSpinBox *&box, int low, int high, const QString &label) {
        box = new QSpinBox(group);
        box->setRange(low, high);
        box->setPrefix(L10n::label_value(label, QString()));
        box->setAccessibleName(label);
        box->setGroupSeparatorShown(false);
        auto *row = new QHBoxLayout;
        row->addWidget(box);
        row->addStretch(1);
        form->addRow(row);
    };
    ageBox(m_currentAge, FIRESettingsStore::minCurrentAge, FIRESettingsStore::maxCurrentAge,
           L10n::mac_fire_current_age());
    m_currentAge->setObjectName(QStringLiteral("currentAge"));
    ageBox(m_targetAge, FIRESettingsStore::minTargetRetirementAge, FIRESettingsStore::maxTargetRetirementAge,
           L10n::mac_fire_target_age());
    m_targetAge->setObjectName(QStringLiteral("targetAge"));
    m_invested = new QLabel(group);
    m_invested->setObjectName(QStringLiteral("invested"));
    m_invested->setFont(font());
    form->addRow(L10n::mac_fire_invested(), m_invested);
    content->layout()->addWidget(group);

    connect(m_withdrawal, &QSlider::valueChanged, this,
            [this](int step) { written(m_settings->setWithdrawalRate(withdrawalRateAt(step))); });
    connect(m_return, &QSlider::valueChanged, this,
            [this](int step) { written(m_settings->setRealReturn(realReturnAt(step))); });
    connect(m_currentAge, &QSpinBox::valueChanged, this, [this](int age) { written(m_settings->setCurrentAge(age)); });
    connect(m_targetAge, &QSpinBox::valueChanged, this,
            [this](int age) { written(m_settings->setTargetRetirementAge(age)); });
}

void MacFIREView::reload()
{
    replaceSettings();
    recompute();
}

void MacFIREView::replaceSettings()
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "MacFIREView", "used off the GUI thread");
    const std::optional<QUuid> entity = sectionScope().entityId();
    const QString key = store().refreshTrigger().toString(QUuid::WithoutBraces).toUpper() + u'|' + idText(entity);
    if (key == m_settingsKey)
        return;
    m_settingsKey = key;
    m_settings = std::make_unique<FIRESettingsStore>(store().settings(),
                                                     store().financialEntityStore().settingsKeyPrefix(entity));
    connect(m_settings.get(), &FIRESettingsStore::changed, this, &MacFIREView::recompute);
    // Shown as stored; setText is no edit, so the stored plan is not written back.
    const std::optional<Decimal> plan = m_settings->plannedMonthlyContribution();
    m_planField->setText(plan ? editableAmount(*plan) : QString());
    SheetLayout::markInvalid(m_planField, false);
    showControls();
}

void MacFIREView::showControls()
{
    const QSignalBlocker a(m_withdrawal);
    const QSignalBlocker b(m_return);
    const QSignalBlocker c(m_currentAge);
    const QSignalBlocker d(m_targetAge);
    const QSignalBlocker e(m_raise);
    m_withdrawal->setValue(withdrawalStepOf(m_settings->withdrawalRate()));
    m_return->setValue(realReturnStepOf(m_settings->realReturn()));
    m_currentAge->setValue(m_settings->currentAge());
    m_targetAge->setValue(m_settings->targetRetirementAge());
    m_raise->setValue(int(std::lround(m_settings->contributionAnnualRaise() * 100)));
    m_withdrawalValue->setText(macPercent(m_settings->withdrawalRate()));
    m_returnValue->setText(macPercent(m_settings->realReturn()));
}

Decimal MacFIREView::netWorthUsed() const
{
    if (const std::optional<Decimal> override = m_settings->netWorthOverride())
        return *override;
    return NetWorthTotals::investableAssets(
        recordsForEntity(m_items.records(), sectionScope().entityId(), store().financialEntityStore().defaultEntityId()));
}

void MacFIREView::recompute()
{
    const Decimal netWorth = netWorthUsed();
    const FIRESettingsStore &s = *m_settings;
    const std::optional<Decimal> expenses = s.annualExpensesOverride();
    const QString key = QStringList{store().refreshTrigger().toString(QUuid::WithoutBraces),
                                    idText(sectionScope().entityId()),
                                    QString::number(sectionScope().month().toMSecsSinceEpoch()),
                                    doubleText(s.withdrawalRate()),
                                    doubleText(s.realReturn()),
                                    QString::number(s.currentAge()),
                                    QString::number(s.targetRetirementAge()),
                                    expenses ? expenses->toString() : QStringLiteral("-"),
                                    netWorth.toString()}
                            .join(u'|');
    currencyNote()->follow(store(), sectionScope().entityId(),
                           OtherCurrencyNote::months(sectionScope().referenceDate(), FIRECalculatorService::windowMonths, 0,
                                                     CalendarDates::current()));
    m_run.run(key, [transactions = store().countedTransactions(sectionScope().entityId()), netWorth, rate = s.withdrawalRate(),
                    growth = s.realReturn(), age = s.currentAge(), target = s.targetRetirementAge(), expenses,
                    reference = sectionScope().referenceDate()] {
        return FIRECalculatorService::projection(transactions, netWorth, rate, growth, age, target, expenses,
                                                 reference);
    });
    refresh();
}

FIREProjection MacFIREView::displayedProjection() const
{
    if (m_run.result())
        return *m_run.result();
    FIREProjection placeholder;
    placeholder.withdrawalRate = m_settings->withdrawalRate();
    placeholder.realReturn = m_settings->realReturn();
    placeholder.currentAge = m_settings->currentAge();
    placeholder.targetRetirementAge = m_settings->targetRetirementAge();
    return placeholder;
}

Decimal MacFIREView::effectiveAnnualContribution() const
{
    if (const std::optional<Decimal> plan = m_settings->plannedMonthlyContribution())
        return *plan * Decimal(12);
    return displayedProjection().annualSavings;
}

double MacFIREView::effectiveAnnualRaise() const
{
    return m_settings->plannedMonthlyContribution() ? m_settings->contributionAnnualRaise() : 0.0;
}

std::optional<double> MacFIREView::yearsUnderPlan() const
{
    return displayedProjection().yearsToFIRE(effectiveAnnualContribution(), effectiveAnnualRaise());
}

void MacFIREView::refresh()
{
    const FIREProjection p = displayedProjection();
    const FIRESettingsStore &s = *m_settings;
    const bool ready = p.hasValidInputs();
    m_ready->setVisible(ready);
    m_planCard->setVisible(ready);
    m_empty->setVisible(!ready);
    m_invested->setText(MoneyText::euroFormatted(netWorthUsed()));
    m_withdrawalValue->setText(macPercent(s.withdrawalRate()));
    m_returnValue->setText(macPercent(s.realReturn()));

    const std::optional<double> years = yearsUnderPlan();
    const std::optional<int> reached = years ? FIREProjection::ageAfter(s.currentAge(), *years) : std::nullopt;
    const bool hasAge = reached.has_value();
    const int fiAge = reached.value_or(0);
    m_tiles[0]->setContent({L10n::fire_number_label(), MoneyText::euroFormatted(p.fiNumber()), std::nullopt,
                            L10n::fire_explainer(), QStringLiteral("flame.fill"), AppTheme::gradientStart(), false});
    m_tiles[1]->setContent({L10n::fire_remaining(), MoneyText::euroFormatted(p.fiGap()), std::nullopt,
                            p.isFinanciallyIndependent() ? L10n::fire_reached() : QString(), QStringLiteral("target"),
                            warningTint(), false});
    m_tiles[2]->setContent({L10n::fire_years_title(),
                            hasAge ? L10n::fire_years_value(fiAge - s.currentAge()) : L10n::fire_years_never(), std::nullopt,
                            QString(), QStringLiteral("hourglass"), AppTheme::income(), false});
    m_bar->setValue(p.progress());
    m_progress->setText(L10n::fire_progress(int(p.progress() * 100)));

    const std::optional<Decimal> plan = s.plannedMonthlyContribution();
    QString source = L10n::fire_source_detected();
    if (plan)
        source = effectiveAnnualRaise() > 0 ? L10n::fire_source_plan_raise(macPercent(effectiveAnnualRaise()))
                                            : L10n::fire_source_plan();
    m_assumptions->setText(L10n::fire_assumption_line(MoneyText::euroFormatted(effectiveAnnualContribution() / Decimal(12)),
                                                      source, macPercent(s.realReturn()), macPercent(s.withdrawalRate())));

    const bool misses = hasAge && s.targetRetirementAge() < fiAge;
    m_warningLabel->set(QStringLiteral("exclamationmark.triangle.fill"),
                      misses ? L10n::fire_misses_target(s.targetRetirementAge(), fiAge) : QString(), warningTint());
    m_warning->setVisible(ready && misses);

    // The plan card.
    const Decimal detected = p.annualSavings / Decimal(12);
    m_planField->setPlaceholderText(editableAmount(detected));
    m_detected->setText(L10n::fire_plan_detected(MoneyText::euroFormatted(detected)));
    m_planLabel->setText(plan ? L10n::fire_plan_with_amount(MoneyText::euroFormatted(*plan)) : L10n::fire_plan_with());
    m_planValue->setText(hasAge ? QString::number(fiAge) : L10n::fire_years_never());
    const std::optional<Decimal> required = p.requiredMonthlyContribution(s.contributionAnnualRaise());
    if (required && required->signum() > 0) {
        m_requirementSymbol = QStringLiteral("target");
        m_requirement->set(m_requirementSymbol,
                         L10n::fire_plan_required(s.targetRetirementAge(), MoneyText::euroFormatted(*required)));
        QFont medium = MacTextStyle::font(Style::callout, font());
        medium.setWeight(QFont::Medium);
        m_requirement->setTextFont(medium);
    } else if (required) {
        m_requirementSymbol = QStringLiteral("checkmark.seal");
        m_requirement->set(m_requirementSymbol, L10n::fire_plan_coast(s.targetRetirementAge()), AppTheme::income());
        m_requirement->setTextFont(MacTextStyle::font(Style::callout, font()));
    } else {
        m_requirementSymbol.clear();
        m_requirement->set(QString(), QString());
    }
    m_requirement->setVisible(required.has_value());
}

void MacFIREView::planEdited(const QString &text)
{
    const std::optional<Decimal> value = DecimalInput::parse(text);
    const bool unreadable = !text.trimmed().isEmpty() && !value;
    SheetLayout::markInvalid(m_planField, unreadable);
    // An empty field, unreadable text, 0 and negative amounts all mean no plan.
    written(m_settings->setPlannedMonthlyContribution(value && value->signum() > 0 ? value : std::nullopt));
}

void MacFIREView::written(bool ok)
{
    if (ok)
        return;
    // The earlier value holds: the sliders and steppers show it again (the plan's field
    // keeps the text typed), once the control's own handler is done.
    QMetaObject::invokeMethod(this, &MacFIREView::showControls, Qt::QueuedConnection);
    if (m_alert)
        return;
    StoreErrorAlert::showSettingsFailure(this, store().settings(), L10n::mac_save_failed_title());
    m_alert = window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert"));
}

bool MacFIREView::showsReady() const
{
    return !m_ready->isHidden();
}

QString MacFIREView::progressText() const
{
    return m_progress->text();
}

QString MacFIREView::assumptionLine() const
{
    return m_assumptions->text();
}

QString MacFIREView::warningText() const
{
    return m_warning->isHidden() ? QString() : m_warningLabel->text();
}

QString MacFIREView::investedText() const
{
    return m_invested->text();
}

QString MacFIREView::planDetectedText() const
{
    return m_detected->text();
}

QString MacFIREView::planResultLabel() const
{
    return m_planLabel->text();
}

QString MacFIREView::planResultValue() const
{
    return m_planValue->text();
}

QString MacFIREView::requirementText() const
{
    return m_requirement->isHidden() ? QString() : m_requirement->text();
}
