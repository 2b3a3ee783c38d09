/*
 * Checks how raw bank statement text becomes a merchant name, from the table of known merchants to
 * the cache in front of the computation. computeNormalized() looks for a known pattern standing as
 * a word and, if none is found, cleans the text of numbers and references and capitalises its
 * words; normalize() gives the same result through a shared cache. The table is compared with its
 * data file and checked for order, because that order decides which pattern wins. The cache is
 * tested on its own for its bound and through normalize() from four threads at once.
 */
#include "TestPaths.h"
#include "model/MerchantNormalizationService.h"
#include "model/NormalizationCache.h"

#include <QFile>
#include <QSet>
#include <QTest>
#include <QThread>

#include <atomic>

class TestMerchantNormalization : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableMatchesItsDataFile();
    void tableIsSortedLongestFirst();
    // QtTest pairs a _data slot with its test by name, so both must be renamed together.
    void computeNormalized_data();
    void computeNormalized();
    void patternsMatchOnlyAsWords_data();
    void patternsMatchOnlyAsWords();
    void normalizeCachesByExactText();
    void cacheEmptiesWholeAtItsBound();
    void normalizeFromSeveralThreads();
};

void TestMerchantNormalization::tableMatchesItsDataFile()
{
    QFile file(TestPaths::sourceDir() + u"/feature/model/known-merchants.tsv"_qs);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList patterns;
    while (!file.atEnd()) {
        // Cuts the line break, so each row of the file, the last included, must end in one or it
        // would lose a character.
        const QString row = QString::fromUtf8(file.readLine()).chopped(1);
        // Blank rows and rows starting with # are skipped. The pattern is the text before the
        // first tab.
        if (!row.isEmpty() && !row.startsWith(u'#'))
            patterns.append(row.section(u'\t', 0, 0));
    }
    // The sets compared below hide duplicates, so the counts are pinned as well. Adding a merchant
    // means changing the file, the table and both numbers.
    QCOMPARE(patterns.size(), 94);
    const auto &table = MerchantNormalizationService::knownMerchants();
    QCOMPARE(table.size(), 94);
    QSet<QString> inTable;
    for (const auto &row : table) {
        inTable.insert(row.pattern);
        QCOMPARE(row.pattern, row.pattern.toLower());
    }
    QCOMPARE(inTable, QSet<QString>(patterns.cbegin(), patterns.cend()));

    // Returns an empty string for a pattern that is not in the table, so a missing row fails the
    // comparison.
    const auto display = [&](const QString &pattern) {
        for (const auto &row : table) {
            if (row.pattern == pattern)
                return row.displayName;
        }
        return QString();
    };
    // The pattern is spelled without the accent, the display name with it.
    QCOMPARE(display(u"intermarche"_qs), QString::fromUtf8("Intermarché"));
    QCOMPARE(display(u"stib"_qs), u"STIB-MIVB"_qs);
    QCOMPARE(display(u"carrefour express"_qs), u"Carrefour Express"_qs);
    QCOMPARE(display(u"bol.com"_qs), u"Bol.com"_qs);
    QCOMPARE(display(u"christelijke mutualiteit"_qs), u"CM"_qs);
}

void TestMerchantNormalization::tableIsSortedLongestFirst()
{
    const auto &table = MerchantNormalizationService::knownMerchants();
    // Comparing neighbours is enough to prove the whole order. Longest first lets a specific
    // pattern be tried before a shorter one it contains.
    for (qsizetype i = 1; i < table.size(); ++i)
        QVERIFY(table[i - 1].pattern.size() >= table[i].pattern.size());
    // Equal lengths keep their stored order.
    const auto position = [&](const QString &pattern) {
        for (qsizetype i = 0; i < table.size(); ++i) {
            if (table[i].pattern == pattern)
                return i;
        }
        // Both returns of the lambda must have the same type, and a bare -1 would be an int.
        return qsizetype(-1);
    };
    // These have seven letters each, and the three below four each, so length alone cannot decide
    // their order.
    QVERIFY(position(u"colruyt"_qs) < position(u"zalando"_qs));
    QVERIFY(position(u"lidl"_qs) < position(u"aldi"_qs));
    QVERIFY(position(u"aldi"_qs) < position(u"spar"_qs));
}

