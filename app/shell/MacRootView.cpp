/*
 * Wires one window together: sidebar, section view, inspector, toolbar pickers and sheets around a
 * transaction store. The constructor lays out an empty shell and leaves the store to a zero timer,
 * so the setters that feed the store must be called before the event loop runs. Afterwards,
 * changes flow in from the scope, the selection, the store's refresh signals and the shared
 * command centre, and end in a rebuilt section, a fresh inspector or refreshed toolbar and
 * sidebar. Sections and sheets reach the store through one shared context that holds it by
 * reference, which fixes the order of teardown. Files to import wait in a queue that moves on as
 * sheets close.
 */
#include "shell/MacRootView.h"

#include "analysis/RecurringTransactionDetector.h"
#include "categorization/MLCategorizationService.h"
#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "data/BackupService.h"
#include "localization/L10n.h"
#include "model/EntityKind.h"
#include "model/FinancialEntity.h"
#include "persistence/ModelContainer.h"
#include "planning/NetWorthHistoryService.h"
#include "sections/emergencyFund/MacEmergencyFundView.h"
#include "sections/journal/MacJournalView.h"
#include "sheets/ComingSoonSheet.h"
#include "sheets/import/MacDropZone.h"
#include "sheets/import/MacImportSheet.h"
#include "shell/CommandCenter.h"
#include "shell/MacAccountScopePicker.h"
#include "shell/MacEntityPicker.h"
#include "shell/MacPeriodPicker.h"
#include "shell/MacSidebar.h"
#include "shell/RootLaunchOptions.h"
#include "shell/ToolbarFit.h"
#include "stores/BankAccountStore.h"
#include "stores/EntityMigrationService.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"
#include "system/WidgetDataProvider.h"
#include "widgets/MacInspectorPlaceholder.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolIcons.h"

