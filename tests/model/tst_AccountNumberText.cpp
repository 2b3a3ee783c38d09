/*
 * Feeds written account numbers to AccountNumberText::shown and compares the text that comes back.
 * Qt Test calls shown() once for each row of shown_data(), so a new case needs only a new row.
 */
#include "model/AccountNumberText.h"

#include <QTest>

// Account numbers as the window shows them: an IBAN grouped, an old Belgian number with
// its dashes, anything else as written.
class TestAccountNumberText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shown_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an IBAN without spaces") << "BE68539007547034" << "BE68 5390 0754 7034";
        QTest::newRow("an IBAN in lower case") << "be68 5390 0754 7034" << "BE68 5390 0754 7034";
        QTest::newRow("a Dutch IBAN") << "NL91ABNA0417164300" << "NL91 ABNA 0417 1643 00";
        QTest::newRow("a Belgian account number") << "138536152215" << "138-5361522-15";
        QTest::newRow("a Belgian account number with dashes") << "138-5361522-15" << "138-5361522-15";
        QTest::newRow("an OFX account") << "14526877" << "14526877";
        QTest::newRow("an MT940 account") << "123456789" << "123456789";
        // BE68 carries the right check digits for this number; with 00 in their place the text is
        // expected back as written.
        QTest::newRow("an IBAN whose check fails") << "BE00 5390 0754 7034" << "BE00 5390 0754 7034";
        // The outer blanks go, but the nine digits keep their own hyphens.
        QTest::newRow("a number with its own separators") << " 12-3456-789 " << "12-3456-789";
        QTest::newRow("no number") << "--" << "--";
    }
    void shown()
    {
        QFETCH(QString, written);
        QFETCH(QString, shown);
        QCOMPARE(AccountNumberText::shown(written), shown);
    }
};

QTEST_APPLESS_MAIN(TestAccountNumberText)
#include "tst_AccountNumberText.moc"
