#include "categorization/PaymentWording.h"

#include "categorization/KeywordTables.h"

#include <QHash>
#include <QSet>

namespace {

QList<QStringList> boilerplateLists()
{
    QStringList words;
    for (const char16_t *text : notSearchedTexts)
        words.append(QString::fromUtf16(text));
    return {words};
}

QList<QStringList> companionLists()
{
    QList<QStringList> lists;
    for (const CompanionRule &rule : companionRules) {
        QStringList words;
        for (int i = 0; i < rule.count; ++i)
            words.append(QString::fromUtf16(rule.companions[i]));
        lists.append(words);
    }
    return lists;
}

} // namespace

PaymentWording::PaymentWording() : m_boilerplate(boilerplateLists()), m_companions(companionLists()) {}

const PaymentWording &PaymentWording::instance()
{
    static const PaymentWording wording;
    return wording;
}

QString PaymentWording::searchable(QStringView preparedText) const
{
    return searchable(preparedText.toString());
}

QString PaymentWording::searchable(QString &&preparedText) const
{
    QString text = std::move(preparedText);
    const QList<KeywordMatcher::Hit> hits = m_boilerplate.hits(text);
    if (hits.isEmpty())
        return text;
    QChar *characters = text.data();
    for (const KeywordMatcher::Hit &hit : hits) {
        for (qsizetype i = hit.start; i < hit.end; ++i)
            characters[i] = u' ';
    }
    return text;
}

PaymentWording::ListSet PaymentWording::companionsIn(std::initializer_list<QStringView> searchableTexts) const
{
    ListSet found;
    for (QStringView text : searchableTexts)
        found |= m_companions.matchingLists(text);
    return found;
}

std::vector<int> PaymentWording::roles(const KeywordMatcher &matcher) const
{
    QSet<QString> movementWords;
    for (const char16_t *text : movementWordTexts)
        movementWords.insert(QString::fromUtf16(text));
    QHash<QString, int> companionRule;
    for (int r = 0; r < companionRuleCount; ++r)
        companionRule.insert(QString::fromUtf16(companionRules[r].keyword), r);

    std::vector<int> result;
    result.reserve(size_t(matcher.keywords().size()));
    for (const QString &keyword : matcher.keywords()) {
        if (movementWords.contains(keyword))
            result.push_back(movement);
        else
            result.push_back(companionRule.value(keyword, decides));
    }
    return result;
}

void PaymentWording::add(Matched &matched, const KeywordMatcher &matcher, const std::vector<int> &roles, int keyword,
                         const ListSet &companions)
{
    const int role = roles[size_t(keyword)];
    if (role == decides || (role >= 0 && companions.test(size_t(role))))
        matched.decided |= matcher.listsOf(keyword);
    else if (role == movement)
        matched.wordingOnly |= matcher.listsOf(keyword);
}

float PaymentWording::confidence() const
{
    return paymentWordingConfidence;
}
