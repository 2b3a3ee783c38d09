#include "sections/accounts/MacAccountEditor.h"

#include "core/Clock.h"
#include "core/DecimalInput.h"
#include "core/Trim.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "localization/MoneyText.h"
#include "model/AccountType.h"
#include "model/BelgianBankDirectory.h"
#include "model/IBANPrefill.h"
#include "model/IBANValidator.h"
#include "stores/BankAccountStore.h"
#include "stores/StoreFailure.h"
#include "stores/TransactionStore.h"
#include "widgets/AppTheme.h"
#include "widgets/MacTextStyle.h"
#include "widgets/SheetLayout.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString newIcon = QStringLiteral("banknote");
const QString newColour = QStringLiteral("#4A90D9");

QLabel *footer(const QString &text, QWidget *parent)
{
    QLabel *label = SheetLayout::caption(text, MacTextStyle::secondary(parent), parent);
    label->setContentsMargins(6, 0, 6, 4);
    return label;
}

} // namespace

MacAccountEditor::MacAccountEditor(TransactionStore &store, const std::optional<BankAccount> &existing, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_existing(existing)
    , m_openedAt(Clock::now())
    , m_name(new QLineEdit(this))
    , m_type(new QComboBox(this))
    , m_number(new QLineEdit(this))
    , m_ibanRow(new QWidget(this))
    , m_ibanIcon(new QLabel(m_ibanRow))
    , m_ibanText(new QLabel(m_ibanRow))
    , m_balance(new QLineEdit(this))
    , m_balanceError(new QLabel(this))
    , m_dated(new QCheckBox(L10n::mac_account_balance_dated(), this))
    , m_date(new QDateEdit(this))
    , m_note(new QPlainTextEdit(this))
    , m_cancel(new QPushButton(L10n::cancel(), this))
    , m_save(new QPushButton(L10n::save(), this))
{
    Q_ASSERT(QThread::currentThread() == thread());
    setObjectName(QStringLiteral("accountEditor"));
    const QString title = existing ? L10n::mac_account_edit() : L10n::mac_account_new();
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SheetLayout::addTitle(layout, title, this)->setObjectName(QStringLiteral("accountEditorTitle"));
    layout->addWidget(ViewText::divider(this));

    auto *formBox = new QWidget(this);
    formBox->setAutoFillBackground(true);
    QPalette back = formBox->palette();
    back.setColor(QPalette::Window, AppTheme::secondaryBackground());
    formBox->setPalette(back);
    auto *groups = new QVBoxLayout(formBox);
    groups->setContentsMargins(20, 16, 20, 16);
    groups->setSpacing(6);

    QFormLayout *basics = SheetLayout::addFormCard(groups, formBox);
    m_name->setObjectName(QStringLiteral("accountName"));
    basics->addRow(L10n::mac_name(), m_name);
    m_type->setObjectName(QStringLiteral("accountType"));
    for (AccountType type : allCases<AccountType>())
        m_type->addItem(displayName(type), rawValue(type));
    basics->addRow(L10n::mac_account_type(), m_type);
    groups->addSpacing(8);

    QFormLayout *number = SheetLayout::addFormCard(groups, formBox);
    m_number->setObjectName(QStringLiteral("accountNumber"));
    number->addRow(L10n::account_number(), m_number);
    auto *ibanLayout = new QHBoxLayout(m_ibanRow);
    ibanLayout->setContentsMargins(0, 0, 0, 0);
    ibanLayout->setSpacing(4);
    m_ibanIcon->setObjectName(QStringLiteral("accountIbanIcon"));
    m_ibanText->setObjectName(QStringLiteral("accountIbanText"));
    m_ibanText->setTextFormat(Qt::PlainText);
    m_ibanText->setWordWrap(true);
    MacTextStyle::apply(m_ibanText, MacTextStyle::Style::caption);
    ibanLayout->addWidget(m_ibanIcon, 0, Qt::AlignTop);
    ibanLayout->addWidget(m_ibanText, 1);
    number->addRow(m_ibanRow);
    groups->addWidget(footer(L10n::mac_account_iban_footer(), formBox));
    groups->addSpacing(8);

    QFormLayout *balance = SheetLayout::addFormCard(groups, formBox);
    m_balance->setObjectName(QStringLiteral("accountBalance"));
    balance->addRow(L10n::mac_balance(), m_balance);
    m_balanceError->setObjectName(QStringLiteral("accountBalanceError"));
    m_balanceError->setText(L10n::mac_amount_unreadable());
    m_balanceError->setWordWrap(true);
    MacTextStyle::apply(m_balanceError, MacTextStyle::Style::caption);
    MacTextStyle::setColour(m_balanceError, AppTheme::expense());
    balance->addRow(m_balanceError);
    m_dated->setObjectName(QStringLiteral("accountBalanceDated"));
    balance->addRow(m_dated);
    m_date->setObjectName(QStringLiteral("accountBalanceDate"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(LocaleText::mediumDateEditFormat());
    balance->addRow(L10n::select_date(), m_date);
    groups->addWidget(footer(L10n::mac_account_balance_footer(), formBox));
    groups->addSpacing(8);

    QFormLayout *note = SheetLayout::addFormCard(groups, formBox);
    m_note->setObjectName(QStringLiteral("accountNote"));
    m_note->setTabChangesFocus(true);
    const int line = m_note->fontMetrics().lineSpacing();
    const int frame = 2 * (m_note->frameWidth() + int(m_note->document()->documentMargin()));
    m_note->setMinimumHeight(2 * line + frame);
    m_note->setMaximumHeight(4 * line + frame);
    note->addRow(L10n::mac_account_note(), m_note);
    layout->addWidget(formBox, 1);
    layout->addWidget(ViewText::divider(this));

    m_cancel->setObjectName(QStringLiteral("accountCancel"));
    m_save->setObjectName(QStringLiteral("accountSave"));
    SheetLayout::addButtonRow(layout, m_cancel, m_save);

    // Load: the existing account's values; a new account starts blank, dated today.
    QDate day = m_openedAt.date();
    if (m_existing) {
        m_name->setText(m_existing->name());
        m_number->setText(m_existing->accountNumber().value_or(QString()));
        m_note->setPlainText(m_existing->note().value_or(QString()));
        m_type->setCurrentIndex(m_type->findData(rawValue(m_existing->accountType())));
        m_loadedBalance = m_existing->startingBalance();
        m_loadedBalanceText = balanceText(m_loadedBalance);
        m_balance->setText(m_loadedBalanceText);
        if (m_existing->startingBalanceDate()) {
            m_dated->setChecked(true);
            day = m_existing->startingBalanceDate()->toLocalTime().date();
        }
    }
    m_date->setDate(day);
    m_date->setProperty("loadedDate", day);
    m_date->setVisible(m_dated->isChecked());
    if (auto *label = balance->labelForField(m_date))
        label->setVisible(m_dated->isChecked());

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &MacAccountEditor::save);
    connect(m_name, &QLineEdit::textChanged, this, &MacAccountEditor::refresh);
    connect(m_number, &QLineEdit::textChanged, this, &MacAccountEditor::refresh);
    connect(m_balance, &QLineEdit::textChanged, this, &MacAccountEditor::refresh);
    connect(m_dated, &QCheckBox::toggled, this, [this, balance](bool on) {
        m_date->setVisible(on);
        if (auto *label = balance->labelForField(m_date))
            label->setVisible(on);
        adjustSize();
    });
    refresh();
    adjustSize();
}

std::optional<MacAccountEditor::IbanFeedback> MacAccountEditor::ibanFeedback(const QString &accountNumber)
{
    const QString number = trimmedPlatform(accountNumber);
    if (number.isEmpty())
        return std::nullopt;
    const IBANValidator::Result result = IBANValidator::validate(number);
    if (result.isValid()) {
        const std::optional<BelgianBank> bank = BelgianBankDirectory::bankFromIBAN(number);
        return IbanFeedback{bank ? bank->localizedName() : L10n::iban_valid_unknown_bank(), true};
    }
    const QString message = result.failure() ? result.failure()->message() : QString();
    if (message.isEmpty())
        return std::nullopt;
    return IbanFeedback{message, false};
}

BankSource MacAccountEditor::bankSourceFor(const QString &accountNumber, BankSource current)
{
    if (current != BankSource::unknown)
        return current;
    return IBANPrefill(trimmedPlatform(accountNumber), QString(), current).bankSource.value_or(current);
}

QString MacAccountEditor::balanceText(const Decimal &amount)
{
    if (amount == Decimal(0))
        return {};
    return IcuFormat::number(amount, 0, 2, MoneyText::locale());
}

bool MacAccountEditor::isBalanceReadable() const
{
    const QString text = m_balance->text();
    return trimmedPlatform(text).isEmpty() || text == m_loadedBalanceText || DecimalInput::parse(text).has_value();
}

bool MacAccountEditor::canSave() const
{
    return !trimmedPlatform(m_name->text()).isEmpty() && isBalanceReadable();
}

BankAccount MacAccountEditor::account() const
{
    const auto orNone = [](const QString &text) -> std::optional<QString> {
        const QString trimmed = trimmedPlatform(text);
        if (trimmed.isEmpty())
            return std::nullopt;
        return trimmed;
    };
    Decimal startingBalance(0);
    if (m_existing && m_balance->text() == m_loadedBalanceText)
        startingBalance = m_loadedBalance;
    else if (const std::optional<Decimal> typed = DecimalInput::parse(m_balance->text()))
        startingBalance = *typed;

    std::optional<QDateTime> balanceDate;
    if (m_dated->isChecked()) {
        // An untouched stored date stays as stored; a picked day is kept as that day.
        const bool untouched = m_existing && m_existing->startingBalanceDate()
            && m_date->date() == m_date->property("loadedDate").toDate();
        balanceDate = untouched ? *m_existing->startingBalanceDate() : m_date->date().startOfDay();
    }
    const AccountType type = fromRawValue<AccountType>(m_type->currentData().toString()).value_or(AccountType::notSet);
    return BankAccount(m_existing ? m_existing->id() : QUuid::createUuid(), trimmedPlatform(m_name->text()),
                       bankSourceFor(m_number->text(), m_existing ? m_existing->bankSource() : BankSource::unknown),
                       orNone(m_number->text()),
                       orNone(m_note->toPlainText()), type, m_existing ? m_existing->iconName() : newIcon,
                       m_existing ? m_existing->colorHex() : newColour, m_existing && m_existing->isArchived(),
                       startingBalance, balanceDate, m_existing ? m_existing->entityId() : m_newAccountEntity,
                       m_existing ? m_existing->createdAt() : Clock::now());
}

bool MacAccountEditor::save()
{
    if (!canSave())
        return false;
    const StoreResult<void> saved = m_store.bankAccountStore().upsert(account());
    if (!saved) {
        StoreErrorAlert::show(this, StoreFailure(saved.error()));
        return false;
    }
    accept();
    return true;
}

void MacAccountEditor::refresh()
{
    const std::optional<IbanFeedback> feedback = ibanFeedback(m_number->text());
    m_ibanRow->setVisible(feedback.has_value());
    if (feedback) {
        const QColor colour = feedback->ok ? AppTheme::income() : AppTheme::expense();
        const QString symbol = feedback->ok ? QStringLiteral("checkmark.circle.fill")
                                            : QStringLiteral("exclamationmark.triangle.fill");
        const int size = m_ibanText->fontMetrics().height();
        m_ibanIcon->setPixmap(SymbolIcons::tinted(symbol, size, colour));
        m_ibanIcon->setProperty("symbol", symbol);
        m_ibanText->setText(feedback->text);
        MacTextStyle::setColour(m_ibanText, colour);
    }
    const bool readable = isBalanceReadable();
    SheetLayout::markInvalid(m_balance, !readable);
    m_balanceError->setVisible(!readable);
    m_save->setEnabled(canSave());
}
