/*
 * Checks key lookup, placeholder filling, plural choice, number grouping and language negotiation
 * against the string tables. Many checks compare an accessor with the same lookup spelled out
 * through string() or format(), so a text can be reworded without touching them. The executable
 * has two roles: main() normally runs the tests, but with --print-lookup it prints the negotiated
 * language and one text, which a test reads from a child process. The default QLocale is state
 * shared by the whole process, so tests that switch it set it back before they end.
 */
#include "core/Clock.h"
#include "localization/L10n.h"
#include "localization/L10nBundle.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QtConcurrent>

#include <cstdio>

// QTest runs the private slots in the order declared here. A slot ending in _data is not a test:
// it fills the table of rows for the slot of the same name, which then runs once per row.
class TestL10n : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingKeyGivesTheKey();
    void generatedAccessorsLookUpTheirKey();
    void interpolatedKeys();
    void pluralChoice_data();
    void pluralChoice();
    void wholeNumbersInFull();
    void argumentsReachTheTextReordered();
    void argumentTextStaysLiteral();
    void backupSummaryTakesDigits();
    void categoryNames();
    void subcategoryNames();
    void greetingBands_data();
    void greetingBands();
    void entityColorNames();
    void countLines();
    void matchLocalizations_data();
    void matchLocalizations();
    void languageFollowsEnvironment_data();
    void languageFollowsEnvironment();
    void aTableIsReadOnFirstUseFromAnyThread_data();
    void aTableIsReadOnFirstUseFromAnyThread();
    void concurrentLookups();
    void languageFollowsDefaultLocaleChanges();
};

void TestL10n::missingKeyGivesTheKey()
{
    // An unknown key is returned as its own text. With format() the arguments then go unused if
    // the key has no placeholders; if it has some, the key acts as the pattern, as the third check
    // shows.
    QCOMPARE(L10n::string(u"no_such_key_anywhere"), QStringLiteral("no_such_key_anywhere"));
    QCOMPARE(L10n::format(u"no_such_key_anywhere", {qint64(3), QStringLiteral("x")}),
             QStringLiteral("no_such_key_anywhere"));
    QCOMPARE(L10n::format(u"%lld frobbed %@", {qint64(-2), QStringLiteral("twice")}),
             QStringLiteral("-2 frobbed twice"));
}

void TestL10n::generatedAccessorsLookUpTheirKey()
{
    QCOMPARE(L10n::app_name(), L10n::string(u"app_name"));
    // Needed beside the comparison above: with the key absent from the table, both sides there
    // would give "app_name" and still match.
    QVERIFY(L10n::app_name() != u"app_name");
    QCOMPARE(L10n::mac_column_unnamed(1), L10n::format(u"mac_column_unnamed", {qint64(1)}));
    QVERIFY(L10n::mac_column_unnamed(1).contains(u'1'));
    QCOMPARE(L10n::mac_account_delete_archives(QStringLiteral("Main"), 12),
             L10n::format(u"mac_account_delete_archives", {QStringLiteral("Main"), qint64(12)}));
}

void TestL10n::interpolatedKeys()
{
    // The key itself holds the placeholders; the English text reads the same way.
    QCOMPARE(L10n::selectedCount(3), QStringLiteral("3 selected"));
    // The sign must survive the formatting.
    QCOMPARE(L10n::selectedCount(-2), QStringLiteral("-2 selected"));
    QCOMPARE(L10n::selectedCount(0), L10n::format(u"%lld selected", {qint64(0)}));
    QVERIFY(L10n::applySimilarMessage(3, QStringLiteral("DELHAIZE")).contains(u"DELHAIZE"));
    QVERIFY(L10n::applySimilarMessage(3, QStringLiteral("DELHAIZE")).contains(u'3'));
    QVERIFY(L10n::applySimilarConfirm(-1).contains(u"-1"));
}

void TestL10n::pluralChoice_data()
{
    // Only exactly 1 takes the singular. The 0 and -1 rows would catch a rule such as "count <=
    // 1", and -1 also one that looks at the absolute value.
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("singular");
    QTest::newRow("1") << qint64(1) << true;
    QTest::newRow("0") << qint64(0) << false;
    QTest::newRow("2") << qint64(2) << false;
    QTest::newRow("5") << qint64(5) << false;
    QTest::newRow("-1") << qint64(-1) << false;
}

