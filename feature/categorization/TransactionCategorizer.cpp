#include "categorization/TransactionCategorizer.h"

#include "categorization/KeywordMatcher.h"
#include "categorization/KeywordSearch.h"
#include "categorization/KeywordTables.h"
#include "categorization/PaymentWording.h"

#include <QSet>
#include <QtConcurrent>

#include <algorithm>
#include <array>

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
    // How specific each keyword of the two indexes is (see specificity), and its lists.
    std::vector<quint16> expenseSpecificity;
    std::vector<quint16> incomeSpecificity;
    std::vector<std::vector<quint8>> expenseListsOf;
    std::vector<std::vector<quint8>> incomeListsOf;
    // List 0: fee and interest words; list 1 + i: the words of fee context i.
    KeywordMatcher feeMatcher;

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
        , expenseSpecificity(specificities(expenseMatcher))
        , incomeSpecificity(specificities(incomeMatcher))
        , expenseListsOf(listIndexes(expenseMatcher))
        , incomeListsOf(listIndexes(incomeMatcher))
        , feeMatcher(feeLists())
    {
    }

    // The longer keyword is the more specific; at equal length one of several words
    // ("ok colruyt") over a single word. A trailing blank does not count. Of the words that
    // never decide alone, a generic word ("gemeente") still says more than the movement
    // wording ("overschrijving") that stands in nearly every line.
    static std::vector<quint16> specificities(const KeywordMatcher &matcher)
    {
        QSet<QString> generic;
        for (const char16_t *text : genericWordTexts)
            generic.insert(QString::fromUtf16(text));
        std::vector<quint16> result;
        for (const QString &keyword : matcher.keywords()) {
            const QString trimmed = keyword.trimmed();
            result.push_back(quint16(2 * trimmed.size() + (trimmed.contains(u' ') ? 1 : 0)
                                     + (generic.contains(keyword) ? 1024 : 0)));
        }
        return result;
    }

    static std::vector<std::vector<quint8>> listIndexes(const KeywordMatcher &matcher)
    {
        std::vector<std::vector<quint8>> result;
        for (int k = 0; k < matcher.keywords().size(); ++k) {
            std::vector<quint8> lists;
            for (size_t i = 0; i < size_t(KeywordMatcher::maxLists); ++i) {
                if (matcher.listsOf(k).test(i))
                    lists.push_back(quint8(i));
            }
            result.push_back(std::move(lists));
        }
        return result;
    }

    static QList<QStringList> feeLists()
    {
        QList<QStringList> result;
        QStringList fees;
        for (const char16_t *text : feeWordTexts)
            fees.append(QString::fromUtf16(text));
        result.append(fees);
        for (const FeeContext &context : feeContexts) {
            QStringList words;
            for (int i = 0; i < context.count; ++i)
                words.append(QString::fromUtf16(context.words[i]));
            result.append(words);
        }
        return result;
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

// For each list (or income step) that a text's hits matched, the specificity of its most
// specific keyword there, kept apart for deciding keywords and for wording alone (0: no
// match).
struct ListScores
{
    std::array<quint16, KeywordMatcher::maxLists> decided{};
    std::array<quint16, KeywordMatcher::maxLists> wordingOnly{};
};

// The scores of a text's hits. A hit inside the longer hit of a keyword that hides what it
// holds does not count. For income every keyword hides: the literal "prime" must not take
// "prime de fidelite" (a savings premium) for a bonus. For expenses only the specific
// keywords do ("clinique" inside "clinique vétérinaire").
void scoreHits(const KeywordSearch::Hits &hits, const std::vector<PaymentWording::Role> &roles,
               const std::vector<bool> *hides, const PaymentWording::ListSet &companions,
               const std::vector<quint16> &specificity, const std::vector<std::vector<quint8>> &listsOf,
               ListScores &scores)
{
    for (const KeywordMatcher::Hit &hit : hits) {
        const bool covered = std::any_of(hits.cbegin(), hits.cend(), [&](const KeywordMatcher::Hit &other) {
            return (!hides || (*hides)[size_t(other.keyword)]) && other.start <= hit.start && hit.end <= other.end
                && other.end - other.start > hit.end - hit.start;
        });
        if (covered)
            continue;
        PaymentWording::Matched matched;
        PaymentWording::add(matched, roles[size_t(hit.keyword)], companions);
        const quint16 score = specificity[size_t(hit.keyword)];
        for (const quint8 list : listsOf[size_t(hit.keyword)]) {
            quint16 *slot = matched.decided.test(list)      ? &scores.decided[list]
                          : matched.wordingOnly.test(list) ? &scores.wordingOnly[list]
                                                            : nullptr;
            if (slot && *slot < score)
                *slot = score;
        }
    }
}

// The step whose list holds the most specific match, the earlier of equals; -1: none.
template<typename Score>
int mostSpecific(int steps, Score &&scoreOf)
{
    int best = -1;
    quint16 bestScore = 0;
    for (int i = 0; i < steps; ++i) {
        const quint16 score = scoreOf(i);
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

// The words between a hit ending at `from` and one starting at `to`; a hit that starts
// inside a word ("rekening" of "zichtrekening") counts from that word's start.
int wordsBetween(QStringView text, qsizetype from, qsizetype to)
{
    to = std::min(to, text.size());
    while (to > from && to > 0 && isWordCharacter(text[to - 1]))
        --to;
    int words = 0;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to; ++i) {
        if (isWordCharacter(text[i]) && (i == 0 || !isWordCharacter(text[i - 1])))
            ++words;
    }
    return words;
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

std::optional<TransactionCategorizer::Categorization> TransactionCategorizer::feeAnswer(QStringView searchable) const
{
    KeywordMatcher::HitBuffer hits;
    m_data->feeMatcher.appendHits(searchable, hits);
    if (hits.size() < 2)
        return std::nullopt;
    for (const KeywordMatcher::Hit &fee : hits) {
        if (!m_data->feeMatcher.listsOf(fee.keyword).test(0))
            continue;
        for (int c = 0; c < feeContextCount; ++c) {
            const FeeContext &context = feeContexts[c];
            for (const KeywordMatcher::Hit &word : hits) {
                if (!m_data->feeMatcher.listsOf(word.keyword).test(size_t(c + 1)))
                    continue;
                const bool after = word.start >= fee.start;
                if (!after && context.afterFeeOnly)
                    continue;
                const int between = after ? wordsBetween(searchable, fee.end, word.start)
                                          : wordsBetween(searchable, word.end, fee.start);
                if (between <= context.wordsBetween)
                    return Categorization{::feeAnswer.category, context.subcategory, ::feeAnswer.confidence};
            }
        }
    }
    return std::nullopt;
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
        ListScores steps;
        scoreHits(hits, m_data->incomeRoles, nullptr, companions, m_data->incomeSpecificity, m_data->incomeListsOf,
                  steps);
        if (const int i = mostSpecific(incomeChainLength, [&](int i) { return steps.decided[size_t(i)]; }); i >= 0)
            return toCategorization(incomeChain[i].answer);
        if (const int i = mostSpecific(incomeChainLength, [&](int i) { return steps.wordingOnly[size_t(i)]; }); i >= 0)
            return onWordingAlone(incomeChain[i].answer);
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
    std::optional<Categorization> fee;
    for (int i = 0; i < 3; ++i) {
        if (i == 1 && descriptionRepeats)
            continue;
        KeywordSearch::Text text;
        KeywordSearch::prepare(texts[i], text);
        m_data->expenseSearch.search(text, hits[i], companions);
        if (!fee)
            fee = feeAnswer(QStringView(text.constData(), text.size()));
    }
    ListScores inCounterpartyOrDescription;
    ListScores inCommunication;
    for (int i = 0; i < 3; ++i) {
        scoreHits(hits[i], m_data->expenseRoles, &m_data->expenseCovers, companions, m_data->expenseSpecificity,
                  m_data->expenseListsOf, i == 2 ? inCommunication : inCounterpartyOrDescription);
    }
    const auto scoreOf = [&](int s, std::array<quint16, KeywordMatcher::maxLists> ListScores::*kind) {
        const ExpenseChainStep &step = expenseChain[s];
        const size_t list = size_t(step.list);
        const quint16 here = (inCounterpartyOrDescription.*kind)[list];
        return step.searchesCommunication ? std::max(here, (inCommunication.*kind)[list]) : here;
    };
    const int decided = mostSpecific(expenseChainLength, [&](int s) { return scoreOf(s, &ListScores::decided); });
    // Fee wording beside a card, account or direct-debit word outweighs the biller or card
    // the line names, unless a bank-fee list already decided.
    if (fee && (decided < 0 || expenseChain[decided].answer.category != TransactionCategory::bankFees))
        return *fee;
    if (decided >= 0)
        return toCategorization(expenseChain[decided].answer);
    if (const int s = mostSpecific(expenseChainLength, [&](int s) { return scoreOf(s, &ListScores::wordingOnly); });
        s >= 0)
        return onWordingAlone(expenseChain[s].answer);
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
    const auto answer = [this](Transaction &transaction) {
        const Categorization decided = categorize(transaction);
        transaction.setCategory(decided.category);
        transaction.setSubcategory(decided.subcategory);
        transaction.setConfidence(decided.confidence);
    };
    // A statement's worth of rows is shared with the pool's free threads: each answer is
    // the row's own and the work is reading the keyword tables, which allocates next to
    // nothing (the threads share one malloc arena). A few rows are not worth the hand-out.
    constexpr qsizetype fewestShared = 512;
    if (transactions.size() < fewestShared)
        std::for_each(transactions.begin(), transactions.end(), answer);
    else
        QtConcurrent::blockingMap(transactions, answer);
}
