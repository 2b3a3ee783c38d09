/*
 * Checks how typed text becomes a decimal amount and how an instant becomes a calendar date in a
 * chosen zone. The table-driven tests come in pairs: a _data function fills rows, and Qt Test then
 * runs the function of the same name once per row, which fetches its columns by name. The last two
 * tests take the zone from the TZ variable of the process, which one reads and the other changes,
 * so they depend on state outside their own objects.
 */
#include "DecimalTesting.h"
#include "core/DecimalInput.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

class TestDecimalInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");  // empty: no amount
        QTest::newRow("euro grouped") << QString::fromUtf16(u"\u20AC 1.234,56") << "1234.56";
        QTest::newRow("space grouped") << "1 234,56" << "1234.56";
        // When both marks occur, the one further right is the decimal mark: 1,234.56 and 1.234,56
        // both give 1234.56.
        QTest::newRow("comma grouped") << "1,234.56" << "1234.56";
        QTest::newRow("point grouped") << "1.234,56" << "1234.56";
        QTest::newRow("apostrophe grouped") << "1'234.56" << "1234.56";
        QTest::newRow("no-break spaces") << QString::fromUtf16(u"1\u00A0234\u202F567,5") << "1234567.5";
        QTest::newRow("surrounding newline") << "\n 12,5\t" << "12.5";
        QTest::newRow("minus comma") << "-12,50" << "-12.5";
        QTest::newRow("minus space") << "- 12,50" << "-12.5";
        QTest::newRow("plus") << "+12" << "12";
        QTest::newRow("euro before minus") << QString::fromUtf16(u"\u20AC-5") << "-5";
        // A mark that repeats can only be grouping, so the groups after it need three digits:
        // 1.000.000 is a million, while 1.5.3 below gives nothing.
        QTest::newRow("points million") << "1.000.000" << "1000000";
        QTest::newRow("commas million") << "1,000,000" << "1000000";
        QTest::newRow("two non-grouping points") << "1.5.3" << "";
        // A lone mark followed by exactly three digits is read as thousands, whichever mark it is:
        // 12.345 gives 12345, but 12.3 and 12,34 are fractions.
        QTest::newRow("single point three digits") << "12.345" << "12345";
        QTest::newRow("single comma three digits") << "12,345" << "12345";
        QTest::newRow("comma two digits") << "12,34" << "12.34";
        QTest::newRow("point one digit") << "12.3" << "12.3";
        // A leading zero group is a fraction, never thousands.
        QTest::newRow("zero comma three digits") << "0,125" << "0.125";
        QTest::newRow("zero point three digits") << "0.125" << "0.125";
        QTest::newRow("negative zero comma three digits") << "-0,125" << "-0.125";
        // With no digits before the point there is no group to multiply, so this is 0.125 and not
        // 125.
        QTest::newRow("bare point three digits") << ".125" << "0.125";
        QTest::newRow("zero comma two digits") << "0,12" << "0.12";
        // Two commas rule out a fraction and the leading zero rules out thousands, so no reading
        // is left.
        QTest::newRow("zero first of many groups") << "0,125,000" << "";
        QTest::newRow("mixed, comma last, two points left") << "1,2.3,4" << "";
        // The first group may be shorter than three digits but not longer; 1234 has four, although
        // the later groups are well formed.
        QTest::newRow("first group too long") << "1234,567,890" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("spaces only") << "   " << "";
        QTest::newRow("euro only") << QString::fromUtf16(u"\u20AC") << "";
        QTest::newRow("minus only") << "-" << "";
        QTest::newRow("plus only") << "+" << "";
        QTest::newRow("point only") << "." << "";
        QTest::newRow("letters") << "abc" << "";
        QTest::newRow("trailing letter") << "12a" << "";
        QTest::newRow("double minus") << "--5" << "";
        QTest::newRow("plus minus") << "+-5" << "";
        // U+2212 is the typographic minus; only the ASCII hyphen counts as a sign.
        QTest::newRow("unicode minus") << QString::fromUtf16(u"\u22125") << "";
        QTest::newRow("dollar") << "$5" << "";
        QTest::newRow("exponent") << "1e5" << "";
        QTest::newRow("trailing minus") << "5-" << "";
        // Decimal digits of other scripts count by their value, so these three give 1, 2 and 5.
        QTest::newRow("arabic-indic digits") << QString::fromUtf16(u"\u0661\u0662,\u0665") << "12.5";
        QTest::newRow("fullwidth digits") << QString::fromUtf16(u"\uFF11\uFF12") << "12";
        // The half sign and the superscript two have a numeric value in Unicode but are not
        // decimal digits, so they refuse the whole text.
        QTest::newRow("vulgar fraction") << QString::fromUtf16(u"1\u00BD") << "";
        QTest::newRow("superscript") << QString::fromUtf16(u"2\u00B2") << "";
        QTest::newRow("negative zero") << "-0" << "0";
        // 38 digits still fit; one more must give no amount instead of a rounded one.
        QTest::newRow("38 digits") << "12345678901234567890123456789012345678" << "12345678901234567890123456789012345678";
        QTest::newRow("39 digits") << "123456789012345678901234567890123456789" << "";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<Decimal> value = DecimalInput::parse(text);
        if (expected.isEmpty()) {
            // The message shows what was wrongly accepted; the condition keeps an empty optional
            // from being dereferenced.
            QVERIFY2(!value, value ? qPrintable(value->toString()) : "");
            return;
        }
        QVERIFY(value.has_value());
        // Compares values, not spellings. The expected text of a row must be a form Decimal::parse
        // accepts, because its result is dereferenced directly.
        QCOMPARE(*value, *Decimal::parse(expected));
    }

    void dateStamp_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("brussels");
        QTest::addColumn<QString>("utc");
        const QTimeZone brussels("Europe/Brussels");
        QTest::newRow("new year's eve 23:30")
            << QDateTime(QDate(2026, 12, 31), QTime(23, 30), brussels) << "2026-12-31" << "2026-12-31";
        // Brussels is one hour ahead of UTC in winter, so 00:30 on 1 January is 23:30 UTC on 31
        // December.
        QTest::newRow("new year 00:30")
            << QDateTime(QDate(2027, 1, 1), QTime(0, 30), brussels) << "2027-01-01" << "2026-12-31";
        // In summer the offset is two hours: 01:30 is 23:30 UTC the day before. With the winter
        // offset it would be 00:30 on the same day, so this row catches a missed clock change.
        QTest::newRow("summer 01:30")
            << QDateTime(QDate(2026, 7, 1), QTime(1, 30), brussels) << "2026-07-01" << "2026-06-30";
        QTest::newRow("13 December") << QDateTime(QDate(2026, 12, 13), QTime(12, 0), brussels) << "2026-12-13"
                                     << "2026-12-13";
        // The year is padded to four digits, as ISO dates need: 987 becomes 0987.
        QTest::newRow("early year") << QDateTime(QDate(987, 3, 4), QTime(12, 0), QTimeZone::utc()) << "0987-03-04"
                                    << "0987-03-04";
    }
    void dateStamp()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QString, brussels);
        QFETCH(QString, utc);
        QCOMPARE(isoDateStamp(instant, QTimeZone("Europe/Brussels")), brussels);
        QCOMPARE(isoDateStamp(instant, QTimeZone::utc()), utc);
        // The same instant in local time, whichever zone the process runs in.
        QCOMPARE(isoDateStamp(instant.toLocalTime(), QTimeZone("Europe/Brussels")), brussels);
    }

    void dateStampInSystemZone()
    {
        // Registered twice: under Europe/Brussels and under another TZ.
        const QByteArray tz = qgetenv("TZ");
        // The run has to set TZ; without it there is no known zone to compute the expected date
        // from.
        QVERIFY(!tz.isEmpty());
        const QDateTime instant(QDate(2027, 1, 1), QTime(0, 30), QTimeZone("Europe/Brussels"));
        const QString expected = QTimeZone(tz).isValid() ? instant.toTimeZone(QTimeZone(tz)).date().toString(Qt::ISODate)
                                                         : QString();
        QCOMPARE(isoDateStamp(instant, QTimeZone::systemTimeZone()), expected);
        QCOMPARE(isoDateStamp(instant, QTimeZone::systemTimeZone()), instant.toLocalTime().date().toString(Qt::ISODate));
    }

    void dateStampAfterZoneChange()
    {
        const QByteArray saved = qgetenv("TZ");
        const QDateTime instant(QDate(2027, 1, 1), QTime(0, 30), QTimeZone("Europe/Brussels"));
        // The instant is 23:30 UTC on 31 December: 18:30 that day in New York, 08:30 the next day
        // in Tokyo. Going through both in one process shows that a zone remembered from the first
        // call is not used for the second. tzset makes the C library read TZ again.
        qputenv("TZ", "America/New_York");
        tzset();
        QCOMPARE(isoDateStamp(instant, QTimeZone::systemTimeZone()), QStringLiteral("2026-12-31"));
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        QCOMPARE(isoDateStamp(instant, QTimeZone::systemTimeZone()), QStringLiteral("2027-01-01"));
        qputenv("TZ", saved);
        tzset();
    }
};

QTEST_GUILESS_MAIN(TestDecimalInput)
#include "tst_DecimalInput.moc"
