#include "sections/data/MacDataView.h"

#include "core/Clock.h"
#include "core/DisplaySafeText.h"
#include "data/BackupFileDocument.h"
#include "data/BackupService.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "scope/MacScope.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"
#include "widgets/MacCard.h"
#include "widgets/MacTextStyle.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolIcons.h"
#include "widgets/SymbolLabel.h"
#include "widgets/ViewText.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int columnWidth = 720;
constexpr int flowSpacing = 8;

MacDataView::PathChooser &currentChooser()
{
    static MacDataView::PathChooser chooser;
    return chooser;
}

QString askForPath(QWidget *parent, bool save, const QString &proposedName)
{
    if (currentChooser())
        return currentChooser()(parent, save, proposedName);
    const QString filter = QStringLiteral("JSON (*.json)");
    if (save)
        return QFileDialog::getSaveFileName(parent, QString(), QDir::home().filePath(proposedName), filter);
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

// A count on a capsule: symbol, then the count text of the kind ("1 learned rule"), its
// number in medium weight where the text begins with it.
class Chip : public QWidget
{
public:
    Chip(ErasableDataKind kind, qint64 count, QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(4);
        auto *icon = new QLabel(this);
        icon->setPixmap(SymbolIcons::tinted(iconName(kind), 14, MacTextStyle::secondary(this), devicePixelRatioF()));
        row->addWidget(icon);
        row->addSpacing(2);
        m_text = countText(kind, count);
        const QString digits = LocaleText::count(count);
        QString rest = m_text;
        if (m_text.startsWith(digits + u' ')) {
            auto *number = new QLabel(digits, this);
            QFont medium = number->font();
            medium.setWeight(QFont::Medium);
            number->setFont(medium);
            row->addWidget(number);
            rest = m_text.mid(digits.size() + 1);
        }
        auto *name = new QLabel(rest, this);
        name->setTextFormat(Qt::PlainText);
        MacTextStyle::setColour(name, MacTextStyle::secondary(this));
        row->addWidget(name);
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Text);
        fill.setAlphaF(0.05);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }

private:
    QString m_text;
};

// One row when it fits, else rows of three.
class FlowRow : public QWidget
{
public:
    explicit FlowRow(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setItems(QList<QWidget *> items)
    {
        qDeleteAll(m_items);
        m_items = std::move(items);
        for (QWidget *item : m_items)
            item->show();
        updateGeometry();
        place();
    }
    const QList<QWidget *> &items() const { return m_items; }

    int rowsFor(int width) const
    {
        if (m_items.isEmpty())
            return 0;
        return oneRowWidth() <= width ? 1 : int((m_items.size() + 2) / 3);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int rows = rowsFor(width);
        return rows == 0 ? 0 : rows * itemHeight() + (rows - 1) * flowSpacing;
    }
    QSize sizeHint() const override { return {oneRowWidth(), heightForWidth(oneRowWidth())}; }
    QSize minimumSizeHint() const override
    {
        int widest = 0;
        for (qsizetype start = 0; start < m_items.size(); start += 3) {
            int width = 0;
            for (qsizetype i = start; i < std::min(start + 3, m_items.size()); ++i)
                width += m_items[i]->sizeHint().width() + (i > start ? flowSpacing : 0);
            widest = std::max(widest, width);
        }
        return {widest, itemHeight()};
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    int oneRowWidth() const
    {
        int width = 0;
        for (QWidget *item : m_items)
            width += item->sizeHint().width();
        return width + flowSpacing * std::max<int>(0, int(m_items.size()) - 1);
    }
    int itemHeight() const
    {
        int height = 0;
        for (QWidget *item : m_items)
            height = std::max(height, item->sizeHint().height());
        return height;
    }
    void place()
    {
        const int perRow = rowsFor(width()) == 1 ? int(m_items.size()) : 3;
        const int height = itemHeight();
        int x = 0;
        int y = 0;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (i > 0 && i % perRow == 0) {
                x = 0;
                y += height + flowSpacing;
            }
            const QSize hint = m_items[i]->sizeHint();
            m_items[i]->setGeometry(x, y + (height - hint.height()) / 2, hint.width(), hint.height());
            x += hint.width() + flowSpacing;
        }
    }

    QList<QWidget *> m_items;
};

QLabel *wrappingText(const QString &text, QWidget *parent, bool caption = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (caption)
        MacTextStyle::apply(label, MacTextStyle::Style::caption);
    MacTextStyle::setColour(label, MacTextStyle::secondary(parent));
    return label;
}

MacCard *card(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *frame = new MacCard(parent, MacCard::smallRadius);
    frame->body()->setSpacing(12);
    auto *headline = new SymbolLabel(frame);
    headline->set(symbol, title);
    headline->setTextFont(MacTextStyle::font(MacTextStyle::Style::headline, headline->font()));
    frame->body()->addWidget(headline);
    return frame;
}

QHBoxLayout *buttonRow(QVBoxLayout *body)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    body->addLayout(row);
    return row;
}

} // namespace

