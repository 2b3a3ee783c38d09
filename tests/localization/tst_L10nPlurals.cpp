/*
 * Runs the texts that hold a number through L10n in the shipped languages and checks that the form
 * shown agrees with the number. initTestCase() reads the catalog once into m_keys and m_forms,
 * which the later tests only read. The language is chosen through the default QLocale, so a test
 * must set that before it asks L10n for a text. Expected texts are either literal or built from
 * the raw table text with TextFormat::apply(), which bypasses the choice of form under test.
 */
#include "localization/L10n.h"
#include "localization/L10nBundle.h"
#include "localization/L10nCatalog.h"
#include "localization/PluralChoice.h"
#include "localization/TextFormat.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Every text that holds a count, in every shipped language, with 0, 1 and 2: the
// plural rule of the language picks the form, and no "1 rules" is left anywhere.
class TestL10nPlurals : public QObject
{
    Q_OBJECT

    struct Key
    {
        QString key;
        QStringList kinds;
    };

    // The catalog's keys in its own order, with their kinds split into a list that is empty for a
    // key without arguments.
    QList<Key> m_keys;
    // The keys that are a singular form of another key, such as "k_one" beside "k". Tests use it
    // to tell a form from a plural.
    QSet<QString> m_forms;

    static QStringList formSuffixes(qsizetype counts)
    {
        // With one count there is one singular form. With two, each suffix names the choice for
        // the first and then the second count. "_other_other" is not listed because the bare key
        // is that plural. More than two counts are not provided for.
        if (counts == 1)
            return {u"_one"_qs};
        return {u"_one_other"_qs, u"_other_one"_qs, u"_one_one"_qs};
    }

    // The arguments of a key's accessor: its counts as given, any other number 7, texts "X".
    static QVariantList arguments(const QStringList &kinds, qint64 count)
    {
        // Both counts of a key get the same number, so formatting with these arguments never asks
        // for "_one_other" or "_other_one"; twoCountsChooseApart() covers such pairs. Kinds
        // "count,text" with 1 give {1, "X"}.
        QVariantList args;
        for (const QString &kind : kinds) {
            if (kind == u"count")
                args.append(count);
            else if (kind == u"int")
                args.append(qint64(7));
            else if (kind == u"double")
                args.append(7.5);
            else
                args.append(u"X"_qs);
        }
        return args;
    }