void TestMerchantNormalization::computeNormalized_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("known merchant") << "COLRUYT HALLE" << "Colruyt";
    // "ok colruyt" has 10 characters and "colruyt" 7, so the longer one is tried first.
    QTest::newRow("longer pattern first") << "OK COLRUYT HALLE" << "OK Colruyt";
    // Length decides here too, 8 letters against 5, although PROXY comes first in the text.
    QTest::newRow("delhaize beats proxy") << "PROXY DELHAIZE GENT" << "Delhaize";
    QTest::newRow("proxy alone") << "PROXY HALLE" << "Proxy Delhaize";
    QTest::newRow("mixed case and spaces") << "  ColRuyt  " << "Colruyt";
    QTest::newRow("leading number dropped") << "123456 BAKKERIJ JANSSENS" << "Bakkerij Janssens";
    // Two digits are too few to be dropped; rows further down show that three are enough.
    QTest::newRow("short leading number stays") << "12 BAKKERIJ" << "12 Bakkerij";
    // A leading number is only dropped when something follows it, otherwise the name would end up
    // empty.
    QTest::newRow("number alone stays") << "123456" << "123456";
    QTest::newRow("trailing REF") << "BAKKERIJ JANSSENS REF 4711" << "Bakkerij Janssens";
    QTest::newRow("trailing nr glued") << "Bakkerij Janssens nr4711" << "Bakkerij Janssens";
    // The masked number goes from the middle of the text, and the gap closes to one space.
    QTest::newRow("masked card") << "SHOP 123456******1234 BRUSSEL" << "Shop Brussel";
    QTest::newRow("repeated last word") << "GARAGE PEETERS PEETERS" << "Garage Peeters";
    // Repeats are compared before the casing is changed, so PEETERS and peeters differ there and
    // only look alike in the result.
    QTest::newRow("repeat is case-sensitive") << "GARAGE PEETERS peeters" << "Garage Peeters Peeters";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank") << " \t\n " << "";
    // The lower-cased text holds an é where the pattern has an e, so the merchant is not
    // recognised. The town stays, as the text is merely cleaned.
    QTest::newRow("containment without diacritics") << QString::fromUtf8("INTERMARCHÉ WAVRE")
                                                     << QString::fromUtf8("Intermarché Wavre");
    QTest::newRow("pattern with punctuation") << "H&M BRUGGE" << "H&M";
    QTest::newRow("pattern inside punctuation") << "www.bol.com/order" << "Bol.com";
    // Digits right after a pattern do not stop it from matching, while letters do.
    QTest::newRow("terminal digits glued on") << "LIDL1234 GENT" << "Lidl";
    QTest::newRow("shop name from a sample") << "SPAR MERKSEM" << "Spar";
    // The usual spelling on Belgian statements, plural and apart.
    QTest::newRow("MC DONALDS as banks write it") << "MC DONALDS BRUSSEL 1000" << "McDonald's";
    QTest::newRow("MCDONALDS glued") << "MCDONALDS GENT" << "McDonald's";
    QTest::newRow("energy supplier") << "MEGA SA" << "Mega";
    // The first "action" sits inside "transaction" and is rejected, but the search goes on to the
    // next one.
    QTest::newRow("shop word later in text") << "transaction ACTION GENT" << "Action";
    QTest::newRow("non-breaking space trimmed") << QString::fromUtf8("\u00A0Dreamland\u2028")
                                               << "Dreamland";
    QTest::newRow("line break inside kept as word separator") << "BOEKHANDEL\nMARKT"
                                                              << "Boekhandel\nmarkt";
    // Of several merchants in a text the table's first wins, wherever in the text it stands.
    QTest::newRow("table order, not text order") << "LIDL BIJ COLRUYT" << "Colruyt";
    // The occurrences at 0 and 6 touch a letter on one side; only the one at 13 stands free.
    QTest::newRow("a later occurrence as a word") << "actionaction action" << "Action";
    QTest::newRow("pattern at the very end") << "betaling aan ikea" << "IKEA";
    // Where the cleaning's expressions match, and where they only nearly do.
    QTest::newRow("trailing REF between tabs") << "SHOP\tREF\t99" << "Shop";
    QTest::newRow("trailing Ref, spaces around") << "SHOP Ref  99 " << "Shop";
    // The marker needs white space before it, which SHOPNR lacks.
    QTest::newRow("NR glued to the word stays") << "SHOPNR 12" << "Shopnr 12";
    // Only one run of digits may follow the marker up to the end of the text, and here there are
    // two.
    QTest::newRow("digits apart from NR stay") << "SHOP NR 12 34" << "Shop Nr 12 34";
    QTest::newRow("unit separator is no space") << "SHOP \x1FNR 12" << "Shop \x1Fnr 12";
    QTest::newRow("leading number before a vertical tab") << "123\vSHOP" << "Shop";
    // U+001F is not white space, so the number has no separator after it and stays. The hex escape
    // in the literal ends at S, which is not a hex digit.
    QTest::newRow("leading number before a unit separator") << "123\x1FSHOP" << "123\x1Fshop";
    QTest::newRow("leading number before two spaces") << "000  x" << "X";
    QTest::newRow("trailing NR after a no-break space") << QString::fromUtf8("SHOP\u00A0NR 12") << "Shop";
    // "no" is a marker like REF and NR, and digits of other scripts count as digits.
    QTest::newRow("trailing no with Arabic-Indic digits") << QString::fromUtf8("SHOP no \u0661\u0662") << "Shop";
    QTest::newRow("Arabic-Indic leading number") << QString::fromUtf8("\u0661\u0662\u0663 SHOP") << "Shop";
}

void TestMerchantNormalization::computeNormalized()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Run directly and then through the cache, as both ways must agree on each row.
    QCOMPARE(MerchantNormalizationService::computeNormalized(text), expected);
    QCOMPARE(MerchantNormalizationService::normalize(text), expected);
}

