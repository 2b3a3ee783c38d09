#include "sections/emergencyFund/MacEmergencyFundView.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/DecimalInput.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "localization/MoneyText.h"
#include "model/FinancialEntity.h"
#include "planning/IncomeDetectionService.h"
#include "planning/MonthWindow.h"
#include "scope/MacScope.h"
#include "sheets/MacGoalEditor.h"
#include "stores/FinancialEntityStore.h"
#include "stores/SavingsGoalEdits.h"
#include "stores/StoreFailure.h"
#include "stores/TransactionStore.h"
#include "widgets/AppTheme.h"
#include "widgets/EditableAmount.h"
#include "widgets/MacCard.h"
#include "widgets/MacEmptyState.h"
#include "widgets/MacProgressBar.h"
#include "widgets/MacStatCard.h"
#include "widgets/MacTextStyle.h"
#include "widgets/OtherCurrencyNote.h"
#include "widgets/QuestionDialog.h"
#include "widgets/SectionPage.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using MacTextStyle::Style;

enum class Wording { household, business, club };

Wording wording(const std::shared_ptr<FinancialEntity> &entity)
{
    if (!entity)
        return Wording::household;
    switch (entity->kind()) {
    case EntityKind::personal:
    case EntityKind::household: return Wording::household;
    case EntityKind::soleProprietorship:
    case EntityKind::company:
    case EntityKind::other: return Wording::business;
    case EntityKind::nonprofit:
    case EntityKind::foundation:
    case EntityKind::clubOrAssociation: return Wording::club;
    }
    return Wording::household;
}

QString fundTitle(Wording kind)
{
    switch (kind) {
    case Wording::household: return L10n::mac_nav_emergency_fund();
    case Wording::business: return L10n::cash_reserve();
    case Wording::club: return L10n::operating_reserve();
    }
    return {};
}

// What a new fund is called.
QString fundName(Wording kind)
{
    switch (kind) {
    case Wording::household: return L10n::emergency_fund_default_name();
    case Wording::business: return L10n::cash_reserve();
    case Wording::club: return L10n::operating_reserve();
    }
    return {};
}

QString emptyTitle(Wording kind)
{
    switch (kind) {
    case Wording::household: return L10n::mac_emergency_empty();
    case Wording::business: return L10n::mac_reserve_empty_company();
    case Wording::club: return L10n::mac_reserve_empty_club();
    }
    return {};
}

QToolButton *symbolButton(QStringView symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::tinted(symbol, 14, MacTextStyle::secondary(parent)));
    return button;
}

} // namespace

MacEmergencyFundView::Figures MacEmergencyFundView::figures(const SavingsGoal &goal, const Decimal &monthlyIncome)
{
    // The target is the stored one, which Goals, the editor and a backup show too; what
    // the income gives is offered beside it, never put in its place while the income moves.
    const EmergencyFundProgress byIncome(goal, monthlyIncome);
    SavingsGoal measured = goal;
    measured.targetMonths.reset();
    const EmergencyFundProgress progress(measured, monthlyIncome);
    Figures f;
    f.monthlyIncome = monthlyIncome;
    f.shownMonths = byIncome.targetMonths();
    f.target = progress.targetAmount();
    f.incomeTarget = byIncome.targetAmount();
    f.monthsSaved = progress.monthsCovered();
    f.remaining = progress.remainingAmount();
    f.fraction = progress.fraction();
    f.complete = f.fraction >= 1;
    f.mismatch = MacGoalEditor::storedTargetDiffers(goal, monthlyIncome);
    return f;
}

