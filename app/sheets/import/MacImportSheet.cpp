/*
 * Carries one statement from picked file to stored rows as a chain of phases, each shown as a page
 * of one stack. A picked file is read in the pool, then either mapped by the user and imported
 * directly, or matched to an account, counted against the ledger, previewed and committed.
 * setPhase() switches the page and refreshFooter() derives the buttons from the shared state. Slow
 * work comes back to the GUI thread, where m_generation and m_countRequest tell a current answer
 * from an outdated one. Closing the sheet advances both numbers, and the destructor waits for a
 * ledger read still running.
 */
#include "sheets/import/MacImportSheet.h"

#include "core/CurrencyCode.h"
#include "core/DisplaySafeText.h"
#include "core/LatestRun.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "localization/MoneyText.h"
#include "model/AccountNumberText.h"
#include "model/EntityMembership.h"
#include "model/IBANMatcher.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "scope/MacScope.h"
#include "sheets/SheetHeader.h"
#include "sheets/import/MacColumnMappingSheet.h"
#include "sheets/import/MacDropZone.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"
#include "stores/TransactionStoreImportInPool.h"
#include "widgets/AppTheme.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>

namespace {

// The symbol's name is also kept as a property, since it cannot be read back from the pixmap.
QLabel *symbolLabel(QStringView symbol, int size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(SymbolIcons::tinted(symbol, size, colour));
    label->setProperty("symbolName", symbol.toString());
    return label;
}

// What the duplicate count compares (date, amount, description) and the account it
// narrows by: a third of the fields of a ledger read.
const FetchDescriptor<TransactionEntity> &countedFields()
{
    // Built once, on first use; the language makes that initialisation safe across threads, which
    // matters because the ledger read calls this from the pool. Rows fetched with it are partial,
    // so the copy made from them serves for counting and not for display or storing. A further
    // field used by the count has to be added here too.
    static const FetchDescriptor<TransactionEntity> descriptor = [] {
        FetchDescriptor<TransactionEntity> fields;
        fields.propertiesToFetch = {TransactionEntity::Field::date, TransactionEntity::Field::transactionDescription,
                                    TransactionEntity::Field::amount, TransactionEntity::Field::accountId};
        return fields;
    }();
    return descriptor;
}

} // namespace

