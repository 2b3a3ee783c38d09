/*
 * Checks the title a SelectionPeriod gives for a plain month, a single day, and a closed, reversed
 * or half-open range, in two locales, with one run of titles per data row.
 */
#include "AnalysisTesting.h"

#include "analysis/SelectionPeriod.h"

#include <QTest>

using namespace analysistesting;

class TestSelectionPeriod : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titles_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("startDay");
        QTest::addColumn<int>("endDay");
        QTest::addColumn<QString>("title");
        QTest::newRow("en_US range") << "en_US" << 3 << 10 << QStringLiteral("Mar 3\u2009\u2013\u200910, 2025");
        QTest::newRow("nl_BE range") << "nl_BE" << 3 << 10 << QStringLiteral("3\u201310 mrt 2025");
        // A reversed range is not swapped: both dates are written in full, in the order they were
        // set.
        QTest::newRow("reversed") << "en_US" << 10 << 3 << QStringLiteral("Mar 10, 2025 \u2013 Mar 3, 2025");
        QTest::newRow("start only") << "en_US" << 3 << 0 << QStringLiteral("Mar 3, 2025 \u2013 \u2026");
        QTest::newRow("end only") << "en_US" << 0 << 10 << QStringLiteral("\u2026 \u2013 Mar 10, 2025");
        QTest::newRow("one day") << "en_US" << 3 << 3 << QStringLiteral("Mar 3, 2025");
        QTest::newRow("month") << "en_US" << 0 << 0 << QStringLiteral("March 2025");
    }
    void titles()
    {
        QFETCH(QString, locale);
        QFETCH(int, startDay);
        QFETCH(int, endDay);
        QFETCH(QString, title);
        SelectionPeriod period;
        period.month = at(2025, 3, 15);
        // Day 0 leaves that end unset, so "start only" has a start of 3 March 09:00 and no end;
        // with both at 0 the title comes from the month alone.
        if (startDay)
            period.start = at(2025, 3, startDay, 9);
        if (endDay)
            period.end = at(2025, 3, endDay, 18);
        QCOMPARE(period.hasCustomRange(), startDay || endDay);
        QCOMPARE(period.displayTitle(QLocale(locale), QTimeZone::systemTimeZone()), title);
        // The spoken text is compared just for the plain month, where it equals the title.
        if (!startDay && !endDay)
            QCOMPARE(period.spokenDescription(QLocale(locale), QTimeZone::systemTimeZone()), title);
    }
};

QTEST_GUILESS_MAIN(TestSelectionPeriod)
#include "tst_SelectionPeriod.moc"
