/*
 * A toolbar button whose menu is rebuilt from the store's accounts and the scope's entity whenever
 * either changes. A click travels one way: the action writes the scope's account, the scope's
 * signal brings the button back into refresh, and only there do the check marks and the shown name
 * follow. The picker therefore holds no selection itself, just the name it last showed.
 */
#include "shell/MacAccountScopePicker.h"

#include "localization/L10n.h"
#include "model/BankAccount.h"
#include "scope/MacScope.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QEvent>
#include <QMenu>

MacAccountScopePicker::MacAccountScopePicker(BankAccountStore *accounts, MacScope &scope, QWidget *parent)
    : QToolButton(parent)
    , m_accounts(nullptr)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("accountPicker"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMinimumWidth(150);
    setToolTip(L10n::mac_account_scope_help());
    setIcon(SymbolIcons::icon(u"building.columns"));
    setMenu(new QMenu(this));
    connect(&m_scope, &MacScope::entityIdChanged, this, &MacAccountScopePicker::refresh);
    connect(&m_scope, &MacScope::accountIdChanged, this, &MacAccountScopePicker::refresh);
    // Comes last because it refreshes, which needs the menu to exist, and the icon's width counts
    // in the room for the text. m_accounts is still null here, so nothing gets disconnected.
    setStore(accounts);
}

void MacAccountScopePicker::setStore(BankAccountStore *accounts)
{
    // Cuts only the links from the old store to this button; those from the scope stay. Setting
    // the same store twice thus leaves one connection, not two.
    if (m_accounts)
        disconnect(m_accounts, nullptr, this, nullptr);
    m_accounts = accounts;
    if (m_accounts)
        connect(m_accounts, &BankAccountStore::changed, this, &MacAccountScopePicker::refresh);
    refresh();
}

QList<std::pair<QString, std::optional<QUuid>>> MacAccountScopePicker::rows() const
{
    QList<std::pair<QString, std::optional<QUuid>>> out{{L10n::mac_all_accounts(), std::nullopt}};
    if (!m_accounts)
        return out;
    // With no entity in the scope neither branch below runs and each account is shown. For an
    // entity, an account without one compares unequal and drops out.
    const std::optional<QUuid> entity = m_scope.entityId();
    for (const BankAccount &account : m_accounts->accounts()) {
        bool shown = true;
        if (entity == FinancialEntityStore::unassignedID())
            shown = !account.entityId().has_value();
        else if (entity)
            shown = account.entityId() == entity;
        if (shown)
            out.append({account.name(), account.id()});
    }
    return out;
}

void MacAccountScopePicker::choose(const std::optional<QUuid> &id)
{
    m_scope.setAccountId(id);
}

void MacAccountScopePicker::refresh()
{
    QMenu *menu = this->menu();
    menu->clear();
    const std::optional<QUuid> selected = m_scope.accountId();
    // Remains the name when no offered row matches the scope's account.
    m_shownName = L10n::mac_all_accounts();
    for (const auto &[name, id] : rows()) {
        QAction *action = menu->addAction(ViewText::actionText(name));
        action->setCheckable(true);
        // Two empty optionals compare equal, so "all accounts" is the checked row when the scope
        // has no account.
        action->setChecked(selected == id);
        if (selected == id)
            m_shownName = name;
        // The action fires long after the list from rows() is gone, so it carries its own copy of
        // the id.
        const std::optional<QUuid> chosen = id;
        connect(action, &QAction::triggered, this, [this, chosen] { choose(chosen); });
    }
    showName();
}

QString MacAccountScopePicker::shownName() const
{
    return m_shownName;
}

void MacAccountScopePicker::showName()
{
    // The button keeps its width in the toolbar: a long name ends in an ellipsis.
    const int room = maximumTextWidth - (icon().isNull() ? 0 : iconSize().width() + 6);
    // With an icon 16 pixels wide the text gets 180 - (16 + 6) = 158 pixels. The accessible name
    // stays whole, so screen readers don't hear the ellipsis.
    setText(ViewText::actionText(fontMetrics().elidedText(m_shownName, Qt::ElideRight, room)));
    setAccessibleName(m_shownName);
}

void MacAccountScopePicker::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // The cut was measured with the old font, so it has to be worked out again.
    if (event->type() == QEvent::FontChange)
        showName();
}
