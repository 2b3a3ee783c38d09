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

std::vector<PaymentWording::Role> PaymentWording::roles(
    const KeywordMatcher &matcher, const std::function<std::optional<int>(KeywordList)> &listOf) const
{
    // Generic words ("vzw", "gemeente") weigh as movement words do: they never decide alone.
    QSet<QString> movementWords;
    for (const char16_t *text : movementWordTexts)
        movementWords.insert(QString::fromUtf16(text));
    for (const char16_t *text : genericWordTexts)
        movementWords.insert(QString::fromUtf16(text));
    QHash<QString, QList<int>> rulesOf;
    for (int r = 0; r < companionRuleCount; ++r)
        rulesOf[QString::fromUtf16(companionRules[r].keyword)].append(r);

    std::vector<Role> result;
    result.reserve(size_t(matcher.keywords().size()));
    for (int k = 0; k < matcher.keywords().size(); ++k) {
        const QString &keyword = matcher.keywords()[k];
        const ListSet lists = matcher.listsOf(k);
        Role role;
        if (movementWords.contains(keyword)) {
            role.wording = lists;
        } else {
            role.decides = lists;
            for (int r : rulesOf.value(keyword)) {
                ListSet ruled = lists;
                if (companionRules[r].list) {
                    ruled.reset();
                    if (const std::optional<int> bit = listOf(*companionRules[r].list))
                        ruled.set(size_t(*bit));
                    ruled &= lists;
                }
                role.decides &= ~ruled;
                if (ruled.any())
                    role.companions.emplace_back(r, ruled);
            }
        }
        result.push_back(std::move(role));
    }
    return result;
}

void PaymentWording::add(Matched &matched, const Role &role, const ListSet &companions)
{
    matched.decided |= role.decides;
    matched.wordingOnly |= role.wording;
    for (const auto &[rule, lists] : role.companions) {
        if (companions.test(size_t(rule)))
            matched.decided |= lists;
    }
}

float PaymentWording::confidence() const
{
    return paymentWordingConfidence;
}
