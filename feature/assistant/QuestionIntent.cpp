/*
 * Turns a question in English, Dutch, French or German into an intent by matching words against
 * per-language tables. The question is folded and cut into words, and a parallel list of flags
 * marks those already used, so a word claimed by the measure is not read again as a month, number
 * or category. The order of the steps matters: the measure is settled first, then the months, the
 * loose numbers and last the category. The tables are built on first use and shared between
 * threads behind a mutex. Month offsets are computed later, against a date the caller supplies.
 */
#include "assistant/QuestionIntent.h"

#include "assistant/SpendingTools.h"
#include "core/UnicodeText.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/L10nBundle.h"
#include "model/TextFolding.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <mutex>

namespace {

enum class QuestionWordKind { intent, month, category, ignore, guarded, before, spending, beyond, future, command, polite, where };

struct QuestionWordRow
{
    const char16_t *language;
    QuestionWordKind kind;
    QuestionIntent::Kind intent;
    int monthsBack;
    TransactionCategory category;
    const char16_t *phrase;
};

#include "assistant/QuestionWords.inc"

using Words = QStringList;

// Folded words: runs of letters and digits ("mois-ci" is two words, "d'épargne" too);
// "ß" as "ss", as the table writes it.
Words wordsOf(QStringView text)
{
    return letterAndDigitRuns(TextFolding::fold(text).replace(QChar(0x00df), QStringLiteral("ss")));
}

struct Phrase
{
    Words words;
    QuestionIntent::Kind intent = QuestionIntent::Kind::none;
    int value = 0;  // months back, or a month's number
    TransactionCategory category = TransactionCategory::other;
};

// The table rows of one language, sorted by kind. The lists hold phrases, whose words must stand
// next to each other in the question; the sets hold single words, so a row of several words in one
// of those kinds counts as separate words.
struct LanguageWords
{
    QList<Phrase> intents;
    QList<Phrase> relativeMonths;
    QList<Phrase> monthNames;
    QList<Phrase> categories;
    QList<Phrase> spending;
    QList<Phrase> beyond;
    QList<Phrase> future;
    QSet<QString> commands;
    QSet<QString> polite;
    QSet<QString> where;
    QStringList endings;
    QSet<QString> ignored;
    QSet<QString> guarded;
    QSet<QString> before;
};

// The endings by which a word of at least `inflectedStem` letters is also its plural or
// an inflected form ("uitgave", "uitgaven"; "größte", "größten"; "grosse", "grosses").
constexpr qsizetype inflectedStem = 4;

QStringList inflectionEndings(const QString &language)
{
    if (language == u"nl")
        return {QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("en"), QStringLiteral("e")};
    if (language == u"fr")
        return {QStringLiteral("s"), QStringLiteral("x"), QStringLiteral("e"), QStringLiteral("es")};
    if (language == u"de")
        return {QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("e"), QStringLiteral("en"), QStringLiteral("er"),
                QStringLiteral("es"), QStringLiteral("em"), QStringLiteral("ern")};
    return {QStringLiteral("s"), QStringLiteral("es")};
}

// Drops a phrase without words. findPhrase would find an empty phrase at any free position, and
// the loop in read() that takes a phrase's repeats would then never end, since taking no words
// leaves the search where it was.
void addPhrase(QList<Phrase> &list, Phrase phrase)
{
    if (!phrase.words.isEmpty())
        list.append(std::move(phrase));
}

LanguageWords makeLanguageWords(const QString &language)
{
    LanguageWords table;
    for (const QuestionWordRow &row : questionWordRows) {
        if (QStringView(row.language) != language)
            continue;
        const Words words = wordsOf(QStringView(row.phrase));
        switch (row.kind) {
        case QuestionWordKind::intent: addPhrase(table.intents, {words, row.intent, 0, {}}); break;
        case QuestionWordKind::month: addPhrase(table.relativeMonths, {words, {}, row.monthsBack, {}}); break;
        case QuestionWordKind::category: addPhrase(table.categories, {words, {}, 0, row.category}); break;
        case QuestionWordKind::ignore: table.ignored.unite(QSet<QString>(words.cbegin(), words.cend())); break;
        case QuestionWordKind::guarded: table.guarded.unite(QSet<QString>(words.cbegin(), words.cend())); break;
        case QuestionWordKind::before: table.before.unite(QSet<QString>(words.cbegin(), words.cend())); break;
        case QuestionWordKind::spending: addPhrase(table.spending, {words, {}, 0, {}}); break;
        case QuestionWordKind::beyond: addPhrase(table.beyond, {words, {}, 0, {}}); break;
        case QuestionWordKind::future: addPhrase(table.future, {words, {}, 0, {}}); break;
        case QuestionWordKind::command: table.commands.unite(QSet<QString>(words.cbegin(), words.cend())); break;
        case QuestionWordKind::polite: table.polite.unite(QSet<QString>(words.cbegin(), words.cend())); break;
        case QuestionWordKind::where: table.where.unite(QSet<QString>(words.cbegin(), words.cend())); break;
        }
    }
    table.endings = inflectionEndings(language);
    // The category names of the texts in this language, each side of an "&" a phrase.
    for (const TransactionCategory category : allCases<TransactionCategory>()) {
        if (category == TransactionCategory::other)
            continue;
        const std::optional<QString> name = L10nBundle::module().text(language, localizationKey(category));
        if (!name)
            continue;
        for (const QString &part : name->split(u'&'))
            addPhrase(table.categories, {wordsOf(part), {}, 0, category});
    }
    // The calendar's month names, wide and abbreviated.
    const QLocale locale(language);
    const QTimeZone utc = QTimeZone::utc();
    for (int month = 1; month <= 12; ++month) {
        // Noon in the middle of the month, formatted in the zone it is made in, so the date cannot
        // slip into a neighbouring month.
        const QDateTime day(QDate(2001, month, 15), QTime(12, 0), utc);
        QSet<QString> names;
        for (const QStringView skeleton : {QStringView(u"MMMM"), QStringView(u"LLLL"), QStringView(u"MMM"), QStringView(u"LLL")}) {
            const Words words = wordsOf(IcuFormat::date(day, skeleton, locale, utc));
            if (words.size() == 1 && words.first().size() >= 3)
                names.insert(words.first());
        }
        for (const QString &name : names)
            table.monthNames.append({{name}, {}, month, {}});
    }
    return table;
}

const LanguageWords &languageWords(QStringView language)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const LanguageWords>> tables;
    const QString code = (language == u"nl" || language == u"fr" || language == u"de") ? language.toString()
                                                                                          : QStringLiteral("en");
    std::lock_guard lock(mutex);
    // The reference into the hash is used only while the lock is held. The returned table may be
    // used after that: it sits behind a shared pointer that is never replaced, so a later
    // insertion for another language does not move it.
    std::shared_ptr<const LanguageWords> &table = tables[code];
    if (!table)
        table = std::make_shared<const LanguageWords>(makeLanguageWords(code));
    return *table;
}

