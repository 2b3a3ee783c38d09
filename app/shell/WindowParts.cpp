/*
 * Builds the widgets that fill a window: its sections, its inspector and its sheets. One table for
 * the whole process maps each part to a factory function; it fills itself with the program's own
 * views the first time anything asks for it. The register functions replace entries in that table,
 * and the build functions look an entry up, call it with the window's context and the parent, and
 * fall back to a placeholder when no usable factory is found. The table has no lock, and the
 * factories create widgets, so calls belong on the GUI thread.
 */
#include "shell/WindowParts.h"

#include "ledger/MacInspectorView.h"
#include "ledger/MacInspectorView.h"
#include "sections/accounts/MacAccountsView.h"
#include "sections/askAI/MacAskAIView.h"
#include "sections/budgets/MacBudgetsView.h"
#include "sections/data/MacDataView.h"
#include "sections/emergencyFund/MacEmergencyFundView.h"
#include "sections/entities/MacEntitiesView.h"
#include "sections/financialHealth/MacFinancialHealthView.h"
#include "sections/fire/MacFIREView.h"
#include "sections/forecast/MacForecastView.h"
#include "sections/goals/MacGoalsView.h"
#include "sections/insights/MacInsightsView.h"
#include "sections/journal/MacJournalView.h"
#include "sections/netWorth/MacNetWorthView.h"
#include "sections/portfolio/MacPortfolioView.h"
#include "sections/progressJournal/MacProgressJournalView.h"
#include "sections/rules/MacRulesView.h"
#include "sections/subscriptions/MacSubscriptionsView.h"
#include "sections/transactions/MacTransactionsView.h"
#include "sections/whatIf/MacWhatIfView.h"
#include "sheets/ComingSoonSheet.h"
#include "sheets/MacEntityOnboardingSheet.h"
#include "sheets/MacEraseDataSheet.h"
#include "sheets/MacQuickEntrySheet.h"
#include "sheets/import/MacImportSheet.h"
#include "shell/AccountSession.h"
#include "shell/CommandCenter.h"
#include "widgets/ComingSoonView.h"
#include "widgets/MacInspectorPlaceholder.h"

#include <QDialog>
#include <QHash>