// Builds the pages and the footer once; later phases fill and show them, with the mapping page as
// the exception, made when needed. The store and the scope are kept by reference and have to
// outlive the sheet.
MacImportSheet::MacImportSheet(TransactionStore &store, MacScope &scope, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_scope(scope)
    , m_content(new QStackedWidget(this))
    , m_dropZone(new MacDropZone(this))
    , m_cancel(new QPushButton(L10n::cancel(), this))
    , m_cancelRest(new QPushButton(L10n::mac_import_cancel_rest(), this))
    , m_remap(new QPushButton(L10n::mac_import_remap_columns(), this))
    , m_commit(new QPushButton(L10n::mac_import_commit(), this))
    , m_done(new QPushButton(L10n::done(), this))
    , m_counting(new LatestRun(this))
    , m_detecting(new LatestRun(this))
{
    Q_ASSERT(QThread::currentThread() == thread());
    setObjectName(QStringLiteral("importSheet"));
    setWindowTitle(L10n::mac_import_statement());
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new SheetHeader(u"square.and.arrow.down", L10n::mac_import_statement(), L10n::mac_import_formats(), this);
    layout->addWidget(m_header);
    // Under the header, where the footer's buttons leave it room in every language.
    m_queuePosition = new QLabel(this);
    m_queuePosition->setObjectName(QStringLiteral("importQueuePosition"));
    m_queuePosition->setContentsMargins(16, 0, 16, 8);
    m_queuePosition->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_queuePosition->setForegroundRole(QPalette::PlaceholderText);
    m_queuePosition->hide();
    layout->addWidget(m_queuePosition);
    m_filesLeftOut = new QLabel(this);
    m_filesLeftOut->setObjectName(QStringLiteral("importFilesLeftOut"));
    m_filesLeftOut->setTextFormat(Qt::PlainText);
    m_filesLeftOut->setWordWrap(true);
    m_filesLeftOut->setContentsMargins(16, 0, 16, 8);
    m_filesLeftOut->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_filesLeftOut->setStyleSheet(QStringLiteral("color: rgb(201, 110, 0);"));
    m_filesLeftOut->hide();
    layout->addWidget(m_filesLeftOut);
    layout->addWidget(m_content, 1);
    m_footerDivider = ViewText::divider(this);
    layout->addWidget(m_footerDivider);

    // Picking.
    auto *picking = new QWidget(m_content);
    auto *pickingLayout = new QVBoxLayout(picking);
    pickingLayout->setContentsMargins(16, 16, 16, 16);
    // The drop zone was created with the sheet as parent in the initialiser list and moves into
    // its page here. This page is the first one added, which gives it the index 0 that setPhase()
    // uses for picking.
    m_dropZone->setParent(picking);
    pickingLayout->addWidget(m_dropZone);
    m_content->addWidget(picking);
    connect(m_dropZone, &MacDropZone::fileChosen, this, &MacImportSheet::handlePickedFile);

    // Parsing.
    m_parsing = new QWidget(m_content);
    auto *parsingLayout = new QVBoxLayout(m_parsing);
    parsingLayout->setSpacing(10);
    auto *bar = new QProgressBar(m_parsing);
    bar->setObjectName(QStringLiteral("readingIndicator"));
    // An empty range makes the bar a busy indicator, as the read reports no progress.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(160);
    auto *reading = new QLabel(L10n::mac_import_reading(), m_parsing);
    reading->setForegroundRole(QPalette::PlaceholderText);
    parsingLayout->addStretch(1);
    parsingLayout->addWidget(bar, 0, Qt::AlignHCenter);
    parsingLayout->addWidget(reading, 0, Qt::AlignHCenter);
    parsingLayout->addStretch(1);
    m_content->addWidget(m_parsing);

    // Preview.
    m_previewPane = new QWidget(m_content);
    auto *previewLayout = new QVBoxLayout(m_previewPane);
    previewLayout->setContentsMargins(16, 16, 16, 16);
    previewLayout->setSpacing(12);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(symbolLabel(u"doc.text", 16, QColor(), m_previewPane));
    m_fileName = new QLabel(m_previewPane);
    m_fileName->setObjectName(QStringLiteral("importFileName"));
    m_fileName->setFont(ViewText::scaled(font(), 0.95, QFont::Medium));
    fileRow->addWidget(m_fileName, 1);
    m_bank = new QLabel(m_previewPane);
    m_bank->setObjectName(QStringLiteral("importBank"));
    m_bank->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_bank->setForegroundRole(QPalette::PlaceholderText);
    fileRow->addWidget(m_bank);
    previewLayout->addLayout(fileRow);
    auto *accountRow = new QHBoxLayout;
    accountRow->addWidget(new QLabel(L10n::string(u"mac_bank_account_label"), m_previewPane));
    m_accountPicker = new QComboBox(m_previewPane);
    m_accountPicker->setObjectName(QStringLiteral("importAccountPicker"));
    accountRow->addWidget(m_accountPicker, 1);
    previewLayout->addLayout(accountRow);
    m_noAccountNote = new QLabel(L10n::format(u"mac_import_no_account", {L10n::mac_nav_accounts()}), m_previewPane);
    m_noAccountNote->setObjectName(QStringLiteral("importNoAccount"));
    m_noAccountNote->setTextFormat(Qt::PlainText);
    m_noAccountNote->setWordWrap(true);
    m_noAccountNote->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_noAccountNote->setForegroundRole(QPalette::PlaceholderText);
    m_noAccountNote->hide();
    previewLayout->addWidget(m_noAccountNote);
    m_accountCheck = new QLabel(m_previewPane);
    m_accountCheck->setObjectName(QStringLiteral("importAccountCheck"));
    m_accountCheck->setTextFormat(Qt::PlainText);
    m_accountCheck->setWordWrap(true);
    m_accountCheck->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_accountCheck->hide();
    previewLayout->addWidget(m_accountCheck);
    m_summary = new QLabel(m_previewPane);
    m_summary->setObjectName(QStringLiteral("importSummary"));
    m_summary->setFont(ViewText::scaled(font(), 0.95, QFont::Normal));
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    previewLayout->addWidget(m_summary);
    // Added all the same, so worth a look afterwards: a line apart from those skipped.
    m_nearDuplicates = new QLabel(m_previewPane);
    m_nearDuplicates->setObjectName(QStringLiteral("importNearDuplicates"));
    m_nearDuplicates->setTextFormat(Qt::PlainText);
    m_nearDuplicates->setWordWrap(true);
    m_nearDuplicates->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_nearDuplicates->setForegroundRole(QPalette::PlaceholderText);
    m_nearDuplicates->hide();
    previewLayout->addWidget(m_nearDuplicates);
    // A statement imported into one account and now picked for another: those rows are
    // left out, unless the user wants them twice.
    m_storedElsewhere = new QLabel(m_previewPane);
    m_storedElsewhere->setObjectName(QStringLiteral("importStoredElsewhere"));
    m_storedElsewhere->setTextFormat(Qt::PlainText);
    m_storedElsewhere->setWordWrap(true);
    m_storedElsewhere->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_storedElsewhere->setStyleSheet(QStringLiteral("color: rgb(201, 110, 0);"));
    m_storedElsewhere->hide();
    previewLayout->addWidget(m_storedElsewhere);
    m_importAnyway = new QCheckBox(L10n::string(u"mac_import_anyway"), m_previewPane);
    m_importAnyway->setObjectName(QStringLiteral("importAnyway"));
    m_importAnyway->hide();
    previewLayout->addWidget(m_importAnyway);
    // Ticking the box changes how many rows count as skipped, and with that whether there is
    // anything to commit, so the footer is worked out again.
    connect(m_importAnyway, &QCheckBox::toggled, this, &MacImportSheet::refreshFooter);
    m_warnings = new QLabel(m_previewPane);
    m_warnings->setObjectName(QStringLiteral("importWarnings"));
    m_warnings->setTextFormat(Qt::PlainText);
    m_warnings->setWordWrap(true);
    m_warnings->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_warnings->setStyleSheet(QStringLiteral("color: rgb(201, 110, 0);"));
    m_warnings->hide();
    previewLayout->addWidget(m_warnings);
    m_currencyLines = new QLabel(m_previewPane);
    m_currencyLines->setObjectName(QStringLiteral("importCurrency"));
    m_currencyLines->setTextFormat(Qt::PlainText);
    m_currencyLines->setWordWrap(true);
    m_currencyLines->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_currencyLines->setStyleSheet(QStringLiteral("color: rgb(201, 110, 0);"));
    m_currencyLines->hide();
    previewLayout->addWidget(m_currencyLines);
    m_list = new QTreeWidget(m_previewPane);
    m_list->setObjectName(QStringLiteral("importPreviewList"));
    m_list->setColumnCount(3);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setUniformRowHeights(true);
    m_list->setFont(ViewText::scaled(font(), 0.95, QFont::Normal));
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_list->setColumnWidth(0, 96);
    previewLayout->addWidget(m_list, 1);
    m_content->addWidget(m_previewPane);
    // A choice by the user arrives here and goes on to setTarget(). An index below 0 means that
    // nothing is selected and leaves the target as it is.
    connect(m_accountPicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        setTarget(m_accountPicker->itemData(index).toUuid());
    });

    // Done and failed.
    m_donePanel = resultPanel(QStringLiteral("checkmark.circle.fill"), L10n::mac_import_done(), &m_doneMessage);
    m_doneMonths = new QLabel(m_donePanel);
    m_doneMonths->setObjectName(QStringLiteral("importMonths"));
    m_doneMonths->setTextFormat(Qt::PlainText);
    m_doneMonths->setFont(ViewText::scaled(font(), 0.95, QFont::Normal));
    m_doneMonths->setForegroundRole(QPalette::PlaceholderText);
    m_doneMonths->setAlignment(Qt::AlignCenter);
    m_doneMonths->setWordWrap(true);
    m_doneMonths->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_doneMonths->hide();
    // Under the count line, above the stretch that centres the panel.
    auto *doneLayout = static_cast<QVBoxLayout *>(m_donePanel->layout());
    // The panel holds a stretch, the symbol, the heading, the message and a closing stretch, five
    // items. Inserting at 5 - 1 = 4 puts the months after the message and before the last stretch.
    doneLayout->insertWidget(doneLayout->count() - 1, m_doneMonths);
    m_failedPanel = resultPanel(QStringLiteral("exclamationmark.triangle.fill"), L10n::mac_import_failed(), &m_failedMessage);

    auto *footer = new QWidget(this);
    m_footer = footer;
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(16, 16, 16, 16);
    footerLayout->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("importCancel"));
    m_cancelRest->setObjectName(QStringLiteral("importCancelRest"));
    m_cancelRest->setAutoDefault(false);
    m_cancelRest->hide();
    m_remap->setObjectName(QStringLiteral("importRemap"));
    m_commit->setObjectName(QStringLiteral("importCommit"));
    m_done->setObjectName(QStringLiteral("importDone"));
    // Auto-default buttons in a dialog would take Return when focused. With that off, setPhase()
    // alone says which button Return presses.
    for (QPushButton *button : {m_cancel, m_remap, m_commit, m_done})
        button->setAutoDefault(false);
    footerLayout->addWidget(m_cancelRest);
    footerLayout->addWidget(m_cancel);
    footerLayout->addWidget(m_remap);
    m_footerGap = new QWidget(footer);
    m_footerGap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    footerLayout->addWidget(m_footerGap);
    m_committingIndicator = new QProgressBar(footer);
    m_committingIndicator->setObjectName(QStringLiteral("committingIndicator"));
    m_committingIndicator->setRange(0, 0);
    m_committingIndicator->setTextVisible(false);
    m_committingIndicator->setMaximumWidth(80);
    footerLayout->addWidget(m_committingIndicator);
    footerLayout->addWidget(m_commit);
    footerLayout->addWidget(m_done);
    layout->addWidget(footer);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The queue is told before the sheet closes, so whoever listens can drop the remaining files
    // before it sees the sheet's result. Clearing m_filesFollow makes the next refreshFooter()
    // hide this button.
    connect(m_cancelRest, &QPushButton::clicked, this, [this] {
        m_filesFollow = false;
        Q_EMIT cancelRestRequested();
        // A commit under way still stores its rows; the sheet stays until it has.
        if (!m_committing)
            reject();
        else
            refreshFooter();
    });
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    // Going back to the mapping needs kept CSV bytes, so the state is checked at the click as well
    // as in refreshFooter().
    connect(m_remap, &QPushButton::clicked, this, [this] {
        if (m_phase == Phase::preview && m_preview && m_preview->canRemap)
            showPreview(true);
    });
    connect(m_commit, &QPushButton::clicked, this, &MacImportSheet::commit);
    connect(&m_store, &TransactionStore::isImportingChanged, this, &MacImportSheet::refreshFooter);

    // Comes last because it reaches the header, the footer and the preview widgets, which all have
    // to exist by then.
    setPhase(Phase::picking);
}

