/*
 * Table-driven checks of the limits an entry has to keep: the size of its amount, the range of its
 * date and the characters left in its text. Each slot ending in _data fills a table, and Qt Test
 * runs the slot named without that ending once per row, fetching the columns by name. The column
 * names and types in each pair of slots must therefore agree.
 */
#include "model/TransactionEntryLimits.h"

#include <QTest>

class TestTransactionEntryLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void amounts_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("just below") << "999999999.99" << true;
        QTest::newRow("the limit") << "1000000000" << true;
        QTest::newRow("a cent above") << "1000000000.01" << false;
        QTest::newRow("negative, just below") << "-999999999.99" << true;
        QTest::newRow("negative, a cent above") << "-1000000000.01" << false;
        QTest::newRow("what was saved once") << "99999999999999999.99" << false;
        QTest::newRow("zero") << "0" << true;
    }
    void amounts()
    {
        QFETCH(QString, amount);
        QFETCH(bool, accepted);
        const std::optional<Decimal> value = Decimal::parse(amount);
        // A failed parse ends the row here, so the dereference below is reached only with a value.
        QVERIFY(value);
        QCOMPARE(TransactionEntryLimits::acceptsAmount(*value), accepted);
    }

    void dates_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("first day") << QDate(1900, 1, 1) << true;
        QTest::newRow("last day") << QDate(2100, 12, 31) << true;
        QTest::newRow("day before") << QDate(1899, 12, 31) << false;
        QTest::newRow("day after") << QDate(2101, 1, 1) << false;
        QTest::newRow("year 9999") << QDate(9999, 12, 31) << false;
        QTest::newRow("today-ish") << QDate(2026, 5, 1) << true;
        // A default QDate is invalid; it has to be refused just like a date outside the range.
        QTest::newRow("no day") << QDate() << false;
    }
    void dates()
    {
        QFETCH(QDate, date);
        QFETCH(bool, accepted);
        QCOMPARE(TransactionEntryLimits::acceptsDate(date), accepted);
    }

    // The marks that turn the order a text is shown in (embeddings, overrides, isolates)
    // go as control characters do, on every road into the ledger; the plain direction
    // marks, which only hint, stay.
    void keptTextLeavesNoBidiControl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        for (char16_t mark : {u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E', u'\u2066', u'\u2067',
                              u'\u2068', u'\u2069'}) {
            // The code point goes into the row name, so a failure names its mark, such as U+202E.
            QTest::addRow("U+%04X", unsigned(mark))
                << (u"50 "_qs + QChar(mark) + u"[31m"_qs) << u"50 [31m"_qs;
        }
        QTest::newRow("ESC and BEL as before") << u"a\u001Bb\u0007c"_qs << u"abc"_qs;
        QTest::newRow("direction marks stay") << u"a\u200Eb\u200Fc\u061C"_qs << u"a\u200Eb\u200Fc\u061C"_qs;
        QTest::newRow("Arabic text stays") << u"\u0645\u0631\u062D\u0628\u0627"_qs << u"\u0645\u0631\u062D\u0628\u0627"_qs;
    }
    void keptTextLeavesNoBidiControl()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QCOMPARE(TransactionEntryLimits::keptText(text, TransactionEntryLimits::counterpartyLimit), kept);
        // The limit counts what is left after cleaning. In the ESC and BEL row the first three
        // characters are a, ESC and b, so cutting first would give "ab", while "abc" is expected.
        QCOMPARE(TransactionEntryLimits::keptText(text, 3), kept.left(3));
    }
};

QTEST_GUILESS_MAIN(TestTransactionEntryLimits)
#include "tst_TransactionEntryLimits.moc"
