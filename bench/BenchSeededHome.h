#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <utility>

// The benchmarks of the program itself: a data folder that tillwise-devseed wrote (two
// entities, the household's current and savings accounts and the company's, a year of
// rows; `varied`: with the counterparties and descriptions of real statements, nearly
// every counterparty its own), copies of it, and the program's window started on one.
// Main thread; a failure to seed, copy or start ends the benchmark (qFatal).
namespace benchhome {

// The seeded folder of `rows` rows, made once per process and kept until it ends; never
// start the program on it, only on a copy.
inline QString seededHome(int rows, bool varied = false)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<QTemporaryDir>> homes;
    auto &home = homes[{rows, varied}];
    if (!home) {
        home = std::make_unique<QTemporaryDir>();
        QStringList arguments = {QStringLiteral("--home"), home->path(), QStringLiteral("--rows"),
                                 QString::number(rows)};
        if (varied)
            arguments.append(QStringLiteral("--varied"));
        QProcess seed;
        seed.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/tillwise-devseed"), arguments);
        if (!seed.waitForFinished(-1) || seed.exitCode() != 0)
            qFatal("bench ledger not seeded: %s", seed.readAllStandardError().constData());
    }
    return home->path();
}

// Copies the seeded folder's files into `home`.
inline void copySeededHome(int rows, const QString &home, bool varied = false)
{
    const QDir seeded(seededHome(rows, varied));
    for (const QString &name : seeded.entryList(QDir::Files)) {
        if (!QFile::copy(seeded.filePath(name), QDir(home).filePath(name)))
            qFatal("bench ledger not copied");
    }
}

// The program to start: $TILLWISE_PROGRAM when set (another build's, to compare), else
// this build's.
inline QString programPath()
{
    const QString given = qEnvironmentVariable("TILLWISE_PROGRAM");
    return given.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../app/tillwise") : given;
}

// The environment of a run of the program on `home`, offscreen, as a shell would start it:
// without the huge-page restart's marker and tunables that this benchmark's own restart
// left in its environment.
inline QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TILLWISE_HUGE_PAGE_HEAP"));
    environment.remove(QStringLiteral("GLIBC_TUNABLES"));
    environment.insert(QStringLiteral("TILLWISE_HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Past the first-run screens, straight to the journal.
inline QStringList windowArguments()
{
    return {QStringLiteral("-hasCompletedOnboarding"), QStringLiteral("YES"), QStringLiteral("-hasChosenAuthPath"),
            QStringLiteral("YES")};
}

struct FirstScreen
{
    double ms = 0;   // from the start to the journal drawn with its figures
    QByteArray log;  // what the program wrote to stderr up to then
};

// Starts the window on `home` and returns once it logs that the journal is drawn with its
// figures (the line it writes under "tillwise.startup.info=true").
inline FirstScreen startWindow(QProcess &program, const QString &home)
{
    QProcessEnvironment environment = programEnvironment(home);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tillwise.startup.info=true"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    program.start(programPath(), windowArguments());
    FirstScreen shown;
    while (!shown.log.contains("journal drawn") && program.waitForReadyRead(30000))
        shown.log += program.readAllStandardError();
    shown.ms = double(clock.nsecsElapsed()) / 1e6;
    if (!shown.log.contains("journal drawn"))
        qFatal("the program drew no first screen: %s", shown.log.constData());
    return shown;
}

} // namespace benchhome
