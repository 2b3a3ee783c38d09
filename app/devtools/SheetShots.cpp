// A development tool: draws the sheets of the accounts and entities sections over the
// demonstration ledger, offscreen, one PNG each into FOLDER (scripts/screenshots).
#include "core/HugePageHeap.h"
#include "core/SettingsStore.h"
#include "data/ScreenshotDemo.h"
#include "localization/L10n.h"
#include "model/BankAccount.h"
#include "scope/MacScope.h"
#include "sheets/MacAccountEditor.h"
#include "sheets/MacEntityOnboardingSheet.h"
#include "sheets/MacEntityWizard.h"
#include "shell/MacMainWindow.h"
#include "shell/MacRootView.h"
#include "shell/TillwiseApp.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTextStream>
#include <QThread>

#include <functional>

namespace {

bool grab(QDialog *sheet, const QString &path)
{
    sheet->show();
    QCoreApplication::processEvents();
    const bool saved = sheet->grab().save(path, "PNG");
    QTextStream(stderr) << (saved ? "saved " : "could not save ") << path << Qt::endl;
    delete sheet;
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    HugePageHeap::enableForProcess(argv);
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList demo = ScreenshotDemo::launchArguments();
    demo.prepend(QString::fromLocal8Bit(argv[0]));
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: tillwise-sheetshots FOLDER" << Qt::endl;
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    ScreenshotDemo::installForLaunch(demo);
    TillwiseApp tillwise(SettingsStore::standard(), demo);
    MacMainWindow *window = tillwise.openWindow();
    window->resize(1280, 800);
    MacRootView *root = window->rootView();
    // The window opens its store once the event loop runs.
    for (int i = 0; i < 500 && !root->store(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    TransactionStore *store = root->store();
    if (!store) {
        QTextStream(stderr) << "no store" << Qt::endl;
        return 1;
    }
    const QList<BankAccount> accounts = store->bankAccountStore().accounts();
    bool ok = true;
    {
        auto *editor = new MacAccountEditor(*store, accounts.isEmpty() ? std::nullopt : std::optional(accounts.first()),
                                            window);
        editor->numberField()->setText(QStringLiteral("BE21 0012 3456 7803"));
        ok &= grab(editor, folder.filePath(QStringLiteral("account-editor.png")));
    }
    {
        auto *editor = new MacAccountEditor(*store, std::nullopt, window);
        editor->nameField()->setText(QStringLiteral("Spaarrekening"));
        editor->numberField()->setText(QStringLiteral("BE69 5390 0754 7034"));
        editor->balanceField()->setText(QStringLiteral("1.5OO"));
        ok &= grab(editor, folder.filePath(QStringLiteral("account-editor-bad-iban.png")));
    }
    ok &= grab(new MacEntityWizard(*store, nullptr, window), folder.filePath(QStringLiteral("entity-wizard.png")));
    const auto entities = store->financialEntityStore().entities();
    if (!entities.isEmpty())
        ok &= grab(new MacEntityWizard(*store, entities.first(), window),
                   folder.filePath(QStringLiteral("entity-wizard-edit.png")));
    // The onboarding sheet over accounts without an entity: one is let go of its entity
    // in this in-memory ledger only.
    if (!accounts.isEmpty())
        (void)store->financialEntityStore().assign(accounts.last().id(), std::nullopt);
    store->bankAccountsDidChange();
    MacScope scope(QDateTime::currentDateTime());
    ok &= grab(new MacEntityOnboardingSheet(*store, scope, window), folder.filePath(QStringLiteral("entity-onboarding.png")));
    return ok ? 0 : 1;
}