namespace {

// Holds the factories for the whole process. Section and sheet keys are enum values cast to int,
// so every insert and lookup has to cast in the same way.
struct Registry
{
    // The registered functions capture nothing from here and take what they need from the context
    // of each call, so one table serves any number of windows. A new section or sheet needs its
    // own entry here to get past the placeholder.
    Registry()
    {
        sections.insert(int(MacSection::transactions), [](SectionContext &context, QWidget *parent) -> QWidget * {
            // The window must set a selection before it asks for this section, because the pointer
            // is dereferenced right below. Q_ASSERT checks this only in builds that keep
            // assertions on.
            Q_ASSERT(context.selection);
            return new MacTransactionsView(context.store, context.scope, *context.selection, context.setToolbarWidget,
                                           parent);
        });
        sections.insert(int(MacSection::accounts), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacAccountsView(context.store, context.scope, parent);
        });
        sections.insert(int(MacSection::entities), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacEntitiesView(context.store, context.scope, parent);
        });
        // This view gets the store but not the scope, unlike its neighbours.
        sections.insert(int(MacSection::portfolio), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacPortfolioView(context.store, parent);
        });
        sheets.insert(int(WindowSheet::entityOnboarding), [](SectionContext &context, QWidget *parent) -> QDialog * {
            return new MacEntityOnboardingSheet(context.store, context.scope, parent);
        });
        sections.insert(int(MacSection::journal), [](SectionContext &context, QWidget *parent) -> QWidget * {
            // As for the transactions, the context must carry a selection.
            Q_ASSERT(context.selection);
            return new MacJournalView(context.store, context.scope, *context.selection, context.setToolbarWidget,
                                      parent);
        });
        sections.insert(int(MacSection::insights), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacInsightsView(context.store, context.scope, parent);
        });
        sections.insert(int(MacSection::budgets), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacBudgetsView(context.store, context.scope, parent);
        });
        sections.insert(int(MacSection::goals), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacGoalsView(context.store, context.scope, parent);
        });
        sections.insert(int(MacSection::emergencyFund), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacEmergencyFundView(context.store, context.scope, parent);
        });
        sections.insert(int(MacSection::fire), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacFIREView(context.store, context.scope, parent);
        });
        sections.insert(int(MacSection::netWorth), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacNetWorthView(context.store, context.scope, parent);
        });
        sections.insert(int(MacSection::whatIf), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacWhatIfView(context.store, context.scope, parent);
        });
        sections.insert(int(MacSection::forecast), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacForecastView(context.store, context.scope, parent);
        });
        sections.insert(int(MacSection::subscriptions), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacSubscriptionsView(context.store, context.scope, parent);
        });
        sections.insert(int(MacSection::financialHealth), [](SectionContext &context, QWidget *parent) -> QWidget * {
            auto *view = new MacFinancialHealthView(context.store, context.scope, parent);
            // The view serves as the connection's context object, so the connection ends with it.
            // Its window is looked up when the signal arrives, not now, so the request goes to the
            // window that holds the view at that moment.
            QObject::connect(view, &MacFinancialHealthView::sectionRequested, view, [view](const QString &section) {
                CommandCenter::instance().requestSection(view->window(), section);
            });
            return view;
        });
        sections.insert(int(MacSection::progressJournal), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacProgressJournalView(context.store, context.scope, parent);
        });
        sections.insert(int(MacSection::data), [](SectionContext &context, QWidget *parent) -> QWidget * {
            // The parent should already sit inside its window: the export state is asked for
            // during building, and window() gives the topmost ancestor, which for a detached
            // parent would not be the window the export is recorded under.
            auto *view = new MacDataView(context.store, context.scope, parent);
            QObject::connect(view, &MacDataView::exportRequested, view, [view](const QString &kind) {
                CommandCenter::instance().requestExport(view->window(), kind);
            });
            QObject::connect(view, &MacDataView::eraseRequested, view,
                             [view] { CommandCenter::instance().requestErase(view->window()); });
            // An export started from the menu, or before the section was opened, shows here too.
            view->setExporting(CommandCenter::instance().isExporting(view->window()));
            // The command centre is shared, so its signal reports exports of every window and the
            // handler has to drop those of others. Passing the view as context object matters
            // here, since the sender does not die with the view and the lambda holds a bare
            // pointer to it. The signal tells only of later changes, which is why the state is
            // also read once above.
            QObject::connect(&CommandCenter::instance(), &CommandCenter::exportingChanged, view,
                             [view](QWidget *window, bool exporting) {
                                 if (window == view->window())
                                     view->setExporting(exporting);
                             });
            return view;
        });
        sections.insert(int(MacSection::rules), [](SectionContext &context, QWidget *parent) -> QWidget * {
            // Asked each time: the account may sign in or out while the section is open.
            std::shared_ptr<AccountSession> account = context.account;
            // Both functions hold their own copy of the shared pointer, so the session stays alive
            // as long as they do, even after the context is gone. Without an account the first
            // does nothing and the second answers false, which reads as signed out.
            MacModelUpdateSection::Account signIn{[account] {
                                                      if (account)
                                                          account->restoreSession();
                                                  },
                                                  [account] { return account && account->isAuthenticated(); }};
            return new MacRulesView(context.store, context.scope, std::move(signIn), parent);
        });
        sections.insert(int(MacSection::askAI), [](SectionContext &context, QWidget *parent) -> QWidget * {
            return new MacAskAIView(context.store, context.scope, parent);
        });
        // The erase sheet gets no scope, only the store.
        sheets.insert(int(WindowSheet::erase), [](SectionContext &context, QWidget *parent) -> QDialog * {
            return new MacEraseDataSheet(context.store, parent);
        });
        sheets.insert(int(WindowSheet::import), [](SectionContext &context, QWidget *parent) -> QDialog * {
            return new MacImportSheet(context.store, context.scope, parent);
        });
        sheets.insert(int(WindowSheet::quickEntry), [](SectionContext &context, QWidget *parent) -> QDialog * {
            return new MacQuickEntrySheet(context.store, context.scope, parent);
        });
        // There is one inspector for all sections that use it, so it needs no key. It dereferences
        // the selection too, so the context must carry one.
        inspector = [](SectionContext &context, QWidget *parent) -> QWidget * {
            Q_ASSERT(context.selection);
            return new MacInspectorView(context.store, *context.selection, context.scope, parent);
        };
    }

    // A missing key gives an empty function on lookup, which the build functions treat as "no
    // factory".
    QHash<int, WindowParts::SectionFactory> sections;
    WindowParts::SectionFactory inspector;
    QHash<int, WindowParts::SheetFactory> sheets;
};

