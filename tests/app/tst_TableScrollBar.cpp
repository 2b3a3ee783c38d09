/*
 * Compares the table's scroll bar with a plain Qt scroll bar, image against image. Both get the
 * same range, page step, value and size, and are shown so that the style treats them alike. For
 * the pressed case each receives a real mouse press on its slider. Both are then rendered into
 * pixmaps of the same pixel ratio, which must match exactly.
 */
#include "ledger/TableScrollBar.h"

#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

// The table's scroll bar paints in bands of a few rows each (so that Qt keeps the fills on
// the GUI thread): what comes out must be the style's own scroll bar, pixel for pixel, at
// any height, position, pixel ratio and with the slider held down.
class tst_TableScrollBar : public QObject
{
    Q_OBJECT

private:
    static QImage rendered(QScrollBar &bar, qreal ratio)
    {
        // The pixmap is sized in device pixels: a bar of 15 by 301 at ratio 1.5 gives 22.5 by
        // 451.5, rounded to 23 by 452. The ratio is set before rendering, so that the bar still
        // draws in its own logical coordinates.
        QPixmap pixmap(bar.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        // A loud background makes a strip that one bar leaves unpainted differ from the other, and
        // gives the pixmap defined contents to start from.
        pixmap.fill(Qt::magenta);
        bar.render(&pixmap);
        return pixmap.toImage();
    }

private Q_SLOTS:
    void looksLikeTheStylesScrollBar_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("short, one band") << Qt::Vertical << QSize(15, 40) << 100 << 50 << 1.0 << false;
        QTest::newRow("tall, at the top") << Qt::Vertical << QSize(15, 700) << 100000 << 0 << 1.0 << false;
        QTest::newRow("tall, in the middle") << Qt::Vertical << QSize(15, 700) << 100000 << 41234 << 1.0 << false;
        QTest::newRow("tall, at the end") << Qt::Vertical << QSize(15, 700) << 100000 << 100000 << 1.0 << false;
        // With a range of only 10 the handle is long, so it spans more than one place where bands
        // meet.
        QTest::newRow("handle across a band edge") << Qt::Vertical << QSize(15, 333) << 10 << 4 << 1.0 << false;
        QTest::newRow("pixel ratio 2") << Qt::Vertical << QSize(15, 500) << 1000 << 500 << 2.0 << false;
        QTest::newRow("pixel ratio 1.5") << Qt::Vertical << QSize(15, 301) << 1000 << 700 << 1.5 << false;
        QTest::newRow("slider held down") << Qt::Vertical << QSize(15, 600) << 100 << 0 << 1.0 << true;
        QTest::newRow("horizontal") << Qt::Horizontal << QSize(900, 15) << 100 << 30 << 1.0 << false;
    }
    void looksLikeTheStylesScrollBar()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(QSize, size);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(qreal, ratio);
        QFETCH(bool, pressed);
        TableScrollBar banded(orientation);
        QScrollBar plain(orientation);
        // The cast gives both list entries one pointer type, which the braced list needs in order
        // to be deduced.
        for (QScrollBar *bar : {static_cast<QScrollBar *>(&banded), &plain}) {
            bar->setRange(0, maximum);
            // A maximum of 100000 gives a page step of 2000. A maximum of 10 divides to 0, which
            // is raised to 1 so that the handle has a length.
            bar->setPageStep(std::max(1, maximum / 50));
            bar->setValue(value);
            bar->resize(size);
            bar->show();
            QVERIFY(QTest::qWaitForWindowExposed(bar));
            if (pressed) {
                // The bar's own method for filling this option is protected, so the fields that
                // place the slider are copied here from its public state.
                QStyleOptionSlider option;
                option.initFrom(bar);
                option.orientation = orientation;
                option.minimum = bar->minimum();
                option.maximum = bar->maximum();
                option.sliderPosition = bar->sliderPosition();
                option.sliderValue = bar->value();
                option.pageStep = bar->pageStep();
                option.singleStep = bar->singleStep();
                const QRect slider =
                    bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
                QVERIFY(!slider.isEmpty());
                // The press has to land on the slider itself, as one on the groove would not hold
                // it down; the check after it confirms this.
                QTest::mousePress(bar, Qt::LeftButton, {}, slider.center());
                QVERIFY(bar->isSliderDown());
            }
        }
        const QImage expected = rendered(plain, ratio);
        const QImage actual = rendered(banded, ratio);
        // Comparing sizes first makes a wrong size fail as such, apart from a difference in
        // pixels.
        QCOMPARE(actual.size(), expected.size());
        QCOMPARE(actual, expected);
        if (pressed) {
            // The release comes after both images are taken, since it would end the held-down look
            // being compared.
            QTest::mouseRelease(&banded, Qt::LeftButton);
            QTest::mouseRelease(&plain, Qt::LeftButton);
        }
    }
};

QTEST_MAIN(tst_TableScrollBar)
#include "tst_TableScrollBar.moc"
