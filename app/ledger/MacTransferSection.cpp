/*
 * Shows, for one transaction, either the confirmed transfer it belongs to or a proposed
 * counterpart with a menu that records one. derive() works the transaction and the store's
 * contents into a plain Derived value, setTransaction() keeps it, and render() alone carries it
 * over to the widgets. Picking a type leads to recordSuggestedTransfer(), which confirms through
 * the service, derives again and renders, so the switch from one form to the other follows from
 * the data. m_transaction and m_derived are set together; an empty m_derived hides the section.
 */
#include "ledger/MacTransferSection.h"

#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/FinancialEntity.h"
#include "model/InterEntityTransfer.h"
#include "scope/MacScope.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"
#include "widgets/AppTheme.h"
#include "widgets/MacTextStyle.h"
#include "widgets/SectionPage.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolLabel.h"
#include "widgets/ViewText.h"

#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Empty when the store finds no entity for the id. render() then hides the name's row in the
// confirmed form, or writes "?" in its place in the suggestion.
std::optional<QString> entityName(TransactionStore &store, const std::optional<QUuid> &id)
{
    const auto entity = store.financialEntityStore().entity(id);
    return entity ? std::optional<QString>(entity->displayName()) : std::nullopt;
}

QLabel *captionLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    // A QLabel guesses the format by default, so an entity name such as "<b>A</b>" would be read
    // as markup; plain text keeps it literal.
    label->setTextFormat(Qt::PlainText);
    MacTextStyle::makeCaption(label);
    return label;
}

} // namespace

