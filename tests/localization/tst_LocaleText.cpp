/*
 * Pins the exact text that LocaleText and some L10n accessors give for numbers and dates in
 * English, Dutch, French and German. Each row carries a language with its expected strings, and
 * the test sets the default QLocale from it before the first call, since the calls themselves are
 * given no language. The last pair of functions stands apart: it turns ICU date patterns into Qt
 * formats and gets its input from the row alone.
 */
#include "localization/L10n.h"
#include "localization/LocaleText.h"

#include <QLocale>
#include <QTest>
#include <QTimeZone>

// The numbers and dates around the money, as a reader of each shipped language writes
// them: counts with their noun and grouping, decimals, percentages, month axes, dates.
class TestLocaleText : public QObject
{
    Q_OBJECT

    static QString nb() { return QString(QChar(0x00A0)); }   // no-break space
    // Both spaces are written as code points because in an editor they look like an ordinary
    // space, and the tests depend on which one is used.
    static QString nnb() { return QString(QChar(0x202F)); }  // narrow no-break space

private Q_SLOTS:
    // Runs after each row as well, so the language of one row does not carry over into the next.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void countTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("transactions");  // 0, 1, 2, 1,000, 100,015
        QTest::addColumn<QString>("oneRule");
        QTest::newRow("en") << "en"
                            << QStringList{"0 transactions", "1 transaction", "2 transactions", "1,000 transactions",
                                           "100,015 transactions"}
                            << "1 learned rule";
        QTest::newRow("nl") << "nl"
                            << QStringList{"0 transacties", "1 transactie", "2 transacties", "1.000 transacties",
                                           "100.015 transacties"}
                            << "1 geleerde regel";
        // French: 0 and 1 take the singular; the thousands are set apart by a narrow no-break space.
        QTest::newRow("fr") << "fr"
                            << QStringList{"0 transaction", "1 transaction", "2 transactions",
                                           u"1"_qs + nnb() + u"000 transactions"_qs,
                                           u"100"_qs + nnb() + u"015 transactions"_qs}
                            << QString::fromUtf8("1 règle apprise");
        QTest::newRow("de") << "de"
                            << QStringList{"0 Buchungen", "1 Buchung", "2 Buchungen", "1.000 Buchungen",
                                           "100.015 Buchungen"}
                            << "1 gelernte Regel";
    }
    void countTexts()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, transactions);
        QFETCH(QString, oneRule);
        QLocale::setDefault(QLocale(language));
        // The position ties each number to its text in the row's list, so a number added here
        // needs a string at the same place in every row.
        const QList<qint64> counts{0, 1, 2, 1000, 100015};
        for (qsizetype i = 0; i < counts.size(); ++i)
            QCOMPARE(L10n::erase_kind_transactions_count(counts[i]), transactions[i]);
        // One is the singular in all four languages, so this pins a second noun with its
        // adjective.
        QCOMPARE(L10n::erase_kind_learned_rules_count(1), oneRule);
        // Every count text groups: the erase button and the restore summary too.
        QVERIFY(L10n::erase_selection_button(100015).contains(LocaleText::count(100015)));
        // Looks only for the grouped number, "1,000" in English or "1.000" in Dutch, so the words
        // around it may change.
        QVERIFY(L10n::backup_import_summary(1000, 2).contains(LocaleText::count(1000)));
        // A whole number that counts nothing (here a column's position) keeps its digits.
        QVERIFY(L10n::mac_column_unnamed(100015).contains(u"100015"));
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("months");     // 1.25 months, one fraction digit
        QTest::addColumn<QString>("large");      // 1234.5, one fraction digit
        QTest::addColumn<QString>("percent");    // 0.04
        QTest::addColumn<QString>("signedPercents");   // +12, -20 whole per cent
        QTest::addColumn<QString>("size");       // 12.34 MB
        QTest::addColumn<QString>("labelled");   // "Age" and "35"
        // 1.25 lies exactly between 1.2 and 1.3 in binary and goes to the even digit, so the
        // result is "1.2" and not "1.3".
        QTest::newRow("en") << "en" << "1.2" << "1,234.5" << "4%" << "+12% -20%" << "12.3 MB" << "Age: 35";
        QTest::newRow("nl") << "nl" << "1,2" << "1.234,5" << "4%" << "+12% -20%" << "12,3 MB" << "Age: 35";
        // French uses both spaces: the narrow one in the thousands and before the unit "Mo", the
        // wide one before the percent sign and the colon.
        QTest::newRow("fr") << "fr" << "1,2" << u"1"_qs + nnb() + u"234,5"_qs << u"4"_qs + nb() + u"%"_qs
                            << u"+12"_qs + nb() + u"% -20"_qs + nb() + u"%"_qs << u"12,3"_qs + nnb() + u"Mo"_qs
                            << u"Age"_qs + nb() + u": 35"_qs;
        // German sets a no-break space before the percent sign, as French does, but none before
        // the colon, and it groups with a full stop, as Dutch does.
        QTest::newRow("de") << "de" << "1,2" << "1.234,5" << u"4"_qs + nb() + u"%"_qs
                            << u"+12"_qs + nb() + u"% -20"_qs + nb() + u"%"_qs << "12,3 MB" << "Age: 35";
    }
    void numbers()
    {
        QFETCH(QString, language);
        QFETCH(QString, months);
        QFETCH(QString, large);
        QFETCH(QString, percent);
        QFETCH(QString, signedPercents);
        QFETCH(QString, size);
        QFETCH(QString, labelled);
        QLocale::setDefault(QLocale(language));
        QCOMPARE(LocaleText::decimal(1.25, 1), months);
        QCOMPARE(LocaleText::decimal(1234.5, 1), large);
        QCOMPARE(LocaleText::percent(0.04), percent);
        // percent() takes a fraction and wholePercent() takes whole per cent: 0.04 and 4 must read
        // the same.
        QCOMPARE(LocaleText::wholePercent(4), percent);
        // The plus sign is written out for a gain, and both results are joined so that one column
        // can hold them.
        QCOMPARE(LocaleText::signedWholePercent(12) + u' ' + LocaleText::signedWholePercent(-20), signedPercents);
        QCOMPARE(LocaleText::megabytes(12.34), size);
        QCOMPARE(L10n::label_value(u"Age"_qs, u"35"_qs), labelled);
        // A field that shows the number itself takes what follows it.
        QCOMPARE(u"4"_qs + LocaleText::percentSuffix(), percent);
        // A double handed to a text takes the language's decimal sign.
        QCOMPARE(L10n::format(u"%.1f", {87.5}), language == u"en" ? u"87.5"_qs : u"87,5"_qs);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("axisMonth");
        QTest::addColumn<QString>("medium");
        // A Qt date format, unlike the columns around it, which hold finished dates.
        QTest::addColumn<QString>("editFormat");
        QTest::addColumn<QString>("longDate");
        QTest::newRow("en") << "en" << "Jun 2026" << "Dec 16, 2026" << "MMM d, yyyy" << "December 16, 2026";
        QTest::newRow("nl") << "nl" << "jun 2026" << "16 dec 2026" << "d MMM yyyy" << "16 december 2026";
        QTest::newRow("fr") << "fr" << "juin 2026" << QString::fromUtf8("16 déc. 2026") << "d MMM yyyy"
                            << QString::fromUtf8("16 décembre 2026");
        // The German month on the axis has no full stop, while the medium date has one after the
        // day and one after the shortened month.
        QTest::newRow("de") << "de" << "Juni 2026" << "16. Dez. 2026" << "d. MMM yyyy" << "16. Dezember 2026";
    }
    void dates()
    {
        QFETCH(QString, language);
        QFETCH(QString, axisMonth);
        QFETCH(QString, medium);
        QFETCH(QString, editFormat);
        QFETCH(QString, longDate);
        QLocale::setDefault(QLocale(language));
        const QTimeZone brussels("Europe/Brussels");
        // Midnight on 1 June in Brussels is 22:00 UTC on 31 May, so a label taken from the UTC
        // date would read May. This is why the zone is passed along with the time.
        QCOMPARE(LocaleText::axisMonth(QDateTime(QDate(2026, 6, 1), QTime(0, 0), brussels), brussels), axisMonth);
        // The first instant of a month in Brussels is still the month there, whatever the zone of the process.
        QCOMPARE(LocaleText::axisMonth(QDateTime(QDate(2026, 6, 1), QTime(0, 0), brussels).toUTC(), brussels), axisMonth);
        // 23:30 in Brussels is 22:30 UTC, and already 00:30 on 17 December in a zone at UTC+2. The
        // date must come from the zone passed in.
        const QDateTime evening(QDate(2026, 12, 16), QTime(23, 30), brussels);
        QCOMPARE(LocaleText::mediumDate(evening, brussels), medium);
        // A plain QDate has no time, so this overload needs no zone and must give the same text.
        QCOMPARE(LocaleText::mediumDate(QDate(2026, 12, 16)), medium);
        QCOMPARE(LocaleText::mediumDateEditFormat(), editFormat);
        QCOMPARE(LocaleText::longDate(evening, brussels), longDate);
        // The editor's format shows the same date with all four digits of the year.
        QVERIFY(QLocale(language).toString(QDate(2026, 12, 16), editFormat).contains(u"2026"));
    }

    void icuPatternsBecomeQtFormats_data()
    {
        QTest::addColumn<QString>("icu");
        QTest::addColumn<QString>("qt");
        // A two-digit year would lose the century when an edited date is read back, so it is
        // widened to four digits, as is the single "y" below.
        QTest::newRow("two-digit year") << "M/d/yy" << "M/d/yyyy";
        // ICU has a separate letter for a month that stands without a day; Qt formats write it
        // with "M" too.
        QTest::newRow("standalone month") << "LLL y" << "MMM yyyy";
        QTest::newRow("weekday") << "EEEE d MMMM y" << "dddd d MMMM yyyy";
        // Quoted text is copied with its quotes, which a Qt format needs as well: without them the
        // "d" of "de" would be read as the day.
        QTest::newRow("quoted") << "d 'de' MMMM 'de' y" << "d 'de' MMMM 'de' yyyy";
        // Two quotes in a row stand for one literal quote and do not open quoted text, so the "MM"
        // after them is still the month.
        QTest::newRow("quote") << "d''MM" << "d''MM";
        // The space before the era goes with it, so the format does not end in a blank.
        QTest::newRow("era dropped") << "d MMM y G" << "d MMM yyyy";
    }
    void icuPatternsBecomeQtFormats()
    {
        QFETCH(QString, icu);
        QFETCH(QString, qt);
        QCOMPARE(LocaleText::qtDateFormat(icu), qt);
    }
};

QTEST_GUILESS_MAIN(TestLocaleText)
#include "tst_LocaleText.moc"