#include <QAction>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// Runs without a store, so whatever is called from here has to cope with a null m_store. The
// section and the first month come from the launch arguments; the section's view is built later,
// in startUp().
MacRootView::MacRootView(std::shared_ptr<ModelContainer> container, SettingsStore &settings,
                         const QStringList &arguments, QWidget *parent)
    : QWidget(parent)
    , m_container(std::move(container))
    , m_settings(settings)
    , m_scope(new MacScope(RootLaunchOptions::startMonth(arguments, Clock::now()), settings, arguments, this))
    , m_selection(new WindowSelection(this))
    , m_section(RootLaunchOptions::section(arguments))
    , m_sidebar(new MacSidebar(this))
    , m_splitter(new QSplitter(Qt::Horizontal, this))
    , m_detail(new QStackedWidget(this))
    , m_inspector(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("rootView"));
    // A statement file dropped on the window opens the import sheet with it.
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    m_sidebar->setMinimumWidth(200);
    m_sidebar->setMaximumWidth(280);
    m_inspector->setObjectName(QStringLiteral("inspector"));
    m_inspector->setMinimumWidth(280);
    m_inspector->setMaximumWidth(460);
    m_detail->setObjectName(QStringLiteral("detail"));

    // Until the store exists the detail column only shows that it is on its way.
    m_busy = new QWidget(m_detail);
    auto *busyLayout = new QVBoxLayout(m_busy);
    auto *bar = new QProgressBar(m_busy);
    bar->setObjectName(QStringLiteral("busyIndicator"));
    // An equal minimum and maximum of 0 puts QProgressBar in its indeterminate state, which suits
    // a wait of unknown length.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(160);
    busyLayout->addStretch(1);
    busyLayout->addWidget(bar, 0, Qt::AlignCenter);
    busyLayout->addStretch(1);
    m_detail->addWidget(m_busy);

    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detail);
    m_splitter->addWidget(m_inspector);
    // The sidebar (index 0) and the detail column (index 1) cannot be dragged down to nothing; the
    // inspector (index 2) keeps the splitter's default. The stretch factor on index 1 gives extra
    // window width to the detail column.
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({220, 800, 340});

    // The placeholder stands in while there is no store, since the real inspector is built from
    // context(), which needs one. refreshInspector() replaces it.
    m_inspectorView = new MacInspectorPlaceholder(m_inspector);
    m_inspector->addWidget(m_inspectorView);

    m_sidebar->setCurrentSection(m_section);
    connect(m_sidebar, &MacSidebar::sectionChosen, this, &MacRootView::setSection);
    connect(m_sidebar, &MacSidebar::onboardingRequested, this,
            [this] { presentSheet(WindowSheet::entityOnboarding, L10n::entity_onboarding_cta()); });

    // The command centre is one object for all windows, so each of these handlers first asks
    // isForMe() whether the command was posted for this window. Without that test one menu command
    // would act in every open window.
    CommandCenter &center = CommandCenter::instance();
    connect(&center, &CommandCenter::quickEntryRequested, this, [this](QWidget *window) {
        if (isForMe(window))
            presentSheet(WindowSheet::quickEntry, L10n::mac_new_transaction());
    });
    connect(&center, &CommandCenter::importRequested, this, [this](QWidget *window) {
        if (isForMe(window))
            presentSheet(WindowSheet::import, L10n::mac_import_statement());
    });
    connect(&center, &CommandCenter::eraseRequested, this, [this](QWidget *window) {
        if (isForMe(window))
            presentSheet(WindowSheet::erase, L10n::erase_all_data());
    });
    connect(&center, &CommandCenter::exportRequested, this, [this](QWidget *window, const QVariant &object) {
        if (isForMe(window))
            handleExport(object);
    });
    connect(&center, &CommandCenter::stepMonthRequested, this, [this](QWidget *window, const QVariant &step) {
        if (!isForMe(window))
            return;
        // Only whole-number variants are taken; a string or a floating-point step is dropped
        // rather than converted. With the current month showing, a step of 1 stops below while a
        // step of -1 goes through.
        const int type = step.metaType().id();
        if (type != QMetaType::Int && type != QMetaType::LongLong)
            return;
        // Forward no further than the toolbar's next-month button goes.
        const int months = int(step.toLongLong());
        if (months > 0 && m_scope->showsCurrentMonth())
            return;
        m_scope->stepMonth(months);
    });
    connect(&center, &CommandCenter::currentMonthRequested, this, [this](QWidget *window) {
        if (isForMe(window))
            m_scope->setMonth(MacScope::startOfMonth(Clock::now()));
    });
    // The payload is a section's raw value. Text that matches no section, and a section hidden for
    // the current entity, leave the window where it is.
    connect(&center, &CommandCenter::sectionRequested, this, [this](QWidget *window, const QVariant &object) {
        if (!isForMe(window) || object.metaType().id() != QMetaType::QString)
            return;
        const std::optional<MacSection> section = fromRawValue<MacSection>(object.toString());
        if (section && !MacSectionInfo::isHidden(*section, currentEntity()))
            setSection(*section);
    });

    // The inspector follows the selection: it opens when there is a single selected item and
    // closes when there is none, overriding whatever the toolbar button last set.
    connect(m_selection, &WindowSelection::changed, this, [this] {
        setInspectorWanted(m_selection->single().has_value());
    });
    connect(m_scope, &MacScope::entityIdChanged, this, &MacRootView::applyEntityChange);
    // Keeps the button in step when the filter changes elsewhere, as when setSection() clears it.
    // setChecked() emits toggled only on a real change, so the path from scope to button and back
    // to scope comes to rest.
    connect(m_scope, &MacScope::uncategorizedOnlyChanged, this, [this] {
        if (m_uncategorizedAction)
            m_uncategorizedAction->setChecked(m_scope->uncategorizedOnly());
    });

    refreshChrome();
    // A zero timer fires once control is back in the event loop. That gives the caller time to
    // hand over services, the ledger read ahead and the toolbar after construction.
    QTimer::singleShot(0, this, &MacRootView::startUp);
}

// Members, m_store among them, are destroyed before the QWidget base deletes its children. Any
// child that still refers to the store therefore has to be deleted here by hand, while the store
// is alive.
MacRootView::~MacRootView()
{
    // An open sheet holds the store by reference, and may wait for its read over the
    // container: it goes before either.
    delete m_openSheet.data();
    // Section views hold the store by reference: they go first.
    delete m_sectionView;
    m_sectionView = nullptr;
    delete m_inspectorView;
    m_inspectorView = nullptr;
    delete m_entityPicker;
    m_entityPicker = nullptr;
    // The account picker stays in the toolbar, so it is detached from the store instead of being
    // deleted.
    if (m_accountPicker)
        m_accountPicker->setStore(nullptr);
}

