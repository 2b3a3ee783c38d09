#pragma once

#include "analysis/RecurringTransaction.h"
#include "core/Decimal.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <QTimeZone>

#include <optional>

class SettingsStore;

// A typical monthly income detected from the ledger, and the amount the user may type in
// its place. The custom amount is one setting for every entity; the detected one follows
// whatever transactions the caller passes (the caller filters by entity). Lives on the GUI
// thread; the signals fire only on a real change.
class IncomeDetectionService : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *customMonthlyIncomeKey = "emergencyFund.customMonthlyIncome";
    static constexpr int windowMonths = 6;

    // Loads the custom income from `defaults` (which must outlive the service): a stored
    // value counts only when it is finite and above 0.
    explicit IncomeDetectionService(SettingsStore &defaults, QObject *parent = nullptr);

    std::optional<Decimal> customMonthlyIncome() const;
    // Every assignment is written (none removes the key); false when the settings file
    // could not be written, the earlier value then holding.
    bool setCustomMonthlyIncome(const std::optional<Decimal> &value);
    bool clearCustomIncome() { return setCustomMonthlyIncome(std::nullopt); }

    Decimal detectedMonthlyIncome() const;
    void setDetectedMonthlyIncome(const Decimal &value);

    // The custom income when there is one (any value, 0 too), else the detected one.
    Decimal effectiveMonthlyIncome() const;

    // Counted income of the six whole calendar months before the reference month, divided
    // by the months from the first such income up to the reference month (1 to 6). When
    // that window holds none, the income from its start on, with no end, taken whole.
    // Sets and returns the detected income.
    Decimal detectIncome(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                         const QTimeZone &calendar);
    // What detectIncome() detects, without setting it. Pure: any thread.
    static Decimal monthlyIncome(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                 const QTimeZone &calendar);
    // The first instant monthlyIncome() reads: no row dated before it counts. Invalid when
    // the window has no start (no row counts then).
    static QDateTime windowStart(const QDateTime &referenceDate, const QTimeZone &calendar);
    // Whose rows of the ledger count: the inputs of TransactionStore::countedRows().
    struct LedgerOwner
    {
        std::optional<QSet<QUuid>> accountIds;  // none: every row
        bool takesRowsWithoutAccount = true;
        QString currency;

        bool operator==(const LedgerOwner &) const = default;
    };
    // monthlyIncome() of the owner's counted rows of a newest-first list, as TransactionStore
    // hands the ledger out; reads only its income dated from windowStart() on (every row
    // when that is invalid). Kept for the last few lists and owners, and the list's income
    // rows for every owner, so that a switch of entity, or a view made again, works out
    // little or nothing. Any thread.
    static Decimal ledgerMonthlyIncome(const QList<Transaction> &newestFirst, const LedgerOwner &owner,
                                       const QDateTime &referenceDate, const QTimeZone &calendar);

    // The monthly equivalents of the active incoming series (weekly x 52/12, every two weeks
    // x 26/12, quarterly / 3, yearly / 12), summed. Sets and returns the detected income.
    Decimal detectIncome(const QList<RecurringTransaction> &recurring);

Q_SIGNALS:
    void customMonthlyIncomeChanged();
    void detectedMonthlyIncomeChanged();

private:
    void assertThread() const;

    SettingsStore &m_defaults;
    std::optional<Decimal> m_customMonthlyIncome;
    Decimal m_detectedMonthlyIncome;
};
