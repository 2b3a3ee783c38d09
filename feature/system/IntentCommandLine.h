#pragma once

#include "core/Decimal.h"
#include "persistence/StoreError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The intents as subcommands of the program, run under a QCoreApplication before any
// window code:
//   tillwise add-expense --amount 12.50 --description Lunch [--category restaurants]
//   tillwise add-income --amount 100 --description Freelance
//   tillwise balance
//   tillwise shortcuts
//   tillwise --version | --help      (each only on its own)
// Options may also be written "--amount=12.50", each at most once. Every text is the
// user's language's (L10n): the answer goes to standard output in UTF-8, a failure to
// standard error, a usage error with the usage after it. Main thread.
class IntentCommandLine
{
public:
    enum ExitCode { done = 0, storeFailed = 1, usageError = 2 };

    struct Outcome
    {
        int exitCode = done;
        QByteArray out; // UTF-8
        QByteArray err; // UTF-8
    };

    // Whether the program's first argument names a subcommand.
    static bool isCommand(QStringView firstArgument);
    // Whether these arguments (the program first) open the window: none, a first
    // argument that starts with "-" and is an option of the window ("-ScreenshotDemo",
    // "-key value", Qt's own "-platform ..."), or files to open (filesToOpen). Anything
    // else is answered by run(): a command, "--version" or "--help", or a usage error for
    // an unknown command.
    static bool opensWindow(const QStringList &arguments);
    // The statement files a start brings into the window ("tillwise FILE..."): when the
    // first argument is no command and names an existing file, it and each argument after
    // it up to the first that starts with "-" (the window's options), made absolute; none
    // otherwise.
    static QStringList filesToOpen(const QStringList &arguments);
    // `arguments` as QCoreApplication::arguments(): the program first, then the command.
    // A command that opens the ledger first makes new files private and tightens the data
    // folder, as the window does.
    static Outcome run(const QStringList &arguments);
    // The program's main for arguments that open no window: run() under a
    // QCoreApplication, its answer printed; returns the exit code. Before any thread.
    static int runAsProgram(int argc, char *argv[]);

    // An amount as typed: ASCII digits, optionally a minus sign before them and a point or
    // a comma with one or two decimals after them ("12", "-12.5", "12,50"). Nothing else:
    // no plus sign, euro sign, blank, grouping ("1.234,50"), exponent, "nan" or "inf", and
    // no third decimal ("12,505" reads either as thousands or as three decimals). None
    // beyond the decimal range.
    static std::optional<Decimal> parseAmount(QStringView text);
    // What a failure of the ledger prints (before its line break): the store's text, in the
    // form that speaks of the command where the window's speaks of the window.
    static QString failureText(const StoreError &error);

    IntentCommandLine() = delete;
};
