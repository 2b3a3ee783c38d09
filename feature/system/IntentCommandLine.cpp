/*
 * Turns the program's arguments into an intent, runs it and returns an exit code with the bytes
 * for both output streams; runAsProgram alone writes them. opensWindow is the question to ask
 * beforehand, as run answers only in text. run handles the stand-alone options and unknown
 * commands first, then passes each ledger command on. Refusals travel back as ready outcomes, so
 * bad input ends before performPrivately touches the ledger.
 */
#include "system/IntentCommandLine.h"

#include "core/DataDirectory.h"
#include "core/PrivateFiles.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/TransactionEntryLimits.h"
#include "system/AddTransactionIntents.h"
#include "system/CommandNames.h"
#include "system/GetBalanceIntent.h"
#include "system/ShortcutCategory.h"
#include "system/TillwiseShortcuts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>

#include <cstdio>
#include <variant>

namespace {

QString nameOf(std::string_view name)
{
    // Copied by pointer and length, as a string_view need not end in a null character.
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

const QString addExpense = nameOf(CommandNames::addExpense);
const QString addIncome = nameOf(CommandNames::addIncome);
const QString balance = nameOf(CommandNames::balance);
const QString shortcuts = nameOf(CommandNames::shortcuts);
const QString versionOption = nameOf(CommandNames::versionOption);
const QString helpOption = nameOf(CommandNames::helpOption);

const QString amountOption = QStringLiteral("--amount");
const QString descriptionOption = QStringLiteral("--description");
const QString categoryOption = QStringLiteral("--category");

QString usageText()
{
    return L10n::string(u"cli_usage") + QLatin1Char('\n');
}

IntentCommandLine::Outcome usage(const QString &message)
{
    // Standard output stays empty on a usage error, so a script that reads the answer gets no
    // error text mixed into it.
    return {IntentCommandLine::usageError, {}, (message + QLatin1Char('\n') + usageText()).toUtf8()};
}

// What stops a first argument that names a file from being opened as a statement: a
// FIFO, a device, a folder or a link to one is no ordinary file; a name with a path or an
// extension that names nothing does not exist. None for what reads as a mistyped command.
std::optional<QString> fileProblem(const QString &argument)
{
    // Left to the caller's unknown-command message, since neither form reads as a file name here.
    if (argument.isEmpty() || argument.startsWith(u'-'))
        return std::nullopt;
    const QFileInfo file(argument);
    // exists() follows a link and is false when its target is gone. The isSymLink test catches
    // that case, so a dangling link is reported as no ordinary file instead of as missing.
    if (file.exists() || file.isSymLink())
        return file.isFile() ? std::nullopt : std::optional(L10n::cli_not_a_file(argument));
    // A dot counts as the start of an extension only after the first character: "march.csv" has it
    // at 5 and is reported as missing, while ".march" has it at 0 and "balanse" has none (-1), so
    // both read as mistyped commands.
    if (argument.contains(u'/') || argument.lastIndexOf(u'.') > 0)
        return L10n::cli_no_such_file(argument);
    return std::nullopt;
}

IntentCommandLine::Outcome answer(const QString &line)
{
    return {IntentCommandLine::done, (line + QLatin1Char('\n')).toUtf8(), {}};
}

IntentCommandLine::Outcome failure(const StoreError &error)
{
    return {IntentCommandLine::storeFailed, {}, (IntentCommandLine::failureText(error) + QLatin1Char('\n')).toUtf8()};
}

IntentCommandLine::Outcome outcomeOf(const StoreResult<QString> &result)
{
    return result ? answer(result.value()) : failure(result.error());
}

// The options after the command, each of `known` at most once with its value; an
// unknown option, a stray argument or an option given twice is a usage error.
struct Options
{
    // Keyed by the full option name, dashes included. When error is set the map holds only what
    // was read up to that point, so callers look at error first.
    QHash<QString, QString> values;
    std::optional<IntentCommandLine::Outcome> error;
};

Options readOptions(const QStringList &arguments, const QStringList &known)
{
    Options options;
    // Index 0 is the program and 1 the command, so the options begin at 2.
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        QString name = argument;
        std::optional<QString> value;
        // Split at the first equals sign, so later ones belong to the value: "--description=a=b"
        // gives "a=b". "--amount=" gives a value that is present but empty, and the next argument
        // is not consumed for it.
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); argument.startsWith(u"--") && equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
        }
        // Checked before a value is looked for, so a stray word at the end is called unknown
        // rather than an option without its value.
        if (!known.contains(name)) {
            options.error = usage(L10n::format(u"cli_unknown_option", {argument}));
            return options;
        }
        if (!value) {
            // The next argument is the value even when it starts with "-": "--amount -5".
            if (i + 1 >= arguments.size()) {
                options.error = usage(L10n::format(u"cli_missing_value", {name}));
                return options;
            }
            // Stepping i past the value keeps the loop from reading it as an option. Whatever
            // follows is taken: "--description --amount" makes "--amount" the description.
            value = arguments[++i];
        }
        // Comes after the value is read, so a repeated option at the very end with no value is
        // reported as missing its value, not as repeated.
        if (options.values.contains(name)) {
            options.error = usage(L10n::format(u"cli_repeated_option", {name}));
            return options;
        }
        options.values.insert(name, *value);
    }
    return options;
}

