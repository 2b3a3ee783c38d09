/*
 * Works on two pieces of state: the list of proposed environments and a map from each account's id
 * to the id of its chosen target, a proposal or a stored entity. The widgets show that state:
 * edits are written to it first, then rebuildForm, refillPickers or refresh updates as much of the
 * form as the change needs. confirm splits the map by kind of target, creates the proposals in
 * use, assigns the other accounts to stored entities, then brings store and scope up to date.
 * After a failure loadProposals starts the form again from what the store now holds.
 */
#include "sheets/MacEntityOnboardingSheet.h"

#include "localization/L10n.h"
#include "model/AccountType.h"
#include "model/FinancialEntity.h"
#include "scope/MacScope.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/StoreFailure.h"
#include "stores/TransactionStore.h"
#include "widgets/MacTextStyle.h"
#include "widgets/SheetLayout.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <QVBoxLayout>

// Builds the fixed frame once: title, explainer and footer stay, while rebuildForm replaces the
// scrolled body between the dividers. loadProposals comes last because it needs m_formLayout to
// add the body to and m_confirm to enable or disable.
MacEntityOnboardingSheet::MacEntityOnboardingSheet(TransactionStore &store, MacScope &scope, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_scope(scope)
    , m_formLayout(nullptr)
    , m_cancel(new QPushButton(L10n::cancel(), this))
    , m_confirm(new QPushButton(L10n::entity_onboarding_confirm(), this))
{
    Q_ASSERT(QThread::currentThread() == thread());
    setObjectName(QStringLiteral("entityOnboardingSheet"));
    setWindowTitle(L10n::entity_onboarding_title());
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SheetLayout::addTitle(layout, L10n::entity_onboarding_title(), this);
    auto *explainer = new QLabel(L10n::entity_onboarding_explainer(), this);
    explainer->setTextFormat(Qt::PlainText);
    explainer->setWordWrap(true);
    MacTextStyle::apply(explainer, MacTextStyle::Style::callout);
    MacTextStyle::setColour(explainer, MacTextStyle::secondary(this));
    explainer->setContentsMargins(20, 0, 20, 12);
    layout->addWidget(explainer);
    layout->addWidget(ViewText::divider(this));

    // The cast does no check, so the scrolling body must have a QVBoxLayout as its layout.
    m_formLayout = static_cast<QVBoxLayout *>(SheetLayout::addScrollingBody(layout, this)->layout());
    layout->addWidget(ViewText::divider(this));

    m_cancel->setObjectName(QStringLiteral("onboardingCancel"));
    m_confirm->setObjectName(QStringLiteral("onboardingConfirm"));
    QHBoxLayout *footer = SheetLayout::addButtonRow(layout, m_cancel, m_confirm);
    // The note takes the stretch's place, left of the buttons.
    delete footer->takeAt(0);
    // Stretch 1 gives the note the spare width, which keeps the buttons at the trailing edge.
    footer->insertWidget(0, SheetLayout::caption(L10n::entity_onboarding_nothing_happens(),
                                                 MacTextStyle::secondary(this), this), 1);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &MacEntityOnboardingSheet::confirm);
    loadProposals();
}

// A spontaneous show comes from the window system, for example when a minimised window is
// restored. Reloading then would throw away names and choices the user has under way, so only a
// show made by the program starts afresh.
void MacEntityOnboardingSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        loadProposals();
}

// Reads the store at every call. An account that turns up after the form was built has no entry in
// m_assignment, so isConfirmDisabled blocks the confirmation until the form is loaded again.
QList<BankAccount> MacEntityOnboardingSheet::accountsToAssign() const
{
    const QList<BankAccount> all = m_store.bankAccountStore().allAccounts();
    if (m_store.financialEntityStore().isLegacyMode())
        return all;
    QList<BankAccount> out;
    for (const BankAccount &account : all)
        if (!account.entityId())
            out.append(account);
    return out;
}

// Drops earlier edits and points each account at the proposal that lists it. An account in no
// proposal stays without a target and keeps confirm disabled. The map has to be filled before
// rebuildForm, whose pickers take their current item from it.
void MacEntityOnboardingSheet::loadProposals()
{
    m_environments = EntityMigrationService::proposal(accountsToAssign());
    m_assignment.clear();
    for (const auto &proposal : m_environments)
        for (const QUuid &account : proposal.accountIds)
            m_assignment.insert(account, proposal.id);
    rebuildForm();
}

std::optional<QUuid> MacEntityOnboardingSheet::selection(const QUuid &accountId) const
{
    if (const auto found = m_assignment.constFind(accountId); found != m_assignment.constEnd())
        return *found;
    return std::nullopt;
}