// The word as written, with a final "s" when last, or (with `endings`) any inflected form
// of a word long enough to carry one.
bool wordMatches(const QString &word, const QString &wanted, bool last, const QStringList *endings)
{
    if (word == wanted)
        return true;
    if (word.size() <= wanted.size() || !word.startsWith(wanted))
        return false;
    // The rest of the question's word after the wanted one. A last word `bill` accepts `bills`
    // even without an ending list, while `kosten` for a wanted `kost` needs the Dutch or German
    // list, whose `en` counts because `kost` has four letters.
    const QStringView ending = QStringView(word).mid(wanted.size());
    if (last && ending == u"s")
        return true;
    return endings && wanted.size() >= inflectedStem && endings->contains(ending);
}

// Where the phrase stands in the words, none of them taken; -1 when nowhere.
qsizetype findPhrase(const Words &words, const QList<bool> &taken, const Words &phrase, qsizetype from = 0,
                     const QStringList *endings = nullptr)
{
    for (qsizetype start = from; start + phrase.size() <= words.size(); ++start) {
        bool matches = true;
        for (qsizetype i = 0; i < phrase.size() && matches; ++i)
            matches = !taken[start + i] && wordMatches(words[start + i], phrase[i], i == phrase.size() - 1, endings);
        if (matches)
            return start;
    }
    return -1;
}