// The table is made on the first call, so the built-in entries are in place before a caller can
// change any. If the first call is registerSection for goals, the constructor enters MacGoalsView
// and the caller's factory then replaces it.
Registry &registry()
{
    static Registry parts;
    return parts;
}

// Symbol for the placeholder sheet only. As the constructor registers all four sheets, it is
// needed just when an empty factory has replaced one of them. The switch has no default, so
// compilers can warn when a new sheet lacks a case.
QString sheetSymbol(WindowSheet sheet)
{
    switch (sheet) {
    case WindowSheet::import: return QStringLiteral("square.and.arrow.down");
    case WindowSheet::quickEntry: return QStringLiteral("plus");
    case WindowSheet::erase: return QStringLiteral("exclamationmark.triangle.fill");
    case WindowSheet::entityOnboarding: return QStringLiteral("square.stack.3d.up.badge.automatic");
    }
    return {};
}

} // namespace

// Replaces any earlier factory of the section. Views already built stay as they are; only later
// calls to buildSection see the change.
void WindowParts::registerSection(MacSection section, SectionFactory factory)
{
    registry().sections.insert(int(section), std::move(factory));
}

// An empty function is accepted and brings back the placeholder inspector.
void WindowParts::registerInspector(SectionFactory factory)
{
    registry().inspector = std::move(factory);
}

void WindowParts::registerSheet(WindowSheet sheet, SheetFactory factory)
{
    registry().sheets.insert(int(sheet), std::move(factory));
}

// Tests for the key, not for a callable factory: after an empty one is registered this is still
// true, though buildSection shows the placeholder.
bool WindowParts::hasSection(MacSection section)
{
    return registry().sections.contains(int(section));
}

// `title` reaches only the placeholder; a registered factory has to name its view itself.
QWidget *WindowParts::buildSection(MacSection section, const QString &title, SectionContext &context, QWidget *parent)
{
    // value() returns a copy, so the function being run stays intact even if its own entry is
    // replaced meanwhile.
    const auto factory = registry().sections.value(int(section));
    if (factory)
        return factory(context, parent);
    return new ComingSoonView(title, MacSectionInfo::iconName(section), parent);
}

QWidget *WindowParts::buildInspector(SectionContext &context, QWidget *parent)
{
    // Called in place, without a copy, so an inspector factory must not register another inspector
    // while it runs.
    if (registry().inspector)
        return registry().inspector(context, parent);
    return new MacInspectorPlaceholder(parent);
}

// Only constructs the dialog; showing it is left to the caller.
QDialog *WindowParts::buildSheet(WindowSheet sheet, const QString &title, SectionContext &context, QWidget *parent)
{
    const auto factory = registry().sheets.value(int(sheet));
    if (factory)
        return factory(context, parent);
    return new ComingSoonSheet(title, sheetSymbol(sheet), parent);
}