// Stores the choice first and then moves the picker to it, so a call from code and a pick by the
// user end in the same state.
void MacEntityOnboardingSheet::setSelection(const QUuid &accountId, const QUuid &target)
{
    m_assignment.insert(accountId, target);
    if (QComboBox *box = m_pickers.value(accountId)) {
        const QSignalBlocker blocker(box);
        // Looked up by id, not by position: proposals come before the stored entities in the box,
        // so each added environment shifts the entities down.
        box->setCurrentIndex(box->findData(target));
    }
    refresh();
}

// Every picker lists the proposals by name, so all are refilled. The form is not rebuilt, since
// that would destroy the line edit being typed in. refresh follows because emptying the name of a
// chosen proposal has to disable confirm. An index out of range is ignored.
void MacEntityOnboardingSheet::setProposalName(int index, const QString &name)
{
    if (index < 0 || index >= m_environments.size())
        return;
    m_environments[index].name = name;
    refillPickers();
    refresh();
}

// Rebuilds the form for the extra row. The choices made so far survive because they live in
// m_assignment and not in the pickers. No name is needed until an account is pointed at the new
// environment.
void MacEntityOnboardingSheet::addEnvironment()
{
    EntityMigrationService::ProposedEnvironment added;
    added.kind = EntityKind::company;
    m_environments.append(added);
    rebuildForm();
}

// Two things block the confirmation: a listed account without a target, and a blank name on a
// proposal that some account points at. With two proposals and all accounts on the first, a blank
// second name does no harm, while a first name of only spaces blocks.
bool MacEntityOnboardingSheet::isConfirmDisabled() const
{
    for (const BankAccount &account : accountsToAssign())
        if (!m_assignment.contains(account.id()))
            return true;
    const QList<QUuid> targets = m_assignment.values();
    for (const auto &proposal : m_environments)
        if (targets.contains(proposal.id) && ViewText::trimSpacesAndTabs(proposal.name).isEmpty())
            return true;
    return false;
}

bool MacEntityOnboardingSheet::confirm()
{
    if (isConfirmDisabled())
        return false;
    // Turns the map round, from account to target into target to accounts. If A and B point at
    // proposal P and C at stored entity E, toProposal holds P with A and B, and toExisting holds E
    // with C.
    QHash<QUuid, QList<QUuid>> toProposal;
    QHash<QUuid, QList<QUuid>> toExisting;
    for (auto it = m_assignment.cbegin(); it != m_assignment.cend(); ++it) {
        const bool isProposal = std::any_of(m_environments.cbegin(), m_environments.cend(),
                                            [&](const auto &proposal) { return proposal.id == it.value(); });
        (isProposal ? toProposal : toExisting)[it.value()].append(it.key());
    }
    QList<EntityMigrationService::ProposedEnvironment> used;
    // Walks the list and not the hash, which has no fixed order, so proposals are handed over in
    // the order the form shows them. Each copy carries the accounts chosen now in place of those
    // first proposed, and proposals nobody chose are left out.
    for (const auto &proposal : m_environments) {
        if (!toProposal.contains(proposal.id))
            continue;
        auto kept = proposal;
        kept.accountIds = toProposal.value(proposal.id);
        used.append(kept);
    }
    std::optional<StoreError> failure;
    if (const StoreResult<void> applied = EntityMigrationService::apply(used, m_store); !applied)
        failure = applied.error();
    // Runs even when apply failed, and one failed account does not stop the next. Only the first
    // error is kept for the alert.
    for (auto it = toExisting.cbegin(); it != toExisting.cend(); ++it)
        for (const QUuid &account : it.value())
            if (const StoreResult<void> moved = m_store.financialEntityStore().assign(account, it.key());
                !moved && !failure)
                failure = moved.error();
    // Done on failure too, because some accounts may have moved already. Both calls come before
    // the alert, so the rest of the app does not wait for the sheet to close.
    m_store.bankAccountsDidChange();
    m_scope.reconcile(m_store.financialEntityStore(),
                      [this](const std::optional<QUuid> &id) { return m_store.accountIds(id); });
    if (failure) {
        // What did succeed is stored; the sheet shows what is left to do.
        StoreErrorAlert::show(this, StoreFailure(*failure));
        loadProposals();
        return false;
    }
    accept();
    return true;
}

