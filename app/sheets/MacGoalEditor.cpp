/*
 * Creates or edits a savings goal from one form, opened for a new goal, an existing one or a new
 * emergency fund with suggested values. Changes in the fields run refresh, which works out target,
 * monthly sum and validity again. countsMonths decides for target, refresh and save alike whether
 * the target is a number of months of income or the typed amount. An existing fund counts in
 * months only after setFundIncome has given it an income. save closes the sheet once the store has
 * accepted the goal.
 */
#include "sheets/MacGoalEditor.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/DecimalInput.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "localization/MoneyText.h"
#include "planning/IncomeDetectionService.h"
#include "stores/SavingsGoalEdits.h"
#include "stores/StoreFailure.h"
#include "stores/TransactionStore.h"
#include "widgets/MacTextStyle.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/EditableAmount.h"
#include "widgets/ViewText.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Symbol and colour are given only to goals created here: the edit in save passes neither.
const QString newGoalSymbol = QStringLiteral("target");
const QString newGoalColour = QStringLiteral("#4078D9");
const QString emergencyFundSymbol = QStringLiteral("shield");
// Two years of income is as far as an emergency fund reaches.
constexpr int maximumFundMonths = 24;

} // namespace

// Counts full months between two days in the calendar's time zone, and 0 when the end is not after
// the start. From 15 March 2025 to 14 March 2026 the plain difference is 12, but 15 March plus 12
// months lies past the end, so the result is 11. From 31 January to 28 February it is 1.
int MacGoalEditor::wholeMonths(const QDateTime &from, const QDateTime &to)
{
    if (to <= from)
        return 0;
    const QTimeZone zone = CalendarDates::current();
    const QDateTime start = from.toTimeZone(zone);
    const QDateTime end = to.toTimeZone(zone);
    // Counted by the days as people count them: the deadline on today's day of the month
    // a year ahead is twelve months, whatever the hour (a month's last day stands for a
    // day the month lacks).
    int months = (end.date().year() - start.date().year()) * 12 + end.date().month() - start.date().month();
    if (start.date().addMonths(months) > end.date())
        --months;
    return std::max(0, months);
}

// addMonths falls back to the last day of a shorter month, so 29 February 2028 leads to 28
// February 2029. The present moment stands in if the result is not a valid time.
QDateTime MacGoalEditor::defaultDeadline()
{
    const QDateTime now = Clock::now();
    const QDateTime later = now.toTimeZone(CalendarDates::current()).addMonths(12);
    return later.isValid() ? later : now;
}

