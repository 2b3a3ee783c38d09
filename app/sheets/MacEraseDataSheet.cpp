/*
 * Shows a row for each kind of data that holds records and keeps the ticked kinds in m_selection,
 * from which the buttons, warnings and confirmation text are derived. A tick, select-all or a call
 * to setSelected changes that set, and refresh then writes it back to the widgets. confirm asks
 * the user, and its action runs eraseNow, which hands the set to the store and closes the sheet
 * only on success. m_counts is filled before the rows are built and decides which kinds can be
 * chosen at all.
 */
#include "sheets/MacEraseDataSheet.h"

#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "stores/StoreFailure.h"
#include "stores/TransactionStore.h"
#include "widgets/MacEmptyState.h"
#include "widgets/MacTextStyle.h"
#include "widgets/QuestionDialog.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolIcons.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    MacTextStyle::apply(label, MacTextStyle::Style::caption);
    MacTextStyle::setColour(label, MacTextStyle::secondary(parent));
    return label;
}

} // namespace

// The order matters at both ends: the counts come first because availableKinds reads them, and
// refresh comes last because it needs both buttons and the finished rows. The buttons have no text
// until then.
MacEraseDataSheet::MacEraseDataSheet(TransactionStore &store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("eraseDataSheet"));
    setWindowTitle(L10n::erase_selection_title());
    setFixedWidth(sheetWidth);
    m_counts = m_store.recordCounts(allCases<ErasableDataKind>());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(4);
    auto *title = new QLabel(L10n::erase_selection_title(), this);
    MacTextStyle::apply(title, MacTextStyle::Style::title2, QFont::Bold);
    header->addWidget(title);
    auto *subtitle = new QLabel(L10n::erase_selection_header(), this);
    subtitle->setWordWrap(true);
    MacTextStyle::setColour(subtitle, MacTextStyle::secondary(this));
    header->addWidget(subtitle);
    column->addLayout(header);
    column->addWidget(divider(this));

    const QList<ErasableDataKind> available = availableKinds();
    if (available.isEmpty()) {
        auto *empty = new MacEmptyState(QStringLiteral("tray"), L10n::mac_erase_nothing(), QString(), this);
        empty->setFixedHeight(200);
        column->addWidget(empty);
    } else {
        auto *scroll = new QScrollArea(this);
        // Tab then goes from one checkbox to the next without stopping at the scroll area itself.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setMaximumHeight(340);
        auto *list = new QWidget(scroll);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 8, 0, 8);
        rows->setSpacing(2);
        for (ErasableDataKind kind : available) {
            auto *row = new QVBoxLayout;
            row->setContentsMargins(20, 6, 20, 6);
            row->setSpacing(4);
            auto *line = new QHBoxLayout;
            line->setSpacing(8);
            auto *check = new QCheckBox(list);
            check->setObjectName(identifier(kind));
            // toggled also fires when code changes the box, which is why refresh blocks signals
            // while it writes ticks back.
            connect(check, &QCheckBox::toggled, this, [this, kind](bool on) { setSelected(kind, on); });
            auto *icon = new QLabel(list);
            icon->setFixedWidth(18);
            icon->setPixmap(SymbolIcons::tinted(iconName(kind), 16, MacTextStyle::secondary(this)));
            // The local label named title hides the free function, so the call needs the leading
            // scope operator.
            auto *name = new QLabel(::title(kind), list);
            name->setTextFormat(Qt::PlainText);
            // The checkbox has no text of its own, so the buddy link is what ties this label to
            // it.
            name->setBuddy(check);
            auto *count = new QLabel(LocaleText::count(m_counts.value(kind)), list);
            MacTextStyle::setColour(count, MacTextStyle::secondary(this));
            line->addWidget(check);
            line->addWidget(icon);
            line->addWidget(name);
            line->addStretch(1);
            line->addWidget(count);
            row->addLayout(line);
            QLabel *detailText = caption(detail(kind), list);
            detailText->setContentsMargins(26, 0, 0, 0);
            row->addWidget(detailText);
            // Made empty and hidden for every row. refresh fills and shows it when the current
            // selection calls for a warning.
            auto *warning = caption(QString(), list);
            warning->setContentsMargins(26, 0, 0, 0);
            warning->setStyleSheet(QStringLiteral("color: orange;"));
            warning->hide();
            row->addWidget(warning);
            rows->addLayout(row);
            m_toggles.insert(kind, check);
            m_warnings.insert(kind, warning);
        }
        // Takes up spare height, so a short list stays at the top.
        rows->addStretch(1);
        scroll->setWidget(list);
        column->addWidget(scroll);
    }
    column->addWidget(divider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(20, 20, 20, 20);
    m_selectAll = new QPushButton(this);
    m_selectAll->setFlat(true);
    m_selectAll->setAutoDefault(false);
    m_selectAll->setEnabled(!available.isEmpty());
    connect(m_selectAll, &QPushButton::clicked, this, &MacEraseDataSheet::toggleSelectAll);
    footer->addWidget(m_selectAll);
    QLabel *footerText = caption(L10n::erase_selection_footer(), this);
    footerText->setMaximumWidth(320);
    footer->addWidget(footerText);
    footer->addStretch(1);
    auto *cancel = new QPushButton(L10n::cancel(), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    m_erase = new QPushButton(this);
    m_erase->setObjectName(QStringLiteral("eraseButton"));
    // Return presses this button, the others having given up auto-default. That opens the
    // confirmation and erases nothing yet.
    m_erase->setDefault(true);
    connect(m_erase, &QPushButton::clicked, this, &MacEraseDataSheet::confirm);
    footer->addWidget(m_erase);
    column->addLayout(footer);
    refresh();
}

// Follows the order of allCases, which therefore is also the order of the rows and of the titles
// in the confirmation. A kind missing from the counts reads as 0 and is left out.
QList<ErasableDataKind> MacEraseDataSheet::availableKinds() const
{
    QList<ErasableDataKind> kinds;
    for (ErasableDataKind kind : allCases<ErasableDataKind>()) {
        if (m_counts.value(kind) > 0)
            kinds << kind;
    }
    return kinds;
}

// Refuses a kind without a row, so m_selection only ever holds available kinds. toggleSelectAll
// and refresh rely on this when they compare sizes alone. Setting the state a kind already has
// does nothing.
void MacEraseDataSheet::setSelected(ErasableDataKind kind, bool selected)
{
    if (!m_toggles.contains(kind) || m_selection.contains(kind) == selected)
        return;
    if (selected)
        m_selection.insert(kind);
    else
        m_selection.remove(kind);
    refresh();
}

// Clears the set only when it is full. With five kinds available, three ticked become five, and
// five ticked become none.
void MacEraseDataSheet::toggleSelectAll()
{
    const QList<ErasableDataKind> available = availableKinds();
    m_selection = m_selection.size() == available.size() ? QSet<ErasableDataKind>()
                                                          : QSet<ErasableDataKind>(available.begin(), available.end());
    refresh();
}

// Adds up the counts read at opening, for the label of the erase button: kinds with 120 and 30
// records give 150.
qint64 MacEraseDataSheet::selectedRecordCount() const
{
    qint64 sum = 0;
    for (ErasableDataKind kind : m_selection)
        sum += m_counts.value(kind);
    return sum;
}

// Goes through availableKinds and not the set, whose order is not fixed, so the titles read in the
// order of the rows.
QString MacEraseDataSheet::confirmationMessage() const
{
    QStringList titles;
    for (ErasableDataKind kind : availableKinds()) {
        if (m_selection.contains(kind))
            titles << title(kind);
    }
    QString message = L10n::erase_selection_confirm_message(titles.join(QStringLiteral(", ")));
    // Compared with all kinds that exist, not just those offered. If one kind has no records it
    // cannot be ticked, and the paragraph on the full wipe stays out even after select-all.
    if (kindsToErase().size() == allCases<ErasableDataKind>().size())
        message += QStringLiteral("\n\n") + L10n::erase_all_data_confirm_message();
    return message;
}

// isHidden asks for the label's own flag, so the answer is right even while the sheet itself is
// not on screen, where isVisible would be false. A kind without a row gives an empty string.
QString MacEraseDataSheet::warningText(ErasableDataKind kind) const
{
    const QLabel *warning = m_warnings.value(kind);
    return warning && !warning->isHidden() ? warning->text() : QString();
}

QAbstractButton *MacEraseDataSheet::selectAllButton() const
{
    return m_selectAll;
}

QAbstractButton *MacEraseDataSheet::eraseButton() const
{
    return m_erase;
}

// Goes over all the rows after each change, because a warning depends on the whole selection:
// ticking one kind can bring up or remove the text under another.
void MacEraseDataSheet::refresh()
{
    const QList<ErasableDataKind> available = availableKinds();
    m_selectAll->setText(!available.isEmpty() && m_selection.size() == available.size()
                             ? L10n::erase_selection_deselect_all()
                             : L10n::erase_selection_select_all());
    m_erase->setText(L10n::erase_selection_button(selectedRecordCount()));
    m_erase->setEnabled(!m_selection.isEmpty());
    for (auto it = m_toggles.cbegin(); it != m_toggles.cend(); ++it) {
        const bool on = m_selection.contains(it.key());
        if (it.value()->isChecked() != on) {
            // Without this, setChecked would call setSelected from inside the loop, which would
            // find the set already as wanted and return.
            const QSignalBlocker blocker(it.value());
            it.value()->setChecked(on);
        }
        QLabel *warning = m_warnings.value(it.key());
        const std::optional<QString> text = on ? dependencyWarning(it.key(), m_selection) : std::nullopt;
        warning->setText(text.value_or(QString()));
        // Hidden and not just emptied, so a row without a warning leaves no gap.
        warning->setVisible(bool(text));
    }
}

// The button is disabled while nothing is ticked, but this method is public and so checks for
// itself. The action captures the sheet, which must still exist when the user answers.
void MacEraseDataSheet::confirm()
{
    if (m_selection.isEmpty())
        return;
    QuestionDialog::ask(this,
                        {.objectName = QStringLiteral("eraseConfirmation"),
                         .title = L10n::erase_selection_confirm_title(),
                         .message = confirmationMessage(),
                         .actionText = L10n::erase_selection_confirm_button(),
                         .destructive = true},
                        [this] { eraseNow(); });
}

// Erases without asking; confirm is the way in that asks first. On failure the selection is kept,
// so the user can try again, and listeners get the same text as the alert.
bool MacEraseDataSheet::eraseNow()
{
    const StoreResult<void> erased = m_store.eraseUserData(kindsToErase());
    if (!erased.ok()) {
        const QString text = StoreFailure(erased.error()).localizedDescription();
        StoreErrorAlert::show(this, text);
        Q_EMIT eraseFailed(text);
        return false;
    }
    accept();
    return true;
}
