#include "core/Clock.h"
#include "model/SavingsGoal.h"
#include "model/SavingsGoalColor.h"
#include "model/SavingsGoalIcon.h"

#include <QtTest>

namespace {
QDateTime local(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

SavingsGoal goal(const char *target, const char *current, std::optional<QDateTime> deadline = std::nullopt,
                 bool completed = false)
{
    return SavingsGoal(QUuid::createUuid(), QStringLiteral("Goal"), *Decimal::parse(QString::fromLatin1(target)),
                       *Decimal::parse(QString::fromLatin1(current)), QStringLiteral("EUR"), deadline, completed,
                       false, Clock::now(), Clock::now(), std::nullopt, QStringLiteral("star.fill"),
                       QStringLiteral("#4078D9"), std::nullopt, false, std::nullopt);
}

Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}
} // namespace

class TestSavingsGoal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Clock::reset(); }

    void progress_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("current");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("capped");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("remaining");
        QTest::newRow("zero target") << "0" << "50" << 0.0 << 0.0 << 0 << "0";
        QTest::newRow("beyond target") << "200" << "300" << 1.5 << 1.0 << 150 << "0";
        QTest::newRow("half rounds away") << "800" << "100" << 0.125 << 0.125 << 13 << "700";
        QTest::newRow("negative saved") << "800" << "-100" << -0.125 << -0.125 << -13 << "900";
        QTest::newRow("tiny target") << "0.0000000000000000000000000000000001" << "99999999999999999999999999999"
                                     << 0.0 << 1.0 << 0 << "0";
    }

    void progress()
    {
        QFETCH(QString, target);
        QFETCH(QString, current);
        QFETCH(double, ratio);
        QFETCH(double, capped);
        QFETCH(int, percent);
        QFETCH(QString, remaining);
        const SavingsGoal g = goal(target.toLatin1(), current.toLatin1());
        if (QTest::currentDataTag() != QByteArray("tiny target")) {
            QCOMPARE(g.progressRatio(), ratio);
            QCOMPARE(g.progressPercent(), percent);
        } else {
            // A percentage far beyond the integer range still gives a value, never undefined behaviour.
            (void)g.progressPercent();
        }
        QCOMPARE(g.progress(), capped);
        QCOMPARE(g.remainingAmount().toString(), remaining);
    }

    void deadline_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("deadline");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("overdue");
        QTest::newRow("late today") << local(2026, 6, 10, 9) << local(2026, 6, 10, 23, 59) << false << 0 << false;
        QTest::newRow("just after midnight") << local(2026, 6, 10, 23) << local(2026, 6, 11, 0, 1) << false << 1
                                             << false;
        QTest::newRow("yesterday") << local(2026, 6, 10, 9) << local(2026, 6, 9, 23) << false << -1 << true;
        QTest::newRow("yesterday, completed") << local(2026, 6, 10, 9) << local(2026, 6, 9, 23) << true << -1
                                              << false;
        // Brussels moves to summer time on 29 March 2026: that day has 23 hours.
        QTest::newRow("spring forward") << local(2026, 3, 28, 23, 30) << local(2026, 3, 30, 0, 15) << false << 2
                                        << false;
        QTest::newRow("fall back") << local(2026, 10, 24, 0, 30) << local(2026, 10, 26, 23, 45) << false << 2
                                   << false;
    }

    void deadline()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, deadline);
        QFETCH(bool, completed);
        QFETCH(int, days);
        QFETCH(bool, overdue);
        Clock::setFixed(now);
        const SavingsGoal g = goal("1000", "700", deadline, completed);
        QCOMPARE(g.daysRemaining(), std::optional<int>(days));
        QCOMPARE(g.isOverdue(), overdue);
        if (days <= 0)
            QCOMPARE(g.dailyAmountNeeded(), std::nullopt);
    }

    void dailyAmount()
    {
        Clock::setFixed(local(2026, 6, 1, 10));
        QCOMPARE(goal("1000", "700", local(2026, 7, 1, 8)).dailyAmountNeeded(), std::optional<Decimal>(dec("10")));
        QCOMPARE(goal("1000", "1000", local(2026, 7, 1, 8)).dailyAmountNeeded(), std::nullopt);
        QCOMPARE(goal("1000", "700").dailyAmountNeeded(), std::nullopt);
        QCOMPARE(goal("1000", "700").daysRemaining(), std::nullopt);
    }

    void emergencyFund_data()
    {
        QTest::addColumn<int>("months"); // -1: none
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("targetMonths");
        QTest::addColumn<QString>("targetAmount");
        QTest::addColumn<double>("covered");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<double>("monthsRemaining");
        QTest::addColumn<bool>("complete");
        QTest::newRow("three months") << 3 << "2000" << "1500" << 3 << "6000" << 0.75 << 0.25 << "4500" << 2.25
                                      << false;
        QTest::newRow("no target months") << -1 << "2000" << "1500" << 6 << "0" << 0.75 << 0.0 << "0" << 5.25
                                          << false;
        QTest::newRow("no income") << 3 << "0" << "1500" << 3 << "0" << 0.0 << 0.0 << "0" << 3.0 << false;
        QTest::newRow("covered") << 3 << "2000" << "9000" << 3 << "6000" << 4.5 << 1.0 << "0" << 0.0 << true;
    }

    void emergencyFund()
    {
        QFETCH(int, months);
        QFETCH(QString, income);
        QFETCH(QString, saved);
        SavingsGoal g = goal("0", saved.toLatin1());
        g.isEmergencyFund = true;
        if (months >= 0)
            g.targetMonths = months;
        const EmergencyFundProgress p(g, dec(income.toLatin1()));
        QTEST(p.targetMonths(), "targetMonths");
        QTEST(p.targetAmount().toString(), "targetAmount");
        QTEST(p.monthsCovered(), "covered");
        QTEST(p.fraction(), "fraction");
        QTEST(p.remainingAmount().toString(), "remaining");
        QTEST(p.monthsRemaining(), "monthsRemaining");
        QTEST(p.isComplete(), "complete");
    }

    void iconsAndColours()
    {
        QCOMPARE(allCases<SavingsGoalIcon>().size(), 16);
        QCOMPARE(rawValue(SavingsGoalIcon::dollarsign), QStringLiteral("dollarsign.circle.fill"));
        QCOMPARE(fromRawValue<SavingsGoalIcon>(u"guitars.fill"), std::optional(SavingsGoalIcon::guitars));
        QCOMPARE(fromRawValue<SavingsGoalIcon>(u"guitars"), std::nullopt);
        QCOMPARE(allCases<SavingsGoalColor>().size(), 8);
        QCOMPARE(fromRawValue<SavingsGoalColor>(u"#4078D9"), std::optional(SavingsGoalColor::blue));
        QCOMPARE(fromRawValue<SavingsGoalColor>(u"#4078d9"), std::nullopt);
        QCOMPARE(displayName(SavingsGoalColor::indigo), QStringLiteral("Indigo"));
        QCOMPARE(color(SavingsGoalColor::red), QColor(0xE7, 0x4C, 0x3C));

        SavingsGoal g = goal("10", "1");
        g.colorHex.clear();
        QCOMPARE(g.color(), QColor(0, 122, 255));
        g.colorHex = QStringLiteral("#34B36A");
        QCOMPARE(g.color(), QColor(0x34, 0xB3, 0x6A));
    }
};

QTEST_GUILESS_MAIN(TestSavingsGoal)
#include "tst_SavingsGoal.moc"
