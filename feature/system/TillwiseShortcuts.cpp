#include "system/TillwiseShortcuts.h"

#include "system/AddTransactionIntents.h"
#include "system/GetBalanceIntent.h"

namespace {

QStringList phrases(std::initializer_list<const char *> starts)
{
    QStringList list;
    for (const char *start : starts)
        list.append(QString::fromUtf8(start) + TillwiseShortcuts::applicationName());
    return list;
}

} // namespace

QList<TillwiseShortcuts::AppShortcut> TillwiseShortcuts::appShortcuts()
{
    return {
        {AddExpenseIntent::title(),
         phrases({"Add expense in ", "Log expense in ", "Add spending in ", "Record expense in "}),
         QStringLiteral("Add Expense"), QStringLiteral("minus.circle"),
         QStringLiteral("tillwise add-expense --amount AMOUNT --description TEXT [--category CATEGORY]")},
        {AddIncomeIntent::title(),
         phrases({"Add income in ", "Log income in ", "Record income in ", "Add salary in "}),
         QStringLiteral("Add Income"), QStringLiteral("plus.circle"),
         QStringLiteral("tillwise add-income --amount AMOUNT --description TEXT")},
        {GetBalanceIntent::title(),
         phrases({"Get balance from ", "Check balance in ", "How much did I spend in ", "Monthly summary from "}),
         QStringLiteral("Get Balance"), QStringLiteral("chart.bar"), QStringLiteral("tillwise balance")},
    };
}

QString TillwiseShortcuts::listing()
{
    QString text;
    for (const AppShortcut &shortcut : appShortcuts()) {
        text += shortcut.shortTitle + QStringLiteral(": ") + shortcut.command + QLatin1Char('\n');
        for (const QString &phrase : shortcut.phrases)
            text += QStringLiteral("  ") + phrase + QLatin1Char('\n');
    }
    return text;
}
