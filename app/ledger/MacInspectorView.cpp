/*
 * Draws one selected transaction as a column of sections and carries out the changes made there
 * through the store. Signals from the selection, the store and the scope lead to refresh(), which
 * rebuilds the content at once and queues the slower ledger scan when its key has changed;
 * runDerived() then rebuilds again if the scan gave something new. Widgets inside the content live
 * until the next rebuild, so dialogs are parented to the view itself. A category pick passes
 * through staged members: the picker reports it, the store saves it, and the follow-up question or
 * error waits until the picker has finished.
 */
#include "ledger/MacInspectorView.h"

#include "core/Color.h"
#include "core/DisplaySafeText.h"
#include "core/UuidText.h"
#include "ledger/MacTextViewer.h"
#include "ledger/TransactionTableModel.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "localization/MoneyText.h"
#include "model/AnyCategory.h"
#include "model/BankSource.h"
#include "model/EntityPalette.h"
#include "model/FinancialEntity.h"
#include "model/AccountNumberText.h"
#include "model/LearnedCategoryRule.h"
#include "model/TransactionEntity.h"
#include "scope/MacScope.h"
#include "scope/WindowSelection.h"
#include "sheets/MacCategoryPicker.h"
#include "stores/BankAccountStore.h"
#include "stores/CustomCategoryStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"
#include "widgets/AppTheme.h"
#include "widgets/MacInspectorPlaceholder.h"
#include "widgets/OneLineLabel.h"
#include "widgets/QuestionDialog.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {


// Statement text, drawn as it reads: of a long one, its start (`limit` units).
QLabel *selectable(const QString &text, QWidget *parent, qsizetype limit = tooltipCharacters)
{
    auto *label = new QLabel(displayPrefix(text, limit), parent);
    // A QLabel guesses the format of its text by default, so a statement line that looks like
    // markup would be rendered as such; plain text keeps it literal.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

QString colored(const QColor &color)
{
    // QColor::name() gives "#rrggbb" without alpha, so pure red becomes "color: #ff0000;" and any
    // transparency of the colour is lost here.
    return QStringLiteral("color: %1;").arg(color.name());
}

} // namespace