// A null window matches no view, so a command posted without a target is ignored here.
bool MacRootView::isForMe(QWidget *window) const
{
    return window && window == this->window();
}

// Made on first use and then kept, with references to the store and the scope, so it may be called
// only once startUp() has set m_store. The selection is worked out anew on each call from
// m_section; a caller that changes section must set m_section first, or the new view gets the
// selection meant for the old one.
SectionContext &MacRootView::context()
{
    Q_ASSERT(m_store);
    if (!m_context) {
        m_context = std::make_unique<SectionContext>(SectionContext{*m_store, *m_scope, nullptr, {}, m_account});
        m_context->setToolbarWidget = [this](QWidget *widget) {
            if (!m_sectionSlotLayout)
                return;
            while (QLayoutItem *item = m_sectionSlotLayout->takeAt(0)) {
                // Deleting a layout item leaves its widget alive, still a child of the slot.
                // Without hiding it, the previous section's controls would stay on screen under
                // the new ones.
                if (item->widget())
                    item->widget()->hide();
                delete item;
            }
            if (widget) {
                m_sectionSlotLayout->addWidget(widget);
                widget->show();
            }
        };
    }
    m_context->selection = MacSectionInfo::listsTransactions(m_section) ? m_selection : nullptr;
    return *m_context;
}