void MacDataView::setPathChooser(PathChooser chooser)
{
    currentChooser() = std::move(chooser);
}

MacDataView::MacDataView(TransactionStore &store, MacScope &scope, QWidget *parent)
    : SectionView(store, scope, parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *contentRow = new QHBoxLayout(content);
    contentRow->setContentsMargins(24, 24, 24, 24);
    auto *columnWidget = new QWidget(content);
    columnWidget->setMaximumWidth(columnWidth);
    contentRow->addWidget(columnWidget, 1, Qt::AlignTop | Qt::AlignLeft);
    contentRow->addStretch(0);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    // Header.
    auto *header = new QVBoxLayout;
    header->setSpacing(10);
    auto *title = new QLabel(L10n::mac_data_title(), columnWidget);
    MacTextStyle::apply(title, MacTextStyle::Style::title2, QFont::Bold);
    header->addWidget(title);
    m_scopeLine = new SymbolLabel(columnWidget);
    m_scopeLine->set(QStringLiteral("square.grid.2x2"), L10n::data_scope_all_environments(),
                     MacTextStyle::secondary(this));
    m_scopeLine->setTextFont(MacTextStyle::font(MacTextStyle::Style::caption, font()));
    header->addWidget(m_scopeLine);
    m_flow = new FlowRow(columnWidget);
    m_flow->setObjectName(QStringLiteral("recordChips"));
    header->addWidget(m_flow);
    m_nothing = wrappingText(L10n::mac_erase_nothing(), columnWidget);
    header->addWidget(m_nothing);
    column->addLayout(header);

    // Export.
    MacCard *exportCard = card(L10n::export_data(), QStringLiteral("square.and.arrow.up"), columnWidget);
    m_blurb = wrappingText(QString(), exportCard);
    exportCard->body()->addWidget(m_blurb);
    m_entityNote = new SymbolLabel(exportCard);
    m_entityNote->setTextFont(MacTextStyle::font(MacTextStyle::Style::caption, font()));
    exportCard->body()->addWidget(m_entityNote);
    QHBoxLayout *exportRow = buttonRow(exportCard->body());
    const QList<std::pair<QString, QString>> exports = {
        {L10n::mac_export_csv_month(), QStringLiteral("csv-month")},
        {L10n::mac_export_pdf_month(), QStringLiteral("pdf-month")},
        {L10n::mac_export_pdf_all(), QStringLiteral("pdf-all")},
        {L10n::mac_export_csv_all(), QStringLiteral("csv-all")},
    };
    for (const auto &[text, object] : exports) {
        auto *button = new QPushButton(text, exportCard);
        button->setProperty("exportKind", object);
        connect(button, &QPushButton::clicked, this,
                [this, object] { Q_EMIT exportRequested(object); });
        exportRow->addWidget(button);
        m_exports << button;
    }
    exportRow->addStretch(1);
    column->addWidget(exportCard);

    // Backup.
    MacCard *backupCard = card(L10n::backup_export(), QStringLiteral("externaldrive"), columnWidget);
    backupCard->body()->addWidget(wrappingText(L10n::backup_export_description(), backupCard));
    QHBoxLayout *backupRow = buttonRow(backupCard->body());
    m_backup = new QPushButton(L10n::backup_export(), backupCard);
    m_restore = new QPushButton(L10n::backup_import(), backupCard);
    connect(m_backup, &QPushButton::clicked, this, &MacDataView::writeBackup);
    connect(m_restore, &QPushButton::clicked, this, &MacDataView::restoreBackup);
    backupRow->addWidget(m_backup);
    backupRow->addWidget(m_restore);
    backupRow->addStretch(1);
    column->addWidget(backupCard);

    // Erase.
    MacCard *eraseCard = card(L10n::erase_selection_title(), QStringLiteral("trash"), columnWidget);
    eraseCard->body()->addWidget(wrappingText(L10n::erase_selection_footer(), eraseCard));
    m_eraseScope = wrappingText(L10n::erase_scope_note(), eraseCard, true);
    eraseCard->body()->addWidget(m_eraseScope);
    auto *eraseRow = buttonRow(eraseCard->body());
    auto *erase = new QPushButton(L10n::erase_all_data(), eraseCard);
    erase->setObjectName(QStringLiteral("destructive"));
    connect(erase, &QPushButton::clicked, this, [this] { Q_EMIT eraseRequested(); });
    m_erase = erase;
    eraseRow->addWidget(erase);
    eraseRow->addStretch(1);
    column->addWidget(eraseCard);
    column->addStretch(1);
    // Longer button texts (Dutch, French) widen the column rather than being cut.
    columnWidget->setMaximumWidth(std::max(columnWidth, columnWidget->minimumSizeHint().width()));

    // Erasing rules or goals, a restore or another window's import all renew one of these.
    follow(Follow::store);
    connect(&store.financialEntityStore(), &FinancialEntityStore::refreshTriggerChanged, this,
            &MacDataView::reloadCounts);
    connect(&sectionScope(), &MacScope::entityIdChanged, this, &MacDataView::updateScopeTexts);
    connect(&sectionScope(), &MacScope::monthChanged, this, &MacDataView::updateScopeTexts);
    reloadCounts();
}