std::optional<IntentCommandLine::Outcome> missing(const Options &options, const QStringList &required)
{
    // Reports the first gap in the order of `required`: add-expense with no options at all names
    // --amount. An option given with an empty value counts as present here.
    for (const QString &name : required)
        if (!options.values.contains(name))
            return usage(L10n::format(u"cli_missing_option", {name}));
    return std::nullopt;
}

IntentCommandLine::Outcome tooLarge(const QString &amountText)
{
    return usage(L10n::format(u"cli_amount_too_large",
                              {amountText, MoneyText::euroFormatted(TransactionEntryLimits::largestAmount())}));
}

// The --amount of either command: parseAmount's grammar, within what a household or
// small organisation can hold; otherwise the usage error to print.
std::variant<Decimal, IntentCommandLine::Outcome> readAmount(const Options &options)
{
    // An absent option would read as empty text and be refused as an invalid amount, so callers
    // run missing() first to get the more exact message.
    const QString amountText = options.values.value(amountOption);
    const std::optional<Decimal> amount = IntentCommandLine::parseAmount(amountText);
    if (!amount)
        return usage(L10n::format(u"cli_invalid_amount", {amountText}));
    if (!TransactionEntryLimits::acceptsAmount(*amount))
        return tooLarge(amountText);
    return *amount;
}

// Runs an intent that opens the ledger, whose files are the user's alone however the
// program was started.
template<typename Intent>
IntentCommandLine::Outcome performPrivately(const Intent &intent)
{
    // Both steps must precede perform(), which may create files: the first covers files made from
    // now on, the second the folder that is already there.
    PrivateFiles::restrictNewFiles();
    PrivateFiles::tighten(dataDirectory());
    return outcomeOf(intent.perform());
}

IntentCommandLine::Outcome runAddExpense(const QStringList &arguments)
{
    // The order of the checks decides which complaint the user sees: malformed options, then
    // missing ones, then the amount, then the category. One problem is reported per run.
    const Options options = readOptions(arguments, {amountOption, descriptionOption, categoryOption});
    if (options.error)
        return *options.error;
    if (auto error = missing(options, {amountOption, descriptionOption}))
        return *error;
    const std::variant<Decimal, IntentCommandLine::Outcome> amount = readAmount(options);
    // get_if gives null when the variant holds the amount, so past this return std::get<Decimal>
    // cannot throw.
    if (const auto *refused = std::get_if<IntentCommandLine::Outcome>(&amount))
        return *refused;
    AddExpenseIntent intent;
    intent.amount = std::get<Decimal>(amount);
    intent.expenseDescription = options.values.value(descriptionOption);
    // Without the option the intent keeps its own initial category; only a given name is looked
    // up.
    if (options.values.contains(categoryOption)) {
        const QString raw = options.values.value(categoryOption);
        const std::optional<ShortcutCategory> category = ShortcutCategories::fromRawValue(raw);
        if (!category) {
            // The refusal lists every accepted raw value, built from allCases so that it follows
            // the enumeration.
            QStringList names;
            for (ShortcutCategory c : ShortcutCategories::allCases())
                names.append(ShortcutCategories::rawValue(c));
            return usage(L10n::format(u"cli_unknown_category", {raw, names.join(QStringLiteral(", "))}));
        }
        intent.category = *category;
    }
    return performPrivately(intent);
}

IntentCommandLine::Outcome runAddIncome(const QStringList &arguments)
{
    // --category is not among the known names, so add-income refuses it as an unknown option. The
    // remaining checks run in the same order as in runAddExpense.
    const Options options = readOptions(arguments, {amountOption, descriptionOption});
    if (options.error)
        return *options.error;
    if (auto error = missing(options, {amountOption, descriptionOption}))
        return *error;
    const std::variant<Decimal, IntentCommandLine::Outcome> amount = readAmount(options);
    if (const auto *refused = std::get_if<IntentCommandLine::Outcome>(&amount))
        return *refused;
    AddIncomeIntent intent;
    intent.amount = std::get<Decimal>(amount);
    intent.incomeDescription = options.values.value(descriptionOption);
    return performPrivately(intent);
}

} // namespace

QString IntentCommandLine::failureText(const StoreError &error)
{
    // The store's texts that speak of the window ("It is shown read-only", "Quit
    // Tillwise") have a form of their own here.
    static const QHash<QString, QString> ownText = {
        {QStringLiteral("store_error_read_only"), QStringLiteral("cli_store_error_read_only")},
        {QStringLiteral("store_error_damaged"), QStringLiteral("cli_store_error_damaged")},
        {QStringLiteral("store_error_newer_version"), QStringLiteral("cli_store_error_newer_version")},
        {QStringLiteral("store_error_other"), QStringLiteral("cli_store_error_other")},
    };
    // A key without an entry comes back empty, and the store's usual text is then used.
    const QString key = ownText.value(error.key());
    return key.isEmpty() ? error.localizedDescription() : error.localizedDescription(key);
}