MacEmergencyFundView::MacEmergencyFundView(TransactionStore &store, MacScope &scope, QWidget *parent)
    : SectionView(store, scope, parent)
    , m_income(std::make_unique<IncomeDetectionService>(store.settings()))
    , m_empty(new MacEmptyState(QStringLiteral("shield"), L10n::mac_emergency_empty(), L10n::mac_emergency_empty_hint()))
    , m_start(new QPushButton(L10n::mac_emergency_set_target()))
    , m_edit(new QPushButton(L10n::edit()))
    , m_bar(new MacProgressBar)
    , m_incomeRun(this, [this](const LedgerIncome &income) { showIncome(income); })
{
    setObjectName(QStringLiteral("emergencyFundView"));
    SectionPage::addScroll(this, pages());
    // The empty state with its action under it, the two centred together.
    auto *emptyHost = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyHost);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(m_empty);
    m_start->setObjectName(QStringLiteral("startFund"));
    emptyColumn->addWidget(m_start, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    addEmptyPage(emptyHost);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(16);
    // The remaining tile has no second line until the fund is full: the tiles take the
    // row's height, the tallest one's, so that the row keeps one height.
    for (MacStatCard *&tile : m_tiles) {
        tile = new MacStatCard({}, content);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        tiles->addWidget(tile, 1);
    }
    column->addLayout(tiles);
    makeCurrencyNote(content);
    column->addWidget(currencyNote());

    auto *card = new MacCard(content);
    card->body()->setSpacing(10);
    m_bar->setTint(AppTheme::gradientStart());
    card->body()->addWidget(m_bar);
    auto *form = new QFormLayout;
    m_incomeShown = new QWidget;
    auto *shown = new QHBoxLayout(m_incomeShown);
    shown->setContentsMargins(0, 0, 0, 0);
    shown->setSpacing(8);
    m_incomeValue = new QLabel;
    m_editIncome = symbolButton(u"pencil", this);
    m_editIncome->setObjectName(QStringLiteral("editIncome"));
    m_editIncome->setAccessibleName(L10n::label_value(L10n::edit(), L10n::mac_emergency_monthly_income()));
    m_resetIncome = symbolButton(u"arrow.uturn.backward", this);
    m_resetIncome->setObjectName(QStringLiteral("resetIncome"));
    m_resetIncome->setToolTip(L10n::mac_emergency_income_reset());
    shown->addWidget(m_incomeValue);
    shown->addWidget(m_editIncome);
    shown->addWidget(m_resetIncome);
    shown->addStretch(1);
    m_incomeEditor = new QWidget;
    auto *editing = new QHBoxLayout(m_incomeEditor);
    editing->setContentsMargins(0, 0, 0, 0);
    editing->setSpacing(8);
    m_incomeField = new QLineEdit;
    m_incomeField->setObjectName(QStringLiteral("incomeField"));
    m_incomeField->setFixedWidth(110);
    m_incomeField->setAccessibleName(L10n::mac_emergency_monthly_income());
    auto *save = new QPushButton(L10n::save());
    auto *cancel = new QPushButton(L10n::cancel());
    editing->addWidget(m_incomeField);
    editing->addWidget(save);
    editing->addWidget(cancel);
    editing->addStretch(1);
    auto *incomeRow = new QWidget;
    auto *incomeStack = new QHBoxLayout(incomeRow);
    incomeStack->setContentsMargins(0, 0, 0, 0);
    incomeStack->addWidget(m_incomeShown);
    incomeStack->addWidget(m_incomeEditor);
    m_incomeEditor->hide();
    form->addRow(L10n::mac_emergency_monthly_income(), incomeRow);
    card->body()->addLayout(form);
    m_incomeNote = new QLabel;
    m_formula = new QLabel;
    for (QLabel *label : {m_incomeNote, m_formula}) {
        MacTextStyle::apply(label, Style::caption);
        MacTextStyle::setColour(label, MacTextStyle::secondary(this));
        label->setWordWrap(true);
        card->body()->addWidget(label);
    }
    m_mismatch = new QWidget;
    auto *mismatch = new QVBoxLayout(m_mismatch);
    mismatch->setContentsMargins(0, 0, 0, 0);
    mismatch->setSpacing(6);
    m_mismatchText = new QLabel;
    MacTextStyle::apply(m_mismatchText, Style::caption);
    MacTextStyle::setColour(m_mismatchText, MacProgressBar::overLimit());
    m_syncLink = ViewText::linkButton(QString(), m_mismatch);
    m_syncLink->setObjectName(QStringLiteral("syncTarget"));
    mismatch->addWidget(m_mismatchText);
    mismatch->addWidget(m_syncLink, 0, Qt::AlignLeft);
    card->body()->addWidget(m_mismatch);
    card->body()->addWidget(ViewText::divider(card));
    auto *remove = new QPushButton(L10n::mac_emergency_delete());
    remove->setObjectName(QStringLiteral("deleteGoal"));
    m_edit->setObjectName(QStringLiteral("editGoal"));
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addWidget(m_edit);
    actions->addWidget(remove);
    actions->addStretch(1);
    card->body()->addLayout(actions);
    column->addWidget(card);
    column->addStretch(1);
    pages()->addWidget(content);

    connect(m_editIncome, &QToolButton::clicked, this, &MacEmergencyFundView::beginEditingIncome);
    connect(m_resetIncome, &QToolButton::clicked, this, &MacEmergencyFundView::resetCustomIncome);
    connect(m_incomeField, &QLineEdit::returnPressed, this, &MacEmergencyFundView::saveCustomIncome);
    connect(save, &QPushButton::clicked, this, &MacEmergencyFundView::saveCustomIncome);
    connect(cancel, &QPushButton::clicked, this, &MacEmergencyFundView::cancelEditingIncome);
    connect(m_syncLink, &QPushButton::clicked, this, &MacEmergencyFundView::syncTarget);
    connect(remove, &QPushButton::clicked, this, &MacEmergencyFundView::askDelete);
    connect(m_start, &QPushButton::clicked, this, &MacEmergencyFundView::startFund);
    connect(m_edit, &QPushButton::clicked, this, &MacEmergencyFundView::editFund);
    connect(m_income.get(), &IncomeDetectionService::customMonthlyIncomeChanged, this, &MacEmergencyFundView::refresh);
    connect(m_income.get(), &IncomeDetectionService::detectedMonthlyIncomeChanged, this, &MacEmergencyFundView::refresh);
    follow(Follow::store | Follow::entity);
    reload();
}

