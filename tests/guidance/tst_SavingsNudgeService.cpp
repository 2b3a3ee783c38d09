/*
 * Checks the nudge that compares this month's spending in a category with the average of earlier
 * months and names the category with the largest saving. Transactions are built by spend() and go
 * through nudge(), which passes 20 May 2025 as the reference, so May is the running month and
 * February to April are the history. thinHistory() covers too little history, groceriesExample()
 * one full calculation, and savings() the threshold, rounding and ties.
 */
#include "AnalysisTesting.h"

#include "guidance/SavingsNudgeService.h"

#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;

namespace {

QTimeZone zone() { return QTimeZone::systemTimeZone(); }

// The amount is written positive and negated here, so a row reads as money spent. The day is
// always the 10th, before the reference day in May.
Transaction spend(int month, const QString &amount, std::optional<C> category = C::groceries)
{
    return make(Line{at(2025, month, 10), -dec(amount.toLatin1()), QStringLiteral("Shop"), category});
}

} // namespace

class TestSavingsNudgeService : public QObject
{
    Q_OBJECT

    const QDateTime m_reference = at(2025, 5, 20);

    std::optional<SavingsNudge> nudge(const QList<Transaction> &list) const
    {
        return SavingsNudgeService::nudges(list, m_reference, zone());
    }

private Q_SLOTS:
    // Two earlier months with spending that counts are needed before there is an average to
    // compare with. Each row falls short of that in a different way.
    void thinHistory_data()
    {
        QTest::addColumn<QList<Transaction>>("transactions");
        QTest::newRow("only the reference month") << QList<Transaction>{spend(5, QStringLiteral("10"))};
        QTest::newRow("one previous month") << QList<Transaction>{spend(4, QStringLiteral("300"))};
        // March holds a salary and no spending, so it does not count as a month with data and
        // April stands alone.
        QTest::newRow("a month of income only")
            << QList<Transaction>{spend(4, QStringLiteral("300")),
                                  make(at(2025, 3, 1), "2000", QStringLiteral("Employer"), C::salary)};
        // Three earlier months hold transactions, but those of March and February are a transfer
        // and a saving. Leaving them out reduces the history to April.
        QTest::newRow("transfers and savings never count")
            << QList<Transaction>{spend(4, QStringLiteral("300")), spend(3, QStringLiteral("300"), C::transfers),
                                  spend(2, QStringLiteral("300"), C::savings)};
    }
    void thinHistory()
    {
        QFETCH(QList<Transaction>, transactions);
        QVERIFY(!nudge(transactions));
    }

    void groceriesExample()
    {
        // The average is (300 + 360 + 330) / 3 = 330, and 330 - 250 = 80 is saved. May must stay
        // out of the average: with it the result would be 1240 / 4 = 310.
        const QList<Transaction> list = {spend(2, QStringLiteral("300")), spend(3, QStringLiteral("360")),
                                         spend(4, QStringLiteral("330")), spend(5, QStringLiteral("250"))};
        const std::optional<SavingsNudge> n = nudge(list);
        QVERIFY(n);
        QCOMPARE(n->category(), C::groceries);
        QCOMPARE(n->savedAmount(), Decimal(80));
        QCOMPARE(n->currentAmount(), Decimal(250));
        QCOMPARE(n->averageAmount(), Decimal(330));
        // The nudge carries the start of the month, 1 May at midnight in the given zone, and not
        // the reference moment of 20 May.
        QCOMPARE(n->currentMonth(), CalendarDates::startOfDay(QDate(2025, 5, 1), zone()));
    }

