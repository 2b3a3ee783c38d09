/*
 * Proposes savings goals for this month's unlinked transactions by running three matchers in turn.
 * Each matcher goes over all candidates before the next one starts, so a name match on a late
 * transaction comes before a keyword match on an early one. A shared set of ids keeps each
 * transaction to one suggestion, and the search ends at maxSuggestions. The matchers check neither
 * the month nor an existing link; suggestions() does that beforehand, and a direct caller has to
 * do it too.
 */
#include "guidance/SavingsLinkSuggestionService.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"

#include <QSet>

using Reason = SavingsLinkSuggestion::Reason;

namespace {

// Counterparty, description and communication, lower-cased, the absent ones left out.
QString transactionText(const Transaction &t)
{
    // The joining space keeps fields from fusing into a word: "spaar" and "rekening" in two fields
    // don't become "spaarrekening".
    QStringList parts;
    if (t.counterparty())
        parts.append(t.counterparty()->toLower());
    parts.append(t.description().toLower());
    if (t.communication())
        parts.append(t.communication()->toLower());
    return parts.join(QLatin1Char(' '));
}

// The goal with the lowest progress; the earlier one of equals.
const SavingsGoal *leastAdvanced(const QList<SavingsGoal> &goals)
{
    // The result points into the caller's list and is valid only as long as that list is
    // unchanged; it is null for an empty list.
    const SavingsGoal *chosen = nullptr;
    for (const SavingsGoal &goal : goals) {
        if (!chosen || goal.progressRatio() < chosen->progressRatio())
            chosen = &goal;
    }
    return chosen;
}

qsizetype codePoints(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skipping low surrogates counts a surrogate pair once. An emoji stored as a pair plus one
        // letter is three UTF-16 units but two code points.
        if (!text.at(i).isLowSurrogate())
            ++count;
    }
    return count;
}

} // namespace

SavingsLinkSuggestion::SavingsLinkSuggestion(QUuid id, Transaction transaction, SavingsGoal suggestedGoal,
                                             Reason reason)
    : m_id(id), m_transaction(std::move(transaction)), m_suggestedGoal(std::move(suggestedGoal)), m_reason(reason)
{
}

size_t qHash(Reason reason, size_t seed) noexcept
{
    // The cast selects Qt's integer overload; passing the Reason itself would call this function
    // again without end.
    return qHash(int(reason), seed);
}

const QStringList &SavingsLinkSuggestionService::transferKeywords()
{
    // Keep these lower-case: they are searched for, case-sensitively, in text that
    // transactionText() has lower-cased.
    static const QStringList words = {QStringLiteral("spaarrekening"),    QStringLiteral("eigen rekening"),
                                      QStringLiteral("epargne"),          QStringLiteral("savings"),
                                      QStringLiteral("virement interne"), QStringLiteral("interne overboeking")};
    return words;
}

QList<SavingsLinkSuggestion> SavingsLinkSuggestionService::suggestions(const QList<Transaction> &transactions,
                                                                       const QList<SavingsGoal> &goals)
{
    return suggestions(transactions, goals, Clock::now(), CalendarDates::current());
}

QList<SavingsLinkSuggestion> SavingsLinkSuggestionService::suggestions(const QList<Transaction> &transactions,
                                                                       const QList<SavingsGoal> &goals,
                                                                       const QDateTime &now, const QTimeZone &calendar)
{
    QList<SavingsLinkSuggestion> result;
    if (goals.isEmpty())
        return result;
    // Pointers avoid copying transactions; they stay valid because the list is const and outlives
    // the call.
    QList<const Transaction *> candidates;
    for (const Transaction &t : transactions) {
        if (!t.linkedGoalId() && CalendarDates::isSameMonth(t.date(), now, calendar))
            candidates.append(&t);
    }
    using Matcher = std::optional<SavingsLinkSuggestion> (*)(const Transaction &, const QList<SavingsGoal> &);
    // The array order is the priority order.
    const Matcher passes[] = {&matchByName, &matchByTransferCategory, &matchByKeyword};
    QSet<QUuid> suggested;
    for (Matcher match : passes) {
        if (result.size() >= maxSuggestions)
            break;
        for (const Transaction *t : std::as_const(candidates)) {
            if (suggested.contains(t->id()))
                continue;
            if (std::optional<SavingsLinkSuggestion> s = match(*t, goals)) {
                result.append(*s);
                suggested.insert(t->id());
                // Leaves only the inner loop; the size check at the top of the outer loop then
                // stops the remaining passes.
                if (result.size() >= maxSuggestions)
                    break;
            }
        }
    }
    return result;
}

std::optional<SavingsLinkSuggestion> SavingsLinkSuggestionService::matchByName(const Transaction &transaction,
                                                                               const QList<SavingsGoal> &goals)
{
    const QString text = transactionText(transaction);
    // The first goal in list order with a matching word wins, whatever its progress. A word also
    // matches inside a longer one, as "auto" does in "autoverzekering".
    for (const SavingsGoal &goal : goals) {
        // Only the plain space splits; words of three characters (code points) or more.
        const QStringList words = goal.name.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &word : words) {
            if (codePoints(word) >= 3 && text.contains(word))
                return SavingsLinkSuggestion(QUuid::createUuid(), transaction, goal, Reason::nameMatch);
        }
    }
    return std::nullopt;
}

std::optional<SavingsLinkSuggestion> SavingsLinkSuggestionService::matchByTransferCategory(
    const Transaction &transaction, const QList<SavingsGoal> &goals)
{
    const std::optional<TransactionCategory> category = transaction.category();
    // An empty optional differs from both values, so a transaction without a category returns here
    // too.
    if (category != TransactionCategory::transfers && category != TransactionCategory::savings)
        return std::nullopt;
    if (transaction.amount().signum() <= 0 || transaction.subcategory() == TransactionSubcategory::savingsWithdrawal)
        return std::nullopt;
    // A multiple of 10 to the cent, in decimal (no remainder of a binary fraction).
    const Decimal cents = transaction.amount().rounded(2, RoundingMode::halfAwayFromZero);
    // 150 / 10 is 15 and gives 150 back, so it passes; 155 / 10 is cut from 15.5 to 15, gives 150
    // and fails.
    if (cents != (cents / Decimal(10)).rounded(0, RoundingMode::down) * Decimal(10))
        return std::nullopt;
    const SavingsGoal *goal = leastAdvanced(goals);
    // suggestions() has already returned when there are no goals; this covers direct calls with an
    // empty list.
    if (!goal)
        return std::nullopt;
    return SavingsLinkSuggestion(QUuid::createUuid(), transaction, *goal, Reason::transferCategory);
}

// Looks at the texts alone: unlike the category matcher, it sets no condition on the amount or its
// sign.
std::optional<SavingsLinkSuggestion> SavingsLinkSuggestionService::matchByKeyword(const Transaction &transaction,
                                                                                  const QList<SavingsGoal> &goals)
{
    const QString text = transactionText(transaction);
    const bool found = std::any_of(transferKeywords().cbegin(), transferKeywords().cend(),
                                   [&](const QString &word) { return text.contains(word); });
    if (!found)
        return std::nullopt;
    const SavingsGoal *goal = leastAdvanced(goals);
    if (!goal)
        return std::nullopt;
    return SavingsLinkSuggestion(QUuid::createUuid(), transaction, *goal, Reason::keywordMatch);
}
