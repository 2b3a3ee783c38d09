#include "sections/goals/MacGoalDetailSheet.h"

#include "core/CalendarDates.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "scope/MacScope.h"
#include "sheets/MacGoalEditor.h"
#include "stores/SavingsGoalEdits.h"
#include "stores/StoreFailure.h"
#include "stores/TransactionStore.h"
#include "widgets/AppTheme.h"
#include "widgets/GoalLook.h"
#include "widgets/MacEmptyState.h"
#include "widgets/MacProgressBar.h"
#include "widgets/MacTextStyle.h"
#include "widgets/QuestionDialog.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using MacTextStyle::Style;

QString lineTitle(const Transaction &transaction)
{
    const QString counterparty = transaction.counterparty().value_or(QString());
    return counterparty.isEmpty() ? transaction.description() : counterparty;
}

} // namespace

MacGoalDetailSheet::MacGoalDetailSheet(TransactionStore &store, const SavingsGoal &goal, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_goal(goal)
    , m_symbol(new QLabel)
    , m_name(new QLabel)
    , m_bar(new MacProgressBar)
    , m_current(new QLabel)
    , m_target(new QLabel)
    , m_pages(new QStackedWidget)
    , m_empty(new MacEmptyState(QStringLiteral("link"), L10n::linked_transactions(), L10n::mac_goal_no_linked_hint()))
    , m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("goalDetailSheet"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(520, 420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QVBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    m_name->setTextFormat(Qt::PlainText);
    MacTextStyle::apply(m_name, Style::title3);
    QFont semibold = m_name->font();
    semibold.setWeight(QFont::DemiBold);
    m_name->setFont(semibold);
    top->addWidget(m_symbol);
    top->addWidget(m_name, 1);
    header->addLayout(top);
    header->addWidget(m_bar);
    auto *amounts = new QHBoxLayout;
    MacTextStyle::apply(m_current, Style::headline);
    auto *slash = new QLabel(QStringLiteral("/"));
    MacTextStyle::setColour(slash, MacTextStyle::secondary(this));
    MacTextStyle::apply(m_target, Style::subheadline);
    MacTextStyle::setColour(m_target, MacTextStyle::secondary(this));
    amounts->addWidget(m_current);
    amounts->addWidget(slash);
    amounts->addWidget(m_target);
    amounts->addStretch(1);
    header->addLayout(amounts);
    column->addLayout(header);
    column->addWidget(ViewText::divider(this));

    m_empty->setMinimumHeight(220);
    m_pages->addWidget(m_empty);
    auto *scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    listColumn->addLayout(m_rows);
    listColumn->addStretch(1);
    scroll->setWidget(list);
    m_pages->addWidget(scroll);
    column->addWidget(m_pages, 1);
    column->addWidget(ViewText::divider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    auto *edit = new QPushButton(L10n::edit_goal());
    edit->setObjectName(QStringLiteral("editGoal"));
    edit->setAutoDefault(false);
    auto *done = new QPushButton(L10n::done());
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    footer->addWidget(edit);
    footer->addStretch(1);
    footer->addWidget(done);
    column->addLayout(footer);

    connect(edit, &QPushButton::clicked, this, &MacGoalDetailSheet::openEditor);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(&store, &TransactionStore::refreshTriggerChanged, this, &MacGoalDetailSheet::reload);
    reload();
}

MacGoalDetailSheet::~MacGoalDetailSheet()
{
    delete m_editor.data();
    delete m_question.data();
}

void MacGoalDetailSheet::reload()
{
    m_linked = m_store.transactionsLinkedTo(m_goal.id());
    // By id alone: the window's entity may not be the store's selected one. Name, colour
    // and target follow an edit too.
    if (const std::optional<SavingsGoal> fresh = SavingsGoalEdits::stored(m_store, m_goal.id()))
        m_goal = *fresh;
    showGoal();
    showLinked();
}

void MacGoalDetailSheet::showGoal()
{
    const QColor tint = GoalLook::colour(m_goal);
    m_symbol->setPixmap(SymbolIcons::tinted(m_goal.iconName, 22, tint));
    m_name->setText(ViewText::itemText(m_goal.name));
    m_bar->setTint(tint);
    m_bar->setValue(GoalLook::progress(m_goal));
    m_current->setText(MoneyText::euroFormatted(m_goal.currentAmount));
    m_target->setText(MoneyText::euroFormatted(m_goal.targetAmount));
}

void MacGoalDetailSheet::showLinked()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_dividers = 0;
    const QColor green = AppTheme::income();
    for (qsizetype i = 0; i < m_linked.size(); ++i) {
        const Transaction transaction = m_linked[i];
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("linkedRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(20, 10, 20, 10);
        line->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel;
        title->setTextFormat(Qt::PlainText);
        title->setText(QFontMetrics(title->font()).elidedText(lineTitle(transaction), Qt::ElideRight, 320));
        auto *date = new QLabel(macShortDate(transaction.date()));
        MacTextStyle::apply(date, Style::caption);
        MacTextStyle::setColour(date, MacTextStyle::secondary(row));
        texts->addWidget(title);
        texts->addWidget(date);
        auto *amount = new QLabel(MoneyText::euroFormatted(transaction.amount().abs()));
        amount->setObjectName(QStringLiteral("amount"));
        MacTextStyle::setColour(amount, green);
        auto *unlinkButton = new QToolButton;
        unlinkButton->setObjectName(QStringLiteral("unlink"));
        unlinkButton->setAutoRaise(true);
        unlinkButton->setIcon(SymbolIcons::tinted(u"minus.circle.fill", 16, MacTextStyle::secondary(row)));
        unlinkButton->setToolTip(L10n::unlink());
        unlinkButton->setAccessibleName(L10n::unlink());
        connect(unlinkButton, &QToolButton::clicked, this, [this, transaction] { askUnlink(transaction); });
        auto *menuAction = new QAction(L10n::unlink(), row);
        connect(menuAction, &QAction::triggered, this, [this, transaction] { askUnlink(transaction); });
        row->addAction(menuAction);
        row->setContextMenuPolicy(Qt::ActionsContextMenu);
        line->addLayout(texts);
        line->addStretch(1);
        line->addWidget(amount);
        line->addWidget(unlinkButton);
        m_rows->addWidget(row);
        if (i + 1 < m_linked.size()) {
            auto *divider = ViewText::divider(nullptr);
            divider->setContentsMargins(20, 0, 0, 0);
            m_rows->addWidget(divider);
            ++m_dividers;
        }
    }
    m_pages->setCurrentIndex(m_linked.isEmpty() ? 0 : 1);
}

QString MacGoalDetailSheet::amountsText() const
{
    return m_current->text() + QStringLiteral(" / ") + m_target->text();
}

QString MacGoalDetailSheet::nameText() const
{
    return m_name->text();
}

bool MacGoalDetailSheet::showsEmptyState() const
{
    return m_pages->currentIndex() == 0;
}

QMessageBox *MacGoalDetailSheet::askUnlink(const Transaction &transaction)
{
    delete m_question.data();
    QuestionDialog::Question question;
    question.objectName = QStringLiteral("unlinkQuestion");
    question.title = L10n::unlink();
    question.message = L10n::unlink_confirm(MoneyText::euroFormatted(transaction.amount().abs()));
    question.actionText = L10n::unlink();
    question.destructive = true;
    m_question = QuestionDialog::ask(this, question, [this, transaction] { unlink(transaction); });
    return m_question;
}

bool MacGoalDetailSheet::unlink(const Transaction &transaction)
{
    const StoreResult<void> result = m_store.unlinkTransaction(transaction);
    reload();
    if (!result) {
        StoreErrorAlert::show(this, StoreFailure(result.error()));
        return false;
    }
    return true;
}

MacGoalEditor *MacGoalDetailSheet::openEditor()
{
    delete m_editor.data();
    const std::optional<SavingsGoal> fresh = SavingsGoalEdits::stored(m_store, m_goal.id());
    m_editor = new MacGoalEditor(m_store, std::nullopt, fresh.value_or(m_goal), this);
    if (m_editor->isFundEditor())
        m_editor->setFundIncome(MacGoalEditor::fundIncome(m_store, m_entityId));
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
    return m_editor;
}

QMessageBox *MacGoalDetailSheet::question() const
{
    return m_question.data();
}

MacGoalEditor *MacGoalDetailSheet::editor() const
{
    return m_editor.data();
}