// m_stack is the parent of the placeholder and the scroll area, so it has to be declared before
// both in the class: members are initialised in the order of their declaration, not in the order
// of this list.
MacInspectorView::MacInspectorView(TransactionStore &store, WindowSelection &selection, MacScope &scope,
                                   QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_selection(selection)
    , m_scope(scope)
    , m_stack(new QStackedWidget(this))
    , m_placeholder(new MacInspectorPlaceholder(m_stack))
    , m_scroll(new QScrollArea(m_stack))
{
    setObjectName(QStringLiteral("inspectorView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    // With a resizable widget and no horizontal bar the content takes the width of the viewport,
    // so long texts have to wrap or be cut rather than scroll sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stack->addWidget(m_placeholder);
    m_stack->addWidget(m_scroll);

    connect(&selection, &WindowSelection::changed, this, &MacInspectorView::refresh);
    connect(&store, &TransactionStore::refreshTriggerChanged, this, &MacInspectorView::refresh);
    connect(&scope, &MacScope::entityIdChanged, this, &MacInspectorView::refresh);
    // The signals report later changes; this call draws the state that the selection, store and
    // scope already have.
    refresh();
}

// Searches the store's list from the front and returns a copy, so a caller can go on using the
// value while the store changes. A selected id that matches no row gives the same empty result as
// no single selection, and rebuild() then shows the placeholder.
std::optional<Transaction> MacInspectorView::selectedTransaction() const
{
    const std::optional<QUuid> id = m_selection.single();
    if (!id)
        return std::nullopt;
    const QList<Transaction> all = m_store.transactions();
    for (const Transaction &transaction : all) {
        if (transaction.id() == *id)
            return transaction;
    }
    return std::nullopt;
}

bool MacInspectorView::showsPlaceholder() const
{
    return m_stack->currentWidget() == m_placeholder;
}

// Joins what the derived values depend on, so comparing two strings tells whether a new scan is
// due. With nothing selected and no entity in scope the key is "-|<trigger>|*"; a changed
// selection, refresh trigger or entity each gives another key.
QString MacInspectorView::derivedKey() const
{
    const std::optional<QUuid> id = m_selection.single();
    const std::optional<QUuid> entity = m_scope.entityId();
    return (id ? uuidText(*id) : QStringLiteral("-")) + QLatin1Char('|') + uuidText(m_store.refreshTrigger())
        + QLatin1Char('|') + (entity ? uuidText(*entity) : QStringLiteral("*"));
}

// Works from the store's present state and leaves m_derived alone; the callers decide whether to
// keep the result. The transaction's id travels with the values so that they can be matched to the
// shown row later.
std::optional<MacInspectorView::Derived> MacInspectorView::computeDerived() const
{
    const std::optional<Transaction> shown = selectedTransaction();
    if (!shown)
        return std::nullopt;
    Derived derived;
    derived.transactionId = shown->id();
    derived.transfer = MacTransferSection::derive(*shown, m_store);
    const QString merchant = shown->merchantKey();
    // The count covers the rows of the scope's entity, while the shown transaction was looked up
    // in the whole store, so it need not be among these rows.
    const QList<Transaction> rows = m_store.transactions(m_scope.entityId());
    // Starts from the total for the merchant and takes off the shown row. With four rows of one
    // merchant, one of them shown, the result is 3; if the shown row is outside the scope, nothing
    // is taken off and it stays 4.
    qsizetype count = merchantCounts(rows).count(merchant);
    // The shown row is not one of the others (nor is a second copy of it).
    for (const Transaction &row : rows) {
        if (row.id() == shown->id() && row.merchantKey() == merchant)
            --count;
    }
    derived.similarCount = count;
    return derived;
}

// Builds the index again when the trigger or entity differs from the last call, so selecting
// another row in the same ledger costs a lookup instead of a new index. `rows` is read on a
// rebuild alone and must be the rows of the current scope, since the key doesn't describe the list
// itself. The returned reference points to a member that a later call may replace.
const MerchantCountIndex &MacInspectorView::merchantCounts(const QList<Transaction> &rows) const
{
    const std::optional<QUuid> entity = m_scope.entityId();
    const QString key = uuidText(m_store.refreshTrigger()) + QLatin1Char('|')
                        + (entity ? uuidText(*entity) : QStringLiteral("*"));
    if (key != m_merchantIndexKey) {
        m_merchantIndex = MerchantCountIndex(rows);
        m_merchantIndexKey = key;
    }
    return m_merchantIndex;
}

// Several refreshes before the event loop runs share one queued call: three quick selection
// changes lead to a single scan. Nothing needs to be passed along, because runDerived() reads the
// selection when it runs and so works for the latest one.
void MacInspectorView::scheduleDerived()
{
    if (m_derivedPending)
        return;
    m_derivedPending = true;
    QMetaObject::invokeMethod(this, &MacInspectorView::runDerived, Qt::QueuedConnection);
}

void MacInspectorView::runDerived()
{
    // Cleared before the work starts, so a refresh arriving from here on can queue another run.
    m_derivedPending = false;
    const std::optional<Derived> result = computeDerived();
    const std::optional<Transaction> shown = selectedTransaction();
    // A result for another transaction than the one now shown is dropped.
    if (result && (!shown || shown->id() != result->transactionId))
        return;
    // An unchanged result ends here, which spares a second rebuild of content that refresh() has
    // already drawn. An empty result differs from a filled m_derived and so clears it.
    if (result == m_derived)
        return;
    m_derived = result;
    rebuild();
}

// The rebuild doesn't wait for the scan: category, amount and account appear at once, and the
// transfer section and merchant count follow from runDerived(). Derived values already held for
// the same transaction stay visible in the meantime.
void MacInspectorView::refresh()
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "MacInspectorView", "used off the GUI thread");
    const QString key = derivedKey();
    // The key is stored when the scan is queued, not when it ends, so further refreshes with the
    // same key don't ask for it again.
    if (key != m_derivedKey) {
        m_derivedKey = key;
        scheduleDerived();
    }
    rebuild();
}

// Puts a small heading above `content` and makes the new section its parent, so callers may pass a
// widget without one. m_content has to exist already, as it owns the section.
QWidget *MacInspectorView::labelled(const QString &title, QWidget *content)
{
    auto *section = new QWidget(m_content);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *heading = new QLabel(title, section);
    heading->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    heading->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(heading);
    content->setParent(section);
    layout->addWidget(content);
    return section;
}

// Throws the old content away and builds it anew from the current selection; no widget inside it
// is updated in place. Code that keeps a pointer to one of these widgets must therefore fetch it
// again after a store, selection or scope change.
void MacInspectorView::rebuild()
{
    const std::optional<Transaction> shown = selectedTransaction();
    // These point into the content that is about to go. They are emptied first, so the accessors
    // return null for a section that the new content doesn't create, and for all of them while the
    // placeholder shows.
    m_sameMerchant = nullptr;
    m_wholeNotes = nullptr;
    m_goalMenu = nullptr;
    m_delete = nullptr;
    m_footerSource = nullptr;
    m_categorySlot = nullptr;
    m_transferSlot = nullptr;
    m_categoryButton = nullptr;
    m_transferSection = nullptr;
    if (m_content) {
        // takeWidget() hands the content back, since a later setWidget() would delete it on the
        // spot. deleteLater() is needed because a rebuild can start inside a signal of one of its
        // own children, such as the transfer section, which must outlive that call.
        m_scroll->takeWidget();
        m_content->deleteLater();
        m_content = nullptr;
    }
    if (!shown) {
        m_stack->setCurrentWidget(m_placeholder);
        return;
    }
    const Transaction &transaction = *shown;
    // Right after the selection moves from row A to row B, m_derived may still hold the values of
    // A. The id check keeps them out until the queued run has made those of B.
    const bool derivedValid = m_derived && m_derived->transactionId == transaction.id();

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("inspectorContent"));
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(18);

    // Header.
    auto *header = new QWidget(m_content);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(6);
    QLabel *merchant = selectable(transaction.merchantKey(), header, cellCharacters);
    merchant->setObjectName(QStringLiteral("inspectorMerchant"));
    merchant->setFont(ViewText::scaled(font(), 1.35, QFont::Bold));
    auto *amount = new QLabel(MoneyText::formatted(transaction.amount(), transaction.currency()), header);
    amount->setObjectName(QStringLiteral("inspectorAmount"));
    amount->setFont(ViewText::scaled(font(), 1.6, QFont::DemiBold));
    // A negative amount gets the expense colour, whatever else the income colour.
    amount->setStyleSheet(colored(transaction.amount().isNegative() ? AppTheme::expense() : AppTheme::income()));
    auto *date = new QLabel(macShortDate(transaction.date()), header);
    date->setObjectName(QStringLiteral("inspectorDate"));
    date->setForegroundRole(QPalette::PlaceholderText);
    headerLayout->addWidget(merchant);
    headerLayout->addWidget(amount);
    headerLayout->addWidget(date);
    stack->addWidget(header);
    stack->addWidget(ViewText::divider(m_content));

    // Category: a button that opens the picker.
    auto *categoryBox = new QWidget;
    m_categorySlot = new QVBoxLayout(categoryBox);
    m_categorySlot->setContentsMargins(0, 0, 0, 0);
    m_categoryButton = makeCategoryButton(transaction, categoryBox);
    m_categorySlot->addWidget(m_categoryButton);
    stack->addWidget(labelled(L10n::category_label(), categoryBox));

    // Account and its entity.
    auto *accountBox = new QWidget;
    auto *accountLayout = new QVBoxLayout(accountBox);
    accountLayout->setContentsMargins(0, 0, 0, 0);
    accountLayout->setSpacing(2);
    // A row has one account or none: an archived account is still its account.
    QString accountName = L10n::string(u"mac_inspector_no_account");
    std::optional<BankAccount> ownAccount;
    if (transaction.accountId()) {
        for (const BankAccount &account : m_store.bankAccountStore().allAccounts()) {
            if (account.id() == *transaction.accountId()) {
                // Kept beyond the name, because the footer falls back on this account's bank. If
                // no stored account has the id, the "no account" text stays.
                ownAccount = account;
                accountName = account.name();
                break;
            }
        }
    }
    auto *accountLabel = new QLabel(accountName, accountBox);
    accountLabel->setObjectName(QStringLiteral("inspectorAccount"));
    accountLabel->setTextFormat(Qt::PlainText);
    accountLayout->addWidget(accountLabel);
    // This is the entity that the store assigns to the row's account, not the one chosen in the
    // scope; the two can differ.
    if (const auto entity = m_store.financialEntityStore().entity(m_store.entityId(transaction.accountId()))) {
        auto *entityRow = new QWidget(accountBox);
        auto *entityLayout = new QHBoxLayout(entityRow);
        entityLayout->setContentsMargins(0, 0, 0, 0);
        entityLayout->setSpacing(4);
        auto *icon = new QLabel(entityRow);
        icon->setPixmap(SymbolIcons::icon(entity->iconName()).pixmap(12, 12));
        auto *name = new QLabel(ViewText::itemText(entity->displayName()), entityRow);
        name->setObjectName(QStringLiteral("inspectorEntity"));
        name->setTextFormat(Qt::PlainText);
        name->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
        name->setStyleSheet(colored(EntityPalette::color(entity->colorIdentifier())));
        entityLayout->addWidget(icon);
        entityLayout->addWidget(name);
        entityLayout->addStretch(1);
        accountLayout->addWidget(entityRow);
    }
    stack->addWidget(labelled(L10n::string(u"mac_bank_account_label"), accountBox));

    if (transaction.counterpartyAccountNumber() && !transaction.counterpartyAccountNumber()->isEmpty()) {
        // No parent is given here, because labelled() adopts the label.
        QLabel *number = selectable(AccountNumberText::shown(*transaction.counterpartyAccountNumber()), nullptr);
        number->setObjectName(QStringLiteral("inspectorCounterpartyAccount"));
        stack->addWidget(labelled(L10n::column_role_counterparty_account(), number));
    }

    // The transfer section, while a transfer is recorded or suggested.
    auto *transferBox = new QWidget(m_content);
    m_transferSlot = new QVBoxLayout(transferBox);
    m_transferSlot->setContentsMargins(0, 0, 0, 0);
    // A hidden widget takes no room in a layout, so without a transfer the box leaves no gap
    // between its neighbours. The slot itself still exists for transferSlot().
    transferBox->hide();
    if (derivedValid && (m_derived->transfer.confirmedTransferType || m_derived->transfer.suggestion)) {
        m_transferSection = new MacTransferSection(m_store, transferBox);
        m_transferSection->setTransaction(transaction, m_derived->transfer);
        m_transferSlot->addWidget(m_transferSection);
        transferBox->show();
        // The confirmed form shows at once, the rest of the derived values with it.
        connect(m_transferSection, &MacTransferSection::transferRecorded, this, [this] {
            // Computed directly instead of through scheduleDerived(), so the new state doesn't
            // wait for the event loop. The rebuild replaces the section that sent this signal. A
            // queued run that follows finds an equal result and stops.
            m_derived = computeDerived();
            rebuild();
        });
    }
    stack->addWidget(transferBox);

    // Linked goal, while the scope's entity has active goals.
    const QList<SavingsGoal> goals = m_store.activeSavingsGoals(m_scope.entityId());
    if (!goals.isEmpty()) {
        QString label = L10n::no_goal();
        for (const SavingsGoal &goal : goals) {
            if (transaction.linkedGoalId() == goal.id())
                label = goal.name;
        }
        m_goalMenu = ViewText::pullDownButton(label, nullptr);
        m_goalMenu->setObjectName(QStringLiteral("inspectorGoal"));
        auto *menu = new QMenu(m_goalMenu);
        // The ids are captured by value, because `transaction` and `goal` are references into data
        // that is gone by the time a menu entry is clicked.
        const QUuid transactionId = transaction.id();
        for (const SavingsGoal &goal : goals) {
            QAction *action = menu->addAction(ViewText::actionText(goal.name));
            action->setData(goal.id());
            if (transaction.linkedGoalId() == goal.id())
                action->setIcon(SymbolIcons::icon(u"checkmark"));
            const QUuid goalId = goal.id();
            connect(action, &QAction::triggered, this, [this, transactionId, goalId] {
                const StoreResult<void> result = m_store.linkTransaction(transactionId, goalId);
                if (!result.ok())
                    StoreErrorAlert::show(this, result.error().localizedDescription());
            });
        }
        // Depends on the link alone, not on the listed goals, so a link to a goal missing from
        // this list can still be removed while the menu is shown.
        if (transaction.linkedGoalId()) {
            menu->addSeparator();
            QAction *unlink = menu->addAction(L10n::unlink());
            unlink->setObjectName(QStringLiteral("inspectorUnlink"));
            connect(unlink, &QAction::triggered, this, [this, transactionId] {
                const StoreResult<void> result = m_store.unlinkTransaction(transactionId);
                if (!result.ok())
                    StoreErrorAlert::show(this, result.error().localizedDescription());
            });
        }
        // setMenu() doesn't take ownership; the menu is freed with the button because the button
        // was made its parent.
        m_goalMenu->setMenu(menu);
        stack->addWidget(labelled(L10n::linked_goal(), m_goalMenu));
    }

    if (transaction.communication() && !transaction.communication()->isEmpty()) {
        const QString &text = *transaction.communication();
        auto *notesBox = new QWidget;
        auto *notesLayout = new QVBoxLayout(notesBox);
        notesLayout->setContentsMargins(0, 0, 0, 0);
        notesLayout->setSpacing(4);
        // The limit is the same constant as in the size test below, so the button for the whole
        // text appears exactly when the text is longer than the label's limit.
        QLabel *notes = selectable(text, notesBox, paragraphCharacters);
        notes->setObjectName(QStringLiteral("inspectorNotes"));
        notesLayout->addWidget(notes);
        // Of a long text the label holds the start; the whole is a click away.
        if (text.size() > paragraphCharacters) {
            m_wholeNotes = new QPushButton(L10n::mac_inspector_show_whole_text(), notesBox);
            m_wholeNotes->setObjectName(QStringLiteral("inspectorWholeNotes"));
            m_wholeNotes->setFlat(true);
            m_wholeNotes->setCursor(Qt::PointingHandCursor);
            m_wholeNotes->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; color: %1; }")
                                            .arg(AppTheme::gradientStart().name()));
            // `text` is a reference into the local transaction, and the capture makes a copy that
            // lasts as long as the connection. The viewer belongs to the inspector, so a rebuild
            // while it is open doesn't close it.
            connect(m_wholeNotes, &QPushButton::clicked, this, [this, text] {
                auto *viewer = new MacTextViewer(L10n::mac_notes(), text, this);
                viewer->setAttribute(Qt::WA_DeleteOnClose);
                viewer->open();
            });
            notesLayout->addWidget(m_wholeNotes, 0, Qt::AlignLeft);
        }
        stack->addWidget(labelled(L10n::mac_notes(), notesBox));
    }

    // The count leaves out the shown row, so 1 means one other row of the merchant, and at 0 there
    // is no button.
    if (derivedValid && m_derived->similarCount >= 1) {
        m_sameMerchant = new QPushButton(m_content);
        m_sameMerchant->setObjectName(QStringLiteral("inspectorSameMerchant"));
        m_sameMerchant->setFlat(true);
        m_sameMerchant->setCursor(Qt::PointingHandCursor);
        m_sameMerchant->setToolTip(L10n::mac_filter_to_merchant());
        QColor tint = AppTheme::gradientStart();
        tint.setAlphaF(0.08f);
        // HexArgb keeps the alpha set above; the default form of name() would drop it and paint
        // the background in the full colour.
        m_sameMerchant->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border-radius: 8px; border: none; }").arg(tint.name(QColor::HexArgb)));
        auto *row = new QHBoxLayout(m_sameMerchant);
        row->setContentsMargins(10, 10, 10, 10);
        auto *icon = new QLabel(m_sameMerchant);
        icon->setPixmap(SymbolIcons::icon(u"square.stack.3d.up").pixmap(16, 16));
        auto *count = new QLabel(LocaleText::count(m_derived->similarCount), m_sameMerchant);
        count->setObjectName(QStringLiteral("sameMerchantCount"));
        count->setFont(ViewText::scaled(font(), 1.0, QFont::Bold));
        auto *name = new OneLineLabel(displayPrefix(transaction.merchantKey(), cellCharacters), m_sameMerchant);
        name->setForegroundRole(QPalette::PlaceholderText);
        auto *filter = new QLabel(m_sameMerchant);
        filter->setPixmap(SymbolIcons::icon(u"line.3.horizontal.decrease.circle").pixmap(16, 16));
        // The labels lie on top of the button, so mouse events are let through them to reach it.
        for (QLabel *part : std::initializer_list<QLabel *>{icon, count, name, filter})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        row->addWidget(count);
        row->addWidget(name, 1);
        row->addWidget(filter);
        // A QPushButton takes its size hint from its own text and icon, both empty here, and not
        // from a layout placed inside it. Without this minimum the row could be squeezed.
        m_sameMerchant->setMinimumHeight(row->sizeHint().height());
        connect(m_sameMerchant, &QPushButton::clicked, this, &MacInspectorView::filterToMerchant);
        stack->addWidget(m_sameMerchant);
    }

    stack->addWidget(ViewText::divider(m_content));
    auto *footer = new QWidget(m_content);
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(4);
    // The bank the reader named, else the bank of the row's account; no internal id.
    BankSource bank = transaction.bankSource();
    // The row's own bank wins whenever it is known. If it is unknown and no stored account was
    // found, the text is made with the unknown value.
    if (bank == BankSource::unknown && ownAccount)
        bank = ownAccount->bankSource();
    m_footerSource = selectable(L10n::format(u"mac_inspector_source", {displayName(bank)}), footer);
    m_footerSource->setObjectName(QStringLiteral("inspectorSource"));
    m_footerSource->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_footerSource->setForegroundRole(QPalette::PlaceholderText);
    footerLayout->addWidget(m_footerSource);
    stack->addWidget(footer);

    m_delete = new QPushButton(SymbolIcons::icon(u"trash"), L10n::delete_(), m_content);
    m_delete->setObjectName(QStringLiteral("inspectorDelete"));
    m_delete->setFlat(true);
    m_delete->setStyleSheet(QStringLiteral("QPushButton { color: #d70015; border: none; text-align: left; }"));
    // The filter sees an event before the button does, so m_deleteByKeyboard is already up to date
    // when `clicked` is emitted, and the lambda reads it at that moment.
    m_delete->installEventFilter(this);
    connect(m_delete, &QPushButton::clicked, this, [this] { askDelete(m_deleteByKeyboard); });
    stack->addWidget(m_delete, 0, Qt::AlignLeft);
    stack->addStretch(1);

    // Done last, when the content has its layout: QScrollArea needs the layout in place before it
    // receives the widget.
    m_scroll->setWidget(m_content);
    m_stack->setCurrentWidget(m_scroll);
}