// Works on either side of startUp(). Before it, the account picker starts with a null store and
// startUp() supplies one later; after it, the ledgerChanged() call at the end adds the entity
// picker, which cannot exist without a store.
void MacRootView::installToolBar(QToolBar *toolBar)
{
    Q_ASSERT(!m_toolBar);
    m_toolBar = toolBar;
    toolBar->setObjectName(QStringLiteral("mainToolBar"));
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    auto *pickers = new QWidget(toolBar);
    m_pickerRow = new QHBoxLayout(pickers);
    m_pickerRow->setContentsMargins(0, 0, 0, 0);
    m_pickerRow->setSpacing(8);
    m_accountPicker = new MacAccountScopePicker(m_store ? &m_store->bankAccountStore() : nullptr, *m_scope, pickers);
    m_periodPicker = new MacPeriodPicker(*m_scope, pickers);
    m_pickerRow->addWidget(m_accountPicker);
    m_pickerRow->addWidget(m_periodPicker);
    toolBar->addWidget(pickers);

    // The expanding spacer takes up the free width and so pushes the section slot and the buttons
    // to the far end of the toolbar.
    auto *spacer = new QWidget(toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar->addWidget(spacer);
    m_sectionSlot = new QWidget(toolBar);
    m_sectionSlot->setObjectName(QStringLiteral("sectionToolbarSlot"));
    m_sectionSlotLayout = new QHBoxLayout(m_sectionSlot);
    m_sectionSlotLayout->setContentsMargins(0, 0, 0, 0);
    toolBar->addWidget(m_sectionSlot);

    m_uncategorizedAction = toolBar->addAction(SymbolIcons::icon(u"questionmark.folder"), L10n::mac_uncategorized_only());
    m_uncategorizedAction->setObjectName(QStringLiteral("action.uncategorizedOnly"));
    m_uncategorizedAction->setCheckable(true);
    m_uncategorizedAction->setToolTip(L10n::mac_uncategorized_only_help());
    // toggled also fires when code changes the check state, not just on a click. refreshChrome()
    // blocks the action's signals for that reason.
    connect(m_uncategorizedAction, &QAction::toggled, this, [this](bool on) { m_scope->setUncategorizedOnly(on); });

    m_importAction = toolBar->addAction(SymbolIcons::icon(u"square.and.arrow.down"), L10n::mac_import_statement());
    m_importAction->setObjectName(QStringLiteral("action.toolbarImport"));
    m_importAction->setToolTip(L10n::mac_import_statement());
    connect(m_importAction, &QAction::triggered, this,
            [this] { presentSheet(WindowSheet::import, L10n::mac_import_statement()); });

    m_newTransactionAction = toolBar->addAction(SymbolIcons::icon(u"plus"), L10n::mac_new_transaction());
    m_newTransactionAction->setObjectName(QStringLiteral("action.toolbarNewTransaction"));
    m_newTransactionAction->setToolTip(L10n::mac_new_transaction());
    connect(m_newTransactionAction, &QAction::triggered, this,
            [this] { presentSheet(WindowSheet::quickEntry, L10n::mac_new_transaction()); });

    m_inspectorAction = toolBar->addAction(SymbolIcons::icon(u"sidebar.trailing"), L10n::mac_inspector());
    m_inspectorAction->setObjectName(QStringLiteral("action.toggleInspector"));
    m_inspectorAction->setToolTip(L10n::mac_inspector_help());
    connect(m_inspectorAction, &QAction::triggered, this, [this] { setInspectorWanted(!m_inspectorWanted); });
    // In a narrow window, or in a language of long words, the buttons drop their text
    // before any of them would go behind the toolbar's "»": first those whose icon says
    // what they do (the side panel, the arrow into the tray, the plus), the filter's last.
    new ToolbarFit(toolBar, {m_inspectorAction, m_importAction, m_newTransactionAction, m_uncategorizedAction});

    if (m_store)
        ledgerChanged();
    refreshChrome();
}

void MacRootView::setStoreServices(std::shared_ptr<ContributionSubmitting> contributions,
                                   std::shared_ptr<ReviewGate> reviewGate)
{
    m_contributions = std::move(contributions);
    m_reviewGate = std::move(reviewGate);
}

void MacRootView::setLedgerReadAhead(std::shared_ptr<TransactionStore::ReadAhead> readAhead)
{
    m_ledgerReadAhead = std::move(readAhead);
}

// May be called after the context exists, in which case the context is updated in place. Before
// that the session is merely stored, and context() copies it in when it is first called.
void MacRootView::setAccountSession(std::shared_ptr<AccountSession> account)
{
    m_account = std::move(account);
    if (m_context)
        m_context->account = m_account;
}

void MacRootView::startUp()
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "MacRootView", "used off the GUI thread");
    if (m_startedUp)
        return;
    m_startedUp = true;

    // The window's cascade asks the on-device classifier; without one its classifier
    // step would never answer.
    TransactionStore::Services services;
    services.classifier = std::make_shared<MLCategorizationService>();
    services.backup = std::make_shared<BackupService>(m_container->mainContext(), m_settings);
    services.widgetFeed = std::make_shared<WidgetDataFeed>();
    services.contributions = m_contributions;
    services.reviewGate = m_reviewGate;
    // The read-ahead is handed over for good: the member is empty afterwards, so the view does not
    // keep the rows alive beside the store.
    services.readAhead = std::move(m_ledgerReadAhead);
    auto store = std::make_unique<TransactionStore>(m_container->mainContext(), m_settings, std::move(services));
    // This upkeep runs on a local store, before m_store is set and before its signals are
    // connected. The rows it changes thus cause no refresh in this view, and code that tests
    // m_store still sees no store.
    store->migrateOldCategories();
    store->removeDuplicateTransactions();
    m_store = std::move(store);

    // Nothing below may run before the store is whole.
    reconcileScope();
    // Needs the scope reconciled first, because the rows that decide the month are those of the
    // scope's entity.
    m_scope->snapToLatestMonthOfNewestFirst(m_store->transactions(m_scope->entityId()));
    // Today's net-worth snapshot; a failure is the history's own to report and keeps the
    // window going.
    if (const auto recorded = NetWorthHistoryService::recordSnapshot(
            m_container->mainContext(), m_store->financialEntityStore().defaultEntityId(), Clock::now(),
            QTimeZone::systemTimeZone());
        !recorded.ok())
        qWarning("Net-worth snapshot not recorded: %s", qPrintable(recorded.error().detail()));

    // Also the start of the relay between windows. Say windows A and B share a container: a change
    // in A sets the flag and emits, B refreshes its store, and if that fires B's own handler, B
    // updates itself and stops at the flag. Without it the two would keep refreshing each other.
    // The flag is static because it has to be seen by all windows.
    connect(m_store.get(), &TransactionStore::refreshTriggerChanged, this, [this] {
        ledgerChanged();
        groupRecurringSeries();
        // Other windows over the same ledger keep caches of their own: tell them, once.
        static bool relaying = false;
        if (relaying)
            return;
        relaying = true;
        Q_EMIT CommandCenter::instance().ledgerChanged(m_container.get(), this);
        relaying = false;
    });
    // Windows are matched by the container's address, so a window over another ledger ignores the
    // signal. The origin test keeps the sender from refreshing the store that has just reported
    // the change.
    connect(&CommandCenter::instance(), &CommandCenter::ledgerChanged, this,
            [this](const void *container, QObject *origin) {
                if (origin != this && container == m_container.get() && m_store)
                    m_store->refreshAfterEntityChange();
            });
    connect(&m_store->financialEntityStore(), &FinancialEntityStore::refreshTriggerChanged, this, [this] {
        // The first entity made (here or in another window) is the one the window shows.
        if (!m_scope->entityId() && !m_store->financialEntityStore().isLegacyMode())
            reconcileScope();
    });
    // Qt calls slots in the order they were connected, so this runs after the handler above. The
    // sidebar and title are then drawn for the entity that reconcileScope() has just chosen.
    connect(&m_store->financialEntityStore(), &FinancialEntityStore::refreshTriggerChanged, this,
            &MacRootView::refreshChrome);
    if (m_accountPicker)
        m_accountPicker->setStore(&m_store->bankAccountStore());

    m_detail->setCurrentWidget(m_busy);
    ledgerChanged();
    buildSectionView();
    refreshInspector();
    Q_EMIT storeReady();
    // Files given before the ledger was open, after a sheet that opens with the window.
    QTimer::singleShot(0, this, &MacRootView::importNextFile);

    if (EntityMigrationService::needsOnboarding(*m_store))
        presentSheet(WindowSheet::entityOnboarding, L10n::entity_onboarding_cta());
    startBackgroundWork();
}

