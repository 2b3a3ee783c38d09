/*
 * Checks that text is rid of control and direction characters before it is shown, and that a long
 * text is cut at a limit and marked with an ellipsis. The table-driven tests compare strings. The
 * last test goes further and paints raw and cleaned text into images, because reordering happens
 * at drawing time and does not show in the string.
 */
#include "core/DisplaySafeText.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// The text as a line of the window draws it.
QImage drawn(const QString &text)
{
    QImage image(400, 30, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without the fill, two drawings of the same text could
    // differ.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 400, 30), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    return image;
}

} // namespace

class TestDisplaySafeText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void neutralises_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << u"Colruyt Gent 123"_qs << u"Colruyt Gent 123"_qs;
        QTest::newRow("accents and euro") << u"Caf\u00e9 \u20ac 5"_qs << u"Caf\u00e9 \u20ac 5"_qs;
        QTest::newRow("right-to-left override") << u"Refund \u202Etxt.exe"_qs << u"Refund txt.exe"_qs;
        QTest::newRow("every embedding and override") << u"a\u202Ab\u202Bc\u202Cd\u202De\u202Ef"_qs << u"abcdef"_qs;
        QTest::newRow("isolates") << u"a\u2066b\u2067c\u2068d\u2069e"_qs << u"abcde"_qs;
        // Carriage return and line feed together give one space, not two, and U+2028 counts as a
        // line break too.
        QTest::newRow("line breaks and tab") << u"a\nb\r\nc\td\u2028e"_qs << u"a b c d e"_qs;
        // Controls without a spacing meaning become U+FFFD, so they stay visible; U+0085 is a
        // next-line control and gives a space.
        QTest::newRow("other controls") << u"a\u0000b\u0007c\u007Fd\u0085e\u009Bf"_qs
                                        << u"a\uFFFDb\uFFFDc\uFFFDd e\uFFFDf"_qs;
        // Right-to-left script itself is text, not a control.
        QTest::newRow("Arabic letters") << u"\u0645\u062E\u0628\u0632"_qs << u"\u0645\u062E\u0628\u0632"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void neutralises()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(displaySafe(text), shown);
    }

    // The start of a long text, never ending inside a character.
    void aPrefixIsBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits") << u"Colruyt"_qs << 7 << u"Colruyt"_qs;
        QTest::newRow("cut") << u"Colruyt Gent"_qs << 7 << u"Colruyt\u2026"_qs;
        // The emoji takes UTF-16 units 2 and 3, so a cut after three units would split it; the
        // whole pair goes.
        QTest::newRow("surrogate pair at the cut") << u"ab\U0001F600c"_qs << 3 << u"ab\u2026"_qs;
        // The accent is a separate unit after its e. Cutting between them would change the letter,
        // so both go.
        QTest::newRow("accent at the cut") << u"abe\u0301f"_qs << 3 << u"ab\u2026"_qs;
        // The limit counts raw units: the first four are a, the line break, b and the override,
        // which leaves "a b".
        QTest::newRow("controls in the start") << u"a\nb\u202Ecdef"_qs << 4 << u"a b\u2026"_qs;
    }
    void aPrefixIsBounded()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, shown);
        QCOMPARE(displayPrefix(text, limit), shown);
    }

    void aCleanTextIsShared()
    {
        const QString text = QStringLiteral("Delhaize");
        // Equal data pointers prove that text needing no change comes back without a copy.
        QCOMPARE(displaySafe(text).constData(), text.constData());
    }

    // The override no longer turns the rest of the line around: the line is drawn as the
    // same text without it, and not as the raw text is.
    void anOverrideIsDrawnWithoutReordering()
    {
        const QString raw = u"Refund \u202Etxt.exe"_qs;
        QCOMPARE(drawn(displaySafe(raw)), drawn(u"Refund txt.exe"_qs));
        // Proves that the raw text does draw differently here, without which the equality above
        // would say little.
        QVERIFY(drawn(raw) != drawn(u"Refund txt.exe"_qs));
    }
};

// Painting text needs the fonts of a GUI application, so the guiless main would not do.
QTEST_MAIN(TestDisplaySafeText)

#include "tst_DisplaySafeText.moc"
