#include "sections/TransactionFilterIndex.h"

#include <QRandomGenerator>
#include <QTest>

// The filter's own text search answers what QStringView::indexOf answers, at every
// offset: hits at the edges of its eight-unit blocks and in the tail, near-misses that
// share only the first and last unit, needles as long as the text.
class tst_TransactionFilterIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findTextAgreesWithIndexOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::newRow("one unit") << QStringLiteral("xxxxxxxxxxxxxxxxcxxxxxxc") << QStringLiteral("c");
        QTest::newRow("two units at block edges") << QStringLiteral("cacaxxxcaxxxxxxcaxxxxxxxcaxca") << QStringLiteral("ca");
        QTest::newRow("first and last only") << QStringLiteral("cxxe cafx cafe caxe xcafe") << QStringLiteral("cafe");
        QTest::newRow("overlapping") << QStringLiteral("aaaaaaaaaaaaaaaaaaaab") << QStringLiteral("aaab");
        QTest::newRow("needle is the text") << QStringLiteral("restaurant") << QStringLiteral("restaurant");
        QTest::newRow("longer than the text") << QStringLiteral("cafe") << QStringLiteral("cafes");
        QTest::newRow("absent") << QStringLiteral("the quick brown fox jumps over") << QStringLiteral("zz");
        QTest::newRow("beyond latin-1") << QStringLiteral("\u00e9\u20ac\uffff\u00e9\u20acx\u20ac\u00e9\u20ac") << QStringLiteral("\u00e9\u20ac");
        QTest::newRow("empty needle") << QStringLiteral("abc") << QString();
    }
    void findTextAgreesWithIndexOf()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        for (qsizetype from = 0; from <= text.size() + 1; ++from) {
            QCOMPARE(TransactionFilterIndex::findText(text, from, needle), QStringView(text).indexOf(needle, from));
        }
    }

    // Long random texts over a small alphabet: many candidates, all block phases.
    void findTextOnRandomTexts()
    {
        QRandomGenerator random(27);
        for (int round = 0; round < 200; ++round) {
            QString text;
            const int length = int(random.bounded(1, 300));
            for (int i = 0; i < length; ++i)
                text += QChar(u'a' + random.bounded(3));
            QString needle;
            const int size = int(random.bounded(1, 7));
            for (int i = 0; i < size; ++i)
                needle += QChar(u'a' + random.bounded(3));
            qsizetype from = 0;
            while (true) {
                const qsizetype expected = QStringView(text).indexOf(needle, from);
                QCOMPARE(TransactionFilterIndex::findText(text, from, needle), expected);
                if (expected < 0)
                    break;
                from = expected + 1;
            }
        }
    }
};

QTEST_APPLESS_MAIN(tst_TransactionFilterIndex)
#include "tst_TransactionFilterIndex.moc"