MacTransferSection::MacTransferSection(TransactionStore &store, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("transferSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Titled as the inspector's other sections are.
    layout->setSpacing(5);
    m_title = new QLabel(L10n::transfer_section_title(), this);
    m_title->setObjectName(QStringLiteral("transferTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_title->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_title);

    // Both forms are built once and kept; render() only fills one and makes it current.
    m_forms = new QStackedWidget(this);
    m_confirmed = new QWidget(m_forms);
    m_confirmed->setObjectName(QStringLiteral("transferConfirmed"));
    {
        auto *rows = new QVBoxLayout(m_confirmed);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(3);
        m_type = new SymbolLabel(m_confirmed);
        m_type->setObjectName(QStringLiteral("transferType"));
        m_type->setTextFont(MacTextStyle::font(MacTextStyle::Style::callout, font()));
        m_confirmedWith = captionLabel(m_confirmed, QStringLiteral("transferConfirmedWith"));
        m_counterpart = captionLabel(m_confirmed, QStringLiteral("transferCounterpart"));
        m_status = new SymbolLabel(m_confirmed);
        m_status->setObjectName(QStringLiteral("transferStatus"));
        m_status->setTextFont(MacTextStyle::font(MacTextStyle::Style::caption, font()));
        rows->addWidget(m_type);
        rows->addWidget(m_confirmedWith);
        rows->addWidget(m_counterpart);
        rows->addWidget(m_status);
    }
    m_suggested = new QWidget(m_forms);
    m_suggested->setObjectName(QStringLiteral("transferSuggested"));
    {
        auto *rows = new QVBoxLayout(m_suggested);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(6);
        m_suggestion = captionLabel(m_suggested, QStringLiteral("transferSuggestion"));
        m_chooseType = ViewText::pullDownButton(L10n::transfer_choose_type(), m_suggested);
        m_chooseType->setObjectName(QStringLiteral("transferChooseType"));
        auto *menu = new QMenu(m_chooseType);
        menu->setObjectName(QStringLiteral("transferTypeMenu"));
        for (InterEntityTransferType type : allCases<InterEntityTransferType>()) {
            QAction *action = menu->addAction(displayName(type));
            action->setData(rawValue(type));
            // The type is captured by value, because the loop variable is gone when the action
            // fires. The slot uses this capture and not the action's data.
            connect(action, &QAction::triggered, this, [this, type] { recordSuggestedTransfer(type); });
        }
        m_chooseType->setMenu(menu);
        rows->addWidget(m_suggestion);
        rows->addWidget(m_chooseType, 0, Qt::AlignLeft);
    }
    m_forms->addWidget(m_confirmed);
    m_forms->addWidget(m_suggested);
    layout->addWidget(m_forms);
    // m_derived is still empty here, so this first render hides the section until a transaction is
    // set.
    render();
}

// Touches no widget, so a caller can work the values out by itself and hand them to the second
// setTransaction(). A confirmed transfer ends the method early: a counterpart is looked for only
// when there is none, so the result never holds both a confirmed type and a suggestion.
MacTransferSection::Derived MacTransferSection::derive(const Transaction &transaction, TransactionStore &store)
{
    Derived derived;
    derived.transactionId = transaction.id();
    const std::shared_ptr<InterEntityTransfer> transfer =
        InterEntityTransferService::confirmedTransfer(transaction, store.modelContext());
    if (transfer) {
        // The shown transaction can be either side. For a transfer from A to B, opening A's
        // transaction names B and opening B's names A. A transfer without a source transaction
        // compares unequal, so the shown one counts as the destination.
        const bool isSource = transfer->sourceTransactionId() == std::optional<QUuid>(transaction.id());
        derived.counterEntityName =
            entityName(store, isSource ? transfer->destinationEntityId() : transfer->sourceEntityId());
        const std::optional<QUuid> otherId =
            isSource ? transfer->destinationTransactionId() : transfer->sourceTransactionId();
        if (otherId) {
            // Walks the store's list up to the first matching id. If the other side has no
            // transaction id, or the id is not in the list, the summary stays empty and only that
            // row is hidden.
            for (const Transaction &other : store.allTransactions()) {
                if (other.id() == *otherId) {
                    derived.counterpartSummary = macShortDate(other.date()) + QStringLiteral(" \u00B7 ")
                                                 + MoneyText::euroFormatted(other.amount());
                    break;
                }
            }
        }
        // render() takes this field as the sign of a confirmed transfer, whether or not the name
        // and summary above were found.
        derived.confirmedTransferType = transfer->transferType();
        return derived;
    }
    derived.suggestion = InterEntityTransferService::suggestCounterpart(transaction, store);
    if (derived.suggestion) {
        derived.sourceEntityName = entityName(store, derived.suggestion->sourceEntityId);
        derived.destinationEntityName = entityName(store, derived.suggestion->destinationEntityId);
    }
    return derived;
}

void MacTransferSection::setTransaction(const std::optional<Transaction> &transaction)
{
    m_transaction = transaction;
    m_derived = transaction ? std::optional<Derived>(derive(*transaction, m_store)) : std::nullopt;
    render();
}

// Takes the values as given, without comparing derived.transactionId with the transaction. Both
// must belong together, because recordSuggestedTransfer() later confirms m_transaction with the
// suggestion held here.
void MacTransferSection::setTransaction(const Transaction &transaction, const Derived &derived)
{
    m_transaction = transaction;
    m_derived = derived;
    render();
}

bool MacTransferSection::isShowingSection() const
{
    // isHidden() follows the flag that render() sets, so the answer holds even while a parent is
    // not shown; isVisible() would be false then.
    return !isHidden();
}

bool MacTransferSection::recordSuggestedTransfer(InterEntityTransferType type)
{
    // Also ends a second call after a success: once derive() reports a confirmed transfer, no
    // suggestion is left to record.
    if (!m_transaction || !m_derived || !m_derived->suggestion)
        return false;
    const StoreResult<void> saved =
        InterEntityTransferService::confirm(*m_transaction, *m_derived->suggestion, type, m_store);
    if (!saved.ok()) {
        // Nothing was stored: the suggestion stays to be tried again.
        StoreErrorAlert::show(this, saved.error().localizedDescription());
        return false;
    }
    // Worked out from the store again instead of patched here, so the section shows what is now
    // recorded.
    m_derived = derive(*m_transaction, m_store);
    render();
    // Emitted last, so that a slot reading derived() gets the new values.
    Q_EMIT transferRecorded();
    return true;
}

void MacTransferSection::render()
{
    const bool confirmed = m_derived && m_derived->confirmedTransferType;
    const bool suggested = m_derived && !confirmed && m_derived->suggestion;
    // With neither form to show, the labels keep their old texts unseen; they are filled again
    // before the section is next made visible.
    setVisible(confirmed || suggested);
    if (confirmed) {
        m_type->set(QStringLiteral("arrow.left.arrow.right"), displayName(*m_derived->confirmedTransferType),
                    AppTheme::gradientStart());
        m_confirmedWith->setVisible(m_derived->counterEntityName.has_value());
        if (m_derived->counterEntityName)
            m_confirmedWith->setText(L10n::transfer_confirmed_with(*m_derived->counterEntityName));
        m_counterpart->setVisible(m_derived->counterpartSummary.has_value());
        if (m_derived->counterpartSummary)
            m_counterpart->setText(L10n::label_value(L10n::transfer_counterpart(), *m_derived->counterpartSummary));
        m_status->set(QStringLiteral("checkmark.seal"), L10n::transfer_status_confirmed(), MacTextStyle::secondary(this));
        m_forms->setCurrentWidget(m_confirmed);
    } else if (suggested) {
        const QString unknown = QStringLiteral("?");
        m_suggestion->setText(L10n::transfer_suggestion(m_derived->sourceEntityName.value_or(unknown),
                                                        m_derived->destinationEntityName.value_or(unknown)));
        m_forms->setCurrentWidget(m_suggested);
    }
    // Comes after the texts are set and the page is chosen, since it works on the page that is
    // current now.
    SectionPage::fitToCurrentPage(m_forms);
}