// The pool's read uses the model container by reference and this sheet's stop flag. Waiting for it
// here, before the members go, keeps the read from running on after the sheet.
MacImportSheet::~MacImportSheet()
{
    stopLedgerRead();
}

QList<BankAccount> MacImportSheet::accountsInScope() const
{
    return accountsForScope(m_store.bankAccountStore().accounts(), m_scope.entityId());
}

// Drop and chooser both end here. A second file arriving once a read has started is ignored, as
// the phase is then no longer picking.
void MacImportSheet::handlePickedFile(const QString &path)
{
    // One sheet reads one file.
    if (m_phase != Phase::picking || path.isEmpty())
        return;
    parseStatement(path);
}

// Positions count from 1. For 2 of 3 the position shows and more files follow; for 3 of 3 it still
// shows, but the button for cancelling the rest goes; for 1 of 1 the line stays hidden. The line
// on files left out depends on its own count alone.
void MacImportSheet::showQueue(qsizetype position, qsizetype total, qsizetype leftOut)
{
    m_queuePosition->setText(L10n::mac_import_file_of(LocaleText::count(position), LocaleText::count(total)));
    m_queuePosition->setVisible(total > 1);
    m_filesLeftOut->setText(
        L10n::mac_import_files_left_out(leftOut, LocaleText::count(maximumQueuedFiles)));
    m_filesLeftOut->setVisible(leftOut > 0);
    m_filesFollow = position < total;
    refreshFooter();
}

// Starts the read and returns at once; readFinished() goes on with the result on the GUI thread.
// The path is reduced to its file name, which is what the preview shows.
void MacImportSheet::parseStatement(const QString &path)
{
    setPhase(Phase::parsing);
    // Each read takes a new number and carries it along. If read 1 is still running when the
    // number moves to 2, for instance because the sheet was closed, its answer no longer matches
    // and is dropped.
    const quint64 generation = ++m_generation;
    const QString filename = QFileInfo(path).fileName();
    auto *watcher = new QFutureWatcher<Read>(this);
    QPointer<MacImportSheet> self(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [self, watcher, generation, filename] {
        watcher->deleteLater();
        // A cancelled future may have no result to take, so this test has to come before result().
        // The watcher is released first, so that the early return does not leave it behind.
        if (!self || watcher->isCanceled())
            return;
        self->readFinished(generation, watcher->future().result(), filename);
    });
    // The statement's own account is matched in the pool: its text is the file's.
    const QList<BankAccount> accounts = m_store.bankAccountStore().accounts();
    // The matching step works on the copied account list and does not touch the store from the
    // pool. Without a result the number and the named accounts stay at their defaults, and the
    // empty result itself tells readFinished() that the read failed.
    watcher->setFuture(m_store.importFile(path).then(QThreadPool::globalInstance(),
                                                     [accounts](std::optional<ImportResult> result) {
        Read read;
        if (result) {
            read.statementNumber = IBANMatcher::statementNumber(result->sourceAccountNumber);
            read.namedAccounts = IBANMatcher::accountsOfStatement(result->sourceAccountNumber, accounts);
        }
        read.result = std::move(result);
        return read;
    }));
}

// Settles in order which accounts the statement names, which ones are offered and which is the
// target, then stores the preview. From there it goes to the mapping or to the duplicate count,
// which opens the preview when it lands.
void MacImportSheet::readFinished(quint64 generation, Read read, const QString &filename)
{
    std::optional<ImportResult> &result = read.result;
    // An older read, or one whose phase has gone.
    if (generation != m_generation || m_phase != Phase::parsing)
        return;
    if (!result) {
        fail(failureText());
        return;
    }
    // The account the statement names for itself goes first, in whatever entity it is.
    m_statementNumber = std::move(read.statementNumber);
    // One number kept in two environments names both: each is offered, the one of the
    // window's environment goes first.
    m_namedAccounts = std::move(read.namedAccounts);
    // The first named account is taken, then replaced by one of the window's entity if the present
    // choice is not of it. With A in another entity and B and C in the window's, A gives way to B,
    // and B stays when C comes by.
    m_namedAccount.reset();
    for (const BankAccount &account : std::as_const(m_namedAccounts)) {
        if (!m_namedAccount || (account.entityId() == m_scope.entityId() && m_namedAccount->entityId() != m_scope.entityId()))
            m_namedAccount = account;
    }
    // Starts from the accounts of the scope and adds the named ones whose id is not there yet, so
    // a named account can be picked even from another entity and is not listed twice.
    m_offered = accountsInScope();
    for (const BankAccount &named : std::as_const(m_namedAccounts)) {
        if (std::none_of(m_offered.cbegin(), m_offered.cend(),
                         [&named](const BankAccount &account) { return account.id() == named.id(); }))
            m_offered.append(named);
    }
    // Set before the count and the preview, since both read it. It may come out empty, which
    // leaves the picker without a selection.
    m_targetAccountId = BankAccountStore::importTarget(m_namedAccount ? std::optional(m_namedAccount->id()) : std::nullopt,
                                                       m_scope.accountId(), m_offered);
    // The result is moved out here, so the code below has to read it through m_preview.
    ImportPreview preview{QUuid::createUuid(), std::move(*result), filename, false};
    // Kept CSV bytes can be mapped; detecting their layout again (a full pass over the
    // file) waits until the user asks for it.
    preview.canRemap = preview.result.csvData.has_value();
    m_preview = std::move(preview);
    // Such a file goes to the user first. No duplicates are counted for it, because its rows are
    // read anew with the confirmed mapping.
    if (m_preview->result.needsUserConfirmation) {
        showPreview(true);
        return;
    }
    // The preview shows once its duplicates are counted.
    recount();
}

