#include "sections/netWorth/MacNetWorthEditor.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/DecimalInput.h"
#include "localization/L10n.h"
#include "persistence/ModelContext.h"
#include "planning/NetWorthHistoryService.h"
#include "stores/FinancialEntityStore.h"
#include "stores/StoreFailure.h"
#include "stores/TransactionStore.h"
#include "widgets/EditableAmount.h"
#include "widgets/QuestionDialog.h"
#include "widgets/SheetLayout.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/ViewText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString trimmed(const QString &text)
{
    return ViewText::trimSpacesAndTabs(text).toString();
}

} // namespace

const QList<NetWorthCategory> &MacNetWorthEditor::availableCategories(NetWorthItemType type)
{
    return type == NetWorthItemType::liability ? NetWorthCategories::liabilityCategories()
                                               : NetWorthCategories::assetCategories();
}

QString MacNetWorthEditor::titleKey(NetWorthItemType type, bool existing)
{
    const bool liability = type == NetWorthItemType::liability;
    if (existing)
        return liability ? QStringLiteral("mac_networth_edit_liability") : QStringLiteral("mac_networth_edit_asset");
    return liability ? QStringLiteral("mac_networth_new_liability") : QStringLiteral("mac_networth_new_asset");
}

bool MacNetWorthEditor::recordSnapshot(TransactionStore &store, QWidget *anchor)
{
    const StoreResult<void> recorded = NetWorthHistoryService::recordSnapshot(
        store.modelContext(), store.financialEntityStore().defaultEntityId(), Clock::now(), CalendarDates::current());
    if (!recorded)
        StoreErrorAlert::show(anchor, StoreFailure(recorded.error()));
    return recorded.ok();
}

bool MacNetWorthEditor::deleteItem(TransactionStore &store, const std::shared_ptr<NetWorthItemEntity> &item,
                                   QWidget *anchor)
{
    ModelContext &context = store.modelContext();
    context.delete_(item);
    const StoreResult<void> saved = context.save();
    if (!saved) {
        context.rollback();
        StoreErrorAlert::show(anchor, StoreFailure(saved.error()));
        return false;
    }
    recordSnapshot(store, anchor);
    return true;
}