MacEmergencyFundView::~MacEmergencyFundView()
{
    delete m_question.data();
    delete m_editor.data();
}

void MacEmergencyFundView::reload()
{
    const std::optional<QUuid> entity = sectionScope().entityId();
    m_goal.reset();
    for (const SavingsGoal &goal : store().savingsGoals(entity)) {
        if (goal.isEmergencyFund && !goal.isArchived) {
            m_goal = goal;
            break;
        }
    }

    LedgerInput input;
    input.ledger = store().transactions();
    input.owner = ledgerOwner(store(), entity);
    input.reference = Clock::now();
    input.calendar = CalendarDates::current();
    input.entity = entity;
    // The income reads the month of the reference date only.
    const std::optional<MonthWindow> month = MonthWindow::containing(input.reference, input.calendar);
    input.key = store().refreshTrigger().toString(QUuid::WithoutBraces) + u'|'
        + (entity ? entity->toString(QUuid::WithoutBraces) : QStringLiteral("*")) + u'|' + input.owner.currency + u'|'
        + (month ? month->firstDay().toString(Qt::ISODate) : QStringLiteral("-"));
    // The income reads the months of its window and every row from their start on.
    currencyNote()->follow(store(), entity,
                           OtherCurrencyNote::months(input.reference, IncomeDetectionService::windowMonths, std::nullopt,
                                                     input.calendar));
    if (!m_incomeEntity || *m_incomeEntity != entity) {
        // The first figures of an entity at once, so that none shows another entity's
        // income; a run still under way for a ledger before is dropped when it lands.
        m_incomeKey = input.key;
        m_incomeRun.invalidate();
        showIncome(ledgerIncome(input));
    } else if (input.key != m_incomeKey) {
        // One pass over every row: at a large ledger, more than a frame on this thread.
        m_incomeKey = input.key;
        m_incomeRun.run(m_incomeKey, [input = std::move(input)] { return ledgerIncome(input); });
    }
    refresh();
}