// Fills one of two pages from m_preview and then enters its phase. The mapping branch returns
// early; the rest writes the preview widgets. The phase is set last, so a page appears with its
// contents in place.
void MacImportSheet::showPreview(bool mapping)
{
    Q_ASSERT(m_preview);
    const ImportResult &result = m_preview->result;
    if (mapping) {
        // A mapping page from before is taken out of the stack, so there is one at a time. It is
        // released with deleteLater() and not at once, in case one of its own signals is still
        // being handled.
        if (m_mapping) {
            m_content->removeWidget(m_mapping);
            m_mapping->deleteLater();
        }
        // From the head the read kept: no pass over the file here.
        m_mapping = new MacColumnMappingSheet(result.mappingColumns(), result.sampleRows(sampleRows), m_content);
        m_content->addWidget(m_mapping);
        // The mapping page has no way back to the preview: its cancel closes the whole sheet.
        connect(m_mapping, &MacColumnMappingSheet::cancelled, this, &QDialog::reject);
        connect(m_mapping, &MacColumnMappingSheet::confirmed, this, &MacImportSheet::applyMapping);
        setPhase(Phase::needsMapping);
        return;
    }
    m_fileName->setText(displaySafe(m_preview->filename));
    m_bank->setText(displayName(result.detectedBank));
    // What the reader left out, as it told it: the skipped count, the first few warnings,
    // then how many more.
    constexpr qsizetype shownWarnings = 3;
    // With a skipped-lines text and seven warnings this makes five lines: the skipped text, the
    // first three warnings and a line for the remaining 4. Without any entry the label is hidden.
    QStringList warnings;
    if (const QString skipped = result.skippedLinesText(); !skipped.isEmpty())
        warnings.append(skipped);
    for (qsizetype i = 0; i < std::min(shownWarnings, result.warnings.size()); ++i)
        warnings.append(displaySafe(result.warnings.at(i).text));
    if (result.warnings.size() > shownWarnings)
        warnings.append(L10n::mac_import_more_warnings(result.warnings.size() - shownWarnings));
    m_warnings->setText(warnings.join(u'\n'));
    m_warnings->setVisible(!warnings.isEmpty());
    {
        // A combo box selects the first item added to it when empty. Unblocked, that would call
        // setTarget() with the first account, replacing the target before it is read below and, in
        // the preview phase, starting a needless count.
        const QSignalBlocker blocker(m_accountPicker);
        m_accountPicker->clear();
        const QList<BankAccount> &accounts = m_offered;
        const std::optional<QUuid> entity = m_scope.entityId();
        for (const BankAccount &account : accounts) {
            // An account of another entity says whose it is.
            QString text = account.name();
            // An owner is added only if both the window and the account have an entity and the two
            // differ. When the store does not find the owner, the plain name stays.
            if (entity && account.entityId() && account.entityId() != entity) {
                if (const auto owner = m_store.financialEntityStore().entity(account.entityId()))
                    text = account.name() + QStringLiteral(" \u00B7 ") + owner->displayName();
            }
            m_accountPicker->addItem(ViewText::itemText(text), account.id());
        }
        // Index -1 leaves the box empty, both without a target and when the target is not among
        // the offered accounts.
        m_accountPicker->setCurrentIndex(m_targetAccountId ? m_accountPicker->findData(*m_targetAccountId) : -1);
        // An empty list says nothing by itself: where the rows go, and where accounts are made.
        m_accountPicker->setEnabled(!accounts.isEmpty());
        m_noAccountNote->setVisible(accounts.isEmpty());
    }
    m_list->clear();
    QFont digits = m_list->font();
    digits.setStyleHint(QFont::Monospace);
    QList<QTreeWidgetItem *> items;
    // The list stops at listedRows to keep the widget small. The count and the commit work on the
    // full list of transactions, not on these items.
    for (qsizetype i = 0; i < result.transactions.size() && i < listedRows; ++i) {
        const Transaction &row = result.transactions.at(i);
        auto *item = new QTreeWidgetItem;
        item->setText(0, macShortDate(row.date()));
        item->setForeground(0, palette().brush(QPalette::PlaceholderText));
        item->setText(1, displayPrefix(row.merchantKey(), cellCharacters));
        item->setText(2, MoneyText::formatted(row.amount(), row.currency()));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setForeground(2, row.amount().isNegative() ? AppTheme::expense() : AppTheme::income());
        item->setData(0, Qt::UserRole, row.id());
        items.append(item);
    }
    // The items are built first and handed over in one call, which spares the view an update per
    // row; the tree owns them from then on.
    m_list->addTopLevelItems(items);
    showCurrencyLines();
    showAccountCheck();
    setPhase(Phase::preview);
}

void MacImportSheet::showCurrencyLines()
{
    m_currencyLines->setText(currencyText());
    m_currencyLines->setVisible(!m_currencyLines->text().isEmpty());
}

// Gives an empty text when there is no preview or when the rows are all in the target's currency.
// With a EUR target, 5 USD rows and 3 EUR rows give both lines, as USD leads; 2 USD rows and 6 EUR
// rows give just the line counting the 2.
QString MacImportSheet::currencyText()
{
    if (!m_preview)
        return {};
    // The currency the rows' entity keeps its money in, and the one most rows are in.
    const QString target = m_store.currencyCode(m_store.entityId(m_targetAccountId));
    QHash<QString, qsizetype> byCurrency;
    qsizetype other = 0;
    for (const Transaction &row : m_preview->result.transactions) {
        if (!TransactionStore::isInCurrency(row, target))
            ++other;
        ++byCurrency[normalizedCurrencyCode(row.currency())];
    }
    if (other == 0)
        return {};
    QString statement;
    qsizetype most = 0;
    for (auto it = byCurrency.cbegin(); it != byCurrency.cend(); ++it) {
        // A hash has no fixed order, so a tie needs a rule: with 4 rows each in EUR and USD, the
        // alphabetically first, EUR, wins on every run.
        if (it.value() > most || (it.value() == most && it.key() < statement)) {
            statement = it.key();
            most = it.value();
        }
    }
    QStringList lines;
    // A ledger without environments has no account's environment to speak of.
    if (statement != target)
        lines.append(m_store.financialEntityStore().isLegacyMode()
                         ? L10n::mac_import_currency_differs_ledger(statement, target)
                         : L10n::mac_import_currency_differs(statement, target));
    lines.append(L10n::mac_import_other_currency(other, target));
    return lines.join(u'\n');
}