// The button has no text of its own; icon, name and chevron are labels laid out inside it, hence
// the accessible name, the mouse transparency and the minimum height set by hand. A raw category
// value that resolves to no category shows a dash instead.
QPushButton *MacInspectorView::makeCategoryButton(const Transaction &transaction, QWidget *parent)
{
    const QList<CustomCategory> &customs = m_store.customCategoryStore().categories();
    const std::optional<AnyCategory> current = AnyCategory::fromRawValue(transaction.categoryRawValue(), customs);
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("inspectorCategoryButton"));
    button->setAccessibleName(TransactionTableModel::chipName(transaction, customs));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(6);
    QList<QLabel *> parts;
    if (current) {
        auto *icon = new QLabel(button);
        icon->setObjectName(QStringLiteral("inspectorCategoryIcon"));
        icon->setPixmap(SymbolIcons::tinted(current->iconName(), 16, current->color()));
        auto *name = new QLabel(TransactionTableModel::chipName(transaction, customs), button);
        name->setObjectName(QStringLiteral("inspectorCategoryName"));
        name->setTextFormat(Qt::PlainText);
        // A pale category colour (yellow, mint) is unreadable as text on the button.
        name->setStyleSheet(colored(readableOn(current->color(), button->palette().color(QPalette::Button))));
        row->addWidget(icon);
        row->addWidget(name);
        parts << icon << name;
    } else {
        auto *dash = new QLabel(QStringLiteral("\u2014"), button);
        dash->setObjectName(QStringLiteral("inspectorCategoryName"));
        dash->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(dash);
        parts << dash;
    }
    row->addStretch(1);
    auto *chevron = new QLabel(button);
    chevron->setPixmap(SymbolIcons::tinted(u"chevron.up.chevron.down", 12, palette().color(QPalette::PlaceholderText)));
    row->addWidget(chevron);
    parts << chevron;
    for (QLabel *part : parts)
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setMinimumHeight(row->sizeHint().height());
    connect(button, &QPushButton::clicked, this, &MacInspectorView::openCategoryPicker);
    return button;
}

