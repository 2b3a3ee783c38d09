/*
 * Checks which payments count as American, by looking for known company keywords in the
 * counterparty or the description. Qt Test fills a table in the data slot, then runs the matching
 * slot once for each row. Each row goes through both overloads, with plain texts and with a whole
 * transaction, so the two must agree.
 */
#include "categorization/USInstitutionDetector.h"

#include "CategorizerTesting.h"

#include <QTest>

class TestUSInstitutionDetector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keywords()
    {
        const USInstitutionDetector detector;
        // An exact count: adding or removing a keyword means changing 94 as well.
        QCOMPARE(detector.usCompanyKeywords().size(), 94);
        QVERIFY(detector.usCompanyKeywords().contains(u"netflix"_qs));
        QVERIFY(detector.usCompanyKeywords().contains(u"x.com"_qs));
        for (const QString &keyword : detector.usCompanyKeywords())
            QCOMPARE(keyword, keyword.toLower());
    }

    void detect_data()
    {
        QTest::addColumn<QString>("counterparty");  // null: absent
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("us");
        // A default QString is null, while a "" cell arrives empty but not null, so the rows cover
        // both.
        const QString none;
        QTest::newRow("capitals") << "NETFLIX.COM" << "Betaling" << true;
        QTest::newRow("absent counterparty") << none << "Netflix abonnement" << true;
        QTest::newRow("blank counterparty") << "  \t " << "APPLE.COM/BILL" << true;
        // A counterparty with text settles it: the netflix in the description is not enough.
        QTest::newRow("counterparty decides") << "Colruyt" << "netflix" << false;
        QTest::newRow("not American") << "Spotify AB" << "Premium" << false;
        QTest::newRow("empty key") << none << "" << false;
        QTest::newRow("only a long number") << "" << "12345678901" << false;
        QTest::newRow("uber") << "UBER *TRIP" << "" << true;
        QTest::newRow("short keyword as a word") << "Dell BV" << "Factuur" << true;
        QTest::newRow("short keyword inside a word") << "Proximus Televisie" << "Factuur" << false;
        QTest::newRow("keyword with punctuation") << "Disney+" << "" << true;
    }
    void detect()
    {
        QFETCH(QString, counterparty);
        QFETCH(QString, description);
        QFETCH(bool, us);
        const USInstitutionDetector detector;
        QCOMPARE(detector.isUSInstitution(presentUnlessNull(counterparty), description), us);
        QCOMPARE(detector.isUSInstitution(categorizerTransaction(u"-10", counterparty, description)), us);
    }
};

QTEST_GUILESS_MAIN(TestUSInstitutionDetector)
#include "tst_USInstitutionDetector.moc"