// A new target changes the currency to compare with, the account line and the duplicate count, so
// the three are renewed together. Outside the preview the value is just stored. The early return
// saves a count when the same account is picked again.
void MacImportSheet::setTarget(const std::optional<QUuid> &accountId)
{
    if (m_targetAccountId == accountId)
        return;
    m_targetAccountId = accountId;
    if (m_phase == Phase::preview) {
        showCurrencyLines();
        showAccountCheck();
        recount();
    }
}

// Compares the number in the statement with the picked account and shows one line on the outcome.
// It starts as a warning and turns into a plain note only where the picked account is one the
// statement names. A statement without a number hides the line.
void MacImportSheet::showAccountCheck()
{
    if (!m_statementNumber) {
        m_accountCheck->hide();
        return;
    }
    // As the number is written: an IBAN in groups of four, an old Belgian number with its dashes.
    const QString number = AccountNumberText::shown(*m_statementNumber);
    // Stays at the end iterator when there is no target or the target is not offered. The branches
    // below test for that before they read the picked account.
    const auto picked = std::find_if(m_offered.cbegin(), m_offered.cend(), [this](const BankAccount &account) {
        return m_targetAccountId && account.id() == *m_targetAccountId;
    });
    QString text;
    bool warn = true;
    // Several accounts carry this number, so they are listed with their owners to tell them apart.
    // Picking one of them drops the warning. The test for the end iterator comes first in the
    // condition, so the search after it can read the picked account.
    if (m_namedAccounts.size() > 1) {
        QStringList names;
        for (const BankAccount &account : std::as_const(m_namedAccounts)) {
            QString name = account.name();
            if (const auto owner = m_store.financialEntityStore().entity(account.entityId()))
                name += QStringLiteral(" \u00B7 ") + owner->displayName();
            names.append(displayPrefix(name, cellCharacters));
        }
        text = L10n::mac_import_account_several(number, names.join(QStringLiteral(", ")));
        warn = picked == m_offered.cend()
            || std::none_of(m_namedAccounts.cbegin(), m_namedAccounts.cend(),
                            [&picked](const BankAccount &account) { return account.id() == picked->id(); });
    } else if (m_namedAccount && picked != m_offered.cend() && picked->id() == m_namedAccount->id()) {
        text = L10n::format(u"mac_import_account_named", {number, m_namedAccount->name()});
        warn = false;
    } else if (m_namedAccount && picked != m_offered.cend()) {
        text = L10n::format(u"mac_import_account_other", {number, m_namedAccount->name(), picked->name()});
    } else {
        text = L10n::format(u"mac_import_account_not_stored", {number});
    }
    m_accountCheck->setText(text);
    // A style sheet polishes the label again: set only when the line turns into a warning or back.
    if (m_accountCheck->property("warns").toBool() != warn || m_accountCheck->isHidden()) {
        // The last state is remembered in the property. An unset property reads as false, the same
        // as a plain note, so the test for a hidden label is what gets the first note its look.
        m_accountCheck->setProperty("warns", warn);
        m_accountCheck->setStyleSheet(warn ? QStringLiteral("color: rgb(201, 110, 0);") : QString());
        if (!warn)
            m_accountCheck->setForegroundRole(QPalette::PlaceholderText);
    }
    m_accountCheck->show();
}