void TestMerchantNormalization::patternsMatchOnlyAsWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // A letter before the pattern rules it out, so the text is cleaned like that of any unknown
    // shop.
    QTest::newRow("transaction is not Action") << "transaction 12" << "Transaction 12";
    QTest::newRow("French transaction line")
        << "Foreign transaction fee card payment" << "Foreign Transaction Fee Card Payment";
    // Here it is the letters after the pattern that rule it out.
    QTest::newRow("sparen is not Spar") << "MAANDELIJKS SPAREN" << "Maandelijks Sparen";
    QTest::newRow("megastore is not Mega") << "megastore" << "Megastore";
    QTest::newRow("omega is not Mega") << "omega" << "Omega";
    QTest::newRow("schema is not HEMA") << "schema" << "Schema";
    QTest::newRow("BIC is not AXA") << "BIC AXABBE22" << "Bic Axabbe22";
    // The é counts as a letter, so word bounds are not limited to ASCII.
    QTest::newRow("accented letter bounds a word") << QString::fromUtf8("éaction") << QString::fromUtf8("Éaction");
}

void TestMerchantNormalization::patternsMatchOnlyAsWords()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MerchantNormalizationService::computeNormalized(text), expected);
}

void TestMerchantNormalization::normalizeCachesByExactText()
{
    NormalizationCache &cache = NormalizationCache::shared();
    // The shared cache lives as long as the process, so these texts carry words that no other test
    // uses.
    const QString a = u"  ColRuyt cache test  "_qs;
    const QString b = u"COLRUYT cache test"_qs;
    QCOMPARE(MerchantNormalizationService::normalize(a), u"Colruyt"_qs);
    QCOMPARE(MerchantNormalizationService::normalize(b), u"Colruyt"_qs);
    QVERIFY(cache.contains(a));
    QVERIFY(cache.contains(b));
    // This spelling would give the same name but was never normalised, so finding it would mean
    // that keys are folded or trimmed.
    QVERIFY(!cache.contains(u"colruyt cache test"_qs));
}

void TestMerchantNormalization::cacheEmptiesWholeAtItsBound()
{
    // A local cache keeps the shared one from being filled and emptied. store() takes the result
    // first and the source text second.
    NormalizationCache cache;
    for (int i = 0; i < NormalizationCache::limit; ++i)
        cache.store(QString::number(i), u"text "_qs + QString::number(i));
    // The 20,000th distinct text still entered.
    QCOMPARE(cache.count(), NormalizationCache::limit);
    QCOMPARE(cache.lookup(u"text 19999"_qs), std::optional<QString>(u"19999"_qs));
    // One more empties the cache first and leaves only the new entry.
    cache.store(u"new"_qs, u"one more"_qs);
    QCOMPARE(cache.count(), 1);
    QVERIFY(!cache.lookup(u"text 0"_qs));
    QCOMPARE(cache.lookup(u"one more"_qs), std::optional<QString>(u"new"_qs));
    // Storing a known text again replaces its result and adds no entry.
    cache.store(u"again"_qs, u"one more"_qs);
    QCOMPARE(cache.count(), 1);
    QCOMPARE(cache.lookup(u"one more"_qs), std::optional<QString>(u"again"_qs));
}

void TestMerchantNormalization::normalizeFromSeveralThreads()
{
    // Same results whichever thread computes or reads a name first.
    QList<QString> texts;
    // The REF number makes all 3000 texts distinct, while i % 300 leaves only 300 different shops.
    // That is far below the cache's limit, so it is not emptied during the run.
    for (int i = 0; i < 3000; ++i)
        texts.append(u"SHOP %1 REF %2"_qs.arg(i % 300).arg(i));
    // Computed without the cache, so the threads below start with these texts still missing from
    // it and compete to fill it.
    QList<QString> expected;
    for (const QString &t : texts)
        expected.append(MerchantNormalizationService::computeNormalized(t));

    // Mismatches are counted and checked at the end, because a failing QCOMPARE returns only from
    // the function it stands in, here the thread's lambda.
    std::atomic<int> mismatches{0};
    QList<QThread *> threads;
    for (int n = 0; n < 4; ++n) {
        threads.append(QThread::create([&] {
            // Later rounds mostly read what the first one stored, so both computing and reading
            // take place under contention.
            for (int round = 0; round < 3; ++round) {
                for (qsizetype i = 0; i < texts.size(); ++i) {
                    if (MerchantNormalizationService::normalize(texts[i]) != expected[i])
                        ++mismatches;
                }
            }
        }));
        threads.last()->start();
    }
    for (QThread *t : threads) {
        // The threads use this function's locals by reference, so they must finish before it
        // returns. Deleting a QThread that still runs would also abort the program.
        t->wait();
        delete t;
    }
    QCOMPARE(mismatches.load(), 0);
}

QTEST_GUILESS_MAIN(TestMerchantNormalization)
#include "tst_MerchantNormalizationService.moc"
