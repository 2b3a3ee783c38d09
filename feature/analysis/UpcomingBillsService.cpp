/*
 * Bills come from two sources: the recurring series handed in, and the last payment of each payee
 * in a bill category. The series go first, because the merchant keys they cover decide which
 * payees are left to the second source; sorting follows once both have been added. The overloads
 * with a limit cut the sorted result, so they return the soonest bills. Facts that depend on the
 * list alone are kept between calls, while everything tied to the reference date or the calendar
 * is worked out each time.
 */
#include "analysis/UpcomingBillsService.h"

#include "analysis/RuleKeyMemo.h"
#include "analysis/TransactionIdIndex.h"
#include "core/CalendarDates.h"
#include "core/Trim.h"
#include "model/KeptForList.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Applied in two ways: a series is compared with the instant this many days after the reference
// date, a category bill by its count of calendar days.
constexpr int kHorizonDays = 45;

using Candidates = QList<RecurringTransaction::PaidCandidate>;

// What the bills read of a whole list, worked out once per list (the sections over one
// ledger ask again at every switch and month): the bill-category payments grouped by the
// trimmed counterparty, else the description (blank counterparties are no common payee),
// in order of first appearance with each group's last payment; and the rows' instants
// when they run newest first, as the store's lists do.
struct ListFacts
{
    // Runs parallel to `last`: texts[g] names group g and last[g] is the row of its latest
    // payment.
    QList<QString> texts;
    std::vector<qsizetype> last;
    bool newestFirst = false;
    // Entry i belongs to row i, so a place found here is also a row number.
    std::vector<qint64> dateMs;  // only when newestFirst
};

ListFacts factsOf(const QList<Transaction> &transactions)
{
    ListFacts facts;
    const QSet<TransactionCategory> &categories = UpcomingBillsService::billCategories();
    QHash<QString, qsizetype> groupOfText;
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        const Transaction &t = transactions.at(i);
        // Only outgoing amounts in a bill category count, and payments linked to a goal are left
        // out. The later code relies on this when it reads the category of a group's payment
        // without testing it.
        if (!t.amount().isNegative() || t.linkedGoalId() || !t.category() || !categories.contains(*t.category()))
            continue;
        // A counterparty of " Water " groups under "Water"; one that is blank after trimming gives
        // way to the description, taken as it stands.
        QString text = t.counterparty() ? trimmedPlatform(*t.counterparty()) : QString();
        if (text.isEmpty())
            text = t.description();
        const auto found = groupOfText.constFind(text);
        if (found == groupOfText.cend()) {
            groupOfText.insert(text, facts.texts.size());
            facts.texts.append(text);
            // The comparison is strict, so the first of equally dated rows stays. Rows dated 3, 5
            // and 5 March leave the group at row 1.
            facts.last.push_back(i);
        } else if (t.date() > transactions.at(facts.last[size_t(found.value())]).date()) {
            facts.last[size_t(found.value())] = i;
        }
    }
    facts.newestFirst = true;
    facts.dateMs.reserve(size_t(transactions.size()));
    for (const Transaction &t : transactions) {
        const qint64 at = t.date().isValid() ? t.date().toMSecsSinceEpoch() : 0;
        // Equal instants are allowed; one invalid date, or one later than the row before it, ends
        // the check. The binary search in monthCandidates() would give wrong ranges on such a
        // list.
        if (!t.date().isValid() || (!facts.dateMs.empty() && at > facts.dateMs.back())) {
            facts.newestFirst = false;
            break;
        }
        facts.dateMs.push_back(at);
    }
    // After a failed check the array covers only the first rows, so it is dropped and the facts
    // kept for the list stay small.
    if (!facts.newestFirst)
        facts.dateMs = {};
    return facts;
}

struct NoExtra
{
    bool operator==(const NoExtra &) const = default;
};

// The list can be the only key because the facts hold no reference date or calendar, just rows,
// texts and instants. The caller's shared pointer keeps them alive for as long as it reads them.
std::shared_ptr<const ListFacts> keptFacts(const QList<Transaction> &transactions)
{
    static KeptForList<ListFacts, NoExtra> kept(4);
    return kept.get(transactions, NoExtra(), [&] { return std::make_shared<const ListFacts>(factsOf(transactions)); });
}

// The rows dated within [from, until), in the list's order.
Candidates monthCandidates(const QList<Transaction> &transactions, const ListFacts &facts, const QDateTime &from,
                           const QDateTime &until, RuleKeyMemo &memo)
{
    Candidates candidates;
    if (facts.newestFirst && from.isValid() && until.isValid()) {
        const qint64 fromMs = from.toMSecsSinceEpoch();
        const qint64 untilMs = until.toMSecsSinceEpoch();
        // Newest first, the rows at or after `until` form the front of the list and those before
        // `from` its tail. For March, rows of 5 April, 20 March, 2 March and 27 February give
        // begin 1 and end 3, hence rows 1 and 2.
        const auto begin = std::partition_point(facts.dateMs.cbegin(), facts.dateMs.cend(),
                                                [&](qint64 at) { return at >= untilMs; });
        const auto end = std::partition_point(begin, facts.dateMs.cend(), [&](qint64 at) { return at >= fromMs; });
        for (auto it = begin; it != end; ++it)
            candidates.append(RecurringTransaction::PaidCandidate(transactions.at(it - facts.dateMs.cbegin()), memo));
        return candidates;
    }
    // Without a known order, or with an invalid bound, each row is tested against the same
    // half-open range.
    for (const Transaction &t : transactions) {
        if (t.date() >= from && t.date() < until)
            candidates.append(RecurringTransaction::PaidCandidate(t, memo));
    }
    return candidates;
}

