/*
 * Runs the financial health section against a small seeded ledger and compares what it shows with
 * scores computed directly by FinancialHealthService. The clock is fixed around each test, and the
 * view computes its score asynchronously, so settle() has to succeed before a score or a card is
 * read. Changes reach the view through the store, the shared scope or the settings, and the tests
 * then check the new score, the cards that were kept and the section each card asks for.
 */
#include "SectionTesting.h"

#include "analysis/SpendingAlertSettings.h"
#include "core/Clock.h"
#include "guidance/FinancialHealthService.h"
#include "localization/L10n.h"
#include "sections/financialHealth/MacFinancialHealthView.h"
#include "stores/FinancialEntityStore.h"
#include "widgets/AppTheme.h"
#include "widgets/MacProgressBar.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using sectiontesting::addRows;
using sectiontesting::monthly;
using sectiontesting::settle;
using Kind = FinancialHealthScore::Kind;

namespace {

const QDateTime today(QDate(2025, 3, 10), QTime(12, 0));

// One income series and two expense series are enough to give the score something to work with.
// Passing an account puts the same rows in that account, which lets a test move the whole ledger
// under one entity.
void seed(LedgerViewFixture &fixture, std::optional<QUuid> account = std::nullopt)
{
    addRows(fixture, monthly(QStringLiteral("Werkgever"), "2500", "salary", QDate(2024, 10, 25), 5, account) +
                         monthly(QStringLiteral("Colruyt"), "-420", "groceries", QDate(2024, 10, 3), 6, account) +
                         monthly(QStringLiteral("Proximus"), "-45", "telecom", QDate(2024, 10, 12), 6, account));
}

} // namespace

