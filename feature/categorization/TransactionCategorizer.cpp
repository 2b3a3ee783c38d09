#include "categorization/TransactionCategorizer.h"

#include "categorization/KeywordMatcher.h"
#include "categorization/KeywordSearch.h"
#include "categorization/KeywordTables.h"
#include "categorization/PaymentWording.h"

#include <QSet>

#include <algorithm>

// The fixed lists and their indexes, built once and shared by every categoriser.
struct KeywordCategorizerData
{
    QList<QStringList> lists;
    // Over the 101 lists; bit i is list i.
    KeywordMatcher expenseMatcher;
    // One keyword set per income step; bit i is step i.
    KeywordMatcher incomeMatcher;
    // What each keyword of the two indexes is worth as payment wording.
    std::vector<PaymentWording::Role> expenseRoles;
    std::vector<PaymentWording::Role> incomeRoles;
    // Whether a keyword of the expense index hides the hits inside its own hits.
    std::vector<bool> expenseCovers;
    // Each index with the payment wording's words, for one walk per text.
    KeywordSearch expenseSearch;
    KeywordSearch incomeSearch;

    static QList<QStringList> buildLists()
    {
        QList<QStringList> result;
        for (const KeywordListTable &table : keywordListTables) {
            QStringList keywords;
            for (int i = 0; i < table.count; ++i)
                keywords.append(QString::fromUtf16(table.keywords[i]));
            result.append(keywords);
        }
        return result;
    }

    static QList<QStringList> incomeSteps(const QList<QStringList> &lists)
    {
        QList<QStringList> result;
        for (const IncomeChainStep &step : incomeChain)
            result.append(step.list ? lists[int(*step.list)] : QStringList{QString::fromUtf16(step.keyword)});
        return result;
    }

    KeywordCategorizerData()
        : lists(buildLists())
        , expenseMatcher(lists)
        , incomeMatcher(incomeSteps(lists))
        , expenseRoles(PaymentWording::instance().roles(expenseMatcher, [](KeywordList list) { return int(list); }))
        , incomeRoles(PaymentWording::instance().roles(incomeMatcher, incomeStepOf))
        , expenseCovers(specificKeywords(expenseMatcher))
        , expenseSearch(expenseMatcher, PaymentWording::instance())
        , incomeSearch(incomeMatcher, PaymentWording::instance())
    {
    }

    static std::optional<int> incomeStepOf(KeywordList list)
    {
        for (int i = 0; i < incomeChainLength; ++i) {
            if (incomeChain[i].list == list)
                return i;
        }
        return std::nullopt;
    }

    static std::vector<bool> specificKeywords(const KeywordMatcher &matcher)
    {
        QSet<QString> specific;
        for (const char16_t *text : specificKeywordTexts)
            specific.insert(QString::fromUtf16(text));
        std::vector<bool> covers;
        for (const QString &keyword : matcher.keywords())
            covers.push_back(specific.contains(keyword));
        return covers;
    }

    static const KeywordCategorizerData &instance()
    {
        static const KeywordCategorizerData data;
        return data;
    }
};

namespace {

TransactionCategorizer::Categorization toCategorization(const KeywordAnswer &answer)
{
    return {answer.category, answer.subcategory, answer.confidence};
}

// An answer that rests on payment wording alone stays below early acceptance.
TransactionCategorizer::Categorization onWordingAlone(const KeywordAnswer &answer)
{
    return {answer.category, answer.subcategory, std::min(answer.confidence, PaymentWording::instance().confidence())};
}

// The lists (or income steps) that a text's hits matched. A hit inside the longer hit of
// a keyword that hides what it holds does not count. For income every keyword hides: the
// literal "prime" must not take "prime de fidelite" (a savings premium) for a bonus. For
// expenses only the specific keywords do ("clinique" inside "clinique vétérinaire").
PaymentWording::Matched matchedIn(const KeywordSearch::Hits &hits, const std::vector<PaymentWording::Role> &roles,
                                  const std::vector<bool> *hides, const PaymentWording::ListSet &companions)
{
    PaymentWording::Matched matched;
    for (const KeywordMatcher::Hit &hit : hits) {
        const bool covered = std::any_of(hits.cbegin(), hits.cend(), [&](const KeywordMatcher::Hit &other) {
            return (!hides || (*hides)[size_t(other.keyword)]) && other.start <= hit.start && hit.end <= other.end
                && other.end - other.start > hit.end - hit.start;
        });
        if (!covered)
            PaymentWording::add(matched, roles[size_t(hit.keyword)], companions);
    }
    return matched;
}

} // namespace

TransactionCategorizer::TransactionCategorizer()
    : m_data(&KeywordCategorizerData::instance())
{
}