    void savings_data()
    {
        QTest::addColumn<QList<Transaction>>("transactions");
        QTest::addColumn<int>("category");  // -1: none
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("average");
        // (40 + 60) / 2 = 50, and with nothing spent in May the whole average counts as saved.
        QTest::newRow("nothing spent this month")
            << QList<Transaction>{spend(3, QStringLiteral("40")), spend(4, QStringLiteral("60"))} << int(C::groceries)
            << "50" << "50";
        // Restaurants in one month of three with data: averaged over three.
        QTest::newRow("over all months with data")
            << QList<Transaction>{spend(2, QStringLiteral("90"), C::restaurants), spend(3, QStringLiteral("1"), C::health),
                                  spend(4, QStringLiteral("1"), C::health)}
            << int(C::restaurants) << "30" << "30";
        // Groceries save 80.4, rounded to 80, and restaurants 80.6, rounded to 81, so restaurants
        // win. The saving is reported rounded, the average as it is.
        QTest::newRow("80.4 against 80.6")
            << QList<Transaction>{spend(3, QStringLiteral("80.4")), spend(4, QStringLiteral("80.4")),
                                  spend(3, QStringLiteral("80.6"), C::restaurants),
                                  spend(4, QStringLiteral("80.6"), C::restaurants)}
            << int(C::restaurants) << "81" << "80.6";
        // 4.99 would round to 5, yet there is no nudge: the minimum of 5 is tested before
        // rounding.
        QTest::newRow("4.99") << QList<Transaction>{spend(3, QStringLiteral("4.99")), spend(4, QStringLiteral("4.99"))}
                              << -1 << "" << "";
        QTest::newRow("exactly 5") << QList<Transaction>{spend(3, QStringLiteral("5")), spend(4, QStringLiteral("5"))}
                                   << int(C::groceries) << "5" << "5";
        QTest::newRow("5.5 rounds to 6")
            << QList<Transaction>{spend(3, QStringLiteral("5.5")), spend(4, QStringLiteral("5.5"))} << int(C::groceries)
            << "6" << "5.5";
        QTest::newRow("4.6 is skipped") << QList<Transaction>{spend(3, QStringLiteral("4.6")), spend(4, QStringLiteral("4.6"))}
                                        << -1 << "" << "";
        // The average is 50 and 60 is spent, a difference of -10. Spending more than usual gives
        // no nudge at all, not one with a negative saving.
        QTest::newRow("spending above the average")
            << QList<Transaction>{spend(3, QStringLiteral("50")), spend(4, QStringLiteral("50")),
                                  spend(5, QStringLiteral("60"))}
            << -1 << "" << "";
        // Both categories save 20 and travel comes first in the list, yet restaurants is chosen.
        // The order in the category enum settles a tie, so reordering that enum can change the
        // result.
        QTest::newRow("equal rounded savings: declaration order")
            << QList<Transaction>{spend(3, QStringLiteral("20"), C::travel), spend(4, QStringLiteral("20"), C::travel),
                                  spend(3, QStringLiteral("20"), C::restaurants),
                                  spend(4, QStringLiteral("20"), C::restaurants)}
            << int(C::restaurants) << "20" << "20";
        // 100 / 3 = 33.33..., reported as 33. The average has no finite decimal form, so its
        // column stays empty and savings() skips that check. Health averages 2 / 3, far below the
        // minimum.
        QTest::newRow("a third of 100")
            << QList<Transaction>{spend(2, QStringLiteral("100")), spend(3, QStringLiteral("1"), C::health),
                                  spend(4, QStringLiteral("1"), C::health)}
            << int(C::groceries) << "33" << "";
    }
    void savings()
    {
        QFETCH(QList<Transaction>, transactions);
        QFETCH(int, category);
        QFETCH(QString, saved);
        QFETCH(QString, average);
        const std::optional<SavingsNudge> n = nudge(transactions);
        // A category of -1 expects no nudge; the other two columns are then not read.
        QCOMPARE(n.has_value(), category >= 0);
        if (n) {
            QCOMPARE(int(n->category()), category);
            QCOMPARE(n->savedAmount(), dec(saved.toLatin1()));
            if (!average.isEmpty())
                QCOMPARE(n->averageAmount(), dec(average.toLatin1()));
        }
    }
};

QTEST_GUILESS_MAIN(TestSavingsNudgeService)
#include "tst_SavingsNudgeService.moc"
