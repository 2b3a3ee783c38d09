/*
 * Checks which characters the platform trim takes off the ends of a text and which it leaves,
 * first by examples and then against Unicode's own list of space characters.
 */
#include "core/Trim.h"

#include <QTest>

class TestTrim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trimmed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only white space") << QString::fromUtf16(u" \t\n\r\u000B\u000C\u0085\u00A0\u2028\u2029") << "";
        QTest::newRow("ascii") << " \t12,50\r\n" << "12,50";
        QTest::newRow("inner kept") << "  a b\tc  " << "a b\tc";
        QTest::newRow("no-break spaces") << QString::fromUtf16(u"\u00A0\u202F\u2007x\u3000") << "x";
        QTest::newRow("ogham and en quad") << QString::fromUtf16(u"\u1680\u2000x\u200A\u205F") << "x";
        QTest::newRow("line separators") << QString::fromUtf16(u"\u2028x\u2029\u0085") << "x";
        // Not white space on the platform: zero-width space, BOM, information separators.
        QTest::newRow("zero width kept") << QString::fromUtf16(u"\u200Bx\uFEFF") << QString::fromUtf16(u"\u200Bx\uFEFF");
        QTest::newRow("file separator kept") << QString::fromUtf16(u"\u001Cx\u001F") << QString::fromUtf16(u"\u001Cx\u001F");
        // Built from a QChar because a literal starting with a zero byte would be read as empty.
        QTest::newRow("nul kept") << QString(QChar(0)) + "x" << QString(QChar(0)) + "x";
    }
    void trimmed()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(trimmedPlatform(text), expected);
    }

    void everySpaceSeparatorIsTrimmed()
    {
        // All of category Zs, counted from Unicode rather than typed out.
        int spaces = 0;
        // Stopping at 0xFFFF misses nothing, as Unicode has no space separators above it.
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            if (QChar::category(c) != QChar::Separator_Space)
                continue;
            ++spaces;
            QVERIFY2(isPlatformWhitespace(c), qPrintable(QString::number(uint(c), 16)));
        }
        // Guards the loop itself: had the category test matched nothing, the check inside would
        // never have run. A Unicode version that adds or drops a space also shows here.
        QCOMPARE(spaces, 17);
    }
};

QTEST_GUILESS_MAIN(TestTrim)
#include "tst_Trim.moc"
