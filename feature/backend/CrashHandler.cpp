#include "backend/CrashHandler.h"

#include "backend/CrashReporter.h"
#include "core/DataDirectory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <typeinfo>
#include <unistd.h>

namespace {

constexpr int caughtSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler writes besides what only the crash knows, prepared beforehand:
// a signal handler may not allocate, format or take a lock.
char reportPath[4096];
char reportHeader[1024];
char terminateReason[512];
// Enough for the handler and backtrace() when the crash is a stack overflow.
alignas(16) char alternateStack[64 * 1024];

void writeText(int fd, const char *text)
{
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= size_t(written);
    }
}

void writeNumber(int fd, long long value)
{
    char digits[24];
    int i = sizeof digits - 1;
    digits[i] = '\0';
    const bool negative = value < 0;
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[--i] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0 && i > 1);
    if (negative)
        digits[--i] = '-';
    writeText(fd, digits + i);
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void onCrash(int signal)
{
    const int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        writeText(fd, "Tillwise crash report\nsignal: ");
        writeNumber(fd, signal);
        writeText(fd, " ");
        writeText(fd, signalName(signal));
        writeText(fd, "\n");
        writeText(fd, reportHeader);
        writeText(fd, "time: ");
        writeNumber(fd, static_cast<long long>(::time(nullptr)));
        writeText(fd, "\n");
        if (terminateReason[0] != '\0') {
            writeText(fd, terminateReason);
            writeText(fd, "\n");
        }
        writeText(fd, "backtrace:\n");
        void *frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // SA_RESETHAND has put the default action back: the crash goes on as it would have.
    ::raise(signal);
}

// Outside any signal handler: free to ask what was thrown, but only its type goes into
// the report, never its message (which might quote the user's data).
void onTerminate()
{
    const char *type = nullptr;
    char *demangled = nullptr;
    if (const std::type_info *thrown = abi::__cxa_current_exception_type()) {
        int status = 0;
        demangled = abi::__cxa_demangle(thrown->name(), nullptr, nullptr, &status);
        type = status == 0 && demangled ? demangled : thrown->name();
    }
    if (type)
        ::snprintf(terminateReason, sizeof terminateReason, "terminate: uncaught exception of type %s", type);
    else
        ::snprintf(terminateReason, sizeof terminateReason, "terminate: called without an exception");
    ::free(demangled);
    std::abort();
}

bool copyInto(char *target, size_t size, const QByteArray &text)
{
    if (size_t(text.size()) >= size)
        return false;
    memcpy(target, text.constData(), size_t(text.size()));
    target[text.size()] = '\0';
    return true;
}

} // namespace

QString CrashHandler::defaultFolder()
{
    return QDir(dataDirectory()).filePath(QStringLiteral("crash-reports"));
}

QStringList CrashHandler::pendingReports(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("crash-*.txt")}, QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!file.isSymLink())
            paths.append(file.absoluteFilePath());
    }
    return paths;
}

bool CrashHandler::install(const QString &folder)
{
#if defined(__SANITIZE_ADDRESS__)
    Q_UNUSED(folder);
    return false;
#else
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // One file a process: a crash never overwrites the report of an earlier one.
    const QString name = QStringLiteral("crash-%1-%2.txt").arg(QDateTime::currentMSecsSinceEpoch()).arg(::getpid());
    if (!copyInto(reportPath, sizeof reportPath, QFile::encodeName(QDir(folder).filePath(name))))
        return false;
    const QString header = QStringLiteral("version: %1\nrelease: %2\npid: %3\n")
                               .arg(QStringLiteral(TILLWISE_VERSION), CrashReporter::releaseName().value_or(QStringLiteral("none")))
                               .arg(::getpid());
    if (!copyInto(reportHeader, sizeof reportHeader, header.toUtf8()))
        return false;
    terminateReason[0] = '\0';

    // backtrace() loads its unwinder on first use, which allocates: not in the handler.
    void *warmUp[2];
    ::backtrace(warmUp, 2);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    bool ok = true;
    for (int signal : caughtSignals)
        ok &= ::sigaction(signal, &action, nullptr) == 0;
    std::set_terminate(onTerminate);
    return ok;
#endif
}
