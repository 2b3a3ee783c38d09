/*
 * Exercises reading a colour from hex text, measuring the contrast of two colours, shifting a
 * colour until it is readable, and flattening a translucent one. The contrast function is first
 * checked against known ratios and then serves as the yardstick for the readability test. That
 * test bounds the result from both sides, so a colour must change enough but not much more.
 */
#include "core/Color.h"

#include <QTest>

#include <cmath>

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
        // White space around the text is dropped, whereas a space between the digits makes it
        // invalid.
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
        // Six characters long, as is the next row, and QString's own base 16 conversion accepts
        // both a sign and a 0x prefix. Length plus toInt() would therefore not be enough: every
        // character has to be a hex digit.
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
        // There is no colour to look into, and reading an empty optional is undefined.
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

    void contrast_data()
    {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<double>("ratio");
        // The WCAG ratio adds 0.05 to both luminances, so the extremes give 1.05 / 0.05 = 21,
        // whichever colour comes first.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("same colour") << QColor(64, 120, 217) << QColor(64, 120, 217) << 1.0;
        // Just short of the 4.5 that readable() demands.
        QTest::newRow("grey 777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        // An alpha of 10 out of 255 counts as opaque black here; a caller who wants the visible
        // contrast has to flatten the colour first.
        QTest::newRow("opacity ignored") << QColor(0, 0, 0, 10) << QColor(Qt::white) << 21.0;
    }
    void contrast()
    {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(contrastRatio(first, second) - ratio) < 0.01, qPrintable(QString::number(contrastRatio(first, second))));
    }

    void readable_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("dark blue on white stays") << QColor(0, 0, 139) << QColor(Qt::white) << true;
        QTest::newRow("yellow on white darkens") << QColor(255, 214, 10) << QColor(Qt::white) << false;
        QTest::newRow("orange on its own tint darkens") << QColor(255, 149, 0) << QColor(255, 240, 219) << false;
        QTest::newRow("navy on dark grey lightens") << QColor(0, 0, 128) << QColor(40, 40, 40) << false;
        // Nothing is lighter than white, which reaches about 3.7:1 here, so the colour has to
        // cross over to the dark side of the background.
        QTest::newRow("white on the selection blue") << QColor(Qt::white) << QColor(48, 140, 198) << false;
        // White would reach about 4.4:1 on this grey and black about 4.8:1, so darkening is the
        // one way to 4.5 although the colour starts out lighter than its background.
        QTest::newRow("mid grey on mid grey") << QColor(128, 128, 128) << QColor(120, 120, 120) << false;
    }
    void readable()
    {
        QFETCH(QColor, color);
        QFETCH(QColor, background);
        QFETCH(bool, unchanged);
        const QColor shown = readableOn(color, background);
        QVERIFY2(contrastRatio(shown, background) >= 4.5, qPrintable(shown.name()));
        QCOMPARE(shown.alphaF(), 1.0f);
        QCOMPARE(shown.rgb() == color.rgb(), unchanged);
        // No further than it takes: short of 5:1 unless the colour was readable already.
        if (!unchanged)
            QVERIFY2(contrastRatio(shown, background) < 5.0, qPrintable(QString::number(contrastRatio(shown, background))));
    }

    void composite()
    {
        QColor tint(255, 0, 0);
        tint.setAlphaF(0.25f);
        const QColor seen = compositeOver(tint, QColor(Qt::white));
        QCOMPARE(seen.alphaF(), 1.0f);
        QCOMPARE(seen.red(), 255);
        // A quarter of red over white leaves 0.75 * 255 = 191.25 in green and blue; the tolerance
        // of 1 absorbs the rounding of alpha and channels.
        QVERIFY(std::abs(seen.green() - 191) <= 1);
        QVERIFY(std::abs(seen.blue() - 191) <= 1);
    }
};

QTEST_GUILESS_MAIN(TestColor)
#include "tst_Color.moc"