MacCategoryPicker *MacInspectorView::categoryPicker() const
{
    // Null again once the dialog has deleted itself, since the QPointer follows its lifetime.
    return m_picker.data();
}

QMessageBox *MacInspectorView::applySimilarQuestion() const
{
    return m_question.data();
}

// Opens at most one picker at a time, and does nothing without a shown transaction. What an
// earlier pick had staged is cleared, so pickerClosed() can't act on it after this round.
void MacInspectorView::openCategoryPicker()
{
    if (m_picker)
        return;
    const std::optional<Transaction> shown = selectedTransaction();
    if (!shown)
        return;
    const QList<CustomCategory> customs = m_store.customCategoryStore().categories();
    const QUuid id = shown->id();
    m_pickingCategoryFor = id;
    m_stagedBulk.reset();
    m_stagedError.reset();
    // Parented to the inspector, not to the content that a store change rebuilds.
    m_picker = new MacCategoryPicker(customs, AnyCategory::fromRawValue(shown->categoryRawValue(), customs), this);
    m_picker->setObjectName(QStringLiteral("inspectorCategoryPicker"));
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    // The id is bound now, so the pick goes to the transaction the picker was opened for, even if
    // the selection has moved since.
    connect(m_picker, &MacCategoryPicker::picked, this,
            [this, id](const AnyCategory &category, const std::optional<TransactionSubcategory> &subcategory) {
                applyPickedCategory(id, category, subcategory);
            });
    connect(m_picker, &QDialog::finished, this, &MacInspectorView::pickerClosed);
    m_picker->openBeside(m_categoryButton);
}

