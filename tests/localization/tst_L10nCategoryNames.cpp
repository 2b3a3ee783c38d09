/*
 * Compares the text of each transaction category in the Dutch and French tables with the name the
 * model gives it, and lists the differences together.
 */
#include "localization/L10nBundle.h"
#include "model/TransactionCategory.h"

#include <QTest>

// The Dutch and French tables must show the fixed category names that matching and
// exports rely on, so a translator cannot drift from them.
class TestL10nCategoryNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixedNames_data();
    void fixedNames();
};

void TestL10nCategoryNames::fixedNames_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("nl") << "nl";
    QTest::newRow("fr") << "fr";
}

void TestL10nCategoryNames::fixedNames()
{
    QFETCH(QString, language);
    const L10nBundle &bundle = L10nBundle::module();
    if (!bundle.localizations().contains(language))
        QSKIP("language does not ship yet");
    QStringList wrong;
    for (TransactionCategory c : allCases<TransactionCategory>()) {
        // The data has rows for "nl" and "fr" only, so whatever is not Dutch is taken as French; a
        // third language needs its own branch here.
        const QString expected = language == u"nl" ? dutchName(c) : frenchName(c);
        const QString actual = bundle.text(language, localizationKey(c)).value_or(QString());
        if (actual != expected)
            wrong.append(QStringLiteral("%1: \"%2\", expected \"%3\"").arg(localizationKey(c), actual, expected));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    // Pins the number of cases: adding or removing a category fails here until this number
    // follows.
    QCOMPARE(allCases<TransactionCategory>().size(), 36);
}

QTEST_GUILESS_MAIN(TestL10nCategoryNames)
#include "tst_L10nCategoryNames.moc"
