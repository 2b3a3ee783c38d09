/*
 * Checks which wins the service under test reports for small hand-built ledgers. The tests share a
 * reference time just inside March 2025, so February is the month compared against and March the
 * month being judged. Helpers build signed transactions, and others pull the win types, or the
 * first win of one type, out of a result. Most checks are table-driven: a _data slot declares
 * columns that the slot of the same name fetches by those names, with -1 or an empty text meaning
 * that no win is expected.
 */
#include "AnalysisTesting.h"

#include "guidance/PositiveReinforcementService.h"

#include <QHashSeed>
#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;
using Limits = QHash<TransactionCategory, Decimal>;

namespace {

// Amounts are passed as positive text and negated here, so "10" becomes -10, money out. Passing
// std::nullopt gives an uncategorised spending.
Transaction spend(const QDateTime &date, const QString &amount, std::optional<C> category = C::groceries)
{
    return make(Line{date, -dec(amount.toLatin1()), QStringLiteral("Shop"), category});
}

Transaction income(const QDateTime &date, const QString &amount)
{
    return make(Line{date, dec(amount.toLatin1()), QStringLiteral("Employer"), C::salary});
}

// Keeps the order of the result, so comparing the whole list also catches an extra or misplaced
// win.
QList<WinType> types(const PositiveReinforcementResult &result)
{
    QList<WinType> list;
    for (const FinancialWin &w : result.wins)
        list.append(w.type());
    return list;
}

// Returns the first match, so a second win of the same type would go unnoticed here; use types()
// where that matters.
std::optional<FinancialWin> find(const PositiveReinforcementResult &result, WinType type)
{
    for (const FinancialWin &w : result.wins) {
        if (w.type() == type)
            return w;
    }
    return std::nullopt;
}

} // namespace

// The reference lies half an hour into 1 March, and many March transactions are dated at that very
// instant, so they must count as the current month.
class TestPositiveReinforcementService : public QObject
{
    Q_OBJECT

    const QDateTime m_reference = at(2025, 3, 1, 0, 30);
    // Last month's spending that makes the comparison possible.
    const Transaction m_february = spend(at(2025, 2, 10), QStringLiteral("1"), C::health);

private Q_SLOTS:
    // Each row is a February that holds transactions but no spending that counts for the
    // comparison, which must come out like an empty month.
    void nothingToCompareWith_data()
    {
        QTest::addColumn<QList<Transaction>>("february");
        QTest::newRow("no money out") << QList<Transaction>{income(at(2025, 2, 5), QStringLiteral("100"))};
        QTest::newRow("uncategorised") << QList<Transaction>{spend(at(2025, 2, 5), QStringLiteral("10"), std::nullopt)};
        QTest::newRow("transfer") << QList<Transaction>{spend(at(2025, 2, 5), QStringLiteral("10"), C::transfers)};
        QTest::newRow("income kind") << QList<Transaction>{spend(at(2025, 2, 5), QStringLiteral("10"), C::refunds)};
        // The category alone would count as spending; the goal id is what rules the row out. Its
        // value is irrelevant, so a new one will do.
        Line linked{at(2025, 2, 5), dec("-10"), QStringLiteral("Bank"), C::groceries};
        linked.linkedGoalId = QUuid::createUuid();
        QTest::newRow("goal-linked") << QList<Transaction>{make(linked)};
    }
    void nothingToCompareWith()
    {
        QFETCH(QList<Transaction>, february);
        // On its own this March would earn wins: 10 is under the groceries limit of 500, and 990
        // of 1000 saved is 99 %. The empty result therefore comes from February.
        const QList<Transaction> march = {income(m_reference, QStringLiteral("1000")),
                                          spend(m_reference, QStringLiteral("10"))};
        const PositiveReinforcementResult result = PositiveReinforcementService::wins(
            february + march, Limits{{C::groceries, Decimal(500)}}, m_reference);
        QVERIFY(result.wins.isEmpty());
        QVERIFY(!result.hasEnoughData);
    }