// While the journal is computing, this looks again every 20 ms. Any other section, or none, fails
// the cast and the work begins at once. Setting the flag is what lets groupRecurringSeries()
// through, so it has to come before that call.
void MacRootView::startBackgroundWork()
{
    if (const auto *journal = qobject_cast<const MacJournalView *>(m_sectionView); journal && journal->isComputing()) {
        QTimer::singleShot(20, this, &MacRootView::startBackgroundWork);
        return;
    }
    m_backgroundWorkStarted = true;
    groupRecurringSeries();
    if (m_store)
        m_store->initializeML();
}

// Brings month, pickers and chrome in line with the stored rows. The month moves just when the
// count leaves zero: 0 to 120 rows snaps to the latest month with data, 120 to 121 leaves the
// user's month alone. After an erase the count is 0 again, so the next import snaps once more.
void MacRootView::ledgerChanged()
{
    if (!m_store)
        return;
    // A first import moves the month back to the data.
    const qint64 count = m_store->transactionCount();
    if (m_transactionCount == 0 && count >= 1)
        m_scope->snapToLatestMonthOfNewestFirst(m_store->transactions());
    m_transactionCount = count;

    // The entity picker needs both toolbar and store, which can arrive in either order. Whichever
    // comes second leads here and creates it; later calls refresh it.
    if (m_toolBar && !m_entityPicker) {
        m_entityPicker = new MacEntityPicker(
            m_store->financialEntityStore(), [this](const std::optional<QUuid> &id) { return m_store->accountIds(id); },
            *m_scope, m_pickerRow->parentWidget());
        m_pickerRow->insertWidget(0, m_entityPicker);
        // Made after the rest of the toolbar, it would come last in the Tab order; it
        // comes where it stands, before the account picker.
        if (m_accountPicker && m_periodPicker) {
            QWidget::setTabOrder(m_entityPicker, m_accountPicker);
            QWidget::setTabOrder(m_accountPicker, m_periodPicker->previousButton());
            QWidget::setTabOrder(m_periodPicker->previousButton(), m_periodPicker->nextButton());
        }
    } else if (m_entityPicker) {
        m_entityPicker->refresh();
    }
    if (m_accountPicker)
        m_accountPicker->refresh();
    refreshChrome();
}

std::shared_ptr<FinancialEntity> MacRootView::currentEntity() const
{
    if (!m_store)
        return nullptr;
    return m_store->financialEntityStore().entity(m_scope->entityId());
}

// The emergency fund goes by another name for organisations and businesses; personal and household
// entities, or no entity at all, fall through to the section's usual title. The switch has no
// default label, so a compiler that checks enum switches can point out a new kind left unhandled.
QString MacRootView::sectionTitle(MacSection section) const
{
    if (section == MacSection::emergencyFund) {
        if (const auto entity = currentEntity()) {
            switch (entity->kind()) {
            case EntityKind::nonprofit:
            case EntityKind::foundation:
            case EntityKind::clubOrAssociation:
                return L10n::operating_reserve();
            case EntityKind::soleProprietorship:
            case EntityKind::company:
            case EntityKind::other:
                return L10n::cash_reserve();
            case EntityKind::personal:
            case EntityKind::household:
                break;
            }
        }
    }
    return MacSectionInfo::title(section);
}