// Makes the whole body anew from m_environments and m_assignment, for when the set of rows
// changes.
void MacEntityOnboardingSheet::rebuildForm()
{
    if (m_form) {
        m_formLayout->removeWidget(m_form);
        delete m_form;
    }
    // The old boxes went with the old form, so their pointers must go before refillPickers walks
    // the map.
    m_pickers.clear();
    m_form = new QWidget(m_formLayout->parentWidget());
    auto *groups = new QVBoxLayout(m_form);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(4);

    QVBoxLayout *accounts = SheetLayout::addCard(groups, m_form, L10n::entity_onboarding_accounts());
    for (const BankAccount &account : accountsToAssign()) {
        auto *row = new QHBoxLayout;
        auto *icon = new QLabel(m_form);
        auto *name = new QLabel(ViewText::itemText(account.name()), m_form);
        name->setTextFormat(Qt::PlainText);
        const QString symbol = account.accountType() == AccountType::business ? QStringLiteral("briefcase")
                                                                                : QStringLiteral("person");
        icon->setPixmap(SymbolIcons::tinted(symbol, name->fontMetrics().height(), palette().color(QPalette::WindowText)));
        icon->setProperty("symbol", symbol);
        row->addWidget(icon);
        row->addWidget(name, 1);
        auto *picker = new QComboBox(m_form);
        picker->setObjectName(QStringLiteral("onboardingAssignment"));
        picker->setMaximumWidth(260);
        picker->setMinimumWidth(180);
        picker->setAccessibleName(L10n::a11y_assign_account(account.name()));
        row->addWidget(picker);
        accounts->addLayout(row);
        m_pickers.insert(account.id(), picker);
        const QUuid id = account.id();
        // activated fires only for a choice by the user, so setting the index from code does not
        // come back here. The id is copied because the loop variable is gone by then.
        connect(picker, &QComboBox::activated, this, [this, id, picker](int index) {
            if (index >= 0)
                setSelection(id, picker->itemData(index).toUuid());
        });
    }

    QVBoxLayout *proposals = SheetLayout::addCard(groups, m_form, L10n::entity_onboarding_new_environments());
    for (int i = 0; i < m_environments.size(); ++i) {
        auto *row = new QHBoxLayout;
        auto *name = new QLineEdit(m_environments.at(i).name, m_form);
        name->setObjectName(QStringLiteral("onboardingProposalName"));
        name->setPlaceholderText(L10n::mac_networth_name());
        auto *kind = new QComboBox(m_form);
        kind->setObjectName(QStringLiteral("onboardingProposalKind"));
        kind->setMaximumWidth(200);
        kind->setAccessibleName(L10n::entity_wizard_kind());
        for (EntityKind option : allCases<EntityKind>())
            kind->addItem(displayName(option), rawValue(option));
        // Found by the raw value kept as item data, so the shown, translated name plays no part.
        kind->setCurrentIndex(kind->findData(rawValue(m_environments.at(i).kind)));
        row->addWidget(name, 1);
        row->addWidget(kind);
        proposals->addLayout(row);
        // The captured index stays right because the list only grows or is replaced, and both
        // rebuild the rows.
        connect(name, &QLineEdit::textEdited, this, [this, i](const QString &text) { setProposalName(i, text); });
        connect(kind, &QComboBox::activated, this, [this, i, kind](int index) {
            if (i < m_environments.size())
                m_environments[i].kind =
                    fromRawValue<EntityKind>(kind->itemData(index).toString()).value_or(EntityKind::company);
        });
    }
    auto *add = new QPushButton(SymbolIcons::icon(u"plus"), L10n::entity_add_environment(), m_form);
    add->setObjectName(QStringLiteral("onboardingAdd"));
    // Keeps Return in a name field from pressing this button, as push buttons in a dialog are
    // auto-default otherwise.
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &MacEntityOnboardingSheet::addEnvironment);
    proposals->addWidget(add, 0, Qt::AlignLeft);
    groups->addStretch(1);
    m_formLayout->addWidget(m_form);
    refillPickers();
    refresh();
}

// Clearing a box loses its current item, so the choice is restored from m_assignment by id.
// Signals are blocked for the whole refill.
void MacEntityOnboardingSheet::refillPickers()
{
    const QList<std::shared_ptr<FinancialEntity>> active = m_store.financialEntityStore().entities();
    for (auto it = m_pickers.cbegin(); it != m_pickers.cend(); ++it) {
        QComboBox *box = it.value();
        const QSignalBlocker blocker(box);
        box->clear();
        for (const auto &proposal : m_environments)
            box->addItem(ViewText::itemText(proposal.name), proposal.id);
        for (const auto &entity : active)
            box->addItem(ViewText::itemText(entity->displayName()), entity->id());
        const std::optional<QUuid> chosen = selection(it.key());
        // Index -1 leaves the box blank, which shows that the account still needs a target.
        box->setCurrentIndex(chosen ? box->findData(*chosen) : -1);
    }
}

void MacEntityOnboardingSheet::refresh()
{
    m_confirm->setEnabled(!isConfirmDisabled());
}
