/*
 * Builds the form for one hand-entered transaction, checks it while it is filled in and hands it
 * to the store. Amount, counterparty, day and note are read from their widgets, while category,
 * subcategory and account id live in members that the picker, the link button and the account box
 * update. Edits to the amount, the counterparty or the day run refresh(), which shows the limit
 * messages and enables Save through canSave(). The constructor connects the signals and then
 * applies the defaults, which each showing applies again. save() ends in accept() or leaves the
 * form open for another try.
 */
#include "sheets/MacQuickEntrySheet.h"

#include "core/Clock.h"
#include "core/DecimalInput.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "localization/MoneyText.h"
#include "model/EntityMembership.h"
#include "model/TransactionCategory.h"
#include "model/TransactionEntryLimits.h"
#include "scope/MacScope.h"
#include "sheets/MacCategoryPicker.h"
#include "sheets/SheetHeader.h"
#include "stores/BankAccountStore.h"
#include "stores/CustomCategoryStore.h"
#include "stores/TransactionStore.h"
#include "widgets/AppTheme.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <QVBoxLayout>

// Qt's default Tab order follows the order in which the widgets are created, which is that of the
// members in the header, not of this list. It matches the rows of the form, so a new field needs
// the same place in the header as in the form.
MacQuickEntrySheet::MacQuickEntrySheet(TransactionStore &store, MacScope &scope, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_scope(scope)
    , m_expense(new QPushButton(L10n::mac_type_expense(), this))
    , m_income(new QPushButton(L10n::mac_type_income(), this))
    , m_amount(new QLineEdit(this))
    , m_merchant(new QLineEdit(this))
    , m_date(new QDateEdit(this))
    , m_note(new QLineEdit(this))
    , m_categoryButton(new QPushButton(this))
    , m_clearCategory(ViewText::linkButton(L10n::mac_auto_categorise(), this))
    , m_accounts(new QComboBox(this))
    , m_error(new QLabel(this))
    , m_amountMessage(new QLabel(this))
    , m_dateMessage(new QLabel(this))
    , m_cancel(new QPushButton(L10n::cancel(), this))
    , m_save(new QPushButton(L10n::save(), this))
{
    Q_ASSERT(QThread::currentThread() == thread());
    setObjectName(QStringLiteral("quickEntrySheet"));
    setWindowTitle(L10n::mac_new_transaction());
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(new SheetHeader(u"plus.circle.fill", L10n::mac_new_transaction(), QString(), this));

    auto *formBox = new QWidget(this);
    auto *form = new QFormLayout(formBox);
    form->setContentsMargins(16, 12, 16, 12);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The segmented expense/income switch.
    auto *segments = new QWidget(formBox);
    auto *segmentsLayout = new QHBoxLayout(segments);
    segmentsLayout->setContentsMargins(0, 0, 0, 0);
    segmentsLayout->setSpacing(0);
    auto *group = new QButtonGroup(this);
    for (QPushButton *segment : {m_expense, m_income}) {
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        group->addButton(segment);
        segmentsLayout->addWidget(segment, 1);
    }
    group->setExclusive(true);
    m_expense->setObjectName(QStringLiteral("quickEntryExpense"));
    m_income->setObjectName(QStringLiteral("quickEntryIncome"));
    m_expense->setChecked(true);
    form->addRow(segments);
    QPalette warning = m_error->palette();
    warning.setColor(QPalette::WindowText, AppTheme::expense());
    for (QLabel *message : {m_amountMessage, m_dateMessage}) {
        message->setWordWrap(true);
        message->setPalette(warning);
        message->hide();
    }
    m_amountMessage->setObjectName(QStringLiteral("quickEntryAmountMessage"));
    m_dateMessage->setObjectName(QStringLiteral("quickEntryDateMessage"));
    m_amount->setObjectName(QStringLiteral("quickEntryAmount"));
    form->addRow(L10n::amount(), m_amount);
    // The empty label puts the message in the field column, right under the amount; it stays
    // hidden until refresh() shows it.
    form->addRow(QString(), m_amountMessage);
    m_merchant->setObjectName(QStringLiteral("quickEntryMerchant"));
    form->addRow(L10n::column_role_counterparty(), m_merchant);
    m_date->setObjectName(QStringLiteral("quickEntryDate"));
    m_date->setCalendarPopup(true);
    m_date->setLocale(L10n::activeLocale());
    m_date->setDisplayFormat(LocaleText::mediumDateEditFormat());
    form->addRow(L10n::select_date(), m_date);
    form->addRow(QString(), m_dateMessage);
    m_note->setObjectName(QStringLiteral("quickEntryNote"));
    form->addRow(L10n::quick_entry_note(), m_note);
    auto *categoryRow = new QWidget(formBox);
    auto *categoryLayout = new QHBoxLayout(categoryRow);
    categoryLayout->setContentsMargins(0, 0, 0, 0);
    categoryLayout->setSpacing(4);
    m_categoryButton->setObjectName(QStringLiteral("quickEntryCategory"));
    m_categoryButton->setAutoDefault(false);
    m_clearCategory->setObjectName(QStringLiteral("quickEntryAutoCategorise"));
    m_clearCategory->setAutoDefault(false);
    categoryLayout->addWidget(m_categoryButton);
    categoryLayout->addWidget(m_clearCategory);
    categoryLayout->addStretch(1);
    form->addRow(L10n::category_label(), categoryRow);
    m_accounts->setObjectName(QStringLiteral("quickEntryAccount"));
    form->addRow(L10n::quick_entry_account(), m_accounts);
    m_error->setObjectName(QStringLiteral("quickEntryError"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setPalette(warning);
    m_error->hide();
    form->addRow(m_error);
    layout->addWidget(formBox, 1);
    layout->addWidget(ViewText::divider(this));

    auto *footer = new QWidget(this);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(16, 16, 16, 16);
    footerLayout->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("quickEntryCancel"));
    m_save->setObjectName(QStringLiteral("quickEntrySave"));
    // With autoDefault off, a button that gets the focus does not become the default, so Enter
    // goes to Save. QDialog clicks its default button only when that is enabled, so Enter stores
    // nothing while Save is disabled.
    m_cancel->setAutoDefault(false);
    m_save->setAutoDefault(false);
    m_save->setDefault(true);
    footerLayout->addWidget(m_cancel);
    footerLayout->addWidget(m_save);
    layout->addWidget(footer);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &MacQuickEntrySheet::save);
    connect(m_amount, &QLineEdit::textChanged, this, &MacQuickEntrySheet::refresh);
    connect(m_merchant, &QLineEdit::textChanged, this, &MacQuickEntrySheet::refresh);
    connect(m_date, &QDateEdit::dateChanged, this, &MacQuickEntrySheet::refresh);
    connect(m_categoryButton, &QPushButton::clicked, this, &MacQuickEntrySheet::openPicker);
    connect(m_clearCategory, &QPushButton::clicked, this, [this] { setCategory(std::nullopt, std::nullopt); });
    // An index of -1 means no selection and has no id; ignoring it keeps m_accountId from becoming
    // a null QUuid.
    connect(m_accounts, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_accountId = m_accounts->itemData(index).toUuid();
    });

    // Runs after the connections, so that a day differing from the one in the field reaches
    // refresh() through dateChanged.
    applyDefaults();
    setCategory(std::nullopt, std::nullopt);
}

