/*
 * Checks how one month's expenses are split into essential, discretionary and luxury totals, and
 * which categories lead the luxury part. The data functions build transaction lists with spend(),
 * and the tests hand them to LuxurySpendingService::summary() with one reference in May 2025 and
 * the system time zone. Expected tier totals travel as text and go through the same dec() as the
 * input amounts.
 */
#include "AnalysisTesting.h"

#include "guidance/LuxurySpendingService.h"

#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;

namespace {

QTimeZone zone() { return QTimeZone::systemTimeZone(); }

// Takes the amount as a positive number and negates it, because an expense is a transaction below
// zero. The default date lies in the month of m_reference, so a row names a date only when it
// wants another month.
Transaction spend(const QString &amount, std::optional<C> category, const QDateTime &date = at(2025, 5, 10))
{
    return make(Line{date, -dec(amount.toLatin1()), QStringLiteral("Shop"), category});
}

} // namespace

class TestLuxurySpendingService : public QObject
{
    Q_OBJECT

    const QDateTime m_reference = at(2025, 5, 20);

private Q_SLOTS:
    void tables()
    {
        QCOMPARE(LuxurySpendingService::essentialCategories().size(), 12);
        QCOMPARE(LuxurySpendingService::luxuryCategories().size(), 9);
        QCOMPARE(LuxurySpendingService::luxuryThreshold(), Decimal(100));
    }

    void noMonthExpenses_data()
    {
        QTest::addColumn<QList<Transaction>>("transactions");
        QTest::newRow("nothing") << QList<Transaction>{};
        // The 500 is income and above zero; the other three are expenses that the summary must
        // leave out because of their category, or because they have none.
        QTest::newRow("income, transfers, savings, uncategorised")
            << QList<Transaction>{make(m_reference, "500", QStringLiteral("Employer"), C::salary),
                                  spend(QStringLiteral("50"), C::transfers), spend(QStringLiteral("50"), C::savings),
                                  spend(QStringLiteral("50"), std::nullopt)};
        // One minute before May begins, so an otherwise countable housing expense falls just
        // outside the month.
        QTest::newRow("another month") << QList<Transaction>{spend(QStringLiteral("50"), C::housing, at(2025, 4, 30, 23, 59))};
        // A travel expense of 70 in the right month would count; the linked goal alone is what
        // takes it out.
        Line linked{m_reference, dec("-70"), QStringLiteral("Bank"), C::travel};
        linked.linkedGoalId = QUuid::createUuid();
        QTest::newRow("goal-linked") << QList<Transaction>{make(linked)};
    }
    void noMonthExpenses()
    {
        QFETCH(QList<Transaction>, transactions);
        const LuxurySpendingSummary s = LuxurySpendingService::summary(transactions, m_reference, zone());
        // With nothing to count the whole summary must equal a default-constructed one, not just
        // carry a cleared flag.
        QCOMPARE(s, LuxurySpendingSummary());
        QVERIFY(!s.hasEnoughData);
    }

    void tiers_data()
    {
        QTest::addColumn<QList<Transaction>>("transactions");
        QTest::addColumn<QString>("essential");
        QTest::addColumn<QString>("discretionary");
        QTest::addColumn<QString>("luxury");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("percentage");
        // The luxury threshold is strict: 100 is still discretionary, and the next row's 100.01
        // moves the full amount, not the excess, to luxury.
        QTest::newRow("dinner of exactly 100") << QList<Transaction>{spend(QStringLiteral("100"), C::restaurants)}
                                               << "0" << "100" << "0" << 0 << 100;
        // The percentage is 100 although the discretionary total is 0, so it covers discretionary
        // and luxury spending together.
        QTest::newRow("dinner of 100.01") << QList<Transaction>{spend(QStringLiteral("100.01"), C::restaurants)}
                                          << "0" << "0" << "100.01" << 1 << 100;
        QTest::newRow("rent 700, dinner 100: 12.5 rounds to 13")
            << QList<Transaction>{spend(QStringLiteral("700"), C::housing), spend(QStringLiteral("100"), C::restaurants)}
            << "700" << "100" << "0" << 0 << 13;
        // The month has an expense, so hasEnoughData is true, yet all tiers are 0 and the
        // percentage must come out as 0 with nothing to divide by.
        QTest::newRow("charity counts in no tier") << QList<Transaction>{spend(QStringLiteral("500"), C::charity)}
                                                   << "0" << "0" << "0" << 0 << 0;
        // 29 of 100 exactly, with a floating-point product that would read 28.99…
        QTest::newRow("29 %") << QList<Transaction>{spend(QStringLiteral("71"), C::groceries),
                                                   spend(QStringLiteral("29"), C::shopping)}
                              << "71" << "29" << "0" << 0 << 29;
        // 1 of 200 is 0.5 %, which must show as 1 and not vanish to 0.
        QTest::newRow("0.5 % rounds up") << QList<Transaction>{spend(QStringLiteral("199"), C::groceries),
                                                              spend(QStringLiteral("1"), C::shopping)}
                                         << "199" << "1" << "0" << 0 << 1;
    }
    void tiers()
    {
        QFETCH(QList<Transaction>, transactions);
        QFETCH(QString, essential);
        QFETCH(QString, discretionary);
        QFETCH(QString, luxury);
        QFETCH(int, count);
        QFETCH(int, percentage);
        const LuxurySpendingSummary s = LuxurySpendingService::summary(transactions, m_reference, zone());
        QVERIFY(s.hasEnoughData);
        QCOMPARE(s.essentialTotal, dec(essential.toLatin1()));
        QCOMPARE(s.discretionaryTotal, dec(discretionary.toLatin1()));
        QCOMPARE(s.luxuryTotal, dec(luxury.toLatin1()));
        QCOMPARE(s.luxuryTransactionCount, count);
        QCOMPARE(s.discretionaryPercentage, percentage);
        QCOMPARE(s.totalSpending(), s.essentialTotal + s.discretionaryTotal + s.luxuryTotal);
    }

    void topLuxuryCategories()
    {
        // Shopping ranks with 250, not 330, because its purchase of 80 stays below the threshold.
        // Gifts at 120 are luxury too but come fourth, and the list ends at three.
        const QList<Transaction> list = {spend(QStringLiteral("120"), C::gifts), spend(QStringLiteral("180"), C::restaurants),
                                         spend(QStringLiteral("250"), C::shopping), spend(QStringLiteral("80"), C::shopping),
                                         spend(QStringLiteral("400"), C::travel)};
        const LuxurySpendingSummary s = LuxurySpendingService::summary(list, m_reference, zone());
        QCOMPARE(s.topLuxuryCategories,
                 (QList<LuxurySpendingSummary::CategoryAmount>{{C::travel, Decimal(400)},
                                                               {C::shopping, Decimal(250)},
                                                               {C::restaurants, Decimal(180)}}));
        // Equal sums: declaration order.
        const QList<Transaction> tie = {spend(QStringLiteral("150"), C::travel), spend(QStringLiteral("150"), C::restaurants)};
        // Travel comes first in the input, so a result in input order would fail here.
        QCOMPARE(LuxurySpendingService::summary(tie, m_reference, zone()).topLuxuryCategories.first().category,
                 C::restaurants);
    }
};

QTEST_GUILESS_MAIN(TestLuxurySpendingService)
#include "tst_LuxurySpendingService.moc"