// Names the accounts that hold rows of this statement already, by the result of the last count.
// Names are cut to cellCharacters, so a long one cannot fill the line.
QString MacImportSheet::storedElsewhereText() const
{
    if (m_duplicates.elsewhere.isEmpty())
        return {};
    // The accounts by how many of the rows each holds, most first.
    QHash<QUuid, qsizetype> byAccount;  // a null id: rows without account
    // Rows without an account are gathered under a null id, which is turned back into an empty
    // optional below before the account is looked up.
    for (const std::optional<QUuid> &account : m_duplicates.elsewhere)
        ++byAccount[account.value_or(QUuid())];
    QList<std::pair<qsizetype, QString>> named;
    for (auto it = byAccount.cbegin(); it != byAccount.cend(); ++it) {
        const std::optional<QUuid> id = it.key().isNull() ? std::nullopt : std::optional(it.key());
        named.append({it.value(), m_store.bankAccountStore().account(id).name()});
    }
    // The largest count goes first and equal counts are ordered by name, since the hash gives no
    // order. With Savings 5, Current 5 and Joint 9 the line reads Joint, Current, Savings.
    std::sort(named.begin(), named.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QStringList names;
    for (const auto &[count, name] : named)
        names.append(displayPrefix(name, cellCharacters));
    return L10n::mac_import_stored_elsewhere(m_duplicates.elsewhere.size(), names.join(QStringLiteral(", ")));
}

// Needs m_preview to be set, which commit() checks first. Rows found in another account are taken
// out by their id unless the box is ticked. Exact duplicates are still handed on, and finish()
// counts what the store reports as skipped.
QList<Transaction> MacImportSheet::rowsToCommit() const
{
    const QList<Transaction> &all = m_preview->result.transactions;
    if (m_duplicates.elsewhere.isEmpty() || m_importAnyway->isChecked())
        return all;
    QList<Transaction> rows;
    rows.reserve(all.size() - m_duplicates.elsewhere.size());
    for (const Transaction &row : all)
        if (!m_duplicates.elsewhere.contains(row.id()))
            rows.append(row);
    return rows;
}

// Picks the cheapest ledger at hand: the store's loaded rows, else the sheet's own copy if the
// store's data version has not moved, else a new read in the pool. The three ways end in
// counted().
void MacImportSheet::recount()
{
    Q_ASSERT(m_preview);
    // Raised before anything else, so that a ledger read in flight sees on landing that its count
    // was made for an earlier request.
    ++m_countRequest;
    m_recountAfterRead = false;
    if (m_store.hasLoadedTransactions()) {
        // The store's snapshot costs nothing to share; a copy of our own is no longer needed.
        m_ledgerCopy.reset();
        countAgainst(m_store.transactions());
    } else if (m_ledgerCopy && m_ledgerCopyVersion == m_store.dataVersion()) {
        countAgainst(*m_ledgerCopy);
    } else {
        // Reading the ledger here would hold the window for most of a second at 100,000 rows.
        m_counting->cancel();
        // One ledger read runs at a time. When a target changes during it, a note is left to count
        // again, and the rows being read are then reused instead of read twice.
        if (m_readingLedger)
            m_recountAfterRead = true;  // the read under way counts for an older target
        else
            readLedgerAndCount();
    }
}

void MacImportSheet::countAgainst(const QList<Transaction> &ledger)
{
    // Counted in the pool over a copy of the ledger: a large statement against a large
    // ledger takes a second. Only the latest count lands.
    m_counting->start(
        this,
        [incoming = m_preview->result.transactions, ledger, target = m_targetAccountId] {
            // Runs outside the GUI thread on captured values, so a target or preview changed
            // meanwhile does not disturb it. The Qt lists share their data, which makes the
            // captures cheap.
            return TransactionStore::countImportDuplicates(incoming, ledger, target);
        },
        [this](const DuplicateCounts &counts) { counted(counts); });
}

// Reads the ledger and counts against it in one pool job, so the first answer needs no second
// trip. The rows come back with the count and are kept for later targets. Called by recount() when
// no read is running.
void MacImportSheet::readLedgerAndCount()
{
    m_ledgerCopy.reset();
    m_readingLedger = true;
    // Shared between the sheet, the job and the finished handler, so the flag lives as long as the
    // last of them. It is atomic because the GUI thread sets it while the pool reads it.
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stopLedgerRead = stop;
    // Request and data version are noted before the read starts. Compared again at the end, they
    // tell whether the question and the ledger are still the same.
    const quint64 request = m_countRequest;
    const QUuid version = m_store.dataVersion();
    // By reference: the destructor waits for this read.
    ModelContainer &container = m_store.modelContext().container();
    auto *watcher = new QFutureWatcher<LedgerCount>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, stop, request, version] {
        watcher->deleteLater();
        // Cleared before the early returns and before recount() can run below, or recount() would
        // take this read for one still under way and wait for an answer that has already come.
        m_readingLedger = false;
        if (stop->load())
            return;
        LedgerCount read = watcher->result();
        // The answer is still of use if the request is unchanged or if a new count was asked for
        // during the read. When neither holds, for example after the sheet was closed, nothing
        // more is counted.
        const bool wanted = request == m_countRequest || m_recountAfterRead;
        m_recountAfterRead = false;
        if (!read.ledger) {
            // The pool's connection failed: the store's own read says what the window says.
            if (wanted) {
                // The failed read's number is retired, then the count runs against the store's own
                // rows.
                ++m_countRequest;
                countAgainst(m_store.transactions());
            }
            return;
        }
        // A change stored meanwhile makes the copy stale: it is read again when wanted.
        const bool current = version == m_store.dataVersion();
        // The copy is kept even when its count was made for an earlier target, because the rows do
        // not depend on the target. If request 4 ran while 5 came in, recount() finds the copy
        // current and counts it for the new account.
        if (current) {
            m_ledgerCopy = std::move(read.ledger);
            m_ledgerCopyVersion = version;
        }
        // The count made in the job is used only if both the target and the ledger are unchanged.
        // Otherwise a wanted count starts over through recount(), which reads again if the copy
        // was stale.
        if (request == m_countRequest && current)
            counted(read.count);
        else if (wanted)
            recount();
    });
    m_ledgerRead = QtConcurrent::run(
        [&container, stop, incoming = m_preview->result.transactions, target = m_targetAccountId]() -> LedgerCount {
            // The job opens its own context on the container, leaving the store's context to the
            // GUI thread.
            ModelContext context(container);
            // Once told to stop, the remaining rows are stepped over without a value each.
            auto read = context.fetchValues(countedFields(), [&stop](const TransactionEntity &row) {
                return stop->load(std::memory_order_relaxed) ? Transaction() : row.toTransaction();
            });
            // An answer without a ledger stands for failure. The handler tests the stop flag
            // before it looks at the ledger, so a stopped read is not mistaken for a failed one.
            if (!read || stop->load())
                return {};
            LedgerCount out;
            // The count has to come before the next line, which moves the rows out.
            out.count = TransactionStore::countImportDuplicates(incoming, read.value(), target);
            out.ledger = std::move(read).value();
            return out;
        });
    // Set after the finished signal was connected, so that a job ending at once is not missed.
    watcher->setFuture(m_ledgerRead);
}

// The flag is raised before the wait, so a long read steps over its remaining rows and ends
// sooner. If no read was ever started, the future is a default one and the wait returns at once.
void MacImportSheet::stopLedgerRead()
{
    if (m_stopLedgerRead)
        m_stopLedgerRead->store(true);
    m_ledgerRead.waitForFinished();
}

// Takes in a finished count from any of the ways recount() has. The counts are stored first,
// because storedElsewhereText() and refreshFooter() read them from m_duplicates.
void MacImportSheet::counted(const DuplicateCounts &counts)
{
    if (!m_preview)
        return;
    m_duplicates = counts;
    m_summary->setText(L10n::mac_import_found(m_preview->result.transactions.size(), counts.exact));
    m_nearDuplicates->setText(L10n::mac_import_near_duplicates(counts.near));
    m_nearDuplicates->setVisible(counts.near > 0);
    m_storedElsewhere->setText(storedElsewhereText());
    m_storedElsewhere->setVisible(!counts.elsewhere.isEmpty());
    m_importAnyway->setVisible(!counts.elsewhere.isEmpty());
    // The first count after a read finds the phase still at parsing and opens the preview. A later
    // one, after a change of account, only needs the buttons worked out again.
    if (m_phase == Phase::parsing)
        showPreview(false);
    else
        refreshFooter();
    Q_EMIT duplicatesCounted();
}

// Accept and reject both pass through here. With the numbers raised, answers to a read or a commit
// that arrive later do not match and leave the closed sheet alone; a commit already handed to the
// store is not stopped by this.
void MacImportSheet::done(int result)
{
    // Whatever is still being read or counted for this sheet is dropped.
    ++m_generation;
    ++m_countRequest;
    m_counting->cancel();
    m_detecting->cancel();
    // The destructor waits for a ledger read still under way; told now, it ends early.
    if (m_stopLedgerRead)
        m_stopLedgerRead->store(true);
    QDialog::done(result);
}

// Starts the second read of a mapped file. importMapped() goes on when the layout is known, and
// the rows are then imported without a preview. The generation is raised here, so importMapped()
// takes it as it finds it.
void MacImportSheet::applyMapping(const ColumnMapping &mapping)
{
    if (m_phase != Phase::needsMapping || !m_preview)
        return;
    setPhase(Phase::parsing);
    // Noted before the import, since the window's month may change during it; showAddedMonths()
    // needs to know where the user was.
    m_monthAtCommit = m_scope.month();
    m_counting->cancel();
    ++m_countRequest;
    ++m_generation;
    // The mapped read wants the file's whole structure: detected again in the pool (a
    // pass over the file), while the sheet shows it is reading.
    ImportResult source;
    // Just the bytes are copied into a result of their own, so the pool works on its own object
    // and not on m_preview.
    source.csvData = m_preview->result.csvData;
    m_detecting->start(
        this, [source = std::move(source)] { return source.mappingInputs(); },
        [this, mapping](std::optional<ImportResult::MappingInputs> inputs) { importMapped(mapping, std::move(inputs)); });
}

