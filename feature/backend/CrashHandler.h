#pragma once

#include <QString>

// Writes a small report when the program crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// and std::terminate, which aborts), then lets the crash go on as it would have: the
// signal again with its default action. The report is a text file of its own in the
// report folder, readable by the user alone: the signal, the program's version and
// release name, the process, the time and a backtrace; of an uncaught exception its type
// only. The handler makes async-signal-safe calls only; everything else it needs is
// prepared by install(). CrashReporter sends or removes the reports at the next start.
// Not under AddressSanitizer, whose own handler reports better. Main thread, early.
namespace CrashHandler {

// "crash-reports" in the data folder.
QString defaultFolder();
// Makes `folder` (0700) and installs the handlers for reports in it; false when the
// folder cannot be made or handlers cannot be installed here.
bool install(const QString &folder = defaultFolder());
// The report files in `folder` ("crash-*.txt").
QStringList pendingReports(const QString &folder = defaultFolder());

} // namespace CrashHandler
