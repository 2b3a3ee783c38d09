/*
 * Checks the income and spending chart at two levels: the plot computed from rows, an account, a
 * month and optional bounds, and the card that draws it and writes dates back into the scope. The
 * plot tests need no window: they build their input through one helper and compare buckets and
 * ranges. The widget tests put a fixture and a card together, draw the scope's range, then send
 * mouse events to the chart's viewport and read the scope again. Drawing comes first, because
 * pixel positions are taken from a plot area that has been laid out.
 */
#include "LedgerViewTesting.h"

#include "core/CalendarDates.h"
#include "sections/journal/MacIncomeSpendingChart.h"
#include "widgets/TimeSeriesChart.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QScreen>
#include <QValueAxis>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using Component = CalendarDates::Component;
using Plot = MacIncomeSpendingChart::Plot;

namespace {

QDateTime local(int year, int month, int day, int hour = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::systemTimeZone());
}

// Goes through the same calendar that plotFor hands to the plot, so expected bucket dates and
// computed ones agree on where a day starts.
QDateTime dayStart(int year, int month, int day)
{
    return CalendarDates::startOfDay(QDate(year, month, day), CalendarDates::current());
}

Plot plotFor(const QDateTime &month, std::optional<QDateTime> start = std::nullopt,
             std::optional<QDateTime> end = std::nullopt, const QList<Transaction> &rows = {},
             std::optional<QUuid> account = std::nullopt)
{
    return MacIncomeSpendingChart::plot({rows, account, month, start, end, CalendarDates::current()});
}