MacNetWorthEditor::MacNetWorthEditor(TransactionStore &store, NetWorthItemType itemType,
                                     const std::shared_ptr<NetWorthItemEntity> &existing,
                                     const std::optional<QUuid> &entityId, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_type(itemType)
    , m_existing(existing)
    , m_entityId(entityId)
    , m_name(new QLineEdit)
    , m_amount(new QLineEdit)
    , m_category(new QComboBox)
    , m_notes(new QPlainTextEdit)
    , m_save(new QPushButton(L10n::save()))
{
    setObjectName(QStringLiteral("netWorthEditor"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    SheetLayout::addTitle(column, L10n::string(titleKey(itemType, existing != nullptr)), this)
        ->setObjectName(QStringLiteral("title"));
    column->addWidget(ViewText::divider(this));

    auto *form = new QFormLayout;
    form->setContentsMargins(20, 16, 20, 16);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_name->setObjectName(QStringLiteral("itemName"));
    m_amount->setObjectName(QStringLiteral("itemAmount"));
    m_category->setObjectName(QStringLiteral("itemCategory"));
    m_notes->setObjectName(QStringLiteral("itemNotes"));
    for (NetWorthCategory category : availableCategories(itemType))
        m_category->addItem(displayName(category), int(category));
    // Two to four lines, growing with the text.
    const int line = m_notes->fontMetrics().lineSpacing();
    const int frame = 2 * (m_notes->frameWidth() + int(m_notes->document()->documentMargin()));
    m_notes->setMinimumHeight(2 * line + frame);
    m_notes->setMaximumHeight(4 * line + frame);
    m_notes->setTabChangesFocus(true);
    form->addRow(L10n::mac_networth_name(), m_name);
    form->addRow(L10n::amount(), m_amount);
    form->addRow(L10n::category_label(), m_category);
    form->addRow(L10n::mac_account_note(), m_notes);
    column->addLayout(form);
    column->addWidget(ViewText::divider(this));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 20, 20, 20);
    buttons->addStretch(1);
    if (existing) {
        m_delete = new QPushButton(L10n::delete_());
        m_delete->setObjectName(QStringLiteral("delete"));
        m_delete->setAutoDefault(false);
        buttons->addWidget(m_delete);
        buttons->addStretch(1);
        connect(m_delete, &QPushButton::clicked, this, &MacNetWorthEditor::askDelete);
    }
    auto *cancel = new QPushButton(L10n::cancel());
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setDefault(true);
    m_save->setAutoDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // The category of the item as stored, else the type's first one.
    NetWorthCategory start = availableCategories(itemType).value(0, NetWorthCategory::otherAsset);
    if (existing) {
        m_name->setText(existing->name());
        m_loadedAmountText = editableAmount(existing->amount());
        m_amount->setText(m_loadedAmountText);
        if (const std::optional<NetWorthCategory> stored = existing->category())
            start = *stored;
        m_notes->setPlainText(existing->notes().value_or(QString()));
    }
    const int index = m_category->findData(int(start));
    m_category->setCurrentIndex(index >= 0 ? index : 0);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &MacNetWorthEditor::save);
    connect(m_name, &QLineEdit::textChanged, this, &MacNetWorthEditor::refresh);
    connect(m_amount, &QLineEdit::textChanged, this, &MacNetWorthEditor::refresh);
    refresh();
}

MacNetWorthEditor::~MacNetWorthEditor()
{
    delete m_question.data();
}

QString MacNetWorthEditor::title() const
{
    return L10n::string(titleKey(m_type, m_existing != nullptr));
}

NetWorthCategory MacNetWorthEditor::category() const
{
    return NetWorthCategory(m_category->currentData().toInt());
}

bool MacNetWorthEditor::isValid() const
{
    const std::optional<Decimal> amount = DecimalInput::parse(m_amount->text());
    return !trimmed(m_name->text()).isEmpty() && amount && amount->signum() > 0;
}

void MacNetWorthEditor::refresh()
{
    m_save->setEnabled(isValid());
}

bool MacNetWorthEditor::save()
{
    if (!isValid())
        return false;
    if (!commit())
        return false;
    accept();
    return true;
}

bool MacNetWorthEditor::commit()
{
    const Decimal amount = *DecimalInput::parse(m_amount->text());
    const QString name = trimmed(m_name->text());
    const QString note = trimmed(m_notes->toPlainText());
    const std::optional<QString> notes = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    ModelContext &context = m_store.modelContext();
    if (m_existing) {
        m_existing->setName(name);
        m_existing->setCategoryRawValue(rawValue(category()));
        // The text as loaded stands for the stored amount, which may hold more decimals.
        if (m_amount->text() != m_loadedAmountText)
            m_existing->setAmount(amount);
        m_existing->setNotes(notes);
        m_existing->setUpdatedAt(Clock::now());
    } else {
        auto item = std::make_shared<NetWorthItemEntity>(name, category(), amount, notes);
        item->setEntityId(FinancialEntityStore::storableEntityId(m_entityId));
        context.insert(item);
    }
    const StoreResult<void> saved = context.save();
    if (!saved) {
        // Nothing stays pending for an unrelated later save; the form keeps the input.
        context.rollback();
        StoreErrorAlert::show(this, StoreFailure(saved.error()));
        return false;
    }
    recordSnapshot(m_store, parentWidget() ? parentWidget() : this);
    return true;
}

QMessageBox *MacNetWorthEditor::askDelete()
{
    if (!m_existing)
        return nullptr;
    delete m_question.data();
    QuestionDialog::Question question;
    question.objectName = QStringLiteral("deleteQuestion");
    question.title = L10n::mac_networth_delete_title(m_existing->name());
    question.message = L10n::mac_networth_delete_message();
    question.actionText = L10n::delete_();
    question.destructive = true;
    m_question = QuestionDialog::ask(this, question, [this] { deleteExisting(); });
    return m_question;
}

bool MacNetWorthEditor::deleteExisting()
{
    if (!m_existing || !deleteItem(m_store, m_existing, this))
        return false;
    accept();
    return true;
}
