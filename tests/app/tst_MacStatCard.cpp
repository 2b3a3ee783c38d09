/*
 * Builds a stat card from a Content value and checks both what it shows and what its accessible
 * name says. The change test runs once per row of change_data: it compares the spoken label, then
 * finds the child widgets by object name and checks them along with the card's static helpers. Two
 * further tests build their own card, one for the scope in the label, the other for a value too
 * wide for its space.
 */
#include "localization/L10n.h"
#include "scope/MacScope.h"
#include "widgets/AppTheme.h"
#include "widgets/MacStatCard.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <optional>

// Lets the optional travel in a QVariant, which addColumn and QFETCH rely on; it has to stand at
// global scope, before the first use of the type.
Q_DECLARE_METATYPE(std::optional<double>)

class TestMacStatCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void change_data()
    {
        QTest::addColumn<std::optional<double>>("delta");
        QTest::addColumn<bool>("higherIsBetter");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("good");
        // What follows "Income: € 1.234,56" in the spoken label.
        QTest::addColumn<QString>("spokenTail");

        const QString before = QStringLiteral("vs. last month");
        // The literal plus stands before macPercent for this rise but not for the fall or the zero
        // below, so the label must add it for a gain.
        QTest::newRow("rise where higher is better") << std::optional<double>(0.12) << true << before
                                                     << "arrow.up.right" << true
                                                     << QStringLiteral(". vs. last month +") + macPercent(0.12);
        QTest::newRow("fall where lower is better") << std::optional<double>(-0.2) << false << before
                                                    << "arrow.down.right" << true
                                                    << QStringLiteral(". vs. last month ") + macPercent(-0.2);
        // Zero takes the upward arrow, yet gets no spoken plus and does not count as good when
        // lower is better.
        QTest::newRow("no change where lower is better") << std::optional<double>(0.0) << false << before
                                                         << "arrow.up.right" << false
                                                         << QStringLiteral(". vs. last month ") + macPercent(0.0);
        // With no comparison the label ends after the value, but the change of 0.12 itself must
        // still be on the card.
        QTest::newRow("empty comparison stops the label") << std::optional<double>(0.12) << true << QString()
                                                          << "arrow.up.right" << true << QString();
        // Without a delta, change() returns before it compares symbol and good, so their values
        // here are fillers.
        QTest::newRow("no delta") << std::optional<double>() << true << before << QString() << true
                                  << QStringLiteral(". vs. last month");
    }
    void change()
    {
        QFETCH(std::optional<double>, delta);
        QFETCH(bool, higherIsBetter);
        QFETCH(QString, comparison);
        QFETCH(QString, symbol);
        QFETCH(bool, good);
        QFETCH(QString, spokenTail);

        const MacStatCard::Content content{.title = QStringLiteral("Income"),
                                           .value = QStringLiteral("€ 1.234,56"),
                                           .delta = delta,
                                           .comparison = comparison,
                                           .symbol = QStringLiteral("arrow.down.circle.fill"),
                                           .tint = AppTheme::income(),
                                           .higherIsBetter = higherIsBetter};
        MacStatCard card(content);
        QCOMPARE(card.accessibleName(), QStringLiteral("Income: € 1.234,56") + spokenTail);

        auto *change = card.findChild<QWidget *>(QStringLiteral("statChange"));
        QVERIFY(change);
        // isHidden() reads the widget's own flag. The card is never shown here, so isVisible()
        // would be false even with a delta.
        QCOMPARE(!change->isHidden(), delta.has_value());
        if (!delta)
            return;
        QCOMPARE(MacStatCard::changeSymbol(*delta), symbol);
        QCOMPARE(card.findChild<QLabel *>(QStringLiteral("statChangeIcon"))->property("symbol").toString(), symbol);
        QCOMPARE(MacStatCard::isGoodChange(*delta, higherIsBetter), good);
        auto *text = card.findChild<QLabel *>(QStringLiteral("statChangeText"));
        // Direction is left to the arrow: a delta of -0.2 must read as macPercent(0.2).
        QCOMPARE(text->text(), macPercent(qAbs(*delta)));
        QVERIFY(!text->text().contains(QLatin1Char('+')));
        QVERIFY(!text->text().contains(QLatin1Char('-')));
        QCOMPARE(text->palette().color(QPalette::WindowText), good ? AppTheme::income() : AppTheme::expense());
    }

    void scopeLabelFollowsTheTitle()
    {
        MacStatCard card({.title = QStringLiteral("Spending"), .value = QStringLiteral("€ 10,00"), .tint = AppTheme::expense()});
        QCOMPARE(card.accessibleName(), QStringLiteral("Spending: € 10,00"));
        card.setScopeLabel(QStringLiteral("March 2025"));
        QCOMPARE(card.accessibleName(), QStringLiteral("Spending, March 2025: € 10,00"));
    }

    void longValueStaysOnOneLine()
    {
        MacStatCard card({.title = QStringLiteral("Net worth"), .value = QStringLiteral("€ 123.456.789.012,34"),
                          .symbol = QStringLiteral("banknote"), .tint = AppTheme::income()});
        card.resize(180, card.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        auto *value = card.findChild<QWidget *>(QStringLiteral("statValue"));
        QVERIFY(value);
        QCOMPARE(value->height(), value->sizeHint().height());
        // Shows that a width of 180 really squeezes the value; with enough room the height check
        // above would prove nothing.
        QVERIFY(value->width() < value->sizeHint().width());
    }
};

QTEST_MAIN(TestMacStatCard)
#include "tst_MacStatCard.moc"