// Does nothing unless the sheet is still waiting for the layout. Missing inputs end in the failed
// phase; otherwise the store imports the rows, and the outcome goes to fail() or finish().
void MacImportSheet::importMapped(const ColumnMapping &mapping, std::optional<ImportResult::MappingInputs> inputs)
{
    if (m_phase != Phase::parsing)
        return;
    if (!inputs) {
        fail(L10n::mac_import_unreadable());
        return;
    }
    const quint64 generation = m_generation;
    auto *watcher = new QFutureWatcher<TransactionStore::CommitOutcome>(this);
    QPointer<MacImportSheet> self(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [self, watcher, generation] {
        watcher->deleteLater();
        if (!self || watcher->isCanceled() || generation != self->m_generation)
            return;
        const TransactionStore::CommitOutcome outcome = watcher->future().result();
        // A refusal is tested first, as it has its own text; the store's last error is consulted
        // only for an import that ran and failed.
        if (outcome.refused)
            self->fail(L10n::string(u"mac_import_busy"));
        else if (outcome.failed)
            self->fail(self->failureText());
        else
            self->finish(outcome);
    });
    // The rows go to the account the sheet shows, like a previewed statement's.
    watcher->setFuture(m_store.importWithMapping(inputs->data, mapping, inputs->structure, m_targetAccountId));
}

// Hands the previewed rows to the store and returns while they are written. The checks at the top
// also stop a second click from starting a second commit. The answer arrives in committed().
void MacImportSheet::commit()
{
    if (m_phase != Phase::preview || !m_preview || m_preview->result.transactions.isEmpty() || m_committing)
        return;
    // The ids are taken before the import, so that adoptNewAccounts() can tell the accounts added
    // since by their absence from this set.
    QSet<QUuid> existingIds;
    for (const BankAccount &account : m_store.bankAccountStore().allAccounts())
        existingIds.insert(account.id());
    // Written in the pool: a large statement takes seconds. The preview stays, its commit
    // button off and the indicator on while the store imports.
    const quint64 generation = m_generation;
    // Set before the store is called, so that a refreshFooter() caused by the store's import
    // signal already sees the commit and locks the buttons.
    m_committing = true;
    m_monthAtCommit = m_scope.month();
    auto *watcher = new QFutureWatcher<TransactionStore::CommitOutcome>(this);
    QPointer<MacImportSheet> self(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [self, watcher, generation, existingIds] {
        watcher->deleteLater();
        // Closed meanwhile: the rows are stored all the same, the sheet is left alone.
        if (!self || watcher->isCanceled() || generation != self->m_generation)
            return;
        self->committed(watcher->future().result(), existingIds);
    });
    const QList<Transaction> rows = rowsToCommit();
    // Rows held back here are unknown to the store, so their number is kept and added to its
    // skipped count in finish().
    m_leftOut = m_preview->result.transactions.size() - rows.size();
    watcher->setFuture(commitImportInPool(m_store, rows, m_targetAccountId, true,
                                          m_preview->result.formerRows));
    refreshFooter();
}

// Takes the result of commit() on the GUI thread. A refused import leaves before the accounts are
// looked at. New accounts are adopted before the test for failure, so one made by an import that
// then failed gets its entity too.
void MacImportSheet::committed(const TransactionStore::CommitOutcome &outcome, const QSet<QUuid> &existingIds)
{
    m_committing = false;
    if (outcome.refused) {
        fail(L10n::string(u"mac_import_busy"));
        return;
    }
    adoptNewAccounts(existingIds);
    if (outcome.failed) {
        fail(failureText());
        return;
    }
    finish(outcome);
}

void MacImportSheet::adoptNewAccounts(const QSet<QUuid> &existingIds)
{
    // New accounts go to the entity the window shows, not to the store's active one.
    const std::optional<QUuid> entity = m_scope.entityId();
    // Without a real entity in the window there is nothing to assign to, so new accounts stay as
    // they are.
    if (!entity || *entity == FinancialEntityStore::unassignedID())
        return;
    for (const BankAccount &account : m_store.bankAccountStore().allAccounts()) {
        // A failed move leaves the account without entity, where onboarding finds it.
        if (!existingIds.contains(account.id()) && !account.entityId())
            (void)m_store.financialEntityStore().assign(account.id(), entity);
    }
    // Called once after the loop and not per account, so the store catches up with the moves in
    // one go.
    m_store.refreshAfterEntityChange();
}

// Ends both ways of importing. If the store added 40 rows and skipped 3 while the sheet held back
// 5, the message gives 40 added and 8 skipped.
void MacImportSheet::finish(const TransactionStore::CommitOutcome &outcome)
{
    m_inserted = outcome.inserted;
    m_skipped = outcome.skipped + m_leftOut;
    m_doneMessage->setText(L10n::mac_import_inserted(outcome.inserted, m_skipped));
    showAddedMonths(outcome);
    setPhase(Phase::done);
}

// Names the months that received rows and, if needed, moves the window to one of them. The label
// is cleared first, so an import that added nothing shows no line.
void MacImportSheet::showAddedMonths(const TransactionStore::CommitOutcome &outcome)
{
    m_doneMonths->clear();
    m_doneMonths->hide();
    // The commit names the months of the rows it added (rows stored before, or given a
    // counterparty number by their copy, are not among them).
    if (outcome.inserted <= 0 || outcome.addedMonths.isEmpty())
        return;
    const QList<QDateTime> &months = outcome.addedMonths;
    const QDateTime &newest = outcome.newestAdded;
    const QLocale locale = L10n::activeLocale();
    const auto label = [&locale](const QDateTime &month) { return IcuFormat::date(month, u"MMMMy", locale); };
    // A few months by name; a longer stretch as its first and last.
    constexpr qsizetype namedMonths = 3;
    // January, February and March are named one by one. January to June becomes the first and last
    // with a dash between, which counts on the list being in date order; months without rows in
    // between are not pointed out.
    QString named;
    if (months.size() <= namedMonths) {
        QStringList names;
        for (const QDateTime &month : std::as_const(months))
            names.append(label(month));
        named = names.join(QStringLiteral(", "));
    } else {
        named = label(months.first()) + QStringLiteral(" \u2013 ") + label(months.last());
    }
    QString text = L10n::format(u"mac_import_months", {named});
    // Rows added out of sight would leave the window on an empty month: it moves to the
    // newest of them (the window itself may have moved there already on a first import).
    const auto among = [&months](const QDateTime &shown) { return months.contains(MacScope::startOfMonth(shown)); };
    // Asks first about the month at the start of the import. If the user was on May and the rows
    // are of March, the line on the shown month is added; the window is moved only if it is not on
    // one of the added months already.
    if (!among(m_monthAtCommit)) {
        if (!among(m_scope.month()))
            m_scope.setMonth(MacScope::startOfMonth(newest));
        text += u'\n' + L10n::format(u"mac_import_showing_month", {m_scope.monthLabel()});
    }
    m_doneMonths->setText(text);
    m_doneMonths->show();
}