// The order of the tests matters: an unreadable amount gives an empty optional, and && stops
// before it is dereferenced. The amount is typed without a sign, which save() takes from the
// switch, so 0 and -12.50 are refused. m_isSaving makes this false during a save, which disables
// the button and stops a nested save().
bool MacQuickEntrySheet::canSave() const
{
    const std::optional<Decimal> amount = DecimalInput::parse(m_amount->text());
    return amount && *amount > Decimal() && TransactionEntryLimits::acceptsAmount(*amount)
        && TransactionEntryLimits::acceptsDate(m_date->date())
        && !ViewText::trimSpacesAndTabs(m_merchant->text()).isEmpty() && !m_isSaving;
}

QList<BankAccount> MacQuickEntrySheet::availableAccounts() const
{
    return accountsForScope(m_store.bankAccountStore().accounts(), m_scope.entityId());
}

bool MacQuickEntrySheet::isExpense() const
{
    return m_expense->isChecked();
}

// Checks the wanted button instead of unchecking the other, because the checked button of an
// exclusive group cannot be unchecked directly.
void MacQuickEntrySheet::setExpense(bool expense)
{
    (expense ? m_expense : m_income)->setChecked(true);
}

QDateTime MacQuickEntrySheet::date() const
{
    // The chosen day at the time of day the default carried (now, or the month's start).
    return QDateTime(m_date->date(), m_date->property("timeOfDay").toTime());
}

void MacQuickEntrySheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing of the sheet; a window brought back from the taskbar keeps its values.
    if (!event->spontaneous()) {
        // The scope and the store's accounts may have changed since the constructor or the last
        // showing. Only the day, its time and the account are set anew; the other fields keep what
        // they hold.
        applyDefaults();
        // Ready for the amount, typed first; the Tab order stays the form's.
        m_amount->setFocus(Qt::OtherFocusReason);
    }
}

void MacQuickEntrySheet::applyDefaults()
{
    const QDateTime now = Clock::now();
    const QDateTime month = m_scope.month();
    // The year is compared as well as the month. If today is 14 May, a scope on this May gives 14
    // May, one on March gives 1 March, and one on last year's May gives 1 May of that year.
    const QDateTime day = month.date().year() == now.date().year() && month.date().month() == now.date().month()
        ? now
        : MacScope::startOfMonth(month);
    m_date->setDate(day.date());
    // The field shows only a day, so the time is kept beside it for date(). If the sheet opens at
    // 15:20 on 14 May and the user picks 12 May, date() gives 12 May at 15:20.
    m_date->setProperty("timeOfDay", day.time());

    const QList<BankAccount> accounts = availableAccounts();
    {
        // Clearing the box and adding its first item both change the current index; without the
        // blocker the connected lambda would write m_accountId for a choice the user did not make.
        const QSignalBlocker blocker(m_accounts);
        m_accounts->clear();
        for (const BankAccount &account : accounts)
            m_accounts->addItem(ViewText::itemText(account.name()), account.id());
    }
    // The scope's own account goes before the first one listed; with neither, the store gets no
    // account id.
    if (m_scope.accountId())
        m_accountId = m_scope.accountId();
    else if (!accounts.isEmpty())
        m_accountId = accounts.first().id();
    else
        m_accountId.reset();
    // The id is already settled, so the box only has to show it. findData() gives -1 for an id
    // that is not listed, which leaves the box without a selection.
    const QSignalBlocker blocker(m_accounts);
    m_accounts->setCurrentIndex(m_accountId ? m_accounts->findData(*m_accountId) : -1);
}

// The one place that changes the two members together with the button's text and symbol and the
// link's visibility, so that they stay in step.
void MacQuickEntrySheet::setCategory(const std::optional<AnyCategory> &category,
                                     const std::optional<TransactionSubcategory> &subcategory)
{
    m_category = category;
    // A subcategory is kept only under a built-in category; one passed with a custom category or
    // with none is dropped.
    m_subcategory = category && category->isBuiltIn() ? subcategory : std::nullopt;
    if (!m_category) {
        m_categoryButton->setText(L10n::mac_auto_categorise());
        m_categoryButton->setIcon(QIcon());
        m_categoryButton->setProperty("symbolName", QString());
        m_clearCategory->hide();
        return;
    }
    QString text;
    if (m_subcategory)
        text = L10n::subcategoryName(rawValue(*m_subcategory));
    else if (m_category->isCustom())
        text = m_category->customCategory()->name;
    else
        text = L10n::categoryName(m_category->rawValue());
    // A subcategory shows its parent's symbol.
    const QString symbol = m_category->iconName();
    m_categoryButton->setText(ViewText::actionText(text));
    m_categoryButton->setIcon(SymbolIcons::icon(symbol));
    m_categoryButton->setProperty("symbolName", symbol);
    m_clearCategory->show();
}

