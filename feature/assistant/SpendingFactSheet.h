#pragma once

#include "core/CalendarDates.h"
#include "core/Decimal.h"
#include "model/CustomCategory.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <optional>

// One month of a scope's ledger as the localised fact lines a language model is given:
// totals, the change against the month before, where the money went and, optionally,
// the months before. Item lines begin with two spaces, the sub-lines of an earlier
// month with six. Money is always written the Belgian Dutch way (MoneyText); month
// names and dates follow the texts' language, percentages the current locale. Outside
// text (descriptions, counterparties, account and category names) goes in through
// promptField, so no field can start a fact line of its own. A plain value, built
// synchronously; any thread.
class SpendingFactSheet
{
public:
    enum class Depth { summary, full };

    struct Row
    {
        QString name;
        Decimal total;  // magnitude
        qint64 count = 0;
        bool operator==(const Row &) const = default;
    };
    struct AccountRow
    {
        QString name;
        Decimal income;
        Decimal spending;
        bool operator==(const AccountRow &) const = default;
    };
    struct HistoryEntry
    {
        QString label;
        Decimal income;
        Decimal spending;
        Decimal net;
        QList<Row> topCategories;  // at most five, none under `summary`
        bool operator==(const HistoryEntry &) const = default;
    };

    QDateTime month;
    QStringList lines;

    // The lines joined by single line feeds, none at the end.
    QString text() const { return lines.join(u'\n'); }

    // `transactions` are all of the scope, from every month; `month` is any instant of
    // the month to describe; `accountNames` is read by the account section only.
    // historyMonths <= 0 means no earlier months.
    static SpendingFactSheet build(const QList<Transaction> &transactions, const QDateTime &month,
                                   const std::optional<QString> &scopeLabel, const QHash<QUuid, QString> &accountNames,
                                   const QList<CustomCategory> &customCategories, int historyMonths, Depth depth,
                                   const QTimeZone &calendar = CalendarDates::current());

    // Categorised spending (or income) grouped by display name, largest total first.
    static QList<Row> spendingByCategory(const QList<Transaction> &transactions,
                                         const QList<CustomCategory> &customCategories);
    static QList<Row> incomeByCategory(const QList<Transaction> &transactions,
                                       const QList<CustomCategory> &customCategories);
    // Spending grouped by merchant key, largest total first.
    static QList<Row> topMerchants(const QList<Transaction> &transactions);
    // Income and spending per named account, most spending first; transactions without
    // an account or with one missing from `accountNames` are left out.
    static QList<AccountRow> accountRows(const QList<Transaction> &transactions,
                                         const QHash<QUuid, QString> &accountNames);

    // A fraction as a whole percentage of the current locale (0.237 → "24%").
    static QString percentText(double fraction);
    // `part` / `whole` as a whole percentage, computed in decimals and rounded half to
    // even: the one rounding of every percentage the sheet and the on-device answers
    // write, so both say the same figure; 0 for a whole of zero.
    static qint64 wholePercent(const Decimal &part, const Decimal &whole);
    // "March 2025" / "maart 2025" in the texts' language.
    static QString monthLabel(const QDateTime &date, const QTimeZone &calendar = CalendarDates::current());
    // "17 Mar" / "17 mrt." in the texts' language, no year.
    static QString shortDate(const QDateTime &date, const QTimeZone &calendar = CalendarDates::current());

    bool operator==(const SpendingFactSheet &) const = default;
};
