#pragma once

#include "core/Decimal.h"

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
// Options may also be written "--amount=12.50". The answer goes to standard output in
// UTF-8; a failure to standard error in the user's language. Main thread.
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
    // `arguments` as QCoreApplication::arguments(): the program first, then the command.
    static Outcome run(const QStringList &arguments);

    // An amount as typed: digits with at most two decimals after a point or a comma, an
    // optional sign, euro sign and grouping allowed (DecimalInput, no floating point).
    // None for an empty text, "nan", "inf", an exponent, three or more digits after the
    // last separator ("12,505" reads either as thousands or as three decimals) and amounts
    // beyond the decimal range.
    static std::optional<Decimal> parseAmount(QStringView text);

    IntentCommandLine() = delete;
};