// Runs while the picker is still open, so it shows nothing itself: it leaves either an error or a
// bulk correction in the staged members for pickerClosed(). If the transaction is no longer in the
// store, nothing is saved.
void MacInspectorView::applyPickedCategory(const QUuid &id, const AnyCategory &category,
                                           const std::optional<TransactionSubcategory> &subcategory)
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "MacInspectorView", "used off the GUI thread");
    std::optional<Transaction> corrected;
    for (const Transaction &transaction : m_store.transactions()) {
        if (transaction.id() == id) {
            corrected = transaction;
            break;
        }
    }
    if (!corrected)
        return;
    // A subcategory is kept with a built-in category alone; with a custom one it is dropped, both
    // for this row and for the rows offered afterwards.
    const std::optional<TransactionSubcategory> kept = category.isBuiltIn() ? subcategory : std::nullopt;
    const StoreResult<void> saved = m_store.updateCategory(id, category, kept);
    if (!saved.ok()) {
        // Nothing was learned or changed: tell why, and offer nothing more.
        m_stagedBulk.reset();
        m_stagedError = saved.error().localizedDescription();
        return;
    }
    // The search uses the rule's own key, made from counterparty and description, while the
    // question shows merchantKey() as the name.
    const QString ruleKey = LearnedCategoryRule::merchantKey(corrected->counterparty(), corrected->description());
    const QList<std::shared_ptr<TransactionEntity>> similar = m_store.findSimilarUncorrected(
        ruleKey, id, category.rawValue(), kept ? std::optional(rawValue(*kept)) : std::nullopt);
    // The rule was learned for the entity of the corrected row and the direction of its
    // money; another entity's rows, and money the other way, keep their categories and
    // are not offered.
    const std::optional<QUuid> entity = m_store.entityId(corrected->accountId());
    const MoneyDirection direction = LearnedCategoryRule::directionOf(corrected->amount());
    QSet<QUuid> ids;
    // If -20 was corrected for entity A, a similar -15 of A is offered, but a +5 of A and a -15 of
    // entity B are left out. Both sides may also have no entity, which counts as equal.
    for (const auto &row : similar) {
        if (m_store.entityId(row->accountId()) == entity
            && LearnedCategoryRule::directionOf(row->amount()) == direction)
            ids.insert(row->id());
    }
    if (ids.isEmpty())
        return;
    // The fresh id marks this one correction, so that the skip handler of its question can tell it
    // from a later one.
    m_stagedBulk = PendingBulkCorrection{QUuid::createUuid(), category, ids, corrected->merchantKey(), kept};
}

