#include "data/ScreenshotDemo.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Without TZ every local-time conversion re-reads /etc/localtime, which makes
    // loading a large ledger several times slower.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tillwise"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TILLWISE_VERSION));

    // Before any container or settings store is made: a demo run seeds its own ledger
    // and keeps its settings apart from the user's.
    ScreenshotDemo::installForLaunch();

    const QStringList args = QCoreApplication::arguments();
    QTextStream out(stdout);
    if (args.contains(QStringLiteral("--version"))) {
        out << "Tillwise " << TILLWISE_VERSION << Qt::endl;
        return 0;
    }
    QTextStream err(stderr);
    err << "Tillwise " << TILLWISE_VERSION
        << ": the main window is not built yet; only 'tillwise --version' works in this version." << Qt::endl;
    return 1;
}