    // Under means strictly under. With 100, 20 and 30 spent against limits of 100, two of three
    // count, which is adherence but not a perfect month; with 100, 200 and 30 only one does, and
    // neither win is given.
    void budgets_data()
    {
        QTest::addColumn<QList<int>>("spent");  // of limits 100 each
        QTest::addColumn<int>("type");          // -1: none
        QTest::addColumn<int>("count");
        QTest::newRow("all strictly under") << QList<int>{10, 20, 99} << int(WinType::perfectBudgetMonth) << 3;
        QTest::newRow("one exactly at its limit") << QList<int>{100, 20, 30} << int(WinType::budgetAdherence) << 2;
        QTest::newRow("only one under") << QList<int>{100, 200, 30} << -1 << 0;
    }
    void budgets()
    {
        QFETCH(QList<int>, spent);
        QFETCH(int, type);
        QFETCH(int, count);
        const QList<C> categories = {C::groceries, C::restaurants, C::shopping};
        Limits limits;
        QList<Transaction> all = {m_february};
        for (int i = 0; i < 3; ++i) {
            limits.insert(categories[i], Decimal(100));
            all.append(spend(m_reference, QString::number(spent[i]), categories[i]));
        }
        const PositiveReinforcementResult result = PositiveReinforcementService::wins(all, limits, m_reference);
        QVERIFY(result.hasEnoughData);
        // Both types are looked up for every row, because a perfect month must not be reported as
        // plain adherence as well.
        const bool perfect = find(result, WinType::perfectBudgetMonth).has_value();
        const bool adherence = find(result, WinType::budgetAdherence).has_value();
        QCOMPARE(perfect, type == int(WinType::perfectBudgetMonth));
        QCOMPARE(adherence, type == int(WinType::budgetAdherence));
        // The comparisons above leave the slot on failure, so the win is known to exist when it is
        // dereferenced here.
        if (type >= 0) {
            const FinancialWin w = *find(result, WinType(type));
            QCOMPARE(w.count(), count);
            QCOMPARE(w.total(), 3);
        }
    }

    // The lowest rate that wins is pinned between the first two rows: 150 of 1000 saved is 15 %
    // and wins, 140 is 14 % and does not.
    void savingsRate_data()
    {
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("spending");
        QTest::addColumn<int>("percent");  // -1: no win
        QTest::newRow("1000 / 850") << "1000" << "850" << 15;
        QTest::newRow("1000 / 860") << "1000" << "860" << -1;
        // 0.29 × 100 is 28.999… in floating point.
        QTest::newRow("1000 / 710") << "1000" << "710" << 29;
        QTest::newRow("100 / 43") << "100" << "43" << 57;
        QTest::newRow("no income") << "0" << "100" << -1;
    }
    void savingsRate()
    {
        QFETCH(QString, income);
        QFETCH(QString, spending);
        QFETCH(int, percent);
        // The March spending has no category, yet it still counts against the income.
        QList<Transaction> all = {m_february, spend(m_reference, spending, std::nullopt)};
        // The fetched variable hides the helper of the same name, hence the :: below. A "0" adds
        // no income transaction at all.
        if (income != u"0")
            all.append(::income(m_reference, income));
        const std::optional<FinancialWin> w =
            find(PositiveReinforcementService::wins(all, Limits{}, m_reference), WinType::goodSavingsRate);
        QCOMPARE(w.has_value(), percent >= 0);
        if (w) {
            QCOMPARE(w->percent(), percent);
            QCOMPARE(w->iconName(), QStringLiteral("chart.line.uptrend.xyaxis"));
        }
    }

