#pragma once

#include "core/Decimal.h"
#include "model/CountedRows.h"
#include "model/Transaction.h"
#include "persistence/StoreResult.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

// The current calendar month's income and expenses, read from the ledger's store through
// ModelContainerFactory::makeSharedContainer() (its own container, only the month's rows
// fetched by date, nothing written). Transfers, savings and goal-linked money count in
// neither figure. One environment counts, the one the window opens on when none was
// picked (the default one, else the first of the list), as the window counts it: its
// accounts' rows (and the rows without account for the default one) in its currency, a
// row in another currency left out (no rate is known); the sentence names it. A ledger
// without environments counts every row, in euros. A store whose newest rows are in a log it cannot read
// (readOnlyLog) gives that failure rather than a balance without them. Main thread.
struct GetBalanceIntent
{
    static QString title() { return QStringLiteral("Get Monthly Balance"); }
    static QString description() { return QStringLiteral("Get your income and expenses for this month"); }

    struct Figures
    {
        Decimal income;
        Decimal expenses; // positive
        qsizetype otherCurrency = 0;  // rows of the month left out (model/CountedRows.h)
        Decimal saved() const { return income - expenses; }
    };

    // "This month: € 0,00 income, € 0,00 expenses. You've saved € 0,00.", in the user's
    // language, and on a line of its own the other-currency note while rows were left out.
    StoreResult<QString> perform() const;

    // [first instant of now's month, first instant of the next) in the zone's calendar.
    static std::pair<QDateTime, QDateTime> monthBounds(const QDateTime &now, const QTimeZone &zone);
    static Figures figures(const QList<Transaction> &transactions, const CountingRule &rule = CountingRule());
    // `environment`: the name of the environment counted; empty: none (no environments).
    static QString dialog(const Figures &figures, const QString &environment = QString());
};
