/*
 * Checks a search that does its work in one walk against the separate steps it combines: preparing
 * the text, blanking payment boilerplate, finding keywords and applying companion rules. The
 * separate steps supply the expected answer, so no hit is written out by hand. Picked texts cover
 * known edge cases and generated ones cover combinations of the real tables. A second test checks
 * that several texts prepared together equal their join with blanks.
 */
#include "categorization/KeywordMatcher.h"
#include "categorization/KeywordSearch.h"
#include "categorization/KeywordTables.h"
#include "categorization/PaymentWording.h"
#include "categorization/TransactionCategorizer.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <tuple>

namespace {

using HitKey = std::tuple<int, qsizetype, qsizetype>;

// The two searches may report hits in a different order, so both lists are sorted by keyword,
// start and end before comparing. Duplicates stay, so a hit reported twice still shows as a
// difference.
QList<HitKey> sorted(QList<HitKey> hits)
{
    std::sort(hits.begin(), hits.end());
    return hits;
}

QString describe(const QList<HitKey> &hits, const QStringList &keywords)
{
    QStringList parts;
    for (const auto &[keyword, start, end] : hits)
        parts.append(u"%1@%2-%3"_qs.arg(keywords[keyword]).arg(start).arg(end));
    return parts.join(u", ");
}

// Texts made of keywords, boilerplate and companion words, with the joins and casing that
// bring out word boundaries, hidden hits and blanked boilerplate.
QStringList generatedTexts(const TransactionCategorizer &categorizer, int count)
{
    QStringList words;
    for (int list = 0; list < keywordListCount; ++list)
        words += categorizer.patterns(KeywordList(list));
    // Boilerplate goes into the mix so that blanking happens next to, and across, real keywords.
    for (const char16_t *text : notSearchedTexts)
        words.append(QString::fromUtf16(text));
    // Both halves of a companion rule are added, since a rule can only apply when its keyword and
    // a companion land in the same text.
    for (const CompanionRule &rule : companionRules) {
        words.append(QString::fromUtf16(rule.keyword));
        for (int i = 0; i < rule.count; ++i)
            words.append(QString::fromUtf16(rule.companions[i]));
    }
    // The empty join and the letters glue words together and remove the word boundary, while the
    // blanks, hyphen and asterisk keep one; the no-break space and é lie outside ASCII.
    const QStringList joins = {u" "_qs, u""_qs, u"-"_qs, u"x"_qs, u"*"_qs, u"  "_qs, u"é"_qs, u"\u00a0"_qs};
    // A fixed seed yields the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(18);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QString text;
        // The upper bound is exclusive: one to four words.
        const int parts = int(random.bounded(1, 5));
        for (int p = 0; p < parts; ++p) {
            QString word = words[int(random.bounded(qsizetype(words.size())))];
            if (random.bounded(3) == 0)
                word = word.toUpper();
            // The join also precedes the first word, so a text may begin with a blank, a mark or a
            // stray letter.
            text += joins[int(random.bounded(qsizetype(joins.size())))] + word;
        }
        texts.append(text);
    }
    return texts;
}

} // namespace

class TestKeywordSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One walk gives what the three steps give one after the other: the boilerplate
    // blanked, the companion rules and the index's hits in what is left.
    void agreesWithTheStepsOneByOne()
    {
        const TransactionCategorizer categorizer;
        QList<QStringList> lists;
        // A hit names its keyword by number, so both searches must use one index, built once from
        // these lists.
        for (int list = 0; list < keywordListCount; ++list)
            lists.append(categorizer.patterns(KeywordList(list)));
        const KeywordMatcher index(lists);
        const PaymentWording &wording = PaymentWording::instance();
        const KeywordSearch search(index, wording);

        // Among these are an accent written as a separate combining mark, and letters outside the
        // BMP that take two UTF-16 units and so shift the positions after them.
        QStringList texts = {
            u""_qs, u" "_qs, u"Schuldeiser Proximus référence du mandat 123"_qs,
            u"Bancontact geldopname Gent"_qs, u"bancontact"_qs, u"Clinique vétérinaire Anderlecht"_qs,
            u"CRÉDIT HYPOTHÉCAIRE"_qs, u"Cre\u0301dit"_qs, u"uitvaartverzekering"_qs, u"shop & go"_qs,
            u"𝔘 colruyt 𝔘"_qs, u"virement europeen"_qs,
        };
        texts += generatedTexts(categorizer, 3000);
        for (const QString &text : texts) {
            // The order matters: boilerplate is recognised in prepared text, and keywords are
            // sought only in what blanking leaves, so hit positions refer to this string.
            const QString searchable = wording.searchable(KeywordMatcher::prepared(text));
            QList<HitKey> expected;
            for (const KeywordMatcher::Hit &hit : index.hits(searchable))
                expected.append({hit.keyword, hit.start, hit.end});

            KeywordSearch::Text prepared;
            KeywordSearch::prepare(text, prepared);
            KeywordSearch::Hits hits;
            KeywordSearch::ListSet companions;
            search.search(prepared, hits, companions);
            QList<HitKey> found;
            for (const KeywordMatcher::Hit &hit : hits)
                found.append({hit.keyword, hit.start, hit.end});

            // After the search the buffer must hold the blanked text, character for character;
            // otherwise equal hit positions would not mean equal places.
            QCOMPARE(QStringView(prepared.constData(), prepared.size()), QStringView(searchable));
            QVERIFY2(sorted(found) == sorted(expected),
                     qPrintable(text + u": "_qs + describe(sorted(found), index.keywords()) + u" / "_qs
                                + describe(sorted(expected), index.keywords())));
            // Companion rules are judged on the blanked text too, so a word inside boilerplate
            // cannot trigger one.
            QCOMPARE(companions, wording.companionsIn({searchable}));
        }
    }

    // Texts prepared together read as their join does, whatever their letters.
    void preparesJoinedTextsAsTheirJoin_data()
    {
        QTest::addColumn<QStringList>("texts");
        // The empty text in the middle still gets its join, which leaves two blanks in a row.
        QTest::newRow("ascii") << QStringList{u"DELHAIZE"_qs, u""_qs, u"Betaling 12"_qs};
        QTest::newRow("one") << QStringList{u"Colruyt"_qs};
        QTest::newRow("accents") << QStringList{u"CRÉDIT"_qs, u"Épargne"_qs};
        // The join puts a blank between the e and the accent, so the two must not merge into é as
        // they would if the texts were simply run together.
        QTest::newRow("combining mark after the join") << QStringList{u"Cafe"_qs, u"\u0301 noir"_qs};
        QTest::newRow("outside the BMP") << QStringList{u"𝔘X"_qs, u"ABC"_qs};
    }
    void preparesJoinedTextsAsTheirJoin()
    {
        QFETCH(QStringList, texts);
        // The views point into the strings of texts, which therefore has to outlive them.
        QList<QStringView> views(texts.cbegin(), texts.cend());
        KeywordSearch::Text prepared;
        KeywordSearch::prepare(views.constData(), views.size(), prepared);
        QCOMPARE(QStringView(prepared.constData(), prepared.size()), QStringView(KeywordMatcher::prepared(texts.join(u' '))));
    }
};

QTEST_GUILESS_MAIN(TestKeywordSearch)
#include "tst_KeywordSearch.moc"
