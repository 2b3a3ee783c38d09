#include "model/LearnedCategoryRule.h"

#include "core/Clock.h"

#include <QTest>
#include <QTimeZone>

namespace {

QDateTime at(int y, int m, int d, int h = 12)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone("Europe/Brussels"));
}

} // namespace

class TestLearnedCategoryRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalizedMerchantKey_data();
    void normalizedMerchantKey();
    void lengthLimitCountsCharacters();
    void choiceOfText_data();
    void choiceOfText();
    void newRuleAndItsUse();
    void typedAccessors();
};

void TestLearnedCategoryRule::normalizedMerchantKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");

    QTest::newRow("two prefixes in table order")
        << "Betaling met Bancontact  Bakkerij De Zon  Gent" << "bakkerij de zon gent";
    QTest::newRow("structured reference") << "  DOMICILIERING Energie Noord +++090/1234/56789+++ "
                                          << "energie noord";
    QTest::newRow("long number goes, card reference stays")
        << "VISA AANKOOP 4821 Garage Centrum 20250314123" << "visa aankoop 4821 garage centrum";
    QTest::newRow("short numbers stay") << "VISA REF 12 Boekhandel Markt" << "visa ref 12 boekhandel markt";
    QTest::newRow("six digits go") << "Maestro 1234 Apotheek 123456" << "1234 apotheek";
    QTest::newRow("prefix is not a whole word") << "Creditnota winkel" << "nota winkel";
    QTest::newRow("retrait inside a word") << "Retraite complementaire" << "e complementaire";
    QTest::newRow("earlier prefix not tested again") << "bancontact betaling met x" << "betaling met x";
    QTest::newRow("overschrijving naar") << "Overschrijving naar Spaarrekening" << "spaarrekening";
    QTest::newRow("virement de") << "Virement de la caisse" << "la caisse";
    QTest::newRow("prefix alone") << "Bancontact" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only white space") << QString::fromUtf8(" \t\n\u00A0\u2028") << "";
    QTest::newRow("number glued to letters stays") << "ref123456 winkel" << "ref123456 winkel";
    QTest::newRow("number after an accented letter stays") << QString::fromUtf8("é1234567") << QString::fromUtf8("é1234567");
    QTest::newRow("number between punctuation goes") << "winkel (1234567)." << "winkel ()." ;
    QTest::newRow("Unicode digits are digits") << QString::fromUtf8("winkel \u0661\u0662\u0663\u0664\u0665\u0666")
                                               << "winkel";
    QTest::newRow("broken reference is only a long number")
        << "winkel +++090/1234/5678+++" << "winkel +++090/1234/5678+++";
    QTest::newRow("reference glued to text") << "abc+++090/1234/56789+++def" << "abcdef";
    QTest::newRow("white space of every kind collapses")
        << QString::fromUtf8("a\u2003\u2003b\r\n\u0085c\u2029d") << "a b c d";
    QTest::newRow("prefix ending inside a character stays")
        << QString::fromUtf8("credit\u0301 winkel") << QString::fromUtf8("credit\u0301 winkel");
    QTest::newRow("final sigma") << QString::fromUtf8("\u039F\u0394\u039F\u03A3 \u0391\u0398") << QString::fromUtf8("\u03BF\u03B4\u03BF\u03C2 \u03B1\u03B8");
    QTest::newRow("dotted capital I, no locale") << QString::fromUtf8("\u0130ZM\u0130R") << QString::fromUtf8("i\u0307zmi\u0307r");
    QTest::newRow("punctuation and accents stay") << QString::fromUtf8("Café \"L'Étoile\" - Brugge")
                                                  << QString::fromUtf8("café \"l'étoile\" - brugge");
}

void TestLearnedCategoryRule::normalizedMerchantKey()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(LearnedCategoryRule::normalizedMerchantKey(text), key);
}

void TestLearnedCategoryRule::lengthLimitCountsCharacters()
{
    const QString letters = QString(150, u'A');
    QCOMPARE(LearnedCategoryRule::normalizedMerchantKey(letters), QString(100, u'a'));

    // One hundred accented letters written with combining marks: 200 code units, kept whole.
    QString decomposed;
    for (int i = 0; i < 101; ++i)
        decomposed += QString::fromUtf8("e\u0301");
    const QString key = LearnedCategoryRule::normalizedMerchantKey(decomposed);
    QCOMPARE(key.size(), 200);
    QVERIFY(key.endsWith(QString::fromUtf8("e\u0301")));

    // Flags are one character of four code units each.
    QString flags;
    for (int i = 0; i < 120; ++i)
        flags += QString::fromUtf8("\U0001F1E7\U0001F1EA");
    QCOMPARE(LearnedCategoryRule::normalizedMerchantKey(flags).size(), 400);

    QCOMPARE(LearnedCategoryRule::normalizedMerchantKey(QString(100, u'b')), QString(100, u'b'));
}