QString MacImportSheet::monthsMessage() const
{
    return m_phase == Phase::done ? m_doneMonths->text() : QString();
}

// The text is stored before the phase changes, so a listener on phaseChanged() can already read it
// through resultMessage().
void MacImportSheet::fail(const QString &message)
{
    m_failure = message;
    m_failedMessage->setText(message);
    setPhase(Phase::failed);
}

// Prefers the store's own description and falls back on a general text when there is no error or
// its description is empty.
QString MacImportSheet::failureText() const
{
    if (const std::optional<StoreFailure> &error = m_store.lastError()) {
        const QString text = error->localizedDescription();
        if (!text.isEmpty())
            return text;
    }
    return L10n::mac_import_unreadable();
}

// Gives text only in the two closing phases; in the others the answer is empty, even if a label
// still holds something.
QString MacImportSheet::resultMessage() const
{
    if (m_phase == Phase::failed)
        return m_failure;
    if (m_phase == Phase::done)
        return m_doneMessage->text();
    return {};
}

// The single place where the phase changes. It switches the page, decides between this sheet's
// frame and the mapping's own, gives Return to one button and has the footer redone. The signal
// comes last, when the sheet already shows the new phase.
void MacImportSheet::setPhase(Phase phase)
{
    m_phase = phase;
    switch (phase) {
    case Phase::picking: m_content->setCurrentIndex(0); break;
    case Phase::parsing: m_content->setCurrentWidget(m_parsing); break;
    case Phase::preview: m_content->setCurrentWidget(m_previewPane); break;
    // The mapping page has to exist before this phase is entered, here and for the size and the
    // commit button below; showPreview() creates it first.
    case Phase::needsMapping: m_content->setCurrentWidget(m_mapping); break;
    case Phase::done: m_content->setCurrentWidget(m_donePanel); break;
    case Phase::failed: m_content->setCurrentWidget(m_failedPanel); break;
    }
    // The mapping is a sheet of its own: it stands alone, with its own heading and its own
    // way out, in place of this one's.
    const bool mapping = phase == Phase::needsMapping;
    m_header->setVisible(!mapping);
    m_footerDivider->setVisible(!mapping);
    m_footer->setVisible(!mapping);
    if (mapping) {
        setWindowTitle(L10n::column_mapping_title());
        // Takes the mapping page's width and grows beyond sheetHeight only when that page asks for
        // more. Leaving the phase restores the usual size below.
        setFixedSize(MacColumnMappingSheet::sheetWidth, qMax(sheetHeight, m_mapping->sizeHint().height()));
    } else {
        setWindowTitle(L10n::mac_import_statement());
        setFixedSize(sheetWidth, sheetHeight);
    }
    // Return belongs to the phase's primary button, and to none without one.
    QPushButton *primary = phase == Phase::preview ? m_commit
        : phase == Phase::done                     ? m_done
        : phase == Phase::needsMapping             ? m_mapping->commitButton()
                                                   : nullptr;
    // Covers the buttons inside the pages too, such as the mapping's commit button. The others
    // lose the mark before the primary gets it, so two buttons do not compete for Return.
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button != primary)
            button->setDefault(false);
    if (primary)
        primary->setDefault(true);
    refreshFooter();
    Q_EMIT phaseChanged();
}

// Works the footer out afresh from phase, preview, counts and the store's state, so it can be
// called at any time and in any order. Code that changes one of these has to call it, or the
// buttons keep their old state.
void MacImportSheet::refreshFooter()
{
    const bool preview = m_phase == Phase::preview;
    m_remap->setVisible(preview);
    m_footerGap->setVisible(preview);
    m_commit->setVisible(preview);
    m_done->setVisible(m_phase == Phase::done);
    m_committingIndicator->setVisible(preview && m_committing);
    // Locked during a commit, because the rows are already on their way to the account chosen
    // before. An empty list stays disabled as well.
    m_accountPicker->setEnabled(!m_committing && m_accountPicker->count() > 0);
    // Done is the one way out of the done phase.
    m_cancel->setVisible(m_phase != Phase::done);
    // Rows being committed cannot be taken back: no Cancel that would suggest it.
    m_cancel->setEnabled(!m_committing);
    m_cancelRest->setVisible(m_filesFollow);
    m_cancelRest->setEnabled(!m_committing);
    m_remap->setEnabled(preview && m_preview && m_preview->canRemap && !m_committing);
    // Only rows stored already are skipped: one more than those is a row to add.
    const qsizetype rows = m_preview ? m_preview->result.transactions.size() : 0;
    // With 10 rows, 6 exact duplicates and 4 stored elsewhere, 10 are skipped and commit stays
    // off. Ticking the box lowers that to 6, and since 10 > 6 the button comes on.
    const qsizetype skipped = m_duplicates.exact + (m_importAnyway->isChecked() ? 0 : m_duplicates.elsewhere.size());
    m_commit->setEnabled(preview && rows > skipped && !m_store.isImporting() && !m_committing);
    m_importAnyway->setEnabled(!m_committing);
}

// Builds the page shared by the done and failed phases and adds it to the stack. The message label
// is handed back through the pointer, which must not be null, so that finish() and fail() can set
// its text later.
QWidget *MacImportSheet::resultPanel(const QString &symbol, const QString &title, QLabel **message)
{
    auto *panel = new QWidget(m_content);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(10);
    layout->addStretch(1);
    // In the theme's own colours: a tint would flood icons drawn on a filled shape.
    layout->addWidget(symbolLabel(symbol, 38, QColor(), panel), 0, Qt::AlignHCenter);
    auto *heading = new QLabel(title, panel);
    heading->setObjectName(QStringLiteral("resultTitle"));
    heading->setFont(ViewText::scaled(font(), 1.25, QFont::Bold));
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    auto *text = new QLabel(panel);
    text->setObjectName(QStringLiteral("resultMessage"));
    text->setFont(ViewText::scaled(font(), 0.95, QFont::Normal));
    text->setForegroundRole(QPalette::PlaceholderText);
    text->setTextFormat(Qt::PlainText);  // a failure names the file, as it is called
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    layout->addStretch(1);
    m_content->addWidget(panel);
    *message = text;
    return panel;
}