// The order of the tests matters: a section that spans all entities says so even while one entity
// is selected. An entity whose name equals its kind, ignoring case, is shown once; for instance
// "household" of kind "Household" gives "household", while "Garden" would give "Garden ·
// Household".
QString MacRootView::subtitle() const
{
    if (!m_store)
        return {};
    FinancialEntityStore &entities = m_store->financialEntityStore();
    if (entities.isLegacyMode())
        return {};
    if (MacSectionInfo::spansAllEntities(m_section))
        return L10n::section_scope_global();
    if (m_scope->entityId() == FinancialEntityStore::unassignedID())
        return L10n::entity_unassigned();
    if (const auto entity = currentEntity()) {
        const QString kind = displayName(entity->kind());
        if (entity->displayName().compare(kind, Qt::CaseInsensitive) == 0)
            return entity->displayName();
        return entity->displayName() + QStringLiteral(" · ") + kind;
    }
    return {};
}

QString MacRootView::windowTitleText() const
{
    const QString sub = subtitle();
    const QString title = sectionTitle(m_section);
    return sub.isEmpty() ? title : title + QStringLiteral(" — ") + sub;
}

// m_section is set first because the title, the context and the inspector's visibility all read
// it. Before the store exists the choice is just remembered, and startUp() builds the view for it.
void MacRootView::setSection(MacSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    // The filter's button is hidden in sections that do not list transactions. Clearing the filter
    // here keeps it from staying on with no control in sight to turn it off.
    if (!MacSectionInfo::listsTransactions(section))
        m_scope->setUncategorizedOnly(false);
    m_sidebar->setCurrentSection(section);
    buildSectionView();
    refreshInspector();
    refreshChrome();
    Q_EMIT sectionChanged();
}

void MacRootView::buildSectionView()
{
    if (!m_store)
        return;
    // The slot is emptied while the old view still exists, and before the new view is built, which
    // may fill the slot with controls of its own.
    if (m_context)
        m_context->setToolbarWidget(nullptr);
    if (m_sectionView) {
        m_detail->removeWidget(m_sectionView);
        delete m_sectionView;
        m_sectionView = nullptr;
    }
    m_sectionView = WindowParts::buildSection(m_section, sectionTitle(m_section), context(), m_detail);
    m_sectionView->setObjectName(QStringLiteral("section.") + rawValue(m_section));
    m_detail->addWidget(m_sectionView);
    m_detail->setCurrentWidget(m_sectionView);
}

// What the user wants and what the section allows are kept apart. An inspector opened in the
// journal disappears in a section without transactions, yet m_inspectorWanted stays true and it
// returns with the next section that lists them.
bool MacRootView::isInspectorShown() const
{
    return m_inspectorWanted && MacSectionInfo::listsTransactions(m_section);
}

QWidget *MacRootView::inspectorPane() const
{
    return m_inspector;
}

void MacRootView::setInspectorWanted(bool wanted)
{
    m_inspectorWanted = wanted;
    m_inspector->setVisible(isInspectorShown());
}

// Rebuilt rather than updated, so that it gets the context for the present section. Must follow
// any change of m_section or the arrival of the store.
void MacRootView::refreshInspector()
{
    const bool real = m_store && MacSectionInfo::listsTransactions(m_section);
    if (m_inspectorView) {
        m_inspector->removeWidget(m_inspectorView);
        delete m_inspectorView;
    }
    m_inspectorView = real ? WindowParts::buildInspector(context(), m_inspector) : new MacInspectorPlaceholder(m_inspector);
    m_inspector->addWidget(m_inspectorView);
    m_inspector->setCurrentWidget(m_inspectorView);
    m_inspector->setVisible(isInspectorShown());
}