void take(QList<bool> &taken, qsizetype start, qsizetype length)
{
    for (qsizetype i = start; i < start + length; ++i)
        taken[i] = true;
}

bool isYear(const QString &word)
{
    bool ok = false;
    const int value = word.toInt(&ok);
    return ok && word.size() == 4 && value >= 1970 && value <= 2100;
}

// The longest phrase of the list found among the words not taken, and where it stands.
struct Found
{
    const Phrase *phrase = nullptr;
    qsizetype start = -1;
};

Found longest(const Words &words, const QList<bool> &taken, const QList<Phrase> &phrases,
              const QStringList *endings = nullptr)
{
    Found best;
    for (const Phrase &phrase : phrases) {
        if (best.phrase && phrase.words.size() <= best.phrase->words.size())
            continue;
        const qsizetype at = findPhrase(words, taken, phrase.words, 0, endings);
        if (at >= 0)
            best = {&phrase, at};
    }
    return best;
}

bool isIncomeOrSaving(TransactionCategory category)
{
    return isIncome(category) || category == TransactionCategory::savings;
}

} // namespace

QString QuestionIntent::name(Kind kind)
{
    switch (kind) {
    case Kind::none: return QStringLiteral("none");
    case Kind::categorySpending: return QStringLiteral("categorySpending");
    case Kind::breakdown: return QStringLiteral("breakdown");
    case Kind::biggestExpense: return QStringLiteral("biggestExpense");
    case Kind::topMerchants: return QStringLiteral("topMerchants");
    case Kind::monthComparison: return QStringLiteral("monthComparison");
    case Kind::incomeAndSavings: return QStringLiteral("incomeAndSavings");
    case Kind::upcomingBills: return QStringLiteral("upcomingBills");
    }
    return QStringLiteral("none");
}

namespace {

// Months back from `reference`; a named month overrides `monthsBack`. With a year, both months
// become a running count of months: March 2025 is 2025 * 12 + 2 = 24302 and December 2024 is
// 24299, so the offset is 3. A month later than the reference comes out negative.
int offsetOf(const QDate &reference, int monthsBack, const std::optional<int> &namedMonth, const std::optional<int> &namedYear)
{
    if (!namedMonth)
        return monthsBack;
    const int referenceIndex = reference.year() * 12 + reference.month() - 1;
    if (namedYear)
        return referenceIndex - (*namedYear * 12 + *namedMonth - 1);
    // Without a year the result lies between 0 and 11. From March, December gives (3 - 12 + 12) %
    // 12 = 3 and April gives (3 - 4 + 12) % 12 = 11, so April is last year's. Adding 12 keeps the
    // remainder from going negative.
    return (reference.month() - *namedMonth + 12) % 12;
}

// A month the question names or implies, where it stands among the words.
struct NamedPeriod
{
    qsizetype at = 0;
    int monthsBack = 0;
    std::optional<int> month;
    std::optional<int> year;

    // Leaves out the position, so a month given twice in the same way does not count as a second
    // one to compare with.
    bool sameAs(const NamedPeriod &other) const
    {
        return monthsBack == other.monthsBack && month == other.month && year == other.year;
    }
};

} // namespace

int QuestionIntent::monthOffset(const QDate &reference) const
{
    return offsetOf(reference, monthsBack, namedMonth, namedYear);
}

std::optional<int> QuestionIntent::comparedOffset(const QDate &reference) const
{
    if (!comparedMonthsBack && !comparedNamedMonth)
        return std::nullopt;
    return offsetOf(reference, comparedMonthsBack.value_or(0), comparedNamedMonth, comparedNamedYear);
}

