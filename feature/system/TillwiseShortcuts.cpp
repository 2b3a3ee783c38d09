/*
 * Describes the program's shortcuts as data and renders them as text. appShortcuts takes titles
 * and phrases from the intents and the localised texts, and listing prints that list, so a
 * shortcut added there shows up in the printout too.
 */
#include "system/TillwiseShortcuts.h"

#include "system/AddTransactionIntents.h"
#include "system/GetBalanceIntent.h"

#include "localization/L10n.h"

QList<TillwiseShortcuts::AppShortcut> TillwiseShortcuts::appShortcuts()
{
    // Values are matched to AppShortcut's fields by position. Each phrases text is one localised
    // string with a phrase per line; a trailing newline in it would add an empty phrase.
    return {
        {AddExpenseIntent::title(), L10n::cli_shortcut_add_expense_phrases(applicationName()).split(u'\n'),
         L10n::cli_shortcut_add_expense(), QStringLiteral("minus.circle"), L10n::cli_shortcut_add_expense_command()},
        {AddIncomeIntent::title(), L10n::cli_shortcut_add_income_phrases(applicationName()).split(u'\n'),
         L10n::cli_shortcut_add_income(), QStringLiteral("plus.circle"), L10n::cli_shortcut_add_income_command()},
        {GetBalanceIntent::title(), L10n::cli_shortcut_balance_phrases(applicationName()).split(u'\n'),
         L10n::cli_shortcut_balance(), QStringLiteral("chart.bar"), QStringLiteral("tillwise balance")},
    };
}

QString TillwiseShortcuts::listing()
{
    QString text;
    for (const AppShortcut &shortcut : appShortcuts()) {
        text += L10n::label_value(shortcut.shortTitle, shortcut.command) + QLatin1Char('\n');
        for (const QString &phrase : shortcut.phrases)
            text += QStringLiteral("  ") + phrase + QLatin1Char('\n');
    }
    return text;
}