void TestL10n::pluralChoice()
{
    QFETCH(qint64, count);
    QFETCH(bool, singular);
    QCOMPARE(L10n::billCount(count),
             L10n::format(singular ? u"bill_count_one" : u"bill_count_other", {count}));
    QCOMPARE(L10n::categoryTransactionCount(count),
             L10n::format(singular ? u"category_transaction_count_one" : u"category_transaction_count_other",
                          {count}));
    // The singular of this text is fetched with string(), without arguments, while its plural
    // takes the count.
    QCOMPARE(L10n::uncategorizedTransactions(count),
             singular ? L10n::string(u"uncategorized_transaction_single")
                      : L10n::format(u"uncategorized_transactions", {count}));
    // The raw text still holds its placeholder, so equality would mean the count was never filled
    // in, or that the key is missing and both sides gave the key.
    QVERIFY(L10n::billCount(count) != L10n::string(singular ? u"bill_count_one" : u"bill_count_other"));
    // A singular text may leave out the digit, so the number is required only in the plural.
    if (!singular)
        QVERIFY(L10n::billCount(count).contains(QString::number(count)));
}

// Whole numbers are written in full, beyond 32 bits too; a count with the grouping of the
// language shown, any other whole number (a position, a status, a year) as plain digits.
void TestL10n::wholeNumbersInFull()
{
    // A default-constructed QLocale copies the current default, so this must come before the first
    // setDefault().
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // 5000000000 is above 4294967296, the number of values 32 bits can hold; cut to 32 bits it
    // would show as 705032704.
    QVERIFY(L10n::mac_category_detail_count(5000000000).contains(u"5.000.000.000"));
    QVERIFY(L10n::mac_category_detail_count(1234567).contains(u"1.234.567"));
    // The trailing space proves that the number ends there, with no decimals or further digits.
    QVERIFY(L10n::selectedCount(1234567).startsWith(u"1.234.567 "));
    QVERIFY(L10n::mac_column_unnamed(1234567).contains(u"1234567"));
    QVERIFY(L10n::mac_ai_http_error(5000000000).contains(u"5000000000"));
    // The same count must now be grouped with commas, which shows that the separator follows the
    // default locale at the time of the call.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QVERIFY(L10n::mac_category_detail_count(1234567).contains(u"1,234,567"));
    QLocale::setDefault(saved);
}

void TestL10n::argumentsReachTheTextReordered()
{
    // The accessor takes the amount before its label, but the text shows the label first, so the
    // arguments must be placed by position and not in order of appearance.
    const QString up = L10n::insight_spending_up(12, QStringLiteral("AMOUNT"), QStringLiteral("LABEL"),
                                                 QStringLiteral("PREVAMOUNT"), QStringLiteral("PREVLABEL"));
    QVERIFY(up.contains(u"12"));
    QVERIFY2(up.indexOf(u"LABEL") < up.indexOf(u"AMOUNT"), qPrintable(up));
    QVERIFY2(up.indexOf(u"PREVLABEL") < up.indexOf(u"PREVAMOUNT"), qPrintable(up));
    // Passed as TOTAL, MONTH, SOFAR, REST, but read as MONTH, TOTAL, SOFAR, REST: only the first
    // two change places.
    const QString forecast = L10n::insight_forecast(QStringLiteral("TOTAL"), QStringLiteral("MONTH"),
                                                    QStringLiteral("SOFAR"), QStringLiteral("REST"));
    QVERIFY2(forecast.indexOf(u"MONTH") < forecast.indexOf(u"TOTAL"), qPrintable(forecast));
    QVERIFY(forecast.indexOf(u"TOTAL") < forecast.indexOf(u"SOFAR"));
    QVERIFY(forecast.indexOf(u"SOFAR") < forecast.indexOf(u"REST"));
}

void TestL10n::argumentTextStaysLiteral()
{
    // Inserted text must not be scanned again for placeholders. The second argument looks like a
    // pattern itself, yet comes out unchanged after "1 frobbed ".
    QCOMPARE(L10n::format(u"%lld frobbed %@", {qint64(1), QStringLiteral("%@ %lld")}),
             QStringLiteral("1 frobbed %@ %lld"));
    // A doubled percent sign inside an argument must not shrink to a single one.
    QVERIFY(L10n::mac_account_delete_empty(QStringLiteral("%@%%")).contains(u"%@%%"));
}

void TestL10n::backupSummaryTakesDigits()
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const QString summary = L10n::backup_import_summary(1234567, 0);
    // This text takes strings, so the accessor groups the numbers itself before formatting:
    // 1234567 goes in as "1,234,567" under en_US.
    QCOMPARE(summary, L10n::format(u"backup_import_summary", {QStringLiteral("1,234,567"), QStringLiteral("0")}));
    QVERIFY(L10n::backup_import_summary(-2, 5).contains(u"-2"));
    QLocale::setDefault(saved);
}

