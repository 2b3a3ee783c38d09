#pragma once

#include "import/AdaptiveCSVParser.h"
#include "import/ImportResult.h"
#include "model/BankAccount.h"
#include "stores/TransactionStore.h"

#include <QDateTime>
#include <QDialog>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

class LatestRun;
class QCheckBox;
class MacColumnMappingSheet;
class MacDropZone;
class MacScope;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class TransactionStore;

// The window-modal sheet that brings one statement file into the ledger: picking (the
// drop zone), parsing, preview (target account, the rows stored already, which the
// import skips, and apart from them those that only share a stored row's day and amount,
// which it adds; the first rows), done or failed; a CSV of unknown layout goes to the
// column mapping first, which then stands alone in the sheet (its heading and buttons in
// place of the sheet's). Import is on while a row would be added, and the done phase offers only
// Done; when none of the added rows falls in the scope's month, the scope moves to the
// newest one's and the done phase says so, with the months added. Reading and
// storing are the store's: the file is read off the GUI thread, its duplicates are
// counted off it too (the preview shows with the first count), a mapped file is read
// again off it, and a late answer (from an older read or count, or after the sheet
// closed) is dropped. A commit (written in the pool too, the preview showing meanwhile)
// or mapped import that has started stores its rows even when the sheet closes meanwhile.
// When the store has not loaded the ledger, the count reads it in the thread pool on a
// context of its own over the store's container, and keeps that copy for recounts until
// the store's data changes; the destructor waits for such a read (it is told to stop),
// so the container need only outlive the sheet.
// Store and scope must outlive the sheet. GUI thread.
class MacImportSheet : public QDialog
{
    Q_OBJECT

public:
    enum class Phase { picking, parsing, preview, needsMapping, done, failed };

    struct ImportPreview
    {
        QUuid id;  // new for every preview
        ImportResult result;
        QString filename;
        // Whether the statement kept its CSV bytes, so it can be mapped again.
        bool canRemap = false;
    };

    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 440;
    static constexpr int listedRows = 50;
    static constexpr int sampleRows = 3;  // per column in the mapping
    // The most files that wait for a sheet at a time (the window's queue).
    static constexpr qsizetype maximumQueuedFiles = 100000;

    MacImportSheet(TransactionStore &store, MacScope &scope, QWidget *parent = nullptr);
    ~MacImportSheet() override;

    // The active accounts the rows may go to (accountsForScope), in the store's order.
    QList<BankAccount> accountsInScope() const;
    // The accounts the picker offers: those in scope, and the stored account the
    // statement names for itself when it is of another entity.
    const QList<BankAccount> &offeredAccounts() const { return m_offered; }
    // The stored account whose number the statement names for itself (IBAN compared
    // without spaces and case), in whatever entity it is (of several, the one of the
    // scope's entity, else the first); none when the file names none or names one that
    // is not stored.
    const std::optional<BankAccount> &namedAccount() const { return m_namedAccount; }
    // Every stored account of that number: two when two environments keep it.
    const QList<BankAccount> &namedAccounts() const { return m_namedAccounts; }
    // Starts reading the file; returns at once.
    void handlePickedFile(const QString &path);
    // One of several files given at once: which (from 1) of how many, and how many more
    // were not taken. The sheet says so, and while files follow this one it offers to
    // cancel them (cancelRestRequested, then the sheet closes).
    void showQueue(qsizetype position, qsizetype total, qsizetype leftOut);
    QLabel *queuePosition() const { return m_queuePosition; }
    QLabel *filesLeftOut() const { return m_filesLeftOut; }
    QPushButton *cancelRestButton() const { return m_cancelRest; }

    Phase phase() const { return m_phase; }
    const std::optional<ImportPreview> &preview() const { return m_preview; }
    std::optional<QUuid> targetAccountId() const { return m_targetAccountId; }
    // The latest count that landed, of rows stored already (the import skips them); a new
    // target account's arrives a moment later.
    qsizetype duplicateCount() const { return m_duplicates.exact; }
    // Of the same count, the rows that only share a stored row's day and amount.
    qsizetype nearDuplicateCount() const { return m_duplicates.near; }
    // Of the same count, the rows stored already in another account: left out of the
    // commit unless the user ticks importAnyway().
    qsizetype storedElsewhereCount() const { return m_duplicates.elsewhere.size(); }
    // Whether the ledger is being read in the pool for a count.
    bool isReadingLedger() const { return m_readingLedger; }
    // The failed phase's message, or the done phase's count line.
    QString resultMessage() const;
    // The done phase's line on the months of the added rows (and the month the window
    // moved to, when it moved); empty without added rows.
    QString monthsMessage() const;