    // A fall must be large both in money and in share. 30 of 200 is 15 % and wins; 19 of 100 is 19
    // % but too little money; 100 of 1000 is only 10 %; 20 of 133.33 is about 15.0004 % and wins.
    void spendingDecrease_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("now");  // "0": nothing
        QTest::addColumn<QString>("amount");  // empty: no win
        QTest::newRow("200 to 170") << "200" << "170" << "30";
        QTest::newRow("100 to 81") << "100" << "81" << "";
        QTest::newRow("1000 to 900") << "1000" << "900" << "";
        QTest::newRow("50 to nothing") << "50" << "0" << "50";
        QTest::newRow("133.33 to 113.33: share just above") << "133.33" << "113.33" << "20";
    }
    void spendingDecrease()
    {
        QFETCH(QString, before);
        QFETCH(QString, now);
        QFETCH(QString, amount);
        // This February spending makes the comparison possible by itself, so m_february is not
        // needed.
        QList<Transaction> all = {spend(at(2025, 2, 5), before, C::restaurants)};
        if (now != u"0")
            all.append(spend(m_reference, now, C::restaurants));
        const std::optional<FinancialWin> w =
            find(PositiveReinforcementService::wins(all, Limits{}, m_reference), WinType::spendingDecrease);
        QCOMPARE(w.has_value(), !amount.isEmpty());
        if (w) {
            QCOMPARE(w->amount(), dec(amount.toLatin1()));
            QCOMPARE(w->category(), C::restaurants);
        }
    }

    void largerDecreaseWinsAndTiesAreDeterministic()
    {
        // Down 60 (share 0.2) against down 40 (share 0.8): the first wins.
        const QList<Transaction> all = {spend(at(2025, 2, 5), QStringLiteral("300"), C::shopping),
                                        spend(at(2025, 2, 5), QStringLiteral("50"), C::restaurants),
                                        spend(m_reference, QStringLiteral("240"), C::shopping),
                                        spend(m_reference, QStringLiteral("10"), C::restaurants)};
        QCOMPARE(find(PositiveReinforcementService::wins(all, Limits{}, m_reference), WinType::spendingDecrease)
                     ->category(),
                 C::shopping);

        // Equal decreases: the earlier category in declaration order, under any hash seed.
        const QList<Transaction> tie = {spend(at(2025, 2, 5), QStringLiteral("100"), C::travel),
                                        spend(at(2025, 2, 5), QStringLiteral("100"), C::restaurants),
                                        spend(at(2025, 2, 5), QStringLiteral("100"), C::gifts)};
        // The global seed changes the iteration order of a QHash, so a winner picked by that order
        // could differ between the passes. Restaurants stands second in the list, so taking the
        // first entry would fail too. The random seed comes last and stays in force for later
        // slots.
        for (bool deterministic : {true, false}) {
            if (deterministic)
                QHashSeed::setDeterministicGlobalSeed();
            else
                QHashSeed::resetRandomGlobalSeed();
            const std::optional<FinancialWin> w =
                find(PositiveReinforcementService::wins(tie, Limits{}, m_reference), WinType::spendingDecrease);
            QCOMPARE(w->category(), C::restaurants);
        }
    }

    void threeWinsInOrder()
    {
        // One category earns all three: 100 is under the limit of 150, 900 of 1000 is saved, and
        // restaurants falls by 100 from 200.
        const QList<Transaction> all = {spend(at(2025, 2, 5), QStringLiteral("200"), C::restaurants),
                                        income(m_reference, QStringLiteral("1000")),
                                        spend(m_reference, QStringLiteral("100"), C::restaurants)};
        const PositiveReinforcementResult result =
            PositiveReinforcementService::wins(all, Limits{{C::restaurants, Decimal(150)}}, m_reference);
        QCOMPARE(types(result), (QList<WinType>{WinType::perfectBudgetMonth, WinType::goodSavingsRate,
                                                WinType::spendingDecrease}));
        QVERIFY(result.wins[0].id() != result.wins[1].id());
    }

    void snapshotForm()
    {
        AlertSettingsSnapshot snapshot;
        snapshot.limits = {{C::groceries, Decimal(100)}};
        // Health falls from 1 to nothing, a full 100 %, but the sum is too small for a
        // spendingDecrease win, so the budget win stands alone.
        const QList<Transaction> all = {m_february, spend(m_reference, QStringLiteral("10"))};
        QCOMPARE(types(PositiveReinforcementService::wins(all, snapshot, m_reference)),
                 QList<WinType>{WinType::perfectBudgetMonth});
    }
};

// Runs the slots without a GUI application. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPositiveReinforcementService)
#include "tst_PositiveReinforcementService.moc"