void TestL10n::categoryNames()
{
    QSet<QString> keys;
    for (TransactionCategory c : allCases<TransactionCategory>()) {
        const QString key = L10n::categoryKey(rawValue(c));
        // The key is derived in two places, from the raw string in L10n and from the enum value in
        // the model. A category added to one alone would show up here.
        QCOMPARE(key, localizationKey(c));
        QCOMPARE(L10n::categoryName(rawValue(c)), L10n::string(key));
        keys.insert(key);
    }
    // A set drops duplicates, so equal sizes mean that no two categories share a key.
    QCOMPARE(keys.size(), allCases<TransactionCategory>().size());
    // The prefix is not applied to every category: "business" is its own key, while "bank_fees"
    // gains "category_".
    QCOMPARE(L10n::categoryKey(u"business"), QStringLiteral("business"));
    QCOMPARE(L10n::categoryKey(u"bank_fees"), QStringLiteral("category_bank_fees"));
}

void TestL10n::subcategoryNames()
{
    QSet<QString> keys;
    for (TransactionSubcategory s : allCases<TransactionSubcategory>()) {
        const QString key = L10n::subcategoryKey(rawValue(s));
        QCOMPARE(key, localizationKey(s));
        QCOMPARE(L10n::subcategoryName(rawValue(s)), L10n::string(key));
        keys.insert(key);
    }
    // Only kids shares a key (with pocketMoney).
    QCOMPARE(keys.size(), allCases<TransactionSubcategory>().size() - 1);
    // Pins down which pair accounts for the one key fewer.
    QCOMPARE(L10n::subcategoryName(rawValue(TransactionSubcategory::kids)),
             L10n::subcategoryName(rawValue(TransactionSubcategory::pocketMoney)));
    // Raw values are in camel case and keys in snake case: each capital starts a new word, so
    // "homeDelivery" becomes "home_delivery" behind the prefix.
    QCOMPARE(L10n::subcategoryKey(u"homeDelivery"), QStringLiteral("subcategory_home_delivery"));
    QCOMPARE(L10n::subcategoryKey(u"thirteenthMonth"), QStringLiteral("subcategory_thirteenth_month"));
    QCOMPARE(L10n::subcategoryKey(u"aiTools"), QStringLiteral("subcategory_ai_tools"));
    QCOMPARE(L10n::subcategoryKey(u"idDocuments"), QStringLiteral("subcategory_id_documents"));
}

void TestL10n::greetingBands_data()
{
    // The rows sit on both sides of each change of band, at 5, 12, 17 and 21 hours. Night runs
    // across midnight, so it is tested at 21:00, at 00:00 and at its last second, 04:59:59.
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("key");
    QTest::newRow("04:59") << QTime(4, 59, 59) << "greeting_night";
    QTest::newRow("05:00") << QTime(5, 0) << "greeting_morning";
    QTest::newRow("11:59") << QTime(11, 59) << "greeting_morning";
    QTest::newRow("12:00") << QTime(12, 0) << "greeting_afternoon";
    QTest::newRow("16:59") << QTime(16, 59) << "greeting_afternoon";
    QTest::newRow("17:00") << QTime(17, 0) << "greeting_evening";
    QTest::newRow("20:59") << QTime(20, 59) << "greeting_evening";
    QTest::newRow("21:00") << QTime(21, 0) << "greeting_night";
    QTest::newRow("00:00") << QTime(0, 0) << "greeting_night";
}

void TestL10n::greetingBands()
{
    QFETCH(QTime, time);
    QFETCH(QString, key);
    // The hour counts in local time, whatever zone the moment was made in.
    const QDateTime local(QDate(2024, 3, 15), time);
    QCOMPARE(L10n::greetingAt(local), L10n::string(key));
    // In a zone one hour ahead of UTC, 12:00 local is 11:00 UTC; taking the hour without
    // converting back would give the morning greeting instead of the afternoon one.
    QCOMPARE(L10n::greetingAt(local.toUTC()), L10n::string(key));
    {
        // greeting() takes no time and asks the clock, which is held at this moment until the
        // block ends.
        const ScopedFixedClock clock(local);
        QCOMPARE(L10n::greeting(), L10n::string(key));
    }
    // Shows that the key has a text; otherwise the comparisons above could match on the bare key.
    QVERIFY(L10n::string(key) != key);
}