class TestMacFinancialHealthView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function and each data row, also
    // when a check failed, so a fixed clock never leaks into the next one.
    void init() { Clock::setFixed(today); }
    void cleanup() { Clock::reset(); }

    void progressThenTheScoreOfTheMonth()
    {
        LedgerViewFixture fixture;
        seed(fixture);
        MacFinancialHealthView view(*fixture.store, fixture.scope);
        QVERIFY(view.showsProgress());
        QVERIFY(settle(view));
        QVERIFY(!view.showsProgress());
        // The month's first day is the reference date, not today.
        const FinancialHealthScore expected =
            FinancialHealthService::score(fixture.store->transactions(), {}, fixture.scope.month());
        QCOMPARE(*view.score(), expected);
        QCOMPARE(view.componentCards().size(), 4);
        QCOMPARE(view.monthText(), fixture.scope.monthLabel());
        // Stepping the scope must both relabel the view and rescore it with the new month as
        // reference.
        fixture.scope.stepMonth(-1);
        QVERIFY(settle(view));
        QCOMPARE(view.monthText(), fixture.scope.monthLabel());
        QCOMPARE(*view.score(), FinancialHealthService::score(fixture.store->transactions(), {}, fixture.scope.month()));
    }

    // After a change each card shows its component of the new score; a card whose
    // component stayed the same is kept.
    void cardsFollowTheNewScore()
    {
        LedgerViewFixture fixture;
        seed(fixture);
        MacFinancialHealthView view(*fixture.store, fixture.scope);
        QVERIFY(settle(view));
        const FinancialHealthScore first = *view.score();
        const QList<QWidget *> before = view.componentCards();
        // A budget limit moves the adherence component alone.
        SpendingAlertSettings settings(fixture.settings(),
                                       fixture.store->financialEntityStore().settingsKeyPrefix(std::nullopt));
        QVERIFY(settings.setBudgetLimit(Decimal(100), TransactionCategory::groceries));
        // The limit was written to the settings, past the store, so the store has to announce a
        // change before the view scores again.
        fixture.store->invalidateCaches();
        QVERIFY(settle(view));
        const FinancialHealthScore second = *view.score();
        QVERIFY(second != first);
        const QList<QWidget *> after = view.componentCards();
        QCOMPARE(after.size(), second.components.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            const FinancialHealthScore::Component &component = second.components.at(i);
            QCOMPARE(after.at(i)->findChild<QLabel *>(QStringLiteral("metric"))->text(), component.metricValue);
            QCOMPARE(after.at(i)->findChild<QLabel *>(QStringLiteral("score"))->text(), QString::number(component.score));
            // Pointer equality is asked only where the component is unchanged. A changed card may
            // be a new widget or the old one with new text.
            if (component == first.components.at(i))
                QCOMPARE(after.at(i), before.at(i));
        }
    }

    // The index is the component's position in the score, so these rows also pin the order of the
    // components.
    void cardAndTipOpenTheirSection_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("section");
        QTest::newRow("savings rate") << 0 << "whatIf";
        QTest::newRow("budget adherence") << 1 << "budgets";
        QTest::newRow("spending control") << 2 << "insights";
        QTest::newRow("bill readiness") << 3 << "forecast";
    }

    void cardAndTipOpenTheirSection()
    {
        QFETCH(int, index);
        QFETCH(QString, section);
        LedgerViewFixture fixture;
        seed(fixture);
        MacFinancialHealthView view(*fixture.store, fixture.scope);
        QVERIFY(settle(view));
        view.resize(800, 900);
        view.show();
        QWidget *card = view.componentCards().at(index);
        const FinancialHealthScore::Component &component = view.score()->components.at(index);
        QCOMPARE(MacFinancialHealthView::sectionFor(component.id), section);
        QSignalSpy requested(&view, &MacFinancialHealthView::sectionRequested);
        // Five pixels in from the top right corner, to click the card itself and not the tip
        // button inside it.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 5, 5));
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toString(), section);
        // A card may come without a tip. Where there is one, the total of 2 shows that its click
        // emits the request once, without the card adding a second.
        if (auto *tip = card->findChild<QPushButton *>(QStringLiteral("tip"))) {
            tip->click();
            QCOMPARE(requested.size(), 2);
            QCOMPARE(requested.at(1).at(0).toString(), section);
        }
        QVERIFY(!card->accessibleDescription().isEmpty());
    }

    // The rows sit on both sides of the limits 40, 60 and 75: 39 still has the expense colour, 40
    // to 59 the over-limit one, 60 to 74 the gradient start, and 75 the income colour.
    void barColoursAtTheGradeBoundaries_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("39") << 39 << AppTheme::expense();
        QTest::newRow("40") << 40 << MacProgressBar::overLimit();
        QTest::newRow("59") << 59 << MacProgressBar::overLimit();
        QTest::newRow("60") << 60 << AppTheme::gradientStart();
        QTest::newRow("74") << 74 << AppTheme::gradientStart();
        QTest::newRow("75") << 75 << AppTheme::income();
    }

    void barColoursAtTheGradeBoundaries()
    {
        QFETCH(int, score);
        QFETCH(QColor, colour);
        // Goes from score to grade to colour, so a moved limit in gradeFor() fails here just as a
        // changed colour does.
        QCOMPARE(MacFinancialHealthView::gradeColour(FinancialHealthScore::gradeFor(score)), colour);
    }

    // Another entity: its own budget limits, read under its prefix.
    void entityScoresWithItsOwnLimits()
    {
        LedgerViewFixture fixture;
        const QUuid entity = fixture.addEntity(QStringLiteral("Gezin"));
        // The rows all belong to the entity, so the whole ledger and the entity hold the same
        // transactions. What differs between the two scores is the budget limit alone.
        seed(fixture, fixture.addAccount(QStringLiteral("Zicht"), entity));
        SpendingAlertSettings settings(fixture.settings(), fixture.store->financialEntityStore().settingsKeyPrefix(entity));
        QVERIFY(settings.setBudgetLimit(Decimal(100), TransactionCategory::groceries));
        MacFinancialHealthView view(*fixture.store, fixture.scope);
        QVERIFY(settle(view));
        // Taken with no entity chosen: the limit stored under the entity's prefix must not count
        // here.
        const FinancialHealthScore unbudgeted = *view.score();
        fixture.scope.setEntityId(entity);
        QVERIFY(settle(view));
        const FinancialHealthScore expected = FinancialHealthService::score(
            fixture.store->transactions(entity), BudgetLimitsSnapshot(settings).limits, fixture.scope.month());
        QCOMPARE(*view.score(), expected);
        // Component 1 is budget adherence, the one that a limit on groceries affects.
        QVERIFY(view.score()->components.at(1) != unbudgeted.components.at(1));
    }
};

QTEST_MAIN(TestMacFinancialHealthView)
#include "tst_MacFinancialHealthView.moc"