void TestLearnedCategoryRule::choiceOfText_data()
{
    QTest::addColumn<QString>("counterparty"); // null: none
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("key");

    QTest::newRow("blank counterparty") << "   " << "Huur maart" << "huur maart";
    QTest::newRow("no counterparty") << QString() << "Huur maart" << "huur maart";
    QTest::newRow("empty counterparty") << "" << "Huur maart" << "huur maart";
    QTest::newRow("counterparty wins") << " Garage Noord " << "Huur maart" << "garage noord";
    QTest::newRow("counterparty normalising to nothing") << "Bancontact" << "Huur maart" << "";
    QTest::newRow("description is normalised untrimmed") << QString() << "  Bancontact  Bakker  " << "bakker";
}

void TestLearnedCategoryRule::choiceOfText()
{
    QFETCH(QString, counterparty);
    QFETCH(QString, description);
    QFETCH(QString, key);
    const std::optional<QString> cp = counterparty.isNull() ? std::nullopt : std::optional(counterparty);
    QCOMPARE(LearnedCategoryRule::merchantKey(cp, description), key);

    const Transaction t(QUuid::createUuid(), at(2025, 3, 1), description, Decimal(-1), u"EUR"_qs, cp,
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, BankSource::kbc,
                        at(2025, 3, 1));
    QCOMPARE(LearnedCategoryRule::merchantKey(t), key);
}

void TestLearnedCategoryRule::newRuleAndItsUse()
{
    const QDateTime created = at(2024, 5, 1);
    LearnedCategoryRule rule(u"bakkerij de zon"_qs, TransactionCategory::groceries,
                             TransactionSubcategory::bakery, created);
    QCOMPARE(rule.merchantKey(), u"bakkerij de zon"_qs);
    QCOMPARE(rule.categoryRawValue(), u"groceries"_qs);
    QCOMPARE(rule.subcategoryRawValue(), std::optional<QString>(u"bakery"_qs));
    QCOMPARE(rule.usageCount(), qint64(0));
    QCOMPARE(rule.createdAt(), created);
    QCOMPARE(rule.lastUsedAt(), created);
    QVERIFY(!rule.entityId());

    {
        const ScopedFixedClock clock(at(2025, 1, 1));
        rule.recordUse();
        rule.recordUse();
    }
    QCOMPARE(rule.usageCount(), qint64(2));
    QCOMPARE(rule.lastUsedAt(), at(2025, 1, 1));

    {
        const ScopedFixedClock clock(at(2025, 2, 1));
        rule.update(TransactionCategory::restaurants, std::nullopt);
    }
    QCOMPARE(rule.usageCount(), qint64(2));
    QCOMPARE(rule.createdAt(), created);
    QCOMPARE(rule.merchantKey(), u"bakkerij de zon"_qs);
    QCOMPARE(rule.category(), std::optional(TransactionCategory::restaurants));
    QVERIFY(!rule.subcategoryRawValue());
    QCOMPARE(rule.lastUsedAt(), at(2025, 2, 1));

    // The empty key is a key like any other.
    const LearnedCategoryRule empty(QString(), TransactionCategory::other, std::nullopt, created);
    QCOMPARE(empty.merchantKey(), QString());
}

void TestLearnedCategoryRule::typedAccessors()
{
    LearnedCategoryRule rule(u"x"_qs, TransactionCategory::pets, TransactionSubcategory::petFood, at(2024, 1, 1));
    rule.setSubcategory(std::nullopt);
    QVERIFY(!rule.subcategoryRawValue());
    rule.setCategoryRawValue(u"custom:0A1B2C3D-0000-4000-8000-0000000000AA"_qs);
    QVERIFY(!rule.category());
    rule.setSubcategoryRawValue(u"fromALaterVersion"_qs);
    QVERIFY(!rule.subcategory());
    QCOMPARE(rule.subcategoryRawValue(), std::optional<QString>(u"fromALaterVersion"_qs));
}

QTEST_GUILESS_MAIN(TestLearnedCategoryRule)
#include "tst_LearnedCategoryRule.moc"
