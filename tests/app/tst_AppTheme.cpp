/*
 * Tests how the app presents amounts, colours and layouts. Money is formatted the Belgian way,
 * whatever the default locale, and always from the decimal's own digits. Colours are turned into
 * hex text by truncating, and the layout numbers follow from an optional size class. The last test
 * drives a real grid of labels and checks that a change of size class or width moves the existing
 * widgets to new cells.
 */
#include "core/Color.h"
#include "localization/MoneyText.h"
#include "widgets/AdaptiveGrid.h"
#include "widgets/AdaptiveLayout.h"
#include "widgets/AppTheme.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <optional>

using SizeClass = AdaptiveLayout::SizeClass;
// Lets QTest carry the optional size class in a data column, so that "no size class" can be a row
// like the others.
Q_DECLARE_METATYPE(std::optional<SizeClass>)

class TestAppTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void euroFormatted_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("text");
        // The symbol is joined to the number by a no-break space, so a line cannot wrap between
        // them, and the minus sign stands after it.
        QTest::newRow("grouping") << "1234.5" << QStringLiteral("€\u00a01.234,50");
        QTest::newRow("negative") << "-250" << QStringLiteral("€\u00a0-250,00");
        QTest::newRow("zero") << "0" << QStringLiteral("€\u00a00,00");
        // Both amounts are exact ties as decimals, and the tie goes to the even cent: 0.125 down
        // to 0.12, 0.135 up to 0.14. As a double, 0.135 would not be an exact tie.
        QTest::newRow("half to even down") << "0.125" << QStringLiteral("€\u00a00,12");
        QTest::newRow("half to even up") << "0.135" << QStringLiteral("€\u00a00,14");
        QTest::newRow("millions") << "-1234567.891" << QStringLiteral("€\u00a0-1.234.567,89");
        // Beyond what a double holds exactly: the decimal's own digits are formatted.
        QTest::newRow("many digits") << "12345678901234567.01" << QStringLiteral("€\u00a012.345.678.901.234.567,01");
    }
    void euroFormatted()
    {
        QFETCH(QString, amount);
        QFETCH(QString, text);
        QCOMPARE(MoneyText::euroFormatted(*Decimal::parse(amount)), text);
    }

    // A row in another currency is written with that currency, in the same Belgian form.
    void formattedInItsCurrency_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("text");
        QTest::newRow("euro") << "-25" << "EUR" << QStringLiteral("€\u00a0-25,00");
        QTest::newRow("no code is the euro") << "-25" << "" << QStringLiteral("€\u00a0-25,00");
        QTest::newRow("dollar") << "-25" << "USD" << QStringLiteral("US$\u00a0-25,00");
        // The code is trimmed and upper-cased before it is looked up.
        QTest::newRow("lower case, blanks") << "1234.5" << " usd " << QStringLiteral("US$\u00a01.234,50");
        QTest::newRow("canadian dollar") << "0.01" << "CAD" << QStringLiteral("C$\u00a00,01");
        QTest::newRow("pound") << "7" << "GBP" << QStringLiteral("£\u00a07,00");
        // Text that is not a currency code is kept as written and placed after the amount, instead
        // of being replaced by the euro sign.
        QTest::newRow("no ISO code") << "12.5" << "US$" << QStringLiteral("12,50\u00a0US$");
    }
    void formattedInItsCurrency()
    {
        QFETCH(QString, amount);
        QFETCH(QString, currency);
        QFETCH(QString, text);
        const QString written = MoneyText::formatted(*Decimal::parse(amount), currency);
        QCOMPARE(written, text);
        // Guards against the euro sign appearing on an amount in another currency; rows that mean
        // the euro, with or without a code, are exempt.
        QVERIFY(currency.trimmed().isEmpty() || currency.trimmed().toUpper() == u"EUR" || !written.contains(u'€'));
    }

    void euroFormattedIgnoresTheTextLanguage()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QStringLiteral("fr_BE")));
        const QString text = MoneyText::euroFormatted(Decimal(1234));
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the French default to the tests that follow.
        QLocale::setDefault(saved);
        QCOMPARE(text, QStringLiteral("€\u00a01.234,00"));
    }

    void euroWithCents_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("euros");
        QTest::addColumn<QString>("cents");
        QTest::newRow("grouped") << "1234.5" << "1.234" << "50";
        // The sign is dropped and the extra digit is cut off, not rounded. The row with 0.999
        // shows the difference: rounding would give 1 euro and 00 cents.
        QTest::newRow("negative truncates") << "-12.345" << "12" << "34";
        QTest::newRow("small") << "0.07" << "0" << "07";
        QTest::newRow("whole") << "1234" << "1.234" << "00";
        QTest::newRow("just below a euro") << "0.999" << "0" << "99";
    }
    void euroWithCents()
    {
        QFETCH(QString, amount);
        QFETCH(QString, euros);
        QFETCH(QString, cents);
        QCOMPARE(MoneyText::euroWithCents(*Decimal::parse(amount)), (MoneyText::EurosAndCents{euros, cents}));
    }

    void hexString_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("hex");
        QTest::newRow("accent truncates") << AppTheme::gradientStart() << "#3F77D8";
        QTest::newRow("income") << AppTheme::income() << "#33B272";
        QTest::newRow("expense") << AppTheme::expense() << "#F28C3F";
        // The channels 64, 120 and 217 must survive parsing and truncating without any of them
        // falling one short.
        QTest::newRow("round trip, upper case") << *colorFromHex(u"#4078d9") << "#4078D9";
        QTest::newRow("black") << QColor(0, 0, 0) << "#000000";
        // 1.4 is clamped to FF and -0.2 to 00. The middle value, 0.5 x 255 = 127.5, is truncated
        // to 127, which is 7F.
        QTest::newRow("extended range clamps") << QColor::fromRgbF(1.4f, -0.2f, 0.5f) << "#FF007F";
        QTest::newRow("opacity left out") << QColor(255, 0, 0, 10) << "#FF0000";
    }
    void hexString()
    {
        QFETCH(QColor, color);
        QFETCH(QString, hex);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::hexString(color), hex);
    }

    void cardShadow()
    {
        QCOMPARE(AppTheme::cardShadow(false), QColor::fromRgbF(0, 0, 0, 0.08f));
        QCOMPARE(AppTheme::cardShadow(true), QColor::fromRgbF(0, 0, 0, 0.3f));
    }

    void adaptiveLayout_data()
    {
        QTest::addColumn<std::optional<SizeClass>>("sizeClass");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<std::optional<int>>("maxWidth");
        QTest::newRow("regular") << std::optional<SizeClass>(SizeClass::regular) << 2 << 32 << 20
                                 << std::optional<int>(1200);
        QTest::newRow("compact") << std::optional<SizeClass>(SizeClass::compact) << 1 << 16 << 16
                                 << std::optional<int>();
        // A missing size class gets the compact numbers, and an empty maximum means the width is
        // not limited.
        QTest::newRow("none") << std::optional<SizeClass>() << 1 << 16 << 16 << std::optional<int>();
    }
    void adaptiveLayout()
    {
        QFETCH(std::optional<SizeClass>, sizeClass);
        QFETCH(int, columns);
        QFETCH(int, padding);
        QFETCH(int, spacing);
        QFETCH(std::optional<int>, maxWidth);
        QCOMPARE(AdaptiveLayout::columns(sizeClass), columns);
        QCOMPARE(AdaptiveLayout::horizontalPadding(sizeClass), padding);
        QCOMPARE(AdaptiveLayout::cardSpacing(sizeClass), spacing);
        QCOMPARE(AdaptiveLayout::maxContentWidth(sizeClass), maxWidth);
    }

    void adaptiveGridPlacesItemsInReadingOrder()
    {
        AdaptiveGrid grid(16);
        QList<QLabel *> items;
        for (int i = 0; i < 5; ++i) {
            items.append(new QLabel(QString::number(i)));
            // The grid becomes the labels' parent, so it deletes them when it goes out of scope.
            grid.addItem(items.last());
        }
        grid.setSizeClass(SizeClass::regular);
        QCOMPARE(grid.columnCount(), 2);
        // With two columns, item i sits at row i / 2 and column i % 2: item 1 at (0, 1), item 4 at
        // (2, 0). With one column the row is simply i.
        QCOMPARE(grid.cellOf(items.at(1)), std::make_pair(0, 1));
        // Five items: three rows, the last one holding a single item on the left.
        QCOMPARE(grid.cellOf(items.at(4)), std::make_pair(2, 0));

        grid.setSizeClass(SizeClass::compact);
        QCOMPARE(grid.columnCount(), 1);
        QCOMPARE(grid.cellOf(items.at(4)), std::make_pair(4, 0));
        // The same widgets, moved rather than rebuilt.
        QCOMPARE(items.at(4)->parentWidget(), &grid);

        // Without a size class the grid chooses its columns from its own width, so 1000 gives two
        // and 500 gives one.
        grid.setSizeClass(std::nullopt);
        // Shown first, because Qt holds back the resize event of a hidden widget until it is
        // shown, and the column count would not follow.
        grid.show();
        grid.resize(1000, 400);
        QCOMPARE(grid.columnCount(), 2);
        grid.resize(500, 400);
        QCOMPARE(grid.columnCount(), 1);
    }
};

// Creates a QApplication, which the labels and the grid require; a guiless main would not do here.
QTEST_MAIN(TestAppTheme)
#include "tst_AppTheme.moc"