bool IntentCommandLine::isCommand(QStringView firstArgument)
{
    return CommandNames::isCommand(firstArgument.toString().toStdString());
}

bool IntentCommandLine::opensWindow(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return true;
    const QString &first = arguments[1];
    // Must come before the dash test below, which "--version" and "--help" would also pass and so
    // open the window.
    if (CommandNames::runsWithoutWindow(first.toStdString()))
        return false;
    // A lone "-" is no window option, and filesToOpen turns it down for its dash, so run() answers
    // it as an unknown command.
    return (first.size() > 1 && first.startsWith(u'-')) || !filesToOpen(arguments).isEmpty();
}

QStringList IntentCommandLine::filesToOpen(const QStringList &arguments)
{
    // A command name wins over a file of the same name: "balance" runs the command even if such a
    // file lies in the current folder, while "./balance" can open it. Only this first argument has
    // to be an existing file.
    if (arguments.size() < 2 || isCommand(arguments[1]) || arguments[1].startsWith(u'-')
        || !QFileInfo(arguments[1]).isFile())
        return {};
    QStringList files;
    // Later names are added without a look at the disk, so the receiver must cope with ones that
    // do not exist. Relative names are resolved against the current folder at this moment.
    for (qsizetype i = 1; i < arguments.size() && !arguments[i].startsWith(u'-'); ++i)
        files.append(QFileInfo(arguments[i]).absoluteFilePath());
    return files;
}

std::optional<Decimal> IntentCommandLine::parseAmount(QStringView text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype integerStart = i;
    // Compared with the ASCII digits directly, because QChar::isDigit also accepts the digits of
    // other scripts.
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    // At least one digit must stand before any separator, so empty text, "-" and ".50" are
    // refused.
    if (i == integerStart)
        return std::nullopt;
    if (i < text.size()) {
        if (text[i] != u'.' && text[i] != u',')
            return std::nullopt;
        // Counts what follows the separator. For "12.5" the separator is at 2, so 4 - 3 = 1 is
        // accepted; "12." gives 0 and "12.505" gives 3, and both are refused.
        const qsizetype fraction = text.size() - (i + 1);
        if (fraction < 1 || fraction > 2)
            return std::nullopt;
        for (qsizetype j = i + 1; j < text.size(); ++j) {
            if (text[j] < u'0' || text[j] > u'9')
                return std::nullopt;
        }
    }
    QString plain = text.toString();
    // The checks above leave at most one separator, so replacing every comma only changes that
    // one: "12,50" becomes "12.50".
    plain.replace(u',', u'.');
    return Decimal::parse(plain);
}

IntentCommandLine::Outcome IntentCommandLine::run(const QStringList &arguments)
{
    // value() gives an empty string when the program stands alone, which ends below as an unknown
    // command instead of an index out of range.
    const QString command = arguments.value(1);
    if (command == versionOption || command == helpOption) {
        if (arguments.size() > 2)
            return usage(L10n::format(u"cli_unknown_option", {arguments[2]}));
        // The version is joined to the name at compile time, so TILLWISE_VERSION has to be defined
        // as a string literal.
        if (command == versionOption)
            return answer(QStringLiteral("Tillwise " TILLWISE_VERSION));
        // Built directly because usageText already ends in a line break, and answer() would add a
        // second.
        return {done, usageText().toUtf8(), {}};
    }
    if (!isCommand(command)) {
        // A file problem is printed without the usage text, as the list of commands would not help
        // there.
        if (const std::optional<QString> problem = fileProblem(command))
            return {usageError, {}, (*problem + QLatin1Char('\n')).toUtf8()};
        return usage(L10n::format(u"cli_unknown_command", {command}));
    }
    if (command == shortcuts) {
        if (arguments.size() > 2)
            return usage(L10n::format(u"cli_unknown_option", {arguments[2]}));
        return {done, TillwiseShortcuts::listing().toUtf8(), {}};
    }
    if (command == addExpense)
        return runAddExpense(arguments);
    if (command == addIncome)
        return runAddIncome(arguments);
    // Any command not matched above ends here and runs as balance. A new name that isCommand
    // accepts needs its own branch before this point.
    if (arguments.size() > 2)
        return usage(L10n::format(u"cli_unknown_option", {arguments[2]}));
    return performPrivately(GetBalanceIntent());
}

int IntentCommandLine::runAsProgram(int argc, char *argv[])
{
    // Has to exist before run(), because QCoreApplication::arguments() reads from the instance.
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tillwise"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TILLWISE_VERSION));
    const Outcome outcome = run(QCoreApplication::arguments());
    // Written by size and unconverted, since the outcome already holds UTF-8 with its line breaks.
    std::fwrite(outcome.out.constData(), 1, size_t(outcome.out.size()), stdout);
    std::fwrite(outcome.err.constData(), 1, size_t(outcome.err.size()), stderr);
    return outcome.exitCode;
}