    MacDropZone *dropZone() const { return m_dropZone; }
    QComboBox *accountPicker() const { return m_accountPicker; }
    QTreeWidget *previewList() const { return m_list; }
    QLabel *summary() const { return m_summary; }
    // The near duplicates' line, hidden without any.
    QLabel *nearDuplicates() const { return m_nearDuplicates; }
    // The rows stored in other accounts, which of them, and the box that imports them all
    // the same; both hidden without any.
    QLabel *storedElsewhere() const { return m_storedElsewhere; }
    QCheckBox *importAnyway() const { return m_importAnyway; }
    QLabel *warnings() const { return m_warnings; }
    // How many rows are in another currency than the target's entity, and whether the
    // statement itself is; hidden when every row is in its currency.
    QLabel *currencyLines() const { return m_currencyLines; }
    // Says where the rows go while there is no account to choose.
    QLabel *noAccountNote() const { return m_noAccountNote; }
    // Which account the statement names for itself, set against the one picked; hidden
    // when the file names none.
    QLabel *accountCheck() const { return m_accountCheck; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *remapButton() const { return m_remap; }
    QPushButton *commitButton() const { return m_commit; }
    QPushButton *doneButton() const { return m_done; }
    // Only in the needs-mapping phase.
    MacColumnMappingSheet *mappingSheet() const { return m_mapping; }

    void done(int result) override;

Q_SIGNALS:
    void phaseChanged();
    void duplicatesCounted();
    void cancelRestRequested();

private:
    void parseStatement(const QString &path);
    // What a read gives the sheet: the result and the account its statement names,
    // matched in the pool where it was read.
    struct Read
    {
        std::optional<ImportResult> result;
        std::optional<QString> statementNumber;
        QList<BankAccount> namedAccounts;  // every stored account of the statement's number
    };
    void readFinished(quint64 generation, Read read, const QString &filename);
    void applyMapping(const ColumnMapping &mapping);
    void importMapped(const ColumnMapping &mapping, std::optional<ImportResult::MappingInputs> inputs);
    void commit();
    void committed(const TransactionStore::CommitOutcome &outcome, const QSet<QUuid> &existingIds);
    void adoptNewAccounts(const QSet<QUuid> &existingIds);
    void setTarget(const std::optional<QUuid> &accountId);
    void recount();
    void countAgainst(const QList<Transaction> &ledger);
    void readLedgerAndCount();
    void stopLedgerRead();
    void counted(const DuplicateCounts &counts);
    void showPreview(bool mapping);
    void finish(const TransactionStore::CommitOutcome &outcome);
    void showAddedMonths(const TransactionStore::CommitOutcome &outcome);
    void fail(const QString &message);
    void setPhase(Phase phase);
    void refreshFooter();
    void showCurrencyLines();
    void showAccountCheck();
    QString storedElsewhereText() const;
    QList<Transaction> rowsToCommit() const;
    QString currencyText();
    QString failureText() const;
    QWidget *resultPanel(const QString &symbol, const QString &title, QLabel **message);

    TransactionStore &m_store;
    MacScope &m_scope;
    Phase m_phase = Phase::picking;
    std::optional<ImportPreview> m_preview;
    std::optional<QUuid> m_targetAccountId;
    QList<BankAccount> m_offered;
    std::optional<QString> m_statementNumber;  // normalised
    std::optional<BankAccount> m_namedAccount;
    QList<BankAccount> m_namedAccounts;  // every stored account of the statement's number
    DuplicateCounts m_duplicates;
    qint64 m_inserted = 0;
    qint64 m_skipped = 0;
    qint64 m_leftOut = 0;  // stored in other accounts, not committed
    QString m_failure;
    quint64 m_generation = 0;

    QWidget *m_header;
    QWidget *m_footerDivider;
    QWidget *m_footer;
    QStackedWidget *m_content;
    MacDropZone *m_dropZone;
    QWidget *m_parsing;
    QWidget *m_previewPane;
    QLabel *m_fileName;
    QLabel *m_bank;
    QComboBox *m_accountPicker;
    QLabel *m_summary;
    QLabel *m_nearDuplicates;
    QLabel *m_storedElsewhere;
    QCheckBox *m_importAnyway;
    QLabel *m_warnings;  // the reader's warnings, hidden without any
    QLabel *m_currencyLines = nullptr;
    QLabel *m_noAccountNote;
    QLabel *m_accountCheck;
    QTreeWidget *m_list;
    QWidget *m_donePanel;
    QLabel *m_doneMessage = nullptr;
    QLabel *m_doneMonths = nullptr;
    QWidget *m_failedPanel;
    QLabel *m_failedMessage = nullptr;
    MacColumnMappingSheet *m_mapping = nullptr;
    QPushButton *m_cancel;
    QPushButton *m_cancelRest;
    QLabel *m_queuePosition;
    QLabel *m_filesLeftOut;
    bool m_filesFollow = false;
    QPushButton *m_remap;
    QPushButton *m_commit;
    QPushButton *m_done;
    QWidget *m_footerGap;
    QProgressBar *m_committingIndicator = nullptr;  // while the rows are written
    bool m_committing = false;
    QDateTime m_monthAtCommit;  // the scope's month when the rows went in
    LatestRun *m_counting;
    // The ledger read in the pool for counting, and the data version it was read at.
    struct LedgerCount
    {
        std::optional<QList<Transaction>> ledger;  // none: not read
        DuplicateCounts count;
    };
    QFuture<LedgerCount> m_ledgerRead;
    std::shared_ptr<std::atomic_bool> m_stopLedgerRead;
    std::optional<QList<Transaction>> m_ledgerCopy;
    QUuid m_ledgerCopyVersion;
    quint64 m_countRequest = 0;
    bool m_readingLedger = false;
    bool m_recountAfterRead = false;
    LatestRun *m_detecting;  // the whole structure for a mapped read
};