MacEmergencyFundView::LedgerIncome MacEmergencyFundView::ledgerIncome(const LedgerInput &input)
{
    // Of the rows of TransactionStore::countedTransactions(entity), only the income dated
    // from the window's start counts: the ledger's newest rows, so that an entity's first
    // figures cost the window's income rows, not the ledger's (and once kept, nothing).
    return LedgerIncome{input.key, input.entity,
                        IncomeDetectionService::ledgerMonthlyIncome(input.ledger, input.owner, input.reference,
                                                                    input.calendar)};
}

void MacEmergencyFundView::workOutIncomeAhead(TransactionStore &store, const std::optional<QUuid> &entity)
{
    QThreadPool::globalInstance()->start(
        [ledger = store.transactions(), owner = ledgerOwner(store, entity), calendar = CalendarDates::current()] {
            (void)IncomeDetectionService::ledgerMonthlyIncome(ledger, owner, Clock::now(), calendar);
        });
}

IncomeDetectionService::LedgerOwner MacEmergencyFundView::ledgerOwner(TransactionStore &store,
                                                                      const std::optional<QUuid> &entity)
{
    return {store.accountIds(entity), !entity || store.takesRowsWithoutAccount(*entity), store.currencyCode(entity)};
}

void MacEmergencyFundView::showIncome(const LedgerIncome &income)
{
    // A run for a ledger or entity no longer asked for.
    if (income.key != m_incomeKey)
        return;
    m_incomeEntity = income.entity;
    // Refreshes the figures when the income changed.
    m_income->setDetectedMonthlyIncome(income.monthly);
}

void MacEmergencyFundView::refresh()
{
    const Wording kind = wording(store().financialEntityStore().entity(sectionScope().entityId()));
    if (!m_goal) {
        // In the place of the old one: between the top stretch and the action.
        auto *column = static_cast<QVBoxLayout *>(m_empty->parentWidget()->layout());
        delete m_empty;
        m_empty = new MacEmptyState(QStringLiteral("shield"), emptyTitle(kind), L10n::mac_emergency_empty_hint());
        column->insertWidget(1, m_empty);
        pages()->setCurrentIndex(0);
        return;
    }
    const Figures f = figures(*m_goal, m_income->effectiveMonthlyIncome());
    m_tiles[0]->setContent({fundTitle(kind), MoneyText::euroFormatted(m_goal->currentAmount), std::nullopt,
                            L10n::mac_emergency_of_target(MoneyText::euroFormatted(f.target)),
                            QStringLiteral("shield.fill"), AppTheme::gradientStart(), true});
    m_tiles[1]->setContent({L10n::mac_emergency_months_saved(), LocaleText::decimal(f.monthsSaved, 1), std::nullopt,
                            L10n::mac_emergency_of_months(f.shownMonths), QStringLiteral("calendar"),
                            MacProgressBar::withinLimit(), true});
    m_tiles[2]->setContent({L10n::fire_remaining(), MoneyText::euroFormatted(f.remaining), std::nullopt,
                            f.complete ? L10n::mac_emergency_complete() : QString(), QStringLiteral("target"),
                            MacProgressBar::overLimit(), false});
    m_bar->setValue(f.fraction);
    m_incomeValue->setText(MoneyText::euroFormatted(f.monthlyIncome));
    const bool custom = m_income->customMonthlyIncome().has_value();
    m_resetIncome->setVisible(custom);
    m_incomeNote->setText(custom ? L10n::mac_emergency_income_custom()
                                 : L10n::mac_emergency_income_detected(IncomeDetectionService::windowMonths));
    m_formula->setText(L10n::mac_emergency_formula(MoneyText::euroFormatted(f.monthlyIncome), f.shownMonths,
                                                   MoneyText::euroFormatted(f.incomeTarget)));
    m_mismatch->setVisible(f.mismatch);
    m_mismatchText->setText(L10n::mac_emergency_goal_mismatch(MoneyText::euroFormatted(m_goal->targetAmount)));
    m_syncLink->setText(L10n::mac_emergency_sync_target(MoneyText::euroFormatted(f.incomeTarget)));
    pages()->setCurrentIndex(1);
}