void TestL10n::entityColorNames()
{
    for (const char *id : {"blue", "purple", "green", "orange", "red", "teal", "pink", "indigo", "brown", "gray"}) {
        const QString name = L10n::entityColorName(QString::fromLatin1(id));
        QCOMPARE(name, L10n::string(QStringLiteral("entity_color_") + QString::fromLatin1(id)));
        QVERIFY(!name.startsWith(u"entity_color_"));
    }
    // An unknown id comes back as given, without the "entity_color_" prefix that a plain failed
    // lookup would leave on it.
    QCOMPARE(L10n::entityColorName(u"chartreuse"), QStringLiteral("chartreuse"));
    // QString treats null and empty as equal, so either result passes.
    QCOMPARE(L10n::entityColorName(u""), QString());
}

void TestL10n::countLines()
{
    const QString dot = QStringLiteral(" \u00B7 ");
    const QString zeros = L10n::entityCountsLine(0, 0, 0, 0);
    // Four parts need three separators, so counts of zero are still shown.
    QCOMPARE(zeros.count(dot), 3);
    QCOMPARE(zeros, L10n::entity_account_count(0) + dot + L10n::entity_goal_count(0) + dot
                        + L10n::entity_own_rule_count(0) + dot + L10n::entity_item_count(0));
    // The fifth count, for global rules, is optional: zero or a negative value gives the same line
    // as leaving it out, and only a positive one adds a part at the end.
    QCOMPARE(L10n::entityCountsLine(1, 2, 3, 4, 0), L10n::entityCountsLine(1, 2, 3, 4));
    QCOMPARE(L10n::entityCountsLine(1, 2, 3, 4, -1), L10n::entityCountsLine(1, 2, 3, 4));
    const QString withGlobal = L10n::entityCountsLine(1, 2, 3, 4, 1);
    QCOMPARE(withGlobal.count(dot), 4);
    QVERIFY(withGlobal.endsWith(dot + L10n::entity_global_rule_count(1)));
    QCOMPARE(L10n::exportCountLine(2, 30), L10n::entity_account_count(2) + dot + L10n::export_transaction_count(30));
}

void TestL10n::matchLocalizations_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QStringList>("expected");
    const QStringList none;
    // English is the fallback only when nothing matches; the "underscore" row expects "fr" alone.
    // Regions and letter case are ignored, and repeats are dropped in order of preference, so de,
    // fr, de-AT gives de, fr.
    QTest::newRow("none") << none << QStringList{"en"};
    QTest::newRow("C") << QStringList{"C"} << QStringList{"en"};
    QTest::newRow("unshipped") << QStringList{"ja-JP", "pt"} << QStringList{"en"};
    QTest::newRow("region") << QStringList{"nl-BE", "nl", "en-US"} << QStringList{"nl", "en"};
    QTest::newRow("underscore") << QStringList{"fr_BE"} << QStringList{"fr"};
    QTest::newRow("order kept") << QStringList{"de", "fr", "de-AT"} << QStringList{"de", "fr"};
    QTest::newRow("case") << QStringList{"EN-gb"} << QStringList{"en"};
}

void TestL10n::matchLocalizations()
{
    QFETCH(QStringList, preferred);
    QFETCH(QStringList, expected);
    // The available languages are passed in, so the result does not depend on which tables are
    // built into the bundle.
    QCOMPARE(L10nBundle::matchLocalizations({"de", "en", "fr", "nl"}, preferred), expected);
}

void TestL10n::languageFollowsEnvironment_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("nl") << "nl";
    QTest::newRow("fr") << "fr";
    QTest::newRow("de") << "de";
    QTest::newRow("unshipped") << "ja";
}