    static QString text(const QString &language, const QString &key)
    {
        return L10nBundle::module().text(language, key).value_or(QString());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Splitting an empty string gives a list with one empty string, which would look like one
        // argument, hence the test for empty kinds.
        for (const L10nCatalog::Entry &e : L10nCatalog::entries())
            m_keys.append({e.key.toString(), e.kinds.isEmpty() ? QStringList() : e.kinds.toString().split(u',')});
        // The keys are collected before the forms are looked up, because a form may stand before
        // or after its plural in the catalog.
        QSet<QString> all;
        for (const Key &k : std::as_const(m_keys))
            all.insert(k.key);
        for (const Key &k : std::as_const(m_keys)) {
            const qsizetype counts = k.kinds.count(u"count"_qs);
            if (counts == 0)
                continue;
            for (const QString &suffix : formSuffixes(counts)) {
                // A key need not have each of its possible forms, so only those in the catalog are
                // kept.
                if (all.contains(k.key + suffix))
                    m_forms.insert(k.key + suffix);
            }
        }
        // Without forms the later tests would have no singular to check. A failure here also makes
        // QtTest skip them.
        QVERIFY(!m_forms.isEmpty());
    }
    // QtTest calls this after each test and each data row, also after a failed QCOMPARE has left
    // the function early, so a language set by one test does not reach the next.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void pluralRule_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("one");
        // 11 and 21 end in 1 but are plural in these languages: the rule looks at the whole
        // number, not at its last digit.
        for (const char *language : {"en", "nl", "de"}) {
            QTest::addRow("%s 0", language) << language << qint64(0) << false;
            QTest::addRow("%s 1", language) << language << qint64(1) << true;
            QTest::addRow("%s 2", language) << language << qint64(2) << false;
            QTest::addRow("%s 11", language) << language << qint64(11) << false;
            QTest::addRow("%s 21", language) << language << qint64(21) << false;
        }
        // French differs at 0, which takes the singular.
        QTest::newRow("fr 0") << "fr" << qint64(0) << true;
        QTest::newRow("fr 1") << "fr" << qint64(1) << true;
        QTest::newRow("fr 2") << "fr" << qint64(2) << false;
        QTest::newRow("fr 21") << "fr" << qint64(21) << false;
        // The sign counts: -1 is not treated as 1.
        QTest::newRow("negative is other") << "en" << qint64(-1) << false;
        QTest::newRow("beyond 32 bits") << "en" << qint64(5000000001) << false;
    }
    void pluralRule()
    {
        QFETCH(QString, language);
        QFETCH(qint64, count);
        QFETCH(bool, one);
        QCOMPARE(PluralChoice::takesOne(count, language), one);
    }

    // Each key with counts, formatted as its accessor does, gives the form its counts
    // choose; a form that differs from the plural in no language would be no form.
    void everyCountKeyPicksItsForm()
    {
        QStringList problems;
        int checked = 0;
        for (const Key &k : std::as_const(m_keys)) {
            const qsizetype counts = k.kinds.count(u"count"_qs);
            // A form may take a count itself; as a starting key it would be checked for forms of
            // its own, such as "k_one_one" for "k_one".
            if (counts == 0 || m_forms.contains(k.key))
                continue;
            bool differs = false;
            for (const QString &language : L10nBundle::module().localizations()) {
                QLocale::setDefault(QLocale(language));
                // Makes sure that the bundle follows the default locale; otherwise the comparisons
                // below would read one language and expect another.
                QCOMPARE(L10nBundle::module().preferredLocalization(), language);
                for (const qint64 n : {qint64(0), qint64(1), qint64(2)}) {
                    const QVariantList args = arguments(k.kinds, n);
                    const bool one = PluralChoice::takesOne(n, language);
                    // For n = 1 a key "k" with one count gives "k_one" and with two counts
                    // "k_one_one". For n = 0 the suffix is added in French but not in English.
                    QString form = k.key;
                    if (one)
                        form += counts == 1 ? u"_one"_qs : u"_"_qs + QStringList(counts, u"one"_qs).join(u'_');
                    // A table without that form falls back on the plural, and L10n::format() must
                    // do the same.
                    const QString chosen = L10nBundle::module().text(language, form) ? form : k.key;
                    const QString expected = TextFormat::apply(text(language, chosen), args);
                    const QString got = L10n::format(k.key, args);
                    if (got != expected)
                        problems.append(QStringLiteral("%1 %2 %3: \"%4\", expected \"%5\"")
                                            .arg(language, k.key).arg(n).arg(got, expected));
                    ++checked;
                }
                for (const QString &suffix : formSuffixes(counts)) {
                    // Compares the raw texts, before numbers are filled in. One language in which
                    // a form differs is enough, since another may use the same word for both.
                    if (m_forms.contains(k.key + suffix) && text(language, k.key + suffix) != text(language, k.key))
                        differs = true;
                }
            }
            // Also reports a key that takes a count but has no form in the catalog, because the
            // loop above then finds nothing to compare.
            if (!differs)
                problems.append(QStringLiteral("%1: its forms read as its plural in every language").arg(k.key));
        }
        // Each key adds three checks per language; the floor keeps an almost empty loop from
        // passing.
        QVERIFY(checked > 200);
        if (!problems.isEmpty())
            QFAIL(qPrintable(problems.mid(0, 40).join(u'\n')));
    }

    // Two counts each choose their own word.
    void twoCountsChooseApart()
    {
        QLocale::setDefault(QLocale(u"en"_qs));
        QCOMPARE(L10n::mac_import_inserted(1, 1), u"1 transaction added, 1 duplicate skipped."_qs);
        // 0 takes the plural in English, so the two halves of the sentence differ here.
        QCOMPARE(L10n::mac_import_inserted(1, 0), u"1 transaction added, 0 duplicates skipped."_qs);
        QCOMPARE(L10n::mac_import_inserted(2, 1), u"2 transactions added, 1 duplicate skipped."_qs);
        QCOMPARE(L10n::mac_import_inserted(2, 2), u"2 transactions added, 2 duplicates skipped."_qs);
        QCOMPARE(L10n::backup_import_summary(1, 3), u"Restored 1 record, skipped 3 that were already there."_qs);
        QLocale::setDefault(QLocale(u"fr"_qs));
        // The first count, 0, is singular in French while 5 is plural, so this needs the
        // "_one_other" form.
        QCOMPARE(L10n::mac_import_inserted(0, 5), QString::fromUtf8("0 transaction ajoutée, 5 doublons ignorés."));
    }

    // What a new user met.
    void theTextsOfTheIssue_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("deleteUnused");
        QTest::addColumn<QString>("transactions");
        QTest::newRow("en") << "en" << "1 rule" << "Delete 1 Unused Rule" << "1 transaction";
        QTest::newRow("nl") << "nl" << "1 regel" << "1 ongebruikte regel verwijderen" << "1 transactie";
        QTest::newRow("fr") << "fr" << QString::fromUtf8("1 règle") << QString::fromUtf8("Supprimer la règle inutilisée")
                            << "1 transaction";
        QTest::newRow("de") << "de" << "1 Regel" << "1 unbenutzte Regel löschen" << "1 Buchung";
    }
    void theTextsOfTheIssue()
    {
        QFETCH(QString, language);
        QFETCH(QString, rules);
        QFETCH(QString, deleteUnused);
        QFETCH(QString, transactions);
        QLocale::setDefault(QLocale(language));
        QCOMPARE(L10n::rules_count(1), rules);
        QCOMPARE(L10n::rules_delete_unused(1), deleteUnused);
        QCOMPARE(L10n::mac_filtered_count(1), transactions);
        // The period follows the dot, so only the start of the text is compared.
        QVERIFY(L10n::mac_count_in_period(1, u"mei 2011"_qs).startsWith(transactions + u" ·"_qs));
        // The keys read here and below end in "_single", "_one" and "_other", with the form
        // written into the name, so the expected text is taken from the table under that exact
        // key.
        QCOMPARE(L10n::uncategorizedTransactions(1), text(language, u"uncategorized_transaction_single"_qs));
        QCOMPARE(L10n::categoryTransactionCount(1), TextFormat::apply(text(language, u"category_transaction_count_one"_qs), {1}));
        QCOMPARE(L10n::billCount(2), TextFormat::apply(text(language, u"bill_count_other"_qs), {2}));
    }

    // A whole number that is no count (a percentage, a line number, an age) has no
    // forms; such a key must not read "1 rules" either: no word that follows a count
    // only in plural forms may follow its number 1.
    void noPluralWordAfterOne()
    {
        QStringList problems;
        // Captures the word right after a number: "rules" from "%lld rules" or from "%1$lld
        // rules".
        static const QRegularExpression wordAfterCount(u"%(?:\\d\\$)?lld\\s+([\\p{L}-]+)"_qs);
        for (const QString &language : L10nBundle::module().localizations()) {
            QSet<QString> plural;
            QSet<QString> singular;
            for (const Key &k : std::as_const(m_keys)) {
                if (!k.kinds.contains(u"count"_qs))
                    continue;
                // Sorts the words by the key they come from: "%lld rules" under "k" adds to the
                // plurals, and "%lld rule" under "k_one" to the singulars.
                QSet<QString> &words = m_forms.contains(k.key) ? singular : plural;
                for (const auto &match : wordAfterCount.globalMatch(text(language, k.key)))
                    words.insert(match.captured(1).toLower());
            }
            // m_forms is built from a bare key and its suffixes. These pairs keep their plural
            // under "_other", so their words are added by name.
            for (const char *pair : {"category_transaction_count", "bill_count"}) {
                for (const auto &match : wordAfterCount.globalMatch(text(language, QString::fromLatin1(pair) + u"_other"_qs)))
                    plural.insert(match.captured(1).toLower());
                for (const auto &match : wordAfterCount.globalMatch(text(language, QString::fromLatin1(pair) + u"_one"_qs)))
                    singular.insert(match.captured(1).toLower());
            }
            // A word that also follows a singular count, because it reads the same in both, proves
            // nothing and is taken out.
            plural.subtract(singular);
            // With hardly any plural words the search below could find no fault, so each language
            // must supply more than ten.
            QVERIFY2(plural.size() > 10, qPrintable(language));
            QLocale::setDefault(QLocale(language));
            for (const Key &k : std::as_const(m_keys)) {
                // Keys with a count are checked by everyCountKeyPicksItsForm(). A text under
                // "_other" is written for the plural and would be reported wrongly when filled in
                // with 1.
                if (!k.kinds.contains(u"int"_qs) || k.kinds.contains(u"count"_qs) || k.key.endsWith(u"_other"))
                    continue;
                for (const qint64 n : {qint64(0), qint64(1), qint64(2)}) {
                    QVariantList args;
                    for (const QString &kind : k.kinds)
                        args.append(kind == u"int" ? QVariant(n) : kind == u"double" ? QVariant(7.5) : QVariant(u"X"_qs));
                    const QString shown = L10n::format(k.key, args);
                    // The 1 must stand alone: the lookbehind passes over the last digit of "21
                    // rules" and of "0,1 rules".
                    static const QRegularExpression oneThen(u"(?<![\\d.,])1\\s+([\\p{L}-]+)"_qs);
                    for (const auto &match : oneThen.globalMatch(shown)) {
                        if (plural.contains(match.captured(1).toLower()))
                            problems.append(QStringLiteral("%1 %2: \"%3\"").arg(language, k.key, shown));
                    }
                }
            }
        }
        if (!problems.isEmpty())
            QFAIL(qPrintable(problems.mid(0, 40).join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestL10nPlurals)
#include "tst_L10nPlurals.moc"
