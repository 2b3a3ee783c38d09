#include "categorization/TransactionCategorizer.h"

#include "categorization/KeywordMatcher.h"
#include "categorization/KeywordTables.h"

#include <algorithm>

// The fixed lists and their indexes, built once and shared by every categoriser.
struct KeywordCategorizerData
{
    QList<QStringList> lists;
    // Over the 101 lists; bit i is list i.
    KeywordMatcher expenseMatcher;
    // One keyword set per income step; bit i is step i.
    KeywordMatcher incomeMatcher;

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
    {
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

// The income steps with a hit in the text. A hit inside the hit of a longer income
// keyword does not count: the literal "prime" must not take "prime de fidelite"
// (a savings premium) for a bonus.
KeywordMatcher::ListSet incomeSteps(const KeywordMatcher &matcher, QStringView text)
{
    const QList<KeywordMatcher::Hit> hits = matcher.hits(text);
    KeywordMatcher::ListSet steps;
    for (const KeywordMatcher::Hit &hit : hits) {
        const bool covered = std::any_of(hits.cbegin(), hits.cend(), [&](const KeywordMatcher::Hit &other) {
            return other.start <= hit.start && hit.end <= other.end && other.end - other.start > hit.end - hit.start;
        });
        if (!covered)
            steps |= matcher.listsOf(hit.keyword);
    }
    return steps;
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
        const QString text = KeywordMatcher::prepared(combinedText(transaction));
        const KeywordMatcher::ListSet steps = incomeSteps(m_data->incomeMatcher, text);
        for (int i = 0; i < incomeChainLength; ++i) {
            if (steps.test(size_t(i)))
                return toCategorization(incomeChain[i].answer);
        }
        return toCategorization(incomeFallback);
    }

    const KeywordMatcher &matcher = m_data->expenseMatcher;
    const KeywordMatcher::ListSet inCounterpartyOrDescription =
        matcher.matchingLists(KeywordMatcher::prepared(transaction.counterparty().value_or(QString())))
        | matcher.matchingLists(KeywordMatcher::prepared(transaction.description()));
    const KeywordMatcher::ListSet inCommunication =
        matcher.matchingLists(KeywordMatcher::prepared(transaction.communication().value_or(QString())));
    for (const ExpenseChainStep &step : expenseChain) {
        const size_t list = size_t(step.list);
        if (inCounterpartyOrDescription.test(list) || (step.searchesCommunication && inCommunication.test(list)))
            return toCategorization(step.answer);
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
