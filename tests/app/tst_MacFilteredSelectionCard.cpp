/*
 * Checks the header, badge, amounts and accessible name of the card that sums up a filtered
 * journal selection. Each test builds a SelectionPeriod and a summary, hands both to a new card
 * through set(), then reads the result back. Expected dates and labels come from the same
 * formatter and L10n calls, in the active locale, while the amounts are literal text with a
 * decimal comma.
 */
#include "core/CalendarDates.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "sections/journal/MacFilteredSelectionCard.h"

#include <QTest>

namespace {

QDateTime at(int day, int hour = 12)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, 0), QTimeZone::systemTimeZone());
}

QString shortDate(const QDateTime &date)
{
    return IcuFormat::date(date, u"dMMMy", L10n::activeLocale(), CalendarDates::current());
}

// Both strings must be valid decimals, since the parse result is dereferenced without a check.
FilteredSelectionSummary summary(int count, const char *incoming, const char *outgoing)
{
    FilteredSelectionSummary s;
    s.count = count;
    s.incoming = *Decimal::parse(QString::fromLatin1(incoming));
    s.outgoing = *Decimal::parse(QString::fromLatin1(outgoing));
    return s;
}

const QString dot = QStringLiteral(" \u00B7 ");

} // namespace

class TestMacFilteredSelectionCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headerNamesThePeriod_data()
    {
        QTest::addColumn<int>("startDay");  // 0: none
        QTest::addColumn<int>("endDay");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("badge");
        const QString month = IcuFormat::date(at(15), u"MMMMy", L10n::activeLocale(), CalendarDates::current());
        QTest::newRow("the month") << 0 << 0 << false << month << false;
        QTest::newRow("a search through every month") << 0 << 0 << true << L10n::mac_search_results() << false;
        QTest::newRow("start only") << 3 << 0 << false << shortDate(at(3)) + QStringLiteral(" \u2013 \u2026") << true;
        QTest::newRow("end only") << 0 << 17 << false << QStringLiteral("\u2026 \u2013 ") + shortDate(at(17)) << true;
        // Equal bounds collapse to a single date instead of "3 – 3".
        QTest::newRow("one day") << 3 << 3 << false << shortDate(at(3)) << true;
        // Bounds are shown in the order given, 17 before 3; the card does not swap them.
        QTest::newRow("reversed") << 17 << 3 << false << shortDate(at(17)) + QStringLiteral(" \u2013 ") + shortDate(at(3))
                                  << true;
        // With a range set, the period text is the range and not the search label, even while
        // searching.
        QTest::newRow("a search within a range") << 0 << 17 << true << QStringLiteral("\u2026 \u2013 ") + shortDate(at(17))
                                                 << true;
    }
    void headerNamesThePeriod()
    {
        QFETCH(int, startDay);
        QFETCH(int, endDay);
        QFETCH(bool, searching);
        QFETCH(QString, period);
        QFETCH(bool, badge);
        SelectionPeriod selection;
        selection.month = at(15);
        // Day 0 leaves the bound as SelectionPeriod initialises it, which is how a row asks for an
        // open end.
        if (startDay)
            selection.start = at(startDay, 0);
        if (endDay)
            selection.end = at(endDay, 0);
        MacFilteredSelectionCard card;
        card.set(summary(12, "100", "40"), selection, searching);
        QCOMPARE(card.header(), L10n::mac_filtered_selection() + dot + period + dot + L10n::mac_filtered_count(12));
        QCOMPARE(card.showsCustomRangeBadge(), badge);
    }

    void figuresAndSpokenSummary()
    {
        SelectionPeriod selection;
        selection.month = at(15);
        selection.start = at(3, 0);
        selection.end = at(17, 0);
        MacFilteredSelectionCard card;
        // 100 in and 250.5 out give a net of -150.5. amounts() lists incoming, outgoing and net in
        // that order, with the minus sign after the euro sign and its no-break space.
        card.set(summary(3, "100", "250.5"), selection, false);
        // The net keeps its sign (and its colour) when more went out than came in.
        QCOMPARE(card.amounts(), (QStringList{QStringLiteral("€\u00A0100,00"), QStringLiteral("€\u00A0250,50"),
                                              QStringLiteral("€\u00A0-150,50")}));
        const QString spoken = card.accessibleName();
        QVERIFY2(spoken.startsWith(L10n::mac_filtered_selection() + QStringLiteral(", ")), qPrintable(spoken));
        QVERIFY2(spoken.contains(QStringLiteral(", ") + L10n::mac_custom_date_range() + QStringLiteral(". ")),
                 qPrintable(spoken));
        QVERIFY2(spoken.endsWith(L10n::mac_filtered_net() + QStringLiteral(" €\u00A0-150,50")), qPrintable(spoken));
        // The middle dot separates the parts of the visible header only; the spoken text uses
        // commas and full stops in its place.
        QVERIFY(!spoken.contains(QChar(0x00B7)));
    }
};

QTEST_MAIN(TestMacFilteredSelectionCard)
#include "tst_MacFilteredSelectionCard.moc"
