// Two hundred command-line entries at once beside an open window: the window started on a
// copy of the seeded ledger (BenchSeededHome.h) and left to draw its journal, then 200
// `tillwise add-expense` runs started together, each with a description of its own.
// Counters: runs that failed (exit code not 0), that succeeded but wrote to stderr, and
// what the ledger holds afterwards of each description (once, twice or more, missing);
// the longest and the median time of one run, from its start to its end.
// TILLWISE_PROGRAM names another build's program to measure it on the same ledger.
#include "BenchSeededHome.h"
#include "QtBenchmarkMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int burstSize = 200;

struct Run
{
    pid_t pid = -1;
    int pidfd = -1;
    qint64 startedNs = 0;
    qint64 endedNs = 0;
    int exitCode = -1;
    QString errPath;
};

// Starts one run with stdout discarded and stderr into its own file.
void start(Run &run, const QByteArray &program, const QList<QByteArray> &arguments, char *const *environment,
           const QElapsedTimer &clock)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray errPath = QFile::encodeName(run.errPath);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.constData()));
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    run.startedNs = clock.nsecsElapsed();
    if (posix_spawn(&run.pid, program.constData(), &files, nullptr, argv.data(), environment) != 0)
        qFatal("bench run not started");
    posix_spawn_file_actions_destroy(&files);
    run.pidfd = int(syscall(SYS_pidfd_open, run.pid, 0));
    if (run.pidfd < 0)
        qFatal("bench run not watched");
}

// Waits for every run, noting when each ended; meanwhile the window's stderr is read
// (QProcess reads its pipe from the event loop), which would otherwise fill and stop it.
void waitForAll(std::vector<Run> &runs, const QElapsedTimer &clock)
{
    int left = int(runs.size());
    while (left > 0) {
        std::vector<pollfd> fds;
        std::vector<Run *> watched;
        for (Run &run : runs) {
            if (run.endedNs == 0) {
                fds.push_back({run.pidfd, POLLIN, 0});
                watched.push_back(&run);
            }
        }
        const int ready = poll(fds.data(), nfds_t(fds.size()), 50);
        const qint64 now = clock.nsecsElapsed();
        QCoreApplication::processEvents();
        if (ready <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            Run &run = *watched[i];
            int status = 0;
            if (waitpid(run.pid, &status, 0) != run.pid)
                qFatal("bench run lost");
            run.endedNs = now;
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            ::close(run.pidfd);
            --left;
        }
    }
}

// How many rows of the ledger hold each description.
QHash<QString, int> storedDescriptions(const QString &home)
{
    QHash<QString, int> counts;
    const QByteArray path = QFile::encodeName(QDir(home).filePath(QStringLiteral("default.store")));
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("bench ledger not opened");
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT transactionDescription, COUNT(*) FROM TransactionEntity "
                           "WHERE transactionDescription LIKE 'burst %' GROUP BY transactionDescription",
                           -1, &statement, nullptr)
        != SQLITE_OK)
        qFatal("bench ledger not read: %s", sqlite3_errmsg(db));
    while (sqlite3_step(statement) == SQLITE_ROW)
        counts.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))),
                      sqlite3_column_int(statement, 1));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return counts;
}

void BM_AddExpenseBurstBesideWindow(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QTemporaryDir home;
    benchhome::copySeededHome(rows, home.path());
    QTemporaryDir errors;
    const QByteArray program = QFile::encodeName(benchhome::programPath());
    std::vector<QByteArray> variables;
    for (const QString &variable : benchhome::programEnvironment(home.path()).toStringList())
        variables.push_back(variable.toLocal8Bit());
    std::vector<char *> environment;
    for (QByteArray &variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    QProcess window;
    (void)benchhome::startWindow(window, home.path());
    QObject::connect(&window, &QProcess::readyReadStandardError, &window, [&window] { window.readAllStandardError(); });

    std::vector<Run> runs(burstSize);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < burstSize; ++i) {
            runs[i].errPath = QDir(errors.path()).filePath(QStringLiteral("run-%1.err").arg(i));
            start(runs[i], program,
                  {"add-expense", "--amount", QByteArray::number(1 + i % 50) + '.' + QByteArray::number(10 + i % 90),
                   "--description", "burst " + QByteArray::number(i)},
                  environment.data(), clock);
        }
        waitForAll(runs, clock);
    }

    window.terminate();
    if (!window.waitForFinished(30000)) {
        window.kill();
        window.waitForFinished();
    }

    int failed = 0;
    int printed = 0;
    std::vector<double> ms;
    QByteArray firstComplaint;  // the label: what the first run that failed or wrote to stderr said
    for (const Run &run : runs) {
        ms.push_back(double(run.endedNs - run.startedNs) / 1e6);
        QFile err(run.errPath);
        const QByteArray said = err.open(QIODevice::ReadOnly) ? err.readAll().trimmed() : QByteArray();
        if (run.exitCode != 0)
            ++failed;
        else if (!said.isEmpty())
            ++printed;
        if ((run.exitCode != 0 || !said.isEmpty()) && firstComplaint.isEmpty())
            firstComplaint = "exit " + QByteArray::number(run.exitCode) + ": " + QByteArray(said).replace('\n', " | ").left(300);
    }
    if (!firstComplaint.isEmpty())
        state.SetLabel(firstComplaint.toStdString());
    const QHash<QString, int> stored = storedDescriptions(home.path());
    int once = 0;
    int twiceOrMore = 0;
    int missing = 0;
    for (int i = 0; i < burstSize; ++i) {
        const int count = stored.value(QStringLiteral("burst %1").arg(i));
        once += count == 1;
        twiceOrMore += count > 1;
        missing += count == 0;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["failed"] = failed;
    state.counters["printed_to_stderr"] = printed;
    state.counters["stored_once"] = once;
    state.counters["stored_twice_or_more"] = twiceOrMore;
    state.counters["missing"] = missing;
    state.counters["command_ms_longest"] = ms.back();
    state.counters["command_ms_median"] = ms[ms.size() / 2];
}
BENCHMARK(BM_AddExpenseBurstBesideWindow)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

TILLWISE_QT_BENCHMARK_MAIN();
