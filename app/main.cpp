#include "ProgramStart.h"
#include "backend/CrashHandler.h"
#include "core/DataDirectory.h"
#include "core/PrivateFiles.h"
#include "core/SettingsStore.h"
#include "data/ScreenshotDemo.h"
#include "localization/L10n.h"
#include "scope/LaunchArguments.h"
#include "sections/journal/MacJournalView.h"
#include "shell/DesktopEntryService.h"
#include "shell/ExportRenderers.h"
#include "shell/MacExport.h"
#include "shell/MacMainWindow.h"
#include "shell/MacRootView.h"
#include "shell/QtTranslations.h"
#include "shell/TillwiseApp.h"
#include "system/IntentCommandLine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>


namespace {

// Off unless QT_LOGGING_RULES has "tillwise.startup.info=true".
Q_LOGGING_CATEGORY(lcStartup, "tillwise.startup", QtWarningMsg)

// The start-up benchmark's mark: one line once the journal has first been drawn with its
// figures, with the time since main() began and the process's peak memory.
class FirstScreenWatch : public QObject
{
public:
    FirstScreenWatch(MacRootView *root, const QElapsedTimer &sinceMain) : QObject(root), m_root(root), m_sinceMain(sinceMain)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_drawn || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *journal = qobject_cast<MacJournalView *>(m_root->sectionView());
        if (!journal || journal->isComputing() || !journal->isAncestorOf(static_cast<QWidget *>(watched)))
            return false;
        m_drawn = true;
        // After this pass of painting.
        QTimer::singleShot(0, this, [this] {
            qApp->removeEventFilter(this);
            qCInfo(lcStartup, "journal drawn with its figures %lld ms after main, peak memory %.1f MiB",
                   m_sinceMain.elapsed(), peakKilobytes() / 1024.0);
        });
        return false;
    }

private:
    static double peakKilobytes()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble();
        }
        return 0;
    }

    MacRootView *m_root;
    QElapsedTimer m_sinceMain;
    bool m_drawn = false;
};

// A development aid: "-ScreenshotGrab <file.png>" saves the first window once its
// section is shown, with a sheet open on it drawn where a sheet hangs, then quits; at
// 1280 × 800, or at the size "-ScreenshotSize 1100x700" gives.
void grabAndQuit(MacMainWindow *window, const QString &path, const QStringList &arguments)
{
    QSize size(1280, 800);
    if (const std::optional<QString> given = LaunchArguments::valueAfter(arguments, QStringLiteral("-ScreenshotSize"))) {
        const QStringList parts = given->split(u'x');
        if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
            size = QSize(parts[0].toInt(), parts[1].toInt());
    }
    window->resize(size);
    QTimer::singleShot(600, window, [window, path] {
        QPixmap shot = window->grab();
        for (QDialog *sheet : window->findChildren<QDialog *>()) {
            if (!sheet->isVisible() || sheet->windowModality() == Qt::NonModal)
                continue;
            QPainter painter(&shot);
            const QPixmap drawn = sheet->grab();
            painter.drawPixmap((window->width() - sheet->width()) / 2, 52, drawn);
        }
        const bool saved = shot.save(path, "PNG");
        QTextStream(stderr) << (saved ? "saved " : "could not save ") << path << Qt::endl;
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

} // namespace

// The program's main, called by the executable (launcher.cpp) once it has put the heap
// on huge pages.
extern "C" __attribute__((visibility("default"))) int tillwise_main(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    prepareProgramStart();

    // Without a window or a display: the intents ("tillwise add-expense ..."), "--version"
    // and "--help" on their own, and a usage error for a first argument that is neither a
    // command nor an option of the window.
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given.append(QString::fromLocal8Bit(argv[i]));
    if (!IntentCommandLine::opensWindow(given))
        return IntentCommandLine::runAsProgram(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillwise"));
    QApplication::setApplicationVersion(QStringLiteral(TILLWISE_VERSION));
    // "tillwise FILE...", the desktop entry's actions and a plain start (the menu, the
    // desktop entry): a window of this user on the same ledger that runs already takes
    // them, or comes to the front, and this start ends.
    const QStringList files = IntentCommandLine::filesToOpen(QApplication::arguments());
    const QString action = LaunchArguments::valueAfter(QApplication::arguments(),
                                                       QLatin1String(DesktopEntryService::actionArgument))
                               .value_or(QString());
    if ((!files.isEmpty() || !action.isEmpty() || DesktopEntryService::isPlainStart(QApplication::arguments()))
        && DesktopEntryService::handOver(files, action))
        return 0;
    QtTranslations::install(app);
    // A folder or file left readable by others (an older version, a copy) is closed up.
    PrivateFiles::tighten(dataDirectory());
    // A crash of the window leaves a report for the crash reporter at the next start.
    CrashHandler::install();
    // Before any container or settings store is made: a demo run seeds its own ledger
    // and keeps its settings apart from the user's.
    ScreenshotDemo::installForLaunch();
    MacExport::setRenderer(std::make_shared<ExportRenderers>());

    const QStringList arguments = QApplication::arguments();
    TillwiseApp tillwise(SettingsStore::standard(), arguments);
    MacMainWindow *window = tillwise.openWindow();
    DesktopEntryService desktop(window->rootView());
    DesktopEntryService::deliver(window->rootView(), files, action);
    if (window->rootView() && lcStartup().isInfoEnabled())
        new FirstScreenWatch(window->rootView(), sinceMain);
    if (const std::optional<QString> path = LaunchArguments::valueAfter(arguments, QStringLiteral("-ScreenshotGrab")))
        grabAndQuit(window, *path, arguments);
    return app.exec();
}
