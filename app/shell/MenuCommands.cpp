/*
 * Fills a main window's menu bar and builds the About box. An item's lambda either posts a request
 * to the shared CommandCenter with the window as its address, runs one of the caller's hooks, or
 * acts directly, as the links, Close and About do. In the other direction, exportingChanged
 * switches this window's export items off and on. The menus own the actions and the window owns
 * the menus, so the connections end with the window.
 */
#include "shell/MenuCommands.h"

#include "localization/L10n.h"
#include "shell/AppLinks.h"
#include "shell/CommandCenter.h"
#include "widgets/AppTheme.h"
#include "widgets/SymbolIcons.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The key list may be empty, for an item without a shortcut, or hold several that trigger the same
// action. The name becomes part of the object name, so changing it breaks lookups by that name.
QAction *addAction(QMenu *menu, const QString &name, const QString &title, const QList<QKeySequence> &keys,
                   const std::function<void()> &action)
{
    auto *item = menu->addAction(title);
    item->setObjectName(QStringLiteral("action.") + name);
    item->setShortcuts(keys);
    // Every window has its own menu bar; a shortcut acts in the window that has focus.
    item->setShortcutContext(Qt::WindowShortcut);
    // The menu is the context object: the connection ends when the menu is destroyed, so the
    // window pointer held by the action is not used after that. The function is copied, as the
    // caller's is temporary.
    QObject::connect(item, &QAction::triggered, menu, [action] { action(); });
    return item;
}

QAction *addLink(QMenu *menu, const QString &name, const QString &title, const QUrl &url)
{
    QAction *item = addAction(menu, name, title, {}, [url] { AppLinks::open(url); });
    // An address that is empty leaves the item visible but greyed out, so it cannot be triggered.
    item->setEnabled(!url.isEmpty());
    return item;
}

} // namespace