void MacRootView::refreshChrome()
{
    const bool lists = MacSectionInfo::listsTransactions(m_section);
    if (m_uncategorizedAction) {
        m_uncategorizedAction->setVisible(lists);
        // Here the scope is the source and the button the copy. Unblocked, toggled would write the
        // value back into the scope in the middle of a refresh.
        const QSignalBlocker blocker(m_uncategorizedAction);
        m_uncategorizedAction->setChecked(m_scope->uncategorizedOnly());
    }
    if (m_inspectorAction)
        m_inspectorAction->setVisible(lists);
    if (m_store) {
        m_sidebar->setRows(currentEntity(), [this](MacSection section) { return sectionTitle(section); });
        m_sidebar->setOnboardingVisible(EntityMigrationService::needsOnboarding(*m_store)
                                        || EntityMigrationService::hasUnassignedAccounts(*m_store));
    } else {
        m_sidebar->setRows(nullptr, [this](MacSection section) { return sectionTitle(section); });
    }
    m_sidebar->setCurrentSection(m_section);
    if (m_entityPicker)
        m_entityPicker->refresh();
    Q_EMIT titleChanged();
}

// Uses m_store unchecked, so callers make sure of it first.
void MacRootView::reconcileScope()
{
    m_scope->reconcile(m_store->financialEntityStore(),
                       [this](const std::optional<QUuid> &id) { return m_store->accountIds(id); });
}

void MacRootView::groupRecurringSeries()
{
    // Never the reason the ledger is read: only over rows the window already holds. Not
    // before the start's background work either (the scope's first entity is set before
    // the journal is even made): it groups then, over the rows of that moment.
    if (!m_store || !m_store->hasLoadedTransactions() || !m_backgroundWorkStarted)
        return;
    // The emergency fund's income of every entity, which its first figures need on the
    // window's thread, first: little work.
    MacEmergencyFundView::workOutIncomeAhead(*m_store, m_scope->entityId());
    // The scope's own entity was handled just above, ahead of the others, and is skipped here.
    for (const auto &entity : m_store->financialEntityStore().allEntities()) {
        if (entity->id() != m_scope->entityId())
            MacEmergencyFundView::workOutIncomeAhead(*m_store, entity->id());
    }
    // The entity's recurring series, grouped in the pool while the user looks elsewhere:
    // the sections that show them take the kept grouping instead of waiting for one.
    QThreadPool::globalInstance()->start([rows = m_store->countedTransactions(m_scope->entityId()),
                                          calendar = CalendarDates::current()] {
        (void)RecurringTransactionDetector().detectShared(rows, Clock::now(), calendar);
    });
}

// The scope is made valid first, since the hidden-section test depends on the entity it settles
// on. If the new entity has no use for the section on show, the window falls back to the journal.
void MacRootView::applyEntityChange()
{
    if (m_store)
        reconcileScope();
    groupRecurringSeries();
    if (MacSectionInfo::isHidden(m_section, currentEntity()))
        setSection(MacSection::journal);
    refreshChrome();
}