// A move has no button of its own, so the held one shows only in the buttons argument; on release
// that argument is empty, since the button is already up. sendEvent delivers at once, so a caller
// can check the chart's state on the next line.
void mouse(QWidget *target, QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A drag on the plot from one x to another, in steps, as a hand does it.
void drag(TimeSeriesChart *chart, qreal fromX, qreal toX)
{
    QWidget *viewport = chart->viewport();
    const qreal y = chart->plotRect().center().y();
    mouse(viewport, QEvent::MouseButtonPress, QPointF(fromX, y), Qt::LeftButton);
    // The last step lands exactly on toX: a drag from 100 to 200 moves through 125, 150, 175 and
    // 200 before the release there.
    for (int step = 1; step <= 4; ++step)
        mouse(viewport, QEvent::MouseMove, QPointF(fromX + (toX - fromX) * step / 4, y), Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonRelease, QPointF(toX, y), Qt::NoButton);
}

// The middle of a day on the chart's time axis.
qreal xOfDay(TimeSeriesChart *chart, int year, int month, int day)
{
    // Noon lies well inside the day's bucket, so a rounded pixel cannot slip over midnight into
    // the next day.
    return chart->positionOf(local(year, month, day, 12));
}

// A card on screen with the scope it works on. The fixture must be declared before the card:
// members are built in this order and destroyed in reverse, so the scope exists for as long as the
// card refers to it.
struct Shown
{
    LedgerViewFixture fixture;
    MacIncomeSpendingChart card{fixture.scope};

    Shown()
    {
        card.resize(900, 320);
        card.show();
    }
    // The scope's range drawn, with the window laid out.
    bool draw()
    {
        // The plot is computed here, once for each call, so a test that changes the scope calls
        // draw() again before it looks at the card. No rows are passed, so the buckets are empty
        // of money.
        card.setPlot(plotFor(fixture.scope.month(), fixture.scope.startDate(), fixture.scope.endDate()));
        QCoreApplication::processEvents();
        // False when the window never appears or the plot area is still empty. Callers verify it,
        // as positions taken from such a chart would mean nothing.
        return QTest::qWaitForWindowExposed(&card) && !card.chart()->plotRect().isEmpty();
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one with the same name. Every widget test, and every row of one, builds its own Shown, so no
// scope or card carries over.
class TestMacIncomeSpendingChart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sixMonthsEndingWithTheMonth()
    {
        const Plot plot = plotFor(local(2025, 2, 1));
        QVERIFY(!plot.custom);
        QCOMPARE(plot.component, Component::month);
        QCOMPARE(plot.range.first, dayStart(2024, 9, 1));
        // The range stops one second before 1 March, while the last edge further down is 1 March
        // itself. Six buckets need seven edges, because each bucket lies between two.
        QCOMPARE(plot.range.second, dayStart(2025, 3, 1).addSecs(-1));
        QCOMPARE(plot.buckets.size(), 6);
        QCOMPARE(plot.buckets.constFirst().date, dayStart(2024, 9, 1));
        QCOMPARE(plot.buckets.constLast().date, dayStart(2025, 2, 1));
        QCOMPARE(plot.edgesMs.size(), 7);
        QCOMPARE(plot.edgesMs.constLast(), dayStart(2025, 3, 1).toMSecsSinceEpoch());
    }

    void bucketSizeFollowsTheRange_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("component");
        QTest::addColumn<int>("buckets");
        // The rows sit on both sides of each switch. Both end days count, so 62 days apart gives
        // 63 day buckets; 63 apart is 64 days, or nine weeks and a day, hence 10 week buckets. 189
        // apart is 190 days, 27 weeks and a day, hence 28. 190 apart ends on 15 July, which
        // touches seven months.
        QTest::newRow("same day") << 0 << int(Component::day) << 1;
        QTest::newRow("62 days") << 62 << int(Component::day) << 63;
        QTest::newRow("63 days") << 63 << int(Component::weekOfYear) << 10;
        QTest::newRow("189 days") << 189 << int(Component::weekOfYear) << 28;
        QTest::newRow("190 days") << 190 << int(Component::month) << 7;
    }
    void bucketSizeFollowsTheRange()
    {
        QFETCH(int, days);
        QFETCH(int, component);
        QFETCH(int, buckets);
        // Monday 6 January 2025: the weeks start on the range's first day.
        const QDateTime start = dayStart(2025, 1, 6);
        // The days are added to the date and only then turned into a start of day, so the end
        // stays at midnight when the clocks change in between.
        const QDateTime end = CalendarDates::startOfDay(QDate(2025, 1, 6).addDays(days), CalendarDates::current());
        const Plot plot = plotFor(local(2025, 3, 1), start, end);
        QVERIFY(plot.custom);
        QCOMPARE(int(plot.component), component);
        QCOMPARE(plot.buckets.size(), buckets);
    }

    void partialOrReversedRangeKeepsSixMonths_data()
    {
        // An invalid date: no bound.
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::newRow("start only") << dayStart(2025, 3, 3) << QDateTime();
        QTest::newRow("end only") << QDateTime() << dayStart(2025, 3, 3);
        // Both bounds are valid here and reach the plot as they are; it is their order that makes
        // the plot fall back to the six months.
        QTest::newRow("reversed") << dayStart(2025, 3, 17) << dayStart(2025, 3, 3);
    }
    void partialOrReversedRangeKeepsSixMonths()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        const auto bound = [](const QDateTime &d) { return d.isValid() ? std::optional(d) : std::nullopt; };
        const Plot plot = plotFor(local(2025, 3, 1), bound(start), bound(end));
        QVERIFY(!plot.custom);
        QCOMPARE(plot.buckets.size(), 6);
        QCOMPARE(plot.component, Component::month);
    }

    void countsTheAccountOnly()
    {
        const QUuid mine = QUuid::createUuid();
        // The amount must be text that Decimal::parse accepts, since the result is dereferenced
        // straight away.
        const auto row = [](const char *amount, std::optional<QUuid> account, std::optional<TransactionCategory> category) {
            return Transaction(QUuid::createUuid(), local(2025, 3, 10, 12), QStringLiteral("x"),
                               *Decimal::parse(QString::fromLatin1(amount)), QStringLiteral("EUR"), std::nullopt,
                               std::nullopt, category, std::nullopt, std::nullopt, false, BankSource::unknown,
                               local(2025, 3, 10, 12), std::nullopt, account);
        };
        const QList<Transaction> rows = {row("-20", mine, TransactionCategory::groceries),
                                         row("-500", QUuid::createUuid(), TransactionCategory::groceries),
                                         row("-100", mine, TransactionCategory::savings),
                                         row("35", mine, TransactionCategory::refunds)};
        const Plot plot = plotFor(local(2025, 3, 1), std::nullopt, std::nullopt, rows, mine);
        // The plotted month is the last bucket, so March's rows land there. Of the four, only the
        // -20 counts as spending, with its sign turned: the -500 belongs to another account and
        // the -100 is savings. The refund of 35 is income and is not taken off the spending, which
        // would have given -15.
        QCOMPARE(plot.buckets.constLast().spending, Decimal(20));
        QCOMPARE(plot.buckets.constLast().income, Decimal(35));
    }

    // The value axis reads as the euro texts beside the chart, whatever the language; a
    // month on the time axis has its year in full, so that it cannot pass for a day.
    void axesReadAsMoneyAndMonths_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("month");
        QTest::newRow("en") << "en" << "Jun 2025";
        QTest::newRow("nl") << "nl" << "jun 2025";
        QTest::newRow("fr") << "fr" << "juin 2025";
        QTest::newRow("de") << "de" << "Juni 2025";
    }
    void axesReadAsMoneyAndMonths()
    {
        QFETCH(QString, language);
        QFETCH(QString, month);
        QLocale::setDefault(QLocale(language));
        // Runs even when a failed check returns early, so the language cannot leak into later
        // tests. It is declared before the card, so the card is gone by the time the locale
        // changes back.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("en_GB"))); });
        Shown shown;
        const auto salary = [](int year, int monthOfYear) {
            return Transaction(QUuid::createUuid(), local(year, monthOfYear, 10, 12), QStringLiteral("salary"),
                               Decimal(3250), QStringLiteral("EUR"), std::nullopt, std::nullopt,
                               TransactionCategory::salary, std::nullopt, std::nullopt, false, BankSource::unknown,
                               local(year, monthOfYear, 10, 12));
        };
        QList<Transaction> rows;
        // Fifteen months from June 2024: i = 0 gives month 6 of 2024, i = 7 gives 12 / 12 = 1 and
        // so January 2025, and i = 14 gives August 2025. That is far more than 189 days, so the
        // axis is in months.
        for (int i = 0; i < 15; ++i)
            rows.append(salary(2024 + (5 + i) / 12, (5 + i) % 12 + 1));
        shown.card.setPlot(plotFor(local(2025, 8, 1), dayStart(2024, 6, 1), dayStart(2025, 8, 1), rows));
        QCoreApplication::processEvents();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.card));
        QCoreApplication::processEvents();
        QVERIFY2(shown.card.chart()->timeAxis()->categoriesLabels().contains(month),
                 qPrintable(shown.card.chart()->timeAxis()->categoriesLabels().join(u" | ")));
        QStringList values;
        for (QGraphicsItem *item : shown.card.chart()->scene()->items()) {
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible()) {
                const QString label = text->toPlainText();
                // Keeps the value labels and drops the month labels, which also end in a digit but
                // contain a space. Only the plain space is filtered, so a number grouped by a
                // no-break space stays in the list and fails the pattern below. The test for empty
                // text comes first, as the last character is read next.
                if (!label.isEmpty() && label.at(label.size() - 1).isDigit() && !label.contains(u' '))
                    values.append(label);
            }
        }
        // Whole euros grouped by full stops, as in "€ 3.250,00".
        static const QRegularExpression money(u"^-?\\d{1,3}(\\.\\d{3})*$"_qs);
        // Without a minimum, a chart whose labels were not found would pass the loop below with
        // nothing checked.
        QVERIFY2(values.size() >= 3, qPrintable(values.join(u" | ")));
        bool grouped = false;
        for (const QString &value : std::as_const(values)) {
            QVERIFY2(money.match(value).hasMatch(), qPrintable(value));
            grouped = grouped || value.contains(u'.');
        }
        // Amounts under a thousand match the pattern with no separator at all, so at least one
        // label must show the full stop. Salaries of 3250 take the axis into the thousands.
        QVERIFY2(grouped, qPrintable(values.join(u" | ")));
    }

    void subtitleNamesThePeriod()
    {
        Shown shown;
        QVERIFY(shown.draw());
        QVERIFY(shown.card.subtitle().contains(shown.fixture.scope.monthLabel()));
        QCOMPARE(shown.card.chart()->series(0)->count(), 6);
        QCOMPARE(shown.card.chart()->series(1)->count(), 6);
        shown.fixture.scope.setStartDate(dayStart(2025, 3, 3));
        shown.fixture.scope.setEndDate(dayStart(2025, 3, 17));
        QVERIFY(shown.draw());
        QCOMPARE(shown.card.subtitle(), macShortDate(dayStart(2025, 3, 3)) + QStringLiteral(" \u2013 ")
                                            + macShortDate(dayStart(2025, 3, 17)));
        // From the 3rd to the 17th with both ends counted is 15 days, one point for each.
        QCOMPARE(shown.card.chart()->series(0)->count(), 15);
    }

    void brushWritesTheBrushedDays_data()
    {
        QTest::addColumn<bool>("leftwards");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("left to right") << false << 3 << 17;
        QTest::newRow("right to left") << true << 3 << 17;
        // Brussels puts the clocks forward on the 30th: every bucket still starts at midnight.
        QTest::newRow("across a clock change") << false << 25 << 31;
    }
    void brushWritesTheBrushedDays()
    {
        QFETCH(bool, leftwards);
        QFETCH(int, first);
        QFETCH(int, last);
        Shown shown;
        MacScope &scope = shown.fixture.scope;
        scope.setStartDate(dayStart(2025, 3, 1));
        scope.setEndDate(dayStart(2025, 3, 31));
        QVERIFY(shown.draw());
        TimeSeriesChart *chart = shown.card.chart();
        const qreal from = xOfDay(chart, 2025, 3, first);
        const qreal to = xOfDay(chart, 2025, 3, last);
        // Both directions must give the same bounds: the earlier day becomes the start even when
        // the drag ends on it.
        if (leftwards)
            drag(chart, to, from);
        else
            drag(chart, from, to);
        QCOMPARE(scope.startDate(), std::optional(dayStart(2025, 3, first)));
        QCOMPARE(scope.endDate(), std::optional(dayStart(2025, 3, last)));
        QVERIFY(!chart->isBrushShown());
        QVERIFY(!chart->dragSelection());
        // Drawn again from the scope: one bucket a day, from the first brushed day to the last.
        const Plot plot = plotFor(scope.month(), scope.startDate(), scope.endDate());
        QCOMPARE(plot.component, Component::day);
        QCOMPARE(plot.buckets.size(), last - first + 1);
        for (int i = 0; i < plot.buckets.size(); ++i)
            QCOMPARE(plot.buckets[i].date, dayStart(2025, 3, first + i));
    }

    void brushWithinOneDayWritesNothing()
    {
        Shown shown;
        MacScope &scope = shown.fixture.scope;
        scope.setStartDate(dayStart(2025, 3, 1));
        scope.setEndDate(dayStart(2025, 3, 31));
        QVERIFY(shown.draw());
        TimeSeriesChart *chart = shown.card.chart();
        const qreal from = chart->positionOf(local(2025, 3, 10, 3));
        const qreal to = chart->positionOf(local(2025, 3, 10, 21));
        // The drag must be long enough to count as one. Otherwise the scope would stay unchanged
        // merely because the drag was too short, not because both ends fall on the same day.
        QVERIFY(to - from >= TimeSeriesChart::minimumDragDistance);
        QWidget *viewport = chart->viewport();
        const qreal y = chart->plotRect().center().y();
        // Sent one by one instead of through drag(), so that the brush can be checked between the
        // move and the release.
        mouse(viewport, QEvent::MouseButtonPress, QPointF(from, y), Qt::LeftButton);
        mouse(viewport, QEvent::MouseMove, QPointF(to, y), Qt::LeftButton);
        QVERIFY(chart->isBrushShown());
        mouse(viewport, QEvent::MouseButtonRelease, QPointF(to, y), Qt::NoButton);
        QVERIFY(!chart->isBrushShown());
        QCOMPARE(scope.startDate(), std::optional(dayStart(2025, 3, 1)));
        QCOMPARE(scope.endDate(), std::optional(dayStart(2025, 3, 31)));
    }

    void shortOrOutsideDragsWriteNothing()
    {
        Shown shown;
        QVERIFY(shown.draw());
        TimeSeriesChart *chart = shown.card.chart();
        // Taken once for both drags, neither of which should change the scope or the layout.
        const QRectF plot = chart->plotRect();
        // Three pixels: no drag yet.
        drag(chart, plot.center().x(), plot.center().x() + 3);
        // Starting left of the plot: no date there, so no range.
        drag(chart, plot.left() - 20, plot.center().x());
        QCOMPARE(shown.fixture.scope.startDate(), std::optional<QDateTime>());
        QCOMPARE(shown.fixture.scope.endDate(), std::optional<QDateTime>());
    }

    void doubleClickClearsBothBounds_data()
    {
        QTest::addColumn<bool>("bothSet");
        QTest::newRow("both set") << true;
        // A lone start leaves the chart on its six months, yet the double click still has to
        // remove it.
        QTest::newRow("only a start") << false;
    }
    void doubleClickClearsBothBounds()
    {
        QFETCH(bool, bothSet);
        Shown shown;
        MacScope &scope = shown.fixture.scope;
        scope.setStartDate(dayStart(2025, 3, 3));
        if (bothSet)
            scope.setEndDate(dayStart(2025, 3, 17));
        QVERIFY(shown.draw());
        QTest::mouseDClick(shown.card.chart()->viewport(), Qt::LeftButton, {},
                           shown.card.chart()->plotRect().center().toPoint());
        QCOMPARE(scope.startDate(), std::optional<QDateTime>());
        QCOMPARE(scope.endDate(), std::optional<QDateTime>());
    }

    // After month steps, what the window shows is what a fresh drawing of the chart shows:
    // no piece of the dots where the points were before.
    void drawsCleanAfterMonthSteps()
    {
        Shown shown;
        // Income and spending that rise and fall from month to month.
        QList<Transaction> rows;
        for (int month = 1; month <= 12; ++month) {
            const QDateTime when = local(2024, month, 15, 12);
            // The remainders make the values jump about: month 1 gives an income of 1150, month 8
            // gives 2200 and month 9 drops to 1000. Spending for month 1 is -(800 + 4 * 120) =
            // -1280, and its sign selects the category below.
            const Decimal income(1000 + (month * 37) % 9 * 150);
            const Decimal spending(-(800 + (month * 53) % 7 * 120));
            for (const Decimal &amount : {income, spending}) {
                rows.append(Transaction(QUuid::createUuid(), when, QStringLiteral("x"), amount, QStringLiteral("EUR"),
                                        std::nullopt, std::nullopt,
                                        amount.isNegative() ? TransactionCategory::groceries : TransactionCategory::salary,
                                        std::nullopt, std::nullopt, false, BankSource::unknown, when));
            }
        }
        QDateTime month = local(2024, 12, 1);
        shown.card.setPlot(plotFor(month, std::nullopt, std::nullopt, rows));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.card));
        QTest::qWait(50);
        // Steps from December to November and then October. The earliest month drawn is May, so
        // every bucket has rows and the dots move at each step. The waits let each state reach the
        // screen before the next replaces it.
        for (int step = 0; step < 2; ++step) {
            month = month.addMonths(-1);
            shown.card.setPlot(plotFor(month, std::nullopt, std::nullopt, rows));
            QTest::qWait(50);
        }
        // The screen's copy of the window against the whole card drawn again now.
        const QImage onScreen = shown.card.screen()->grabWindow(shown.card.winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
        // grab() renders the card anew, while grabWindow copies what is already on screen, so
        // leftovers of an earlier drawing appear only in the first image. Both are in one format,
        // so that pixels compare directly.
        const QImage fresh = shown.card.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Checked before the loop, which reads both images with the coordinates of the fresh one.
        QCOMPARE(onScreen.size(), fresh.size());
        qsizetype differing = 0;
        for (int y = 0; y < fresh.height(); ++y) {
            for (int x = 0; x < fresh.width(); ++x)
                differing += onScreen.pixel(x, y) != fresh.pixel(x, y) ? 1 : 0;
        }
        QCOMPARE(differing, 0);
    }

    // With nothing to plot the value axis runs from 0 to a round amount, every label its own.
    void emptyChartHasARoundAxis()
    {
        Shown shown;
        QVERIFY(shown.draw());
        const QValueAxis *axis = shown.card.chart()->valueAxis();
        QCOMPARE(axis->min(), 0.0);
        QCOMPARE(axis->max(), TimeSeriesChart::emptyValueSpan);
        // Ticks include both ends, so five ticks make four steps.
        const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
        QVERIFY2(step >= 1, qPrintable(QString::number(step)));
        // Labels show whole euros, so a step such as 0.25 would give several ticks the same text.
        // A whole step of at least 1 keeps them distinct.
        QCOMPARE(step, std::round(step));
    }
};

// The Q_OBJECT class is defined in a source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestMacIncomeSpendingChart)
#include "tst_MacIncomeSpendingChart.moc"