void MenuCommands::install(QMainWindow *window, const Hooks &hooks)
{
    QMenuBar *bar = window->menuBar();
    // Posts name the window, so only its own root view acts.
    QWidget *self = window;

    QMenu *file = bar->addMenu(L10n::mac_menu_file());
    file->setObjectName(QStringLiteral("menu.file"));
    // The hooks are captured by value, so the caller's struct need not outlive install(). An unset
    // hook makes the item do nothing; calling an empty std::function would throw.
    addAction(file, QStringLiteral("newWindow"), L10n::mac_menu_new_window(), {QKeySequence(Qt::CTRL | Qt::Key_N)},
              [hooks] { if (hooks.newWindow) hooks.newWindow(); });
    addAction(file, QStringLiteral("quickEntry"), L10n::mac_new_transaction(),
              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}, [self] { CommandCenter::instance().requestQuickEntry(self); });
    addAction(file, QStringLiteral("import"), L10n::mac_import_statement(), {QKeySequence(Qt::CTRL | Qt::Key_I)},
              [self] { CommandCenter::instance().requestImport(self); });
    file->addSeparator();
    // Builds the handler for one export kind. It keeps the bare pointer and makes the QString only
    // when triggered, so pass only text that outlives the menu, such as CommandCenter's constants.
    const auto exportTo = [self](const char *kind) {
        return [self, kind] { CommandCenter::instance().requestExport(self, QString::fromLatin1(kind)); };
    };
    // Collects the items to be disabled during an export. The handler connected below copies this
    // list, so a new export item must be added before that connection or it stays enabled while an
    // export runs.
    QList<QAction *> exports;
    exports << addAction(file, QStringLiteral("exportCsvMonth"), L10n::mac_export_csv_month(),
                         {QKeySequence(Qt::CTRL | Qt::Key_E)}, exportTo(CommandCenter::csvMonth));
    exports << addAction(file, QStringLiteral("exportCsvAll"), L10n::mac_export_csv_all(),
                         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)}, exportTo(CommandCenter::csvAll));
    file->addSeparator();
    exports << addAction(file, QStringLiteral("exportPdfMonth"), L10n::mac_export_pdf_month(),
                         {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P)}, exportTo(CommandCenter::pdfMonth));
    exports << addAction(file, QStringLiteral("exportPdfAll"), L10n::mac_export_pdf_all(), {},
                         exportTo(CommandCenter::pdfAll));
    // One export at a time: the commands wait while the window's runs.
    QObject::connect(&CommandCenter::instance(), &CommandCenter::exportingChanged, file,
                     [self, exports](QWidget *window, bool exporting) {
                         // CommandCenter is shared by all windows, so the signal arrives here for
                         // exports of other windows too; those must leave this window's items
                         // alone.
                         if (window != self)
                             return;
                         for (QAction *action : exports)
                             action->setEnabled(!exporting);
                     });
    file->addSeparator();
    addAction(file, QStringLiteral("erase"), L10n::erase_all_data(), {}, [self] { CommandCenter::instance().requestErase(self); });
    file->addSeparator();
    // close() sends the window a close event, which the window can refuse. Quit instead leaves the
    // whole decision to the caller's hook.
    addAction(file, QStringLiteral("close"), L10n::mac_menu_close(), {QKeySequence(Qt::CTRL | Qt::Key_W)},
              [self] { self->close(); });
    addAction(file, QStringLiteral("quit"), L10n::mac_menu_quit(), {QKeySequence(Qt::CTRL | Qt::Key_Q)},
              [hooks] { if (hooks.quit) hooks.quit(); });

    QMenu *edit = bar->addMenu(L10n::mac_menu_edit());
    edit->setObjectName(QStringLiteral("menu.edit"));
    addAction(edit, QStringLiteral("settings"), L10n::settings() + QStringLiteral("…"),
              {QKeySequence(Qt::CTRL | Qt::Key_Comma)}, [hooks] { if (hooks.showSettings) hooks.showSettings(); });

    QMenu *period = bar->addMenu(L10n::mac_menu_period());
    period->setObjectName(QStringLiteral("menu.period"));
    // [ and ] need AltGr on an AZERTY keyboard: Page Up and Page Down do the same.
    addAction(period, QStringLiteral("previousMonth"), L10n::mac_previous_month(),
              {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
              [self] { CommandCenter::instance().stepMonth(self, -1); });
    // The step is relative, +1 here and -1 above; the menu keeps no month of its own, so the
    // receiver works out the result.
    addAction(period, QStringLiteral("nextMonth"), L10n::mac_next_month(),
              {QKeySequence(Qt::CTRL | Qt::Key_BracketRight), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
              [self] { CommandCenter::instance().stepMonth(self, 1); });
    addAction(period, QStringLiteral("thisMonth"), L10n::mac_this_month_command(), {thisMonthKeys()},
              [self] { CommandCenter::instance().showCurrentMonth(self); });

    QMenu *help = bar->addMenu(L10n::mac_menu_help());
    help->setObjectName(QStringLiteral("menu.help"));
    addLink(help, QStringLiteral("website"), L10n::help_visit_website(), AppLinks::website());
    help->addSeparator();
    addLink(help, QStringLiteral("privacy"), L10n::privacy_policy(), AppLinks::privacy());
    addLink(help, QStringLiteral("terms"), L10n::terms_of_service(), AppLinks::terms());
    help->addSeparator();
    addLink(help, QStringLiteral("support"), L10n::contact_support(), AppLinks::supportMailto());
    help->addSeparator();
    addAction(help, QStringLiteral("about"), L10n::mac_about_app(), {}, [self] { showAbout(self); });
}

// install() takes the key from here, so code that asks for the shortcut gets the one the menu
// really uses.
QKeySequence MenuCommands::thisMonthKeys()
{
    return QKeySequence(Qt::CTRL | Qt::Key_T);
}

void MenuCommands::showAbout(QWidget *parent)
{
    // Allocated on the heap because open() returns at once, while the dialog is still showing.
    // WA_DeleteOnClose frees it when it is closed, so no pointer to it may be kept; the parent
    // deletes it if the window goes first.
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("aboutDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(L10n::mac_about_app());
    auto *layout = new QVBoxLayout(dialog);
    layout->setSpacing(10);
    auto *icon = new QLabel(dialog);
    icon->setPixmap(SymbolIcons::icon(u"shield.fill").pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    auto *name = new QLabel(L10n::app_name(), dialog);
    QFont bold = name->font();
    bold.setBold(true);
    // Scales the platform's own label size instead of fixing one: 10 points become 14.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    name->setFont(bold);
    name->setAlignment(Qt::AlignCenter);
    // The build number is left empty: builds carry only the version.
    auto *version = new QLabel(L10n::mac_version(QCoreApplication::applicationVersion()), dialog);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setAlignment(Qt::AlignCenter);
    // Lets the user mark the version with the mouse and copy it.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *blurb = new QLabel(L10n::mac_about_blurb(), dialog);
    blurb->setWordWrap(true);
    blurb->setAlignment(Qt::AlignCenter);
    auto *buttons = new QDialogButtonBox(dialog);
    // A button added with its own text takes the program's translation, and AcceptRole makes the
    // box emit accepted. The box does not close the dialog itself, so the connection to accept()
    // is what makes OK work.
    QPushButton *ok = buttons->addButton(L10n::ok(), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(icon);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(blurb);
    layout->addWidget(buttons);
    // The fixed width is what the blurb wraps to; without it the dialog could be stretched
    // sideways.
    dialog->setFixedWidth(360);
    dialog->open();
}