void MacInspectorView::pickerClosed()
{
    m_pickingCategoryFor.reset();
    // std::exchange empties the member as it takes the value, so each staged item is handled once.
    // An error ends the round, because a refused save has no follow-up question.
    if (std::optional<QString> error = std::exchange(m_stagedError, std::nullopt)) {
        StoreErrorAlert::show(this, *error);
        return;
    }
    if (std::optional<PendingBulkCorrection> staged = std::exchange(m_stagedBulk, std::nullopt)) {
        // Recorded before the question opens, since the skip handler looks for it there.
        m_pendingBulk = staged;
        askApplySimilar(*staged);
    }
}

void MacInspectorView::askApplySimilar(const PendingBulkCorrection &correction)
{
    QuestionDialog::Question question;
    question.objectName = QStringLiteral("applySimilarQuestion");
    question.title = L10n::mac_apply_similar_title();
    question.message = L10n::mac_apply_similar_body(correction.ids.size(), correction.merchant);
    question.actionText = L10n::mac_apply_similar_confirm();
    question.cancelText = L10n::mac_apply_similar_skip();
    // The answer arrives later through callbacks, by which time the view may be gone; the QPointer
    // is then null and they do nothing. The correction is captured by value because the caller's
    // copy is a local.
    QPointer<MacInspectorView> self(this);
    const QUuid questionId = correction.id;
    m_question = QuestionDialog::ask(
        this, question,
        [self, correction] {
            if (self)
                self->applyBulkCorrection(correction);
        },
        [self, questionId] {
            // Skipping clears the pending correction if it is still the one asked about; a newer
            // one has a different id and is kept.
            if (self && self->m_pendingBulk && self->m_pendingBulk->id == questionId)
                self->m_pendingBulk.reset();
        });
}