MacDataView::~MacDataView() = default;

void MacDataView::reloadCounts()
{
    m_counts = store().recordCounts(allCases<ErasableDataKind>());
    rebuildChips();
    updateScopeTexts();
}

void MacDataView::rebuildChips()
{
    QList<QWidget *> chips;
    for (ErasableDataKind kind : allCases<ErasableDataKind>()) {
        if (m_counts.value(kind) > 0)
            chips << new Chip(kind, m_counts.value(kind), m_flow);
    }
    const bool any = !chips.isEmpty();
    static_cast<FlowRow *>(m_flow)->setItems(std::move(chips));
    m_flow->setVisible(any);
    m_nothing->setVisible(!any);
    m_erase->setEnabled(any && !m_busy);
}

void MacDataView::updateScopeTexts()
{
    FinancialEntityStore &entities = store().financialEntityStore();
    const bool hasEntities = !entities.entities().isEmpty();
    m_scopeLine->setVisible(hasEntities);
    m_eraseScope->setVisible(hasEntities);
    m_blurb->setText(L10n::mac_data_export_blurb(sectionScope().monthLabel()));
    const auto entity = sectionScope().entityId() ? entities.entity(sectionScope().entityId()) : nullptr;
    if (entity)
        m_entityNote->set(QStringLiteral("person.crop.square"), L10n::export_scope_note(ViewText::itemText(entity->displayName())),
                          MacTextStyle::secondary(this));
    m_entityNote->setVisible(bool(entity));
}