// The system locale is read once per process, so each language runs in a child process.
void TestL10n::languageFollowsEnvironment()
{
    QFETCH(QString, language);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANGUAGE"), language);
    env.insert(QStringLiteral("LANG"), language + QStringLiteral("_BE.UTF-8"));
    // LC_ALL and LC_MESSAGES take precedence over LANG, so values inherited from the caller could
    // hide the language set above.
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    child.setProcessEnvironment(env);
    // Starts this same executable; main() sees the switch and prints two lines instead of running
    // the tests.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-lookup")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
    QVERIFY(lines.size() >= 2);

    // Asked of the bundle at run time, so adding a table changes the expectation without editing
    // the test.
    const bool shipped = L10nBundle::module().localizations().contains(language);
    const QString expected = shipped ? language : QStringLiteral("en");
    QCOMPARE(lines.at(0), expected);
    // The expected text is read by explicit language, so the language of the parent process plays
    // no part. The fallback to the key mirrors what string() does.
    QCOMPARE(lines.at(1), L10nBundle::module().text(expected, u"cancel").value_or(QStringLiteral("cancel")));
    // A shipped language must show its own text, not fall back to English.
    if (shipped)
        QVERIFY(lines.at(1) != L10nBundle::module().text(QStringLiteral("en"), u"cancel").value_or(QString()));
    // Comes after the comparisons, so the fallback to English is still checked before the row is
    // reported as skipped. The "ja" row is meant to have no table and therefore passes.
    if (!shipped && language != u"ja")
        QSKIP("no table for this language yet; English is used");
}

// Each language's table is read when first asked, here by many threads at once: all get
// the same text, its escapes read back (a line break, not a backslash and an "n").
void TestL10n::aTableIsReadOnFirstUseFromAnyThread_data()
{
    QTest::addColumn<QString>("language");
    for (const char *language : {"en", "fr", "de", "nl"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

void TestL10n::aTableIsReadOnFirstUseFromAnyThread()
{
    QFETCH(QString, language);
    // The values are unused; the list only sets the number of lookups to 64.
    QList<int> work(64);
    // blockingMapped() returns once all results are in, so the lambda can hold the local variable
    // by reference.
    const QList<std::optional<QString>> texts = QtConcurrent::blockingMapped(work, [&language](int) {
        return L10nBundle::module().text(language, u"import_guide_quick_start_steps");
    });
    // An empty optional means the key was not found, so this must precede the dereferences below.
    QVERIFY(texts.first());
    QVERIFY2(texts.first()->contains(u'\n') && !texts.first()->contains(u'\\'), qPrintable(*texts.first()));
    for (const std::optional<QString> &text : texts)
        QCOMPARE(text, texts.first());
    // The bundle reports a missing key as an empty optional; falling back to the key is left to
    // L10n::string().
    QVERIFY(!L10nBundle::module().text(language, u"no_such_key_anywhere"));
}

void TestL10n::concurrentLookups()
{
    const QString expected = L10n::app_name();
    QList<int> work(64);
    const QList<QString> results = QtConcurrent::blockingMapped(work, [](int) {
        // Combines a plain text, a formatted count and the negotiated locale, so one comparison
        // covers three kinds of lookup made in parallel.
        return L10n::app_name() + L10n::selectedCount(2) + L10n::activeLocale().name();
    });
    for (const QString &r : results)
        QCOMPARE(r, expected + L10n::selectedCount(2) + L10n::activeLocale().name());
}

// The negotiated language is kept between lookups; a new default locale must still
// change it at once, and going back to the system's must restore it.
void TestL10n::languageFollowsDefaultLocaleChanges()
{
    const QString systemLanguage = L10n::activeLocale().name();
    const L10nBundle &bundle = L10nBundle::module();
    for (const auto &[language, code] : {std::pair{QLocale::French, "fr"}, std::pair{QLocale::Dutch, "nl"},
                                         std::pair{QLocale::German, "de"}}) {
        // The territory stays Belgium throughout, so only the language can cause the change. The
        // next line compares just the part of the locale name before the underscore.
        QLocale::setDefault(QLocale(language, QLocale::Belgium));
        QCOMPARE(L10n::activeLocale().name().section(u'_', 0, 0), QString::fromLatin1(code));
        // If the table lacked the text, the right side would be empty while string() gives at
        // least the key, so the check would fail and not pass unnoticed.
        QCOMPARE(L10n::string(u"cancel"), bundle.text(QString::fromLatin1(code), u"cancel").value_or(QString()));
    }
    QLocale::setDefault(QLocale::system());
    QCOMPARE(L10n::activeLocale().name(), systemLanguage);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Handled before any test runs, so the child prints nothing but the answer. Other arguments go
    // on to QTest.
    if (argc == 2 && qstrcmp(argv[1], "--print-lookup") == 0) {
        const QString out = L10n::activeLocale().name().section(u'_', 0, 0) + u'\n' + L10n::string(u"cancel") + u'\n';
        // Written as UTF-8 because the parent decodes it as such. The order, language first and
        // text second, is the one languageFollowsEnvironment() relies on.
        std::fputs(out.toUtf8().constData(), stdout);
        return 0;
    }
    TestL10n test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_L10n.moc"
