#pragma once

#include "shell/MacExport.h"
#include "scope/MacScope.h"
#include "shell/MacSection.h"
#include "shell/WindowParts.h"
#include "scope/WindowSelection.h"
#include "stores/TransactionStore.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class AccountSession;
class FinancialEntity;
class MacAccountScopePicker;
class MacEntityPicker;
class MacImportSheet;
class MacPeriodPicker;
class MacSidebar;
class ModelContainer;
class QAction;
class QDialog;
class QHBoxLayout;
class QSplitter;
class QStackedWidget;
class QToolBar;
class SettingsStore;

// The content of a main window: the sidebar, the selected section, the inspector, the
// toolbar's pickers and actions, and the sheets. Owns the window's store (made by the
// start-up pass), its scope and its selection, and acts on the commands posted for its
// window. GUI thread.
class ContributionSubmitting;
class ReviewGate;

class MacImportSheet;
class MacRootView : public QWidget
{
    Q_OBJECT

public:
    // The container must outlive the view; `arguments` are the launch arguments.
    MacRootView(std::shared_ptr<ModelContainer> container, SettingsStore &settings, const QStringList &arguments,
                QWidget *parent = nullptr);
    ~MacRootView() override;

    // What the transaction store shares corrections with and asks after an import; set
    // before startUp() runs (none: nothing shared, no review gate).
    void setStoreServices(std::shared_ptr<ContributionSubmitting> contributions, std::shared_ptr<ReviewGate> reviewGate);
    // The ledger read ahead in the pool for the store startUp() makes (none: it reads it).
    void setLedgerReadAhead(std::shared_ptr<TransactionStore::ReadAhead> readAhead);
    // The user's account with the hosted backend, for the sections that ask it (none:
    // signed out).
    void setAccountSession(std::shared_ptr<AccountSession> account);

    // Fills the window's toolbar (once).
    void installToolBar(QToolBar *toolBar);
    // Makes the store and brings ledger, scope and entities in line; runs once, later
    // calls do nothing. Scheduled by the constructor.
    void startUp();

    TransactionStore *store() const { return m_store.get(); }
    MacScope &scope() const { return *m_scope; }
    WindowSelection &selection() const { return *m_selection; }
    MacSection section() const { return m_section; }
    void setSection(MacSection section);
    // Brings statement files into the ledger one after the other, each exactly as if
    // dropped on the window: the import sheet opens on the next once the store exists and
    // no other sheet is open (a drop waits for none). While several wait, the sheet says
    // which of them it reads and can cancel the rest. At most
    // MacImportSheet::maximumQueuedFiles wait; the sheet says how many more were not opened.
    void importFiles(const QStringList &paths);
    // The files still waiting for their sheet.
    qsizetype queuedFileCount() const { return m_filesToImport.size(); }

    std::shared_ptr<FinancialEntity> currentEntity() const;
    QString sectionTitle(MacSection section) const;
    QString subtitle() const;
    // Section title and subtitle, as the window shows them.
    QString windowTitleText() const;
    bool isInspectorShown() const;
    void setInspectorWanted(bool wanted);

    MacSidebar *sidebar() const { return m_sidebar; }
    QWidget *sectionView() const { return m_sectionView; }
    QWidget *inspectorPane() const;
    // The sheet opened last while it is open.
    QDialog *openSheet() const { return m_openSheet.data(); }
    QAction *uncategorizedAction() const { return m_uncategorizedAction; }
    QAction *inspectorAction() const { return m_inspectorAction; }
    MacEntityPicker *entityPicker() const { return m_entityPicker; }
    MacAccountScopePicker *accountPicker() const { return m_accountPicker; }
    MacPeriodPicker *periodPicker() const { return m_periodPicker; }

Q_SIGNALS:
    void titleChanged();
    void sectionChanged();
    void storeReady();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool isForMe(QWidget *window) const;
    void buildSectionView();
    void refreshInspector();
    void refreshChrome();
    void applyEntityChange();
    // The scope's entity and account made valid for the stored entities (MacScope::reconcile).
    void reconcileScope();
    void ledgerChanged();
    void groupRecurringSeries();
    // The start's work in the pool that no first figure needs (the recurring series, the
    // classifier's model), begun once the journal shows its figures: until then it would
    // take a core and memory from them.
    void startBackgroundWork();
    void presentSheet(WindowSheet sheet, const QString &title);
    void importNextFile();
    void handleExport(const QVariant &object);
    SectionContext &context();

    std::shared_ptr<ModelContainer> m_container;
    SettingsStore &m_settings;
    std::unique_ptr<TransactionStore> m_store;
    MacScope *m_scope;
    WindowSelection *m_selection;
    MacSection m_section;
    bool m_inspectorWanted = false;
    bool m_startedUp = false;
    bool m_backgroundWorkStarted = false;  // the start's series and model may take a core
    std::shared_ptr<ContributionSubmitting> m_contributions;
    std::shared_ptr<AccountSession> m_account;
    std::shared_ptr<ReviewGate> m_reviewGate;
    std::shared_ptr<TransactionStore::ReadAhead> m_ledgerReadAhead;
    qint64 m_transactionCount = 0;
    std::unique_ptr<SectionContext> m_context;

    MacSidebar *m_sidebar;
    QSplitter *m_splitter;
    QStackedWidget *m_detail;
    QWidget *m_busy;
    QWidget *m_sectionView = nullptr;
    QStackedWidget *m_inspector;
    QWidget *m_inspectorView = nullptr;

    QToolBar *m_toolBar = nullptr;
    QHBoxLayout *m_pickerRow = nullptr;
    MacEntityPicker *m_entityPicker = nullptr;
    MacAccountScopePicker *m_accountPicker = nullptr;
    MacPeriodPicker *m_periodPicker = nullptr;
    QWidget *m_sectionSlot = nullptr;
    QHBoxLayout *m_sectionSlotLayout = nullptr;
    QAction *m_uncategorizedAction = nullptr;
    QAction *m_importAction = nullptr;
    QAction *m_newTransactionAction = nullptr;
    QAction *m_inspectorAction = nullptr;
    QPointer<QDialog> m_openSheet;
    QStringList m_filesToImport;
    // The files given since none waited: how many, how many had a sheet, how many were
    // not taken for want of room.
    struct ImportBatch
    {
        qsizetype total = 0;
        qsizetype opened = 0;
        qsizetype leftOut = 0;
    } m_batch;
    QPointer<MacImportSheet> m_batchSheet;  // the sheet of the batch's latest file
};