void MacQuickEntrySheet::openPicker()
{
    // The picker is deleted on closing, which empties the QPointer; until then another click opens
    // no second one.
    if (m_picker)
        return;
    m_picker = new MacCategoryPicker(m_store.customCategoryStore().categories(), m_category, this);
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker->setWindowModality(Qt::WindowModal);
    connect(m_picker, &MacCategoryPicker::picked, this,
            [this](const AnyCategory &category, const std::optional<TransactionSubcategory> &subcategory) {
                setCategory(category, subcategory);
            });
    m_picker->openBeside(m_categoryButton);
}

void MacQuickEntrySheet::refresh()
{
    const std::optional<Decimal> amount = DecimalInput::parse(m_amount->text());
    // An empty or unreadable amount gets no message and only keeps Save disabled; the text is for
    // a readable amount that the limits refuse.
    const bool amountTooLarge = amount && !TransactionEntryLimits::acceptsAmount(*amount);
    if (amountTooLarge)
        m_amountMessage->setText(L10n::format(u"quick_entry_amount_too_large",
                                              {MoneyText::euroFormatted(TransactionEntryLimits::largestAmount())}));
    m_amountMessage->setVisible(amountTooLarge);
    // The form sets no range on the date field, so a day outside the limits can be chosen; the
    // message then names both ends.
    const bool dateOutside = !TransactionEntryLimits::acceptsDate(m_date->date());
    if (dateOutside) {
        m_dateMessage->setText(L10n::format(u"quick_entry_date_out_of_range",
                                            {LocaleText::mediumDate(TransactionEntryLimits::earliestDate()),
                                             LocaleText::mediumDate(TransactionEntryLimits::latestDate())}));
    }
    m_dateMessage->setVisible(dateOutside);
    m_save->setEnabled(canSave());
}

bool MacQuickEntrySheet::save()
{
    const std::optional<Decimal> parsed = DecimalInput::parse(m_amount->text());
    if (!parsed || !canSave())
        return false;
    // Set before refresh() so that Save is disabled while the store works.
    m_isSaving = true;
    refresh();
    // The switch gives the sign: 12.50 goes to the store as -12.50 for an expense and as 12.50 for
    // an income.
    const Decimal amount = isExpense() ? -*parsed : *parsed;
    // toString() has to stand in the same expression, since text() returns a temporary that is
    // gone after it.
    const QString description = ViewText::trimSpacesAndTabs(m_merchant->text()).toString();
    const QString note = ViewText::trimSpacesAndTabs(m_note->text()).toString();
    const bool saved = m_store.addTransaction(amount, description, date(), m_category, m_subcategory, m_accountId,
                                              note.isEmpty() ? std::nullopt : std::optional<QString>(note));
    // Cleared before the refresh() in the failure branch; otherwise canSave() would stay false and
    // no retry would be possible.
    m_isSaving = false;
    if (!saved) {
        // The values stay, so the user can try again.
        const std::optional<StoreFailure> &error = m_store.lastError();
        // A failure without an error from the store gets a general text, so the label does not
        // appear empty.
        m_error->setText(error ? error->localizedDescription() : L10n::mac_import_unreadable());
        m_error->show();
        refresh();
        return false;
    }
    accept();
    return true;
}
