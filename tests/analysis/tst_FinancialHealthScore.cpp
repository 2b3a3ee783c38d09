/*
 * Checks the rules around the health score: the band a score falls in, the choice of the weakest
 * component, the weighting of one component, and the raw values and texts of grades and kinds. The
 * scores are given by hand, so nothing here depends on transactions. The last test changes the
 * default locale, which the shown names follow.
 */
#include "analysis/FinancialHealthScore.h"

#include <QLocale>
#include <QTest>

using Grade = FinancialHealthScore::Grade;
using Kind = FinancialHealthScore::Kind;

class TestFinancialHealthScore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grades_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("color");
        // The bands are tested on both sides of their limits: 39 is still poor and 40 already
        // fair, and 59 and 60, 74 and 75 part in the same way. A score below zero falls in the
        // lowest band.
        const QList<std::tuple<int, const char *, const char *>> rows = {
            {0, "poor", "red"},       {39, "poor", "red"},    {40, "fair", "orange"},
            {59, "fair", "orange"},   {60, "good", "yellow"}, {74, "good", "yellow"},
            {75, "excellent", "green"}, {100, "excellent", "green"}, {-5, "poor", "red"},
        };
        for (const auto &[score, grade, color] : rows)
            QTest::newRow(QByteArray::number(score).constData()) << score << grade << color;
    }
    void grades()
    {
        QFETCH(int, score);
        QFETCH(QString, grade);
        QFETCH(QString, color);
        const Grade band = FinancialHealthScore::gradeFor(score);
        QCOMPARE(rawValue(band), grade);
        QCOMPARE(colorName(band), color);
        // The raw text has to read back to the same grade.
        QCOMPARE(fromRawValue<Grade>(grade), band);
    }

    void weakest_data()
    {
        QTest::addColumn<QList<int>>("scores");
        QTest::addColumn<int>("weakest");  // -1: none
        // The score 40 stands at index 1 and 2; a later component takes over only when its score
        // is strictly lower.
        QTest::newRow("tie keeps the earlier") << QList<int>{70, 40, 40, 90} << 1;
        QTest::newRow("last") << QList<int>{70, 60, 50, 20} << 3;
        QTest::newRow("one") << QList<int>{55} << 0;
        QTest::newRow("none") << QList<int>{} << -1;
    }
    void weakest()
    {
        QFETCH(QList<int>, scores);
        QFETCH(int, weakest);
        FinancialHealthScore record;
        // The kind is taken by position and there are four kinds, so a row can hold at most four
        // scores. Kind and text differ per index, which lets the comparison below tell two
        // components with equal scores apart.
        for (qsizetype i = 0; i < scores.size(); ++i)
            record.components.append({allCases<Kind>()[i], scores[i], 0.25, QStringLiteral("%1").arg(i), {}, {}});
        const std::optional<FinancialHealthScore::Component> found = record.weakestComponent();
        // A failed QCOMPARE leaves the function, so the index -1 is not used below.
        QCOMPARE(found.has_value(), weakest >= 0);
        if (found)
            QCOMPARE(*found, record.components[weakest]);
    }

    void weightedScore()
    {
        const FinancialHealthScore::Component component{Kind::savingsRate, 80, 0.3, QStringLiteral("25%"), {}, {}};
        // 80 * 0.3 = 24; the tolerance is needed because 0.3 has no exact binary form.
        QVERIFY(qAbs(component.weightedScore() - 24.0) < 1e-12);
    }

    // Raw values match exactly, case included, and the keys of the texts are refused.
    void rawValues_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("isGrade");
        QTest::addColumn<bool>("isKind");
        QTest::newRow("fair") << "fair" << true << false;
        QTest::newRow("capitalised grade") << "Fair" << false << false;
        QTest::newRow("grade key") << "grade_fair" << false << false;
        QTest::newRow("savingsRate") << "savingsRate" << false << true;
        QTest::newRow("capitalised kind") << "SavingsRate" << false << false;
        QTest::newRow("kind key") << "savings_rate" << false << false;
    }
    void rawValues()
    {
        QFETCH(QString, raw);
        QFETCH(bool, isGrade);
        QFETCH(bool, isKind);
        QCOMPARE(fromRawValue<Grade>(raw).has_value(), isGrade);
        QCOMPARE(fromRawValue<Kind>(raw).has_value(), isKind);
    }

    void kindsInOrderWithTexts()
    {
        QStringList raws;
        for (Kind kind : allCases<Kind>())
            raws.append(rawValue(kind));
        // Pins both the spelling and the order of the kinds.
        QCOMPARE(raws, (QStringList{"savingsRate", "budgetAdherence", "spendingControl", "billReadiness"}));
        QCOMPARE(iconName(Kind::spendingControl), QStringLiteral("chart.line.downtrend.xyaxis"));
        QLocale::setDefault(QLocale(QStringLiteral("nl_BE")));
        // The name follows the default locale at the time of the call, so the Dutch text is kept
        // before English is set.
        const QString dutch = displayName(Grade::poor);
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QCOMPARE(displayName(Grade::poor), QStringLiteral("Poor"));
        QVERIFY(dutch != displayName(Grade::poor));
        QCOMPARE(displayName(Kind::billReadiness), QStringLiteral("Bill Readiness"));
    }
};

QTEST_GUILESS_MAIN(TestFinancialHealthScore)
#include "tst_FinancialHealthScore.moc"
