/*
 * Checks the localization tables linked into the program, against the manifest in the source tree
 * and against the arguments their keys take. L10nCatalog::entries() supplies the keys with their
 * argument kinds, and L10nBundle::module() supplies the text for a language and key. The tests
 * that walk the tables gather their findings in a list and fail once at the end, so one run shows
 * many problems. mismatch() pins, row by row, the rule that everyShippedLanguageIsComplete()
 * applies to the real texts. The tests share no state and may run in any order.
 */
#include "TestPaths.h"
#include "localization/L10nBundle.h"
#include "localization/L10nCatalog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Every shipped table is complete and its texts fit their keys' arguments.
class TestL10nCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resourcesAreLinkedIn();
    void catalogMatchesManifest();
    void everyShippedLanguageIsComplete();
    void textsEqualToEnglishAreAllowed();
    void frenchPunctuationIsSpaced();
    // QtTest pairs the two by name: it calls mismatch_data() first, then mismatch() once for each
    // row.
    void mismatch_data();
    void mismatch();
};

void TestL10nCatalog::resourcesAreLinkedIn()
{
    const L10nBundle &bundle = L10nBundle::module();
    QVERIFY(bundle.localizations().contains(u"en"));
    // The raw resource path is checked apart from the bundle's own lookup, so a failure tells
    // whether the file is absent or is just not read.
    QVERIFY(QFile::exists(QStringLiteral(":/NorravelFeature_NorravelFeature.bundle/en.lproj/Localizable.tsv")));
    QVERIFY(bundle.text(u"en", u"app_name").has_value());
}

void TestL10nCatalog::catalogMatchesManifest()
{
    // Count the manifest's key lines independently of the generator.
    QFile file(TestPaths::sourceDir() + u"/feature/localization/manifest/keys.tsv"_qs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    int keys = 0;
    bool header = true;
    // A newline at the end of the file makes split() return an empty last piece, which the blank
    // test drops.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        // The first line that is neither blank nor a comment holds the column names and is not a
        // key. A comment, a header and three rows thus give 3.
        if (header) {
            header = false;
            continue;
        }
        ++keys;
    }
    QCOMPARE(int(L10nCatalog::entries().size()), keys);

    // Equal counts alone would still pass if one key stood twice in the place of another, so the
    // keys must be unique too.
    QSet<QString> seen;
    for (const L10nCatalog::Entry &e : L10nCatalog::entries()) {
        const QString key = e.key.toString();
        QVERIFY2(!seen.contains(key), qPrintable(key));
        seen.insert(key);
    }

    // The languages that ship are exactly those declared.
    QFile declared(TestPaths::sourceDir() + u"/feature/localization/manifest/languages.txt"_qs);
    QVERIFY(declared.open(QIODevice::ReadOnly));
    QStringList codes;
    for (const QByteArray &line : declared.readAll().split('\n')) {
        // Keeps what stands before a "#": "nl # note" gives "nl", and a line that is only a
        // comment gives an empty code, which is dropped. split() returns at least one piece, so
        // first() has something to return on a blank line as well.
        const QString code = QString::fromUtf8(line.split('#').first()).trimmed();
        if (!code.isEmpty())
            codes.append(code);
    }
    // Lists compare element by element, so the order in the file must not matter; localizations()
    // has to return its codes sorted.
    codes.sort();
    QCOMPARE(L10nBundle::module().localizations(), codes);
}

void TestL10nCatalog::everyShippedLanguageIsComplete()
{
    const L10nBundle &bundle = L10nBundle::module();
    QStringList problems;
    for (const QString &language : bundle.localizations()) {
        for (const L10nCatalog::Entry &e : L10nCatalog::entries()) {
            const std::optional<QString> text = bundle.text(language, e.key);
            // A blank text counts as none. The continue is needed because mismatch() below
            // dereferences the optional.
            if (!text || text->trimmed().isEmpty()) {
                problems.append(QStringLiteral("%1: %2: no text").arg(language, e.key));
                continue;
            }
            // An empty answer means that the text fits; otherwise it is the reason, which goes
            // into the report.
            const QString why = L10nCatalog::mismatch(e.key, e.kinds, *text);
            // The four values go into one arg() call, which fills the markers in a single pass.
            // With chained calls, a "%1$@" inside a shown text would be taken for a marker.
            if (!why.isEmpty())
                problems.append(QStringLiteral("%1: %2: %3: \"%4\"").arg(language, e.key, why, *text));
        }
    }
    // The heading gives the full number of problems, while the list below it stops at 50.
    if (!problems.isEmpty())
        QFAIL(qPrintable(QStringLiteral("%1 problems:\n").arg(problems.size()) + problems.mid(0, 50).join(u'\n')));
}

