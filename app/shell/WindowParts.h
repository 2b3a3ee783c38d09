#pragma once

#include "shell/MacSection.h"

#include <QString>

#include <functional>
#include <memory>

class AccountSession;
class MacScope;
class QDialog;
class QWidget;
class TransactionStore;
class WindowSelection;

// What a section, the inspector or a sheet gets from its window.
struct SectionContext
{
    TransactionStore &store;
    MacScope &scope;
    // The shared selection: the journal, the transactions list and the inspector only.
    WindowSelection *selection = nullptr;
    // The section's one widget in the window's toolbar (null removes it).
    std::function<void(QWidget *)> setToolbarWidget;
    // The user's account with the hosted backend, which the rules section asks before it
    // looks for a newer classifier (none: signed out).
    std::shared_ptr<AccountSession> account;
};

// The sheets a window opens.
enum class WindowSheet { import, quickEntry, erase, entityOnboarding };

// Where the window finds the views of each section, its inspector and its sheets: every
// part the program has is registered in WindowParts.cpp. A part that registers nothing is
// shown as "coming soon"; tests may register their own. Register at start-up, before any
// window opens. GUI thread.
class WindowParts
{
public:
    using SectionFactory = std::function<QWidget *(SectionContext &context, QWidget *parent)>;
    using SheetFactory = std::function<QDialog *(SectionContext &context, QWidget *parent)>;

    static void registerSection(MacSection section, SectionFactory factory);
    static void registerInspector(SectionFactory factory);
    static void registerSheet(WindowSheet sheet, SheetFactory factory);

    static bool hasSection(MacSection section);
    // The section's view, or its coming-soon view.
    static QWidget *buildSection(MacSection section, const QString &title, SectionContext &context, QWidget *parent);
    // The inspector for the two transaction lists, or the empty inspector.
    static QWidget *buildInspector(SectionContext &context, QWidget *parent);
    // The sheet, or a coming-soon sheet with `title`. Not yet opened.
    static QDialog *buildSheet(WindowSheet sheet, const QString &title, SectionContext &context, QWidget *parent);

    WindowParts() = delete;
};
