/*
 * Checks how a window's frame is written as text, chosen at opening, offset from an earlier window
 * and saved. The parsing, choosing and cascading functions are static and work on plain values, so
 * data tables cover them without a window or real screens. Only the last test attaches to a
 * widget, with a settings file in a temporary directory, to check that saving starts after the
 * restore.
 */
#include "core/SettingsStore.h"
#include "shell/MacWindowFrame.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using Inputs = MacWindowFrame::Inputs;
// Test data columns are stored as QVariant, which needs these types declared before the first
// column uses them.
Q_DECLARE_METATYPE(std::optional<QRect>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestMacWindowFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The text is {{x, y}, {width, height}}. A negative origin is valid, as for a screen to the
    // left, but a negative size is rejected like malformed text.
    void text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QRect>>("rect");
        QTest::newRow("plain") << "{{10, 20}, {1200, 800}}" << std::optional<QRect>(QRect(10, 20, 1200, 800));
        QTest::newRow("left of the main screen") << "{{-1600, 0}, {1440, 900}}"
                                                 << std::optional<QRect>(QRect(-1600, 0, 1440, 900));
        QTest::newRow("garbage") << "not a frame" << std::optional<QRect>();
        QTest::newRow("missing part") << "{{10, 20}, {1200}}" << std::optional<QRect>();
        QTest::newRow("negative size") << "{{0, 0}, {-5, 10}}" << std::optional<QRect>();
    }
    void text()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QRect>, rect);
        QCOMPARE(MacWindowFrame::fromText(text), rect);
        // A readable frame must produce exactly the same text again, spacing included.
        if (rect)
            QCOMPARE(MacWindowFrame::toText(*rect), text);
    }

    // Only two whole numbers joined by an x are accepted; anything else, or no value after the
    // flag, falls back to 1280 by 800.
    void demoSize_data()
    {
        QTest::addColumn<std::optional<QString>>("argument");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1440x900") << std::optional<QString>("1440x900") << QSize(1440, 900);
        QTest::newRow("1440x") << std::optional<QString>("1440x") << QSize(1280, 800);
        QTest::newRow("14a0x900") << std::optional<QString>("14a0x900") << QSize(1280, 800);
        QTest::newRow("three numbers") << std::optional<QString>("1x2x3") << QSize(1280, 800);
        QTest::newRow("flag last") << std::optional<QString>() << QSize(1280, 800);
    }
    void demoSize()
    {
        QFETCH(std::optional<QString>, argument);
        QFETCH(QSize, size);
        QCOMPARE(MacWindowFrame::demoSize(argument), size);
    }

    void choose_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<std::optional<QString>>("saved");
        QTest::addColumn<std::optional<QRect>>("frame");
        QTest::addColumn<std::optional<QRect>>("cascadeFrom");
        // The area starts at y = 30, so results that ignore its origin would show up.
        const QRect screen(0, 30, 1920, 1050);
        // Demo mode ignores the saved frame: 0 + 20 and 30 + 20 place the window at (20, 50) in
        // the size asked for.
        QTest::newRow("demo: 20 in and 20 down") << true << std::optional<QString>("{{5, 5}, {800, 600}}")
                                                << std::optional<QRect>(QRect(20, 50, 1440, 900))
                                                << std::optional<QRect>();
        QTest::newRow("saved on a screen") << false << std::optional<QString>("{{100, 120}, {1200, 760}}")
                                           << std::optional<QRect>(QRect(100, 120, 1200, 760))
                                           << std::optional<QRect>();
        // x = 5000 lies beyond the only screen, which ends at 1920, so the window takes the whole
        // available area instead.
        QTest::newRow("saved on a screen that is gone") << false << std::optional<QString>("{{5000, 0}, {1200, 760}}")
                                                        << std::optional<QRect>(screen) << std::optional<QRect>();
        QTest::newRow("saved empty") << false << std::optional<QString>("{{100, 100}, {0, 0}}")
                                     << std::optional<QRect>(screen) << std::optional<QRect>();
        QTest::newRow("unreadable") << false << std::optional<QString>("{{x}}") << std::optional<QRect>(screen)
                                    << std::optional<QRect>();
        QTest::newRow("nothing saved: the whole area") << false << std::optional<QString>()
                                                      << std::optional<QRect>(screen) << std::optional<QRect>();
        // A window opened beside an open one is cascaded from it; the saved frame is the
        // first window's.
        QTest::newRow("a second window: offset, whatever is saved")
            << false << std::optional<QString>("{{100, 120}, {1200, 760}}")
            << std::optional<QRect>(QRect(128, 148, 1200, 760)) << std::optional<QRect>(QRect(100, 120, 1200, 760));
        // Cascading wins over the demo position as well: 20 + 28 and 50 + 28 give (48, 78).
        QTest::newRow("a second window in the demonstration")
            << true << std::optional<QString>() << std::optional<QRect>(QRect(48, 78, 1440, 900))
            << std::optional<QRect>(QRect(20, 50, 1440, 900));
    }
    void choose()
    {
        QFETCH(bool, demo);
        QFETCH(std::optional<QString>, saved);
        QFETCH(std::optional<QRect>, frame);
        QFETCH(std::optional<QRect>, cascadeFrom);
        Inputs inputs;
        inputs.cascadeFrom = cascadeFrom;
        inputs.minimumSize = QSize(1100, 700);
        inputs.demo = demo;
        inputs.demoSize = QStringLiteral("1440x900");
        inputs.saved = saved;
        inputs.availableScreens = {QRect(0, 30, 1920, 1050)};
        inputs.windowScreen = QRect(0, 30, 1920, 1050);
        QCOMPARE(MacWindowFrame::choose(inputs), frame);
        // With no screen known there is nothing to place a window on, so every case, demo and
        // cascade included, yields no frame.
        inputs.availableScreens.clear();
        inputs.windowScreen.reset();
        QCOMPARE(MacWindowFrame::choose(inputs), std::optional<QRect>());
    }

    void cascade_data()
    {
        QTest::addColumn<QRect>("from");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("frame");
        const QRect screen(0, 30, 1920, 1050);
        QTest::newRow("room to move") << QRect(100, 120, 1200, 760) << screen << QRect(128, 148, 1200, 760);
        // The offset corner leaves 1920 - 28 = 1892 by 1050 - 28 = 1022, so the right and bottom
        // edges stay on the screen's.
        QTest::newRow("a window filling the screen gets smaller")
            << screen << screen << QRect(28, 58, 1892, 1022);
        // From (728, 328) there is room for 1192 by 752, still above the minimum of 1100 by 700.
        QTest::newRow("near the edge: smaller, not below the minimum")
            << QRect(700, 300, 1200, 760) << screen << QRect(728, 328, 1192, 752);
        // From x = 828 only 1092 would remain, less than the minimum 1100, so the window restarts
        // at the area's corner in the minimum size.
        QTest::newRow("past the edge: the top left again")
            << QRect(800, 380, 1200, 760) << screen << QRect(0, 30, 1100, 700);
        // The minimum does not fit this area anywhere, so going back to the corner would gain
        // nothing; the offset is kept and the size stays.
        QTest::newRow("larger than the screen: offset all the same")
            << QRect(0, 0, 1100, 700) << QRect(0, 0, 800, 600) << QRect(28, 28, 1100, 700);
    }
    void cascade()
    {
        QFETCH(QRect, from);
        QFETCH(QRect, area);
        QFETCH(QRect, frame);
        QCOMPARE(MacWindowFrame::cascade(from, area, 28, QSize(1100, 700)), frame);
    }

    // Restoring also changes the geometry, so the key must still be absent right after attach; a
    // later move by the test has to be stored.
    void savesAfterTheRestoreOnly()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        QWidget window;
        MacWindowFrame::attach(&window, settings, {QStringLiteral("tillwise")});
        // Restoring wrote nothing back.
        QVERIFY(!settings.contains(QLatin1String(MacWindowFrame::frameKey)));
        window.show();
        window.setGeometry(40, 60, 640, 480);
        // Polls because the save may come after setGeometry returns, and compares with the
        // window's actual geometry in case the platform adjusts the requested one.
        QTRY_COMPARE(settings.string(QLatin1String(MacWindowFrame::frameKey)),
                     std::optional<QString>(MacWindowFrame::toText(window.geometry())));
    }
};

QTEST_MAIN(TestMacWindowFrame)
#include "tst_MacWindowFrame.moc"