// Returns at once, as open() does not block; the outcome arrives through finished. m_openSheet
// turns null by itself when the closed dialog is deleted. The queued connection lets the closing
// sheet finish its own work before the next one is opened.
void MacRootView::presentSheet(WindowSheet sheet, const QString &title)
{
    // Sheets show their content only once the store exists.
    if (!m_store)
        return;
    QDialog *dialog = WindowParts::buildSheet(sheet, title, context(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    m_openSheet = dialog;
    // Files waiting to be imported go on once it closes.
    connect(dialog, &QDialog::finished, this, &MacRootView::importNextFile, Qt::QueuedConnection);
    dialog->open();
}

// With room for 3 more and 5 paths given, the first 3 are queued, total grows by 3 and leftOut by
// 2. A full queue takes none, and the excess is still counted for the sheet to report.
void MacRootView::importFiles(const QStringList &paths)
{
    // A bound no one importing statements meets, so that a runaway caller cannot fill memory.
    const qsizetype room = std::max<qsizetype>(0, MacImportSheet::maximumQueuedFiles - m_filesToImport.size());
    const qsizetype taken = std::min(room, paths.size());
    m_filesToImport.append(paths.first(taken));
    m_batch.total += taken;
    m_batch.leftOut += paths.size() - taken;
    // The sheet of this batch that is open counts the files that joined it.
    if (m_batchSheet && m_batchSheet->isVisible())
        m_batchSheet->showQueue(m_batch.opened, m_batch.total, m_batch.leftOut);
    importNextFile();
}

// Called when files arrive, when a sheet closes and once after start-up, and opens at most one
// sheet per call. For three files opened goes 1, 2, 3; the call after the third sheet closes finds
// the queue empty and resets the batch, so the next files count from one again.
void MacRootView::importNextFile()
{
    if (m_openSheet && m_openSheet->isVisible())
        return;
    if (m_filesToImport.isEmpty()) {
        m_batch = {};
        return;
    }
    if (!m_store)
        return;
    presentSheet(WindowSheet::import, L10n::mac_import_statement());
    // presentSheet() returns nothing, so the new sheet is picked up from m_openSheet. If it is not
    // an import sheet, the file stays queued, because it is taken out only in the last line.
    auto *sheet = qobject_cast<MacImportSheet *>(m_openSheet.data());
    if (!sheet)
        return;
    ++m_batch.opened;
    m_batchSheet = sheet;
    if (m_batch.total > 1 || m_batch.leftOut > 0)
        sheet->showQueue(m_batch.opened, m_batch.total, m_batch.leftOut);
    // Clears the files still waiting, not the one being read. With m_batchSheet null, files added
    // later start a new count and do not alter the figures on this sheet.
    connect(sheet, &MacImportSheet::cancelRestRequested, this, [this] {
        m_filesToImport.clear();
        m_batch = {};
        m_batchSheet = nullptr;
    });
    sheet->handlePickedFile(m_filesToImport.takeFirst());
}

void MacRootView::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_store && !m_openSheet && !MacDropZone::firstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

// The conditions are tested again because a command may have opened a sheet between the drag's
// entry and the drop. One path is passed on, even if several files were dragged.
void MacRootView::dropEvent(QDropEvent *event)
{
    const QString path = MacDropZone::firstLocalFile(event->mimeData());
    if (!m_store || m_openSheet || path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    importFiles({path});
}

void MacRootView::handleExport(const QVariant &object)
{
    const std::optional<MacExport::Request> request = MacExport::parseRequest(object);
    if (!request || !m_store)
        return;
    const QString title = request->kind == MacExportKind::csv
        ? (request->wholeMonth ? L10n::mac_export_csv_month() : L10n::mac_export_csv_all())
        : (request->wholeMonth ? L10n::mac_export_pdf_month() : L10n::mac_export_pdf_all());
    // No renderer means a notice instead of an export. It is recorded as the open sheet, so drops
    // are refused while it shows.
    std::shared_ptr<ExportRendering> renderer = MacExport::renderer();
    if (!renderer) {
        // The file formats come with the export services; until then nothing is written.
        auto *dialog = new ComingSoonSheet(title, QStringLiteral("square.and.arrow.up"), window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        m_openSheet = dialog;
        dialog->open();
        return;
    }
    // One at a time; the menu's commands and the data section wait meanwhile.
    CommandCenter &center = CommandCenter::instance();
    if (center.isExporting(window()))
        return;
    // The file first: nothing is drawn for an export the user cancels.
    const auto entity = currentEntity();
    const QString label = MacExport::label(entity ? std::optional<QString>(entity->displayName()) : std::nullopt,
                                           request->wholeMonth ? std::optional<QString>(m_scope->monthLabel())
                                                               : std::nullopt);
    const QString chosen = MacExport::chooser()(window(), MacExport::defaultFilename(label, Clock::now()), request->kind);
    if (chosen.isEmpty())
        return;
    // Set after the file chooser, so cancelling there leaves nothing to undo. From here the flag
    // stays up until the continuation below clears it.
    center.setExporting(window(), true);
    // The rows, drawing and writing in the pool; a ledger not read yet is read there first.
    auto start = [this, request = *request, chosen, renderer = std::move(renderer)] {
        // The job is put together when this lambda runs, which may be after a ledger read, so
        // request and path are captured by value. The continuation is tied to this view and runs
        // on its thread, where showing dialogs is allowed. An empty reason means success;
        // otherwise it holds the text for the alert.
        MacExport::writeInPool(MacExport::job(*m_store, *m_scope, request, chosen, renderer))
            .then(this, [this, written = MacExport::withSuffix(chosen, request.kind)](std::optional<QString> reason) {
                CommandCenter::instance().setExporting(window(), false);
                if (reason)
                    StoreErrorAlert::showAlert(this, L10n::mac_export_failed(*reason), QString());
                else
                    MacExport::showDone(this, written);
            });
    };
    if (m_store->hasLoadedTransactions())
        start();
    else
        m_store->refreshInPool(start);
}
