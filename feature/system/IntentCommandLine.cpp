#include "system/IntentCommandLine.h"

#include "core/DecimalInput.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "model/TransactionEntryLimits.h"
#include "system/AddTransactionIntents.h"
#include "system/GetBalanceIntent.h"
#include "system/ShortcutCategory.h"
#include "system/TillwiseShortcuts.h"

#include <QHash>

#include <algorithm>
#include <variant>

namespace {

const QString addExpense = QStringLiteral("add-expense");
const QString addIncome = QStringLiteral("add-income");
const QString balance = QStringLiteral("balance");
const QString shortcuts = QStringLiteral("shortcuts");

const QString amountOption = QStringLiteral("--amount");
const QString descriptionOption = QStringLiteral("--description");
const QString categoryOption = QStringLiteral("--category");

IntentCommandLine::Outcome usage(const QString &message)
{
    return {IntentCommandLine::usageError, {},
            (message + QLatin1Char('\n') + L10n::string(u"cli_usage") + QLatin1Char('\n')).toUtf8()};
}

IntentCommandLine::Outcome answer(const QString &line)
{
    return {IntentCommandLine::done, (line + QLatin1Char('\n')).toUtf8(), {}};
}

IntentCommandLine::Outcome failure(const StoreError &error)
{
    return {IntentCommandLine::storeFailed, {}, (error.localizedDescription() + QLatin1Char('\n')).toUtf8()};
}

IntentCommandLine::Outcome outcomeOf(const StoreResult<QString> &result)
{
    return result ? answer(result.value()) : failure(result.error());
}

// The options after the command, each of `known` at most once with its value; an
// unknown option or a stray argument is a usage error.
struct Options
{
    QHash<QString, QString> values;
    std::optional<IntentCommandLine::Outcome> error;
};

Options readOptions(const QStringList &arguments, const QStringList &known)
{
    Options options;
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        QString name = argument;
        std::optional<QString> value;
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); argument.startsWith(u"--") && equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
        }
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
            value = arguments[++i];
        }
        options.values.insert(name, *value);
    }
    return options;
}

std::optional<IntentCommandLine::Outcome> missing(const Options &options, const QStringList &required)
{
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

// The --amount of either command: digits with at most two decimals, within what a
// household or small organisation can hold; otherwise the usage error to print.
std::variant<Decimal, IntentCommandLine::Outcome> readAmount(const Options &options)
{
    const QString amountText = options.values.value(amountOption);
    const std::optional<Decimal> amount = IntentCommandLine::parseAmount(amountText);
    if (!amount)
        return usage(L10n::format(u"cli_invalid_amount", {amountText}));
    if (!TransactionEntryLimits::acceptsAmount(*amount))
        return tooLarge(amountText);
    return *amount;
}

IntentCommandLine::Outcome runAddExpense(const QStringList &arguments)
{
    const Options options = readOptions(arguments, {amountOption, descriptionOption, categoryOption});
    if (options.error)
        return *options.error;
    if (auto error = missing(options, {amountOption, descriptionOption}))
        return *error;
    const std::variant<Decimal, IntentCommandLine::Outcome> amount = readAmount(options);
    if (const auto *refused = std::get_if<IntentCommandLine::Outcome>(&amount))
        return *refused;
    AddExpenseIntent intent;
    intent.amount = std::get<Decimal>(amount);
    intent.expenseDescription = options.values.value(descriptionOption);
    if (options.values.contains(categoryOption)) {
        const QString raw = options.values.value(categoryOption);
        const std::optional<ShortcutCategory> category = ShortcutCategories::fromRawValue(raw);
        if (!category) {
            QStringList names;
            for (ShortcutCategory c : ShortcutCategories::allCases())
                names.append(ShortcutCategories::rawValue(c));
            return usage(L10n::format(u"cli_unknown_category", {raw, names.join(QStringLiteral(", "))}));
        }
        intent.category = *category;
    }
    return outcomeOf(intent.perform());
}

IntentCommandLine::Outcome runAddIncome(const QStringList &arguments)
{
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
    return outcomeOf(intent.perform());
}

} // namespace

bool IntentCommandLine::isCommand(QStringView firstArgument)
{
    return firstArgument == addExpense || firstArgument == addIncome || firstArgument == balance
        || firstArgument == shortcuts;
}

std::optional<Decimal> IntentCommandLine::parseAmount(QStringView text)
{
    const qsizetype lastSeparator = std::max(text.lastIndexOf(u'.'), text.lastIndexOf(u','));
    if (lastSeparator >= 0) {
        qsizetype digits = 0;
        for (QChar c : text.mid(lastSeparator + 1))
            digits += c.isDigit() ? 1 : 0;
        if (digits > 2)
            return std::nullopt;
    }
    const std::optional<Decimal> amount = DecimalInput::parse(text);
    if (!amount || amount->scale() > 2)
        return std::nullopt;
    return amount;
}

IntentCommandLine::Outcome IntentCommandLine::run(const QStringList &arguments)
{
    const QString command = arguments.value(1);
    if (command == addExpense)
        return runAddExpense(arguments);
    if (command == addIncome)
        return runAddIncome(arguments);
    if (command == balance || command == shortcuts) {
        if (arguments.size() > 2)
            return usage(L10n::format(u"cli_unknown_option", {arguments[2]}));
        if (command == shortcuts)
            return {done, TillwiseShortcuts::listing().toUtf8(), {}};
        return outcomeOf(GetBalanceIntent().perform());
    }
    return usage(L10n::format(u"cli_unknown_option", {command}));
}
