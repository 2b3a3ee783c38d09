/*
 * Checks how expenses are totalled per category and how the totals of two periods are compared.
 * The tests build small ledgers, run CategorySpending::ranked or CategorySpending::changes on them
 * and turn the result into one line of text, so a single comparison covers the categories, their
 * amounts and their order. The amounts of ranked are positive totals, while those of changes are
 * signed: current minus previous.
 */
#include "AnalysisTesting.h"

#include "analysis/CategorySpending.h"

#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;

namespace {

// One fixed date serves all rows, since neither call is given a period: the caller decides which
// rows belong to which list.
QDateTime d()
{
    return at(2025, 3, 10);
}

// Gives for example "groceries=80 travel=50". An empty list gives an empty string, which is what
// the rows without a change expect.
QString describe(const QList<CategorySpending::Amount> &amounts)
{
    QStringList parts;
    for (const CategorySpending::Amount &a : amounts)
        parts << rawValue(a.category) + QLatin1Char('=') + a.amount.toString();
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestCategorySpending : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlySpendingCounts()
    {
        // Any id will do. The row that carries it is otherwise an ordinary shopping expense, so it
        // drops out because of the link to a goal.
        const QUuid goal = QUuid::createUuid();
        const QList<Transaction> rows = {
            make(d(), "-40", "Colruyt", C::groceries),
            make(d(), "15", "Colruyt refund", C::groceries),    // a refund does not lower spending
            make(d(), "-100", "To savings", C::savings),
            make(d(), "-70", "To own account", C::transfers),
            make(d(), "-20", "Salary correction", C::salary),  // income category
            make(d(), "-9", "Unknown"),                          // uncategorised
            make(Line{d(), dec("-30"), QStringLiteral("Goal"), C::shopping, std::nullopt, false, goal}),
            make(d(), "0", "Zero", C::shopping),
        };
        // Only the first row counts. The total is 40 and not 40 - 15 = 25, and the zero row does
        // not create a shopping entry.
        QCOMPARE(describe(CategorySpending::ranked(rows)), QStringLiteral("groceries=40"));
    }

    void rankedTiesInDeclarationOrder()
    {
        // Appended in reverse declaration order: the result must not depend on it.
        const QList<Transaction> rows = {
            make(d(), "-25", "Bol", C::shopping),
            make(d(), "-25", "Proximus", C::telecom),
            make(d(), "-60", "Delhaize", C::groceries),
            make(d(), "-25", "Quick", C::restaurants),
        };
        // The 60 leads by amount; the three totals of 25 then follow the order of the enum.
        QCOMPARE(describe(CategorySpending::ranked(rows)),
                 QStringLiteral("groceries=60 restaurants=25 telecom=25 shopping=25"));
    }

    void changes_data()
    {
        QTest::addColumn<QList<Transaction>>("current");
        QTest::addColumn<QList<Transaction>>("previous");
        QTest::addColumn<QString>("expected");
        const QDateTime t = d();
        QTest::newRow("both empty") << QList<Transaction>() << QList<Transaction>() << QString();
        // Both sides total 30, as 10 + 20 on the previous side, so the difference is zero and the
        // category is left out.
        QTest::newRow("equal spending is no change")
            << QList<Transaction>{make(t, "-30", "A", C::groceries)}
            << QList<Transaction>{make(t, "-10", "B", C::groceries), make(t, "-20", "C", C::groceries)} << QString();
        QTest::newRow("only before: a fall of the whole amount")
            << QList<Transaction>() << QList<Transaction>{make(t, "-45.5", "A", C::car)} << QStringLiteral("car=-45.5");
        QTest::newRow("only now: a rise of the whole amount")
            << QList<Transaction>{make(t, "-12", "A", C::pets)} << QList<Transaction>() << QStringLiteral("pets=12");
        // Groceries change by 100 - 20 = 80, housing by 0 - 90 = -90, travel by 50, telecom by 5
        // and pets by 1 - 3 = -2. The ranking ignores the sign, so the fall of 90 leads and the
        // two smallest are cut.
        QTest::newRow("top three of five, by size")
            << QList<Transaction>{make(t, "-100", "A", C::groceries), make(t, "-5", "B", C::telecom),
                                  make(t, "-50", "C", C::travel), make(t, "-1", "D", C::pets)}
            << QList<Transaction>{make(t, "-20", "E", C::groceries), make(t, "-90", "F", C::housing),
                                  make(t, "-3", "G", C::pets)}
            << QStringLiteral("housing=-90 groceries=80 travel=50");
        QTest::newRow("a rise and a fall of one size: category order")
            << QList<Transaction>{make(t, "-40", "A", C::shopping)}
            << QList<Transaction>{make(t, "-40", "B", C::restaurants)}
            << QStringLiteral("restaurants=-40 shopping=40");
        // Four rises of 10 compete for three places; sports comes last in the category order and
        // is dropped.
        QTest::newRow("ties beyond three cut in category order")
            << QList<Transaction>{make(t, "-10", "A", C::sports), make(t, "-10", "B", C::health),
                                  make(t, "-10", "C", C::car), make(t, "-10", "D", C::groceries)}
            << QList<Transaction>() << QStringLiteral("groceries=10 car=10 health=10");
        QTest::newRow("transfers, income and uncategorised never listed")
            << QList<Transaction>{make(t, "-10", "A", C::transfers), make(t, "-10", "B", C::refunds),
                                  make(t, "-10", "C")}
            << QList<Transaction>{make(t, "-10", "D", C::savings)} << QString();
    }
    void changes()
    {
        QFETCH(QList<Transaction>, current);
        QFETCH(QList<Transaction>, previous);
        QFETCH(QString, expected);
        QCOMPARE(describe(CategorySpending::changes(current, previous)), expected);
    }
};

QTEST_GUILESS_MAIN(TestCategorySpending)
#include "tst_CategorySpending.moc"
