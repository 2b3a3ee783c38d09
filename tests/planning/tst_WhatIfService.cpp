#include "planning/WhatIfService.h"

#include "DecimalTesting.h"
#include "PlanningTesting.h"

#include <QTest>

using namespace planning_testing;
using Cat = TransactionCategory;

namespace {

const QDateTime reference = at(2025, 7, 15);
const QTimeZone zone = QTimeZone::systemTimeZone();

SavingsGoal goal(const QString &name, const char *target, const char *current, bool completed = false,
                 bool archived = false)
{
    return SavingsGoal(QUuid::createUuid(), name, dec(target), dec(current), QStringLiteral("EUR"), std::nullopt,
                       completed, archived, at(2025, 1, 1), at(2025, 1, 1), std::nullopt, QStringLiteral("star.fill"),
                       QStringLiteral("#4078D9"), std::nullopt, false, std::nullopt);
}

WhatIfScenario idea(ScenarioType type, const char *monthly)
{
    WhatIfScenario s;
    s.id = QUuid::createUuid();
    s.type = type;
    s.monthlySavings = dec(monthly);
    s.yearlySavings = s.monthlySavings * 12;
    return s;
}

}  // namespace

Q_DECLARE_METATYPE(WhatIfScenario)
Q_DECLARE_METATYPE(SavingsGoal)

class TestWhatIfService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void monthsOfData_data()
    {
        QTest::addColumn<QList<Transaction>>("lines");
        QTest::addColumn<int>("months");
        QTest::newRow("none") << QList<Transaction>{} << 0;
        QTest::newRow("two months, the reference month aside")
            << QList<Transaction>{line(at(2025, 6, 3), "-5"), line(at(2025, 6, 9), "-5"), line(at(2025, 4, 3), "-5"),
                                  line(at(2025, 7, 1), "-5")}
            << 2;
        QTest::newRow("six months back, not seven")
            << QList<Transaction>{line(at(2025, 1, 1, QTime(0, 0)), "-5"), line(at(2024, 12, 31, QTime(23, 59)), "-5")}
            << 1;
        QTest::newRow("only counted spending")
            << QList<Transaction>{line(at(2025, 6, 3), "5"), line(at(2025, 5, 3), "-5", Cat::transfers),
                                  line(at(2025, 4, 3), "-5", Cat::salary),
                                  line(at(2025, 3, 3), "-5", std::nullopt, QUuid::createUuid()),
                                  line(at(2025, 2, 3), "-5", Cat::groceries)}
            << 1;
        QList<Transaction> all;
        for (int k = 1; k <= 8; ++k)
            all.append(line(reference.addMonths(-k), "-1"));
        QTest::newRow("all six") << all << 6;
    }
    void monthsOfData()
    {
        QFETCH(QList<Transaction>, lines);
        QFETCH(int, months);
        QCOMPARE(WhatIfService::monthsOfData(lines, reference, zone), months);
    }

    void goalAccelerator_data()
    {
        QTest::addColumn<QList<WhatIfScenario>>("ideas");
        QTest::addColumn<QList<SavingsGoal>>("goals");
        QTest::addColumn<QString>("goalName");  // empty: no scenario
        QTest::addColumn<int>("sooner");
        QTest::addColumn<QString>("pace");
        const QList<WhatIfScenario> hundred{idea(ScenarioType::categoryReduction, "60"),
                                            idea(ScenarioType::subscriptionAudit, "100")};
        const SavingsGoal house = goal(QStringLiteral("House"), "4000", "1200");
        QTest::newRow("4,000 holding 1,200, 100 a month: one month sooner")
            << hundred << QList<SavingsGoal>{house} << "House" << 1 << "400";
        QTest::newRow("the goal nearest completion")
            << hundred << QList<SavingsGoal>{goal(QStringLiteral("Car"), "10000", "100"), house, goal("Bike", "800", "100")}
            << "House" << 1 << "400";
        QTest::newRow("equal progress: the first goal")
            << hundred << QList<SavingsGoal>{goal(QStringLiteral("First"), "400", "100"), goal("Second", "800", "200")}
            << "First" << 6 << "33.333333333333333333333333333333333333";  // 9 months, then 3
        QTest::newRow("completed and archived goals are passed over")
            << hundred
            << QList<SavingsGoal>{goal(QStringLiteral("Done"), "4000", "3900", true),
                                  goal(QStringLiteral("Old"), "4000", "3900", false, true), house}
            << "House" << 1 << "400";
        QTest::newRow("a goal holding nothing") << hundred << QList<SavingsGoal>{goal("Empty", "4000", "0")} << "" << 0 << "";
        QTest::newRow("a goal already reached") << hundred << QList<SavingsGoal>{goal("Full", "4000", "4000")} << "" << 0
                                                << "";
        QTest::newRow("no months gained") << QList<WhatIfScenario>{idea(ScenarioType::latteFactor, "1")}
                                          << QList<SavingsGoal>{house} << "" << 0 << "";
        QTest::newRow("no ideas") << QList<WhatIfScenario>{} << QList<SavingsGoal>{house} << "" << 0 << "";
        QTest::newRow("no goals") << hundred << QList<SavingsGoal>{} << "" << 0 << "";
    }
    void goalAccelerator()
    {
        QFETCH(QList<WhatIfScenario>, ideas);
        QFETCH(QList<SavingsGoal>, goals);
        QFETCH(QString, goalName);
        QFETCH(int, sooner);
        QFETCH(QString, pace);
        const std::optional<WhatIfScenario> s = WhatIfService::goalAcceleratorScenario(ideas, goals);
        if (goalName.isEmpty()) {
            QVERIFY(!s);
            return;
        }
        QVERIFY(s);
        QCOMPARE(s->type, ScenarioType::goalAccelerator);
        QCOMPARE(s->goalName, std::optional<QString>(goalName));
        QCOMPARE(s->monthsAccelerated, std::optional<int>(sooner));
        QCOMPARE(s->monthlySavings, dec("100"));
        QCOMPARE(s->yearlySavings, dec("1200"));
        QCOMPARE(s->currentMonthlyAmount, dec(qPrintable(pace)));
        QCOMPARE(s->suggestedMonthlyAmount, dec(qPrintable(pace)) + dec("100"));
        QCOMPARE(s->iconName, QStringLiteral("target"));
        QVERIFY(!s->category);
    }
};

QTEST_APPLESS_MAIN(TestWhatIfService)
#include "tst_WhatIfService.moc"
