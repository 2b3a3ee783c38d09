/*
 * Shows the scope's entity as a coloured symbol and a name, and offers the others in a menu. A
 * click only writes the scope; the signal that follows runs refresh, which repaints the label and
 * rebuilds the rows, and the entity store's trigger leads to the same place. The number of
 * accounts, read for the accessible name, comes from a function passed in, so the button needs no
 * account store.
 */
#include "shell/MacEntityPicker.h"

#include "localization/L10n.h"
#include "model/EntityPalette.h"
#include "model/FinancialEntity.h"
#include "scope/MacScope.h"
#include "stores/FinancialEntityStore.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QMenu>

namespace {

// The symbol drawn in the entity's colour.
QIcon tinted(const QString &symbol, const QColor &color)
{
    return QIcon(SymbolIcons::tinted(symbol, 16, color));
}

} // namespace

// accountIdsIn must hold a function, since the refresh that ends the constructor may already call
// it. The entity store and the scope are kept by reference and must outlive the button.
MacEntityPicker::MacEntityPicker(FinancialEntityStore &entities, AccountIdsIn accountIdsIn, MacScope &scope,
                                 QWidget *parent)
    : QToolButton(parent)
    , m_entities(entities)
    , m_accountIdsIn(std::move(accountIdsIn))
    , m_scope(scope)
{
    setObjectName(QStringLiteral("entityPicker"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMinimumWidth(130);
    setMaximumWidth(220);
    setToolTip(L10n::entity_switcher_help());
    setMenu(new QMenu(this));
    connect(&m_scope, &MacScope::entityIdChanged, this, &MacEntityPicker::refresh);
    connect(&m_entities, &FinancialEntityStore::refreshTriggerChanged, this, &MacEntityPicker::refresh);
    refresh();
}

QString MacEntityPicker::labelText() const
{
    const std::optional<QUuid> id = m_scope.entityId();
    // The unassigned id is a marker and is tested before the lookup. labelSymbol() decides in the
    // same order; keep the two in step, or the text and the symbol would describe different
    // choices.
    if (id == FinancialEntityStore::unassignedID())
        return L10n::entity_unassigned();
    if (const auto entity = m_entities.entity(id))
        return entity->displayName();
    // Reached when the scope has no entity, and also when the store finds none for its id.
    return L10n::entity_kind_personal();
}

QString MacEntityPicker::labelSymbol() const
{
    const std::optional<QUuid> id = m_scope.entityId();
    if (id == FinancialEntityStore::unassignedID())
        return QStringLiteral("tray.full");
    if (const auto entity = m_entities.entity(id))
        return entity->iconName();
    return QStringLiteral("person.fill");
}

QList<std::pair<QString, QUuid>> MacEntityPicker::rows() const
{
    QList<std::pair<QString, QUuid>> out;
    for (const auto &entity : m_entities.entities())
        out.append({entity->displayName(), entity->id()});
    // Depends on the accounts alone: the label can still read "unassigned" after this row has
    // gone, if the scope stays on it.
    if (!m_entities.unassignedAccountIds().isEmpty())
        out.append({L10n::entity_unassigned(), FinancialEntityStore::unassignedID()});
    return out;
}

void MacEntityPicker::choose(const QUuid &id)
{
    m_scope.setEntityId(id);
}

void MacEntityPicker::refresh()
{
    const bool legacy = m_entities.isLegacyMode();
    setVisible(!legacy);
    // While hidden, the label and menu keep their last contents; the first refresh after legacy
    // mode ends fills them.
    if (legacy)
        return;
    const std::optional<QUuid> id = m_scope.entityId();
    // The colour without an identifier serves for the unassigned choice, for no choice and for an
    // id the store doesn't find.
    QColor color = EntityPalette::color(std::nullopt);
    if (id != FinancialEntityStore::unassignedID()) {
        if (const auto entity = m_entities.entity(id))
            color = EntityPalette::color(entity->colorIdentifier());
    }
    const QString text = labelText();
    setText(ViewText::actionText(text));
    setIcon(tinted(labelSymbol(), color));
    const std::optional<QSet<QUuid>> accounts = m_accountIdsIn(id);
    // An empty optional is announced as 0 accounts, a set of three ids as 3.
    setAccessibleName(L10n::a11y_entity_selected(text, accounts ? qint64(accounts->size()) : 0));

    QMenu *menu = this->menu();
    menu->clear();
    for (const auto &[name, rowId] : rows()) {
        QAction *action = menu->addAction(ViewText::actionText(name));
        action->setCheckable(true);
        // An empty optional never equals an id, so no row is checked while the scope has no
        // entity.
        action->setChecked(id == rowId);
        // Copied for the lambda, which runs after the list of rows has been destroyed.
        const QUuid chosen = rowId;
        connect(action, &QAction::triggered, this, [this, chosen] { choose(chosen); });
    }
}
