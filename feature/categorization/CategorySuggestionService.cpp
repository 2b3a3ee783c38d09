/*
 * Finds recurring merchants among uncategorised expenses and turns the best clusters into proposed
 * categories. Expenses are grouped by merchant key first; groups too small to stand alone are
 * pooled by the key's first word. Clusters whose name is taken or whose total is too low drop out,
 * and the rest are scored, sorted and cut to three. No state is kept between calls.
 */
#include "categorization/CategorySuggestionService.h"

#include "model/LearnedCategoryRule.h"

#include <QHash>

#include <algorithm>

namespace {

struct StyleHint
{
    QStringList keywords;
    const char *iconName;
    const char *colorHex;
};

// Order matters: iconAndColor() takes the first hint with a matching keyword, so a pattern fitting
// two hints gets the earlier one's style.
const QList<StyleHint> &styleHints()
{
    static const QList<StyleHint> hints = {
        {{u"frituur"_qs, u"friet"_qs, u"frites"_qs, u"snack"_qs, u"kebab"_qs, u"pizza"_qs, u"sushi"_qs, u"brood"_qs,
          u"bakker"_qs, u"boulangerie"_qs},
         "fork.knife", "#FF9800"},
        {{u"taxi"_qs, u"uber"_qs, u"bolt"_qs, u"nmbs"_qs, u"sncb"_qs, u"delijn"_qs, u"stib"_qs, u"tec"_qs, u"bus"_qs,
          u"trein"_qs, u"train"_qs, u"parking"_qs},
         "car.fill", "#2196F3"},
        {{u"apotheek"_qs, u"pharmacie"_qs, u"dokter"_qs, u"doctor"_qs, u"kine"_qs, u"dentist"_qs, u"tandarts"_qs,
          u"ziekenhuis"_qs, u"hopital"_qs},
         "cross.case.fill", "#E74C3C"},
        {{u"sport"_qs, u"fitness"_qs, u"gym"_qs, u"zwembad"_qs, u"piscine"_qs, u"yoga"_qs, u"club"_qs},
         "figure.run", "#4CAF50"},
        {{u"kapper"_qs, u"coiffeur"_qs, u"beauty"_qs, u"salon"_qs, u"nagel"_qs, u"massage"_qs}, "scissors", "#9C27B0"},
        {{u"boek"_qs, u"livre"_qs, u"school"_qs, u"cursus"_qs, u"cours"_qs, u"opleiding"_qs}, "book.fill", "#3F51B5"},
    };
    return hints;
}

// Groups in the order their first member was met.
struct Groups
{
    // Maps a key to its position in the list, which stays valid because groups are only ever
    // appended.
    QHash<QString, int> index;
    QList<QPair<QString, QList<Transaction>>> list;

    void append(const QString &key, const QList<Transaction> &members)
    {
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            index.insert(key, list.size());
            list.append({key, members});
        } else {
            list[*it].second.append(members);
        }
    }
};

Decimal magnitudeSum(const QList<Transaction> &transactions)
{
    Decimal sum(0);
    for (const Transaction &t : transactions)
        sum = sum + t.absoluteAmount();
    return sum;
}

} // namespace

