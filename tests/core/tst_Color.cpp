#include "core/Color.h"

#include <QTest>

class TestColor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::newRow("with hash") << "#4078D9" << true << 64 << 120 << 217;
        QTest::newRow("lower case") << "#4078d9" << true << 64 << 120 << 217;
        QTest::newRow("without hash") << "4078D9" << true << 64 << 120 << 217;
        QTest::newRow("white space and line break") << " \t#4078D9\n" << true << 64 << 120 << 217;
        QTest::newRow("black") << "#000000" << true << 0 << 0 << 0;
        QTest::newRow("white") << "FFFFFF" << true << 255 << 255 << 255;
        QTest::newRow("empty") << "" << false << 0 << 0 << 0;
        QTest::newRow("lone hash") << "#" << false << 0 << 0 << 0;
        QTest::newRow("three digits") << "#FFF" << false << 0 << 0 << 0;
        QTest::newRow("eight digits") << "#4078D9FF" << false << 0 << 0 << 0;
        QTest::newRow("two hashes") << "##4078D9" << false << 0 << 0 << 0;
        QTest::newRow("non hex digit") << "#4078DG" << false << 0 << 0 << 0;
        QTest::newRow("inner space") << "#40 78D9" << false << 0 << 0 << 0;
        QTest::newRow("sign") << "+40789" << false << 0 << 0 << 0;
        QTest::newRow("hex prefix") << "0x4078" << false << 0 << 0 << 0;
        QTest::newRow("fullwidth digits") << QString::fromUtf16(u"\uFF14\uFF10\uFF17\uFF18DA") << false << 0 << 0 << 0;
    }
    void fromHex()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto color = colorFromHex(text);
        QCOMPARE(color.has_value(), valid);
        if (!valid)
            return;
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        QCOMPARE(color->spec(), QColor::Rgb);
        QCOMPARE(color->red(), red);
        QCOMPARE(color->green(), green);
        QCOMPARE(color->blue(), blue);
        QCOMPARE(color->alpha(), 255);
        QCOMPARE(color->redF(), float(red / 255.0));
    }
};

QTEST_GUILESS_MAIN(TestColor)
#include "tst_Color.moc"