const QStringList &TransactionCategorizer::patterns(KeywordList list) const
{
    return m_data->lists[int(list)];
}

QString TransactionCategorizer::combinedText(const Transaction &transaction)
{
    QStringList parts;
    if (transaction.counterparty())
        parts.append(*transaction.counterparty());
    parts.append(transaction.description());
    if (transaction.communication())
        parts.append(*transaction.communication());
    return parts.join(u' ');
}

bool TransactionCategorizer::matches(QStringView text, const QStringList &patterns) const
{
    const QString prepared = KeywordMatcher::prepared(text);
    for (const QString &keyword : patterns) {
        if (KeywordMatcher::occursIn(prepared, keyword))
            return true;
    }
    return false;
}

bool TransactionCategorizer::matches(const QList<QString> &texts, const QStringList &patterns) const
{
    for (const QString &text : texts) {
        if (matches(QStringView(text), patterns))
            return true;
    }
    return false;
}

TransactionCategorizer::Categorization TransactionCategorizer::categorize(const Transaction &transaction) const
{
    if (transaction.amount().signum() > 0) {
        // The present texts joined, as combinedText gives them.
        QStringView parts[3];
        qsizetype count = 0;
        if (transaction.counterparty())
            parts[count++] = *transaction.counterparty();
        parts[count++] = transaction.description();
        if (transaction.communication())
            parts[count++] = *transaction.communication();
        KeywordSearch::Text text;
        KeywordSearch::prepare(parts, count, text);
        KeywordSearch::Hits hits;
        PaymentWording::ListSet companions;
        m_data->incomeSearch.search(text, hits, companions);
        const PaymentWording::Matched steps = matchedIn(hits, m_data->incomeRoles, nullptr, companions);
        for (int i = 0; i < incomeChainLength; ++i) {
            if (steps.decided.test(size_t(i)))
                return toCategorization(incomeChain[i].answer);
        }
        for (int i = 0; i < incomeChainLength; ++i) {
            if (steps.wordingOnly.test(size_t(i)))
                return onWordingAlone(incomeChain[i].answer);
        }
        return toCategorization(incomeFallback);
    }

    // Companion words count from any of the three texts, so every text is searched
    // before any hit is weighed.
    const QStringView texts[3] = {transaction.counterparty() ? QStringView(*transaction.counterparty()) : QStringView(),
                                  transaction.description(),
                                  transaction.communication() ? QStringView(*transaction.communication()) : QStringView()};
    // A description that repeats the counterparty (the usual) matches as it does.
    const bool descriptionRepeats = texts[1] == texts[0];
    KeywordSearch::Hits hits[3];
    PaymentWording::ListSet companions;
    for (int i = 0; i < 3; ++i) {
        if (i == 1 && descriptionRepeats)
            continue;
        KeywordSearch::Text text;
        KeywordSearch::prepare(texts[i], text);
        m_data->expenseSearch.search(text, hits[i], companions);
    }
    const auto listsIn = [&](const KeywordSearch::Hits &found) {
        return matchedIn(found, m_data->expenseRoles, &m_data->expenseCovers, companions);
    };
    PaymentWording::Matched inCounterpartyOrDescription = listsIn(hits[0]);
    if (!descriptionRepeats) {
        const PaymentWording::Matched inDescription = listsIn(hits[1]);
        inCounterpartyOrDescription.decided |= inDescription.decided;
        inCounterpartyOrDescription.wordingOnly |= inDescription.wordingOnly;
    }
    const PaymentWording::Matched inCommunication = listsIn(hits[2]);
    const auto matched = [&](const ExpenseChainStep &step, PaymentWording::ListSet PaymentWording::Matched::*kind) {
        const size_t list = size_t(step.list);
        return (inCounterpartyOrDescription.*kind).test(list)
            || (step.searchesCommunication && (inCommunication.*kind).test(list));
    };
    for (const ExpenseChainStep &step : expenseChain) {
        if (matched(step, &PaymentWording::Matched::decided))
            return toCategorization(step.answer);
    }
    for (const ExpenseChainStep &step : expenseChain) {
        if (matched(step, &PaymentWording::Matched::wordingOnly))
            return onWordingAlone(step.answer);
    }
    return toCategorization(expenseFallback);
}

QList<Transaction> TransactionCategorizer::categorize(const QList<Transaction> &transactions) const
{
    QList<Transaction> result = transactions;
    categorizeInPlace(result);
    return result;
}

void TransactionCategorizer::categorizeInPlace(QList<Transaction> &transactions) const
{
    for (Transaction &transaction : transactions) {
        const Categorization answer = categorize(transaction);
        transaction.setCategory(answer.category);
        transaction.setSubcategory(answer.subcategory);
        transaction.setConfidence(answer.confidence);
    }
}