bool MacEmergencyFundView::showsEmptyState() const
{
    return pages()->currentIndex() == 0;
}

QString MacEmergencyFundView::formulaText() const
{
    return m_formula->text();
}

bool MacEmergencyFundView::showsMismatch() const
{
    return !m_mismatch->isHidden();
}

void MacEmergencyFundView::beginEditingIncome()
{
    m_incomeField->setText(editableAmount(m_income->effectiveMonthlyIncome()));
    m_incomeShown->hide();
    m_incomeEditor->show();
    m_incomeField->setFocus();
}

bool MacEmergencyFundView::saveCustomIncome()
{
    const std::optional<Decimal> value = DecimalInput::parse(m_incomeField->text());
    const std::optional<Decimal> custom = value && value->signum() > 0 ? value : std::nullopt;
    if (!m_income->setCustomMonthlyIncome(custom)) {
        // The editor stays open with the text typed.
        StoreErrorAlert::showSettingsFailure(this, store().settings(), L10n::mac_save_failed_title());
        return false;
    }
    cancelEditingIncome();
    return true;
}

void MacEmergencyFundView::cancelEditingIncome()
{
    m_incomeEditor->hide();
    m_incomeShown->show();
}

void MacEmergencyFundView::resetCustomIncome()
{
    if (!m_income->setCustomMonthlyIncome(std::nullopt))
        StoreErrorAlert::showSettingsFailure(this, store().settings(), L10n::mac_save_failed_title());
}

bool MacEmergencyFundView::syncTarget()
{
    if (!m_goal)
        return false;
    const Figures f = figures(*m_goal, m_income->effectiveMonthlyIncome());
    const StoreResult<void> result = SavingsGoalEdits::setTarget(store(), m_goal->id(), f.incomeTarget);
    if (!result) {
        StoreErrorAlert::show(this, StoreFailure(result.error()));
        return false;
    }
    return true;
}

QMessageBox *MacEmergencyFundView::askDelete()
{
    delete m_question.data();
    QuestionDialog::Question question;
    question.objectName = QStringLiteral("deleteQuestion");
    question.title = L10n::mac_emergency_delete();
    question.message = L10n::mac_emergency_delete_message();
    question.actionText = L10n::delete_();
    question.destructive = true;
    m_question = QuestionDialog::ask(this, question, [this] { deleteEmergencyGoal(); });
    return m_question;
}

bool MacEmergencyFundView::deleteEmergencyGoal()
{
    if (!m_goal)
        return false;
    const StoreResult<void> result = store().deleteSavingsGoal(m_goal->id());
    if (!result) {
        StoreErrorAlert::show(this, StoreFailure(result.error()));
        return false;
    }
    return true;
}

MacGoalEditor *MacEmergencyFundView::startFund()
{
    if (m_goal)
        return nullptr;
    delete m_editor.data();
    // The target as the section works it out: the monthly income over the fund's months.
    MacGoalEditor::EmergencyFund fund;
    fund.name = fundName(wording(store().financialEntityStore().entity(sectionScope().entityId())));
    const Decimal income = m_income->effectiveMonthlyIncome();
    if (income.signum() > 0) {
        fund.target = income * Decimal(fund.targetMonths);
        fund.monthlyIncome = income;
    }
    m_editor = new MacGoalEditor(store(), sectionScope().entityId(), fund, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
    return m_editor;
}

MacGoalEditor *MacEmergencyFundView::editFund()
{
    if (!m_goal)
        return nullptr;
    delete m_editor.data();
    m_editor = new MacGoalEditor(store(), std::nullopt, SavingsGoalEdits::stored(store(), m_goal->id()).value_or(*m_goal),
                                 this);
    // The months of the income shown here, or the amount while there is none.
    m_editor->setFundIncome(m_income->effectiveMonthlyIncome());
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
    return m_editor;
}

MacGoalEditor *MacEmergencyFundView::editor() const
{
    return m_editor.data();
}