QuestionIntent QuestionIntent::read(QStringView question, QStringView language)
{
    const LanguageWords &table = languageWords(language);
    const QStringList *endings = &table.endings;
    const Words words = wordsOf(question);
    QList<bool> taken(words.size(), false);
    // "Can I afford a holiday?" or "Book me a train" names a category, but no figure of it
    // answers the question.
    for (const Phrase &phrase : table.beyond) {
        if (findPhrase(words, taken, phrase.words) >= 0)
            return QuestionIntent{};
    }
    // "Pay the rent for January": an action asked, whatever it names.
    const qsizetype first = !words.isEmpty() && table.polite.contains(words.first()) ? 1 : 0;
    if (first < words.size() && table.commands.contains(words[first]))
        return QuestionIntent{};
    // Looks at the whole question before any word is taken; once the measure's phrases are marked,
    // findPhrase would no longer find the words they share with these.
    const bool asksAboutMoney = std::any_of(table.spending.cbegin(), table.spending.cend(), [&](const Phrase &phrase) {
        return findPhrase(words, taken, phrase.words, 0, endings) >= 0;
    });
    const bool asksWhere = std::any_of(words.cbegin(), words.cend(), [&](const QString &word) { return table.where.contains(word); });

    // The intent of the longest phrase; its phrases are no month or category words. The
    // breakdown's phrases are the loosest ("the most"): any other intent found wins.
    Kind winner = Kind::none;
    qsizetype winnerLength = 0;
    for (const Phrase &phrase : table.intents) {
        if (findPhrase(words, taken, phrase.words, 0, endings) < 0)
            continue;
        // The added 100 puts the other intents above the breakdown: a breakdown phrase of three
        // words scores 3, a one-word phrase of another intent 101. At equal scores the kind listed
        // earlier in the enumeration wins, whatever the order of the table.
        const qsizetype length = phrase.words.size() + (phrase.intent == Kind::breakdown ? 0 : 100);
        if (length > winnerLength || (length == winnerLength && int(phrase.intent) < int(winner))) {
            winner = phrase.intent;
            winnerLength = length;
        }
    }
    // Takes the words of all the winner's phrases, repeats included; taken words no longer match,
    // so searching again from `at` moves on. Phrases of the intents that lost stay free for the
    // month and category steps.
    for (const Phrase &phrase : table.intents) {
        if (phrase.intent != winner)
            continue;
        for (qsizetype at = findPhrase(words, taken, phrase.words, 0, endings); at >= 0;
             at = findPhrase(words, taken, phrase.words, at, endings))
            take(taken, at, phrase.words.size());
    }
    // What is still to come is no figure of the ledger, recurring payments apart.
    if (winner != Kind::upcomingBills) {
        // Runs after the winner's words are taken, so a phrase that is part of the measure itself
        // does not reject the question.
        for (const Phrase &phrase : table.future) {
            if (findPhrase(words, taken, phrase.words) >= 0)
                return QuestionIntent{};
        }
    }

    QuestionIntent intent;
    // The months the question names or implies, in the order of its words.
    QList<NamedPeriod> periods;
    // Takes the longest relative phrase first, so that a shorter one inside it is not counted as a
    // month of its own. Each round takes at least one word, which ends the loop.
    for (Found found = longest(words, taken, table.relativeMonths); found.phrase;
         found = longest(words, taken, table.relativeMonths)) {
        periods.append({found.start, found.phrase->value, {}, {}});
        take(taken, found.start, found.phrase->words.size());
    }
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (taken[i])
            continue;
        for (const Phrase &name : table.monthNames) {
            if (words[i] != name.words.first())
                continue;
            const bool yearAfter = i + 1 < words.size() && isYear(words[i + 1]);
            const bool prepositionBefore = i > 0 && table.before.contains(words[i - 1]);
            // A guarded name counts as a month only with a year right after it or a `before` word
            // right in front; otherwise it stays an ordinary word and may still lead to a
            // category.
            if (table.guarded.contains(words[i]) && !yearAfter && !prepositionBefore)
                continue;
            // The year is taken along with its month; left free, it would be seen as a year of its
            // own further down and reject the question.
            taken[i] = true;
            if (yearAfter)
                taken[i + 1] = true;
            periods.append({i, 0, name.value, yearAfter ? std::optional(words[i + 1].toInt()) : std::nullopt});
            break;
        }
    }
    // Relative phrases were collected before names, so the order of the words has to be restored:
    // the first period is the month asked about, the next different one the month to compare it
    // with.
    std::stable_sort(periods.begin(), periods.end(), [](const NamedPeriod &a, const NamedPeriod &b) { return a.at < b.at; });
    const qsizetype monthAt = periods.isEmpty() ? words.size() : periods.first().at;
    if (!periods.isEmpty()) {
        intent.monthsBack = periods.first().monthsBack;
        intent.namedMonth = periods.first().month;
        intent.namedYear = periods.first().year;
    }
    // With no periods the predicate is not called, so `periods.first()` is not reached on an empty
    // list.
    const auto second = std::find_if(periods.cbegin(), periods.cend(),
                                     [&](const NamedPeriod &period) { return !period.sameAs(periods.first()); });
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (taken[i])
            continue;
        // A year of its own is a span the answers have no figure for.
        if (isYear(words[i]))
            return QuestionIntent{};
        if (table.ignored.contains(words[i]))
            taken[i] = true;
        // A number from 1 to 10 in digits is a limit, the last one if there are several, and is
        // taken so that the category lookup does not see it.
        bool ok = false;
        const int number = words[i].toInt(&ok);
        if (ok && number >= 1 && number <= 10) {
            intent.limit = number;
            taken[i] = true;
        }
    }

    // The category: this language's words first, then the tools' (English) keywords.
    std::optional<TransactionCategory> category;
    if (const Found found = longest(words, taken, table.categories, endings); found.phrase) {
        category = found.phrase->category;
    } else {
        // Words already used for the measure, a month or a number are kept out of the keyword
        // lookup, where they could name a category the question is not about.
        QStringList rest;
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (!taken[i])
                rest.append(words[i]);
        }
        const TransactionCategory resolved = CategorySpendingTool::resolveCategory(rest.join(u' '));
        if (resolved != TransactionCategory::other)
            category = resolved;
    }

    // A category word alone ("train") is no question about money: it takes words that ask
    // about money, or a month.
    if (winner == Kind::none && !asksAboutMoney && monthAt == words.size())
        return QuestionIntent{};
    // From here the measure and the category settle the kind together. An income or savings
    // category has its own answer in place of a category figure; the biggest expense, the
    // merchants and the bills keep their kind and drop the category.
    if (category && isIncomeOrSaving(*category) && (winner == Kind::none || winner == Kind::breakdown)) {
        winner = Kind::incomeAndSavings;
    } else if (category && !isIncomeOrSaving(*category)
               && (winner == Kind::none || winner == Kind::breakdown || winner == Kind::monthComparison)) {
        // A comparison about a category becomes that category's spending set beside the month
        // before. This branch comes ahead of the one for two months, so no compared month is
        // stored with a category.
        intent.withPreviousMonth = winner == Kind::monthComparison;
        winner = Kind::categorySpending;
        intent.category = category;
    } else if (second != periods.cend() && (winner == Kind::none || winner == Kind::breakdown || winner == Kind::monthComparison)) {
        // Two months named: the first against the second, whatever words compare them.
        winner = Kind::monthComparison;
        intent.comparedMonthsBack = second->monthsBack;
        intent.comparedNamedMonth = second->month;
        intent.comparedNamedYear = second->year;
    } else if (winner == Kind::none && asksAboutMoney && monthAt < words.size()) {
        // "What did I spend in September?": the month's spending.
        winner = Kind::breakdown;
    }
    intent.kind = winner;
    // Returns a fresh value, so that no month or limit read on the way remains in a result without
    // an intent.
    if (winner == Kind::none)
        return QuestionIntent{};
    if (winner != Kind::topMerchants)
        intent.limit = 5;
    intent.withMerchants = winner == Kind::breakdown && asksWhere;
    return intent;
}
