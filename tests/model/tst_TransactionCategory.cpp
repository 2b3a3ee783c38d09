#include "model/TransactionCategory.h"

#include <QSet>
#include <QTest>

class TestTransactionCategory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void casesAndRoundTrip()
    {
        const auto &cases = allCases<TransactionCategory>();
        QCOMPARE(cases.size(), 36);
        QCOMPARE(cases.first(), TransactionCategory::groceries);
        QCOMPARE(cases.last(), TransactionCategory::other);
        QSet<QString> raws;
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QCOMPARE(qsizetype(cases[i]), i);
            const QString raw = rawValue(cases[i]);
            raws.insert(raw);
            QCOMPARE(fromRawValue<TransactionCategory>(raw), std::optional(cases[i]));
            QCOMPARE(qHash(cases[i], 7), qHash(raw, 7));
        }
        QCOMPARE(raws.size(), 36);
    }

    void parseIsExact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::newRow("personal_care") << "personal_care" << true;
        QTest::newRow("bank_fees") << "bank_fees" << true;
        QTest::newRow("side_income") << "side_income" << true;
        QTest::newRow("case name personalCare") << "personalCare" << false;
        QTest::newRow("case name bankFees") << "bankFees" << false;
        QTest::newRow("case name sideIncome") << "sideIncome" << false;
        QTest::newRow("wrong case") << "Groceries" << false;
        QTest::newRow("leading space") << " groceries" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("custom form") << "custom:4A90D9" << false;
        QTest::newRow("community form") << "community:groceries" << false;
    }
    void parseIsExact()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QCOMPARE(fromRawValue<TransactionCategory>(text).has_value(), parses);
    }

    void tableProperties()
    {
        QCOMPARE(rawValue(TransactionCategory::personalCare), u"personal_care");
        QCOMPARE(iconName(TransactionCategory::groceries), u"cart.fill");
        QCOMPARE(colorHex(TransactionCategory::other), u"#757575");
        QCOMPARE(dutchName(TransactionCategory::restaurants), u"Horeca");
        QCOMPARE(frenchName(TransactionCategory::restaurants), u"Horeca");
        QCOMPARE(dutchName(TransactionCategory::sports), u"Sport & Fitness");
        QCOMPARE(frenchName(TransactionCategory::sports), u"Sport & Fitness");
        // Precomposed é (U+00E9), and a plain apostrophe.
        QCOMPARE(frenchName(TransactionCategory::telecom), QString::fromUtf8("T\xC3\xA9l\xC3\xA9" "com"));
        QCOMPARE(frenchName(TransactionCategory::revenue), u"Chiffre d'affaires");
        for (const auto c : allCases<TransactionCategory>()) {
            const QString hex = colorHex(c);
            QVERIFY2(hex.size() == 7 && hex.startsWith(u'#') && hex == hex.toUpper(), qPrintable(hex));
            QVERIFY(!iconName(c).isEmpty());
        }
    }

    void incomeFlags()
    {
        QList<TransactionCategory> income;
        for (const auto c : allCases<TransactionCategory>()) {
            if (isIncome(c))
                income.append(c);
        }
        const QList<TransactionCategory> expected = {
            TransactionCategory::salary, TransactionCategory::benefits, TransactionCategory::vouchers,
            TransactionCategory::sideIncome, TransactionCategory::revenue, TransactionCategory::refunds,
        };
        QCOMPARE(income, expected);
        QCOMPARE(allCases<TransactionCategory>().indexOf(TransactionCategory::salary), 26);
    }

    void localizationKeys()
    {
        QCOMPARE(localizationKey(TransactionCategory::business), u"business");
        QCOMPARE(localizationKey(TransactionCategory::bankFees), u"category_bank_fees");
        QSet<QString> keys;
        for (const auto c : allCases<TransactionCategory>()) {
            if (c != TransactionCategory::business)
                QCOMPARE(localizationKey(c), QStringLiteral("category_") + rawValue(c));
            keys.insert(localizationKey(c));
        }
        QCOMPARE(keys.size(), 36);
    }
};

QTEST_GUILESS_MAIN(TestTransactionCategory)
#include "tst_TransactionCategory.moc"