QStringList MacDataView::chipTexts() const
{
    QStringList texts;
    for (QWidget *item : static_cast<FlowRow *>(m_flow)->items())
        texts << static_cast<Chip *>(item)->text();
    return texts;
}

int MacDataView::chipRowCount(int width) const
{
    return static_cast<FlowRow *>(m_flow)->rowsFor(width);
}

bool MacDataView::showsNothingText() const
{
    return !m_nothing->isHidden();
}

QString MacDataView::entityNote() const
{
    return m_entityNote->isHidden() ? QString() : m_entityNote->text();
}

bool MacDataView::showsScopeLines() const
{
    return !m_scopeLine->isHidden() && !m_eraseScope->isHidden();
}

void MacDataView::setBusy(bool busy)
{
    m_busy = busy;
    m_backup->setEnabled(!busy);
    m_restore->setEnabled(!busy);
    m_erase->setEnabled(!busy && !chipTexts().isEmpty());
    showBusyCursor();
    Q_EMIT busyChanged(busy);
}

void MacDataView::setExporting(bool exporting)
{
    m_exporting = exporting;
    for (QAbstractButton *button : std::as_const(m_exports))
        button->setEnabled(!exporting);
    showBusyCursor();
}

void MacDataView::showBusyCursor()
{
    if (m_busy || m_exporting)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void MacDataView::showMessage(const QString &title, const QString &text, Notice notice)
{
    if (notice == Notice::information)
        StoreErrorAlert::showInformation(this, title, text);
    else
        StoreErrorAlert::showAlert(this, title, text);
    Q_EMIT messageShown(title, text);
}

void MacDataView::writeBackup()
{
    if (m_busy)
        return;
    const QString path = askForPath(this, true, BackupFileDocument::defaultFilename(Clock::now()) + QStringLiteral(".json"));
    if (path.isEmpty())
        return;
    setBusy(true);
    QPointer<MacDataView> self(this);
    BackupService::backupInPool(store()).then(this, [self, path](BackupResult<QByteArray> made) {
        if (!self)
            return;
        if (!made) {
            self->setBusy(false);
            self->showMessage(L10n::backup_export(), made.error().backupFailureDescription());
            return;
        }
        QtConcurrent::run([document = BackupFileDocument{made.value()}, path] { return document.write(path); })
            .then(self.data(), [self, path](std::optional<QString> failure) {
                if (!self)
                    return;
                self->setBusy(false);
                if (failure)
                    self->showMessage(L10n::backup_export(), L10n::mac_export_failed(*failure));
                else
                    // Said as the CSV and PDF exports say it.
                    self->showMessage(L10n::backup_export(),
                                      L10n::mac_export_done(displaySafe(QFileInfo(path).fileName())),
                                      Notice::information);
            });
    });
}

void MacDataView::restoreBackup()
{
    if (m_busy)
        return;
    const QString path = askForPath(this, false, QString());
    if (path.isEmpty())
        return;
    setBusy(true);
    QPointer<MacDataView> self(this);
    // Read in the pool: what is no regular file or larger than any backup is refused
    // before a byte is read.
    QtConcurrent::run([path] { return BackupFileDocument::read(path); })
        .then(this, [self](QFuture<BackupFileDocument> read) {
            // Taken out of the future: the restore lets the bytes go before the ledger is read again.
            BackupFileDocument document = read.takeResult();
            if (!self)
                return;
            if (document.failure) {
                self->setBusy(false);
                self->showMessage(L10n::backup_import(), *document.failure);
                return;
            }
            BackupService::restoreInPool(self->store(), std::move(document.data))
                .then(self.data(), [self](BackupResult<BackupImportSummary> restored) {
                    if (!self)
                        return;
                    self->setBusy(false);
                    if (!restored) {
                        self->showMessage(L10n::backup_import(), restored.error().restoreFailureDescription());
                        return;
                    }
                    self->showMessage(L10n::backup_import(), restored.value().description(), Notice::information);
                    self->reloadCounts();
                });
        });
}