// A Dutch, French or German text that reads exactly as the English one is an English text
// left in the window, unless it is a name, a term or a word that language uses as it is:
// those are listed, with the reason, in same-as-english.tsv beside this test.
void TestL10nCatalog::textsEqualToEnglishAreAllowed()
{
    QFile file(TestPaths::sourceDir() + u"/tests/localization/same-as-english.tsv"_qs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QSet<QString> allowed;  // "language key"
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        // A row has three fields set apart by tabs: the key, its languages and the reason. A row
        // without a reason fails the test, so no exception goes unexplained.
        QVERIFY2(fields.size() == 3 && !fields[2].trimmed().isEmpty(), qPrintable(line));
        // One row may allow several languages: "k", "nl,de" adds "nl k" and "de k". The codes are
        // not trimmed, so a space after the comma would make an entry that matches nothing.
        for (const QString &language : fields[1].split(u','))
            allowed.insert(language + u' ' + fields[0]);
    }
    // A text made only of placeholders, digits and signs ("%@: %lld", "0,00") has no words.
    static const QRegularExpression placeholder(u"%(?:\\d+\\$)?(?:lld|ld|d|i|@|[-+ 0#]*\\d*(?:\\.\\d+)?[fFeEgG]|%)"_qs);
    static const QRegularExpression letter(u"\\p{L}"_qs);
    const L10nBundle &bundle = L10nBundle::module();
    QStringList english;
    QStringList stale;
    int equal = 0;
    for (const QString &language : {u"nl"_qs, u"fr"_qs, u"de"_qs}) {
        if (!bundle.localizations().contains(language))
            continue;
        for (const L10nCatalog::Entry &e : L10nCatalog::entries()) {
            const QString key = e.key.toString();
            const QString text = bundle.text(language, key).value_or(QString());
            // A text that is absent compares as empty. Two absent texts are therefore equal, but
            // hold no letter and are not counted below.
            const bool same = text == bundle.text(u"en"_qs, key).value_or(QString());
            const bool listed = allowed.contains(language + u' ' + key);
            // The placeholders go first because their own letters would count as words: "%lld%%"
            // leaves nothing, while "%@ km" leaves " km" and is compared.
            if (same && QString(text).remove(placeholder).contains(letter)) {
                ++equal;
                if (!listed)
                    english.append(QStringLiteral("%1 %2: \"%3\"").arg(language, key, text));
            } else if (listed) {
                // Reached for a listed text that was translated since, and also for one that is
                // equal but has no words: neither needs its row, so the list stays as short as it
                // can be.
                stale.append(QStringLiteral("%1 %2 is no longer the English text").arg(language, key));
            }
        }
    }
    // Allowed texts count here too. The floor keeps the test from passing when it compared next to
    // nothing, for instance when none of the three languages is in the bundle.
    QVERIFY(equal > 20);
    if (!english.isEmpty() || !stale.isEmpty())
        QFAIL(qPrintable(QStringLiteral("%1 texts equal to English and not allowed:\n").arg(english.size())
                         + english.mid(0, 60).join(u'\n') + u'\n' + stale.mid(0, 20).join(u'\n')));
}