CategorySuggestionResult CategorySuggestionService::generateSuggestions(const QList<Transaction> &transactions,
                                                                        const QList<CustomCategory> &customCategories,
                                                                        const QDateTime &referenceDate) const
{
    QList<Transaction> candidates;
    for (const Transaction &t : transactions) {
        const auto category = t.category();
        // Lines filed under "other" count as uncategorised; income and zero amounts are left out.
        if ((!category || *category == TransactionCategory::other) && t.amount().isNegative())
            candidates.append(t);
    }
    // The empty result keeps hasEnoughData false. Past this point it becomes true, even if no
    // cluster survives.
    if (candidates.size() < 3)
        return {};

    QSet<QString> existingNames;
    for (const CustomCategory &c : customCategories)
        existingNames.insert(c.name.toLower());
    // Where going back ninety days gives no valid date, the reference date itself is the cutoff.
    const QDateTime cutoff = referenceDate.addDays(-90).isValid() ? referenceDate.addDays(-90) : referenceDate;

    Groups byKey;
    for (const Transaction &t : candidates) {
        const QString key = LearnedCategoryRule::merchantKey(t);
        if (!key.isEmpty())
            byKey.append(key, {t});
    }
    QList<QPair<QString, QList<Transaction>>> clusters;
    Groups byWord;
    for (const auto &group : std::as_const(byKey.list)) {
        // A group of three or more keeps its full key and takes no part in the pooling by first
        // word.
        if (group.second.size() >= 3) {
            clusters.append(group);
            continue;
        }
        // Two lines under "alfa noord" and one under "alfa zuid" are too few apart, but together
        // make the cluster "alfa" with three.
        const qsizetype space = group.first.indexOf(QLatin1Char(' '));
        const QString word = space < 0 ? group.first : group.first.left(space);
        // First words of one or two characters are dropped, so that unrelated merchants sharing an
        // article such as "de" are not pooled.
        if (word.size() > 2)
            byWord.append(word, group.second);
    }
    for (const auto &group : std::as_const(byWord.list)) {
        if (group.second.size() >= 3)
            clusters.append(group);
    }

    struct Scored
    {
        QString pattern;
        QList<Transaction> members;
        double score;
    };
    QList<Scored> scored;
    for (const auto &cluster : std::as_const(clusters)) {
        // displayName() keeps only the first word, so an existing category "Alfa" also blocks the
        // pattern "alfa noord", whatever the case of the letters.
        if (existingNames.contains(displayName(cluster.first).toLower()))
            continue;
        const Decimal total = magnitudeSum(cluster.second);
        // A total of exactly the minimum still passes.
        if (total < minimumTotalAmount)
            continue;
        qsizetype recent = 0;
        for (const Transaction &t : cluster.second) {
            if (t.date() >= cutoff)
                ++recent;
        }
        // Four expenses totalling 60, two of them recent, score 12 + 6 + 10 = 28.
        const double score = 3.0 * double(cluster.second.size()) + total.toDouble() / 10.0 + 5.0 * double(recent);
        scored.append({cluster.first, cluster.second, score});
    }
    // On equal scores the earlier cluster stays ahead: full-key clusters before pooled ones, each
    // in the order first met.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });

    CategorySuggestionResult result;
    result.hasEnoughData = true;
    for (qsizetype i = 0; i < scored.size() && i < 3; ++i)
        result.suggestions.append(makeSuggestion(scored.at(i).pattern, scored.at(i).members));
    return result;
}

CategorySuggestion CategorySuggestionService::makeSuggestion(const QString &pattern,
                                                             const QList<Transaction> &transactions)
{
    CategorySuggestion s;
    // The id is new on every run, so it cannot be used to recognise the same suggestion later.
    s.id = QUuid::createUuid();
    s.suggestedName = displayName(pattern);
    s.matchingPattern = pattern;
    s.transactionCount = int(transactions.size());
    s.totalAmount = magnitudeSum(transactions);
    QSet<QString> seen;
    for (const Transaction &t : transactions) {
        s.transactionIds.insert(t.id());
        // Skips only the example; the id above is collected for every transaction.
        if (s.examples.size() >= 3)
            continue;
        const QString text = t.counterparty() ? *t.counterparty() : t.description();
        // Texts differing only in case count as one example, shown in the spelling met first.
        if (!seen.contains(text.toLower())) {
            seen.insert(text.toLower());
            s.examples.append(text);
        }
    }
    const auto style = iconAndColor(pattern);
    s.suggestedIconName = style.first;
    s.suggestedColorHex = style.second;
    return s;
}

QString CategorySuggestionService::displayName(const QString &pattern)
{
    const QStringList pieces = pattern.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return pattern;
    const QString &first = pieces.first();
    // A character outside the basic plane takes two code units, and cutting between them would
    // break it.
    const qsizetype headLength = first.at(0).isHighSurrogate() && first.size() > 1 ? 2 : 1;
    return first.left(headLength).toUpper() + first.mid(headLength);
}

QPair<QString, QString> CategorySuggestionService::iconAndColor(const QString &pattern)
{
    const QString lower = pattern.toLower();
    for (const StyleHint &hint : styleHints()) {
        for (const QString &keyword : hint.keywords) {
            // Keywords match anywhere in the pattern, not just as whole words: "autobus" contains
            // "bus" and gets the car symbol.
            if (lower.contains(keyword))
                return {QString::fromLatin1(hint.iconName), QString::fromLatin1(hint.colorHex)};
        }
    }
    return {u"tag.fill"_qs, u"#9E9E9E"_qs};
}
