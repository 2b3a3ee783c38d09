#include "analysis/UpcomingBillsService.h"

#include "analysis/RuleKeyMemo.h"
#include "analysis/TransactionIdIndex.h"
#include "core/CalendarDates.h"
#include "core/Trim.h"

#include <algorithm>

namespace {

constexpr int kHorizonDays = 45;

using Candidates = QList<RecurringTransaction::PaidCandidate>;

// The category bills of groups whose key no series bill covers, appended to `bills`.
void appendCategoryBills(const QList<Transaction> &transactions, const QSet<QString> &covered,
                         const QDateTime &referenceDate, const QTimeZone &calendar, RuleKeyMemo &memo,
                         QList<UpcomingBill> &bills)
{
    const QSet<TransactionCategory> &categories = UpcomingBillsService::billCategories();
    // By the trimmed counterparty, else the description: blank counterparties are no
    // common payee. Groups in order of first appearance; per group its last payment.
    QHash<QString, qsizetype> groupOfText;
    QList<QString> texts;
    QList<const Transaction *> last;
    for (const Transaction &t : transactions) {
        if (!t.amount().isNegative() || t.linkedGoalId() || !t.category() || !categories.contains(*t.category()))
            continue;
        QString text = t.counterparty() ? trimmedPlatform(*t.counterparty()) : QString();
        if (text.isEmpty())
            text = t.description();
        const auto found = groupOfText.constFind(text);
        if (found == groupOfText.cend()) {
            groupOfText.insert(text, texts.size());
            texts.append(text);
            last.append(&t);
        } else if (t.date() > last[found.value()]->date()) {
            last[found.value()] = &t;
        }
    }
    for (qsizetype g = 0; g < texts.size(); ++g) {
        const Transaction &payment = *last[g];
        if (covered.contains(memo.key(payment)))
            continue;
        const std::optional<QDateTime> next = CalendarDates::adding(payment.date(), CalendarDates::Component::month, 1, calendar);
        if (!next)
            continue;
        const int days = int(CalendarDates::daysBetweenDayStarts(referenceDate, *next, calendar));
        if (days < 1 || days > kHorizonDays)
            continue;
        bills.append(UpcomingBill{QUuid::createUuid(), texts[g], payment.amount().abs(), *next, *payment.category(), days,
                                  std::nullopt});
    }
}

void sortByDays(QList<UpcomingBill> &bills)
{
    std::stable_sort(bills.begin(), bills.end(),
                     [](const UpcomingBill &a, const UpcomingBill &b) { return a.daysUntilDue < b.daysUntilDue; });
}

QList<UpcomingBill> firstOf(QList<UpcomingBill> bills, int limit)
{
    if (limit <= 0)
        return {};
    if (bills.size() > limit)
        bills.resize(limit);
    return bills;
}

} // namespace

const QSet<TransactionCategory> &UpcomingBillsService::billCategories()
{
    using C = TransactionCategory;
    static const QSet<TransactionCategory> categories = {C::utilities, C::telecom, C::insurance, C::subscriptions};
    return categories;
}

QList<UpcomingBill> UpcomingBillsService::upcomingBills(const QList<Transaction> &transactions,
                                                        const QList<RecurringTransaction> &recurring,
                                                        const QDateTime &referenceDate, const QTimeZone &calendar)
{
    RuleKeyMemo memo;
    const QDateTime monthStart = CalendarDates::startOfMonth(referenceDate, calendar);
    const QDateTime monthEnd = CalendarDates::startOfNextMonth(referenceDate, calendar);
    Candidates candidates;
    for (const Transaction &t : transactions) {
        if (t.date() >= monthStart && t.date() < monthEnd)
            candidates.append(RecurringTransaction::PaidCandidate(t, memo));
    }

    QList<UpcomingBill> bills;
    QSet<QString> covered;
    const std::optional<QDateTime> horizon =
        CalendarDates::adding(referenceDate, CalendarDates::Component::day, kHorizonDays, calendar);
    if (horizon) {
        const TransactionIdIndex index(transactions);
        for (const RecurringTransaction &s : recurring) {
            // Only charges are bills: not a salary, not a savings transfer.
            if (!s.isActive() || s.nextExpectedDate() > *horizon || !s.category() || !index.isCharge(s))
                continue;
            if (s.isPaid(candidates, calendar))
                continue;
            const int days = int(CalendarDates::daysBetweenDayStarts(referenceDate, s.nextExpectedDate(), calendar));
            bills.append(UpcomingBill{QUuid::createUuid(), s.counterpartyKey(), s.averageAmount().abs(),
                                      s.nextExpectedDate(), *s.category(), days, s.frequency()});
            if (s.memberKeys().isEmpty())
                covered.insert(s.counterpartyKey());
            else
                covered.unite(s.memberKeys());
        }
    }
    appendCategoryBills(transactions, covered, referenceDate, calendar, memo, bills);
    sortByDays(bills);
    return bills;
}

QList<UpcomingBill> UpcomingBillsService::upcomingBills(const QList<Transaction> &transactions,
                                                        const QList<RecurringTransaction> &recurring, int limit,
                                                        const QDateTime &referenceDate, const QTimeZone &calendar)
{
    if (limit <= 0)
        return {};
    return firstOf(upcomingBills(transactions, recurring, referenceDate, calendar), limit);
}

QList<UpcomingBill> UpcomingBillsService::upcomingBills(const QList<Transaction> &transactions,
                                                        const QDateTime &referenceDate, const QTimeZone &calendar)
{
    RuleKeyMemo memo;
    QList<UpcomingBill> bills;
    appendCategoryBills(transactions, {}, referenceDate, calendar, memo, bills);
    sortByDays(bills);
    return bills;
}

QList<UpcomingBill> UpcomingBillsService::upcomingBills(const QList<Transaction> &transactions, int limit,
                                                        const QDateTime &referenceDate, const QTimeZone &calendar)
{
    if (limit <= 0)
        return {};
    return firstOf(upcomingBills(transactions, referenceDate, calendar), limit);
}