void MacInspectorView::applyBulkCorrection(const PendingBulkCorrection &correction)
{
    // Applies to the ids collected when the pick was saved; no new search is made after the
    // answer.
    const StoreResult<void> saved = m_store.updateCategory(correction.ids, correction.category, correction.subcategory);
    if (!saved.ok())
        StoreErrorAlert::show(this, saved.error().localizedDescription());
}

void MacInspectorView::filterToMerchant()
{
    // The full merchant key becomes the search text, not the shortened form drawn on the button.
    if (const std::optional<Transaction> shown = selectedTransaction())
        m_scope.setSearchText(shown->merchantKey());
}

// Records how the Delete button was last operated, by mouse or by key. The comparison is with the
// present m_delete, so late events of a button from discarded content don't change the flag.
bool MacInspectorView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_delete) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
            m_deleteByKeyboard = false;
        else if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            m_deleteByKeyboard = true;
    }
    // The event is passed on, so the button still reacts to the press.
    return QWidget::eventFilter(watched, event);
}

// Returns null when no transaction is shown. Otherwise it returns before the answer is known; the
// deletion itself happens in the callback.
QMessageBox *MacInspectorView::askDelete(bool byKeyboard)
{
    if (!selectedTransaction())
        return nullptr;
    // At most one delete question exists: an earlier one is destroyed before the new one is made.
    // Deleting null is harmless, and the QPointer resets itself.
    delete m_deleteQuestion.data();
    // As the Delete key asks for a selection: nothing takes a deletion back.
    QuestionDialog::Question question;
    question.objectName = QStringLiteral("deleteQuestion");
    question.title = L10n::mac_delete_transactions_title(1);
    question.message = L10n::mac_delete_transactions_message();
    question.actionText = L10n::delete_();
    question.destructive = true;
    question.actionIsDefault = byKeyboard;
    m_deleteQuestion = QuestionDialog::ask(this, question, [this] { deleteTransaction(); });
    return m_deleteQuestion;
}

void MacInspectorView::deleteTransaction()
{
    // Looked up again at the time of the answer, so nothing is deleted if the transaction has gone
    // in the meantime.
    const std::optional<Transaction> shown = selectedTransaction();
    if (!shown)
        return;
    const StoreResult<void> result = m_store.delete_({shown->id()});
    // The selection is emptied before a possible error is shown; `result` is a local and still
    // holds that error.
    m_selection.setIds({});
    if (!result.ok())
        StoreErrorAlert::show(this, result.error().localizedDescription());
}