// The category bills of groups whose key no series bill covers, appended to `bills`.
void appendCategoryBills(const QList<Transaction> &transactions, const ListFacts &facts, const QSet<QString> &covered,
                         const QDateTime &referenceDate, const QTimeZone &calendar, RuleKeyMemo &memo,
                         QList<UpcomingBill> &bills)
{
    for (qsizetype g = 0; g < facts.texts.size(); ++g) {
        const Transaction &payment = transactions.at(facts.last[size_t(g)]);
        // Coverage is tested by the payment's merchant key and not by the group's text, since
        // `covered` holds the keys of the series.
        if (covered.contains(memo.key(payment)))
            continue;
        const std::optional<QDateTime> next = CalendarDates::adding(payment.date(), CalendarDates::Component::month, 1, calendar);
        if (!next)
            continue;
        const int days = int(CalendarDates::daysBetweenDayStarts(referenceDate, *next, calendar));
        // A bill due on the reference day or earlier is dropped, so a payee who stopped being paid
        // fades out. With 20 March as reference, a last payment on 10 March is due on 10 April, 21
        // days on, and stays; one of 10 February fell due on 10 March and goes.
        if (days < 1 || days > kHorizonDays)
            continue;
        bills.append(UpcomingBill{QUuid::createUuid(), facts.texts[g], payment.amount().abs(), *next, *payment.category(),
                                  days, std::nullopt});
    }
}

void sortByDays(QList<UpcomingBill> &bills)
{
    // Being stable, the sort leaves series bills ahead of category bills due on the same day,
    // because they were appended first.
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
    // The kept list facts are grouped by this set without having it in their key, so it has to
    // stay the same for the whole run.
    static const QSet<TransactionCategory> categories = {C::utilities, C::telecom, C::insurance, C::subscriptions};
    return categories;
}

QList<UpcomingBill> UpcomingBillsService::upcomingBills(const QList<Transaction> &transactions,
                                                        const QList<RecurringTransaction> &recurring,
                                                        const QDateTime &referenceDate, const QTimeZone &calendar)
{
    RuleKeyMemo memo;
    const std::shared_ptr<const ListFacts> facts = keptFacts(transactions);
    const QDateTime monthStart = CalendarDates::startOfMonth(referenceDate, calendar);
    const QDateTime monthEnd = CalendarDates::startOfNextMonth(referenceDate, calendar);
    // Whether a series is paid is judged by the rows of the reference date's calendar month alone.
    const Candidates candidates = monthCandidates(transactions, *facts, monthStart, monthEnd, memo);

    QList<UpcomingBill> bills;
    QSet<QString> covered;
    const std::optional<QDateTime> horizon =
        CalendarDates::adding(referenceDate, CalendarDates::Component::day, kHorizonDays, calendar);
    // If the horizon cannot be computed, no series is listed and nothing is covered, but the
    // category bills still follow.
    if (horizon) {
        const TransactionIdIndex index(transactions);
        for (const RecurringTransaction &s : recurring) {
            // Only charges are bills: not a salary, not a savings transfer.
            if (!s.isActive() || s.nextExpectedDate() > *horizon || !s.category() || !index.isCharge(s))
                continue;
            // A paid series leaves before its keys are added to `covered`, so its payee can still
            // give a category bill for the following month. Paid on 5 March and asked on 10 March,
            // a telecom series is skipped here, and the payment itself gives a bill due on 5
            // April, in 26 days.
            if (s.isPaid(candidates, calendar))
                continue;
            // There is no lower bound here, unlike for category bills: an unpaid series that is
            // late stays listed with zero or negative days.
            const int days = int(CalendarDates::daysBetweenDayStarts(referenceDate, s.nextExpectedDate(), calendar));
            bills.append(UpcomingBill{QUuid::createUuid(), s.counterpartyKey(), s.averageAmount().abs(),
                                      s.nextExpectedDate(), *s.category(), days, s.frequency()});
            // A series without member keys covers its payee by its own counterparty key.
            if (s.memberKeys().isEmpty())
                covered.insert(s.counterpartyKey());
            else
                covered.unite(s.memberKeys());
        }
    }
    // Has to follow the loop above: with `covered` still incomplete, a payee could be listed
    // twice, once from the series and once from the payments.
    appendCategoryBills(transactions, *facts, covered, referenceDate, calendar, memo, bills);
    sortByDays(bills);
    return bills;
}

QList<UpcomingBill> UpcomingBillsService::upcomingBills(const QList<Transaction> &transactions,
                                                        const QList<RecurringTransaction> &recurring, int limit,
                                                        const QDateTime &referenceDate, const QTimeZone &calendar)
{
    // Tested before the call, so that a limit asking for nothing costs no pass over the list.
    if (limit <= 0)
        return {};
    return firstOf(upcomingBills(transactions, recurring, referenceDate, calendar), limit);
}

QList<UpcomingBill> UpcomingBillsService::upcomingBills(const QList<Transaction> &transactions,
                                                        const QDateTime &referenceDate, const QTimeZone &calendar)
{
    RuleKeyMemo memo;
    QList<UpcomingBill> bills;
    // With an empty covered set no group is held back, and the month's rows are not needed because
    // no series is checked for payment.
    appendCategoryBills(transactions, *keptFacts(transactions), {}, referenceDate, calendar, memo, bills);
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