MacGoalEditor::MacGoalEditor(TransactionStore &store, const std::optional<QUuid> &entityId,
                             const std::optional<SavingsGoal> &existing, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_entityId(entityId)
    , m_existing(existing)
    , m_startDeadline(defaultDeadline())
    , m_name(new QLineEdit)
    , m_target(new QLineEdit)
    , m_months(new QSpinBox)
    , m_hasDeadline(new QCheckBox(L10n::mac_goal_has_deadline()))
    , m_deadline(new QDateEdit)
    , m_monthlyLabel(new QLabel(L10n::mac_goal_monthly_needed()))
    , m_monthly(new QLabel)
    , m_note(new QLabel)
{
    setObjectName(QStringLiteral("goalEditor"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = new QLabel(existing ? L10n::edit_goal() : L10n::mac_goal_new());
    title->setObjectName(QStringLiteral("title"));
    MacTextStyle::apply(title, MacTextStyle::Style::title2);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setContentsMargins(20, 20, 20, 20);
    column->addWidget(title);
    column->addWidget(ViewText::divider(this));

    auto *form = new QFormLayout;
    form->setContentsMargins(20, 16, 20, 16);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The monthly amount is plain text beside the widest label: it needs its own gap.
    form->setHorizontalSpacing(12);
    m_name->setObjectName(QStringLiteral("goalName"));
    m_target->setObjectName(QStringLiteral("targetAmount"));
    m_deadline->setObjectName(QStringLiteral("deadline"));
    m_deadline->setCalendarPopup(true);
    // The window's language, which can differ from the system's formats.
    m_deadline->setLocale(L10n::activeLocale());
    m_deadline->setDisplayFormat(LocaleText::mediumDateEditFormat());
    m_monthly->setObjectName(QStringLiteral("monthlyNeeded"));
    form->addRow(L10n::goal_name(), m_name);
    form->addRow(L10n::target_amount(), m_target);
    m_months->setObjectName(QStringLiteral("fundMonths"));
    m_months->setRange(1, maximumFundMonths);
    // Stored months outside the range open at its nearest end: 30 shows as 24 and 0 as 1.
    m_months->setValue(existing && existing->targetMonths ? std::clamp(*existing->targetMonths, 1, maximumFundMonths)
                                                          : EmergencyFundProgress::defaultTargetMonths);
    form->addRow(L10n::mac_goal_fund_months(), m_months);
    form->addRow(QString(), m_hasDeadline);
    form->addRow(L10n::deadline(), m_deadline);
    form->addRow(m_monthlyLabel, m_monthly);
    m_note->setObjectName(QStringLiteral("goalNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    MacTextStyle::apply(m_note, MacTextStyle::Style::caption);
    MacTextStyle::setColour(m_note, MacTextStyle::secondary(this));
    m_note->hide();
    form->addRow(m_note);
    column->addLayout(form);
    column->addWidget(ViewText::divider(this));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 20, 20, 20);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(L10n::cancel());
    cancel->setObjectName(QStringLiteral("cancel"));
    m_confirm = new QPushButton(existing ? L10n::save() : L10n::create_goal());
    m_confirm->setObjectName(QStringLiteral("confirm"));
    m_confirm->setDefault(true);
    m_confirm->setAutoDefault(true);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    // The form of an edit starts from the goal; the picker keeps the start date without one.
    QDateTime deadline = m_startDeadline;
    if (existing) {
        m_name->setText(existing->name);
        m_target->setText(editableAmount(existing->targetAmount));
        m_hasDeadline->setChecked(existing->deadline.has_value());
        if (existing->deadline)
            deadline = *existing->deadline;
    }
    // Takes over the goal's own deadline, because chosenDeadline reuses its time of day. Saving an
    // edit without touching the date thus keeps the hour as it was.
    m_startDeadline = deadline;
    m_deadline->setDate(deadline.toTimeZone(CalendarDates::current()).date());

    // Connected after the fields are filled, so setting them does not run refresh on a half-filled
    // form. The single call at the end does it once.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &MacGoalEditor::save);
    connect(m_name, &QLineEdit::textChanged, this, &MacGoalEditor::refresh);
    connect(m_target, &QLineEdit::textChanged, this, &MacGoalEditor::refresh);
    connect(m_months, &QSpinBox::valueChanged, this, &MacGoalEditor::refresh);
    connect(m_hasDeadline, &QCheckBox::toggled, this, &MacGoalEditor::refresh);
    connect(m_deadline, &QDateEdit::dateChanged, this, &MacGoalEditor::refresh);
    refresh();
}

// Starts as a new goal and lays the suggested values over it. The signals are connected by now, so
// these changes already run refresh.
MacGoalEditor::MacGoalEditor(TransactionStore &store, const std::optional<QUuid> &entityId, const EmergencyFund &fund,
                             QWidget *parent)
    : MacGoalEditor(store, entityId, std::nullopt, parent)
{
    // Must be set before setFundIncome, which does nothing unless the editor is for a fund.
    m_fund = fund;
    m_name->setText(fund.name);
    m_months->setValue(std::clamp(fund.targetMonths, 1, maximumFundMonths));
    if (fund.target && fund.target->signum() > 0)
        m_target->setText(editableAmount(*fund.target));
    m_note->setText(fund.note);
    m_note->setVisible(!fund.note.isEmpty());
    // Comes after the note is set: with a positive income, refresh replaces that text with the
    // formula.
    setFundIncome(fund.monthlyIncome);
}

// Tells whether the stored amount is more than one percent away from what the income gives. If the
// income gives 12000 the margin is 120: a stored 11900 is off by 100 and counts as equal, 11800 is
// off by 200 and differs. Exactly one percent does not differ.
bool MacGoalEditor::storedTargetDiffers(const SavingsGoal &fund, const Decimal &monthlyIncome)
{
    // Where the income gives no target the stored amount is the target: nothing to differ.
    if (!fund.targetMonths || monthlyIncome.signum() <= 0)
        return false;
    const Decimal byIncome = EmergencyFundProgress(fund, monthlyIncome).targetAmount();
    return byIncome.signum() > 0 && (byIncome - fund.targetAmount).abs() > byIncome / Decimal(100);
}

bool MacGoalEditor::isFundEditor() const
{
    return m_fund || (m_existing && m_existing->isEmergencyFund);
}

// Sets the income that months are counted in, with zero meaning none, so a negative income is
// treated the same way. Zero switches the form to the typed amount. An existing fund with 9000
// stored where the income gives 12000 therefore opens on 9000.
void MacGoalEditor::setFundIncome(const Decimal &monthlyIncome)
{
    if (!isFundEditor())
        return;
    m_fundIncome = monthlyIncome.signum() > 0 ? monthlyIncome : Decimal();
    // A stored target the income no longer gives is shown as it is, as an amount: the form
    // opens on the figure the fund section and Goals show.
    if (m_existing && storedTargetDiffers(*m_existing, m_fundIncome))
        m_fundIncome = Decimal();
    refresh();
}

// An income set by the user wins over the one worked out from transactions and is returned as it
// is. If it is zero or less, setFundIncome takes it as no income.
Decimal MacGoalEditor::fundIncome(TransactionStore &store, const std::optional<QUuid> &entityId)
{
    const IncomeDetectionService income(store.settings());
    if (const std::optional<Decimal> custom = income.customMonthlyIncome())
        return *custom;
    return IncomeDetectionService::monthlyIncome(store.countedTransactions(entityId), Clock::now(),
                                                 CalendarDates::current());
}

bool MacGoalEditor::countsMonths() const
{
    return isFundEditor() && m_fundIncome.signum() > 0;
}

// In months mode the hidden amount field is ignored: an income of 2500 and 6 months give 15000.
// Otherwise the result is empty when the text does not parse as a number.
std::optional<Decimal> MacGoalEditor::target() const
{
    if (countsMonths())
        return m_fundIncome * Decimal(m_months->value());
    return DecimalInput::parse(m_target->text());
}

std::optional<QDateTime> MacGoalEditor::chosenDeadline() const
{
    if (!m_hasDeadline->isChecked())
        return std::nullopt;
    // The picked day at the time of day the form started with.
    const QDateTime start = m_startDeadline.toTimeZone(CalendarDates::current());
    // With a start time of 14:30, picking 1 June gives 1 June at 14:30 in the calendar's time
    // zone.
    return QDateTime(m_deadline->date(), start.time(), CalendarDates::current());
}

// Needs a name with more than white space in it and a target above zero. refresh uses this for the
// button and save checks it again.
bool MacGoalEditor::isValid() const
{
    const std::optional<Decimal> target = this->target();
    return !ViewText::trimSpacesAndTabs(m_name->text()).trimmed().isEmpty() && target && target->signum() > 0;
}

// Divides the full target by the whole months left, so 1200 over 12 months gives 100. Savings
// already made are not taken off. Less than a whole month, or a past deadline, gives no value,
// which also avoids a division by zero.
std::optional<Decimal> MacGoalEditor::monthlyNeeded() const
{
    const std::optional<QDateTime> deadline = chosenDeadline();
    const std::optional<Decimal> target = this->target();
    if (!deadline || !target || target->signum() <= 0)
        return std::nullopt;
    const int months = wholeMonths(Clock::now(), *deadline);
    if (months <= 0)
        return std::nullopt;
    return *target / Decimal(months);
}

// Brings visibility, note, monthly sum and button in line with the fields. It only reads input and
// never changes a field's value, so it cannot set itself off again through their signals.
void MacGoalEditor::refresh()
{
    m_deadline->setVisible(m_hasDeadline->isChecked());
    // Hiding the field leaves its label standing, so the label is looked up and hidden with it.
    if (auto *form = findChild<QFormLayout *>()) {
        if (QWidget *label = form->labelForField(m_deadline))
            label->setVisible(m_hasDeadline->isChecked());
    }
    // A fund with an income counts its target in months of it, shown with what they give.
    const bool months = countsMonths();
    if (auto *form = findChild<QFormLayout *>()) {
        // Exactly one of the two rows shows, label included, so the visible one is the one target
        // reads.
        form->setRowVisible(m_target, !months);
        form->setRowVisible(m_months, months);
    }
    if (months) {
        // target can be dereferenced here, because months mode always gives a value.
        m_note->setText(L10n::mac_emergency_formula(MoneyText::euroFormatted(m_fundIncome), m_months->value(),
                                                    MoneyText::euroFormatted(*target())));
        m_note->show();
    } else if (m_existing) {
        // A new fund opened without an income is not touched here, so it keeps the note it came
        // with.
        m_note->hide();
    }
    const std::optional<Decimal> monthly = monthlyNeeded();
    m_monthly->setText(monthly ? MoneyText::euroFormatted(*monthly) : QString());
    m_monthly->setVisible(monthly.has_value());
    m_monthlyLabel->setVisible(monthly.has_value());
    m_confirm->setEnabled(isValid());
}

bool MacGoalEditor::save()
{
    // Beyond refusing bad input, this makes sure that target holds a value for the next line.
    if (!isValid())
        return false;
    const Decimal target = *this->target();
    // Months are passed on only if the form counted in them. With a typed amount there are none to
    // record.
    const std::optional<int> months = countsMonths() ? std::optional<int>(m_months->value()) : std::nullopt;
    // Spaces and tabs at the ends go; line breaks cannot be typed into the field.
    const QString name = ViewText::trimSpacesAndTabs(m_name->text()).toString().trimmed();
    const std::optional<QDateTime> deadline = chosenDeadline();
    StoreResult<void> result;
    if (m_existing) {
        result = SavingsGoalEdits::edit(m_store, m_existing->id(), name, target, deadline, months);
    } else if (m_fund) {
        // Read once, so the two times passed below are identical.
        const QDateTime now = Clock::now();
        // If the user typed an amount, the fund still gets the suggested number of months from
        // m_fund.
        const SavingsGoal goal(QUuid::createUuid(), name, target, Decimal(0), QStringLiteral("EUR"), deadline, false,
                               false, now, now, std::nullopt, emergencyFundSymbol, newGoalColour, std::nullopt, true,
                               months.value_or(m_fund->targetMonths));
        result = m_store.createSavingsGoal(goal, m_entityId);
    } else {
        result = m_store.createSavingsGoal(name, target, deadline, newGoalSymbol, newGoalColour, m_entityId);
    }
    // The sheet stays open with the input in place, so the user can correct it or try again.
    if (!result) {
        StoreErrorAlert::show(this, StoreFailure(result.error()));
        return false;
    }
    accept();
    return true;
}