// French sets a no-break space before ":", ";", "?", "!" and "%" (and inside « »): never
// glued to the word, never an ordinary space that a line may break at.
void TestL10nCatalog::frenchPunctuationIsSpaced()
{
    const L10nBundle &bundle = L10nBundle::module();
    if (!bundle.localizations().contains(u"fr"))
        QSKIP("no French table ships");
    // Glued to the word before it ("Total:", "%lld%%"), or after an ordinary space; a
    // percent sign counts when it is one, not a placeholder ("%@", "%lld").
    static const QRegularExpression glued(u"[^\\s\\x{00A0}\\x{202F}][:;?!](?=\\s|$)|"
                                          u"[\\p{L}\\d@ \\t](?:%%|%(?![@\\d.l$%]))|[ \\t][:;?!]|"
                                          u"\\x{00AB}[^\\x{00A0}\\x{202F}]|[^\\x{00A0}\\x{202F}]\\x{00BB}"_qs);
    QStringList problems;
    for (const L10nCatalog::Entry &e : L10nCatalog::entries()) {
        const QString text = bundle.text(u"fr"_qs, e.key).value_or(QString());
        // Only the first match in a text is reported. "Total:" is found as "l:", but "10:30"
        // passes, because a sign glued to the word before it must be followed by white space or
        // the end. Both U+00A0 and U+202F are accepted as no-break spaces.
        if (const QRegularExpressionMatch found = glued.match(text); found.hasMatch())
            problems.append(QStringLiteral("%1: \"%2\" at \"%3\"").arg(e.key.toString(), text, found.captured()));
    }
    if (!problems.isEmpty())
        QFAIL(qPrintable(QStringLiteral("%1 French texts:\n").arg(problems.size()) + problems.mid(0, 40).join(u'\n')));
}

void TestL10nCatalog::mismatch_data()
{
    QTest::addColumn<QString>("key");
    // The kinds are joined by commas in the order of the arguments, as in the catalog's entries.
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");

    QTest::newRow("plain") << "k" << "" << "Save" << true;
    // A key without arguments takes bare percent signs, and refuses both a conversion and the
    // escaped "%%".
    QTest::newRow("plain with percent sign") << "k" << "" << "100% sure, 50 %" << true;
    QTest::newRow("plain with conversion") << "k" << "" << "Save %@" << false;
    QTest::newRow("plain with escaped percent") << "k" << "" << "100%%" << false;
    QTest::newRow("in turn") << "k" << "int,text" << "%lld in %@" << true;
    QTest::newRow("ld and d count as int") << "k" << "int,int" << "%ld of %d" << true;
    QTest::newRow("wrong kind") << "k" << "int,text" << "%@ in %lld" << false;
    QTest::newRow("too few") << "k" << "int,text" << "%lld" << false;
    QTest::newRow("too many") << "k" << "int" << "%lld %lld" << false;
    QTest::newRow("none used") << "k" << "int" << "Some" << false;
    // The same text under a key without "_one" does not fit, as the row above shows: only the
    // singular form may leave its number out.
    QTest::newRow("singular may drop the count") << "k_one" << "int" << "One bill" << true;
    QTest::newRow("positional") << "k" << "int,text" << "%2$@: %1$lld" << true;
    QTest::newRow("positional repeated") << "k" << "text" << "%1$@ (%1$@)" << true;
    QTest::newRow("positional unused") << "k" << "int,text" << "%2$@" << false;
    QTest::newRow("positional beyond") << "k" << "text" << "%1$@ %2$@" << false;
    QTest::newRow("positional wrong kind") << "k" << "int" << "%1$@" << false;
    // Refused although both arguments are used: "%lld" counts in turn and "%2$@" by position, and
    // one text may not do both.
    QTest::newRow("mixed") << "k" << "int,text" << "%lld %2$@" << false;
    QTest::newRow("double") << "k" << "double" << "%.1f%%" << true;
    QTest::newRow("double as int") << "k" << "double" << "%lld%%" << false;
    QTest::newRow("unknown conversion") << "k" << "text" << "%s" << false;
    QTest::newRow("escaped percent in formatted") << "k" << "int" << "%lld%%" << true;
}

void TestL10nCatalog::mismatch()
{
    QFETCH(QString, key);
    QFETCH(QString, kinds);
    QFETCH(QString, text);
    QFETCH(bool, fits);
    // Compares only whether there is a reason, so its wording can change freely.
    QCOMPARE(L10nCatalog::mismatch(key, kinds, text).isEmpty(), fits);
}

// Runs the tests under a QCoreApplication, without a GUI. The .moc include below is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestL10nCatalog)
#include "tst_L10nCatalog.moc"
